/*
 * Converts text between UTF-16 and UTF-8, maps and compares it without regard to case, and cuts,
 * searches and trims it. Code that looks past ASCII steps through a text with DecodeAt, which
 * joins surrogate pairs, and AppendCodePoint or AppendUtf8 writes code points out again. Beyond
 * ASCII, upper-casing, ordering and hashing share UpperOf, so they agree on which letters form a
 * pair. Nothing here keeps state between calls, and positions given to or returned by the search
 * functions count from 1.
 */
#include "OrvaForm/Text.h"

#include <utf8proc.h>

#include <string>

#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsAscii(TextView text) {
  for (const char16_t c : text)
    if (c >= 0x80) return false;
  return true;
}

// From U+10000 on a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, whose upper bits
// 0x3D give D83D and lower ten bits 0x200 give DE00. A lone surrogate takes the first branch and
// stays the single unit it was.
void AppendCodePoint(Text& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// The lead byte tells the length and each following byte carries six bits: U+20AC becomes E2 82
// AC. Surrogates are not filtered here, so ToUtf8 has to replace or reject them first.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point at text[i]; lone surrogates decode as themselves.
char32_t DecodeAt(TextView text, std::size_t& i) {
  char16_t c = text[i++];
  // The size test must precede text[i], since a high surrogate may be the last unit. i already
  // stands behind c, so a caller's loop advances even over a lone surrogate.
  if (IsHighSurrogate(c) && i < text.size() && IsLowSurrogate(text[i])) {
    char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i] - 0xDC00);
    ++i;
    return cp;
  }
  return c;
}

// Letters that entered a case pair only after Unicode 9, the oldest case
// tables the library meets: mapped with newer tables and kept with older
// ones, they keep themselves here so that upper case, lower case and the
// comparisons give one result with every installed version.
bool HasLateCasePair(char32_t cp) {
  static constexpr struct {
    char32_t first, last;
  } kLate[] = {
      {0x1C89, 0x1C8A},    // Cyrillic tje (16.0)
      {0x1C90, 0x1CBF},    // Georgian Mtavruli, the capitals of Mkhedruli (11.0)
      {0x2C2F, 0x2C2F},    // Glagolitic capital caudate chrivi (14.0)
      {0x2C5F, 0x2C5F},    // and its small letter
      {0xA7B8, 0xA7FF},    // Latin Extended-D from 11.0 on (capitals of older letters among them)
      {0x10570, 0x105BF},  // Vithkuqi (14.0)
      {0x10D50, 0x10D8F},  // Garay (16.0)
      {0x16E40, 0x16E7F},  // Medefaidrin (11.0)
  };
  for (const auto& range : kLate)
    if (cp >= range.first && cp <= range.last) return true;
  return false;
}

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// One-to-one upper case of a code point. The sharp s has no capital of its
// own (some case tables give U+1E9E, which is no simple mapping of it).
char32_t UpperOf(char32_t cp) {
  if (cp < 0x80) return (cp >= U'a' && cp <= U'z') ? cp - 32 : cp;
  // Lone surrogates come back unchanged, so MapCase writes them out as it found them.
  if (cp == U'\u00DF' || IsSurrogate(cp) || HasLateCasePair(cp)) return cp;
  const auto up = static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
  // The result is checked too, because newer tables send an old letter to a late capital, such as
  // U+10D0 to U+1C90; the letter then keeps itself.
  return HasLateCasePair(up) ? cp : up;
}

char32_t LowerOf(char32_t cp) {
  if (cp < 0x80) return (cp >= U'A' && cp <= U'Z') ? cp + 32 : cp;
  if (IsSurrogate(cp) || HasLateCasePair(cp)) return cp;
  const auto low = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
  return HasLateCasePair(low) ? cp : low;
}

// The flag upper steers the ASCII branch and map handles the rest, so both must name the same
// direction.
template <class Map>
Text MapCase(TextView text, Map map, bool upper) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char16_t c = text[i];
    if (c < 0x80) {  // fast path for ASCII
      if (upper && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      else if (!upper && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      out.push_back(c);
      ++i;
      continue;
    }
    AppendCodePoint(out, map(DecodeAt(text, i)));
  }
  return out;
}

}  // namespace

Text FromUtf8(std::string_view utf8, InvalidSequence onInvalid) {
  Text out;
  out.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b = bytes[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Bytes 80 to BF only continue a sequence, so one found at the start gets length 0 and is
    // invalid.
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    char32_t cp = len == 4 ? (b & 0x07) : len == 3 ? (b & 0x0F) : (b & 0x1F);
    // Testing i + len against n keeps the loop below from reading past the end when the last
    // sequence is cut off.
    bool ok = len != 0 && b < 0xF5 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    if (ok) {
      // Rejects overlong forms: C0 AF would decode to 0x2F, which is below the two-byte minimum
      // 0x80. Encoded surrogates and values above U+10FFFF fail as well.
      const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      ok = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (!ok) {
      if (onInvalid == InvalidSequence::Throw)
        throw Error(ErrorCode::ParseError, "invalid UTF-8 sequence at byte " + std::to_string(i + 1));
      out.push_back(0xFFFD);
      ++i;  // resynchronise on the next byte
      // Skips at most the continuation bytes the lead byte announced, so a broken sequence yields
      // one U+FFFD. In E2 82 41 the 82 is dropped with E2, and 41 is then read as "A".
      while (i < n && (bytes[i] & 0xC0) == 0x80 && len > 1) {
        ++i;
        --len;
      }
      continue;
    }
    AppendCodePoint(out, cp);
    i += len;
  }
  return out;
}

std::string ToUtf8(TextView text, InvalidSequence onInvalid) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    char32_t cp = DecodeAt(text, i);
    // DecodeAt has already joined proper pairs, so a surrogate seen here stands alone. The
    // position in the error counts UTF-16 units, not code points.
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (onInvalid == InvalidSequence::Throw)
        throw Error(ErrorCode::ParseError, "lone surrogate at character " + std::to_string(at + 1));
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

Text FromAscii(std::string_view ascii) {
  Text out;
  out.reserve(ascii.size());
  // Without the cast a byte from 0x80 on would be sign-extended where char is signed: E9 would
  // become FFE9 instead of 00E9.
  for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
  return out;
}

Text ToUpper(TextView text) { return MapCase(text, UpperOf, true); }

Text ToLower(TextView text) { return MapCase(text, LowerOf, false); }

char16_t ToUpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  // Half of a pair cannot be mapped without its other half.
  if (IsHighSurrogate(c) || IsLowSurrogate(c)) return c;
  const char32_t up = UpperOf(c);
  return up < 0x10000 ? static_cast<char16_t>(up) : c;
}

