/*
 * Indexes the variable declarations of the .SRC and .DAT files below a root directory and edits
 * those files in place. Open parses the files and refuses a module file or a name that occurs
 * twice in its scope; Find and FindFile then search the result. InsertDeclaration and WriteValue
 * share one path: read the file again, splice the new text into its bytes, and give them to
 * Replace, which parses and checks them before writing. The splicing rests on byte offsets stored
 * with the declarations, which count from the start of the file, a byte order mark included.
 */
#include "simulator/ProgramDirectory.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "OrvaForm/Error.h"
#include "platform/FileAccess.h"
#include "platform/TextLines.h"

namespace fs = std::filesystem;

namespace OrvaForm {

namespace {

using platform::TextLine;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through as they are.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The types a declaration may name without the keyword DECL.
bool IsPredefinedType(std::string_view upper) {
  // The comparison is exact, so the word must be in upper case already; ParseDeclaration passes it
  // through Upper.
  static const std::string_view kTypes[] = {"INT", "REAL", "BOOL", "CHAR", "FRAME", "POS", "E6POS", "AXIS", "E6AXIS"};
  return std::find(std::begin(kTypes), std::end(kTypes), upper) != std::end(kTypes);
}

// Lines of these kinds declare something other than a variable and are
// taken as they are.
bool IsOtherDeclaration(std::string_view upper) {
  static const std::string_view kWords[] = {"STRUC", "ENUM", "SIGNAL", "EXT", "EXTFCT", "EXTP", "EXTFCTP"};
  return std::find(std::begin(kWords), std::end(kWords), upper) != std::end(kWords);
}

// Does not return, which lets callers go on without an else or a break after it. The message reads
// "file:line: reason".
[[noreturn]] void Fail(TextView file, std::size_t line, const std::string& reason) {
  throw Error(ErrorCode::ParseError, ToUtf8(file) + ":" + std::to_string(line) + ": " + reason);
}

// The code of a line: up to a ";" outside double quotes. Throws for an
// unclosed quote.
std::string_view CodeOf(std::string_view content, TextView file, std::size_t line) {
  // The result is a prefix of content, so an offset into the code is also an offset into the line;
  // AddDeclarations relies on this. For A="x;y" ; note the code ends before the second semicolon.
  bool quoted = false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '"') quoted = !quoted;
    if (content[i] == ';' && !quoted) return content.substr(0, i);
  }
  if (quoted) Fail(file, line, "text without a closing quote");
  return content;
}

// A cursor over one line's code; offsets count from the line's start.
class Cursor {
 public:
  explicit Cursor(std::string_view code) : code_(code) {}
  void SkipSpaces() {
    while (pos_ < code_.size() && IsSpace(code_[pos_])) ++pos_;
  }
  // Skips blanks even when it answers false, so a Peek right after it sees the next character that
  // counts.
  bool AtEnd() {
    SkipSpaces();
    return pos_ >= code_.size();
  }
  // Gives an empty word when the next character cannot start a name, and then moves past blanks
  // only. Callers take the empty word as "no name here".
  std::string_view Word() {
    SkipSpaces();
    const std::size_t begin = pos_;
    if (pos_ < code_.size() && IsNameStart(code_[pos_]))
      while (pos_ < code_.size() && IsNameChar(code_[pos_])) ++pos_;
    return code_.substr(begin, pos_ - begin);
  }
  // Does not skip blanks. '\0' stands for the end of the code; ParseFile and ParseDeclarationLine
  // refuse lines that contain a NUL byte, so the two cannot be mixed up there.
  char Peek() { return pos_ < code_.size() ? code_[pos_] : '\0'; }
  std::size_t Pos() const { return pos_; }
  void Seek(std::size_t pos) { pos_ = pos; }
  std::string_view Code() const { return code_; }

 private:
  // A view, not a copy: the line's bytes must outlive the cursor and the words taken from it.
  std::string_view code_;
  std::size_t pos_ = 0;
};

// Arrays of up to this many elements declare each element.
constexpr std::size_t kMaxElements = 1000;

struct ParsedItem {
  std::string name;          // with "[]" for character arrays
  // Stays 0 for a plain variable, a character array, and a size that is not a number of one to
  // four digits, such as "2,3" or a constant's name.
  std::size_t elements = 0;  // one-dimensional arrays of other types
  // Counted from the start of the line. Without a value the length is 0 and the offset marks where
  // "=value" can be put in.
  std::size_t valueOffset = 0, valueLength = 0;
  bool hasValue = false;
};

