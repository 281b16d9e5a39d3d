#include "platform/RegistryFile.h"

#include <cstdio>
#include <utility>

#include "OrvaForm/Error.h"
#include "platform/TextLines.h"

namespace OrvaForm::platform {

namespace {

struct RootName {
  const char16_t* longName;
  const char16_t* shortName;
  std::uint32_t handle;
};

constexpr RootName kRoots[] = {
    {u"HKEY_CLASSES_ROOT", u"HKCR", RegRoot::kClassesRoot},
    {u"HKEY_CURRENT_USER", u"HKCU", RegRoot::kCurrentUser},
    {u"HKEY_LOCAL_MACHINE", u"HKLM", RegRoot::kLocalMachine},
    {u"HKEY_USERS", u"HKU", RegRoot::kUsers},
    {u"HKEY_CURRENT_CONFIG", u"HKCC", RegRoot::kCurrentConfig},
};

const RootName* FindRoot(TextView name) {
  for (const RootName& r : kRoots)
    if (EqualsNoCase(name, r.longName) || EqualsNoCase(name, r.shortName)) return &r;
  return nullptr;
}

const RootName* FindRoot(std::uint32_t handle) {
  for (const RootName& r : kRoots)
    if (r.handle == handle) return &r;
  return nullptr;
}

// "A\\B\" -> "A\B": no empty components, no separators at the ends.
Text NormalisePath(TextView path) {
  Text out;
  for (const char16_t c : path) {
    if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

Text RootPrefix(std::uint32_t handle) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", handle);
  return FromAscii(buffer);
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::string LittleEndian(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

Text TextFromBytes(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return FromUtf8(bytes);
}

Text EscapeQuoted(TextView text) {
  Text out(1, u'"');
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out += u'\\';
    out += c;
  }
  return out + u'"';
}

// A line that cannot be read, thrown by the line parser: the reader passes
// the line over.
struct UnreadableLine {
  std::size_t line;
  std::string reason;
};

}  // namespace

// Reads the parts of one line, or of a value continued over lines.
class RegistryLineParser {
 public:
  RegistryLineParser(TextView text, std::size_t line) : text_(text), line_(line) {}

  [[noreturn]] void Fail(const std::string& reason) const { throw UnreadableLine{line_, reason}; }
  void SkipSpaces() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  bool AtEnd() {
    SkipSpaces();
    return pos_ >= text_.size();
  }
  bool Take(TextView what) {
    if (text_.substr(pos_, what.size()).size() == what.size() && EqualsNoCase(text_.substr(pos_, what.size()), what)) {
      pos_ += what.size();
      return true;
    }
    return false;
  }
  // A double-quoted text with \\ and \" escapes; pos_ is on the opening quote.
  Text QuotedText() {
    ++pos_;
    Text out;
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_++];
      if (c == u'"') return out;
      if (c == u'\\') {
        if (pos_ >= text_.size()) break;
        out += text_[pos_++];
        continue;
      }
      out += c;
    }
    Fail("text without a closing quote");
  }
  char16_t Next() { return text_[pos_++]; }
  TextView Rest() const { return text_.substr(pos_); }
  char16_t Peek() const { return pos_ < text_.size() ? text_[pos_] : u'\0'; }
  void SetLine(TextView text, std::size_t line) {
    text_ = text;
    line_ = line;
    pos_ = 0;
  }