// Orders by the upper-cased code points, not by any language's sorting: "_" (5F) comes after "a",
// which counts as "A" (41). When one text runs out first, it is the smaller: "ab" before "ABC".
int CompareNoCase(TextView a, TextView b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = DecodeAt(a, i), cb = DecodeAt(b, j);
    if (ca != cb && ca < 0x80 && cb < 0x80) {
      const char32_t ua = (ca >= u'a' && ca <= u'z') ? ca - 32 : ca;
      const char32_t ub = (cb >= u'a' && cb <= u'z') ? cb - 32 : cb;
      if (ua != ub) return ua < ub ? -1 : 1;
    } else if (ca != cb) {
      const char32_t ua = UpperOf(ca), ub = UpperOf(cb);
      if (ua != ub) return ua < ub ? -1 : 1;
    }
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool EqualsNoCase(TextView a, TextView b) {
  if (a.size() != b.size()) {
    // ASCII upper-cases to ASCII: such texts of different lengths differ.
    if (IsAscii(a) && IsAscii(b)) return false;
    return CompareNoCase(a, b) == 0;
  }
  for (std::size_t k = 0; k < a.size(); ++k) {
    char16_t x = a[k], y = b[k];
    if (x == y) continue;
    if (x < 0x80 && y < 0x80) {
      if (ToUpperChar(x) != ToUpperChar(y)) return false;
      continue;
    }
    return CompareNoCase(a.substr(k), b.substr(k)) == 0;
  }
  return true;
}

std::size_t NoCaseHash::operator()(TextView text) const noexcept {
  // FNV-1a over the upper-cased characters.
  std::size_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c < 0x80) {  // ASCII without the table look-up
      // Has to fold exactly as UpperOf does, since texts that EqualsNoCase takes as equal must get
      // the same hash in a keyed table.
      h = (h ^ static_cast<char32_t>(c >= u'a' && c <= u'z' ? c - 32 : c)) * 1099511628211ull;
      ++i;
      continue;
    }
    char32_t cp = DecodeAt(text, i);
    cp = UpperOf(cp);
    h = (h ^ cp) * 1099511628211ull;
  }
  return h;
}

Text Mid(TextView text, std::size_t start, std::size_t length) {
  if (start < 1) throw Error(ErrorCode::InvalidArgument, "Mid: start position below 1");
  if (start > text.size()) return Text();
  // substr shortens a length that reaches past the end, so Mid("abc", 2, 10) gives "bc".
  return Text(text.substr(start - 1, length));
}

Text Left(TextView text, std::size_t length) { return Text(text.substr(0, length)); }

Text Right(TextView text, std::size_t length) {
  // The length test comes first because the unsigned subtraction would wrap around for a length
  // above the text's size.
  return length >= text.size() ? Text(text) : Text(text.substr(text.size() - length));
}

std::size_t InStr(TextView text, TextView what, std::size_t start) {
  if (start < 1) throw Error(ErrorCode::InvalidArgument, "InStr: start position below 1");
  // As the platform: nothing is found in an empty text or past its end; an
  // empty search text is found at start.
  if (text.empty() || start > text.size()) return 0;
  if (what.empty()) return start;
  // The search works from 0 and the result from 1: InStr("banana", "an", 3) searches from index 2,
  // finds index 3 and returns 4.
  auto pos = text.find(what, start - 1);
  return pos == TextView::npos ? 0 : pos + 1;
}

std::size_t InStrRev(TextView text, TextView what) {
  auto pos = text.rfind(what);
  return pos == TextView::npos ? 0 : pos + 1;
}

Text TrimLeftBlanks(TextView text) {
  std::size_t b = 0;
  while (b < text.size() && text[b] == kBlank) ++b;
  return Text(text.substr(b));
}

Text TrimRightBlanks(TextView text) {
  std::size_t e = text.size();
  while (e > 0 && text[e - 1] == kBlank) --e;
  return Text(text.substr(0, e));
}

Text TrimBlanks(TextView text) {
  // The second loop stops at b, so a text of blanks alone ends with b equal to e and gives an
  // empty text.
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == kBlank) ++b;
  while (e > b && text[e - 1] == kBlank) --e;
  return Text(text.substr(b, e - b));
}

}  // namespace OrvaForm
