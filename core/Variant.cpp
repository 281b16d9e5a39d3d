#include "OrvaForm/Variant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "core/NumberText.h"

namespace OrvaForm {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSkippedBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Reads &H / &O digits (text starts after the prefix); false when none.
bool ReadRadix(TextView digits, int radix, double& value, std::size_t& used) {
  std::uint64_t v = 0;
  used = 0;
  for (char16_t c : digits) {
    int d = -1;
    if (IsDigit(c)) d = c - u'0';
    else if (radix == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (radix == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    // The first character that is no digit of this radix ends the number, so "8" stops an octal
    // one. The caller compares used with the text length when nothing may follow.
    if (d < 0 || d >= radix) break;
    v = v * radix + d;
    // Tested after every digit: v is at most 0xFFFFFFFF before the next step, so v * radix + d
    // cannot overflow 64 bits.
    if (v > 0xFFFFFFFFull) throw Error(ErrorCode::Overflow, "hexadecimal or octal number too large");
    ++used;
  }
  // From here the sign depends on the size. FFFF in hexadecimal has four digits and gives -1,
  // while 0FFFF has five and gives 65535. Octal goes by the value alone, so 177777 gives -1
  // however many zeros lead it.
  if (used == 0) return false;
  // Like the platform, 16-bit sized literals are 16-bit signed, others 32-bit signed.
  if (v <= 0xFFFF && (radix == 16 ? used <= 4 : v <= 0177777))
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  else value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return true;
}

// Longest decimal number at the start of ascii (sign, digits, ".", exponent
// with E or D); returns its length, 0 when none.
std::size_t DecimalPrefix(const std::string& s, bool allowSign = true) {
  std::size_t i = 0, n = s.size();
  if (allowSign && i < n && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts the digits on both sides of the point together, so ".5" and "5." are numbers while "."
  // or a lone sign is not.
  std::size_t mantissaDigits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < n && s[j] >= '0' && s[j] <= '9') ++j, ++expDigits;
    // The exponent belongs to the number only when a digit follows it: "2E3" has length 3, but
    // "2E+" has length 1 and leaves "E+" unread.
    if (expDigits) i = j;
  }
  return i;
}

// Expects text that DecimalPrefix has accepted in full; where the conversion stopped is not
// checked here.
double ConvertDecimal(std::string s) {
  // The C conversion knows no exponent letter D, so "1D3" would otherwise read as 1.
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'E';
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  // Range errors show only in errno, so a value left by an earlier call has to go first.
  errno = 0;
  char* end = nullptr;
  double v = core::StrtodC(s.c_str(), &end);
  // ERANGE is set for overflow and for underflow alike; only an infinite result such as that of
  // "1E999" is an error.
  if (errno == ERANGE && std::isinf(v)) throw Error(ErrorCode::Overflow, "number outside the double range: " + s);
  if (errno == ERANGE) errno = 0;  // underflow reads as the nearest value, like the platform
  return v;
}

// Gives one char for each UTF-16 unit, so lengths found in the result also hold for the text.
// Anything outside ASCII becomes 0x7F, which no number contains, so it ends or spoils the number
// instead of passing for a digit.
std::string AsciiOf(TextView text) {
  std::string s;
  s.reserve(text.size());
  for (char16_t c : text) s.push_back(c < 0x80 ? static_cast<char>(c) : '\x7F');
  return s;
}

}  // namespace

Variant Variant::Empty() { return Variant(Storage(EmptyTag{})); }

// The elements live behind a shared pointer: copying value_ copies the pointer, not the array.
Variant::Variant(VariantArray value) : value_(std::make_shared<VariantArray>(std::move(value))) {}

// Keeps the bounds of the source, so an index valid there finds the same text here.
Variant::Variant(const TextArray& value) {
  VariantArray a(value.LBound(), value.UBound());
  for (std::int32_t i = value.LBound(); i <= value.UBound(); ++i) a(i) = Variant(value(i));
  value_ = std::make_shared<VariantArray>(std::move(a));
}

bool Variant::IsNumber() const noexcept {
  switch (Kind()) {
    case VariantKind::Boolean:
    case VariantKind::Int16:
    case VariantKind::Int32:
    case VariantKind::Double: return true;
    default: return false;
  }
}

Text Variant::ToText() const {
  switch (Kind()) {
    case VariantKind::Empty: return Text();
    case VariantKind::Boolean: return std::get<bool>(value_) ? u"TRUE" : u"FALSE";
    case VariantKind::Int16: return FromAscii(std::to_string(std::get<std::int16_t>(value_)));
    case VariantKind::Int32: return FromAscii(std::to_string(std::get<std::int32_t>(value_)));
    case VariantKind::Double: return FormatDouble(std::get<double>(value_));
    case VariantKind::Text: return std::get<Text>(value_);
    default: throw Error(ErrorCode::TypeMismatch, "value cannot be converted to text");
  }
}

// True counts as -1, so ToInt16 and ToInt32 give -1 for it as well. An empty value is 0, but an
// empty text throws TypeMismatch in ParseNumber.
double Variant::ToDouble() const {
  switch (Kind()) {
    case VariantKind::Empty: return 0.0;
    case VariantKind::Boolean: return std::get<bool>(value_) ? -1.0 : 0.0;
    case VariantKind::Int16: return std::get<std::int16_t>(value_);
    case VariantKind::Int32: return std::get<std::int32_t>(value_);
    case VariantKind::Double: return std::get<double>(value_);
    case VariantKind::Text: return ParseNumber(std::get<Text>(value_));
    default: throw Error(ErrorCode::TypeMismatch, "value cannot be converted to a number");
  }
}

// The way through double loses nothing, as it holds each 32-bit integer exactly; an Int32 of 40000
// then fails the range test with Overflow.
std::int16_t Variant::ToInt16() const {
  if (Kind() == VariantKind::Int16) return std::get<std::int16_t>(value_);
  return RoundToInt16(ToDouble());
}

std::int32_t Variant::ToInt32() const {
  if (Kind() == VariantKind::Int32) return std::get<std::int32_t>(value_);
  return RoundToInt32(ToDouble());
}

// The two words are tried first, without regard to case or outer blanks. Other text must be a
// number: "0.5" is true, "0" is false and "yes" throws TypeMismatch.
bool Variant::ToBool() const {
  if (Kind() == VariantKind::Boolean) return std::get<bool>(value_);
  if (Kind() == VariantKind::Text) {
    const Text& t = std::get<Text>(value_);
    Text trimmed = TrimBlanks(t);
    if (EqualsNoCase(trimmed, u"TRUE")) return true;
    if (EqualsNoCase(trimmed, u"FALSE")) return false;
  }
  return ToDouble() != 0.0;
}

// An empty value stands for no object and gives null, so callers must test the result; other kinds
// throw.
ObjectPtr Variant::ToObject() const {
  if (Kind() == VariantKind::Object) return std::get<ObjectPtr>(value_);
  if (Kind() == VariantKind::Empty) return nullptr;
  throw Error(ErrorCode::ObjectRequired, "value is not an object reference");
}

// The reference points into the shared array and is good only while some Variant still holds that
// array.
const VariantArray& Variant::ToArray() const {
  if (Kind() != VariantKind::Array) throw Error(ErrorCode::TypeMismatch, "value is not an array");
  return *std::get<std::shared_ptr<VariantArray>>(value_);
}

// Each element goes through ToText, so one that is an object or an array makes the whole
// conversion throw.
TextArray Variant::ToTextArray() const {
  const VariantArray& a = ToArray();
  TextArray out(a.LBound(), a.UBound());
  for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i) out(i) = a(i).ToText();
  return out;
}

