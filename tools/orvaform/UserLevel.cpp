#include "UserLevel.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace orvaform_cli {

namespace fs = std::filesystem;

UserLevelRegistry::UserLevelRegistry(int level) {
  std::string pattern = (fs::temp_directory_path() / "orvaform-touchup-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  dir_ = pattern;
  std::ofstream out(dir_ / "registry.reg", std::ios::binary);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(level));
  out << "REGEDIT4\r\n\r\n"
      << "[HKEY_CURRENT_USER\\Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode]\r\n"
      << "\"ActUserMode\"=dword:" << hex << "\r\n";
  out.close();
  setenv("ORVAFORM_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
}

UserLevelRegistry::~UserLevelRegistry() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

}  // namespace orvaform_cli
