#pragma once
// The operator's user level for a run of the tool, where the environment
// queries read it: on Windows in the current user's registry (the value that
// was there before comes back when the run ends), elsewhere in a registry
// store written to a temporary directory and named by the setting the
// queries read. The store goes when the object does.
//
//   UserLevelRegistry registry(10);   // the touch-up now sees user level 10
#include <memory>

namespace orvaform_cli {

class UserLevelRegistry {
 public:
  // Throws std::runtime_error when the store cannot be made.
  explicit UserLevelRegistry(int level);
  ~UserLevelRegistry();
  UserLevelRegistry(const UserLevelRegistry&) = delete;
  UserLevelRegistry& operator=(const UserLevelRegistry&) = delete;

 private:
  class Store;
  std::unique_ptr<Store> store_;
};

}  // namespace orvaform_cli
