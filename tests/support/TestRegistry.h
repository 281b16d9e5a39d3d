#pragma once
// The registry a test reads, given as the text of a REGEDIT4 file.
//
// Off Windows the library reads such a file, named by ORVAFORM_REGISTRY; the
// text goes into the given file and the setting names it while the object
// lives. On Windows the library reads the registry itself: while the object
// lives, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of this process lead to two
// keys of the test's own below HKEY_CURRENT_USER\Software\OrvaForm Tests,
// which take the text's keys and values and are removed when the object
// goes. So tests running side by side never see each other's settings.
//
//   TestRegistry registry(scratch / "settings.reg");
//   registry.Load("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"Level\"=dword:00000014\r\n");

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "OrvaForm/CApiRegModul.h"
#include "support/Portable.h"

namespace OrvaForm::testing {

class TestRegistry {
 public:
  explicit TestRegistry(std::filesystem::path file) : file_(std::move(file)) {
    if (const char* old = std::getenv(kRegistryFileSetting)) oldSetting_ = old;
#if defined(_WIN32)
    Redirect();
#endif
  }
  ~TestRegistry() {
#if defined(_WIN32)
    EndRedirection();
#else
    SetSetting(kRegistryFileSetting, oldSetting_);
#endif
  }
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  void Load(const std::string& text) {
#if defined(_WIN32)
    for (const auto& [root, own] : redirected_) RegDeleteTreeA(own, nullptr);  // the earlier text's keys
    Import(text);
#else
    std::filesystem::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
    SetSetting(kRegistryFileSetting, file_.string());
#endif
  }

 private:
#if defined(_WIN32)
  static std::optional<HKEY> Root(const std::string& name) {
    if (name == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (name == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    return std::nullopt;
  }

  // "text" with \\ and \" escapes from at; at is left behind the closing quote.
  static std::optional<std::string> Quoted(const std::string& line, std::size_t& at) {
    if (at >= line.size() || line[at] != '"') return std::nullopt;
    std::string out;
    for (++at; at < line.size(); ++at) {
      if (line[at] == '"') {
        ++at;
        return out;
      }
      if (line[at] == '\\' && at + 1 < line.size()) ++at;
      out += line[at];
    }
    return std::nullopt;
  }

  static std::vector<BYTE> HexBytes(const std::string& list) {
    std::vector<BYTE> bytes;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
      if (item.find_first_not_of(" \t") != std::string::npos)
        bytes.push_back(static_cast<BYTE>(std::stoul(item, nullptr, 16)));
    return bytes;
  }

  // Writes one "name"=value line to key; lines it does not know are passed over.
  static void SetValue(HKEY key, const std::string& line) {
    std::size_t at = 0;
    std::string name;
    if (line.rfind("@=", 0) == 0) {
      at = 1;
    } else if (auto quoted = Quoted(line, at)) {
      name = *quoted;
    } else {
      return;
    }
    if (at >= line.size() || line[at] != '=') return;
    const std::string value = line.substr(++at);
    if (!value.empty() && value[0] == '"') {
      std::size_t v = 0;
      if (auto text = Quoted(value, v))
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                       static_cast<DWORD>(text->size() + 1));
    } else if (value.rfind("dword:", 0) == 0) {
      const auto number = static_cast<DWORD>(std::stoul(value.substr(6), nullptr, 16));
      RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    } else if (value.rfind("hex", 0) == 0 && value.find(':') != std::string::npos) {
      DWORD type = REG_BINARY;
      if (value.rfind("hex(", 0) == 0) type = static_cast<DWORD>(std::stoul(value.substr(4), nullptr, 16));
      const auto bytes = HexBytes(value.substr(value.find(':') + 1));
      RegSetValueExA(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
  }

  void Import(const std::string& text) {
    std::stringstream in(text);
    HKEY key = nullptr;
    std::string line, pending;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line.back() == '\\') {  // continued on the next line
        pending += line.substr(0, line.size() - 1);
        continue;
      }
      if (!pending.empty()) {
        const auto first = line.find_first_not_of(" \t");
        line = pending + (first == std::string::npos ? std::string() : line.substr(first));
        pending.clear();
      }
      if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
        if (key) RegCloseKey(key);
        key = nullptr;
        const std::string path = line.substr(1, line.size() - 2);
        const auto root = Root(path.substr(0, path.find('\\')));
        if (!root || path.find('\\') == std::string::npos) continue;
        const std::string sub = path.substr(path.find('\\') + 1);
        if (RegCreateKeyExA(*root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
          key = nullptr;
      } else if (key) {
        SetValue(key, line);
      }
    }
    if (key) RegCloseKey(key);
  }

  void Redirect() {
    static int count = 0;
    base_ = "Software\\OrvaForm Tests\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
    for (const auto& [root, name] :
         {std::pair(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"), std::pair(HKEY_CURRENT_USER, "HKEY_CURRENT_USER")}) {
      HKEY own = nullptr;
      if (RegCreateKeyExA(HKEY_CURRENT_USER, (base_ + "\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &own, nullptr) != ERROR_SUCCESS)
        continue;
      redirected_.emplace_back(root, own);
    }
    // Only once both exist: the second is made below the real current user.
    for (const auto& [root, own] : redirected_) RegOverridePredefKey(root, own);
  }

  void EndRedirection() {
    for (const auto& [root, own] : redirected_) {
      RegOverridePredefKey(root, nullptr);
      RegCloseKey(own);
    }
    redirected_.clear();
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, base_.c_str());
  }

  std::string base_;
  std::vector<std::pair<HKEY, HKEY>> redirected_;  // a root and the key of the test's own it leads to
#endif
  std::filesystem::path file_;
  std::optional<std::string> oldSetting_;
};

}  // namespace OrvaForm::testing