// One line can declare several variables; they share the type and both flags.
struct ParsedDeclaration {
  bool global = false;
  bool constant = false;
  std::string type;
  std::vector<ParsedItem> items;
};

// End of a value: the next "," outside braces, brackets and quotes.
std::size_t ValueEnd(std::string_view code, std::size_t from, TextView file, std::size_t line) {
  // Commas inside an aggregate belong to the value: in {X 1, Y 2}, B=3 the value ends at the comma
  // after the brace. Quoted characters count neither as brackets nor as commas.
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = from; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '{' || c == '[' || c == '(') ++depth;
    if (c == '}' || c == ']' || c == ')') {
      if (--depth < 0) Fail(file, line, "closing bracket without an opening one");
    }
    if (c == ',' && depth == 0) return i;
  }
  if (depth != 0) Fail(file, line, "value with an unclosed bracket");
  return code.size();
}

// A declaration line, or nullopt when the line is no variable declaration.
std::optional<ParsedDeclaration> ParseDeclaration(std::string_view code, TextView file, std::size_t line) {
  // GLOBAL may stand before or after DECL, and CONST follows both. Once the line is taken for a
  // declaration, a mistake in it throws instead of giving nullopt.
  Cursor c(code);
  ParsedDeclaration d;
  bool decl = false;
  std::string word = Upper(c.Word());
  if (word == "GLOBAL") {
    d.global = true;
    word = Upper(c.Word());
  }
  if (word == "DECL") {
    decl = true;
    word = Upper(c.Word());
    if (word == "GLOBAL") {
      d.global = true;
      word = Upper(c.Word());
    }
  }
  if (word == "CONST") {
    d.constant = true;
    word = Upper(c.Word());
  }
  // Without DECL an unknown first word is no error. This is how statements such as X=5 in a source
  // file, or value lines in a data list, get back to the caller.
  if (!decl && !IsPredefinedType(word)) return std::nullopt;
  if (decl && IsOtherDeclaration(word)) return std::nullopt;
  if (word.empty()) Fail(file, line, "declaration without a type");
  d.type = word;
  for (;;) {
    const std::string_view name = c.Word();
    if (name.empty()) Fail(file, line, "declaration without a variable name");
    ParsedItem item;
    item.name = std::string(name);
    c.SkipSpaces();
    if (c.Peek() == '[') {
      const std::size_t close = code.find(']', c.Pos());
      if (close == std::string_view::npos) Fail(file, line, "array size without \"]\"");
      const std::string_view size = code.substr(c.Pos() + 1, close - c.Pos() - 1);
      if (d.type == "CHAR") {
        // A character array is one variable whatever its size: CHAR T[20] is stored as T[], the
        // form in which value lines name it.
        item.name += "[]";
      } else if (!size.empty() && size.size() <= 4 &&
                 std::all_of(size.begin(), size.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        // At most four digits get here, so stoul cannot overflow. A size of 2000 is cut to 1000.
        item.elements = std::min<std::size_t>(std::stoul(std::string(size)), kMaxElements);
      }
      c.Seek(close + 1);
    }
    // Kept for a variable without a value: the spot is in front of the next comma or comment,
    // where WriteValue inserts "=value".
    item.valueOffset = c.Pos();
    c.SkipSpaces();
    if (c.Peek() == '=') {
      c.Seek(c.Pos() + 1);
      c.SkipSpaces();
      const std::size_t begin = c.Pos();
      std::size_t end = ValueEnd(code, begin, file, line);
      // The comma's position is saved before the trailing blanks are cut off. In INT A = 5 , B the
      // value begins at 8 and ValueEnd gives 10; the trimmed length is 1, and parsing goes on at
      // 10.
      const std::size_t next = end;
      while (end > begin && IsSpace(code[end - 1])) --end;
      if (end == begin) Fail(file, line, "declaration of " + item.name + " without a value after \"=\"");
      item.hasValue = true;
      item.valueOffset = begin;
      item.valueLength = end - begin;
      c.Seek(next);
    }
    d.items.push_back(std::move(item));
    if (c.AtEnd()) break;
    if (c.Peek() != ',') Fail(file, line, "unexpected \"" + std::string(1, c.Peek()) + "\" in the declaration");
    // After a trailing comma the next pass finds no name and fails.
    c.Seek(c.Pos() + 1);
  }
  return d;
}

// "NAME[]=value" and "NAME[3]=value": the target name and the value span.
bool ParseAssignment(std::string_view code, std::string& target, std::size_t& offset, std::size_t& length) {
  // The value runs to the end of the code, commas included, and may be empty. offset and length
  // are set on success only, while target may be changed even when the answer is false.
  Cursor c(code);
  const std::string_view name = c.Word();
  if (name.empty()) return false;
  target = std::string(name);
  c.SkipSpaces();
  if (c.Peek() == '[') {
    const std::size_t close = code.find(']', c.Pos());
    if (close == std::string_view::npos) return false;
    target += std::string(code.substr(c.Pos(), close + 1 - c.Pos()));
    c.Seek(close + 1);
    c.SkipSpaces();
  }
  if (c.Peek() != '=') return false;
  c.Seek(c.Pos() + 1);
  c.SkipSpaces();
  std::size_t end = code.size();
  while (end > c.Pos() && IsSpace(code[end - 1])) --end;
  offset = c.Pos();
  length = end - c.Pos();
  return true;
}

Text UpperText(TextView t) { return ToUpper(t); }

// Module and declaration place of a file below the root.
void NameFile(ProgramFile& file) {
  // Only a first directory R1 counts; the other directories are left out of the place.
  // R1/Program/main.src gets the place /R1/MAIN.SRC and the module /R1/MAIN. Files of the same
  // name in different subdirectories can therefore collide in CheckUnique.
  const auto slash = file.relative.find(u'/');
  const bool r1 = slash != Text::npos && EqualsNoCase(TextView(file.relative).substr(0, slash), u"R1");
  const auto last = file.relative.rfind(u'/');
  const Text name = UpperText(last == Text::npos ? TextView(file.relative) : TextView(file.relative).substr(last + 1));
  file.place = (r1 ? Text(u"/R1/") : Text(u"/")) + name;
  file.module = ProgramDirectory::ModuleOf(file.place);
  file.kind = name.ends_with(u".SRC") ? ProgramFile::Kind::Source : ProgramFile::Kind::Data;
  // Declarations in these two files count as global even without the keyword, as AddDeclarations
  // sets the flag from this field.
  file.systemFile = name == u"$CONFIG.DAT" || name == u"$GLOBAL.DAT";
}

// base is the length of a byte order mark taken off before the lines were split; adding it turns
// line offsets into file offsets.
void AddDeclarations(ProgramFile& file, const ParsedDeclaration& d, const TextLine& line, std::size_t base) {
  for (const ParsedItem& item : d.items) {
    if (item.elements > 0 && !item.hasValue) {
      // INT N[3] without a value becomes N[1], N[2] and N[3]. An element has no place of its own
      // in the declaration, so what is recorded is where the next line starts; WriteValue adds a
      // line such as N[2]=5 there.
      for (std::size_t i = 1; i <= item.elements; ++i) {
        ProgramDeclaration pd;
        pd.name = FromUtf8(item.name + "[" + std::to_string(i) + "]");
        pd.type = FromUtf8(d.type);
        pd.global = d.global || file.systemFile;
        pd.constant = d.constant;
        pd.line = line.number;
        pd.nextLineOffset = base + line.offset + line.content.size() + line.ending.size();
        file.declarations.push_back(std::move(pd));
      }
      continue;
    }
    ProgramDeclaration pd;
    pd.name = FromUtf8(item.name);
    pd.type = FromUtf8(d.type);
    pd.hasValue = item.hasValue;
    pd.value = item.hasValue ? FromUtf8(line.content.substr(item.valueOffset, item.valueLength)) : Text();
    pd.global = d.global || file.systemFile;
    pd.constant = d.constant;
    pd.line = line.number;
    pd.valueOffset = base + line.offset + item.valueOffset;
    pd.valueLength = item.valueLength;
    pd.nextLineOffset = base + line.offset + line.content.size() + line.ending.size();
    file.declarations.push_back(std::move(pd));
  }
}

bool IsEnclosedName(std::string_view word, std::string_view expected) { return Upper(word) == expected; }

}  // namespace