// Kinds are not converted: an Int16 of 1 and an Int32 of 1 are unequal.
bool operator==(const Variant& a, const Variant& b) {
  if (a.value_.index() != b.value_.index()) return false;
  // Comparing value_ would compare the shared pointers, and two arrays with equal elements would
  // differ.
  if (a.Kind() == VariantKind::Array) return a.ToArray() == b.ToArray();
  return a.value_ == b.value_;
}

// True only when the number takes up the whole trimmed text: "&H1G" fails because one of its two
// characters is read. The size of a decimal is not judged, so "1E999" passes here and throws
// Overflow in ParseNumber.
bool IsNumeric(TextView text) {
  Text t = TrimBlanks(text);
  // Without this an empty text would pass, since a prefix of length 0 equals its size.
  if (t.empty()) return false;
  if (t.size() > 2 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h' || t[1] == u'O' || t[1] == u'o')) {
    double v;
    std::size_t used;
    // ReadRadix throws for more than 32 bits; a yes or no question answers false instead, and
    // ParseNumber then reports "&H1FFFFFFFF" as TypeMismatch.
    try {
      return ReadRadix(TextView(t).substr(2), (t[1] == u'H' || t[1] == u'h') ? 16 : 8, v, used) && used == t.size() - 2;
    } catch (const Error&) {
      return false;
    }
  }
  std::string s = AsciiOf(t);
  return DecimalPrefix(s) == s.size();
}

