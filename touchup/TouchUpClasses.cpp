// Registers the classes of this subsystem that callers may create by name.
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

void RegisterTouchUpClasses() {}

}  // namespace OrvaForm
