#include "OrvaForm/InlineFormFormat.h"

#include <cstdint>
#include <string>

#include "OrvaForm/Error.h"

namespace OrvaForm::InlineFormat {

using namespace std::string_view_literals;

namespace {

// Every reserved key begins with "%", and no other character upper-cases
// to it: keys without it need no comparison.
bool MayBeReserved(TextView key) { return !key.empty() && key.front() == u'%'; }

// EqualsNoCase(key, reserved) for a reserved key, which is ASCII and upper
// case: each character of the key must upper-case to the one of the
// reserved key, so the lengths are the same.
bool IsKey(TextView key, TextView reserved) {
  if (key.size() != reserved.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char16_t c = key[i];
    if (c == reserved[i]) continue;
    if (ToUpperChar(c) != reserved[i]) return false;
  }
  return true;
}

}  // namespace

namespace {

constexpr std::size_t kMaxDigits = 20;  // sign and 19 digits of a 64-bit number

// Writes the decimal digits of value, "-" in front when negative, so that
// they end just before end; gives where they begin.
char16_t* DigitsBefore(char16_t* end, std::int64_t value) {
  const bool negative = value < 0;
  // Works on the negative range so that the lowest value does not overflow.
  std::int64_t rest = negative ? value : -value;
  do {
    *--end = static_cast<char16_t>(u'0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) *--end = u'-';
  return end;
}

}  // namespace

void AppendNumber(Text& out, std::int64_t value) {
  char16_t digits[kMaxDigits];
  const char16_t* const first = DigitsBefore(digits + kMaxDigits, value);
  out.append(first, static_cast<std::size_t>(digits + kMaxDigits - first));
}

std::int16_t NextFieldNumber(std::int16_t fieldNumber) {
  if (fieldNumber == INT16_MAX) throw Error(ErrorCode::Overflow, "the form description needs more than 32767 fields");
  return static_cast<std::int16_t>(fieldNumber + 1);
}

void AppendFieldEntryStart(Text& out, std::int32_t fieldNumber) {
  // Put together on the stack and appended in one piece: the entry start
  // is written for every display field.
  constexpr TextView prefix = u"FIELD[";
  constexpr TextView suffix = u"] {VALUE ";
  char16_t text[prefix.size() + kMaxDigits + suffix.size()];
  char16_t* const numberEnd = text + prefix.size() + kMaxDigits;
  char16_t* first = DigitsBefore(numberEnd, fieldNumber) - prefix.size();
  prefix.copy(first, prefix.size());
  suffix.copy(numberEnd, suffix.size());
  out.append(first, static_cast<std::size_t>(numberEnd + suffix.size() - first));
}

bool IsStyleKey(TextView key) {
  if (!MayBeReserved(key)) return false;
  return IsKey(key, kKeyPreStyle) || IsKey(key, kKeyFuncStyle) || IsKey(key, kKeyPostStyle);
}

bool IsSpecialKey(TextView key) {
  if (!MayBeReserved(key)) return false;
  return IsKey(key, kKeyKeyword) || IsKey(key, kKeyTp) || IsStyleKey(key);
}

bool IsReservedKey(TextView key) { return IsSpecialKey(key) || IsKey(key, kKeyModule); }

bool SeparatorFollows(TextView key, bool isLast, TextView nextKey) {
  return !IsSpecialKey(key) && !isLast && !(MayBeReserved(nextKey) && IsKey(nextKey, kKeyPostStyle));
}

bool DisplaySeparatorFollows(TextView key, bool isLast) { return !IsSpecialKey(key) && !isLast; }

bool IsKnownStyle(std::int32_t style) { return style >= CILF_STYLE_NORMAL && style <= CILF_STYLE_LIKE_DESCRIBED_FUNCT; }

StyleLayout StyleLayoutOf(std::int32_t style) {
  switch (style) {
    case CILF_STYLE_LIKE_UP:
    case CILF_STYLE_LIKE_DESCRIBED_UP: return {true, u"(", std::nullopt, u")"};
    case CILF_STYLE_LIKE_ASSIGN: return {true, u"=", std::nullopt, std::nullopt};
    case CILF_STYLE_LIKE_ASSIGN_AGG: return {true, u"=", u"{", u"}"};
    case CILF_STYLE_LIKE_FUNCT:
    case CILF_STYLE_LIKE_DESCRIBED_FUNCT: return {true, u"=", u"(", u")"};
    default: return {};
  }
}

TextView BoolText(bool value) { return value ? u"TRUE" : u"FALSE"; }

void AppendQuoted(Text& out, TextView text) {
  out += kQuote;
  out += text;
  out += kQuote;
}

std::optional<char16_t> UnwritableCharacter(TextView value, bool isName) {
  for (const char16_t c : value) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == u'"') return c;
    if (isName && c == u';') return c;
  }
  return std::nullopt;
}

std::string CharacterName(char16_t c) {
  switch (c) {
    case u'\r': return "a carriage return";
    case u'\n': return "a line feed";
    case u'\t': return "a tab";
    case u'"': return "a double quote";
    case u';': return "a semicolon";
    default: break;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string code = "U+";
  for (int shift = 12; shift >= 0; shift -= 4) code += kHex[(c >> shift) & 0xF];
  return (c == 0x2028 || c == 0x2029 ? "the separator " : "the control character ") + code;
}

Text Quoted(TextView text) {
  Text out;
  out.reserve(text.size() + 2);
  AppendQuoted(out, text);
  return out;
}

Text NumberText(std::int64_t value) {
  Text out;
  AppendNumber(out, value);
  return out;
}

Text FieldEntryStart(std::int32_t fieldNumber) {
  Text out;
  AppendFieldEntryStart(out, fieldNumber);
  return out;
}

Text StaticFieldEntry(std::int32_t fieldNumber, TextView text, bool enable) {
  Text out;
  out.reserve(48 + text.size());
  AppendStaticFieldEntry(out, fieldNumber, text, enable);
  return out;
}

void AppendStaticFieldEntry(Text& out, std::int32_t fieldNumber, TextView text, bool enable) {
  AppendFieldEntryStart(out, fieldNumber);
  out += u"{STATIC: VALUE[] "sv;
  out += kQuote;
  out += text;
  out += kQuote;
  out += u"},ENABLE "sv;
  out += BoolText(enable);
  out += u'}';
}

Text SeparatorFieldEntry(std::int32_t fieldNumber, TextView separator) {
  Text out;
  out.reserve(40 + separator.size());
  AppendSeparatorFieldEntry(out, fieldNumber, separator);
  return out;
}

void AppendSeparatorFieldEntry(Text& out, std::int32_t fieldNumber, TextView separator) {
  AppendFieldEntryStart(out, fieldNumber);
  out += u"{STATIC: VALUE[] "sv;
  out += kQuote;
  out += separator;
  out += u' ';
  out += kQuote;
  out += u"}}"sv;
}

Text DefaultFocusLine(std::int32_t fieldNumber) {
  // The number is written with its sign position: a blank for a
  // non-negative number.
  Text digits = NumberText(fieldNumber);
  return fieldNumber < 0 ? u"DEFFIELD " + digits : u"DEFFIELD  " + digits;
}

Text FieldAttributes(TextView shortCut, bool enable, bool ascii) {
  Text out;
  out.reserve(32 + shortCut.size());
  AppendFieldAttributes(out, shortCut, enable, ascii);
  return out;
}

void AppendFieldAttributes(Text& out, TextView shortCut, bool enable, bool ascii) {
  if (!shortCut.empty()) {
    out += u",SHORTCUT[] "sv;
    out += kQuote;
    out += shortCut;
    out += kQuote;
  }
  out += u",ENABLE "sv;
  out += BoolText(enable);
  out += u",ASCII "sv;
  out += BoolText(ascii);
  out += u'}';
}

Text AggregateEntryName(TextView shortName) {
  const auto equals = shortName.find(u'=');
  return TrimBlanks(equals == TextView::npos ? shortName : shortName.substr(0, equals));
}

std::int32_t ParamFieldCount(bool hasShortName, bool hasUnit) { return 1 + (hasShortName ? 1 : 0) + (hasUnit ? 1 : 0); }

bool SeparatorFieldFollows(TextView paramSeparator, TextView key, bool isLast, TextView nextKey) {
  return !paramSeparator.empty() && SeparatorFollows(key, isLast, nextKey);
}

Text MessagePrefix(TextView paramKey) { return u"PARAM " + ToUpper(paramKey); }

}  // namespace OrvaForm::InlineFormat
