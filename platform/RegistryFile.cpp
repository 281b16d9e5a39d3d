/*
 * Reads registry export text into keys and values, and changes a 32-bit value in it while leaving
 * the rest of the text as it stands. Rebuild decodes bytes_ into text_, splits it into lines and
 * hands them to ReadLine, which sends headers to ReadKeyHeader and values to ReadValue;
 * RegistryLineParser does the character work and gives up on a line by throwing. Keys are stored
 * under the upper-case id from KeyId, and values remember their line indexes. SetDWord edits the
 * text at those lines, then rebuilds from the new bytes, which replaces the stored keys and
 * values.
 */
#include "platform/RegistryFile.h"

#include <cstdio>
#include <string>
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
    {u"HKEY_CLASSES_ROOT", u"HKCR", RegRoot::kClassesRoot},     {u"HKEY_CURRENT_USER", u"HKCU", RegRoot::kCurrentUser},
    {u"HKEY_LOCAL_MACHINE", u"HKLM", RegRoot::kLocalMachine},   {u"HKEY_USERS", u"HKU", RegRoot::kUsers},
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

// Eight digits for each handle keep the ids of all roots the same length, so none can be the start
// of another.
Text RootPrefix(std::uint32_t handle) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", handle);
  return FromAscii(buffer);
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// Without the blanks and tabs at both ends.
Text TrimSpaces(TextView text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return Text(text);
}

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

// The reverse of QuotedText for backslash and quote. Line breaks and NUL are not escaped, which is
// why SetDWord refuses names that hold them.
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
  // The line where reading stopped, which for a hex value over several lines may lie below the one
  // it began on.
  std::size_t line;
  std::string reason;
};

}  // namespace

// Reads the parts of one line, or of a value continued over lines.
class RegistryLineParser {
 public:
  // The parser keeps only a view, so the text passed in must outlive it; here that is the file's
  // text_.
  RegistryLineParser(TextView text, std::size_t line) : text_(text), line_(line) {}

  [[noreturn]] void Fail(const std::string& reason) const { throw UnreadableLine{line_, reason}; }
  void SkipSpaces() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  // True at the end of the line or at a comment that ends it.
  bool AtEnd() {
    // Moves pos_ past the blanks even when the answer is false; ReadLine relies on that to Peek at
    // the first real character.
    SkipSpaces();
    return pos_ >= text_.size() || text_[pos_] == u';';
  }
  // The type words are taken as written: the platform reads no "DWORD:".
  bool Take(TextView what) {
    if (text_.substr(pos_, what.size()) == what) {
      pos_ += what.size();
      return true;
    }
    return false;
  }
  // A double-quoted text with its escapes; pos_ is on the opening quote.
  // notes receives the escapes that stand for the letter itself.
  Text QuotedText(std::vector<PassedOverLine>* notes = nullptr) {
    ++pos_;
    Text out;
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_++];
      if (c == u'"') return out;
      if (c == u'\\') {
        if (pos_ >= text_.size()) break;
        const char16_t e = text_[pos_++];
        switch (e) {
          case u'\\':
          case u'"': out += e; break;
          case u'n': out += u'\n'; break;
          case u'r': out += u'\r'; break;
          case u'0': Fail("\"\\0\" in a quoted text: the platform drops the value");
          default:
            // A path written with single backslashes ends up here: C:\Temp is read as C:Temp, with
            // a note if the caller wants one.
            if (notes)
              notes->push_back(
                  {line_, "\"\\" + ToUtf8(TextView(&e, 1)) + "\" is read as \"" + ToUtf8(TextView(&e, 1)) + "\""});
            out += e;
        }
        continue;
      }
      out += c;
    }
    Fail("text without a closing quote");
  }
  std::size_t LineNumber() const { return line_; }
  char16_t Next() { return text_[pos_++]; }
  TextView Rest() const { return text_.substr(pos_); }
  // The rest of the line up to a comment.
  TextView RestBeforeComment() const {
    const TextView rest = text_.substr(pos_);
    return rest.substr(0, rest.find(u';'));
  }
  char16_t Peek() const { return pos_ < text_.size() ? text_[pos_] : u'\0'; }
  // Moves to a continuation line; a later Fail then names that line.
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
  // For the key "Software\App\" the id is the root's eight digits followed by "\SOFTWARE\APP"; a
  // root alone is just the digits. Upper case gives names that differ only in case the same id.
  return ToUpper(RootPrefix(root) + (path.empty() ? Text() : u"\\" + path));
}