 private:
  TextView text_;
  std::size_t line_;
  std::size_t pos_ = 0;
};

std::optional<Text> RegistryFile::KeyId(std::uint32_t root, TextView key) {
  // The platform refuses a path that begins with a separator.
  if (!FindRoot(root) || key.starts_with(u'\\')) return std::nullopt;
  const Text path = NormalisePath(key);
  return ToUpper(RootPrefix(root) + (path.empty() ? Text() : u"\\" + path));
}

RegistryFile RegistryFile::Parse(std::string bytes) {
  RegistryFile file;
  file.bytes_ = std::move(bytes);
  file.Rebuild();
  return file;
}

namespace {

constexpr char16_t kVersion5Header[] = u"Windows Registry Editor Version 5.00";

// The header the platform's import recognises: the first line, exactly.
bool IsHeader(TextView line) { return line == u"REGEDIT4" || line == kVersion5Header; }

std::uint32_t HexNumber(RegistryLineParser& p, TextView digits, const char* reason) {
  if (digits.empty() || digits.size() > 8) p.Fail(reason);
  std::uint32_t v = 0;
  for (char16_t c : digits) {
    const int d = HexDigit(c);
    if (d < 0) p.Fail(reason);
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

// Appends the comma-separated hex bytes of list to data.
void ReadHexBytes(RegistryLineParser& p, TextView list, std::string& data) {
  std::size_t k = 0;
  while (k < list.size()) {
    while (k < list.size() && IsSpace(list[k])) ++k;
    if (k >= list.size()) break;
    const int hi = HexDigit(list[k]);
    if (hi < 0) p.Fail("hex value holds a character that is no hexadecimal digit");
    int byte = hi;
    ++k;
    if (k < list.size() && HexDigit(list[k]) >= 0) byte = byte * 16 + HexDigit(list[k++]);
    data += static_cast<char>(byte);
    while (k < list.size() && IsSpace(list[k])) ++k;
    if (k < list.size()) {
      if (list[k] != u',') p.Fail("hex bytes must be separated by \",\"");
      ++k;
    }
  }
}

}  // namespace

void RegistryFile::Rebuild() {
  keys_.clear();
  passedOver_.clear();
  openValueLine_.reset();
  readable_ = false;
  std::string_view all(bytes_);
  if (all.starts_with("\xEF\xBB\xBF")) all.remove_prefix(3);
  const std::vector<TextLine> lines = SplitLines(all);
  if (lines.empty() || !IsHeader(FromUtf8(lines[0].content))) {
    const bool utf16 = all.starts_with("\xFF\xFE") || all.starts_with("\xFE\xFF");
    passedOver_.push_back({1, utf16 ? "the file is UTF-16 text: save it as UTF-8 text to be read"
                                    : "the file does not start with REGEDIT4 or the version 5.00 header, "
                                      "so none of it is read"});
    return;
  }
  readable_ = true;
  Section section = Section::None;
  Key* current = nullptr;  // the key of the last header read
  for (std::size_t i = 1; i < lines.size(); ++i) {
    try {
      ReadLine(lines, i, section, current);
    } catch (const UnreadableLine& e) {
      passedOver_.push_back({e.line, e.reason});
    }
  }
}

void RegistryFile::ReadLine(const std::vector<TextLine>& lines, std::size_t& i, Section& section, Key*& current) {
  if (lines[i].content.find('\0') != std::string_view::npos) throw UnreadableLine{lines[i].number, "NUL byte in the line"};
  const Text text = FromUtf8(lines[i].content);
  RegistryLineParser p(text, lines[i].number);
  if (p.AtEnd() || p.Peek() == u';') return;
  if (p.Peek() == u'[') {
    // Until the header is read, the values below it belong to no key.
    section = Section::Unreadable;
    current = nullptr;
    ReadKeyHeader(p, i, section, current);
    return;
  }
  if (p.Peek() != u'"' && p.Peek() != u'@') p.Fail("line is neither a key, a value nor a comment");
  if (section == Section::None) p.Fail("value before the first key");
  if (section == Section::Unreadable) p.Fail("value of a key header that could not be read");

  Value value;
  value.firstLine = i;
  bool remove = false;
  try {
    remove = ReadValue(p, lines, i, value);
  } catch (const UnreadableLine&) {
    if (i + 1 >= lines.size()) openValueLine_ = value.firstLine;
    throw;
  }
  value.lastLine = i;
  if (section == Section::Removed) return;  // values of a removed key are dropped, as on import
  Key& key = *current;
  key.lastValueLine = i;
  auto existing = std::find_if(key.values.begin(), key.values.end(),
                               [&](const Value& v) { return EqualsNoCase(v.name, value.name); });
  if (remove) {
    if (existing != key.values.end()) key.values.erase(existing);
  } else if (existing != key.values.end()) {
    *existing = std::move(value);
  } else {
    key.values.push_back(std::move(value));
  }
}

void RegistryFile::ReadKeyHeader(RegistryLineParser& p, std::size_t i, Section& section, Key*& current) {
  Text inner = TrimBlanks(p.Rest());
  while (!inner.empty() && IsSpace(inner.back())) inner.pop_back();
  if (inner.size() < 2 || inner.back() != u']') p.Fail("key header without \"]\"");
  inner = inner.substr(1, inner.size() - 2);
  const bool removal = !inner.empty() && inner.front() == u'-';
  if (removal) inner.erase(0, 1);
  const auto slash = inner.find(u'\\');
  const RootName* root = FindRoot(TextView(inner).substr(0, slash));
  if (!root) p.Fail("unknown root key in \"" + ToUtf8(inner) + "\"");
  const auto id = KeyId(root->handle, slash == Text::npos ? TextView() : TextView(inner).substr(slash + 1));
  if (!id) p.Fail("key path in \"" + ToUtf8(inner) + "\" begins with \"\\\"");
  if (removal) {
    for (auto it = keys_.begin(); it != keys_.end();) {
      const bool below =
          it->first == *id || (it->first.size() > id->size() && it->first.starts_with(*id) && it->first[id->size()] == u'\\');
      it = below ? keys_.erase(it) : std::next(it);
    }
    section = Section::Removed;
    return;
  }
  current = &keys_[*id];
  current->lastValueLine = i;
  section = Section::Key;
}

bool RegistryFile::ReadValue(RegistryLineParser& p, const std::vector<TextLine>& lines, std::size_t& i, Value& value) {
  if (p.Peek() == u'@') {
    p.Take(u"@");
  } else {
    value.name = p.QuotedText();
  }
  p.SkipSpaces();
  if (!p.Take(u"=")) p.Fail("value without \"=\"");
  p.SkipSpaces();
  RegistryValue& v = value.value;
  if (p.Peek() == u'"') {
    v.type = RegType::kString;
    v.text = p.QuotedText();
    v.bytes = ToUtf8(v.text) + '\0';
    if (!p.AtEnd()) p.Fail("characters after the closing quote");
    return false;
  }
  if (p.Take(u"dword:")) {
    v.type = RegType::kDWord;
    v.dword = HexNumber(p, TrimBlanks(p.Rest()), "dword value needs 1 to 8 hexadecimal digits");
    v.bytes = LittleEndian(v.dword);
    return false;
  }
  if (p.Take(u"-")) {
    if (!p.AtEnd()) p.Fail("characters after \"-\"");
    return true;
  }
  if (!p.Take(u"hex")) p.Fail("unknown kind of value");
  v.type = RegType::kBinary;
  if (p.Take(u"(")) {
    Text digits;
    while (p.Peek() != u')' && p.Peek() != u'\0') digits += p.Next();
    if (!p.Take(u")")) p.Fail("hex type without a closing \")\"");
    v.type = HexNumber(p, digits, "hex type is not a hexadecimal number");
  }
  if (!p.Take(u":")) p.Fail("hex value without \":\"");
  Text list(p.Rest());
  Text lineText;  // the continued line p reads
  for (;;) {
    while (!list.empty() && IsSpace(list.back())) list.pop_back();
    const bool continued = !list.empty() && list.back() == u'\\';
    if (continued) list.pop_back();
    ReadHexBytes(p, list, v.bytes);
    if (!continued) break;
    // The value goes on in the next line that is neither blank nor a comment.
    for (;;) {
      if (i + 1 >= lines.size()) p.Fail("hex value continues past the end of the file");
      ++i;
      lineText = FromUtf8(lines[i].content);
      p.SetLine(lineText, lines[i].number);
      if (!p.AtEnd() && p.Peek() != u';') break;
    }
    list = Text(p.Rest());
  }
  if (v.type == RegType::kString || v.type == RegType::kExpandString) v.text = TextFromBytes(v.bytes);
  // A 32-bit value written as bytes keeps the bytes it has, as on import.
  if (v.type == RegType::kDWord)
    for (std::size_t b = std::min<std::size_t>(v.bytes.size(), 4); b-- > 0;)
      v.dword = (v.dword << 8) | static_cast<unsigned char>(v.bytes[b]);
  return false;
}

bool RegistryFile::KeyExists(std::uint32_t root, TextView key) const {
  const auto id = KeyId(root, key);
  if (!id || !readable_) return false;
  if (NormalisePath(key).empty()) return true;
  if (keys_.count(*id) != 0) return true;
  // Sub-keys sort behind siblings whose names go on past the key's own name
  // ("A B", "AX" come before "A\C"), so every name that starts with it is looked at.
  for (auto it = keys_.upper_bound(*id); it != keys_.end() && it->first.starts_with(*id); ++it)
    if (it->first[id->size()] == u'\\') return true;
  return false;
}

const RegistryValue* RegistryFile::FindValue(std::uint32_t root, TextView key, TextView name) const {
  const auto id = KeyId(root, key);
  if (!id) return nullptr;
  auto it = keys_.find(*id);
  if (it == keys_.end()) return nullptr;
  for (const Value& v : it->second.values)
    if (EqualsNoCase(v.name, name)) return &v.value;
  return nullptr;
}

bool RegistryFile::SetDWord(std::uint32_t root, TextView key, TextView name, std::uint32_t value) {
  if (!KeyExists(root, key)) return false;
  // A line of the file cannot hold these: written, the file would no longer read.
  if (name.find_first_of(TextView(u"\0\r\n", 3)) != TextView::npos) return false;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", value);
  const std::string line = ToUtf8(name.empty() ? Text(u"@") : EscapeQuoted(name)) + "=dword:" + hex;

  const std::size_t bom = std::string_view(bytes_).substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const std::vector<TextLine> lines = SplitLines(std::string_view(bytes_).substr(bom));
  const std::string ending(DominantLineEnd(lines));
  const Text id = *KeyId(root, key);
  auto keyIt = keys_.find(id);
  std::string updated;
  if (keyIt == keys_.end()) {
    // The key exists only through its sub-keys: give it a section of its own,
    // at the end, but before a value left open there, which would take it in.
    // The root key itself is its bare name: "[HKEY_CURRENT_USER]".
    const Text path = NormalisePath(key);
    const Text header = Text(FindRoot(root)->longName) + (path.empty() ? Text() : u"\\" + path);
    const std::string section = "[" + ToUtf8(header) + "]" + ending + line + ending;
    if (openValueLine_) {
      const std::size_t at = bom + lines[*openValueLine_].offset;
      updated = bytes_.substr(0, at) + section + ending + bytes_.substr(at);
    } else {
      updated = bytes_;
      if (!lines.empty() && lines.back().ending.empty()) updated += ending;
      updated += ending + section;
    }
  } else {
    auto valueIt = std::find_if(keyIt->second.values.begin(), keyIt->second.values.end(),
                                [&](const Value& v) { return EqualsNoCase(v.name, name); });
    if (valueIt != keyIt->second.values.end()) {
      const std::size_t begin = bom + lines[valueIt->firstLine].offset;
      const TextLine& last = lines[valueIt->lastLine];
      const std::size_t end = bom + last.offset + last.content.size();
      updated = bytes_.substr(0, begin) + line + bytes_.substr(end);
    } else {
      const TextLine& after = lines[keyIt->second.lastValueLine];
      const std::size_t at = bom + after.offset + after.content.size() + after.ending.size();
      const std::string prefix = after.ending.empty() ? ending : std::string();
      updated = bytes_.substr(0, at) + prefix + line + (after.ending.empty() ? std::string() : ending) + bytes_.substr(at);
    }
  }
  // What does not read back is not written: a change that would leave a
  // line the reader passes over, or a value that does not read back as set,
  // keeps the file as it was.
  const std::size_t passedOverBefore = passedOver_.size();
  std::string old = std::exchange(bytes_, std::move(updated));
  Rebuild();
  const RegistryValue* written = FindValue(root, key, name);
  if (passedOver_.size() > passedOverBefore || !written || written->type != RegType::kDWord || written->dword != value) {
    bytes_ = std::move(old);
    Rebuild();
    return false;
  }
  return true;
}

}  // namespace OrvaForm::platform
