// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CField.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

void RegisterFieldClasses() {
  RegisterCreatable<CField>(u"CField");
}

}  // namespace OrvaForm
