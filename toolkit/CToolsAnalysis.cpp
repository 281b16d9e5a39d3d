// CTools: recognising, stripping and splitting lines, aggregates, paths and
// array keys of the robot language.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OrvaForm/CParser.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "toolkit/AggregateScan.h"
#include "toolkit/TokenReader.h"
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

bool IsAsciiWithoutBracket(TextView text) {
  for (const char16_t c : text)
    if (c >= 0x80 || c == u'[') return false;
  return true;
}

// The ASCII characters of kNameRefused as a table.
struct AsciiSet {
  bool member[128] = {};
  constexpr explicit AsciiSet(TextView set) {
    for (const char16_t c : set)
      if (c < 128) member[c] = true;
  }
};
constexpr AsciiSet kNameRefusedAscii(kNameRefused);

bool HoldsRefusedNameCharacter(TextView text) {
  for (const char16_t c : text)
    if (c < 128 ? kNameRefusedAscii.member[c] : Contains(kNameRefused, c)) return true;
  return false;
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

// True when text lies inside the characters of an element of parts: such a
// text must be copied before parts is written.
bool ViewsInto(TextView text, const TextArray& parts) {
  if (text.empty()) return false;
  const auto* p = text.data();
  for (const Text& part : parts)
    if (p >= part.data() && p <= part.data() + part.size()) return true;
  return false;
}

// Makes parts the array 0..upper with element 0 empty. Elements that were
// there keep their storage, so a caller that splits again and again into the
// same array does not allocate every part anew.
void ShapeParts(TextArray& parts, std::int32_t upper) {
  if (parts.LBound() != 0 || parts.UBound() != upper) parts.Redim(0, upper, parts.LBound() == 0);
  parts(0).clear();
}

// Splits text at its commas outside quotes and braces into puffer(1..n);
// true when the braces balance. Every part is a piece of the text as it
// stands, so only the positions of the splitting commas are collected.
bool SplitAtTopLevelCommas(TextView text, TextArray& puffer) {
  if (ViewsInto(text, puffer)) {
    const Text copy(text);
    return SplitAtTopLevelCommas(copy, puffer);
  }
  std::vector<TextView> pieces;
  const bool balanced = toolkit::ForEachTopLevelPart(text, [&](TextView part) {
    pieces.push_back(part);
    return true;
  });
  ShapeParts(puffer, static_cast<std::int32_t>(pieces.size()));
  for (std::size_t k = 0; k < pieces.size(); ++k) puffer(static_cast<std::int32_t>(k + 1)).assign(pieces[k]);
  return balanced;
}

// The parts of a program line while DisambleLine reads it, written into the
// caller's array (whose elements keep their storage).
//
// A new part is started lazily, when its first character arrives: a part
// that would stay empty (one the "[" join drops, or the empty last one) is
// never made. Characters are taken from the line as runs and copied when
// the run ends, since most parts are one piece of the line.
class LineParts {
 public:
  LineParts(TextView line, TextArray& target) : line_(line.data()), parts_(target) {
    if (parts_.LBound() != 0) parts_ = TextArray(0, 0);
    if (parts_.Count() == 0) parts_.Append(Text());
    parts_(0).clear();
    currentText_ = &parts_(0);
  }

  // Starts the first part of a non-empty line.
  void StartFirst() { NewPart(); }
  // A new empty part follows once a character is appended.
  void Start() { pending_ = true; }
  // The current part holds more than blanks. (Blanks are only appended
  // inside brackets or quotes, after the character that opened them, so a
  // part that is not empty holds more than blanks.)
  bool CurrentHasContent() const { return !pending_ && current_ > 0 && !CurrentEmpty(); }
  // "[" joins the part before it: an empty current part after the first one
  // goes away again.
  void JoinPrevious() { pending_ = false; }
  // Appends the line's character at position i.
  void Append(std::size_t i) { AppendRun(i, i + 1); }
  // Appends the line's characters from position from up to end (exclusive).
  // (This and NewPart are forced inline into the reading loop: as calls
  // they cost a tenth of the time each; Append and Flush stay calls, since
  // inlining them as well makes the loop slower.)
  [[gnu::always_inline]] void AppendRun(std::size_t from, std::size_t end) {
    if (pending_) NewPart();
    if (runEnd_ == from && runEnd_ > runStart_) {
      runEnd_ = end;
      return;
    }
    Flush();
    runStart_ = from;
    runEnd_ = end;
  }
  // A comma at top level: it takes the place of an empty current part, or
  // comes as a part of its own after it; a new part follows.
  void AddComma(std::size_t i) {
    if (pending_ || current_ == 0 || !CurrentEmpty()) NewPart();
    Append(i);
    pending_ = true;
  }
  // The number of parts, with an empty last part dropped.
  std::int32_t UpperWithoutEmptyLast() const {
    return current_ > 0 && !pending_ && CurrentEmpty() ? current_ - 1 : current_;
  }
  // Sizes the array to the parts; `keepEmptyLast` keeps an empty last part.
  void Finish(bool keepEmptyLast) {
    if (keepEmptyLast && pending_) NewPart();
    Flush();
    const std::int32_t upper = keepEmptyLast ? current_ : UpperWithoutEmptyLast();
    if (parts_.UBound() != upper) parts_.Redim(0, upper);
  }

 private:
  bool CurrentEmpty() const { return runEnd_ == runStart_ && currentText_->empty(); }
  void Flush() {
    if (runEnd_ > runStart_) currentText_->append(line_ + runStart_, runEnd_ - runStart_);
    runStart_ = runEnd_ = 0;
  }
  [[gnu::always_inline]] void NewPart() {
    Flush();
    ++current_;
    if (current_ <= parts_.UBound()) parts_(current_).clear();
    else parts_.Append(Text());
    currentText_ = &parts_(current_);  // Append may have moved the elements
    pending_ = false;
  }

  const char16_t* line_;
  TextArray& parts_;
  std::int32_t current_ = 0;     // 0: no part yet
  Text* currentText_ = nullptr;  // parts_(current_)
  bool pending_ = false;
  std::size_t runStart_ = 0, runEnd_ = 0;  // characters of the current part not yet copied
};

// Characters DisambleLine treats specially; all others are only appended.
bool IsLineSyntax(char16_t c) {
  switch (c) {
    case u' ':
    case u',':
    case u'"':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}': return true;
    default: return false;
  }
}