namespace {

constexpr char16_t kVersion5Header[] = u"Windows Registry Editor Version 5.00";

// The header the platform's import recognises: the first line, blanks and
// tabs before it allowed, nothing behind it.
bool IsHeader(TextView line) {
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  return line == u"REGEDIT4" || line == kVersion5Header;
}

// Content and ending of all lines joined give the text back, and the offsets point into it, so
// SetDWord can cut and insert at line borders. "a\r\nb" gives "a" at offset 0 and "b" at offset 3
// with an empty ending. The views are valid only while the text is unchanged.
std::vector<RegistryTextLine> SplitTextLines(TextView text) {
  std::vector<RegistryTextLine> lines;
  lines.reserve(text.size() / 32 + 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    RegistryTextLine line;
    line.number = lines.size() + 1;
    line.offset = pos;
    line.content = text.substr(pos, end - pos);
    const std::size_t endingLength = end >= text.size()
                                         ? 0
                                         : (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2
                                                                                                                  : 1);
    line.ending = text.substr(end, endingLength);
    pos = end + endingLength;
    lines.push_back(line);
  }
  return lines;
}

TextView DominantEnding(const std::vector<RegistryTextLine>& lines) {
  // The first ending found decides, without counting the others; a text with no line break gets
  // "\r\n".
  for (const RegistryTextLine& line : lines)
    if (!line.ending.empty()) return line.ending;
  return u"\r\n";
}

std::uint32_t HexNumber(RegistryLineParser& p, TextView digits, const char* reason) {
  // At most eight digits, so v cannot overflow 32 bits: "1f" gives 1 * 16 + 15 = 31.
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
  // A list may be empty or end in a comma, as the lines of a continued value do. "a,0B," gives the
  // bytes 0A and 0B, while "1,,2" fails at the second comma.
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

const char* RegistryEncodingName(RegistryEncoding encoding) {
  switch (encoding) {
    case RegistryEncoding::kUtf8: return "UTF-8";
    case RegistryEncoding::kWindows1252: return "Windows-1252";
    case RegistryEncoding::kUtf16LittleEndian: return "UTF-16LE with a byte-order mark";
    case RegistryEncoding::kUtf8Mark: return "UTF-8 with a byte-order mark";
    case RegistryEncoding::kUtf16BigEndian: return "UTF-16BE";
  }
  return "?";
}

RegistryFile RegistryFile::Parse(std::string bytes) {
  RegistryFile file;
  file.bytes_ = std::move(bytes);
  file.Rebuild();
  return file;
}

void RegistryFile::Rebuild() {
  // SetDWord calls this again on the same object, so what the last reading left must go first; it
  // also compares the length of passedOver_ before and after.
  keys_.clear();
  passedOver_.clear();
  notes_.clear();
  openValueLine_.reset();
  // Stays false on each return before the header is accepted; KeyExists, and with it SetDWord,
  // then answers false.
  readable_ = false;
  oddByte_.clear();
  const std::string_view all(bytes_);
  if (all.starts_with("\xFF\xFE")) {
    encoding_ = RegistryEncoding::kUtf16LittleEndian;
    text_ = FromUtf16LittleEndian(all.substr(2));
    // A last byte that makes no full UTF-16 unit is kept so that Encode can put it back at the
    // end.
    if (all.size() % 2 != 0) oddByte_ = all.substr(all.size() - 1);
  } else if (all.starts_with("\xFE\xFF")) {
    encoding_ = RegistryEncoding::kUtf16BigEndian;
    text_.clear();
    passedOver_.push_back({1,
                           "the file is UTF-16BE text, which the platform does not import: save it as UTF-16LE "
                           "or as 8-bit text to be read"});
    return;
  } else if (all.starts_with("\xEF\xBB\xBF")) {
    encoding_ = RegistryEncoding::kUtf8Mark;
    text_.clear();
    passedOver_.push_back({1,
                           "the file starts with a UTF-8 byte-order mark, which the platform does not import: "
                           "save it without the mark or as UTF-16LE to be read"});
    return;
  } else {
    DecodedSettings decoded = DecodeSettingsText(all);
    encoding_ = decoded.encoding == SettingsEncoding::Windows1252 ? RegistryEncoding::kWindows1252
                                                                  : RegistryEncoding::kUtf8;
    text_ = std::move(decoded.text);
  }
  const std::vector<RegistryTextLine> lines = SplitTextLines(text_);
  if (lines.empty() || !IsHeader(lines[0].content)) {
    // Text in 16-bit units read as 8-bit shows a NUL after its first letter. The guess only picks
    // the message; the file is not read either way.
    const bool wide = encoding_ != RegistryEncoding::kUtf16LittleEndian && !lines.empty() &&
                      lines[0].content.size() > 1 && lines[0].content[1] == u'\0';
    passedOver_.push_back({1, wide ? "the file seems to be UTF-16 text without a byte-order mark, which the platform "
                                     "does not import: save it with the mark to be read"
                                   : "the file does not start with REGEDIT4 or the version 5.00 header, "
                                     "so none of it is read"});
    return;
  }
  readable_ = true;
  // current points to a key only while section is Key; ReadLine depends on that when it stores a
  // value.
  Section section = Section::None;
  Key* current = nullptr;  // the key of the last header read
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].content.find(u'\0') != TextView::npos) {
      // The platform's import stops at a NUL character.
      passedOver_.push_back({lines[i].number, "NUL character in the line: it and the lines after it are not read"});
      return;
    }
    try {
      // i goes by reference: a continued hex value uses up further lines, and after a failure
      // reading resumes behind the last one used.
      ReadLine(lines, i, section, current);
    } catch (const UnreadableLine& e) {
      passedOver_.push_back({e.line, e.reason});
    }
  }
}

