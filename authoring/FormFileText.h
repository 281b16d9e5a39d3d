#pragma once
// What the form file reader and its checks share: the diagnostic codes and
// small helpers over the file's UTF-8 text.
//
//   TrimAscii("  a b\t") == "a b";
//   Upper("like_up") == "LIKE_UP";
//   ClauseType("{LIST: ITEM[1] ...}") == "LIST";
//   OneLine("a\rb") == "a b";
#include <memory>
#include <string>
#include <string_view>

namespace OrvaForm {
class CInlineForm;
struct FormFileDefinition;
struct FormFileOptions;
}  // namespace OrvaForm

namespace OrvaForm::FormFileText {

// Errors: the file cannot be used and no form is built.
inline constexpr std::string_view kCodeCannotRead = "OF001";      // missing, a directory, too large
inline constexpr std::string_view kCodeNotText = "OF002";         // UTF-16, NUL, invalid UTF-8
inline constexpr std::string_view kCodeUnknownSetting = "OF003";  // a line the reader does not know
inline constexpr std::string_view kCodeBadValue = "OF004";        // a number, boolean, style or key it cannot take
inline constexpr std::string_view kCodeStructure = "OF005";       // no form line, a second one, misplaced settings
inline constexpr std::string_view kCodeField = "OF006";           // no field, two fields, a clause not closed
inline constexpr std::string_view kCodeFieldType = "OF007";       // a clause that names no field type
inline constexpr std::string_view kCodeDuplicateKey = "OF008";    // a parameter or fold key given twice
inline constexpr std::string_view kCodeTooLarge = "OF009";        // more parameters or fields than a form holds

// Warnings about a field clause.
inline constexpr std::string_view kCodeUnknownWord = "OF101";
inline constexpr std::string_view kCodeWordTwice = "OF102";
inline constexpr std::string_view kCodeOutsideLimits = "OF103";
inline constexpr std::string_view kCodeMinAboveMax = "OF104";
inline constexpr std::string_view kCodeStepMisses = "OF105";
inline constexpr std::string_view kCodePosOutside = "OF106";
inline constexpr std::string_view kCodeSameItemValue = "OF107";
inline constexpr std::string_view kCodeFormatMismatch = "OF108";
inline constexpr std::string_view kCodeValueRefused = "OF109";
inline constexpr std::string_view kCodeItemGap = "OF110";
inline constexpr std::string_view kCodeEmptyList = "OF111";
inline constexpr std::string_view kCodeDefaultNoItem = "OF112";

// Warnings about the form.
inline constexpr std::string_view kCodeInvalidName = "OF201";
inline constexpr std::string_view kCodeUnknownPlaceholder = "OF202";
inline constexpr std::string_view kCodeFocus = "OF203";
inline constexpr std::string_view kCodeReservedKeyword = "OF204";
inline constexpr std::string_view kCodeOtherSpelling = "OF205";
inline constexpr std::string_view kCodeFoldComment = "OF206";
inline constexpr std::string_view kCodeKeywordRunsOn = "OF207";

// Warnings about value lists and program lines.
inline constexpr std::string_view kCodeNoSuchField = "OF301";
inline constexpr std::string_view kCodeFieldNotEditable = "OF302";
inline constexpr std::string_view kCodeItemMerged = "OF303";
inline constexpr std::string_view kCodeValueNotTaken = "OF304";
inline constexpr std::string_view kCodeValueChanged = "OF305";
inline constexpr std::string_view kCodeFieldTwice = "OF306";
inline constexpr std::string_view kCodeValueUnwritable = "OF307";  // a value no form text can carry
inline constexpr std::string_view kCodeLineKeyword = "OF310";
inline constexpr std::string_view kCodeLineReadBack = "OF311";

// Builds the form of a definition as ReadFormText does; none when the
// definition cannot be built. Never throws.
std::shared_ptr<CInlineForm> BuildFormOf(const FormFileDefinition& definition, const FormFileOptions& options);

std::string_view TrimAscii(std::string_view s);
std::string Upper(std::string_view s);
// The type word of a clause ("{LIST: ..." gives "LIST"); "" when it has none.
std::string ClauseType(std::string_view clause);
// The text on one line: CR, LF and CR LF become single blanks.
std::string OneLine(std::string_view text);

}  // namespace OrvaForm::FormFileText
