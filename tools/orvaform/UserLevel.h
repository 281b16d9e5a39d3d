#pragma once
// The operator's user level for a run of the tool. On Windows it is set in
// the current user's registry and the value that was there before (or its
// absence, and the key's) comes back when the object goes; elsewhere it is a
// registry store written to a temporary directory and named by the setting
// the environment queries read, removed with its directory.
//
//   UserLevelRegistry registry(10);   // the touch-up now sees user level 10
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace orvaform_cli {

class UserLevelRegistry {
 public:
  // Throws std::runtime_error when the level cannot be put in place.
  explicit UserLevelRegistry(int level);
  ~UserLevelRegistry();
  UserLevelRegistry(const UserLevelRegistry&) = delete;
  UserLevelRegistry& operator=(const UserLevelRegistry&) = delete;

 private:
#if defined(_WIN32)
  HKEY key_ = nullptr;
  bool createdKey_ = false;
  bool hadValue_ = false;
  DWORD old_ = 0;
#else
  std::filesystem::path dir_;
#endif
};

}  // namespace orvaform_cli
