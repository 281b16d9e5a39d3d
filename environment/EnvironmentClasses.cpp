// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/CBasics.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

void RegisterEnvironmentClasses() {
  RegisterCreatable<CApiRegModul>(u"CApiRegModul");
  RegisterCreatable<CBasics>(u"CBasics");
}

}  // namespace OrvaForm