Text ProgramDirectory::ModuleOf(TextView placeOrPath) {
  Text module(placeOrPath);
  const auto slash = module.find_last_of(u"/\\");
  const auto dot = module.rfind(u'.');
  // A dot counts only after the last separator, so one in a directory name cuts nothing off. Upper
  // case lets modules be compared with ==.
  if (dot != Text::npos && (slash == Text::npos || dot > slash)) module.erase(dot);
  return UpperText(module);
}

// Source files are scanned for declarations and other statements are passed over, whereas a data
// file must be DEFDAT, declarations and value lines, then ENDDAT. The first error throws, so no
// partial result gets out.
ProgramFile ProgramDirectory::ParseFile(std::string_view bytes, TextView relative) {
  ProgramFile file;
  file.relative = Text(relative);
  NameFile(file);
  std::size_t base = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    base = 3;
  }
  // Moves forward only and is used for data files alone.
  enum class State { Header, Body, Done } state = State::Header;
  const bool data = file.kind == ProgramFile::Kind::Data;
  for (const TextLine& line : platform::SplitLines(bytes)) {
    if (line.content.find('\0') != std::string_view::npos) Fail(relative, line.number, "NUL byte in the line");
    const std::string_view code = CodeOf(line.content, relative, line.number);
    Cursor c(code);
    // Blank lines and pure comments leave here, which is why they may stand before DEFDAT and
    // after ENDDAT.
    if (c.AtEnd()) continue;
    if (c.Peek() == '@') {
      if (data && state != State::Header) Fail(relative, line.number, "header line after DEFDAT");
      continue;
    }
    const std::size_t start = c.Pos();
    const std::string first = Upper(c.Word());

    if (!data) {
      // The first DEF or DEFFCT names the file's list; later ones in the same file leave it alone.
      if ((first == "DEF" || first == "DEFFCT") && file.listName.empty()) {
        std::string name = Upper(c.Word());
        if (first == "DEFFCT") name = Upper(c.Word());  // DEFFCT type name(...)
        file.listName = FromUtf8(name);
      }
      c.Seek(start);
      if (auto d = ParseDeclaration(code, relative, line.number)) AddDeclarations(file, *d, line, base);
      continue;
    }

    switch (state) {
      case State::Header: {
        if (first != "DEFDAT") Fail(relative, line.number, "expected DEFDAT");
        const std::string_view name = c.Word();
        if (name.empty()) Fail(relative, line.number, "DEFDAT without a name");
        file.listName = FromUtf8(Upper(name));
        if (!c.AtEnd()) {
          if (!IsEnclosedName(c.Word(), "PUBLIC") || !c.AtEnd())
            Fail(relative, line.number, "unexpected text after the DEFDAT name");
          file.isPublic = true;
        }
        state = State::Body;
        break;
      }
      case State::Body: {
        if (first == "ENDDAT") {
          if (!c.AtEnd()) Fail(relative, line.number, "unexpected text after ENDDAT");
          state = State::Done;
          break;
        }
        if (first == "DEFDAT") Fail(relative, line.number, "DEFDAT inside a data list");
        c.Seek(start);
        if (auto d = ParseDeclaration(code, relative, line.number)) {
          AddDeclarations(file, *d, line, base);
          break;
        }
        Cursor other(code);
        std::string word = Upper(other.Word());
        // ParseDeclaration gives nullopt for lines such as GLOBAL STRUC or DECL ENUM. The leading
        // keywords are read again here to tell them from value lines and from errors.
        if (word == "GLOBAL" || word == "DECL") word = Upper(other.Word());
        if (word == "DECL") word = Upper(other.Word());
        if (IsOtherDeclaration(word)) break;
        std::string target;
        std::size_t offset = 0, length = 0;
        if (ParseAssignment(code, target, offset, length)) {
          // "NAME[]=..." gives a character array its initial value.
          std::string key;
          // Blanks are dropped so that N[ 2 ] finds the element stored as N[2].
          for (char ch : target)
            if (!IsSpace(ch)) key += ch;
          // Only declarations further up in this file are matched; without a match the line is
          // accepted and changes nothing.
          for (ProgramDeclaration& pd : file.declarations) {
            if (EqualsNoCase(pd.name, FromUtf8(key))) {
              pd.value = FromUtf8(line.content.substr(offset, length));
              pd.hasValue = true;
              // The span moves to this line, so WriteValue later replaces the text here and not in
              // the declaration. With several such lines the last one counts.
              pd.valueOffset = base + line.offset + offset;
              pd.valueLength = length;
            }
          }
          break;
        }
        Fail(relative, line.number, "not a declaration: " + std::string(code.substr(start)));
      }
      case State::Done: Fail(relative, line.number, "text after ENDDAT");
    }
  }
  if (data && state == State::Header) Fail(relative, 1, "no DEFDAT in the data file");
  if (data && state == State::Body) Fail(relative, platform::SplitLines(bytes).size(), "DEFDAT without ENDDAT");
  return file;
}

