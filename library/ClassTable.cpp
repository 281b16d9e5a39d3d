// The table of the library's public classes that callers may create by name.
#include <mutex>

#include "OrvaForm/Object.h"
#include "core/ClassRegistry.h"

namespace OrvaForm {
namespace {

template <class T>
void Register(const char16_t* name) {
  RegisterClass(Text(u"OrvaForm.") + name, [] { return ObjectPtr(Create<T>()); });
}

}  // namespace

void RegisterLibraryClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Classes are listed here as their subsystems are built.
  });
}

}  // namespace OrvaForm
