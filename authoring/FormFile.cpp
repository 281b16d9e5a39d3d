/*
 * Turns a UTF-8 form description into a CInlineForm, together with the diagnostics found on the
 * way. The text passes through three stages: FormParser reads it line by line into a
 * FormFileDefinition, BuildForm creates the parameters, folds and form from that, and an optional
 * check collects findings sorted by place. Code at whatever depth gives up by throwing Unusable
 * through Refuse; the two public readers and Build turn that into one Error diagnostic instead of
 * a form. The parser works on views into the text, so the text must live until Run returns, while
 * the definition owns what the later stages need.
 */
#include "OrvaForm/FormFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <tuple>

#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"
#include "authoring/FormFileText.h"

namespace OrvaForm {
namespace {

using namespace FormFileText;

// Searched in both directions: StyleFromName goes from name to value, StyleName from value to the
// first matching name. Names must be upper case, since the lookup compares them with upper-cased
// input. The refusal text in FormSetting repeats these names by hand, so change both together.
constexpr std::array<std::pair<std::string_view, std::int32_t>, 7> kStyles{{
    {"NORMAL", CILF_STYLE_NORMAL},
    {"LIKE_UP", CILF_STYLE_LIKE_UP},
    {"LIKE_DESCRIBED_UP", CILF_STYLE_LIKE_DESCRIBED_UP},
    {"LIKE_ASSIGN", CILF_STYLE_LIKE_ASSIGN},
    {"LIKE_ASSIGN_AGG", CILF_STYLE_LIKE_ASSIGN_AGG},
    {"LIKE_FUNCT", CILF_STYLE_LIKE_FUNCT},
    {"LIKE_DESCRIBED_FUNCT", CILF_STYLE_LIKE_DESCRIBED_FUNCT},
}};

// A file the reader cannot use: becomes the one Error diagnostic.
struct Unusable {
  // A view, not a copy: it must refer to a constant that outlives the throw. ErrorOf copies it
  // into the diagnostic.
  std::string_view code;
  FormFilePlace place;
  std::string message;
};

// Being noreturn, it lets functions with a result, such as Boolean and WrittenValue, end in a
// refusal without a return statement.
[[noreturn]] void Refuse(std::string_view code, const FormFilePlace& place, std::string message) {
  throw Unusable{code, place, std::move(message)};
}

// The lines of a text one by one, with their numbers.
class LineReader {
 public:
  // The text is kept as a view and must outlive the reader; the file name is copied.
  LineReader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}
  // The next line without its line end; false at the end of the text.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    // Files with CRLF line ends read like those with LF. Removing the CR does not disturb columns,
    // because they count from the start of the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Skips the line feed. For the last line without one this lands past the text size, which the
    // test at the top takes as the end; a text ending in a line feed therefore gives no extra
    // empty line.
    pos_ = end + 1;
    ++number_;
    current_ = line;
    return true;
  }
  // The place of a character of the current line.
  FormFilePlace At(std::string_view part) const {
    // The column is the distance in bytes between two pointers, plus one, so the part must be a
    // view into the line Next gave last. A copied string, or a view into an earlier line, would
    // give a meaningless column.
    return {file_, number_, static_cast<int>(part.data() - current_.data()) + 1};
  }
  FormFilePlace LineStart() const { return {file_, number_, 1}; }

