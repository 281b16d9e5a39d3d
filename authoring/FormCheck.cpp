// The strict checks of a form file: each looks at the words as written and
// at the form the library built from them, and says what the library did.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "OrvaForm/CField.h"
#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/FormFile.h"
#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/Variant.h"
#include "authoring/ClauseScan.h"
#include "authoring/FormFileText.h"
#include "fields/FieldClause.h"
#include "formrules/ClauseWords.h"

namespace OrvaForm {
namespace {

using namespace FormFileText;
using ClauseWords::WordKind;

// Words of the written form description that a clause spells differently:
// a clause copied from a printed description uses them.
struct DescriptionWord {
  std::string_view written;
  std::string_view clauseWord;
};
// The spellings are upper case because Nearest is given the word in upper case. An entry is
// suggested only if the clause's type knows the word it stands for.
constexpr DescriptionWord kDescriptionWords[] = {{"VALUE", "DEFAULT"},
                                                 {"VALUE[]", "DEFAULT[]"},
                                                 {"LIMIT", "AUTOLIMIT"}};

std::string Utf8(TextView text) { return ToUtf8(text); }

// The least number of characters to insert, drop or replace to turn a into b, worked out with one
// row of the table instead of all of it. "MAXX" and "MAX" give 1.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Until it is overwritten, row[j] holds the value of the row above. The next column needs it
      // as its diagonal, so it is saved first.
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string Shown(TextView word) { return word == ClauseWords::kItemOpen ? "ITEM[n]" : Utf8(word); }

// The known word nearest to an unknown one; "" when none is near.
std::string Nearest(const std::string& type, const std::string& word) {
  const auto words = ClauseWords::WordsOf(FromUtf8(type));
  // The fixed pairs are tried first because the distance would never find them: LIMIT is four
  // insertions away from AUTOLIMIT, and more than two are not accepted below.
  for (const auto& d : kDescriptionWords) {
    if (word != d.written) continue;
    for (const auto& w : words) {
      if (Utf8(w.name) == d.clauseWord) return std::string(d.clauseWord);
    }
  }
  std::string best;
  // Starting at 3 lets only words through that are at most two changes away. Among equally near
  // ones the first in the table stays.
  std::size_t bestDistance = 3;
  for (const auto& w : words) {
    const std::string name = Shown(w.name);
    const std::size_t d = Distance(word, name);
    // The distance must also be below the word's own length, or a two-letter word would be offered
    // for an unknown one that shares no letter with it.
    if (d < bestDistance && d < name.size()) {
      best = name;
      bestDistance = d;
    }
  }
  return best;
}

std::string KnownWords(const std::string& type) {
  std::string out;
  for (const auto& w : ClauseWords::WordsOf(FromUtf8(type))) {
    if (!out.empty()) out += ", ";
    out += Shown(w.name);
  }
  return out;
}

// The stream's default format drops trailing zeros, so a limit of 9.0 appears as "9" in a finding,
// and shows six significant digits.
std::string Number(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

bool IsWhole(const std::string& value) {
  const Text text = FromUtf8(value);
  // Point and comma are excluded on their own, so "2.0" is a real number but not a whole one.
  return !text.empty() && FieldText::IsLocaleNumeric(text) && value.find_first_of(".,") == std::string::npos;
}

bool IsReal(const std::string& value) {
  // Either decimal sign is taken: "2,5" is tested as "2.5".
  std::string pointed = value;
  std::replace(pointed.begin(), pointed.end(), ',', '.');
  return !value.empty() && FieldText::IsLocaleNumeric(FromUtf8(pointed));
}

bool IsQuoted(const std::string& value) {
  // The first quote after the opening one has to be the last character. That refuses a single
  // quote and a text with another quote inside it.
  return value.size() >= 2 && value.front() == '"' && value.back() == '"' && value.find('"', 1) == value.size() - 1;
}

// No value comes back for a text that does not fit the word's kind. The callers then skip their
// comparison, as CheckValue has its own finding for such a text.
std::optional<double> NumberOf(const ClauseMember& m, WordKind kind) {
  if (kind == WordKind::WholeNumber ? !IsWhole(m.value) : !IsReal(m.value)) return std::nullopt;
  std::string pointed = m.value;
  std::replace(pointed.begin(), pointed.end(), ',', '.');
  try {
    return ParseNumber(FromUtf8(pointed));
  } catch (const std::exception&) {
    return std::nullopt;  // beyond the range of a double: the reader refuses it itself
  }
}

// The conversion letters of a printf-style format ("%.1f" gives "f").
std::string Conversions(const std::string& format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t j = i + 1;
    // "%%" prints a percent sign and takes no value, so both characters are passed over: "%5.1f%%"
    // gives just "f".
    if (j < format.size() && format[j] == '%') {
      i = j;
      continue;
    }
    while (j < format.size() && std::string_view("-+ #0123456789.lh").find(format[j]) != std::string_view::npos) ++j;
    // A "%" with nothing after its flags and digits adds no letter, so such a format is found not
    // to fit.
    if (j < format.size()) out += format[j];
    i = j;
  }
  return out;
}

// A whole number as written (an optional sign and digits); nullopt for
// anything else and beyond the 64-bit range.
std::optional<long long> WholeOf(std::string_view text) {
  text = TrimAscii(text);
  // std::from_chars reads a minus sign but no plus sign, so the plus is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse stops at the first character that is no digit, so reaching the end has to be checked
  // as well; "3x" would otherwise pass as 3.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Collects the findings for one form. The definition gives the words and their places, the built
// form what the library made of them. field_ and clauseReadable_ belong to the parameter being
// checked, so CheckParam sets them before the word checks, whose messages use them. An object
// serves one Run, which moves the findings out.
class Checker {
 public:
  Checker(const FormFileDefinition& d, CInlineForm& form) : d_(d), form_(form) {}

  std::vector<FormDiagnostic> Run() {
    CheckName(d_.key, d_.place, "the form's key");
    if (!d_.keyword.empty()) CheckName(d_.keyword, d_.keywordPlace, "the keyword");
    CheckKeyword();
    CheckKeywordRunsOn();
    for (const auto& s : d_.otherSpellings) {
      Add(kCodeOtherSpelling, s.place,
          s.written + ": the reader takes it as " + (s.value ? "true" : "false") +
              ", but form files write true or false (other spellings may not be read by other tools)");
    }
    for (const auto& p : d_.params) {
      CheckName(p.key, p.place, "the parameter key");
      CheckParam(p);
    }
    for (const auto& f : d_.folds) {
      CheckName(f.key, f.place, "the fold key");
      for (const auto& line : f.lines) CheckFoldLine(f, line);
    }
    CheckFocus();
    // The checks run by topic, so their findings are put in file order here. Findings at the same
    // place stay in the order the checks made them.
    std::stable_sort(found_.begin(), found_.end(), [](const FormDiagnostic& a, const FormDiagnostic& b) {
      return std::tie(a.place.line, a.place.column) < std::tie(b.place.line, b.place.column);
    });
    return std::move(found_);
  }

 private:
  // All findings of the checker come through here and are warnings, never errors.
  void Add(std::string_view code, FormFilePlace place, std::string message) {
    found_.push_back({std::string(code), std::move(place), FormDiagnostic::Severity::Warning, std::move(message)});
  }

  // The offset counts in clauseSource.text. Words of a nested item can be passed as they are,
  // since items are scanned with their own offset as the base.
  FormFilePlace At(const FormFileParam& p, std::size_t offset) const { return p.clauseSource.PlaceOf(offset, d_.file); }

  // A name's spelling; a word of the language's own ("WAIT", "SHOW") is
  // taken, as packages name their commands and parameters after them.
  void CheckName(TextView name, const FormFilePlace& place, const char* what) {
    bool valid = false;
    try {
      valid = SharedTools()->IsValidMOXName(name) || SharedTools()->IsMOXToken(name);
    } catch (const std::exception&) {
      // If the tools throw, the name counts as invalid, so the finding is made rather than lost.
      valid = false;
    }
    if (!valid) {
      Add(kCodeInvalidName, place, std::string(what) + " \"" + Utf8(name) + "\" is no valid robot-language name");
    }
  }

  // The word that begins the program line: a reserved word of the robot
  // language makes the line that statement, not this command.
  void CheckKeyword() {
    // Without a keyword the key takes its role. Word and place are chosen by the same test, so the
    // finding points at the word it quotes.
    const Text& keyword = d_.keyword.empty() ? d_.key : d_.keyword;
    const FormFilePlace& place = d_.keyword.empty() ? d_.place : d_.keywordPlace;
    std::int16_t type = 0;
    bool reserved = false;
    try {
      reserved = SharedTools()->IsMOXToken(TrimBlanks(keyword), type);
    } catch (const std::exception&) {
      // Here a throw counts as not reserved and gives no finding, the opposite of CheckName.
      reserved = false;
    }
    if (!reserved) return;
    Add(kCodeReservedKeyword, place,
        std::string(d_.keyword.empty() ? "the form's key (the keyword when none is given) " : "the keyword ") + "\"" +
            Utf8(keyword) + "\" is a reserved word of the robot language: the program line " +
            Written(form_.GetValue()) + " is read as that statement, not as this command");
  }

  // Style NORMAL writes the keyword and the first value without anything
  // between them; a reader of the line takes them as one.
  void CheckKeywordRunsOn() {
    // Without a separator the form reads nothing back at all, which the
    // read-back check reports.
    if (d_.style != CILF_STYLE_NORMAL || d_.separator.empty()) return;
    const CParamPtr keyword = form_.param(Variant(Text(InlineFormat::kKeyKeyword)), true);
    if (!keyword) return;
    // Positions start at 1 and include the keyword and style parameters. Those are skipped by
    // their keys, so the first parameter of the form's own decides.
    for (std::int32_t i = 1; i <= form_.Count(); ++i) {
      const CParamPtr p = form_.param(Variant(static_cast<std::int16_t>(i)), true);
      if (!p || InlineFormat::IsSpecialKey(p->Key())) continue;
      // A hidden first parameter takes the keyword's token alone.
      if (!p->Visible()) return;
      Add(kCodeKeywordRunsOn, d_.stylePlace.line ? d_.stylePlace : d_.place,
          "style NORMAL writes no separator after the keyword: the program line " + Written(form_.GetValue()) +
              " runs the keyword into the value of " + Utf8(p->Key()) + ", and reading the display line " +
              Written(form_.GetDisplay()) + " gives " + Utf8(p->Key()) + " the keyword as part of its token");
      // Only the first value stands directly after the keyword, so later parameters need no look.
      return;
    }
  }

  // ---- Field clauses ------------------------------------------------------

  void CheckParam(const FormFileParam& p) {
    // Base 0 keeps the offsets those of the clause source, which is what At expects.
    const ScannedClause clause = ScanClause(p.clauseSource.text, 0);
    const auto field = form_.param(Variant(p.key), true) ? form_.param(Variant(p.key), true)->Value() : nullptr;
    field_ = field;
    const Text clauseText = p.ClauseText();
    // A trial reading on a structure of its own. It has to come before CheckWords, because the
    // wording of a decimal-comma finding depends on whether the whole clause is refused.
    clauseReadable_ = Create<CStruct>()->Init(clauseText);
    const std::map<std::string, const ClauseMember*> words = CheckWords(p, clause, clause.type);
    // A clause the structure reader refuses leaves the field as it was
    // made; its limits say nothing about what was written.
    if (!clauseReadable_) return;
    // The limits passed on are those the built field holds, so a finding can tell what became of
    // the written ones.
    if (auto number = std::dynamic_pointer_cast<CNumberField>(field)) {
      CheckLimits(p, words, WordKind::WholeNumber, number->Min(), number->Max(), number->Value(), number->MinSet(),
                  number->MaxSet());
      CheckStep(p, words, WordKind::WholeNumber, number->Min(), number->Max(), number->MinSet(), number->MaxSet());
      CheckFormat(p, words, "diouxX", "a whole number");
    } else if (auto real = std::dynamic_pointer_cast<CFloatField>(field)) {
      CheckLimits(p, words, WordKind::RealNumber, real->Min(), real->Max(), real->Value(), real->MinSet(),
                  real->MaxSet());
      CheckStep(p, words, WordKind::RealNumber, real->Min(), real->Max(), real->MinSet(), real->MaxSet());
      CheckFormat(p, words, "fFeEgG", "a real number");
    } else if (auto list = std::dynamic_pointer_cast<CListField>(field)) {
      CheckList(p, clause, words, *list);
    }
  }

  // Every word of the clause: known to the field's reader, given once, with
  // a value the reader takes. Answers the known words by upper-case name.
  std::map<std::string, const ClauseMember*> CheckWords(const FormFileParam& p, const ScannedClause& clause,
                                                        const std::string& type) {
    std::map<std::string, const ClauseMember*> known;
    const ClauseMember* previous = nullptr;
    const ClauseWords::Word* previousWord = nullptr;
    for (const auto& m : clause.members) {
      const std::string upper = Upper(m.name);
      const ClauseWords::Word* word = ClauseWords::FindWord(FromUtf8(type), FromUtf8(upper));
      // Both neighbours are recorded before any of the branches below can leave the round, so the
      // next member always sees the one written directly before it.
      const ClauseMember* before = std::exchange(previous, &m);
      const ClauseWords::Word* beforeWord = std::exchange(previousWord, word);
      // "DEFAULT 2,5" arrives as DEFAULT with the value "2" and a member "5" without value. Only
      // digits on both sides after a number word are taken for a decimal comma; the rest goes on
      // as an unknown word.
      if (!word && before && beforeWord && IsDigits(m.name) && m.value.empty() && IsDigits(before->value) &&
          (beforeWord->kind == WordKind::RealNumber || beforeWord->kind == WordKind::WholeNumber)) {
        DecimalComma(p, *before, m);
        continue;
      }
      if (!word) {
        UnknownWord(p, type, m, upper);
        continue;
      }
      // The map keeps the first of two equal words, and the later checks use that one. The second
      // is reported but its value is not checked. Names are compared in upper case, so MIN and min
      // are the same word.
      if (!known.emplace(upper, &m).second) {
        Add(kCodeWordTwice, At(p, m.nameOffset),
            m.name + " is given twice in the " + type +
                " clause: the structure reader refuses the whole clause, and the field keeps its defaults");
        continue;
      }
      CheckValue(p, type, m, *word);
    }
    return known;
  }

  static bool IsDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  }

  // "DEFAULT 2,5": the comma ends the word, and "5" is a word of its own.
  void DecimalComma(const FormFileParam& p, const ClauseMember& number, const ClauseMember& rest) {
    // The finding points at the number, not at the stray digits, and builds the right spelling
    // from both parts: "2" and "5" give 2.5.
    Add(kCodeValueRefused, At(p, number.valueOffset),
        number.name + " " + number.value + "," + rest.name + ": a decimal comma is read as a separator, so \"" +
            rest.name + "\" becomes a word " +
            (clauseReadable_ ? "of its own, which the reader ignores, and "
                             : "without value, for which the structure reader refuses the whole clause, and ") +
            Kept(Upper(number.name)) + " (write " + number.value + "." + rest.name + ")");
  }

  void UnknownWord(const FormFileParam& p, const std::string& type, const ClauseMember& m, const std::string& upper) {
    std::string message = "unknown word " + m.name + " in the " + type + " clause: the reader ignores it";
    // A near word makes a short hint; only when there is none does the message list all words of
    // the clause's type.
    const std::string nearest = Nearest(type, upper);
    if (!nearest.empty()) {
      message += " (did you mean " + nearest + "?)";
    } else {
      message += " (" + type + " knows " + KnownWords(type) + ")";
    }
    Add(kCodeUnknownWord, At(p, m.nameOffset), message);
  }

  // A known word after the value, as in "DEFAULT 60 MAX 100": a comma missing.
  static std::string MissingComma(const std::string& type, const std::string& value) {
    std::istringstream words(value);
    std::string w;
    // The first word is the value itself and is passed over. In "60 MAX 100" the search starts at
    // MAX, which the clause type knows, so the hint names MAX.
    words >> w;
    while (words >> w) {
      if (ClauseWords::FindWord(FromUtf8(type), FromUtf8(Upper(w)))) return " (a comma missing before " + w + "?)";
    }
    return "";
  }

  void CheckValue(const FormFileParam& p, const std::string& type, const ClauseMember& m,
                  const ClauseWords::Word& word) {
    // An empty value has no text to point at, so the finding goes to the word's name instead.
    const FormFilePlace at = At(p, m.value.empty() ? m.nameOffset : m.valueOffset);
    const std::string comma = MissingComma(type, m.value);
    switch (word.kind) {
      case WordKind::WholeNumber:
      case WordKind::RealNumber: {
        if (const auto n = NumberOf(m, word.kind)) {
          // Only the 32-bit range is tested here. How a readable number stands to the other limits
          // is left to CheckLimits, which needs all words of the clause.
          if (word.kind == WordKind::WholeNumber && (*n < INT32_MIN || *n > INT32_MAX)) {
            Add(kCodeValueRefused, at,
                m.name + " " + m.value + " is beyond the range of a whole number field (-2147483648..2147483647): " +
                    "the reader stops at it, and " + Kept(Upper(m.name)));
          }
          return;
        }
        Add(kCodeValueRefused, at,
            "\"" + m.value + "\" is no " + (word.kind == WordKind::WholeNumber ? "whole" : "real") + " number for " +
                m.name + ": " + Kept(Upper(m.name)) + comma);
        return;
      }
      case WordKind::Boolean:
        if (Upper(m.value) == "TRUE" || Upper(m.value) == "FALSE") return;
        Add(kCodeValueRefused, at,
            m.name + " takes TRUE or FALSE, not \"" + m.value + "\": the reader refuses the clause" + comma);
        return;
      case WordKind::QuotedText:
        if (IsQuoted(m.value)) return;
        Add(kCodeValueRefused, at,
            m.name + " takes a text in double quotes, not " + (m.value.empty() ? "nothing" : m.value) +
                ": the reader ignores it" + comma);
        return;
      case WordKind::Item: CheckItem(p, m); return;
    }
  }

  void CheckItem(const FormFileParam& p, const ClauseMember& m) {
    // The base makes the members' offsets count in the whole clause, but end counts in m.value
    // alone. That is why the loop below can index with it, and why valueOffset is added again for
    // the place.
    const ScannedClause item = ScanClause(m.value, m.valueOffset);
    std::size_t after = item.end;
    while (after < m.value.size() && (m.value[after] == ' ' || m.value[after] == '\t')) ++after;
    if (after < m.value.size()) {
      const std::string rest(TrimAscii(std::string_view(m.value).substr(after)));
      Add(kCodeValueRefused, At(p, m.valueOffset + after),
          m.name + " goes on after its clause with \"" + rest +
              "\": a comma is missing, and what follows is not read as an item");
    }
    // Another type's words would be judged against the wrong table.
    if (item.type != Utf8(ClauseWords::kItemType)) return;  // the reader reports an item of another type itself
    (void)CheckWords(p, item, item.type);
  }

  void CheckLimits(const FormFileParam& p, const std::map<std::string, const ClauseMember*>& words, WordKind kind,
                   double min, double max, double value, bool minSet, bool maxSet) {
    // Gives the word and its number separately: a word that is missing has neither, and one with
    // an unreadable value has no number, so it takes no part in the comparisons.
    auto get = [&](const char* name) -> std::pair<const ClauseMember*, std::optional<double>> {
      auto it = words.find(name);
      if (it == words.end()) return {nullptr, std::nullopt};
      return {it->second, NumberOf(*it->second, kind)};
    };
    const auto [minWord, minWritten] = get("MIN");
    const auto [maxWord, maxWritten] = get("MAX");
    const auto [defWord, defWritten] = get("DEFAULT");
    // A whole-number limit beyond 32 bits stops the reader; its finding
    // says so, and what follows it was never read.
    auto beyond = [&](const std::optional<double>& n) {
      return kind == WordKind::WholeNumber && n && (*n < INT32_MIN || *n > INT32_MAX);
    };
    if (beyond(minWritten) || beyond(maxWritten)) return;
    // Compares the numbers as written, since the built field no longer shows the contradiction.
    // DEFAULT is not judged then, because the limits it would be held against are not the written
    // ones.
    if (minWritten && maxWritten && *minWritten > *maxWritten) {
      Add(kCodeMinAboveMax, At(p, minWord->nameOffset),
          "MIN " + minWord->value + " is above MAX " + maxWord->value + ": the field keeps MIN " + Number(min) +
              " and MAX " + Number(max));
      return;
    }
    if (!defWritten) return;
    // DEFAULT is compared with the limits the field has, and only with those that are set. With
    // MIN 0, MAX 9 and DEFAULT 12 the default is above.
    const bool below = minSet && *defWritten < min;
    const bool above = maxSet && *defWritten > max;
    // Inside the limits a whole-number field may still hold something other than what was written;
    // that is told apart from a default outside them. Real fields are not compared this way.
    const bool rounded = kind == WordKind::WholeNumber && *defWritten != value && !below && !above;
    if (below || above) {
      Add(kCodeOutsideLimits, At(p, defWord->valueOffset),
          "DEFAULT " + defWord->value + " is outside the limits " + (minSet ? Number(min) : "") + ".." +
              (maxSet ? Number(max) : "") + ": the field keeps " + Number(value));
    } else if (rounded) {
      Add(kCodeOutsideLimits, At(p, defWord->valueOffset),
          "DEFAULT " + defWord->value + " is changed by the reader: the field keeps " + Number(value));
    }
  }

  void CheckStep(const FormFileParam& p, const std::map<std::string, const ClauseMember*>& words, WordKind kind,
                 double min, double max, bool minSet, bool maxSet) {
    auto it = words.find("STEP");
    if (it == words.end()) return;
    const auto step = NumberOf(*it->second, kind);
    if (!step) return;
    const FormFilePlace at = At(p, it->second->valueOffset);
    // A step of 0 is caught here, before it could become the divisor below.
    if (*step <= 0) {
      Add(kCodeStepMisses, at, "STEP " + it->second->value + " is not above 0: the field ignores it");
      return;
    }
    // Without both limits, or with no room between them, there is no end that the steps could
    // miss.
    if (!minSet || !maxSet || max <= min) return;
    const double steps = (max - min) / *step;
    const double whole = std::round(steps);
    // The quotient is compared with a tolerance because decimal steps are inexact in a double: 0.3
    // / 0.1 comes out slightly below 3 but counts as 3 steps. MIN 0, MAX 10 and STEP 3 give 3.33
    // steps, so stepping ends at 9.
    if (std::fabs(steps - whole) > 1e-9 * std::max(1.0, std::fabs(steps))) {
      const double last = min + std::floor(steps) * *step;
      Add(kCodeStepMisses, at,
          "STEP " + it->second->value + " does not reach MAX " + Number(max) + " from MIN " + Number(min) +
              ": stepping ends at " + Number(last));
    }
  }

  void CheckFormat(const FormFileParam& p, const std::map<std::string, const ClauseMember*>& words,
                   std::string_view letters, const char* what) {
    auto it = words.find("FORMAT[]");
    // An unquoted value has its finding from CheckValue. The test also ensures the two quotes that
    // the next line cuts off.
    if (it == words.end() || !IsQuoted(it->second->value)) return;
    const std::string format = it->second->value.substr(1, it->second->value.size() - 2);
    const std::string conversions = Conversions(format);
    // Exactly one conversion of the right kind is accepted. "%d" fits a whole number, while "%d
    // %d" and "no %%" do not. Other text around the conversion does not matter.
    if (conversions.size() == 1 && letters.find(conversions[0]) != std::string_view::npos) return;
    Add(kCodeFormatMismatch, At(p, it->second->valueOffset),
        "FORMAT[] \"" + format + "\" does not fit the field: it needs one conversion for " + what + " (%" +
            std::string(1, letters[0]) + ")");
  }

  void CheckList(const FormFileParam& p, const ScannedClause& clause,
                 const std::map<std::string, const ClauseMember*>& words, CListField& list) {
    // The reader takes ITEM[1], ITEM[2], ... up to the first number missing.
    std::map<long long, const ClauseMember*> items;
    for (const auto& m : clause.members) {
      const std::string upper = Upper(m.name);
      if (ClauseWords::FindWord(u"LIST", FromUtf8(upper)) && upper.rfind("ITEM[", 0) == 0) {
        // Cuts the number out between "ITEM[" and "]": of the 8 characters of "ITEM[12]" the 2
        // from index 5 are taken. The map sorts by number, so the written order of the items does
        // not matter, and a number given again keeps its first item.
        if (auto number = WholeOf(upper.substr(5, upper.size() - 6))) items.emplace(*number, &m);
      }
    }
    if (list.Count() == 0) {
      Add(kCodeEmptyList, p.fieldPlace,
          "the list has no items: the operator has nothing to choose, and the program line gets an empty value "
          "for it");
    }
    long long expected = 1;
    std::map<std::string, std::string> values;  // item value upper-cased -> the item that has it
    for (const auto& [number, m] : items) {
      // With ITEM[1] and ITEM[3], 2 is expected when 3 comes. Only this first gap is reported, and
      // the items after it are not compared, since the reader never gets to them.
      if (number != expected) {
        Add(kCodeItemGap, At(p, m->nameOffset),
            m->name + " follows no ITEM[" + std::to_string(expected) + "]: the reader stops at the gap and drops it");
        break;
      }
      ++expected;
      const ScannedClause item = ScanClause(m->value, m->valueOffset);
      for (const auto& im : item.members) {
        if (Upper(im.name) != Utf8(ClauseWords::kItemValue) || !IsQuoted(im.value)) continue;
        // A value seen before is not inserted, and the iterator then leads to the item that has
        // it, which the message names.
        auto [at, fresh] = values.emplace(Upper(im.value), m->name);
        if (!fresh) {
          Add(kCodeSameItemValue, At(p, im.valueOffset),
              m->name + " has the value " + im.value + " of " + at->second +
                  " (items are compared without regard to case): choosing it or reading a program line back always "
                  "gives " +
                  at->second);
        }
      }
    }
    auto pos = words.find("POS");
    const auto written = pos == words.end() ? std::nullopt : WholeOf(pos->second->value);
    // An empty list has its own finding, so POS is only judged when there are items to choose
    // from.
    if (written && list.Count() > 0 && (*written < 1 || *written > list.Count())) {
      Add(kCodePosOutside, At(p, pos->second->valueOffset),
          "POS " + pos->second->value + " is outside the list's " + std::to_string(list.Count()) +
              " item(s): " + Chosen(list));
    }
    auto def = words.find("DEFAULT[]");
    if (def != words.end() && IsQuoted(def->second->value) && list.Count() > 0) {
      // Both sides are trimmed and put in upper case, so a default of "open" is found in an item
      // with the value "OPEN".
      const Text wanted = ToUpper(FromUtf8(TrimAscii(def->second->value.substr(1, def->second->value.size() - 2))));
      bool found = false;
      for (std::int32_t i = 1; i <= list.Count(); ++i) {
        if (ToUpper(TrimBlanks(list.ItemValue(i))) == wanted) found = true;
      }
      if (!found) {
        Add(kCodeDefaultNoItem, At(p, def->second->valueOffset),
            "DEFAULT[] " + def->second->value + " is the value of no item: " + Chosen(list));
      }
    }
  }

  // ---- Folds and focus ----------------------------------------------------

  // Whether the form resolves a placeholder name, asked of the library's
  // own fold: an unknown name turns the line into a comment.
  bool Resolves(const Text& name) {
    // The trial fold holds just this one placeholder, so a comment as its result can only come
    // from the name.
    auto probe = Create<CFold>();
    probe->Add(u"%" + name);
    Text code;
    // Needs the form to be owned by a shared_ptr, as shared_from_this asks.
    auto self = std::static_pointer_cast<CInlineForm>(form_.shared_from_this());
    // When the fold gives no result, the name is taken as known, so that no finding rests on a
    // failed trial.
    if (!probe->GetFormated(self, code, nullptr, u"", nullptr)) return true;
    return code.empty() || code.front() != u';';
  }

  // A name that runs on past a parameter's key ("%FORCE)"): a name ends
  // only at a blank, "/", "%" or a double quote.
  std::string KnownPrefix(const std::string& name) {
    // Tries the longest prefix first, so "FORCE)" is matched as FORCE and not as a shorter key,
    // and the advice reads "%FORCE/)". The name is not empty here; the caller sees to that.
    for (std::size_t n = name.size() - 1; n > 0; --n) {
      const std::string prefix = name.substr(0, n);
      if (Resolves(FromUtf8(prefix))) {
        return " (a name ends at a blank, \"/\", \"%\" or a double quote: write \"%" + prefix + "/" + name.substr(n) +
               "\")";
      }
    }
    return "";
  }

  // The placeholders of a template line as the fold reads them: "%" opens
  // a name, a blank, "/", "%" or the line's end closes it; "/" escapes the
  // next character; an unescaped double quote makes the line a comment.
  void CheckFoldLine(const FormFileFold& fold, const FormFileFoldLine& line) {
    // As the fold reads the line: blanks at its ends go, and then a pair of
    // double quotes around all of it (which keeps the blanks inside).
    std::string text = ToUtf8(line.text);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return;
    // Counts the characters cut off at the front, so that an index in the shortened text can be
    // turned back into a column of the file. Two leading blanks and an opening quote make 3.
    int shift = static_cast<int>(first);
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      text = text.substr(1, text.size() - 2);
      ++shift;
    }
    bool escape = false;
    std::size_t start = std::string::npos;
    // Ends the open name just before end and checks it; without an open name it does nothing. The
    // start is cleared before the check, so a name is judged once.
    auto close = [&](std::size_t end) {
      if (start == std::string::npos) return;
      const std::string name = text.substr(start + 1, end - start - 1);
      const std::size_t at = start;
      start = std::string::npos;
      if (name.empty() || Resolves(FromUtf8(name))) return;
      Add(kCodeUnknownPlaceholder, {d_.file, line.place.line, line.place.column + shift + static_cast<int>(at)},
          "%" + name + " in fold " + Utf8(fold.key) +
              " names no parameter: the fold writes this line as a comment instead of code" + KnownPrefix(name));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // After "/" one of the three special characters is plain text. Any other character ends the
      // escape and is treated as usual, so a blank there still goes through the tests below.
      if (escape) {
        escape = false;
        if (c == '/' || c == '%' || c == '"') continue;
      }
      if (c == '/') {
        close(i);
        escape = true;
      } else if (c == '%') {
        // The second "%" of "%A%B" both ends A and opens B, so the old name has to be closed
        // before the start is moved.
        close(i);
        start = i;
      } else if (c == '"') {
        Add(kCodeFoldComment, {d_.file, line.place.line, line.place.column + shift + static_cast<int>(i)},
            "a double quote makes this line of fold " + Utf8(fold.key) + " a comment: the fold writes \";" + text +
                "\" instead of code (write /\" for a double quote in the code)");
        // The rest is not looked at, since the whole line is a comment anyway. A name still open
        // at the quote is left unchecked.
        return;
      } else if (c == ' ') {
        close(i);
      }
    }
    // A name may run to the end of the line, where no character closes it.
    close(text.size());
  }

