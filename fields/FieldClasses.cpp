// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CListField.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

void RegisterFieldClasses() {
  RegisterCreatable<CListField>(u"CListField");
  RegisterCreatable<CListItem>(u"CListItem");
}

}  // namespace OrvaForm
