#pragma once
// CApiRegModul: the registry and profile-file access of the library and its
// clients. It keeps no state; the library shares one instance,
// SharedApiRegModul().
//
// On Windows the calls go to the registry and the private profile functions.
// Elsewhere the registry is a file in the registry editor's export format
// (REGEDIT4 or version 5.00, UTF-16LE or 8-bit text) named by the environment
// variable ORVAFORM_REGISTRY (without it, when the file is missing or when
// its first line is no such header, no key can be opened), and profile files
// are read by the library itself with the same rules; "\" in file names
// separates path components. A profile file name without a folder, which
// Windows looks for in its own folder, is refused there with
// Error(InvalidArgument). As on
// Windows, a line of such a file that cannot be read is passed over and the
// rest of the file answers, and a key path that begins with "\" opens no
// key. Each file is parsed once per change on disk.
//
//   auto reg = SharedApiRegModul();
//   std::int32_t root = kHKeyLocalMachine;
//   Text key = u"Software\\Orvatek\\Version", field = u"InstallationDir", value;
//   reg->GetString(root, key, field, value);      // true when the key opened
//   Text buffer(6, u'\0');
//   reg->GetProfileString(u"Version", u"Office", u"", buffer, 6, u"C:\\VEXO\\hw_inf.ini");
//   // the count of characters copied; buffer starts with them
//
// Roots are the predefined root key handles as 32-bit values.

#include <cstdint>
#include <memory>

#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

// The registry's root keys, as the registry operations take them.
inline constexpr std::int32_t kHKeyClassesRoot = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t kHKeyCurrentUser = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t kHKeyLocalMachine = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t kHKeyUsers = static_cast<std::int32_t>(0x80000003u);
inline constexpr std::int32_t kHKeyCurrentConfig = static_cast<std::int32_t>(0x80000005u);

// The environment variable that names the registry file on systems without
// a Windows registry.
inline constexpr char kRegistryFileSetting[] = "ORVAFORM_REGISTRY";

// <windows.h> makes GetProfileString a macro naming GetProfileStringA or
// GetProfileStringW. The class is declared without it, whatever was included
// first, and on Windows answers to both expanded names as well, so a client's
// call spelled GetProfileString works with or without the macro.
#pragma push_macro("GetProfileString")
#undef GetProfileString

// Registry and profile-file access; stateless, shared through SharedApiRegModul().
class CApiRegModul : public Object {
 public:
  // Reads key strKeyName of section strAppName from the profile file
  // (sections and keys without regard to case; when missing strDefault
  // without its trailing blanks, tabs kept, at least its first character).
  // At most nRetLen - 1 characters and a terminating NUL go into the buffer
  // strRetVal, which is first made nRetLen characters long when it is
  // shorter; returns the count copied.
  // A missing file gives the default.
  std::int32_t GetProfileString(TextView strAppName, TextView strKeyName, TextView strDefault, Text& strRetVal,
                                std::int32_t nRetLen, TextView strFileName) const;
#if defined(_WIN32)
  std::int32_t GetProfileStringA(TextView strAppName, TextView strKeyName, TextView strDefault, Text& strRetVal,
                                 std::int32_t nRetLen, TextView strFileName) const {
    return GetProfileString(strAppName, strKeyName, strDefault, strRetVal, nRetLen, strFileName);
  }
  std::int32_t GetProfileStringW(TextView strAppName, TextView strKeyName, TextView strDefault, Text& strRetVal,
                                 std::int32_t nRetLen, TextView strFileName) const {
    return GetProfileString(strAppName, strKeyName, strDefault, strRetVal, nRetLen, strFileName);
  }
#endif
  // Appends the string value field of Key below root to Value. True when
  // the key opened, also when the value is missing (then nothing is added).
  bool GetString(std::int32_t& root, Text& Key, Text& field, Text& Value) const;
  // Reads a string value as text or a 32-bit value as a 32-bit integer into
  // Value; false (Value unchanged) for other types, a missing value or key.
  bool GetValue(std::int32_t& root, Text& Key, Text& field, Variant& Value) const;
  // Reads field into a 4-byte buffer and gives it to nValue; false (nValue
  // unchanged) when the key or value is missing or longer than 4 bytes.
  bool GetDWord(std::int32_t& root, Text& Key, Text& field, std::int32_t& nValue) const;
  // Writes strValue, converted to a 32-bit integer, as a 32-bit value of an
  // existing key; false when the key does not exist or the write fails.
  // Throws Error (TypeMismatch, Overflow) when strValue is no whole number
  // in the 32-bit range; the store is unchanged then.
  bool SetDWord(std::int32_t& root, Text& Key, Text& field, Text& strValue) const;

  Text TypeName() const override { return u"CApiRegModul"; }
};

#pragma pop_macro("GetProfileString")

// The instance the library shares.
const std::shared_ptr<CApiRegModul>& SharedApiRegModul();

}  // namespace OrvaForm
