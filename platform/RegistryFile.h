#pragma once
// The registry store of systems without a Windows registry: a file in the
// registry's export format REGEDIT4, read on each use and written back
// atomically when a value is set.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Orvatek\Version]
//   "InstallationDir"="D:\\ROBOT"
//   "Build"=dword:00000014
//   @="default value"
//   "Raw"=hex:01,02,03
//
// A hex value may go on in the next line when its line ends with "\".
// Roots are written by their full names (HKEY_LOCAL_MACHINE, ...) or short
// ones (HKLM, ...). Key paths and value names compare without regard to
// case; a key exists also when only one of its sub-keys is listed. "[-KEY]"
// removes a key with its sub-keys and "\"name\"=-" a value, as when the
// file is imported. Texts are UTF-8.
//
// The file is read as the platform imports it: its first line is "REGEDIT4"
// or "Windows Registry Editor Version 5.00" (read alike), or none of it is
// read. A line that cannot be read is passed over and the rest of the file
// still answers; the values below a key header that cannot be read are
// passed over with it. Blank lines and comments inside a continued value
// are skipped. PassedOver() lists what was passed over.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaForm/Text.h"
#include "platform/TextLines.h"

namespace OrvaForm::platform {

// Value types of the registry.
namespace RegType {
inline constexpr std::uint32_t kString = 1;
inline constexpr std::uint32_t kExpandString = 2;
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDWord = 4;
inline constexpr std::uint32_t kMultiString = 7;
}  // namespace RegType

// The predefined root keys as the library passes them.
namespace RegRoot {
inline constexpr std::uint32_t kClassesRoot = 0x80000000u;
inline constexpr std::uint32_t kCurrentUser = 0x80000001u;
inline constexpr std::uint32_t kLocalMachine = 0x80000002u;
inline constexpr std::uint32_t kUsers = 0x80000003u;
inline constexpr std::uint32_t kCurrentConfig = 0x80000005u;
}  // namespace RegRoot

struct RegistryValue {
  std::uint32_t type = RegType::kString;
  Text text;            // string values
  std::uint32_t dword = 0;
  std::string bytes;    // the value's bytes as the registry returns them
};

class RegistryLineParser;

class RegistryFile {
 public:
  // Reads the bytes of a registry file.
  static RegistryFile Parse(std::string bytes);

  // True when the key (a path below root, "" for the root itself) exists;
  // in a file without the header none does.
  bool KeyExists(std::uint32_t root, TextView key) const;
  // The value named name ("" for the key's default value) of the key; null
  // when the key or the value is missing.
  const RegistryValue* FindValue(std::uint32_t root, TextView key, TextView name) const;
  // The file's bytes with the value set to a 32-bit value: its line
  // replaced, or a line added at the end of the key's last section, every
  // other byte kept. False (nothing changed) when the key does not exist, or
  // when the name holds a NUL or a line break, which a line cannot carry.
  bool SetDWord(std::uint32_t root, TextView key, TextView name, std::uint32_t value);
  // The file's bytes as they are now.
  const std::string& Bytes() const { return bytes_; }
  // The lines passed over, in file order.
  const std::vector<PassedOverLine>& PassedOver() const { return passedOver_; }

 private:
  struct Value {
    Text name;  // as written
    RegistryValue value;
    std::size_t firstLine = 0, lastLine = 0;  // 0-based line indexes
  };
  struct Key {
    std::vector<Value> values;
    std::size_t lastValueLine = 0;  // last line of the key's last section
  };

  // What the values below the last key header belong to.
  enum class Section { None, Key, Removed, Unreadable };

  // The id of a key, nullopt for an unknown root or a path that begins
  // with a backslash.
  static std::optional<Text> KeyId(std::uint32_t root, TextView key);
  void Rebuild();
  // Each reads line i, and i moves on over the lines a value continues in;
  // they throw for a line that cannot be read.
  void ReadLine(const std::vector<TextLine>& lines, std::size_t& i, Section& section, Key*& current);
  void ReadKeyHeader(RegistryLineParser& p, std::size_t i, Section& section, Key*& current);
  // True for a removal ("name"=-).
  static bool ReadValue(RegistryLineParser& p, const std::vector<TextLine>& lines, std::size_t& i, Value& value);

  std::string bytes_;
  std::map<Text, Key> keys_;  // key: upper-case "ROOTNUMBER\PATH"
  std::vector<PassedOverLine> passedOver_;
  // The first line of an unreadable value in the file's last line: a value
  // continued past the end would take in whatever is added behind it.
  std::optional<std::size_t> openValueLine_;
  bool readable_ = false;  // the header was recognised; without it no key exists, not even a root
};

}  // namespace OrvaForm::platform
