#pragma once
// Helpers of the environment tests: scratch directories, files, settings.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "support/Portable.h"
#include "support/TestRegistry.h"

namespace OrvaForm::testing {

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("orvaform-env-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the lifetime of the object.
class ScopedSetting {
 public:
  ScopedSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    SetSetting(name, value);
  }
  ~ScopedSetting() { SetSetting(name_, old_); }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Why a test of the library's own registry-file and profile readers, driven
// through CApiRegModul, cannot run here; "" where those readers are the back
// end. On Windows the platform's registry and profile functions answer.
inline std::string FileStoresAreNotTheBackEnd() {
#if defined(_WIN32)
  return "on Windows the registry and the profile functions of the platform answer, not the library's file readers";
#else
  return {};
#endif
}

inline std::string DataFile(const std::string& name) { return std::string(ORVAFORM_TEST_DATA) + "/" + name; }

// Every file below dir, for checks that nothing else was written.
inline std::vector<std::string> ListFiles(const std::filesystem::path& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), dir).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace OrvaForm::testing
