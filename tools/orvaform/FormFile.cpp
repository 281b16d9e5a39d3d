/*
 * Turns the UTF-8 text of a form file into a FormDefinition and that definition into a live
 * library form. ReadFormFile loads the bytes and hands them to ParseFormText, which refuses
 * non-text and runs FormParser line by line; BuildForm creates the inline form with its parameters
 * and folds. Parsing checks the file's own syntax, so a field clause stays raw text until
 * BuildForm gives it to the field it names. Broken input ends in a FormFileError with its place,
 * whereas messages a field raises while reading its clause are collected in the BuiltForm and do
 * not stop the build.
 */
#include "FormFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"

namespace orvaform_cli {
namespace {

using OrvaForm::Text;

// Used in both directions: StyleFromName searches the names, StyleName the values. The error text
// in FormSetting lists the same names by hand, so a new style has to be added there too.
constexpr std::array<std::pair<std::string_view, std::int32_t>, 7> kStyles{{
    {"NORMAL", OrvaForm::CILF_STYLE_NORMAL},
    {"LIKE_UP", OrvaForm::CILF_STYLE_LIKE_UP},
    {"LIKE_DESCRIBED_UP", OrvaForm::CILF_STYLE_LIKE_DESCRIBED_UP},
    {"LIKE_ASSIGN", OrvaForm::CILF_STYLE_LIKE_ASSIGN},
    {"LIKE_ASSIGN_AGG", OrvaForm::CILF_STYLE_LIKE_ASSIGN_AGG},
    {"LIKE_FUNCT", OrvaForm::CILF_STYLE_LIKE_FUNCT},
    {"LIKE_DESCRIBED_FUNCT", OrvaForm::CILF_STYLE_LIKE_DESCRIBED_FUNCT},
}};

// Changes a to z alone, so UTF-8 sequences survive and the locale plays no part. Setting words,
// booleans, style names and field types are compared in this form, which makes them
// case-insensitive.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads the lines of a file one by one, keeping track of the line number.
class LineReader {
 public:
  // The text is kept as a view, so the caller's buffer has to outlive the reader and the lines it
  // hands out.
  LineReader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}
  // The next line without its line end; false at the end of the text.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    // A last line without a line feed still counts, while a line feed at the very end opens no
    // further line: "a\r\nb\n" gives "a" and "b".
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  // The line last handed out, counted from 1; before the first Next the number is 0.
  SourcePlace Place() const { return {file_, number_}; }

 private:
  std::string_view text_;
  std::string file_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

Text ToText(std::string_view utf8, const SourcePlace& place) {
  try {
    return OrvaForm::FromUtf8(utf8, OrvaForm::InvalidSequence::Throw);
  } catch (const OrvaForm::Error&) {
    // The library's byte offset counts from the start of the value, which a
    // reader of the file cannot see; the line number is what helps.
    throw FormFileError(place, "not valid UTF-8 (form files are UTF-8 text)");
  }
}

// A word of the file as it may appear in a message: checked to be UTF-8.
std::string ToUtf8Shown(std::string_view word, const SourcePlace& place) {
  (void)ToText(word, place);
  return std::string(word);
}

// A setting's value: trimmed, and without enclosing double quotes.
Text Value(std::string_view rest, const SourcePlace& place) {
  rest = TrimAscii(rest);
  // Quotes protect blanks at the ends: " mm" in quotes keeps its leading blank. The size test
  // stops a lone quote from counting as both the opening and the closing one.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return ToText(rest, place);
}

// The type sets the range: 40000 is refused for an int16_t setting but accepted for an int32_t
// one. The whole text has to be used up, so "12x" does not pass as 12.
template <class Int>
Int Number(std::string_view rest, const SourcePlace& place, std::string_view setting) {
  rest = TrimAscii(rest);
  Int value{};
  const char* begin = rest.data();
  // from_chars takes no leading plus sign, so it is stepped over here.
  if (!rest.empty() && rest.front() == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, rest.data() + rest.size(), value);
  if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) {
    throw FormFileError(place, std::string(setting) + " needs a whole number in range, not \"" + std::string(rest) +
                                   "\"");
  }
  return value;
}

bool Boolean(std::string_view rest, const SourcePlace& place, std::string_view setting) {
  std::string v = Upper(TrimAscii(rest));
  if (v == "TRUE" || v == "YES" || v == "1") return true;
  if (v == "FALSE" || v == "NO" || v == "0") return false;
  throw FormFileError(place, std::string(setting) + " needs true or false, not \"" + std::string(TrimAscii(rest)) +
                                 "\"");
}

// Brace depth of a clause text outside double quotes.
int BraceDepth(std::string_view s, int depth, bool& inQuote) {
  // In {LIST: "}" the quoted brace is skipped and the depth stays 1. The caller keeps both depth
  // and inQuote, so the count can go on with the next line of the same clause.
  for (char c : s) {
    if (c == '"') inQuote = !inQuote;
    else if (!inQuote && c == '{') ++depth;
    else if (!inQuote && c == '}') --depth;
  }
  return depth;
}

// A state machine over the lines: seenForm_ demands the form line first, and block_ tells whether
// settings go to the last parameter or the last fold. The first error throws, so no partly read
// definition gets out. Run moves the result out, so one parser serves one text.
class FormParser {
 public:
  FormParser(std::string_view text, const std::string& file) : reader_(text, file) { form_.file = file; }

