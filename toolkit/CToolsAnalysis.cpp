// CTools: recognising, stripping and splitting lines, aggregates, paths and
// array keys of the robot language.
#include <cstddef>
#include <utility>
#include <vector>

#include "OrvaForm/CParser.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "toolkit/ToolkitText.h"

namespace OrvaForm {
namespace {

using toolkit::Contains;
using toolkit::IsBlankOnly;
using toolkit::IsDigit;
using toolkit::TrimView;

constexpr std::size_t kMaxNameComponent = 24;
constexpr std::int32_t kMaxNameDimensions = 3;

// Characters a comment may not hold; also refused when upper-casing turns a
// character into one of them (lower-case umlauts).
constexpr TextView kCommentRefused = u"\u00C4\u00D6\u00DC\u00B5\u00DF\u00A7^*";
// Characters a component of a variable name may not hold.
constexpr TextView kNameRefused =
    u"!\u00A7%&/()[],.+-\u00B0#'><|@\u00DF\u00D6\u00C4\u00DC\u00E4\u00FC\u00F6\u00B5^*{}=";
// Characters an array key may not begin with, and may not hold after that.
constexpr TextView kKeyRefusedFirst = u" =1234567890%/!{}&\u00A7].,()";
constexpr TextView kKeyRefusedLater = u" =%/!{}&\u00A7$].,()";

// Upper case for the name check, one UTF-16 unit for another; the micro
// sign stays itself so that the refused-character test still sees it (its
// upper case is a Greek letter).
Text UpperForNameCheck(TextView text) {
  Text out(text);
  for (char16_t& c : out)
    if (c != u'\u00B5') c = ToUpperChar(c);
  return out;
}

std::vector<Text> Tokens(TextView text, TextView firstSeparator, TextView nextSeparator = u" ") {
  CParser parser;
  std::vector<Text> tokens;
  if (const auto collection = parser.Parse(text, firstSeparator, nextSeparator)) {
    tokens.reserve(static_cast<std::size_t>(collection->Count()));
    for (const auto& entry : *collection) tokens.push_back(entry.value);
  }
  return tokens;
}

// Element 0 empty, then the given parts.
void FillParts(TextArray& target, std::vector<Text>&& parts) {
  TextArray result(0, static_cast<std::int32_t>(parts.size()));
  for (std::size_t i = 0; i < parts.size(); ++i) result(static_cast<std::int32_t>(i + 1)) = std::move(parts[i]);
  target = std::move(result);
}

// Splits text at its commas outside quotes and braces into puffer(1..n);
// true when the braces balance.
bool SplitAtTopLevelCommas(TextView text, TextArray& puffer) {
  std::vector<std::size_t> cuts;
  std::ptrdiff_t depth = 0;
  bool inQuote = false;
  const char16_t* data = text.data();
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    switch (data[i]) {
      case u'"': inQuote = !inQuote; break;
      case u'{': depth += inQuote ? 0 : 1; break;
      case u'}': depth -= inQuote ? 0 : 1; break;
      case u',':
        if (!inQuote && depth == 0) cuts.push_back(i);
        break;
      default: break;
    }
  }
  TextArray result(0, static_cast<std::int32_t>(cuts.size() + 1));
  std::size_t start = 0;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const std::size_t end = k < cuts.size() ? cuts[k] : n;
    result(static_cast<std::int32_t>(k + 1)).assign(data + start, end - start);
    start = end + 1;
  }
  puffer = std::move(result);
  return depth == 0;
}

// The parts of a program line while DisambleLine reads it.
class LineParts {
 public:
  bool Empty() const { return parts_.empty(); }
  // Number of the last part (the upper bound it will have).
  std::size_t Upper() const { return parts_.size(); }
  Text& Current() { return parts_.back(); }
  bool CurrentHasContent() const { return !parts_.empty() && hasContent_.back(); }
  void Start() {
    parts_.emplace_back();
    hasContent_.push_back(false);
  }
  void DropCurrent() {
    parts_.pop_back();
    hasContent_.pop_back();
  }
  void Append(char16_t c) {
    parts_.back().push_back(c);
    if (c != kBlank) hasContent_.back() = true;
  }
  void AddComma() {
    Start();
    Append(u',');
  }
  std::vector<Text> Take() { return std::move(parts_); }