 private:
  std::string_view text_;
  std::string file_;
  std::string_view current_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

Text ToText(std::string_view utf8, const FormFilePlace& place) {
  try {
    return FromUtf8(utf8, InvalidSequence::Throw);
  } catch (const Error&) {
    // The byte offset of the conversion counts from the start of the value,
    // which a reader of the file cannot see; the line is what helps.
    Refuse(kCodeNotText, {place.file, place.line, 0}, "not valid UTF-8 (form files are UTF-8 text)");
  }
}

// A word of the file as it may appear in a message: checked to be UTF-8.
std::string Shown(std::string_view word, const FormFilePlace& place) {
  (void)ToText(word, place);
  return std::string(word);
}

// A setting's value: trimmed, and without enclosing double quotes.
Text Value(std::string_view rest, const FormFilePlace& place) {
  rest = TrimAscii(rest);
  // One enclosing pair comes off after trimming, so quotes protect blanks at the ends: " a " in
  // quotes keeps both blanks, and a pair with nothing inside gives an empty value. A lone quote
  // character has size 1 and stays in the value, for WrittenValue to find.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return ToText(rest, place);
}

// The value of a setting the form writes between double quotes (keys,
// keyword, short name, unit, short cut, separator): a quote left in it, or
// a control character, would make a form description the host cannot read.
Text WrittenValue(std::string_view rest, const FormFilePlace& place, std::string_view setting) {
  // Kept with its quotes for the messages, since Value strips them. It may go into a message
  // unchecked because Value has already refused invalid UTF-8.
  const std::string_view written = TrimAscii(rest);
  Text value = Value(rest, place);
  const auto bad = InlineFormat::UnwritableCharacter(value, false);
  if (!bad) return value;
  // The value has a character, so written is not empty.
  const bool opens = written.front() == '"';
  // The size test stops a lone quote from counting as both opening and closing. So "abc with no
  // end quote is reported as not closed, while a"b has neither end quoted and gets the general
  // message below.
  const bool closes = written.size() > 1 && written.back() == '"';
  if (*bad == u'"' && opens != closes) {
    Refuse(kCodeBadValue, place,
           std::string(setting) + " " + std::string(written) +
               ": a double quote is not closed, and the form would write it into its description, which the host "
               "cannot read (enclose the whole value in double quotes, or write none)");
  }
  Refuse(kCodeBadValue, place,
         std::string(setting) + " holds " + InlineFormat::CharacterName(*bad) +
             ", which cannot stand in the form description (the form writes the value between double quotes)");
}

template <class Int>
Int Number(std::string_view rest, const FormFilePlace& place, std::string_view setting) {
  // Accepts the whole trimmed text or refuses. An overflow sets ec, so 40000 is refused for a
  // 16-bit setting, and the comparison of end with the last character refuses leftovers, as in
  // 12abc.
  rest = TrimAscii(rest);
  Int value{};
  const char* begin = rest.data();
  // from_chars does not accept a leading plus sign, so it is stepped over here.
  if (!rest.empty() && rest.front() == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, rest.data() + rest.size(), value);
  if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) {
    Refuse(kCodeBadValue, place,
           std::string(setting) + " needs a whole number in range, not \"" + Shown(rest, place) + "\"");
  }
  return value;
}

bool Boolean(std::string_view rest, const FormFilePlace& place, std::string_view setting) {
  // Upper-casing makes the accepted words independent of case. Flag relies on this function to
  // have refused other words before it looks at the spelling.
  std::string v = Upper(TrimAscii(rest));
  if (v == "TRUE" || v == "YES" || v == "1") return true;
  if (v == "FALSE" || v == "NO" || v == "0") return false;
  Refuse(kCodeBadValue, place,
         std::string(setting) + " needs true or false, not \"" + Shown(TrimAscii(rest), place) + "\"");
}

// Brace depth of a clause text outside double quotes.
int BraceDepth(std::string_view s, int depth, bool& inQuote) {
  // The depth and the quote state both come from the caller, so a count can go on over several
  // lines. Braces inside quotes do not count: { "}" ends at depth 1, and a further } brings it to
  // 0.
  for (char c : s) {
    if (c == '"') inQuote = !inQuote;
    else if (!inQuote && c == '{') ++depth;
    else if (!inQuote && c == '}') --depth;
  }
  return depth;
}