  static bool IsStatic(const CParamPtr& param) {
    return std::dynamic_pointer_cast<CStaticField>(param->Value()) != nullptr;
  }

  // A focus given by key and one given by position are checked separately, because only the
  // position can fall outside the form or hit the keyword and style parameters by a wrong count.
  void CheckFocus() {
    if (d_.focusKey) {
      // The key is looked up in upper case, so it can be written in either case in the file.
      const CParamPtr param = form_.param(Variant(ToUpper(*d_.focusKey)), true);
      if (!param) {
        Add(kCodeFocus, d_.focusPlace,
            "focus " + Utf8(*d_.focusKey) + " names no parameter: the focus stays at position " +
                std::to_string(d_.focus));
        return;
      }
      // Neither a hidden nor a static parameter can take input, so the finding says where the
      // focus goes instead.
      if (!param->Visible() || IsStatic(param)) {
        Add(kCodeFocus, d_.focusPlace,
            "focus " + Utf8(*d_.focusKey) + " is on a " + (param->Visible() ? "static" : "hidden") +
                " parameter: the focus goes to the next value field after it");
      }
      return;
    }
    // A place without a line means that the file sets no focus, and the default position needs no
    // check.
    if (d_.focusPlace.line == 0) return;
    if (d_.focus < 1 || d_.focus > form_.Count()) {
      Add(kCodeFocus, d_.focusPlace,
          "focus " + std::to_string(d_.focus) + " is no position of the form's " + std::to_string(form_.Count()) +
              " parameters (its keyword and style parameters count)");
      return;
    }
    const CParamPtr param = form_.param(Variant(d_.focus), true);
    if (!param || (param->Visible() && !IsStatic(param))) return;
    Add(kCodeFocus, d_.focusPlace,
        "focus " + std::to_string(d_.focus) + " is the position of " + Utf8(param->Key()) + ", a " +
            (param->Visible() ? "static" : "hidden") +
            " parameter (the keyword and style parameters count): the focus goes to the next value field; "
            "name the parameter instead (focus KEY)");
  }