double ParseNumber(TextView text) {
  Text t = TrimBlanks(text);
  if (!IsNumeric(t)) throw Error(ErrorCode::TypeMismatch, u"not a number: \"" + Text(text) + u"\"");
  // IsNumeric has refused empty text, so t[0] exists, and a leading & can only be a complete
  // literal, which is why the result of ReadRadix is not tested.
  if (t[0] == u'&') {
    double v = 0;
    std::size_t used;
    ReadRadix(TextView(t).substr(2), (t[1] == u'H' || t[1] == u'h') ? 16 : 8, v, used);
    return v;
  }
  return ConvertDecimal(AsciiOf(t));
}

// Reads as much of a number as the text starts with and gives 0 when there is none. Blanks are
// dropped everywhere first, so "1 2 E 2x" reads as 12E2, which is 1200. It throws no TypeMismatch,
// but a number that is too large still throws Overflow.
double LeadingNumber(TextView text) {
  Text compact;
  compact.reserve(text.size());
  for (char16_t c : text)
    if (!IsSkippedBlank(c)) compact.push_back(c);
  if (compact.size() >= 2 && compact[0] == u'&') {
    char16_t r = compact[1];
    if (r == u'H' || r == u'h' || r == u'O' || r == u'o') {
      double v = 0;
      std::size_t used;
      if (ReadRadix(TextView(compact).substr(2), (r == u'H' || r == u'h') ? 16 : 8, v, used)) return v;
      return 0.0;
    }
  }
  std::string s = AsciiOf(compact);
  std::size_t len = DecimalPrefix(s);
  if (len == 0) return 0.0;
  return ConvertDecimal(s.substr(0, len));
}

namespace {

// The text FormatDouble gives for a value of at most six decimals between
// 1E-4 and 1E15, without the general 15-digit rounding; nullopt for other
// values. When value * 10^k rounds to a whole number N below 10^15, N / 10^k
// lies within 2^-53 of value relative to it, closer than half a step of the
// 15th digit: N / 10^k is then value rounded to 15 digits.
std::optional<Text> FewDecimalsText(double value) {
  static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};
  const double magnitude = std::fabs(value);
  // Written as a negation so that NaN, for which every comparison is false, is turned away too.
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return std::nullopt;
  for (int k = 0; k <= 6; ++k) {
    const double scaled = magnitude * kScale[k];
    if (!(scaled < 1e15)) return std::nullopt;
    // Looks for the smallest scale that makes the value whole: 0.25 gives 2.5 at k = 1 and 25 at k
    // = 2, so whole is 25 with two decimals.
    if (scaled != std::trunc(scaled)) continue;
    auto whole = static_cast<std::uint64_t>(scaled);
    if (k > 0 && whole < static_cast<std::uint64_t>(kScale[k] / 10000.0)) return std::nullopt;  // below 1E-4
    int decimals = k;
    // Rounding in the product can make it whole first at a scale where it ends in 0, which would
    // print as a trailing zero. Stopping at no decimals keeps the zeros of a number such as 1200.
    while (decimals > 0 && whole % 10 == 0) {
      whole /= 10;
      --decimals;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    const auto count = static_cast<int>(end - digits);
    char out[32];
    std::size_t n = 0;
    if (value < 0) out[n++] = '-';
    // No digit is left for the place before the point: 0.05 has whole 5 and two decimals, so one
    // zero is put between "0." and "5".
    if (count <= decimals) {
      out[n++] = '0';
      out[n++] = '.';
      for (int z = count; z < decimals; ++z) out[n++] = '0';
      for (int d = 0; d < count; ++d) out[n++] = digits[d];
    } else {
      for (int d = 0; d < count - decimals; ++d) out[n++] = digits[d];
      if (decimals > 0) {
        out[n++] = '.';
        for (int d = count - decimals; d < count; ++d) out[n++] = digits[d];
      }
    }
    return Text(out, out + n);
  }
  return std::nullopt;
}

}  // namespace

