// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CField.h"
#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CStaticField.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

// Ties each name to its class, so a new field class needs a line here before callers can create it
// by name. CListItem is listed too, although it is an item of a list and not a field.
void RegisterFieldClasses() {
  RegisterCreatable<CField>(u"CField");
  RegisterCreatable<CNumberField>(u"CNumberField");
  RegisterCreatable<CFloatField>(u"CFloatField");
  RegisterCreatable<CFreeField>(u"CFreeField");
  RegisterCreatable<CNameField>(u"CNameField");
  RegisterCreatable<CStaticField>(u"CStaticField");
  RegisterCreatable<CListField>(u"CListField");
  RegisterCreatable<CListItem>(u"CListItem");
}

}  // namespace OrvaForm