ProgramDirectory ProgramDirectory::Open(const fs::path& root) {
  std::error_code ec;
  ProgramDirectory dir;
  // The canonical root is what ReadCurrent compares canonical file paths with, so links in the
  // given path are resolved once here.
  dir.root_ = fs::canonical(root, ec);
  if (ec || !fs::is_directory(dir.root_, ec))
    throw Error(ErrorCode::FileError, "the program directory " + platform::DisplayName(root) + " cannot be opened");
  fs::recursive_directory_iterator it(dir.root_, fs::directory_options::none, ec), end;
  if (ec) throw Error(ErrorCode::FileError, "the program directory " + platform::DisplayName(root) + " cannot be read");
  for (; it != end; it.increment(ec)) {
    if (ec)
      throw Error(ErrorCode::FileError, "the program directory " + platform::DisplayName(root) + " cannot be read");
    // Links are left out, in line with ReadCurrent, which refuses a file that has become one.
    if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
    const Text ext = UpperText(FromUtf8(platform::DisplayName(it->path().extension())));
    if (ext != u".SRC" && ext != u".DAT") continue;
    // The generic form separates with "/", which NameFile and FindFileMutable look for.
    const Text relative = FromUtf8(platform::DisplayName(fs::relative(it->path(), dir.root_).generic_string()));
    ProgramFile file = ParseFile(platform::ReadFileBytes(it->path()), relative);
    file.path = it->path();
    dir.files_.push_back(std::move(file));
  }
  // Directory order is unspecified. Sorting makes the index, and with it the first global match in
  // Find, the same on each run.
  std::sort(dir.files_.begin(), dir.files_.end(),
            [](const ProgramFile& a, const ProgramFile& b) { return a.relative < b.relative; });
  dir.CheckUnique();
  return dir;
}