  FormDefinition Run() {
    std::string_view line;
    while (reader_.Next(line)) Handle(line);
    if (!seenForm_) throw FormFileError({form_.file, 0}, "no \"form KEY\" line: the file defines no form");
    for (const auto& p : form_.params) {
      // Checked at the end of the file because the field line may stand anywhere in its block.
      if (p.clause.empty()) throw FormFileError(p.place, "parameter " + OrvaForm::ToUtf8(p.key) + " has no field");
    }
    return std::move(form_);
  }

 private:
  enum class Block { None, Param, Fold };

  void Handle(std::string_view raw) {
    const SourcePlace place = reader_.Place();
    std::string_view line = TrimAscii(raw);
    if (line.empty() || line.front() == '#') return;
    // The setting word ends at the first blank and just that one blank is dropped, so a fold line
    // keeps further ones as indentation: "line   X" gives the text "  X".
    std::size_t cut = line.find_first_of(" \t");
    std::string word = Upper(line.substr(0, cut));
    std::string_view rest = cut == std::string_view::npos ? std::string_view{} : line.substr(cut + 1);

    // The order matters: form comes before the seenForm_ test that would refuse it, and param and
    // fold open a new block whatever block is open. FormSetting precedes the block settings so
    // that a misplaced form setting gets its own message.
    if (word == "FORM") return FormLine(rest, place);
    if (!seenForm_) {
      throw FormFileError(place, "the file must begin with \"form KEY\", not \"" + ToUtf8Shown(line.substr(0, cut), place) + "\"");
    }
    if (word == "PARAM") return BeginParam(rest, place);
    if (word == "FOLD") return BeginFold(rest, place);
    if (FormSetting(word, rest, place)) return;
    if (block_ == Block::Param && ParamSetting(word, rest, place)) return;
    if (block_ == Block::Fold && word == "LINE") {
      form_.folds.back().lines.push_back({place, ToText(rest, place)});
      return;
    }
    throw FormFileError(place, "unknown setting \"" + ToUtf8Shown(line.substr(0, cut), place) + "\"" + WhereAllowed());
  }

  std::string WhereAllowed() const {
    switch (block_) {
      case Block::Param: return " in a param block";
      case Block::Fold: return " in a fold block (fold lines start with \"line\")";
      default: return "";
    }
  }

  // The key of a form, parameter or fold: one word. A blank in it is most
  // likely a comment put behind the key, which would become part of it.
  static Text Key(std::string_view rest, const SourcePlace& place, const char* setting) {
    Text key = Value(rest, place);
    if (key.empty()) throw FormFileError(place, std::string("\"") + setting + "\" needs a key");
    if (key.find_first_of(u" \t") != Text::npos) {
      throw FormFileError(place, std::string("the key of \"") + setting + "\" is one word, not \"" + OrvaForm::ToUtf8(key) +
                                     "\" (comments go on lines of their own)");
    }
    return key;
  }

