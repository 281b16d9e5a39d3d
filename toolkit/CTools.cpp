// CTools: number scanners, rounding, trimming and the other text helpers.
#include "OrvaForm/CTools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "OrvaForm/Error.h"
#include "OrvaForm/MessageDatabase.h"
#include "core/NumberText.h"
#include "toolkit/CMOXKey.h"
#include "toolkit/ToolkitText.h"

namespace OrvaForm {
namespace {

using toolkit::IsDigit;

// ---- number scanning --------------------------------------------------------

bool IsLongChar(char16_t c) { return IsDigit(c) || c == u'+' || c == u'-'; }
// Characters of a Str2Double run, as a table over ASCII.
struct DoubleCharTable {
  bool member[128] = {};
  constexpr DoubleCharTable() {
    for (char c : std::string_view("0123456789+-. Ee")) member[static_cast<unsigned char>(c)] = true;
  }
};
constexpr DoubleCharTable kDoubleChars;
bool IsDoubleChar(char16_t c) { return c < 128 && kDoubleChars.member[c]; }

// Reads the leading decimal number of a run of double characters with its
// blanks removed (no number reads as 0). False when the value lies outside
// the double range; underflow reads as the nearest value.
bool ReadLeadingDouble(const char* first, const char* last, double& value) {
  // from_chars reads the longest prefix of the same grammar, except that
  // it takes no "+": one "+" is skipped, a sign after it reads as nothing.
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
  // Out of range: overflow fails, underflow takes strtod's nearest value.
  const std::string number(first, static_cast<std::size_t>(last - first));
  const double v = core::StrtodC(number.c_str(), nullptr);
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

// Reads the run at the start of text directly when its leading number is a
// plain decimal "[-]digits[.digits]" that the run does not go on with
// blanks or an exponent, and whose digits, as one integer, and decimals are
// few enough for one exact division (an integer below 2^53 and a power of
// ten up to 10^22 are exact doubles, so the quotient is the correctly
// rounded value from_chars gives). False for everything else, which the
// general reading takes.
bool ReadPlainDecimal(TextView text, double& value) {
  constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
  std::size_t i = 0;
  const std::size_t n = text.size();
  const bool negative = i < n && text[i] == u'-';
  if (negative) ++i;
  std::uint64_t mantissa = 0;
  std::size_t digits = 0;
  std::size_t decimals = 0;
  for (; i < n && IsDigit(text[i]); ++i, ++digits) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - u'0');
    if (mantissa >= kExactLimit) return false;
  }
  if (i < n && text[i] == u'.') {
    for (++i; i < n && IsDigit(text[i]); ++i, ++digits, ++decimals) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - u'0');
      if (mantissa >= kExactLimit || decimals >= std::size(kPowersOfTen) - 1) return false;
    }
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == kBlank || text[i] == u'E' || text[i] == u'e')) return false;
  const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return true;
}

// ---- decimal rounding -------------------------------------------------------

// Number text as RoundMOXString takes it: blanks, sign, digits with at most
// one "." or ",", optional exponent, blanks.
bool IsMoxNumberText(TextView text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == kBlank) ++i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  std::size_t digits = 0;
  bool separator = false;
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      ++digits;
    } else if ((text[i] == u'.' || text[i] == u',') && !separator) {
      separator = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == u'E' || text[i] == u'e')) {
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  while (i < n && text[i] == kBlank) ++i;
  return i == n;
}

// Writes value with at most `decimals` decimals, rounded half away from zero
// on its 15 significant digits, trailing zeros and a bare separator dropped.
std::string FormatDecimals(double value, int decimals) {
  if (value == 0.0 || !std::isfinite(value)) return "0";
  const std::string s = core::ScientificText(std::fabs(value));
  const auto ePos = s.find('e');
  int exponent = std::atoi(s.c_str() + ePos + 1);
  std::string digits;
  for (std::size_t k = 0; k < ePos; ++k)
    if (s[k] != '.') digits.push_back(s[k]);

  // Keep the digits up to the last decimal asked for.
  const long keep = static_cast<long>(exponent) + 1 + decimals;
  if (keep < static_cast<long>(digits.size())) {
    if (keep < 0) return "0";
    const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
      std::size_t k = digits.size();
      while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
      if (k == 0) {
        digits.insert(digits.begin(), '1');
        ++exponent;
      } else {
        ++digits[k - 1];
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) return "0";

  std::string out = value < 0 ? "-" : "";
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out += digits.substr(0, intDigits);
      out += '.';
      out += digits.substr(intDigits);
    }
  }
  return out;
}

// ---- replacing --------------------------------------------------------------

