#pragma once
// Text of the library: 16-bit characters, positions count characters.
//
// UTF-8 appears only at the edges (files, the command line) through the
// explicit conversions below.
//
//   Text t = FromUtf8("Gr\xC3\xBC\xC3\x9F" "e");   // u"Grüße"
//   ToUtf8(t) == "Grüße";
//   ToUpper(u"grüße") == u"GRÜßE";   // one-to-one mapping: ß stays
//   EqualsNoCase(u"$Pos_Act", u"$POS_ACT") == true

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace OrvaForm {

// The one text type: UTF-16, positions count 16-bit characters.
using Text = std::u16string;
// A view of a text, for arguments.
using TextView = std::u16string_view;

// The blank, the one character the trimming functions remove.
inline constexpr char16_t kBlank = u' ';
// The carriage return that separates the lines of a form's description.
inline constexpr char16_t kCarriageReturn = u'\r';
// The tab character.
inline constexpr char16_t kTab = u'\t';
// The double quote that encloses texts of the robot language.
inline constexpr char16_t kQuote = u'"';

// How a conversion treats an invalid sequence.
enum class InvalidSequence {
  Replace,  // put U+FFFD in its place
  Throw,    // throw Error(ParseError) naming the byte or character position
};

// UTF-8 to text. Invalid bytes, overlong forms and encoded surrogates are
// replaced by U+FFFD or refused, as asked.
Text FromUtf8(std::string_view utf8, InvalidSequence onInvalid = InvalidSequence::Replace);
// Text to UTF-8. A lone surrogate is replaced by U+FFFD or refused, as asked.
std::string ToUtf8(TextView text, InvalidSequence onInvalid = InvalidSequence::Replace);
// Plain ASCII to text; every byte becomes one character (for literals and
// numbers formatted by the standard library).
Text FromAscii(std::string_view ascii);

// Simple one-to-one Unicode case mappings of every code point; surrogate
// pairs are decoded and mapped, lone surrogates are kept. The result is the
// same whatever Unicode version the installed case tables follow: "ß" stays
// "ß", and letters that gained their case partner after Unicode 9 (Georgian
// Mtavruli, the later Latin Extended-D capitals, ...) keep themselves.
Text ToUpper(TextView text);
// The lower-case counterpart of ToUpper.
Text ToLower(TextView text);
// ToUpper for one 16-bit character; a surrogate stays itself.
char16_t ToUpperChar(char16_t c);

// Comparisons without regard to case (both sides upper-cased).
bool EqualsNoCase(TextView a, TextView b);
// <0, 0, >0 like a three-way comparison of the upper-cased texts.
int CompareNoCase(TextView a, TextView b);

// Position helpers on 1-based positions: Mid(text, start, length) returns
// the characters from position start (1-based) on, at most length of them;
// positions past the end give "". start below 1 is an InvalidArgument error.
Text Mid(TextView text, std::size_t start, std::size_t length = TextView::npos);
// The first length characters (all when the text is shorter).
Text Left(TextView text, std::size_t length);
// The last length characters (all when the text is shorter).
Text Right(TextView text, std::size_t length);
// 1-based position of the first occurrence of what at or after start, 0 when none.
std::size_t InStr(TextView text, TextView what, std::size_t start = 1);
// 1-based position of the last occurrence of what, 0 when none.
std::size_t InStrRev(TextView text, TextView what);
// Removes U+0020 blanks only, at the start, the end or both.
Text TrimBlanks(TextView text);
// As TrimBlanks, at the start only.
Text TrimLeftBlanks(TextView text);
// As TrimBlanks, at the end only.
Text TrimRightBlanks(TextView text);

// Hash and equality of keys compared without regard to case, for
// unordered containers.
struct NoCaseHash {
  // The hash of the upper-cased text.
  std::size_t operator()(TextView text) const noexcept;
};
// Compares texts without regard to case, for keyed containers.
struct NoCaseEqual {
  // True when the texts are equal without regard to case.
  bool operator()(TextView a, TextView b) const noexcept { return EqualsNoCase(a, b); }
};

}  // namespace OrvaForm
