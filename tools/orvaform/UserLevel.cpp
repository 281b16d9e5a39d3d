#include "UserLevel.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/FileAccess.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace orvaform_cli {

namespace fs = std::filesystem;

constexpr char kUserModeKey[] = "Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode";

#if defined(_WIN32)
// The operator's user level in the current user's registry for the run; the
// value that was there before (or its absence, and the key's) comes back
// when the run ends.
class UserLevelRegistry::Store {
 public:
  explicit Store(int level) {
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserModeKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                        &disposition) != ERROR_SUCCESS)
      throw std::runtime_error("cannot open the user level's registry key");
    createdKey_ = disposition == REG_CREATED_NEW_KEY;
    DWORD size = sizeof old_;
    DWORD type = 0;
    hadValue_ = RegQueryValueExA(key_, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD;
    const auto bits = static_cast<DWORD>(level);
    RegSetValueExA(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), sizeof bits);
  }
  ~Store() {
    if (hadValue_) {
      RegSetValueExA(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    } else {
      RegDeleteValueA(key_, kValue);
    }
    RegCloseKey(key_);
    if (createdKey_) RegDeleteKeyA(HKEY_CURRENT_USER, kUserModeKey);
  }

 private:
  static constexpr char kValue[] = "ActUserMode";
  HKEY key_ = nullptr;
  bool createdKey_ = false;
  bool hadValue_ = false;
  DWORD old_ = 0;
};
#else
namespace {

// A new directory below the system's temporary directory.
fs::path MakeTempDirectory() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto dir = fs::temp_directory_path() / ("orvaform-touchup-" + std::to_string(rd()) + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(dir, ec)) return dir;
  }
  throw std::runtime_error("cannot make a temporary directory");
}

}  // namespace

// A registry store with the operator's user level, named by the setting the
// environment queries read, written to a temporary directory.
class UserLevelRegistry::Store {
 public:
  explicit Store(int level) {
    dir_ = MakeTempDirectory();
    // The user's own store (an installation folder, say) still answers;
    // the user level given here comes after it and so wins.
    std::string own;
    if (const char* given = std::getenv("ORVAFORM_REGISTRY"); given && *given) {
      own = OrvaForm::platform::TryReadFileBytes(given).value_or("");
      const auto firstLineEnd = own.find('\n');
      own = firstLineEnd == std::string::npos ? std::string() : own.substr(firstLineEnd + 1);
    }
    std::ofstream out(dir_ / "registry.reg", std::ios::binary);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(level));
    out << "REGEDIT4\r\n\r\n"
        << own << "\r\n"
        << "[HKEY_CURRENT_USER\\" << kUserModeKey << "]\r\n"
        << "\"ActUserMode\"=dword:" << hex << "\r\n";
    out.close();
    setenv("ORVAFORM_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
  }
  ~Store() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_;
};
#endif

UserLevelRegistry::UserLevelRegistry(int level) : store_(std::make_unique<Store>(level)) {}

UserLevelRegistry::~UserLevelRegistry() = default;

}  // namespace orvaform_cli