// Works on the whole index, so Replace can run it again after putting a changed file in its slot.
void ProgramDirectory::CheckUnique() const {
  std::map<Text, const ProgramFile*> places;
  std::map<Text, std::pair<const ProgramFile*, std::size_t>> names;
  for (const ProgramFile& f : files_) {
    auto [at, added] = places.emplace(f.place, &f);
    if (!added) Fail(f.relative, 1, "the module file " + ToUtf8(f.place) + " is also " + ToUtf8(at->second->relative));
    for (const ProgramDeclaration& d : f.declarations) {
      // Globals share the empty scope and other names are kept apart by module. MAIN.SRC and
      // MAIN.DAT in one place have the same module and so share a scope, while a local name may
      // repeat a global one.
      const Text key = (d.global ? Text() : f.module) + u"\n" + UpperText(d.name);
      auto [old, fresh] = names.emplace(key, std::make_pair(&f, d.line));
      if (!fresh)
        Fail(f.relative, d.line,
             ToUtf8(d.name) + " is declared already in " + ToUtf8(old->second.first->relative) + ":" +
                 std::to_string(old->second.second));
    }
  }
}

const ProgramFile* ProgramDirectory::FindFile(TextView name) const {
  // The cast is sound because the mutable version changes nothing itself; it only hands out a
  // pointer that can be written through.
  return const_cast<ProgramDirectory*>(this)->FindFileMutable(name);
}