 private:
  std::vector<Text> parts_;
  std::vector<bool> hasContent_;  // the part holds more than blanks
};

}  // namespace

// ---- Recognisers ------------------------------------------------------------

bool CTools::IsAggregat(TextView sz) const {
  const TextView t = TrimView(sz);
  return t.size() >= 2 && t.front() == u'{' && t.back() == u'}';
}

bool CTools::IsExpression(TextView sz) const {
  const TextView t = TrimView(sz);
  return t.size() >= 2 && t.front() == u'(' && t.back() == u')';
}

bool CTools::IsValidMOXComment(TextView sz) const {
  for (char16_t c : sz)
    if (Contains(kCommentRefused, c) || Contains(kCommentRefused, ToUpperChar(c))) return false;
  return true;
}

bool CTools::IsValidMOXName(TextView sz) const {
  if (IsBlankOnly(sz)) throw Error(ErrorCode::InvalidArgument, "IsValidMOXName: empty name");
  const Text name = UpperForNameCheck(sz);
  Text key;
  Int16Array dimensions;
  AnalyseKey(name, key, dimensions);
  if (dimensions.UBound() > kMaxNameDimensions) return false;
  const std::vector<Text> components = Tokens(key, u".");
  if (components.empty()) return false;  // "[1]", "." name nothing
  for (const Text& component : components) {
    if (IsMOXToken(component)) return false;
    if (component.empty() || component.size() > kMaxNameComponent) return false;
    if (IsDigit(component.front())) return false;
    if (component.find_first_of(kNameRefused) != Text::npos) return false;
  }
  return true;
}

// ---- Brackets and ends ------------------------------------------------------

Text CTools::RemoveOutsideBrackets(TextView sz, TextView szType) const {
  TextView t = TrimView(sz);
  if (szType.size() < 2) return Text(t);
  while (t.size() >= 2 && t.front() == szType[0] && t.back() == szType[1]) t = t.substr(1, t.size() - 2);
  return Text(t);
}

Text CTools::RemoveOutsideRoundBrackets(TextView sz) const { return RemoveOutsideBrackets(sz, u"()"); }
Text CTools::RemoveOutsideSqareBrackets(TextView sz) const { return RemoveOutsideBrackets(sz, u"[]"); }
Text CTools::RemoveOutsideCurlyBrackets(TextView sz) const { return RemoveOutsideBrackets(sz, u"{}"); }

bool CTools::SeparateAlignment(TextView strline, Text& strLeft, Text& strRight) const {
  const auto eq = strline.find(u'=');
  if (eq == TextView::npos) {
    strLeft = Text(TrimView(strline));
    strRight.clear();
    return false;
  }
  strLeft = Text(TrimView(strline.substr(0, eq)));
  if (eq + 1 == strline.size()) {
    strRight.clear();
    return false;
  }
  strRight = Text(TrimView(strline.substr(eq + 1)));
  return true;
}

Text CTools::RemoveFirstToken(TextView szLine, TextView szToken) const {
  if (szLine.substr(0, szToken.size()) != szToken) return Text(szLine);
  return Text(TrimView(szLine.substr(szToken.size())));
}

Text CTools::RemoveLastToken(TextView szLine, TextView szToken) const {
  if (szLine.size() < szToken.size() || szLine.substr(szLine.size() - szToken.size()) != szToken)
    return Text(szLine);
  return Text(TrimView(szLine.substr(0, szLine.size() - szToken.size())));
}

Text CTools::RemoveStructType(TextView strString, Text& strType) const {
  CParser parser;
  const auto tokens = parser.Parse(strString, u":");
  const std::int32_t count = tokens ? tokens->Count() : 0;
  const bool endsWithColon = !strString.empty() && strString.back() == u':';
  if (!endsWithColon && count < 2) return Text(strString);
  const Text first = count > 0 ? tokens->Item(1) : Text();
  if (first.find_first_of(u"\",{}()") != Text::npos) return Text(strString);
  strType = Text(TrimView(first));
  return Text(strString.substr(strString.find(u':') + 1));
}

// ---- Splitting --------------------------------------------------------------

bool CTools::DisambleMOXStructPath(TextView strline, TextArray& puffer) const {
  if (strline.empty()) {
    puffer = TextArray(0, 1);
    return true;
  }
  FillParts(puffer, Tokens(strline, u"."));
  return true;
}

