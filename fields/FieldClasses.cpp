// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CField.h"
#include "OrvaForm/CListField.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

void RegisterFieldClasses() {
  RegisterCreatable<CField>(u"CField");
  RegisterCreatable<CListField>(u"CListField");
  RegisterCreatable<CListItem>(u"CListItem");
}

}  // namespace OrvaForm
