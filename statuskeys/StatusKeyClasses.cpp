// Registers the classes of this subsystem that callers may create by name.
#include "OrvaForm/CUsrStatKey.h"
#include "core/ClassRegistry.h"
#include "core/RegisterClass.h"

namespace OrvaForm {

// IUSKBClient is implemented by the host and cannot be created by name.
void RegisterStatusKeyClasses() {
  RegisterCreatable<CUsrStatKey>(u"CUsrStatKey");
  RegisterCreatable<CUsrStatKeyBar>(u"CUsrStatKeyBar");
}

}  // namespace OrvaForm