ProgramFile* ProgramDirectory::FindFileMutable(TextView name) {
  Text n = TrimBlanks(name);
  for (char16_t& c : n)
    if (c == u'\\') c = u'/';
  // Compares whole components, so a/../b is refused and a..b is not. The bound includes n.size()
  // because the last part may be empty; next + 1 then ends the loop.
  for (std::size_t pos = 0; pos <= n.size();) {
    const auto next = std::min(n.find(u'/', pos), n.size());
    if (TextView(n).substr(pos, next - pos) == u"..")
      throw Error(ErrorCode::InvalidArgument, u"the name " + Text(name) + u" leads outside the program directory");
    pos = next + 1;
  }
  if (n.empty()) return nullptr;
  // A path below the root as written on disk.
  for (ProgramFile& f : files_)
    if (EqualsNoCase(f.relative, n) || EqualsNoCase(u"/" + f.relative, n)) return &f;
  // A controller place or module, or a longer path ending in one: the last
  // component names the file, "/R1/" in the path the robot's directory.
  const auto last = n.rfind(u'/');
  Text file = UpperText(last == Text::npos ? TextView(n) : TextView(n).substr(last + 1));
  const bool r1 = ToUpper(n).find(u"/R1/") != Text::npos;
  Text place = (r1 ? Text(u"/R1/") : Text(u"/")) + file;
  // This way of naming leads to the data file: both C:\R1\Main and C:\R1\Main.src look for
  // /R1/MAIN.DAT. A source file is found through its path below the root, which was tried first.
  if (place.ends_with(u".SRC")) place.replace(place.size() - 4, 4, u".DAT");
  if (place.rfind(u'.') == Text::npos || place.rfind(u'.') < place.rfind(u'/')) place += u".DAT";
  for (ProgramFile& f : files_)
    if (f.place == place) return &f;
  return nullptr;
}

// A local declaration of the given module wins over a global one; locals of other modules are not
// seen. An empty module finds globals only, and file is set only on success.
const ProgramDeclaration* ProgramDirectory::Find(TextView module, TextView name, const ProgramFile** file) const {
  const Text moduleKey = ModuleOf(module);
  const ProgramDeclaration* global = nullptr;
  const ProgramFile* globalFile = nullptr;
  for (const ProgramFile& f : files_) {
    for (const ProgramDeclaration& d : f.declarations) {
      if (!EqualsNoCase(d.name, TrimBlanks(name))) continue;
      if (!d.global && !moduleKey.empty() && f.module == moduleKey) {
        if (file) *file = &f;
        return &d;
      }
      // The search goes on after the first global, since a later file may still hold the module's
      // own declaration.
      if (d.global && !global) {
        global = &d;
        globalFile = &f;
      }
    }
  }
  if (file && global) *file = globalFile;
  // The pointers lead into files_. A successful edit replaces that file's declarations, so they
  // must not be kept across one.
  return global;
}

// The directory may have changed since Open, so the path is resolved again before its bytes are
// used for an edit.
std::string ProgramDirectory::ReadCurrent(ProgramFile& file) const {
  std::error_code ec;
  const fs::path canonical = fs::canonical(file.path, ec);
  // The closing "/" keeps a neighbour such as /prog2 from passing as part of /prog.
  const auto rootText = root_.generic_string() + "/";
  if (ec || fs::is_symlink(file.path, ec) || canonical.generic_string().rfind(rootText, 0) != 0)
    throw Error(ErrorCode::InvalidArgument,
                "the file " + platform::DisplayName(file.path) + " is no longer a file of the program directory");
  return platform::ReadFileBytes(file.path);
}

// file must be an element of files_, because CheckUnique looks at the index and not at its
// argument. Parsing, checking and writing come in this order so that a refused text does not reach
// the disk.
void ProgramDirectory::Replace(ProgramFile& file, const std::string& bytes) {
  ProgramFile parsed = ParseFile(bytes, file.relative);  // the result must read back
  parsed.path = file.path;
  // The old entry is kept until the write is done. If the check or the write throws, it goes back
  // and the index still describes the old contents.
  ProgramFile old = std::move(file);
  file = std::move(parsed);
  try {
    CheckUnique();
  } catch (const Error& e) {
    file = std::move(old);
    throw Error(ErrorCode::InvalidArgument, e.Message());
  }
  try {
    platform::WriteFileAtomically(file.path, bytes);
  } catch (...) {
    file = std::move(old);
    throw;
  }
}

