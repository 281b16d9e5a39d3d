#include "UserLevel.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace orvaform_cli {

namespace {
constexpr char kUserModeKey[] = "Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode";
constexpr char kUserModeValue[] = "ActUserMode";
}  // namespace

#if defined(_WIN32)

UserLevelRegistry::UserLevelRegistry(int level) {
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kUserModeKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                      &disposition) != ERROR_SUCCESS)
    throw std::runtime_error("cannot open the user level's registry key");
  createdKey_ = disposition == REG_CREATED_NEW_KEY;
  DWORD size = sizeof old_;
  DWORD type = 0;
  hadValue_ = RegQueryValueExA(key_, kUserModeValue, nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) ==
                  ERROR_SUCCESS &&
              type == REG_DWORD;
  const auto bits = static_cast<DWORD>(level);
  RegSetValueExA(key_, kUserModeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits), sizeof bits);
}

UserLevelRegistry::~UserLevelRegistry() {
  if (hadValue_) {
    RegSetValueExA(key_, kUserModeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
  } else {
    RegDeleteValueA(key_, kUserModeValue);
  }
  RegCloseKey(key_);
  if (createdKey_) RegDeleteKeyA(HKEY_CURRENT_USER, kUserModeKey);
}

#else

namespace fs = std::filesystem;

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

UserLevelRegistry::UserLevelRegistry(int level) {
  dir_ = MakeTempDirectory();
  std::ofstream out(dir_ / "registry.reg", std::ios::binary);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(level));
  out << "REGEDIT4\r\n\r\n"
      << "[HKEY_CURRENT_USER\\" << kUserModeKey << "]\r\n"
      << "\"" << kUserModeValue << "\"=dword:" << hex << "\r\n";
  out.close();
  setenv("ORVAFORM_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
}

UserLevelRegistry::~UserLevelRegistry() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

#endif

}  // namespace orvaform_cli