void RegistryFile::ReadLine(const std::vector<RegistryTextLine>& lines, std::size_t& i, Section& section,
                            Key*& current) {
  RegistryLineParser p(lines[i].content, lines[i].number);
  if (p.AtEnd()) return;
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
  // Taken before ReadValue moves i; firstLine to lastLine is the span SetDWord replaces.
  value.firstLine = i;
  bool remove = false;
  try {
    // Values of a removed key are read too, so that their continuation lines are not taken for
    // lines of their own.
    remove = ReadValue(p, lines, i, value);
  } catch (const UnreadableLine&) {
    // A failed value that reached the last line may still be open, for instance through a trailing
    // "\"; SetDWord then puts a new section before it, since text added behind could be drawn into
    // it.
    if (i + 1 >= lines.size()) openValueLine_ = value.firstLine;
    throw;
  }
  value.lastLine = i;
  if (section == Section::Removed) return;  // values of a removed key are dropped, as on import
  Key& key = *current;
  // Moves on for a removal line too, so a value SetDWord adds goes below it and is not removed by
  // it on the next reading.
  key.lastValueLine = i;
  // The last line for a name counts, whatever its case; it takes over the place of the earlier one
  // in the list.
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
  // The key runs to the last "]" of the line; what follows it is not read.
  const TextView rest = p.Rest();
  const auto close = rest.rfind(u']');
  if (close == TextView::npos || close == 0) p.Fail("key header without \"]\"");
  Text inner(rest.substr(1, close - 1));
  const Text after = TrimSpaces(rest.substr(close + 1));
  if (!after.empty() && after.front() != u';') notes_.push_back({p.LineNumber(), "the text after \"]\" is not read"});
  const bool removal = !inner.empty() && inner.front() == u'-';
  if (removal) inner.erase(0, 1);
  const auto slash = inner.find(u'\\');
  const RootName* root = FindRoot(TextView(inner).substr(0, slash));
  if (!root) p.Fail("unknown root key in \"" + ToUtf8(inner) + "\"");
  const TextView path = slash == Text::npos ? TextView() : TextView(inner).substr(slash + 1);
  const auto id = KeyId(root->handle, path);
  if (!id) p.Fail("key path in \"" + ToUtf8(inner) + "\" begins with \"\\\"");
  if (removal) {
    for (auto it = keys_.begin(); it != keys_.end();) {
      // Keys read earlier go, with their sub-keys: removing "A" drops "A" and "A\B" but not "AB",
      // which has no separator at that place.
      const bool below = it->first == *id || (it->first.size() > id->size() && it->first.starts_with(*id) &&
                                              it->first[id->size()] == u'\\');
      it = below ? keys_.erase(it) : std::next(it);
    }
    section = Section::Removed;
    return;
  }
  // A header that comes again adds to the same key, and the first spelling of its path is kept.
  auto [it, added] = keys_.try_emplace(*id);
  current = &it->second;
  if (added) {
    current->root = root->handle;
    current->path = NormalisePath(path);
  }
  current->lastValueLine = i;
  section = Section::Key;
}