// One bit for each of the (at most 64) characters from data on that
// DisambleLine treats specially, the first character in the lowest bit.
std::uint64_t LineSyntaxMask(const char16_t* data, std::size_t count) {
  std::uint64_t mask = 0;
  std::size_t k = 0;
#if defined(__SSE2__)
  // Pairs of the special characters differ in one bit: " " and '"' in 0x02,
  // "(" and ")" in 0x01, "[" "{" and "]" "}" in 0x20.
  const __m128i bit01 = _mm_set1_epi16(0x01), bit02 = _mm_set1_epi16(0x02), bit20 = _mm_set1_epi16(0x20);
  const __m128i blankOrQuote = _mm_set1_epi16(0x22), round = _mm_set1_epi16(0x29), comma = _mm_set1_epi16(0x2C),
                openBracket = _mm_set1_epi16(0x7B), closeBracket = _mm_set1_epi16(0x7D);
  auto special = [&](const char16_t* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i folded = _mm_or_si128(v, bit20);
    __m128i hit = _mm_cmpeq_epi16(_mm_or_si128(v, bit02), blankOrQuote);
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_or_si128(v, bit01), round));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, comma));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(folded, openBracket));
    return _mm_or_si128(hit, _mm_cmpeq_epi16(folded, closeBracket));
  };
  for (; k + 16 <= count; k += 16) {
    const __m128i bytes = _mm_packs_epi16(special(data + k), special(data + k + 8));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)) & 0xFFFFu) << k;
  }
#endif
  for (; k < count; ++k)
    if (IsLineSyntax(data[k])) mask |= std::uint64_t{1} << k;
  return mask;
}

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
  // A name of ASCII characters without "[" is its trimmed self as a key, and
  // upper-casing it changes no answer below (keywords are looked up without
  // regard to case, and no refused ASCII character is a letter).
  Text upper, analysedKey;
  TextView key;
  if (IsAsciiWithoutBracket(sz)) {
    key = TrimView(sz);
  } else {
    upper = UpperForNameCheck(sz);
    Int16Array dimensions;
    AnalyseKey(upper, analysedKey, dimensions);
    if (dimensions.UBound() > kMaxNameDimensions) return false;
    key = analysedKey;
  }
  auto isNameComponent = [&](TextView component) {
    if (IsMOXToken(component)) return false;
    if (component.empty() || component.size() > kMaxNameComponent) return false;
    if (IsDigit(component.front())) return false;
    if (HoldsRefusedNameCharacter(component)) return false;
    // Two words are no name ("MY VAR"); blanks at a component's ends are
    // tolerated, as "A [1]" and " P1 " always were.
    return TrimView(component).find(kBlank) == TextView::npos;
  };
  std::size_t components = 0;
  bool valid = true;
  toolkit::ForEachToken(key, u".", u" ", [&](TextView component) {
    ++components;
    if (valid && !isNameComponent(component)) valid = false;
  });
  return components > 0 && valid;  // "[1]", "." name nothing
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
  if (szLine.size() < szToken.size() || szLine.substr(szLine.size() - szToken.size()) != szToken) return Text(szLine);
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
  const Text inside = IsAggregat(strAgg) ? RemoveOutsideCurlyBrackets(strAgg) : Text();
  if (inside.empty()) {
    Buffer = TextArray(0, 1);
    return false;
  }
  return SplitAtTopLevelCommas(inside, Buffer);
}

