#pragma once
// The fixed rules of the inline-form texts, in one place for the parameter,
// the fields and the form: reserved keys, styles, separators, display-field
// numbering, the pieces of the form description and the message keys.
//
//   IsSpecialKey(u"%pre_style") == true;          // keys compare without case
//   SeparatorFollows(u"A", false, u"B") == true;  // "A" is not last, next is no "%POST_STYLE"
//   StyleLayoutOf(CILF_STYLE_LIKE_UP).pre == u"(";
//   FieldEntryStart(3) == u"FIELD[3] {VALUE ";
//   StaticFieldEntry(1, u"A=", true) == u"FIELD[1] {VALUE {STATIC: VALUE[] \"A=\"},ENABLE TRUE}";
//   DefaultFocusLine(5) == u"DEFFIELD  5";
//
// Line ends inside these texts are one carriage return; no line feed is
// ever written.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "OrvaForm/Text.h"

namespace OrvaForm {

class CMessageQueue;
class TechHandler;

// Layout of the program line of a styled form. Any other value may be
// stored as a style; it behaves like CILF_STYLE_NORMAL where the style
// parameters are concerned.
enum CILF_STYLE : std::int32_t {
  CILF_STYLE_NORMAL = 0,
  CILF_STYLE_LIKE_UP = 1,
  CILF_STYLE_LIKE_DESCRIBED_UP = 2,
  CILF_STYLE_LIKE_ASSIGN = 3,
  CILF_STYLE_LIKE_ASSIGN_AGG = 4,
  CILF_STYLE_LIKE_FUNCT = 5,
  CILF_STYLE_LIKE_DESCRIBED_FUNCT = 6,
};

namespace InlineFormat {

// Reserved parameter keys (stored upper case).
inline constexpr TextView kKeyKeyword = u"%V";
inline constexpr TextView kKeyTp = u"%C";
inline constexpr TextView kKeyModule = u"%M";
inline constexpr TextView kKeyPreStyle = u"%PRE_STYLE";
inline constexpr TextView kKeyFuncStyle = u"%FUNC_STYLE";
inline constexpr TextView kKeyPostStyle = u"%POST_STYLE";

// Short cut and unit of the keyword parameter "%V".
inline constexpr TextView kKeywordShortCut = u"CMD";
inline constexpr TextView kKeywordUnit = u" ";

// True for the six reserved keys, compared without regard to case.
bool IsReservedKey(TextView key);
// True for "%V", "%C" and the three style keys: no parameter separator is
// written after a parameter with such a key ("%M" is not special).
bool IsSpecialKey(TextView key);
// True for "%PRE_STYLE", "%FUNC_STYLE" and "%POST_STYLE".
bool IsStyleKey(TextView key);

// The separator rule of the program line, the parameter descriptions and
// the separator display field: a separator follows a parameter whose key is
// not special, that is not the last, and whose successor (visible or not)
// is not "%POST_STYLE". nextKey is ignored when isLast.
bool SeparatorFollows(TextView key, bool isLast, TextView nextKey);
// The display-line rule: a separator follows every parameter whose key is
// not special and that is not the last.
bool DisplaySeparatorFollows(TextView key, bool isLast);

// What setting a style does to the three style parameters. For each key:
// nullopt when the style drops the parameter, otherwise its static value.
// changesStyleParams is false for CILF_STYLE_NORMAL and unknown values,
// which leave the style parameters as they were.
struct StyleLayout {
  // False when the style leaves the three style parameters as they are.
  bool changesStyleParams = false;
  // "%PRE_STYLE": nullopt to drop it, else its static text.
  std::optional<Text> pre;
  // "%FUNC_STYLE": as pre.
  std::optional<Text> func;
  // "%POST_STYLE": as pre.
  std::optional<Text> post;
};
// The layout of a style value; never fails.
StyleLayout StyleLayoutOf(std::int32_t style);
// True for the values 0 to 6 of CILF_STYLE.
bool IsKnownStyle(std::int32_t style);

// Pieces of the form description.
inline constexpr TextView kFormStart = u"{INLINEFORM: \r";
// Separates two display fields (and two parameter entries).
inline constexpr TextView kFieldSeparator = u",\r";
// Ends the form description.
inline constexpr TextView kFormEnd = u"\r}";

// "TRUE" or "FALSE".
TextView BoolText(bool value);
// The text between two double quotes, as it is (no escaping).
Text Quoted(TextView text);
// Decimal digits of a whole number, "-" in front when negative, no blanks.
Text NumberText(std::int64_t value);
// "FIELD[" n "] {VALUE ": the start of every display field.
Text FieldEntryStart(std::int32_t fieldNumber);
// A short-name or unit field: FIELD[n] {VALUE {STATIC: VALUE[] "text"},ENABLE TRUE|FALSE}.
Text StaticFieldEntry(std::int32_t fieldNumber, TextView text, bool enable);
// The separator field: FIELD[n] {VALUE {STATIC: VALUE[] "sep "}}, no ENABLE.
Text SeparatorFieldEntry(std::int32_t fieldNumber, TextView separator);
// "DEFFIELD " followed by the number with its sign position (one blank).
Text DefaultFocusLine(std::int32_t fieldNumber);
// The attributes that the editable field types share, in their order:
// ",SHORTCUT[] " "sc" (only for a non-empty short cut), ",ENABLE " and
// ",ASCII ", each TRUE or FALSE, then the "}" that closes "{VALUE ".
Text FieldAttributes(TextView shortCut, bool enable, bool ascii);

// The number of the field after fieldNumber. Field numbers are 16-bit:
// past 32767 it throws Error(Overflow) instead of wrapping round.
std::int16_t NextFieldNumber(std::int16_t fieldNumber);

// The same pieces appended to out, for writers that build one text.
void AppendQuoted(Text& out, TextView text);
// NumberText appended to out.
void AppendNumber(Text& out, std::int64_t value);
// FieldEntryStart appended to out.
void AppendFieldEntryStart(Text& out, std::int32_t fieldNumber);
// StaticFieldEntry appended to out.
void AppendStaticFieldEntry(Text& out, std::int32_t fieldNumber, TextView text, bool enable);
// SeparatorFieldEntry appended to out.
void AppendSeparatorFieldEntry(Text& out, std::int32_t fieldNumber, TextView separator);
// FieldAttributes appended to out.
void AppendFieldAttributes(Text& out, TextView shortCut, bool enable, bool ascii);

// The first character of a field value that the form's texts cannot
// carry, or nullopt. Values are written between double quotes without
// escaping and each program line, display line and fold line is one line,
// so no field takes a double quote, a control character (CR, LF, TAB, ...
// U+0000 to U+001F, U+007F to U+009F) or a line or paragraph separator
// (U+2028, U+2029). A name also refuses ";", which would begin a comment.
//   UnwritableCharacter(u"P1\rEND", false) == u'\r';
//   UnwritableCharacter(u"A;B", true) == u';';
std::optional<char16_t> UnwritableCharacter(TextView value, bool isName);
// What the character is, for a message: "a line feed", "a double quote",
// "the control character U+0001".
std::string CharacterName(char16_t c);

// The name part that a short name gives an entry of the program line in
// CILF_STYLE_LIKE_ASSIGN_AGG: the text before its first "=" (all of it
// without "="), trimmed; "" for a short name that begins with "=".
//   AggregateEntryName(u"X=") == u"X";  AggregateEntryName(u"=X") == u"";
Text AggregateEntryName(TextView shortName);

// Number of display fields a visible parameter takes, not counting the
// separator field: short name (when set), value, unit (when set).
std::int32_t ParamFieldCount(bool hasShortName, bool hasUnit);
// True when a separator display field follows the parameter: the form's
// separator is not empty and SeparatorFollows holds.
bool SeparatorFieldFollows(TextView paramSeparator, TextView key, bool isLast, TextView nextKey);

// Message keys of the controller's message database raised while reading
// descriptions and folds; module TPBASIS unless the caller's title is used.
inline constexpr TextView kMsgReferencedObjectUnknown = u"ReferencedObjectUnknown";
inline constexpr TextView kMsgPropDescriptionFailure = u"PropDescriptionFailure";
inline constexpr TextView kMsgInvalidCharDetect = u"InvalidCharDetect";
inline constexpr TextView kMsgPropExpect = u"PropExpect";
inline constexpr TextView kMsgDescriptionTypeExpect = u"DescriptionTypeExpect";
inline constexpr TextView kMsgUnknownDescriptionType = u"UnknownDescriptionType";
inline constexpr TextView kMsgDescriptionFailure = u"DescriptionFailure";
// Separates the parameters inside one parameter text.
inline constexpr char16_t kMsgParamSeparator = u'|';
// "PARAM " followed by the key upper-cased: the prefix of field messages.
Text MessagePrefix(TextView paramKey);

// Queues one operator message of a description problem: key, number 0,
// the parameter text, appTitle as module, type eMessageTypeInfo. A missing
// queue sends nothing; failures of the queue pass to the caller.
void ReportProblem(const std::shared_ptr<CMessageQueue>& messageHandler,
                   const std::shared_ptr<TechHandler>& techHandler, TextView key, TextView paramText,
                   TextView appTitle);

}  // namespace InlineFormat
}  // namespace OrvaForm
