/*
 * Gives plain-value answers for CompareReaders to hold against the library's, through ReadStruct,
 * ParseTokens, DisambleLine, ValidName and ReadDouble, which keep no state between calls.
 * ParseTokens also serves ReadStruct, to find a type prefix, and ValidName, to cut a name at its
 * points. A failure comes back as a flag or code, and ReadStruct and DisambleLine leave in the
 * result what they had read by then, since that is compared too. ValidName still calls the
 * library's AnalyseKey and IsMOXToken, so a change in those moves both sides of the comparison.
 */
#pragma once
// The text readers as they were before they were made faster: the structure
// value's reading and writing, the token parser, the line splitter, the
// number reader and the name check, in their plain form. Faster readers are held to give
// exactly these results (see ReaderDifferential.h); change this file only
// together with a deliberate change of a reader's results.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Text.h"
#include "core/NumberText.h"

namespace OrvaForm::reference {

inline TextView TrimView(TextView text) {
  const auto first = text.find_first_not_of(kBlank);
  if (first == TextView::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

inline bool IsBlankOnly(TextView text) { return text.find_first_not_of(kBlank) == TextView::npos; }

// ---- CParser::Parse ---------------------------------------------------------

inline TextView StripLeadingSeparators(TextView text, TextView separator) {
  // Blanks before a separator go with it, but those before the first token stay: ": : A" at ":"
  // leaves " A". The separator must not be empty, as an empty one matches forever; ParseTokens
  // turns it away first.
  for (;;) {
    const TextView trimmed = TrimView(text);
    if (trimmed.substr(0, separator.size()) != separator) return text;
    text = trimmed.substr(separator.size());
  }
}

class TokenReader {
 public:
  TokenReader(TextView text, TextView separator) : text_(text), separator_(separator) {}

  TextView Next(TextView separator) {
    // On a change of separator, leftovers of the old one are skipped before the new one takes
    // over. As repeats are skipped before the search, a token is empty only at the end of the
    // text, which is what ends the loop in ParseTokens.
    if (separator != separator_) {
      SkipSeparators();
      separator_ = separator;
    }
    SkipSeparators();
    if (pos_ >= text_.size()) return {};
    const std::size_t end = separator_.empty() ? TextView::npos : text_.find(separator_, pos_);
    const TextView token = text_.substr(pos_, end == TextView::npos ? TextView::npos : end - pos_);
    pos_ = end == TextView::npos ? text_.size() : end + separator_.size();
    return token;
  }

 private:
  void SkipSeparators() {
    // An empty separator would match without moving pos_.
    if (separator_.empty()) return;
    while (text_.substr(pos_, separator_.size()) == separator_) pos_ += separator_.size();
  }

  TextView text_;
  TextView separator_;
  std::size_t pos_ = 0;
};

// The tokens CParser::Parse collects; nothing for an empty first separator.
inline std::optional<std::vector<Text>> ParseTokens(TextView line, TextView firstSeparator, TextView nextSeparator) {
  if (firstSeparator.empty()) return std::nullopt;
  // A blank next separator means the first one goes on: ":" with " " cuts "T: X 1" into "T" and "
  // X 1", not at the blanks.
  const TextView next = IsBlankOnly(nextSeparator) ? firstSeparator : nextSeparator;
  std::vector<Text> tokens;
  TokenReader reader(StripLeadingSeparators(line, firstSeparator), firstSeparator);
  for (TextView token = reader.Next(firstSeparator); !token.empty(); token = reader.Next(next))
    tokens.emplace_back(token);
  return tokens;
}

// ---- CStruct ----------------------------------------------------------------

// What a structure value shows after Init.
struct StructReading {
  // Stays false on a refusal, while type and components may already hold what came before it.
  bool ok = false;
  bool hasType = false;
  Text type;
  std::vector<std::pair<Text, Text>> components;  // name, value

  Text Aggregat(bool withType) const {
    const bool writeType = withType && hasType;
    // A type without components is still written, as "{T: }"; without either, the result is empty
    // rather than "{}".
    if (!writeType && components.empty()) return {};
    Text out = u"{";
    if (writeType) out += type + u": ";
    for (std::size_t k = 0; k < components.size(); ++k) {
      if (k > 0) out += u", ";
      out += components[k].first + u" " + components[k].second;
    }
    return out + u"}";
  }
};

// The inside's parts at the commas outside quotes and braces; false when the
// braces do not balance.
inline bool SplitAtTopLevelCommas(TextView text, std::vector<Text>& parts) {
  // May fall below zero, where commas do not split either: "A 1}, {B 2" ends at depth 0 and is one
  // part. An open quote is not refused; it only hides the commas and braces after it.
  std::ptrdiff_t depth = 0;
  bool inQuote = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') inQuote = !inQuote;
    else if (c == u'{' && !inQuote) ++depth;
    else if (c == u'}' && !inQuote) --depth;
    else if (c == u',' && !inQuote && depth == 0) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.emplace_back(text.substr(start));
  return depth == 0;
}

inline StructReading ReadStruct(TextView text) {
  StructReading r;
  if (text.empty()) return r;
  TextView trimmed = TrimView(text);
  if (!(trimmed.size() >= 2 && trimmed.front() == u'{' && trimmed.back() == u'}')) return r;
  // Blanks between braces stop this: "{{A 1}}" becomes "A 1", but "{ {A 1} }" ends as "{A 1}",
  // read as name "{A" with value "1}".
  while (trimmed.size() >= 2 && trimmed.front() == u'{' && trimmed.back() == u'}')
    trimmed = trimmed.substr(1, trimmed.size() - 2);
  const TextView inside = TrimView(trimmed);
  if (inside.empty()) return r;

  std::vector<Text> parts;
  if (!SplitAtTopLevelCommas(inside, parts)) return r;

  Text& first = parts[0];
  if (first.find(u':') != Text::npos) {
    // The tokens are cut at ":" only. "{T: A 1}" gives two and so type T; "{T:}" gives one, and
    // the closing ":" decides. In {A "x:y"} the token holds a quote, so the colon stays in the
    // value.
    const auto tokens = ParseTokens(first, u":", u" ");
    const Text token = tokens->empty() ? Text() : tokens->front();
    const bool canBeType = token.find_first_of(u"\",{}()") == Text::npos;
    if ((inside.back() == u':' || tokens->size() >= 2) && canBeType) {
      r.type = TrimBlanks(token);
      r.hasType = true;
      first = first.substr(first.find(u':') + 1);
    }
  }

  std::unordered_set<Text, NoCaseHash, NoCaseEqual> names;
  for (const Text& raw : parts) {
    const TextView part = TrimView(raw);
    if (part.empty()) continue;
    const auto blank = part.find(kBlank);
    if (blank == TextView::npos) return r;
    const Text name(part.substr(0, blank));
    // A repeated name, as NoCaseEqual judges it, ends the reading; the first one stays in
    // components.
    if (!names.insert(name).second) return r;
    r.components.emplace_back(name, Text(TrimView(part.substr(blank + 1))));
  }
  r.ok = true;
  return r;
}

// ---- CTools::DisambleLine ---------------------------------------------------

inline bool DisambleLine(TextView line, std::vector<Text>& parts) {
  parts.clear();
  bool started = false;  // the line's first part exists
  // Putting the new part off keeps blanks at the line's end from leaving an empty part.
  bool pending = false;  // a new part begins with the next character
  auto current = [&]() -> Text& { return parts.back(); };
  auto newPart = [&] {
    parts.emplace_back();
    pending = false;
  };
  auto append = [&](char16_t c) {
    if (pending) newPart();
    current().push_back(c);
  };
  auto hasContent = [&] { return started && !pending && !parts.empty() && !current().empty(); };
  if (!line.empty()) {
    newPart();
    started = true;
  }
  std::ptrdiff_t curly = 0, square = 0, round = 0;
  bool inQuote = false;
  auto atTopLevel = [&] { return curly == 0 && square == 0 && round == 0 && !inQuote; };

  for (const char16_t c : line) {
    if (c == kBlank) {
      if (!atTopLevel()) append(c);
      else if (hasContent()) pending = true;
      continue;
    }
    if (c == u',') {
      if (atTopLevel()) {
        // A comma is a part of its own: "A,B" gives "A", "," and "B". Only at the line's start
        // does it use the empty part already there.
        if (pending || parts.empty() || !current().empty()) newPart();
        current().push_back(c);
        pending = true;
      } else {
        append(c);
      }
      continue;
    }
    if (c == kQuote) {
      inQuote = !inQuote;
      append(c);
      continue;
    }
    // Must come before the counting below, which would end the top level: "F(1)" splits into "F"
    // and "(1)".
    if ((c == u'(' || c == u'{') && atTopLevel() && hasContent()) pending = true;
    if (!inQuote) {
      // Only the outermost kind of bracket counts, so at most one counter is not zero: in "([)"
      // the "[" is passed over and ")" closes.
      switch (c) {
        case u'{': curly += (round == 0 && square == 0) ? 1 : 0; break;
        case u'}': curly -= (round == 0 && square == 0) ? 1 : 0; break;
        case u'[': square += (round == 0 && curly == 0) ? 1 : 0; break;
        case u']': square -= (round == 0 && curly == 0) ? 1 : 0; break;
        case u'(': round += (curly == 0 && square == 0) ? 1 : 0; break;
        case u')': round -= (curly == 0 && square == 0) ? 1 : 0; break;
        default: break;
      }
    }
    if (c == u'[') pending = false;  // "A [1]" is one part "A[1]"
    append(c);
    if ((c == u')' || c == u']' || c == u'}') && atTopLevel()) pending = true;
  }

  const bool emptyLast = !parts.empty() && !pending && current().empty();
  // An open round bracket or quote is no failure: "(1" gives one part and true.
  if (curly != 0 || square != 0) {
    if (pending) parts.emplace_back();
    return false;
  }
  // Only a line of nothing but blanks gets here with an empty part, and so answers false.
  if (emptyLast) parts.pop_back();
  return !parts.empty();
}

// ---- CTools::IsValidMOXName ------------------------------------------------

// 1 valid, 0 not, -1 Error(InvalidArgument), -2 Error(Overflow).
inline int ValidName(TextView sz) {
  if (IsBlankOnly(sz)) return -1;
  const CTools& tools = *SharedTools();
  constexpr TextView kNameRefused =
      u"!\u00A7%&/()[],.+-\u00B0#'><|@\u00DF\u00D6\u00C4\u00DC\u00E4\u00FC\u00F6\u00B5^*{}=";
  Text name(sz);
  for (char16_t& c : name)
    if (c != u'\u00B5') c = ToUpperChar(c);
  Text key;
  Int16Array dimensions;
  // Any Error counts as overflow here; CompareName does look at the code, so another code from the
  // library shows as a difference.
  try {
    tools.AnalyseKey(name, key, dimensions);
  } catch (const Error&) {
    return -2;
  }
  if (dimensions.UBound() > 3) return 0;
  auto isNameComponent = [&](TextView component) {
    if (tools.IsMOXToken(component)) return false;
    // The empty test guards front() below. Blanks at the ends are allowed but count towards the
    // 24.
    if (component.empty() || component.size() > 24) return false;
    if (component.front() >= u'0' && component.front() <= u'9') return false;
    if (component.find_first_of(kNameRefused) != TextView::npos) return false;
    return TrimView(component).find(kBlank) == TextView::npos;
  };
  std::size_t components = 0;
  bool valid = true;
  const auto tokens = ParseTokens(key, u".", u" ");
  for (const Text& component : *tokens) {
    ++components;
    if (valid && !isNameComponent(component)) valid = false;
  }
  return components > 0 && valid ? 1 : 0;
}

// ---- CTools::Str2Double -----------------------------------------------------

struct NumberReading {
  bool found = false;
  bool overflow = false;  // Error(Overflow) was thrown
  double value = 0.0;
};

inline bool IsDoubleChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u' ' || c == u'E' || c == u'e';
}

inline bool ReadLeadingDouble(const std::string& run, double& value) {
  const char* first = run.data();
  const char* last = first + run.size();
  // std::from_chars takes no leading "+", so one is skipped. Without the second test "+-5" would
  // read as -5 instead of 0.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '+' || *first == '-')) {
      value = 0.0;
      return true;
    }
  }
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc()) return true;
  if (ec == std::errc::invalid_argument) {
    value = 0.0;
    return true;
  }
  // Out of range covers both ends: a number too large becomes infinite and is refused, one too
  // small keeps what StrtodC gives. The copy supplies the closing NUL.
  const std::string number(first, last);
  const double v = core::StrtodC(number.c_str(), nullptr);
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

// Str2Double's result; `before` is the value the caller's variable held.
inline NumberReading ReadDouble(TextView text, double before = 0.0) {
  NumberReading r;
  r.value = before;
  std::size_t i = 0;
  while (i < text.size() && !IsDoubleChar(text[i])) ++i;
  if (i == text.size()) {
    // Without any number character the value becomes 0, not `before`.
    r.value = 0.0;
    return r;
  }
  r.found = true;
  // Blanks are dropped, not ends: "X 1 2" reads as 12. "E" counts too, so "TEST 5" stops at "S"
  // and is found with value 0.
  std::string run;
  for (; i < text.size() && IsDoubleChar(text[i]); ++i)
    if (text[i] != kBlank) run.push_back(static_cast<char>(text[i]));
  double value = 0.0;
  // An overflow at the text's end gives 0 ("1E999"); with text after it ("1E999X") it is reported
  // and `before` stays.
  if (ReadLeadingDouble(run, value)) r.value = value;
  else if (i == text.size()) r.value = 0.0;
  else r.overflow = true;
  return r;
}

}  // namespace OrvaForm::reference