Text FormatDouble(double value) {
  // Negative zero equals 0.0 as well and so loses its sign here.
  if (value == 0.0) return u"0";
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
  if (auto text = FewDecimalsText(value)) return std::move(*text);
  char buf[64];
  // d.dddddddddddddde[+-]xx, correctly rounded to 15 significant digits;
  // to_chars does not depend on the locale.
  const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  const char* p = buf;
  const char* const end = written.ptr;
  const bool negative = *p == '-';
  if (negative) ++p;
  // The significant digits without the point and without trailing zeros
  // (one digit stays).
  char digits[24];
  std::size_t digitCount = 0;
  for (; p != end && *p != 'e'; ++p)
    if (*p != '.') digits[digitCount++] = *p;
  while (digitCount > 1 && digits[digitCount - 1] == '0') --digitCount;
  int exponent = 0;
  if (p != end) {
    // p stands on the e. The sign is read by hand and skipped because from_chars accepts no plus
    // sign.
    const bool negativeExponent = p[1] == '-';
    std::from_chars(p + 2, end, exponent);
    if (negativeExponent) exponent = -exponent;
  }

  // Written into a fixed buffer: at most sign, "0.", four zeros and fifteen
  // digits, or sign, fifteen digits, point and "E-308".
  char out[48];
  std::size_t n = 0;
  auto put = [&](char c) { out[n++] = c; };
  auto putDigits = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) put(digits[k]);
  };
  if (negative) put('-');
  // The exponent is the one after rounding: 999999999999999.9 lies below 1E15 but rounds up to it
  // at 15 digits, and so comes out as "1E+15".
  if (exponent >= -5 + 1 && exponent < 15) {  // 1E-4 <= |value| < 1E15
    if (exponent < 0) {
      put('0');
      put('.');
      // An exponent of -4 needs three zeros after the point: 0.0001234567 has the digits 1234567.
      for (int k = 0; k < -exponent - 1; ++k) put('0');
      putDigits(0, digitCount);
    } else {
      const auto intDigits = static_cast<std::size_t>(exponent) + 1;
      if (digitCount <= intDigits) {
        putDigits(0, digitCount);
        // Puts back zeros dropped above that stand before the point: 123456789012339.96 rounds to
        // 123456789012340, of which 14 digits are left for 15 places.
        for (std::size_t k = digitCount; k < intDigits; ++k) put('0');
      } else {
        putDigits(0, intDigits);
        put('.');
        putDigits(intDigits, digitCount);
      }
    }
  } else {
    put(digits[0]);
    if (digitCount > 1) {
      put('.');
      putDigits(1, digitCount);
    }
    put('E');
    put(exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(exponent);
    // The exponent has at least two digits, as in "1.5E-07".
    if (magnitude < 10) put('0');
    n = static_cast<std::size_t>(std::to_chars(out + n, out + sizeof out, magnitude).ptr - out);
  }
  return Text(out, out + n);
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// range is tested after rounding, so 32767.4 passes and 32767.5 throws; the negated test makes NaN
// throw too.
std::int16_t RoundToInt16(double value) {
  double r = std::nearbyint(value);
  if (!(r >= -32768.0 && r <= 32767.0)) throw Error(ErrorCode::Overflow, "number outside the 16-bit range");
  return static_cast<std::int16_t>(r);
}

// Rounds like RoundToInt16. Both limits are exact as doubles, so a value that passes the test
// always fits the cast.
std::int32_t RoundToInt32(double value) {
  double r = std::nearbyint(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw Error(ErrorCode::Overflow, "number outside the 32-bit range");
  return static_cast<std::int32_t>(r);
}

}  // namespace OrvaForm