// Tells a focus position from a focus key by form alone, without checking the range. 99999
// therefore counts as a number and is then refused by Number, rather than being taken for a key.
bool IsDecimal(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class FormParser {
 public:
  FormParser(std::string_view text, const std::string& file) : reader_(text, file) { form_.file = file; }

  // Can run once per parser, as it consumes the reader and moves the definition out. Whether a
  // parameter has a field is known only after the last line, because the field may stand anywhere
  // among its settings; the complaint still points to the "param" line.
  FormFileDefinition Run() {
    std::string_view line;
    while (reader_.Next(line)) Handle(line);
    if (!seenForm_) Refuse(kCodeStructure, {form_.file, 0, 0}, "no \"form KEY\" line: the file defines no form");
    for (const auto& p : form_.params) {
      if (p.clauseSource.text.empty()) Refuse(kCodeField, p.place, "parameter " + ToUtf8(p.key) + " has no field");
    }
    return std::move(form_);
  }

 private:
  // Says which list's last element the following lines belong to. A new param or fold line ends
  // the block before it; there is no closing word.
  enum class Block { None, Param, Fold };

  void Handle(std::string_view raw) {
    std::string_view line = TrimAscii(raw);
    if (line.empty() || line.front() == '#') return;
    const FormFilePlace place = reader_.At(line);
    std::size_t cut = line.find_first_of(" \t");
    std::string_view written = line.substr(0, cut);
    std::string word = Upper(written);
    // At a line of one word, rest is an empty view at the end of that line, not a default view. At
    // subtracts pointers into the line, so restPlace still gets a valid column just behind the
    // word.
    std::string_view rest = cut == std::string_view::npos ? line.substr(line.size()) : line.substr(cut + 1);
    const FormFilePlace restPlace = reader_.At(SkipBlanks(rest));

    // The order matters: "form" comes before the seenForm_ test so that it can open the file, and
    // the form's own settings come before the block settings so that a misplaced one is refused as
    // misplaced and not as unknown.
    if (word == "FORM") return FormLine(rest, restPlace);
    if (!seenForm_) {
      Refuse(kCodeStructure, place, "the file must begin with \"form KEY\", not \"" + Shown(written, place) + "\"");
    }
    if (word == "PARAM") return BeginParam(rest, restPlace);
    if (word == "FOLD") return BeginFold(rest, restPlace);
    if (FormSetting(word, rest, place, restPlace)) return;
    if (block_ == Block::Param && ParamSetting(word, rest, restPlace)) return;
    if (block_ == Block::Fold && word == "LINE") {
      // The text is not trimmed on the left here: just the one blank behind the word is gone, so
      // "line" followed by three blanks and x keeps two blanks before the x. The word alone adds
      // an empty line.
      form_.folds.back().lines.push_back({restPlace, ToText(rest, place)});
      return;
    }
    Refuse(kCodeUnknownSetting, place, "unknown setting \"" + Shown(written, place) + "\"" + WhereAllowed());
  }

  static std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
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
  static Text Key(std::string_view rest, const FormFilePlace& place, const char* setting) {
    // The checks run on the value without its enclosing quotes, so a quoted blank is refused too,
    // and an empty pair of quotes counts as no key.
    Text key = WrittenValue(rest, place, setting);
    if (key.empty()) Refuse(kCodeBadValue, place, std::string("\"") + setting + "\" needs a key");
    if (key.find_first_of(u" \t") != Text::npos) {
      Refuse(kCodeBadValue, place,
             std::string("the key of \"") + setting + "\" is one word, not \"" + ToUtf8(key) +
                 "\" (comments go on lines of their own)");
    }
    return key;
  }

  void FormLine(std::string_view rest, const FormFilePlace& place) {
    if (seenForm_) Refuse(kCodeStructure, place, "a second \"form\" line: one file defines one form");
    seenForm_ = true;
    form_.key = Key(rest, place, "form");
    form_.place = place;
  }

  // Settings of the form itself; they belong before the first param or fold.
  bool FormSetting(const std::string& word, std::string_view rest, const FormFilePlace& place,
                   const FormFilePlace& restPlace) {
    // Returns false for words that are not the form's, which lets Handle go on to the block
    // settings. A setting given twice before the first block simply overwrites the earlier value.
    static const std::array<std::string_view, 4> kWords{"KEYWORD", "STYLE", "SEPARATOR", "FOCUS"};
    if (std::find(kWords.begin(), kWords.end(), word) == kWords.end()) return false;
    if (block_ != Block::None) {
      Refuse(kCodeStructure, place,
             "\"" + word + "\" is a setting of the form: write it before the first param or fold");
    }
    if (word == "KEYWORD") {
      form_.keyword = WrittenValue(rest, restPlace, "keyword");
      form_.keywordPlace = restPlace;
    }
    if (word == "SEPARATOR") form_.separator = WrittenValue(rest, restPlace, "separator");
    if (word == "FOCUS") Focus(rest, restPlace);
    if (word == "STYLE") {
      // Shown runs first and refuses invalid UTF-8, which is why the message in the else branch
      // can use the raw text.
      if (auto style = StyleFromName(Shown(TrimAscii(rest), restPlace))) {
        form_.style = *style;
        form_.stylePlace = restPlace;
      } else {
        Refuse(kCodeBadValue, restPlace,
               "unknown style \"" + std::string(TrimAscii(rest)) +
                   "\" (NORMAL, LIKE_UP, LIKE_DESCRIBED_UP, LIKE_ASSIGN, LIKE_ASSIGN_AGG, "
                   "LIKE_FUNCT, LIKE_DESCRIBED_FUNCT or a number)");
      }
    }
    return true;
  }

  // "focus 2" is a list position as the form counts it; "focus FORCE" a key.
  void Focus(std::string_view rest, const FormFilePlace& place) {
    form_.focusPlace = place;
    const std::string_view value = TrimAscii(rest);
    // Quotes choose the key: focus 2 is a position, while "2" in quotes starts with a quote, is
    // not decimal, and becomes the key 2. A position clears an earlier key because BuildForm
    // prefers the key when one is set.
    if (IsDecimal(value)) {
      form_.focus = Number<std::int16_t>(value, place, "focus");
      form_.focusKey.reset();
    } else {
      form_.focusKey = Key(value, place, "focus");
    }
  }

  void BeginParam(std::string_view rest, const FormFilePlace& place) {
    FormFileParam p;
    p.place = place;
    p.key = Key(rest, place, "param");
    form_.params.push_back(std::move(p));
    block_ = Block::Param;
  }

  void BeginFold(std::string_view rest, const FormFilePlace& place) {
    FormFileFold f;
    f.place = place;
    f.key = Key(rest, place, "fold");
    form_.folds.push_back(std::move(f));
    block_ = Block::Fold;
  }

  bool ParamSetting(const std::string& word, std::string_view rest, const FormFilePlace& place) {
    // Valid because Handle calls this only in a param block, which BeginParam enters after adding
    // its element. Nothing here adds to the list, so the reference holds while FieldClause reads
    // on.
    FormFileParam& p = form_.params.back();
    if (word == "NAME") p.name = Value(rest, place);
    else if (word == "SHORT") p.shortName = WrittenValue(rest, place, "short");
    else if (word == "UNIT") p.unit = WrittenValue(rest, place, "unit");
    else if (word == "SHORTCUT") p.shortCut = WrittenValue(rest, place, "shortcut");
    else if (word == "USERMODE") p.userMode = Number<std::int16_t>(rest, place, "usermode");
    else if (word == "VISIBLE") p.visible = Flag(rest, place, "visible");
    else if (word == "ENABLED") p.enabled = Flag(rest, place, "enabled");
    else if (word == "ASCII") p.ascii = Flag(rest, place, "ascii");
    else if (word == "CALLBACK") p.callbackFlags = Number<std::int32_t>(rest, place, "callback");
    else if (word == "FIELD") FieldClause(p, rest, place);
    else return false;
    return true;
  }

  // A true/false setting; another spelling the reader takes (yes, no, 1,
  // 0) is kept for the checker, which asks for true or false.
  bool Flag(std::string_view rest, const FormFilePlace& place, const char* setting) {
    const bool value = Boolean(rest, place, setting);
    // Boolean has accepted the word by now, so it is one of six plain ASCII words and needs no
    // UTF-8 check.
    const std::string written(TrimAscii(rest));
    const std::string upper = Upper(written);
    if (upper != "TRUE" && upper != "FALSE") {
      form_.otherSpellings.push_back({place, std::string(setting) + " " + written, value});
    }
    return value;
  }

  // The clause, continued over further lines until its braces close; each
  // line's piece keeps its place for the checker.
  void FieldClause(FormFileParam& p, std::string_view rest, const FormFilePlace& place) {
    // An empty clause text stands for "no field yet". An empty first line is refused below to keep
    // that true, and Run uses the same sign to find parameters without a field.
    if (!p.clauseSource.text.empty()) Refuse(kCodeField, place, "parameter " + ToUtf8(p.key) + " has two fields");
    p.fieldPlace = place;
    std::string_view first = TrimAscii(rest);
    if (first.empty()) Refuse(kCodeField, place, "\"field\" needs a field description clause");
    FormFileClause& source = p.clauseSource;
    source.pieces.push_back({0, place.line, place.column});
    source.text = std::string(first);
    bool inQuote = false;
    int depth = BraceDepth(first, 0, inQuote);
    std::string_view more;
    // Takes lines directly from the reader, so Handle does not see them: a line starting with
    // "param" inside open braces is clause text. An open quote ends the loop, which means a quoted
    // text must close on its own line.
    while (depth > 0 && !inQuote && reader_.Next(more)) {
      std::string_view piece = TrimAscii(more);
      if (piece.empty() || piece.front() == '#') continue;  // comments may stand between clause lines
      // The blank stands for the line break and keeps the last word of one line from running into
      // the first of the next.
      source.text += ' ';
      const FormFilePlace at = reader_.At(piece);
      // The offset is taken after the blank and before the piece. With "{a," and then "b}" the
      // text becomes "{a, b}" and the second piece starts at offset 4. Offsets thus rise from
      // piece to piece, as the search in PlaceOf requires.
      source.pieces.push_back({source.text.size(), at.line, at.column});
      source.text += piece;
      depth = BraceDepth(piece, depth, inQuote);
    }
    // A missing brace can swallow the rest of the file, so the message points to where the clause
    // starts and not to where reading stopped.
    if (depth > 0 || inQuote) {
      Refuse(kCodeField, place, "the field clause is not closed (a \"}\" or a double quote is missing)");
    }
    (void)ToText(source.text, place);  // checked here, where the place is known
  }

  LineReader reader_;
  FormFileDefinition form_;
  bool seenForm_ = false;
  Block block_ = Block::None;
};

// The comparison is exact, including case. REAL and FLOAT share one class; null means an unknown
// type, which BuildParam turns into a refusal at the field's place.
std::shared_ptr<CField> FieldFor(const std::string& type) {
  if (type == "NUMBER") return Create<CNumberField>();
  if (type == "REAL" || type == "FLOAT") return Create<CFloatField>();
  if (type == "FREE") return Create<CFreeField>();
  if (type == "NAME") return Create<CNameField>();
  if (type == "STATIC") return Create<CStaticField>();
  if (type == "LIST") return Create<CListField>();
  return nullptr;
}

std::shared_ptr<CParam> BuildParam(const FormFileParam& d, const FormFileOptions& options) {
  auto field = FieldFor(ClauseType(d.clauseSource.text));
  if (!field) {
    Refuse(kCodeFieldType, d.fieldPlace,
           "the field clause names no field type (NUMBER, REAL, FREE, NAME, STATIC, LIST): \"" +
               OneLine(d.clauseSource.text) + "\"");
  }
  auto param = Create<CParam>();
  // The key first: the field's messages name it.
  param->Key(d.key);
  param->Name(d.name);
  // A setting absent from the file is not passed on, so the parameter keeps whatever it was
  // created with.
  if (d.shortName) param->ShortName(*d.shortName);
  if (d.unit) param->Unit(*d.unit);
  if (d.shortCut) param->ShortCut(*d.shortCut);
  param->UserMode(d.userMode);
  param->Enabled(d.enabled);
  param->EnableASCII(d.ascii);
  param->CBF(d.callbackFlags);
  param->Visible(d.visible);
  // The field is attached and the other settings are made before the clause is read, as
  // InitByAggregat is handed the parameter.
  param->Value(field);
  field->InitByAggregat(d.ClauseText(), param, options.host, options.queue, options.appTitle);
  if (options.afterFieldRead) options.afterFieldRead(d.fieldPlace);
  return param;
}

// Parameters go in before folds, whatever their order in the file, since the definition keeps two
// separate lists. Add returning false is taken as a key clash and refuses the whole form.
std::shared_ptr<CInlineForm> BuildForm(const FormFileDefinition& d, const FormFileOptions& options) {
  auto form = Create<CInlineForm>();
  form->Init(d.key, d.keyword, u"", u"", d.focus, d.separator);
  form->Style(d.style);
  for (const auto& p : d.params) {
    auto param = BuildParam(p, options);
    if (!form->Add(param)) {
      Refuse(kCodeDuplicateKey, p.place,
             "the form refuses parameter " + ToUtf8(param->Key()) +
                 ": its key is already in the form (\"%V\" and the style keys are the form's own)");
    }
  }
  for (const auto& f : d.folds) {
    auto fold = Create<CFold>();
    fold->Key(f.key);
    for (const auto& line : f.lines) fold->Add(line.text);
    if (!form->Add(fold)) Refuse(kCodeDuplicateKey, f.place, "fold " + ToUtf8(f.key) + " is defined twice");
  }
  // The editor draws the form first, which enters the style parameters;
  // a focus by key counts positions as they are then.
  form->Draw();
  // If the form does not accept the key, the focus goes back to the position in the definition,
  // and the file is still usable.
  if (d.focusKey && !form->SetDefFocusOn(Variant(*d.focusKey))) form->DefFocus(d.focus);
  return form;
}

// A form numbers its parameters and the fields it draws with 16 bits: a
// file beyond that is unusable as a whole, reported at its "form" line.
std::shared_ptr<CInlineForm> BuildFormWithinLimits(const FormFileDefinition& d, const FormFileOptions& options) {
  try {
    return BuildForm(d, options);
  } catch (const Error& e) {
    // Only an overflow becomes a refusal. Other errors pass through Build and the public readers
    // to their caller, which must be ready for them.
    if (e.Code() != ErrorCode::Overflow) throw;
    Refuse(kCodeTooLarge, d.place,
           "the form is too large: " + ToUtf8(e.Message()) + " (" + std::to_string(d.params.size()) +
               " parameters with their names, units and separators); split it into smaller forms");
  }
}

// A file saved as UTF-16 (or binary data) would otherwise be reported with
// its raw bytes in the message; name the problem instead.
void RefuseNonText(std::string_view text, const std::string& file) {
  // Without such a mark, UTF-16 text is usually caught by the next test, because its ASCII
  // characters carry a zero byte.
  if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
    Refuse(kCodeNotText, {file, 1, 0}, "is UTF-16 text: save the form file as UTF-8");
  }
  const auto nul = text.find('\0');
  if (nul != std::string_view::npos) {
    // Counts the line feeds before the NUL: with one in front of it, the line is 2.
    const int line = 1 +
                     static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
    Refuse(kCodeNotText, {file, line, 0}, "contains a NUL character: a form file is UTF-8 text");
  }
}