// Replaces the leftmost occurrence of `from` again and again until none is
// left, in one pass: the text is moved to `out` one character at a time with
// the match state of `from` kept for every character of `out` (so `out`
// never holds an occurrence); a completed occurrence is dropped from `out`
// and `to` is read next, so that occurrences it forms with the text before
// it are found in order. The earliest occurrence to end is the leftmost one
// because all occurrences have the same length.
Text ReplaceRepeatedly(TextView text, TextView from, TextView to) {
  const std::size_t m = from.size();
  std::vector<std::size_t> failure(m, 0);
  for (std::size_t k = 1, s = 0; k < m; ++k) {
    while (s > 0 && from[k] != from[s]) s = failure[s - 1];
    if (from[k] == from[s]) ++s;
    failure[k] = s;
  }
  // A rewriting that keeps growing would never end; such input is refused.
  const std::size_t limit = std::max<std::size_t>(std::size_t{1} << 24, text.size() * 64);

  Text out;
  std::vector<std::size_t> states;  // match state after each character of out
  out.reserve(text.size());
  states.reserve(text.size());
  Text pending;  // characters still to read before the rest of text, last first
  std::size_t next = 0;
  std::size_t steps = 0;
  while (!pending.empty() || next < text.size()) {
    char16_t c;
    if (!pending.empty()) {
      c = pending.back();
      pending.pop_back();
    } else {
      c = text[next++];
    }
    if (++steps > limit || out.size() + pending.size() > limit)
      throw Error(ErrorCode::Overflow, "ReplaceAllSubStrings: the replacements do not come to an end");
    std::size_t s = states.empty() ? 0 : states.back();
    while (s > 0 && c != from[s]) s = failure[s - 1];
    if (c == from[s]) ++s;
    out.push_back(c);
    states.push_back(s);
    if (s == m) {
      out.erase(out.size() - m);
      states.resize(states.size() - m);
      pending.insert(pending.end(), to.rbegin(), to.rend());
    }
  }
  return out;
}

}  // namespace

// ---- Numbers ----------------------------------------------------------------

bool CTools::Str2Long(TextView str, std::int32_t& nLong) const {
  constexpr std::size_t kMaxRun = 11;
  std::size_t i = 0;
  const std::size_t n = str.size();
  while (i < n && !IsLongChar(str[i])) ++i;
  if (i == n) {
    nLong = 0;
    return false;
  }
  const std::size_t start = i;
  while (i < n && IsLongChar(str[i]) && i - start < kMaxRun) ++i;
  const bool reachedEnd = i == n;
  const TextView run = str.substr(start, i - start);

  // Leading number of the run: one optional sign, then digits.
  std::size_t k = 0;
  bool negative = false;
  if (run[0] == u'+' || run[0] == u'-') {
    negative = run[0] == u'-';
    k = 1;
  }
  std::int64_t value = 0;
  for (; k < run.size() && IsDigit(run[k]); ++k) value = value * 10 + (run[k] - u'0');
  if (negative) value = -value;
  if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
    nLong = static_cast<std::int32_t>(value);
  else if (reachedEnd) nLong = 0;
  return true;
}

bool CTools::Str2Int(TextView str, std::int16_t& nInt) const {
  constexpr std::int32_t kMax = 32767;
  const std::size_t n = str.size();
  auto isNumberChar = [&](std::size_t at) { return IsDigit(str[at]) || (at == 0 && str[at] == u'-'); };
  std::size_t i = 0;
  while (i < n && !isNumberChar(i)) ++i;
  if (i == n) {
    nInt = 0;
    return false;
  }
  bool negative = false;
  std::int32_t value = 0;
  for (; i < n && isNumberChar(i); ++i) {
    if (str[i] == u'-') {
      negative = true;
      continue;
    }
    value = value * 10 + (str[i] - u'0');
    if (value > kMax) {
      nInt = negative ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int16_t>::max();
      return true;
    }
  }
  nInt = static_cast<std::int16_t>(negative ? -value : value);
  return true;
}

bool CTools::Str2Double(TextView str, double& dDouble) const {
  std::size_t i = 0;
  const std::size_t n = str.size();
  while (i < n && !IsDoubleChar(str[i])) ++i;
  if (i == n) {
    dDouble = 0.0;
    return false;
  }
  if (ReadPlainDecimal(str.substr(i), dDouble)) return true;
  // Collect the run without its blanks (ASCII only); short runs, nearly all
  // of them, stay on the stack.
  const std::size_t start = i;
  char local[64];
  std::string heap;
  char* ascii = local;
  std::size_t length = 0;
  for (; i < n && IsDoubleChar(str[i]); ++i) {
    if (str[i] == kBlank) continue;
    if (length == sizeof local && ascii == local) {
      heap.assign(local, length);
      heap.resize(n - start);
      ascii = heap.data();
    }
    ascii[length++] = static_cast<char>(str[i]);
  }
  double value = 0.0;
  if (ReadLeadingDouble(ascii, ascii + length, value)) {
    dDouble = value;
  } else if (i == n) {
    dDouble = 0.0;
  } else {
    throw Error(ErrorCode::Overflow, u"Str2Double: number outside the double range in \"" +
                                         Text(str.substr(start, std::min<std::size_t>(i - start, 64))) + u"\"");
  }
  return true;
}

