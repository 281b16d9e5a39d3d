#pragma once
// The operator's user level for a run of the tool: a registry store holding
// it, written to a temporary directory and named by the setting the
// environment queries read. The store and its directory go when the object
// does.
//
//   UserLevelRegistry registry(10);   // the touch-up now sees user level 10
#include <filesystem>

namespace orvaform_cli {

class UserLevelRegistry {
 public:
  // Throws std::runtime_error when no temporary directory can be made.
  explicit UserLevelRegistry(int level);
  ~UserLevelRegistry();
  UserLevelRegistry(const UserLevelRegistry&) = delete;
  UserLevelRegistry& operator=(const UserLevelRegistry&) = delete;

 private:
  std::filesystem::path dir_;
};

}  // namespace orvaform_cli
