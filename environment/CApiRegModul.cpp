/*
 * Reads settings from the registry and from profile files, and writes numbers to the registry. On
 * Windows each call goes to the system with its text in the ANSI code page; elsewhere the registry
 * is a file named by an environment setting, and it and the profile files are parsed through two
 * shared caches. Results come back through reference parameters, while the return value tells
 * success or the length copied. The readers differ in what they accept: GetString is content when
 * the key exists, GetValue insists on two types, and GetDWord looks at the size only.
 */
#include "OrvaForm/CApiRegModul.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "OrvaForm/Error.h"
#include "platform/FileAccess.h"
#include "platform/ParsedFileCache.h"
#include "platform/ProfileFile.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef GetProfileString  // the member's own name, defined below
#else
#include "platform/RegistryFile.h"
#include "platform/TextEncoding.h"
#endif

namespace OrvaForm {

namespace {

// Copies at most size - 1 characters of value and a NUL into buffer, made
// size characters long first; the count copied.
std::int32_t CopyToBuffer(TextView value, Text& buffer, std::int32_t size) {
  // With no room even for the NUL the buffer stays untouched.
  if (size <= 0) return 0;
  const auto capacity = static_cast<std::size_t>(size);
  // The buffer only grows. A longer one keeps its length and whatever stands after the NUL, so
  // callers must go by the returned count.
  if (buffer.size() < capacity) buffer.resize(capacity, u'\0');
  // One place is kept for the NUL: with size 6, "UNKNOWN" is cut to "UNKNO" and the count is 5.
  const std::size_t count = std::min(value.size(), capacity - 1);
  buffer.replace(0, count, value.substr(0, count));
  buffer[count] = u'\0';
  return static_cast<std::int32_t>(count);
}

#if defined(_WIN32)

// The first call only measures and the second one writes. The length is passed explicitly, so n
// includes no NUL. Empty text leaves early because the system call refuses a length of 0.
std::string ToCodePage(TextView text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The counterpart of ToCodePage, with the same two calls; wchar_t has 16 bits on Windows, so the
// result can be written straight into the Text.
Text FromCodePage(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  Text out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), reinterpret_cast<wchar_t*>(out.data()),
                      n);
  return out;
}

// A root such as 0x80000001 is negative as a signed number; the step through the unsigned type
// fills the upper half of a 64-bit handle with zeros instead of ones.
HKEY RootHandle(std::int32_t root) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<std::uint32_t>(root)));
}