bool CTools::StrFract2Double(TextView strFract, double& dDouble) const {
  if (strFract.empty()) {
    dDouble = 0.0;
    return false;
  }
  const auto slash = strFract.find(u'/');
  if (slash != TextView::npos && strFract.find(u'/', slash + 1) != TextView::npos) {
    dDouble = 0.0;
    return false;
  }
  // One part: commas read as decimal points.
  auto readPart = [this](TextView part, double& value) {
    Text text(part);
    std::replace(text.begin(), text.end(), u',', u'.');
    return Str2Double(text, value);
  };
  try {
    double numerator = 0.0;
    if (!readPart(strFract.substr(0, slash), numerator)) return false;
    if (slash == TextView::npos) {
      dDouble = numerator;
      return true;
    }
    double denominator = 0.0;
    if (!readPart(strFract.substr(slash + 1), denominator)) return false;
    const double quotient = numerator / denominator;
    if (denominator == 0.0 || !std::isfinite(quotient)) {
      dDouble = 0.0;
      return false;
    }
    dDouble = quotient;
    return true;
  } catch (const Error&) {
    dDouble = 0.0;
    return false;
  }
}

Text CTools::Float2Str(double Value) const { return FormatDouble(Value); }

double CTools::RoundFloat(double dNum, std::int16_t iNumDigits) const {
  if (iNumDigits >= 10 || iNumDigits < 0) return dNum;  // 10^-n rounds to m = 0
  if (dNum < 0) return -RoundFloat(-dNum, iNumDigits);
  const double m = std::pow(10.0, iNumDigits);
  const double scaled = m * (dNum + 0.5 / m);
  if (!std::isfinite(scaled)) return dNum;
  return std::trunc(scaled) / m;
}

Text CTools::RoundMOXString(TextView strIn, std::int32_t nNachKommmaStellen) const {
  if (!IsMoxNumberText(strIn)) return Text(strIn);
  Text text = TrimBlanks(strIn);
  const auto comma = text.find(u',');
  if (comma != Text::npos) text[comma] = u'.';
  const double value = ParseNumber(text);
  return FromAscii(FormatDecimals(value, std::max<std::int32_t>(nNachKommmaStellen, 0)));
}

Text CTools::AppendPointZero(TextView myString) const {
  Text out(myString);
  if (out.find(u'.') == Text::npos) out += u".0";
  return out;
}

// ---- Texts ------------------------------------------------------------------

Text CTools::TrimLine(TextView strline) const {
  Text out;
  out.reserve(strline.size());
  for (std::size_t i = 0; i < strline.size(); ++i) {
    const char16_t c = strline[i] == kTab ? kBlank : strline[i];
    if (c != u';') {
      out.push_back(c);
      continue;
    }
    if (i == 0) return Text();
    const bool slashBefore = strline[i - 1] == u'/';
    const bool twoSlashesBefore = slashBefore && i >= 2 && strline[i - 2] == u'/';
    if (slashBefore && !twoSlashesBefore) {  // "/;" keeps the semicolon
      out.back() = u';';
      continue;
    }
    if (twoSlashesBefore) out.pop_back();  // "//;" leaves one "/"
    return out;
  }
  return out;
}

bool CTools::TrimMOXIString(Text& strIn) const {
  strIn = TrimBlanks(strIn);
  if (strIn.empty() || strIn.front() != kQuote || strIn.back() != kQuote) return false;
  if (strIn.size() >= 2) strIn = strIn.substr(1, strIn.size() - 2);
  return true;
}

Text CTools::ReplaceAllSubStrings(TextView strline, TextView strOldSubString, const Variant& strNewSubString) const {
  const Text replacement = strNewSubString.ToText();
  if (strOldSubString.empty() || replacement.find(strOldSubString) != Text::npos) return Text(strline);
  if (strline.find(strOldSubString) == TextView::npos) return Text(strline);
  if (strOldSubString.size() == 1 && replacement.size() == 1) {  // one character for another, in place
    Text out(strline);
    std::replace(out.begin(), out.end(), strOldSubString[0], replacement[0]);
    return out;
  }
  return ReplaceRepeatedly(strline, strOldSubString, replacement);
}

Text CTools::ReplaceTabsWithSpace(TextView strline) const {
  Text out(strline);
  std::replace(out.begin(), out.end(), kTab, kBlank);
  return out;
}