  static std::string Written(TextView value) { return "\"" + Utf8(value) + "\""; }

  // The item a list chose, as a finding says it.
  static std::string Chosen(const CListField& list) {
    // Asking the list for its value may throw. The finding is still made then, with the wording
    // for a list that chose nothing.
    try {
      const Text value = list.GetValue();
      // The position is tested apart from the value, since the list can stand at a position
      // without an item and still answer with a text.
      if (list.pos() < 1 || list.pos() > list.Count()) {
        return "the list stays at position " + std::to_string(list.pos()) +
               ", where there is no item, and the program line gets " +
               (value.empty() ? std::string("an empty value") : Written(value));
      }
      return "the list chooses ITEM[" + std::to_string(list.pos()) + "], and the program line gets " +
             (value.empty() ? std::string("an empty value") : Written(value));
    } catch (const std::exception&) {
      return "the list chooses no item, and the program line gets an empty value";
    }
  }

  // What the built field holds for a word of its clause, as a finding
  // says it: "the field keeps 0", "the field has no maximum".
  std::string Kept(const std::string& word) const {
    // Reads the limits from the field of the parameter in hand, as set by CheckParam. Other field
    // types have none, so MIN and MAX then get the general answer at the end.
    double min = 0, max = 0;
    bool minSet = false, maxSet = false, number = true;
    if (auto whole = std::dynamic_pointer_cast<CNumberField>(field_)) {
      min = whole->Min(), max = whole->Max(), minSet = whole->MinSet(), maxSet = whole->MaxSet();
    } else if (auto real = std::dynamic_pointer_cast<CFloatField>(field_)) {
      min = real->Min(), max = real->Max(), minSet = real->MinSet(), maxSet = real->MaxSet();
    } else {
      number = false;
    }
    // The word has to come in upper case, as the callers pass it. With a limit not set, the
    // message says that there is none instead of quoting a number that does not apply.
    if (number && word == "MIN") return minSet ? "the field keeps MIN " + Number(min) : "the field has no minimum";
    if (number && word == "MAX") return maxSet ? "the field keeps MAX " + Number(max) : "the field has no maximum";
    if (field_ && word == "DEFAULT") return "the field keeps " + Utf8(field_->GetValue());
    return "the reader does not take it";
  }

  const FormFileDefinition& d_;
  CInlineForm& form_;
  // Null when the form has no parameter with the key; the type casts then fail, and no
  // field-specific check runs.
  CFieldPtr field_;
  bool clauseReadable_ = true;
  std::vector<FormDiagnostic> found_;
};

}  // namespace

// The form must be the one built from this definition, or the findings compare unrelated things,
// and it must be held by a shared_ptr for the fold checks. Both are only referred to during the
// call.
std::vector<FormDiagnostic> CheckFormFile(const FormFileDefinition& definition, CInlineForm& form) {
  return Checker(definition, form).Run();
}

}  // namespace OrvaForm
