// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CParam.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

void RegisterInlineFormClasses() {
  RegisterCreatable<CParam>(u"CParam");
  RegisterCreatable<CInlineForm>(u"CInlineForm");
  RegisterCreatable<CFold>(u"CFold");
}

}  // namespace OrvaForm
