#pragma once
// The registry store of systems without a Windows registry: a file in the
// registry editor's export format (REGEDIT4 or version 5.00), read on each
// use and written back atomically when a value is set.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Orvatek\Version]
//   "InstallationDir"="D:\\ROBOT"
//   "Build"=dword:00000014
//   @="default value"
//   "Raw"=hex:01,02,03
//
// Roots are written by their full names (HKEY_LOCAL_MACHINE, ...) or short
// ones (HKLM, ...). Key paths and value names compare without regard to
// case; a key exists also when only one of its sub-keys is listed. "[-KEY]"
// removes a key with its sub-keys and "\"name\"=-" a value, as when the
// file is imported.
//
// The file is read as the platform imports it:
// - Encoding: UTF-16LE with its byte-order mark, or 8-bit text without one:
//   UTF-8 when the bytes are valid UTF-8, else Windows-1252. A file with a
//   UTF-8 byte-order mark or in UTF-16BE is not read at all.
// - Its first line is "REGEDIT4" or "Windows Registry Editor Version 5.00"
//   (read alike), blanks and tabs before it allowed, or none of it is read.
// - Blanks and tabs may stand before a line, around "=" and after "dword:";
//   a ";" outside a quoted text ends the line ("\"x\"=\"v\" ;note"). Type
//   words are lower-case: "DWORD:" is not read. A key header runs from "["
//   to the last "]" of its line ("[HKCU\A]b]" is the key "A]b").
// - In a quoted text "\\", "\"", "\n" (line feed) and "\r" (carriage
//   return) stand for one character, any other "\c" for c; "\0" drops the
//   value.
// - A hex value goes on in the next line that is neither blank nor a comment
//   when its line ends with ",\" (or is "hex:\"); that line is taken in
//   whatever it holds. A "\" after a digit, or a continuation line of just
//   "\", drops the value.
// - hex(1), hex(2) and hex(7) data is UTF-16LE in a UTF-16 file and 8-bit
//   text of the file's encoding otherwise; it comes back as the platform's
//   ANSI calls return it, ending in one NUL (added when the data has none).
// - A line that cannot be read is passed over and the rest of the file
//   still answers; the values below a key header that cannot be read are
//   passed over with it. A NUL character ends the reading, as on import.
//   PassedOver() lists what was passed over, Notes() what is read otherwise
//   than it may seem to mean.
//
// A file written back keeps its encoding and its header.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaForm/Text.h"
#include "platform/TextEncoding.h"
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
  Text text;  // values of types 1, 2 and 7: the characters without the final NUL
  std::uint32_t dword = 0;
  std::string bytes;  // the value's bytes as the registry returns them (texts in UTF-8)
};

// How a registry file is encoded; kUtf8Mark and kUtf16BigEndian files are
// not read.
enum class RegistryEncoding { kUtf8, kWindows1252, kUtf16LittleEndian, kUtf8Mark, kUtf16BigEndian };

const char* RegistryEncodingName(RegistryEncoding encoding);

class RegistryLineParser;

// A line of decoded text: where it starts, its characters and its line end.
struct RegistryTextLine {
  std::size_t number = 0;  // 1-based
  std::size_t offset = 0;
  TextView content;
  TextView ending;
};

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
  // Lines read, but otherwise than they may seem to mean ("\\t" read as "t").
  const std::vector<PassedOverLine>& Notes() const { return notes_; }
  RegistryEncoding Encoding() const { return encoding_; }

  // Each value of the file as it answers, in key order.
  struct ListedValue {
    std::uint32_t root;
    Text key;   // as written in the key's first header
    Text name;  // "" for the default value
    const RegistryValue* value;
  };
  std::vector<ListedValue> Values() const;

 private:
  struct Value {
    Text name;  // as written
    RegistryValue value;
    std::size_t firstLine = 0, lastLine = 0;  // 0-based line indexes
  };
  struct Key {
    std::uint32_t root = 0;
    Text path;  // as first written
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
  void ReadLine(const std::vector<RegistryTextLine>& lines, std::size_t& i, Section& section, Key*& current);
  void ReadKeyHeader(RegistryLineParser& p, std::size_t i, Section& section, Key*& current);
  // True for a removal ("name"=-).
  bool ReadValue(RegistryLineParser& p, const std::vector<RegistryTextLine>& lines, std::size_t& i, Value& value);
  // The value's text and registry bytes from the bytes of a hex(1), hex(2) or hex(7) value.
  void TextFromData(RegistryValue& v) const;
  std::optional<std::string> Encode(TextView text) const;

  std::string bytes_;
  Text text_;            // the decoded file without its byte-order mark
  std::string oddByte_;  // the last byte of a UTF-16 file of odd size, kept on writing
  RegistryEncoding encoding_ = RegistryEncoding::kUtf8;
  std::vector<PassedOverLine> notes_;
  std::map<Text, Key> keys_;  // key: upper-case "ROOTNUMBER\PATH"
  std::vector<PassedOverLine> passedOver_;
  // The first line of an unreadable value in the file's last line: a value
  // continued past the end would take in whatever is added behind it.
  std::optional<std::size_t> openValueLine_;
  bool readable_ = false;  // the header was recognised; without it no key exists, not even a root
};

}  // namespace OrvaForm::platform