std::string ReadBounded(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::error_code ec;
  // Tested first because on some systems opening a directory succeeds and just the reading fails,
  // which would look like an empty file. The error code keeps a missing path from throwing here;
  // the test for a failed open below reports it.
  if (std::filesystem::is_directory(path, ec)) Refuse(kCodeCannotRead, {name, 0, 0}, "is a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const bool exists = std::filesystem::exists(path, ec);
    Refuse(kCodeCannotRead, {name, 0, 0},
           exists ? "cannot be read (permission denied?)" : "cannot be read: no such file");
  }
  // Read in pieces up to a bound: a device or a wrong file given by mistake
  // (/dev/zero, a disk image) must end in a message, not in exhausted memory.
  std::string text;
  char buffer[64 * 1024];
  // The last, partly filled piece makes read fail yet leaves gcount above zero, so both are
  // tested; without the second test the end of the file would be lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    // Checked before appending, so the text does not grow beyond the bound; a file of exactly that
    // size is accepted.
    if (text.size() + static_cast<std::size_t>(in.gcount()) > kMaxFormFileBytes) {
      Refuse(kCodeCannotRead, {name, 0, 0},
             "is larger than " + std::to_string(kMaxFormFileBytes >> 20) + " MB: not a form file");
    }
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

FormDiagnostic ErrorOf(const Unusable& u) {
  return {std::string(u.code), u.place, FormDiagnostic::Severity::Error, u.message};
}

// Errors stay even if their code is listed, so a suppressed code cannot hide why a form failed.
void DropSuppressed(std::vector<FormDiagnostic>& found, const std::vector<std::string>& suppress) {
  std::erase_if(found, [&](const FormDiagnostic& d) {
    return d.severity == FormDiagnostic::Severity::Warning &&
           std::find(suppress.begin(), suppress.end(), d.code) != suppress.end();
  });
}

}  // namespace