bool CTools::IncStringFromLeft(Text& strIn, std::int16_t nMaxLen) const {
  const Text original = strIn;
  bool sawDigit = false;
  bool changed = false;
  for (std::size_t i = strIn.size(); i-- > 0;) {
    const char16_t c = strIn[i];
    if (!IsDigit(c)) {
      if (!sawDigit) continue;
      strIn.insert(i + 1, 1, u'1');  // after a run of 9s: "P9x" -> "P10x"
      changed = true;
      break;
    }
    sawDigit = true;
    if (c != u'9') {
      strIn[i] = static_cast<char16_t>(c + 1);
      changed = true;
      break;
    }
    strIn[i] = u'0';
    if (i == 0) {
      strIn.insert(0, 1, u'1');
      changed = true;
    }
  }
  if (!changed) return false;
  if (nMaxLen >= 0 && strIn.size() > original.size() && strIn.size() > static_cast<std::size_t>(nMaxLen)) {
    strIn = original;
    return false;
  }
  return true;
}

void CTools::SortStrArray(TextArray& s, std::int16_t iFirst, std::int16_t iLast) const {
  if (iFirst >= iLast) return;
  if (!s.InBounds(iFirst) || !s.InBounds(iLast))
    throw Error(ErrorCode::SubscriptOutOfRange, "SortStrArray: bounds outside the array");
  // Sort a permutation on the upper-cased texts, then move the texts once.
  const auto count = static_cast<std::size_t>(iLast - iFirst) + 1;
  std::vector<Text> keys;
  keys.reserve(count);
  for (std::int32_t i = iFirst; i <= iLast; ++i) keys.push_back(ToUpper(s(i)));
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return CompareNoCase(keys[a], keys[b]) < 0; });
  std::vector<Text> sorted;
  sorted.reserve(count);
  for (std::size_t k : order) sorted.push_back(std::move(s(iFirst + static_cast<std::int32_t>(k))));
  for (std::size_t k = 0; k < count; ++k) s(iFirst + static_cast<std::int32_t>(k)) = std::move(sorted[k]);
}

bool CTools::FindChrInStr(TextView strString, TextView strCharList) const {
  return !strCharList.empty() && strString.find_first_of(strCharList) != TextView::npos;
}

Text CTools::GetTextField(TextView strField, std::int16_t nFieldPos) const {
  if (nFieldPos < 1) return Text();
  std::size_t from = 0;
  for (std::int16_t pair = 1;; ++pair) {
    const auto open = strField.find(kQuote, from);
    if (open == TextView::npos) return Text();
    const auto close = strField.find(kQuote, open + 1);
    if (close == TextView::npos) return Text();
    if (pair == nFieldPos) return Text(strField.substr(open + 1, close - open - 1));
    from = close + 1;
  }
}

void CTools::GetLanguageStringField(TextView szModul, TextArray& strIn) const {
  // Look every text up first, so that a failing database leaves strIn as it was.
  TextArray result(strIn);
  for (std::int32_t i = result.LBound(); i <= result.UBound(); ++i) result(i) = GetLanguageString(szModul, result(i));
  strIn = std::move(result);
}

Text CTools::BuildCompleteFileName(const Variant& szFileName) const {
  const Text name = szFileName.ToText();
  if (toolkit::IsBlankOnly(name)) return Text();
  const auto dot = name.find(u'.');
  if (dot == Text::npos) return name + u".DAT";
  return name.substr(0, dot + 1) + u"DAT";
}

Text CTools::GetVexoName(TextView sPath) const {
  const auto slash = sPath.rfind(u'\\');
  const TextView file = slash == TextView::npos ? sPath : sPath.substr(slash + 1);
  const Text raw = (sPath.find(u"\\R1\\") != TextView::npos ? Text(u"/R1/") : Text(u"/")) + ToUpper(file);
  Text out;
  out.reserve(raw.size());
  for (char16_t c : raw)
    if (!(c == u'/' && !out.empty() && out.back() == u'/')) out.push_back(c);
  return out;
}

// ---- Keywords and operators -------------------------------------------------

bool CTools::IsMOXOperator(const Variant& sz, std::int16_t& nType) const {
  return SharedMOXKey().IsMOXOperator(sz, nType);
}

bool CTools::IsMOXOperator(const Variant& sz) const {
  std::int16_t ignored = 0;
  return IsMOXOperator(sz, ignored);
}

bool CTools::IsMOXToken(TextView sz, std::int16_t& nType) const { return SharedMOXKey().IsMOXToken(sz, nType); }

bool CTools::IsMOXToken(TextView sz) const {
  std::int16_t ignored = 0;
  return IsMOXToken(sz, ignored);
}

const std::shared_ptr<CTools>& SharedTools() {
  static const std::shared_ptr<CTools> instance = Create<CTools>();
  return instance;
}

}  // namespace OrvaForm