  void FormLine(std::string_view rest, const SourcePlace& place) {
    if (seenForm_) throw FormFileError(place, "a second \"form\" line: one file defines one form");
    seenForm_ = true;
    form_.key = Key(rest, place, "form");
  }

  // Settings of the form itself; they belong before the first param or fold.
  bool FormSetting(const std::string& word, std::string_view rest, const SourcePlace& place) {
    // A word in this list counts as handled, so one added here also needs its own branch below, or
    // its value is dropped without a message.
    static const std::array<std::string_view, 4> kWords{"KEYWORD", "STYLE", "SEPARATOR", "FOCUS"};
    if (std::find(kWords.begin(), kWords.end(), word) == kWords.end()) return false;
    // block_ never returns to None, so the first param or fold closes the form settings for the
    // rest of the file.
    if (block_ != Block::None) {
      throw FormFileError(place, "\"" + Upper(word) + "\" is a setting of the form: write it before the first "
                                                       "param or fold");
    }
    if (word == "KEYWORD") form_.keyword = Value(rest, place);
    if (word == "SEPARATOR") form_.separator = Value(rest, place);
    if (word == "FOCUS") form_.focus = Number<std::int16_t>(rest, place, "focus");
    if (word == "STYLE") {
      auto name = Upper(TrimAscii(rest));
      if (auto style = StyleFromName(name)) {
        form_.style = *style;
      } else {
        throw FormFileError(place, "unknown style \"" + std::string(TrimAscii(rest)) +
                                       "\" (NORMAL, LIKE_UP, LIKE_DESCRIBED_UP, LIKE_ASSIGN, LIKE_ASSIGN_AGG, "
                                       "LIKE_FUNCT, LIKE_DESCRIBED_FUNCT or a number)");
      }
    }
    return true;
  }

  void BeginParam(std::string_view rest, const SourcePlace& place) {
    ParamDefinition p;
    p.place = place;
    p.key = Key(rest, place, "param");
    form_.params.push_back(std::move(p));
    block_ = Block::Param;
  }

  void BeginFold(std::string_view rest, const SourcePlace& place) {
    FoldDefinition f;
    f.place = place;
    f.key = Key(rest, place, "fold");
    form_.folds.push_back(std::move(f));
    block_ = Block::Fold;
  }

  bool ParamSetting(const std::string& word, std::string_view rest, const SourcePlace& place) {
    // Handle calls this only in a param block, which BeginParam opens after adding an entry, so
    // back() exists. A repeated setting overwrites the earlier one, except field, which
    // FieldClause refuses.
    ParamDefinition& p = form_.params.back();
    if (word == "NAME") p.name = Value(rest, place);
    else if (word == "SHORT") p.shortName = Value(rest, place);
    else if (word == "UNIT") p.unit = Value(rest, place);
    else if (word == "SHORTCUT") p.shortCut = Value(rest, place);
    else if (word == "USERMODE") p.userMode = Number<std::int16_t>(rest, place, "usermode");
    else if (word == "VISIBLE") p.visible = Boolean(rest, place, "visible");
    else if (word == "ENABLED") p.enabled = Boolean(rest, place, "enabled");
    else if (word == "ASCII") p.ascii = Boolean(rest, place, "ascii");
    else if (word == "CALLBACK") p.callbackFlags = Number<std::int32_t>(rest, place, "callback");
    else if (word == "FIELD") FieldClause(p, rest, place);
    else return false;
    return true;
  }

