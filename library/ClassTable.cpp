// Registers the public classes of every subsystem, once, on first use of
// creation by name.
#include <mutex>

#include "core/ClassRegistry.h"

namespace OrvaForm {

void RegisterLibraryClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterToolkitClasses();
    RegisterChannelClasses();
    RegisterEnvironmentClasses();
    RegisterFieldClasses();
    RegisterInlineFormClasses();
    RegisterTouchUpClasses();
    RegisterStatusKeyClasses();
  });
}

}  // namespace OrvaForm