bool CTools::DisambleAggregat(TextView strline, TextArray& puffer) const {
  return SplitAtTopLevelCommas(strline, puffer);
}

bool CTools::StripDownAggregat(TextView strAgg, TextArray& Buffer) const {
  Buffer = TextArray(0, 1);
  if (!IsAggregat(strAgg)) return false;
  const Text inside = RemoveOutsideCurlyBrackets(strAgg);
  if (inside.empty()) return false;
  return SplitAtTopLevelCommas(inside, Buffer);
}

bool CTools::DisambleLine(TextView strline, TextArray& puffer) const {
  LineParts parts;
  if (!strline.empty()) parts.Start();
  std::ptrdiff_t curly = 0, square = 0, round = 0;
  bool inQuote = false;
  auto atTopLevel = [&] { return curly == 0 && square == 0 && round == 0 && !inQuote; };

  for (const char16_t c : strline) {
    if (c == kBlank) {
      if (!atTopLevel()) parts.Append(c);
      else if (parts.CurrentHasContent()) parts.Start();
      continue;
    }
    if (c == u',') {
      if (!atTopLevel()) {
        parts.Append(c);
      } else if (!parts.CurrentHasContent()) {
        parts.Current().clear();
        parts.Append(c);
        parts.Start();
      } else {
        parts.AddComma();
        parts.Start();
      }
      continue;
    }
    if (c == kQuote) {
      inQuote = !inQuote;
      parts.Append(c);
      continue;
    }
    if ((c == u'(' || c == u'{') && atTopLevel() && parts.CurrentHasContent()) parts.Start();
    if (!inQuote) {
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
    // "A [1]" makes one part "A[1]": the bracket joins the part before it.
    if (c == u'[' && !parts.CurrentHasContent() && parts.Upper() > 1) parts.DropCurrent();
    parts.Append(c);
    if ((c == u')' || c == u']' || c == u'}') && atTopLevel() && parts.CurrentHasContent()) parts.Start();
  }

  bool result = true;
  if (curly != 0 || square != 0) {
    result = false;
  } else if (!parts.Empty() && !parts.CurrentHasContent()) {
    parts.DropCurrent();
    result = !parts.Empty();
  } else {
    result = !parts.Empty();
  }
  FillParts(puffer, parts.Take());
  return result;
}

// ---- Array keys -------------------------------------------------------------

bool CTools::AnalyseDimensions(const Variant& strDimensions, Int16Array& Dimensions) const {
  const Text text = strDimensions.ToText();
  Dimensions = Int16Array(0, 0);
  if (text.size() < 2 || text.front() != u'[' || text.back() != u']') return false;
  const TextView inside = TextView(text).substr(1, text.size() - 2);
  if (inside.empty()) return false;
  for (char16_t c : inside)
    if (!IsDigit(c) && c != u',') return false;

  Int16Array result(0, 0);
  std::int32_t value = 0;
  bool inNumber = false;
  for (std::size_t i = 0; i <= inside.size(); ++i) {
    if (i < inside.size() && IsDigit(inside[i])) {
      value = value * 10 + (inside[i] - u'0');
      if (value > 32767) throw Error(ErrorCode::Overflow, "array dimension above 32767");
      inNumber = true;
    } else if (inNumber) {  // runs of commas count as one
      result.Append(static_cast<std::int16_t>(value));
      value = 0;
      inNumber = false;
    }
  }
  Dimensions = std::move(result);
  return true;
}

bool CTools::AnalyseKey(TextView str, Text& strKey, Int16Array& Dimensions) const {
  if (IsBlankOnly(str)) return false;
  Dimensions = Int16Array(0, 0);
  const auto bracket = str.find(u'[');
  if (bracket != TextView::npos) {
    strKey = Text(str.substr(0, bracket));
    if (!AnalyseDimensions(Text(str.substr(bracket)), Dimensions)) return false;
  } else {
    strKey = Text(TrimView(str));
  }
  if (strKey.empty()) return true;
  if (Contains(kKeyRefusedFirst, strKey.front())) return false;
  return TextView(strKey).substr(1).find_first_of(kKeyRefusedLater) == TextView::npos;
}

}  // namespace OrvaForm