// Leaves two forms in v: bytes as UTF-8 with a closing NUL, and text without it. In a UTF-16LE
// file the data 41 00 gives the text "A", and bytes 41 00 again, now the letter and its NUL. Empty
// data stays empty. NULs between the parts of a multi-string stay in both.
void RegistryFile::TextFromData(RegistryValue& v) const {
  Text text;
  if (encoding_ == RegistryEncoding::kUtf16LittleEndian) {
    text = FromUtf16LittleEndian(v.bytes);
  } else if (encoding_ == RegistryEncoding::kUtf8) {
    try {
      text = FromUtf8(v.bytes, InvalidSequence::Throw);
    } catch (const Error&) {
      text = FromWindows1252(v.bytes);
    }
  } else {
    text = FromWindows1252(v.bytes);
  }
  // The platform's ANSI calls give the text ending in one NUL.
  if (!text.empty() && text.back() != u'\0') text += u'\0';
  v.bytes = ToUtf8(text);
  if (!text.empty()) text.pop_back();
  v.text = std::move(text);
}

// Returns true when "-" follows the "=", which removes the value, and false otherwise. On return i
// is the last line the value took up. The name stays empty for "@", so FindValue finds that value
// under the empty name.
bool RegistryFile::ReadValue(RegistryLineParser& p, const std::vector<RegistryTextLine>& lines, std::size_t& i,
                             Value& value) {
  if (p.Peek() == u'@') {
    p.Take(u"@");
  } else {
    value.name = p.QuotedText(&notes_);
  }
  p.SkipSpaces();
  if (!p.Take(u"=")) p.Fail("value without \"=\"");
  p.SkipSpaces();
  RegistryValue& v = value.value;
  if (p.Peek() == u'"') {
    v.type = RegType::kString;
    v.text = p.QuotedText(&notes_);
    v.bytes = ToUtf8(v.text) + '\0';
    if (!p.AtEnd()) p.Fail("characters after the closing quote");
    return false;
  }
  if (p.Take(u"dword:")) {
    v.type = RegType::kDWord;
    // "dword:1f ;x" gives 31 and the bytes 1F 00 00 00.
    v.dword = HexNumber(p, TrimSpaces(p.RestBeforeComment()), "dword value needs 1 to 8 hexadecimal digits");
    v.bytes = LittleEndian(v.dword);
    return false;
  }
  if (p.Take(u"-")) {
    if (!p.AtEnd()) p.Fail("characters after \"-\"");
    return true;
  }
  if (!p.Take(u"hex")) {
    const Text rest = TrimSpaces(p.RestBeforeComment());
    if (EqualsNoCase(TextView(rest).substr(0, 3), u"hex") || EqualsNoCase(TextView(rest).substr(0, 6), u"dword:"))
      p.Fail("type word not in lower case: the platform reads only \"dword:\" and \"hex\"");
    p.Fail("unknown kind of value");
  }
  // Plain "hex:" is binary; a number in brackets replaces the type and is itself hexadecimal, so
  // "hex(b):" gives type 11.
  v.type = RegType::kBinary;
  if (p.Take(u"(")) {
    Text digits;
    while (p.Peek() != u')' && p.Peek() != u'\0') digits += p.Next();
    if (!p.Take(u")")) p.Fail("hex type without a closing \")\"");
    v.type = HexNumber(p, digits, "hex type is not a hexadecimal number");
  }
  if (!p.Take(u":")) p.Fail("hex value without \":\"");
  TextView list = p.RestBeforeComment();
  // Each round reads one line. "hex:01,02,\" followed by "  03" gives 01 02 in the first round and
  // 03 in the second, which has no "\" and ends the loop.
  for (bool first = true;; first = false) {
    while (!list.empty() && IsSpace(list.back())) list.remove_suffix(1);
    const bool continued = !list.empty() && list.back() == u'\\';
    if (continued) {
      list.remove_suffix(1);
      if (!first && TrimSpaces(list).empty())
        p.Fail("a continuation line holds only \"\\\": the platform drops the value");
      while (!list.empty() && IsSpace(list.back())) list.remove_suffix(1);
      if (!list.empty() && list.back() != u',')
        p.Fail("\"\\\" after a hex digit, not after \",\": the platform drops the value");
    }
    ReadHexBytes(p, list, v.bytes);
    if (!continued) break;
    // The value goes on in the next line that is neither blank nor a comment.
    for (;;) {
      if (i + 1 >= lines.size()) p.Fail("hex value continues past the end of the file");
      ++i;
      p.SetLine(lines[i].content, lines[i].number);
      if (!p.AtEnd()) break;
    }
    list = p.RestBeforeComment();
    const Text begins = TrimSpaces(list);
    // A value or header cannot start with hex bytes. i already stands on this line, so Rebuild
    // goes on behind it and it is not read as a value or header of its own.
    if (!begins.empty() && (begins.front() == u'"' || begins.front() == u'@' || begins.front() == u'['))
      p.Fail("line taken into the hex value continued from line " + std::to_string(lines[value.firstLine].number) +
             ", which is then dropped: end that line without \"\\\"");
  }
  if (v.type == RegType::kString || v.type == RegType::kExpandString || v.type == RegType::kMultiString)
    TextFromData(v);
  // A 32-bit value written as bytes keeps the bytes it has, as on import.
  if (v.type == RegType::kDWord)
    for (std::size_t b = std::min<std::size_t>(v.bytes.size(), 4); b-- > 0;)
      v.dword = (v.dword << 8) | static_cast<unsigned char>(v.bytes[b]);
  return false;
}