std::vector<ProgramDeclaration> ProgramDirectory::ParseDeclarationLine(TextView declaration) {
  const std::string line = ToUtf8(TrimBlanks(declaration));
  // Tested up front because InsertDeclaration puts the text in as a single line, and a line break
  // would add further ones.
  if (line.find_first_of("\r\n") != std::string::npos || line.find('\0') != std::string::npos)
    throw Error(ErrorCode::InvalidArgument, "a declaration is one line");
  std::optional<ParsedDeclaration> parsed;
  try {
    // The word "declaration" takes the place of a file name in the error messages.
    parsed = ParseDeclaration(CodeOf(line, u"declaration", 1), u"declaration", 1);
  } catch (const Error& e) {
    throw Error(ErrorCode::InvalidArgument, e.Message());
  }
  if (!parsed) throw Error(ErrorCode::InvalidArgument, "not a declaration: " + line);
  ProgramFile file;
  TextLine whole;
  whole.number = 1;
  // Views the local line, which is enough because AddDeclarations converts the pieces to Text of
  // their own.
  whole.content = line;
  AddDeclarations(file, *parsed, whole, 0);
  return file.declarations;
}

void ProgramDirectory::InsertDeclaration(TextView dataFile, TextView declaration) {
  ProgramFile* file = FindFileMutable(dataFile);
  if (!file || file->kind != ProgramFile::Kind::Data)
    throw Error(ErrorCode::InvalidArgument, u"there is no data file " + Text(dataFile) + u" in the program directory");
  // Called for its exceptions alone: a malformed declaration is refused before the file is read.
  ParseDeclarationLine(declaration);
  const std::string line = ToUtf8(TrimBlanks(declaration));
  std::string bytes = ReadCurrent(*file);
  const std::size_t bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const std::vector<TextLine> lines = platform::SplitLines(std::string_view(bytes).substr(bom));
  const std::string ending(platform::DominantLineEnd(lines));
  // Before the ENDDAT line, or, when that line is the very first, still there.
  std::size_t at = bytes.size();
  // Searches from the end, so the last line starting with ENDDAT is taken.
  const auto enddat = std::find_if(lines.rbegin(), lines.rend(), [](const TextLine& each) {
    Cursor c(each.content);
    return Upper(c.Word()) == "ENDDAT";
  });
  // Line offsets do not include the mark: with one of 3 bytes and ENDDAT at 20, the new line goes
  // in at 23. Without ENDDAT it would go at the end, and the parse in Replace refuses such a file.
  if (enddat != lines.rend()) at = bom + enddat->offset;
  bytes.insert(at, line + ending);
  Replace(*file, bytes);
}

void ProgramDirectory::WriteValue(TextView place, TextView name, TextView value) {
  ProgramFile* file = FindFileMutable(place);
  if (!file) throw Error(ErrorCode::InvalidArgument, u"there is no file " + Text(place) + u" in the program directory");
  const std::string text = ToUtf8(value);
  // A semicolon would start a comment and cut off the rest of the line; it is refused even inside
  // quotes.
  if (text.find_first_of("\r\n;") != std::string::npos || text.find('\0') != std::string::npos)
    throw Error(ErrorCode::InvalidArgument, "a value is one line without \";\"");
  std::string bytes = ReadCurrent(*file);
  // Parsed afresh because the offsets in the index belong to the bytes read earlier, and the file
  // may have been changed since.
  ProgramFile current = ParseFile(bytes, file->relative);
  auto d = std::find_if(current.declarations.begin(), current.declarations.end(),
                        [&](const ProgramDeclaration& pd) { return EqualsNoCase(pd.name, TrimBlanks(name)); });
  if (d == current.declarations.end())
    throw Error(ErrorCode::InvalidArgument, u"the file " + file->relative + u" declares no " + Text(name));
  if (d->hasValue) {
    // Replaces the value's own bytes, so spacing and a comment on the line survive.
    bytes.replace(d->valueOffset, d->valueLength, text);
  } else if (d->name.back() == u']' && !d->name.ends_with(u"[]")) {
    const auto lines = platform::SplitLines(bytes);
    std::string ending(platform::DominantLineEnd(lines));
    std::string at;
    // If the declaration is the last line and has no line end, the break goes in front of the new
    // line and none follows it.
    if (d->nextLineOffset == bytes.size() && !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r')
      at = ending;
    bytes.insert(d->nextLineOffset, at + ToUtf8(d->name) + "=" + text + (at.empty() ? ending : std::string()));
  } else {
    // INT X becomes INT X=5, inserted at offset 5 of the line. Character arrays come here too:
    // CHAR T[20] gets its value after the bracket.
    bytes.insert(d->valueOffset, "=" + text);
  }
  Replace(*file, bytes);
}

}  // namespace OrvaForm
