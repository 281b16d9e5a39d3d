#pragma once
// The registry a test reads, given as the text of a REGEDIT4 file.
//
// Off Windows the library reads such a file, named by ORVAFORM_REGISTRY; the
// text goes into the given file and the setting names it while the object
// lives. On Windows the library reads the registry itself: the keys and
// values of the text are written there, and every key the text names is
// deleted again when the text is replaced or the object goes. Tests that use
// it take the registry lock, so that they never run alongside each other.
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
  }
  ~TestRegistry() {
#if defined(_WIN32)
    RemoveKeys();
#else
    SetSetting(kRegistryFileSetting, oldSetting_);
#endif
  }
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  void Load(const std::string& text) {
#if defined(_WIN32)
    RemoveKeys();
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
    if (name == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
    if (name == "HKEY_USERS") return HKEY_USERS;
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
      if (item.find_first_not_of(" \t") != std::string::npos) bytes.push_back(static_cast<BYTE>(std::stoul(item, nullptr, 16)));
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
        if (RegCreateKeyExA(*root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
          created_.emplace_back(*root, sub);
        } else {
          key = nullptr;
        }
      } else if (key) {
        SetValue(key, line);
      }
    }
    if (key) RegCloseKey(key);
  }

  void RemoveKeys() {
    for (const auto& [root, sub] : created_) RegDeleteTreeA(root, sub.c_str()), RegDeleteKeyA(root, sub.c_str());
    created_.clear();
  }

  std::vector<std::pair<HKEY, std::string>> created_;
#endif
  std::filesystem::path file_;
  std::optional<std::string> oldSetting_;
};

}  // namespace OrvaForm::testing