// Turns text back into the encoding Rebuild found, with the mark and the odd byte of a UTF-16LE
// file. No result means the text cannot be written in that encoding, and SetDWord then changes
// nothing.
std::optional<std::string> RegistryFile::Encode(TextView text) const {
  switch (encoding_) {
    case RegistryEncoding::kUtf16LittleEndian: {
      auto bytes = EncodeSettingsText(text, SettingsEncoding::Utf16LittleEndian);
      return "\xFF\xFE" + *bytes + oddByte_;
    }
    case RegistryEncoding::kWindows1252: return EncodeSettingsText(text, SettingsEncoding::Windows1252);
    case RegistryEncoding::kUtf8: return ToUtf8(text);
    case RegistryEncoding::kUtf8Mark:
    case RegistryEncoding::kUtf16BigEndian: break;  // not read, so never written
  }
  return std::nullopt;
}

// The pointers lead into keys_, so they hold only until the next SetDWord, which may rebuild it
// even when it returns false.
std::vector<RegistryFile::ListedValue> RegistryFile::Values() const {
  std::vector<ListedValue> out;
  for (const auto& [id, key] : keys_)
    for (const Value& v : key.values) out.push_back({key.root, key.path, v.name, &v.value});
  return out;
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

// Null means no such key or value; the empty name asks for the "@" value. The pointer is good
// until the next rebuild.
const RegistryValue* RegistryFile::FindValue(std::uint32_t root, TextView key, TextView name) const {
  const auto id = KeyId(root, key);
  if (!id) return nullptr;
  auto it = keys_.find(*id);
  if (it == keys_.end()) return nullptr;
  for (const Value& v : it->second.values)
    if (EqualsNoCase(v.name, name)) return &v.value;
  return nullptr;
}

// Changes the copy in memory; nothing is written to disk here. It makes the new text, encodes it,
// reads it again and keeps it only if the value comes back as set; false leaves the bytes as they
// were. Only an existing key is changed.
bool RegistryFile::SetDWord(std::uint32_t root, TextView key, TextView name, std::uint32_t value) {
  if (!KeyExists(root, key)) return false;
  // A line of the file cannot hold these: written, the file would no longer read.
  if (name.find_first_of(TextView(u"\0\r\n", 3)) != TextView::npos) return false;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", value);
  // Name N and value 31 give "N"=dword:0000001f; the empty name gives @=dword:0000001f.
  const Text line = (name.empty() ? Text(u"@") : EscapeQuoted(name)) + u"=dword:" + FromAscii(hex);

  // text_ has not changed since Rebuild, so the indexes stored with keys and values fit these
  // lines.
  const std::vector<RegistryTextLine> lines = SplitTextLines(text_);
  const Text ending(DominantEnding(lines));
  const Text id = *KeyId(root, key);
  auto keyIt = keys_.find(id);
  Text updated;
  if (keyIt == keys_.end()) {
    // The key exists only through its sub-keys: give it a section of its own,
    // at the end, but before a value left open there, which would take it in.
    // The root key itself is its bare name: "[HKEY_CURRENT_USER]".
    const Text path = NormalisePath(key);
    const Text header = Text(FindRoot(root)->longName) + (path.empty() ? Text() : u"\\" + path);
    const Text section = u"[" + header + u"]" + ending + line + ending;
    if (openValueLine_) {
      const std::size_t at = lines[*openValueLine_].offset;
      updated = text_.substr(0, at) + section + ending + text_.substr(at);
    } else {
      updated = text_;
      // The text may end without a line break; without this one the first break below would only
      // end that line and leave no blank line before the header.
      if (!lines.empty() && lines.back().ending.empty()) updated += ending;
      updated += ending + section;
    }
  } else {
    auto valueIt = std::find_if(keyIt->second.values.begin(), keyIt->second.values.end(),
                                [&](const Value& v) { return EqualsNoCase(v.name, name); });
    if (valueIt != keyIt->second.values.end()) {
      const std::size_t begin = lines[valueIt->firstLine].offset;
      const RegistryTextLine& last = lines[valueIt->lastLine];
      // The span stops before the line ending, which stays. A hex value over three lines becomes
      // one line, and a comment on the old lines goes with them.
      const std::size_t end = last.offset + last.content.size();
      updated = text_.substr(0, begin) + line + text_.substr(end);
    } else {
      const RegistryTextLine& after = lines[keyIt->second.lastValueLine];
      const std::size_t at = after.offset + after.content.size() + after.ending.size();
      // If that line is the last and has no ending, the break goes before the new line and the
      // text ends without one as before.
      const Text prefix = after.ending.empty() ? ending : Text();
      updated = text_.substr(0, at) + prefix + line + (after.ending.empty() ? Text() : ending) + text_.substr(at);
    }
  }
  // The file keeps its encoding: a name the encoding cannot hold is not written.
  std::optional<std::string> encoded = Encode(updated);
  if (!encoded) return false;
  // What does not read back is not written: a change that would leave a
  // line the reader passes over, or a value that does not read back as set,
  // keeps the file as it was.
  const std::size_t passedOverBefore = passedOver_.size();
  std::string old = std::exchange(bytes_, std::move(*encoded));
  // Refills text_ and keys_, so lines and keyIt must not be used from here on.
  Rebuild();
  const RegistryValue* written = FindValue(root, key, name);
  if (passedOver_.size() > passedOverBefore || !written || written->type != RegType::kDWord ||
      written->dword != value) {
    bytes_ = std::move(old);
    Rebuild();
    return false;
  }
  return true;
}

}  // namespace OrvaForm::platform
