/*
 * Keeps one process-wide table from class names, compared without regard to case, to factories.
 * Look-ups first have the library register its own classes; a mutex guards the table.
 */
#include "OrvaForm/Object.h"

#include <mutex>
#include <unordered_map>

#include "OrvaForm/Error.h"
#include "core/ClassRegistry.h"

namespace OrvaForm {
namespace {

struct ClassTable {
  std::mutex mutex;
  std::unordered_map<Text, ObjectFactory, NoCaseHash, NoCaseEqual> factories;
};

ClassTable& Classes() {
  static ClassTable table;
  return table;
}

}  // namespace

void RegisterClass(TextView progId, ObjectFactory factory) {
  auto& table = Classes();
  std::lock_guard lock(table.mutex);
  // A second registration under the same name replaces the first.
  table.factories[Text(progId)] = std::move(factory);
}

bool IsClassRegistered(TextView progId) {
  RegisterLibraryClasses();
  auto& table = Classes();
  std::lock_guard lock(table.mutex);
  return table.factories.count(Text(progId)) != 0;
}

ObjectPtr CreateObject(TextView progId) {
  // Must come before the lock: RegisterClass takes the same mutex, which is not recursive.
  RegisterLibraryClasses();
  ObjectFactory factory;
  {
    auto& table = Classes();
    std::lock_guard lock(table.mutex);
    auto it = table.factories.find(Text(progId));
    if (it == table.factories.end())
      throw Error(ErrorCode::InvalidArgument, u"no class can be created under the name " + Text(progId));
    factory = it->second;
  }
  // Runs on a copy after the lock is gone, so a constructor may itself create or register classes.
  return factory();
}

}  // namespace OrvaForm