bool CTools::DisambleLine(TextView strline, TextArray& puffer) const {
  if (ViewsInto(strline, puffer)) {
    const Text copy(strline);
    return DisambleLine(copy, puffer);
  }
  LineParts parts(strline, puffer);
  if (!strline.empty()) parts.StartFirst();
  std::ptrdiff_t curly = 0, square = 0, round = 0;
  bool inQuote = false;
  auto atTopLevel = [&] { return curly == 0 && square == 0 && round == 0 && !inQuote; };
  // The depths after character c; blanks and commas change nothing.
  auto nest = [&](char16_t c) {
    if (c == kQuote) {
      inQuote = !inQuote;
      return;
    }
    if (inQuote) return;
    switch (c) {
      case u'{': curly += (round == 0 && square == 0) ? 1 : 0; break;
      case u'}': curly -= (round == 0 && square == 0) ? 1 : 0; break;
      case u'[': square += (round == 0 && curly == 0) ? 1 : 0; break;
      case u']': square -= (round == 0 && curly == 0) ? 1 : 0; break;
      case u'(': round += (curly == 0 && square == 0) ? 1 : 0; break;
      case u')': round -= (curly == 0 && square == 0) ? 1 : 0; break;
      default: break;
    }
  };
  bool nested = false;  // not at top level: the current part takes every character

  // The special characters are found 64 at a time; the runs of other
  // characters between them are appended whole.
  auto special = [&](std::size_t i, char16_t c) {
    if (c == kBlank) {
      if (!atTopLevel()) parts.Append(i);
      else if (parts.CurrentHasContent()) parts.Start();
      return;
    }
    if (c == u',') {
      if (atTopLevel()) parts.AddComma(i);
      else parts.Append(i);
      return;
    }
    if (c == kQuote) {
      inQuote = !inQuote;
      parts.Append(i);
      return;
    }
    if ((c == u'(' || c == u'{') && atTopLevel() && parts.CurrentHasContent()) parts.Start();
    nest(c);
    // "A [1]" makes one part "A[1]": the bracket joins the part before it.
    if (c == u'[') parts.JoinPrevious();
    parts.Append(i);
    if ((c == u')' || c == u']' || c == u'}') && atTopLevel()) parts.Start();
  };
  const char16_t* data = strline.data();
  const std::size_t n = strline.size();
  std::size_t plainFrom = 0;
  for (std::size_t block = 0; block < n; block += 64) {
    for (std::uint64_t mask = LineSyntaxMask(data + block, std::min<std::size_t>(64, n - block)); mask != 0;
         mask &= mask - 1) {
      const std::size_t i = block + static_cast<std::size_t>(std::countr_zero(mask));
      const char16_t c = data[i];
      if (nested) {
        // Inside brackets or quotes every character belongs to the current
        // part, so only the depths change until the group closes; its
        // characters are appended as one run then.
        nest(c);
        if (!atTopLevel()) continue;
        nested = false;
        parts.AppendRun(plainFrom, i + 1);
        plainFrom = i + 1;
        if (c == u')' || c == u']' || c == u'}') parts.Start();
        continue;
      }
      if (i > plainFrom) parts.AppendRun(plainFrom, i);
      plainFrom = i + 1;
      special(i, c);
      nested = !atTopLevel();
    }
  }
  if (n > plainFrom) parts.AppendRun(plainFrom, n);

  // An open curly or square bracket: false, with the parts as they stand.
  if (curly != 0 || square != 0) {
    parts.Finish(true);
    return false;
  }
  const bool anyPart = parts.UpperWithoutEmptyLast() > 0;
  parts.Finish(false);
  return anyPart;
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