// A registry key opened for the given rights, closed when it goes.
class OpenKey {
 public:
  // A failure is not thrown but kept in ok_, so the object must be tested before get() is used.
  // The key has to exist; opening does not create it.
  OpenKey(std::int32_t root, TextView key, REGSAM rights) {
    ok_ = RegOpenKeyExA(RootHandle(root), ToCodePage(key).c_str(), 0, rights, &key_) == ERROR_SUCCESS;
  }
  ~OpenKey() {
    if (ok_) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  explicit operator bool() const { return ok_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  bool ok_ = false;
};

constexpr REGSAM kReadRights = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;

// The bytes of a value with its type; false when it cannot be read.
bool QueryBytes(HKEY key, TextView field, DWORD& type, std::string& bytes) {
  // Asks for the size first and then for the bytes. A value that grows between the two calls no
  // longer fits, and the result is false.
  const std::string name = ToCodePage(field);
  DWORD size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  bytes.assign(size, '\0');
  // A value without data exists all the same, so it counts as read.
  if (size == 0) return true;
  return RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
         ERROR_SUCCESS;
}

Text StringFromBytes(std::string bytes) {
  if (!bytes.empty()) bytes.pop_back();  // the terminating zero
  return FromCodePage(bytes);
}

#else

// The default as the platform copies it: without its trailing blanks, but
// never shorter than one character; tabs stay.
Text DefaultAsCopied(TextView text) {
  // Stopping at one character means that three blanks give one blank, "ab  " gives "ab" and an
  // empty default stays empty.
  std::size_t end = text.size();
  while (end > 1 && text[end - 1] == u' ') --end;
  return Text(text.substr(0, end));
}

// A file name without a folder: the platform looks for it in the Windows
// folder, which this system does not have.
void RefuseBareName(TextView name) {
  // One separator or colon is enough to pass, so ".\\a.ini" is accepted while "a.ini" and an empty
  // name throw.
  if (name.find_first_of(u"\\/:") == TextView::npos)
    throw Error(ErrorCode::InvalidArgument,
                "profile file name \"" + ToUtf8(name) +
                    "\" names no folder: on Windows it is looked for in the Windows folder, which this system does "
                    "not have; give the file's path (\".\\\" for the current folder)");
}

// Made at the first call and then shared by all readers and by SetDWord, which must drop its entry
// here when it writes.
platform::ParsedFileCache<platform::RegistryFile>& RegistryCache() {
  static platform::ParsedFileCache<platform::RegistryFile> cache(4);
  return cache;
}

platform::ParsedFileCache<platform::ProfileFile>& ProfileCache() {
  static platform::ParsedFileCache<platform::ProfileFile> cache(32);
  return cache;
}

// The parsed file a library path names: the path as written first, one look
// at the disk; the slower match without regard to case only when nothing is
// there.
template <class Parsed>
std::shared_ptr<const Parsed> LoadNamed(platform::ParsedFileCache<Parsed>& cache, TextView name,
                                        std::filesystem::path* found = nullptr) {
  std::filesystem::path path = platform::WrittenHostPath(name);
  auto parsed = cache.Get(path);
  if (!parsed) {
    const auto resolved = platform::HostPath(name);
    // Both ways led to the same path, so a second look would only repeat the first. found is left
    // as it was.
    if (resolved == path) return nullptr;
    path = resolved;
    parsed = cache.Get(path);
  }
  // Set even when the second look found nothing, so callers must test the returned pointer before
  // they use the path.
  if (found) *found = path;
  return parsed;
}

// The registry file named by the setting; null when there is none. found
// receives its path.
std::shared_ptr<const platform::RegistryFile> LoadRegistry(std::filesystem::path* found = nullptr) {
  // Read again at every call, so a changed setting takes effect at once. Unset and empty both mean
  // that there is no registry.
  const char* setting = std::getenv(kRegistryFileSetting);
  if (!setting || !*setting) return nullptr;
  return LoadNamed(RegistryCache(), FromUtf8(setting), found);
}

std::uint32_t Root(std::int32_t root) { return static_cast<std::uint32_t>(root); }

Text StringOf(const platform::RegistryValue& value) {
  if (value.type == platform::RegType::kString || value.type == platform::RegType::kExpandString ||
      value.type == platform::RegType::kMultiString)
    return value.text;
  // Other values come back as their bytes but the last, each taken as one
  // character of the code page.
  if (value.bytes.empty()) return {};
  // The last byte is dropped whatever it is: a number stored as the bytes 41 42 43 44 gives "ABC",
  // and a single byte gives an empty text.
  return platform::FromWindows1252(std::string_view(value.bytes).substr(0, value.bytes.size() - 1));
}

#endif

}  // namespace

// Returns the number of characters put into strRetVal, without the NUL. The default is used when
// the file, the section or the key is missing, so callers cannot tell these cases apart.
std::int32_t CApiRegModul::GetProfileString(TextView strAppName, TextView strKeyName, TextView strDefault,
                                            Text& strRetVal, std::int32_t nRetLen, TextView strFileName) const {
#if defined(_WIN32)
  if (nRetLen <= 0) return 0;
  std::string buffer(static_cast<std::size_t>(nRetLen), '\0');
  const DWORD n = GetPrivateProfileStringA(ToCodePage(strAppName).c_str(), ToCodePage(strKeyName).c_str(),
                                           ToCodePage(strDefault).c_str(), buffer.data(), static_cast<DWORD>(nRetLen),
                                           ToCodePage(strFileName).c_str());
  return CopyToBuffer(FromCodePage(std::string_view(buffer.data(), n)), strRetVal, nRetLen);
#else
  // Comes before the lookup, because a bare name would otherwise look like a missing file and
  // quietly give the default.
  RefuseBareName(strFileName);
  std::optional<Text> value;
  if (const auto file = LoadNamed(ProfileCache(), strFileName)) value = file->Value(strAppName, strKeyName);
  // Whatever the file holds wins over the default, an empty text included, and only the default
  // loses its trailing blanks.
  return CopyToBuffer(value ? *value : DefaultAsCopied(strDefault), strRetVal, nRetLen);
#endif
}

// True means that the key exists, not that the field does. The text is appended to Value, so a
// caller who wants only the setting must pass an empty Text and test whether it is still empty.
bool CApiRegModul::GetString(std::int32_t& root, Text& Key, Text& field, Text& Value) const {
#if defined(_WIN32)
  OpenKey key(root, Key, kReadRights);
  if (!key) return false;
  DWORD type = 0;
  std::string bytes;
  if (QueryBytes(key.get(), field, type, bytes)) Value += StringFromBytes(std::move(bytes));
  return true;
#else
  const auto registry = LoadRegistry();
  if (!registry || !registry->KeyExists(Root(root), Key)) return false;
  // The value pointer leads into the parsed file, so registry has to stay alive until the text has
  // been taken.
  if (const auto* value = registry->FindValue(Root(root), Key, field)) Value += StringOf(*value);
  return true;
#endif
}

// Accepts only a plain string or a four-byte number. Other types, expandable strings among them,
// give false as a missing value does, and Value then keeps its content.
bool CApiRegModul::GetValue(std::int32_t& root, Text& Key, Text& field, Variant& Value) const {
#if defined(_WIN32)
  OpenKey key(root, Key, kReadRights);
  if (!key) return false;
  DWORD type = 0;
  std::string bytes;
  if (!QueryBytes(key.get(), field, type, bytes)) return false;
  if (type == REG_SZ) {
    Value = Variant(StringFromBytes(std::move(bytes)));
    return true;
  }
  if (type == REG_DWORD && bytes.size() == 4) {
    std::uint32_t v = 0;
    // The lowest byte is stored first, so the loop starts at the last one: 14 00 00 00 gives 20.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    // Numbers from 0x80000000 up become negative; 0xFFFFFFFF gives -1.
    Value = Variant(static_cast<std::int32_t>(v));
    return true;
  }
  return false;
#else
  const auto registry = LoadRegistry();
  if (!registry) return false;
  const auto* value = registry->FindValue(Root(root), Key, field);
  if (!value) return false;
  if (value->type == platform::RegType::kString) {
    Value = Variant(value->text);
    return true;
  }
  if (value->type == platform::RegType::kDWord && value->bytes.size() == 4) {
    Value = Variant(static_cast<std::int32_t>(value->dword));
    return true;
  }
  return false;
#endif
}

// The type is not checked: a value of any type with at most four bytes is read as a number, and a
// longer one gives false.
bool CApiRegModul::GetDWord(std::int32_t& root, Text& Key, Text& field, std::int32_t& nValue) const {
#if defined(_WIN32)
  OpenKey key(root, Key, kReadRights);
  if (!key) return false;
  // Starts at zero because a shorter value fills only the low bytes.
  std::uint32_t buffer = 0;
  DWORD size = sizeof buffer;
  if (RegQueryValueExA(key.get(), ToCodePage(field).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&buffer),
                       &size) != ERROR_SUCCESS)
    return false;
  nValue = static_cast<std::int32_t>(buffer);
  return true;
#else
  const auto registry = LoadRegistry();
  if (!registry) return false;
  const auto* value = registry->FindValue(Root(root), Key, field);
  if (!value || value->bytes.size() > 4) return false;
  std::uint32_t v = 0;
  // Goes from the last byte to the first, so 34 12 gives 0x1234 and a value without bytes gives 0.
  for (std::size_t i = value->bytes.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(value->bytes[i]);
  nValue = static_cast<std::int32_t>(v);
  return true;
#endif
}

// Changes or adds a field of an existing key; a missing key gives false. The text is read by the
// rules of Variant, so "&HFF" stores 255 and "2.6" stores 3. Text that is no number, or one
// outside 32 bits, throws instead of returning false.
bool CApiRegModul::SetDWord(std::int32_t& root, Text& Key, Text& field, Text& strValue) const {
#if defined(_WIN32)
  OpenKey key(root, Key, KEY_SET_VALUE);
  if (!key) return false;
  const std::int32_t number = Variant(strValue).ToInt32();  // throws for no whole number; the key closes
  const auto bits = static_cast<std::uint32_t>(number);
  return RegSetValueExA(key.get(), ToCodePage(field).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&bits),
                        sizeof bits) == ERROR_SUCCESS;
#else
  std::filesystem::path path;
  const auto loaded = LoadRegistry(&path);
  if (!loaded || !loaded->KeyExists(Root(root), Key)) return false;
  // Comes after the key test, as on Windows, so a missing key gives false even when the text is no
  // number.
  const std::int32_t number = Variant(strValue).ToInt32();
  platform::RegistryFile registry = *loaded;  // the shared parse stays as it is
  if (!registry.SetDWord(Root(root), Key, field, static_cast<std::uint32_t>(number))) return false;
  // Drops the cached parse so that the next reader does not get the values from before the write.
  // This happens before writing and so holds for a failed write too.
  RegistryCache().Forget(path);
  try {
    platform::WriteFileAtomically(path, registry.Bytes());
  } catch (const Error&) {
    return false;
  }
  return true;
#endif
}

// One instance for the whole program, made at the first call.
const std::shared_ptr<CApiRegModul>& SharedApiRegModul() {
  static const std::shared_ptr<CApiRegModul> instance = Create<CApiRegModul>();
  return instance;
}

}  // namespace OrvaForm