// Gives null instead of a message for a definition that cannot be built. Unusable does not derive
// from std::exception, hence the two handlers. It calls BuildForm directly, so an overflow also
// ends as null.
std::shared_ptr<CInlineForm> FormFileText::BuildFormOf(const FormFileDefinition& definition,
                                                       const FormFileOptions& options) {
  try {
    return BuildForm(definition, options);
  } catch (const Unusable&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Zero means unknown: a place gives file:3:5, file:3 without a column, and the bare file name
// without a line.
std::string FormFilePlace::Describe() const {
  if (line <= 0) return file;
  std::string out = file + ":" + std::to_string(line);
  if (column > 0) out += ":" + std::to_string(column);
  return out;
}

std::string FormDiagnostic::Describe() const {
  return place.Describe() + ": " + (severity == Severity::Error ? "error " : "warning ") + code + ": " + message;
}

FormFilePlace FormFileClause::PlaceOf(std::size_t offset, const std::string& file) const {
  if (pieces.empty()) return {file, 0, 0};
  // Finds the first piece that starts behind the offset and steps back one. With pieces at 0 and
  // 4, offset 5 falls into the second, one column behind its start, while offset 3, the joining
  // blank, counts as just past the end of the first.
  auto it = std::upper_bound(pieces.begin(), pieces.end(), offset,
                             [](std::size_t o, const Piece& p) { return o < p.offset; });
  const Piece& piece = it == pieces.begin() ? pieces.front() : *std::prev(it);
  const std::size_t into = offset >= piece.offset ? offset - piece.offset : 0;
  return {file, piece.line, piece.column + static_cast<int>(into)};
}

Text FormFileParam::ClauseText() const { return FromUtf8(clauseSource.text); }

std::optional<std::int32_t> StyleFromName(std::string_view name) {
  std::string upper = Upper(TrimAscii(name));
  // The full constant name is accepted as well; 11 is the length of the prefix, so
  // cilf_style_normal is looked up as NORMAL.
  if (upper.rfind("CILF_STYLE_", 0) == 0) upper = upper.substr(11);
  for (const auto& [n, v] : kStyles) {
    if (upper == n) return v;
  }
  std::int32_t value = 0;
  // A number is taken as it is, even if kStyles has no name for it. It must fill the whole text
  // and fit 32 bits.
  auto [end, ec] = std::from_chars(upper.data(), upper.data() + upper.size(), value);
  if (!upper.empty() && ec == std::errc() && end == upper.data() + upper.size()) return value;
  return std::nullopt;
}

std::string StyleName(std::int32_t style) {
  for (const auto& [n, v] : kStyles) {
    if (v == style) return std::string(n);
  }
  // A value without a name is written as digits, which StyleFromName reads back to the same value.
  return std::to_string(style);
}

namespace {

// The definition a text gives; the text is not needed after this.
FormFileDefinition Parse(std::string_view utf8, const std::string& fileName) {
  // Must go before parsing: the mark would stick to the first word, which would then not be
  // recognised as "form". Columns on the first line count from behind it.
  if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);  // a byte-order mark
  RefuseNonText(utf8, fileName);
  return FormParser(utf8, fileName).Run();
}

// Builds and checks the form of a parsed definition.
FormFile Build(FormFile out, const FormFileOptions& options) {
  try {
    out.form = BuildFormWithinLimits(out.definition, options);
  } catch (const Unusable& u) {
    // The definition stays in the result, so a caller still sees what was parsed although there is
    // no form.
    out.form.reset();
    out.diagnostics.push_back(ErrorOf(u));
    return out;
  }
  if (options.check) {
    // Runs only after a successful build, since the check needs the finished form.
    out.diagnostics = CheckFormFile(out.definition, *out.form);
    for (auto& d : CheckFormReadBack(out.definition)) out.diagnostics.push_back(std::move(d));
    std::stable_sort(out.diagnostics.begin(), out.diagnostics.end(),
                     [](const FormDiagnostic& a, const FormDiagnostic& b) {
                       return std::tie(a.place.line, a.place.column) < std::tie(b.place.line, b.place.column);
                     });
    DropSuppressed(out.diagnostics, options.suppress);
  }
  return out;
}

}  // namespace

FormFile ReadFormText(std::string_view utf8, const std::string& fileName, const FormFileOptions& options) {
  FormFile out;
  // Set before parsing: if Parse throws, the assignment below does not happen and the result still
  // names its file.
  out.definition.file = fileName;
  try {
    out.definition = Parse(utf8, fileName);
  } catch (const Unusable& u) {
    out.diagnostics.push_back(ErrorOf(u));
    return out;
  }
  return Build(std::move(out), options);
}

FormFile ReadFormFile(const std::filesystem::path& path, const FormFileOptions& options) {
  FormFile out;
  out.definition.file = path.string();
  try {
    // The file's text goes once it is parsed: the definition holds what
    // the form is built and checked from.
    std::string text = ReadBounded(path);
    // The name passed in belongs to the definition being replaced. That works because the parser
    // copies it and Parse returns a complete new definition before the assignment starts.
    out.definition = Parse(text, out.definition.file);
  } catch (const Unusable& u) {
    out.diagnostics.push_back(ErrorOf(u));
    return out;
  }
  return Build(std::move(out), options);
}

}  // namespace OrvaForm
