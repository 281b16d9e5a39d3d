#pragma once
// What the tests need from the system that POSIX and Windows spell
// differently: environment settings and fresh temporary directories.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace OrvaForm::testing {

// Sets the environment variable name to value, or removes it for nullopt.
inline void SetSetting(const char* name, const std::optional<std::string>& value) {
#if defined(_WIN32)
  _putenv_s(name, value ? value->c_str() : "");  // an empty value removes the variable
#else
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

// A new, empty directory below the system's temporary directory whose name
// begins with prefix; empty when none could be made.
inline std::filesystem::path MakeTempDirectory(const std::string& prefix) {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto dir = base / (prefix + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) return dir;
  }
  return {};
}

}  // namespace OrvaForm::testing