  // The clause, continued over further lines until its braces close.
  void FieldClause(ParamDefinition& p, std::string_view rest, const SourcePlace& place) {
    if (!p.clause.empty()) throw FormFileError(place, "parameter " + OrvaForm::ToUtf8(p.key) + " has two fields");
    p.fieldPlace = place;
    std::string clause(TrimAscii(rest));
    if (clause.empty()) throw FormFileError(place, "\"field\" needs a field description clause");
    bool inQuote = false;
    int depth = BraceDepth(clause, 0, inQuote);
    std::string_view more;
    // Takes further lines from the shared reader, so they do not reach Handle. An open quote ends
    // the loop at once, because a quoted text must close on its own line; the check below then
    // reports the field line, not the line where reading stopped.
    while (depth > 0 && !inQuote && reader_.Next(more)) {
      std::string_view piece = TrimAscii(more);
      if (piece.empty() || piece.front() == '#') continue;  // comments may stand between clause lines
      // Pieces are joined by one blank: "{LIST:" and "A}" become "{LIST: A}", and words on
      // neighbouring lines stay apart.
      clause += ' ';
      clause += piece;
      depth = BraceDepth(piece, depth, inQuote);
    }
    if (depth > 0 || inQuote) {
      throw FormFileError(place, "the field clause is not closed (a \"}\" or a double quote is missing)");
    }
    p.clause = ToText(clause, place);
  }

  LineReader reader_;
  FormDefinition form_;
  bool seenForm_ = false;
  Block block_ = Block::None;
};

// The type word of a clause ("{LIST: ..." gives "LIST"); "" when it has none.
std::string ClauseType(OrvaForm::TextView clause) {
  std::string s = OrvaForm::ToUtf8(clause);
  std::string_view v = TrimAscii(s);
  if (v.empty() || v.front() != '{') return {};
  std::size_t colon = v.find(':');
  if (colon == std::string_view::npos) return {};
  // In "{ list : ..." the colon is at index 7, so the six characters after the brace are taken,
  // trimmed and raised to "LIST".
  return Upper(TrimAscii(v.substr(1, colon - 1)));
}

// Null for an unknown type and for the "" of ClauseType; BuildParam turns both into one error at
// the field line. That error text spells out the type names, so a new type belongs there too.
std::shared_ptr<OrvaForm::CField> FieldFor(const std::string& type) {
  using namespace OrvaForm;
  if (type == "NUMBER") return Create<CNumberField>();
  if (type == "REAL" || type == "FLOAT") return Create<CFloatField>();
  if (type == "FREE") return Create<CFreeField>();
  if (type == "NAME") return Create<CNameField>();
  if (type == "STATIC") return Create<CStaticField>();
  if (type == "LIST") return Create<CListField>();
  return nullptr;
}

std::shared_ptr<OrvaForm::CParam> BuildParam(const ParamDefinition& d, Session& session,
                                             std::vector<RaisedMessage>& messages) {
  using namespace OrvaForm;
  const std::string type = ClauseType(d.clause);
  auto field = FieldFor(type);
  if (!field) {
    throw FormFileError(d.fieldPlace, "the field clause names no field type (NUMBER, REAL, FREE, NAME, STATIC, "
                                      "LIST): \"" + OneLine(d.clause) + "\"");
  }
  auto param = Create<CParam>();
  // The key first: the field's messages name it.
  param->Key(d.key);
  param->Name(d.name);
  if (d.shortName) param->ShortName(*d.shortName);
  if (d.unit) param->Unit(*d.unit);
  if (d.shortCut) param->ShortCut(*d.shortCut);
  param->UserMode(d.userMode);
  param->Enabled(d.enabled);
  param->EnableASCII(d.ascii);
  param->CBF(d.callbackFlags);
  param->Visible(d.visible);
  param->Value(field);
  // The mark is taken right before the clause is read, so the messages fetched afterwards are
  // those raised since then, and they get the line of this field.
  const auto mark = session.Mark();
  field->InitByAggregat(d.clause, param, session.Host(), session.Queue(), session.AppTitle());
  auto raised = session.MessagesSince(mark, d.fieldPlace);
  messages.insert(messages.end(), raised.begin(), raised.end());
  return param;
}

}  // namespace

std::optional<std::int32_t> StyleFromName(std::string_view name) {
  std::string upper = Upper(TrimAscii(name));
  // The full constant name is accepted too: the prefix is 11 characters long, so CILF_STYLE_NORMAL
  // becomes NORMAL.
  if (upper.rfind("CILF_STYLE_", 0) == 0) upper = upper.substr(11);
  for (const auto& [n, v] : kStyles) {
    if (upper == n) return v;
  }
  std::int32_t value = 0;
  // A whole number that fits is taken even when the table lacks it, and StyleName writes such a
  // number back in digits. Trailing characters, as in "3x", give no style.
  auto [end, ec] = std::from_chars(upper.data(), upper.data() + upper.size(), value);
  if (!upper.empty() && ec == std::errc() && end == upper.data() + upper.size()) return value;
  return std::nullopt;
}

std::string StyleName(std::int32_t style) {
  for (const auto& [n, v] : kStyles) {
    if (v == style) return std::string(n);
  }
  return std::to_string(style);
}

// A file saved as UTF-16 (or binary data) would otherwise be reported with
// its raw bytes in the message; name the problem instead.
void RefuseNonText(std::string_view text, const std::string& file) {
  // Tested before the NUL search, since UTF-16 text of plain letters is full of NUL bytes and
  // would get the less helpful message.
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    throw FormFileError({file, 1}, "is UTF-16 text: save the form file as UTF-8");
  }
  const auto nul = text.find('\0');
  if (nul != std::string_view::npos) {
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
    throw FormFileError({file, line}, "contains a NUL character: a form file is UTF-8 text");
  }
}

FormDefinition ParseFormText(std::string_view utf8, const std::string& file) {
  // Left in place, the mark would stick to the first word and "form" would not be recognised.
  if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);  // a byte-order mark
  RefuseNonText(utf8, file);
  return FormParser(utf8, file).Run();
}

FormDefinition ReadFormFile(const std::filesystem::path& path) {
  std::error_code ec;
  // On some systems a directory opens like a file and fails at the first read, so it is ruled out
  // first. A failed query counts as no directory and leaves the report to the open below.
  if (std::filesystem::is_directory(path, ec)) throw FormFileError({path.string(), 0}, "is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const bool exists = std::filesystem::exists(path, ec);
    throw FormFileError({path.string(), 0}, exists ? "cannot be read (permission denied?)" : "cannot be read: no such file");
  }
  // Read in pieces up to a bound: a device or a wrong file given by mistake
  // (/dev/zero, a disk image) must end in a message, not in exhausted memory.
  std::string text;
  char buffer[64 * 1024];
  // The last piece usually falls short of the buffer, which makes read fail; the gcount test keeps
  // those bytes, and the next round, with none, ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (text.size() + static_cast<std::size_t>(in.gcount()) > kMaxFormFileBytes) {
      throw FormFileError({path.string(), 0}, "is larger than " + std::to_string(kMaxFormFileBytes >> 20) +
                                                   " MB: not a form file");
    }
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return ParseFormText(text, path.string());
}

// Parameters are added before folds, each kind in file order, however the blocks are mixed in the
// file. A refused key throws, and the half-built form is dropped with its messages.
BuiltForm BuildForm(const FormDefinition& d, Session& session) {
  using namespace OrvaForm;
  BuiltForm built;
  built.form = Create<CInlineForm>();
  auto& form = *built.form;
  form.Init(d.key, d.keyword, u"", u"", d.focus, d.separator);
  form.Style(d.style);
  for (const auto& p : d.params) {
    auto param = BuildParam(p, session, built.messages);
    if (!form.Add(param)) {
      throw FormFileError(p.place, "the form refuses parameter " + ToUtf8(param->Key()) +
                                       ": its key is already in the form (\"%V\" and the style keys are the form's own)");
    }
  }
  for (const auto& f : d.folds) {
    auto fold = Create<CFold>();
    fold->Key(f.key);
    for (const auto& line : f.lines) fold->Add(line.text);
    if (!form.Add(fold)) throw FormFileError(f.place, "fold " + ToUtf8(f.key) + " is defined twice");
  }
  return built;
}

}  // namespace orvaform_cli
