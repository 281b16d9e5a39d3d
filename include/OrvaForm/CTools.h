#pragma once
// CTools: text utilities for the robot language MOX and its numbers.
//
// Stateless: every operation works on its arguments only (SortStrArray also
// draws random pivots). The library shares one instance, SharedTools().
//
//   auto tools = SharedTools();
//   std::int32_t n = 0;
//   tools->Str2Long(u"abc123def", n);          // true, n == 123
//   tools->Float2Str(1.5e20) == u"1.5E+20";
//   tools->TrimLine(u"A=1 ;comment") == u"A=1 ";
//   TextArray parts;
//   tools->DisambleLine(u"LIN {X 10, Y 20} C_DIS", parts);
//   // parts(1) == u"LIN", parts(2) == u"{X 10, Y 20}", parts(3) == u"C_DIS"
//   tools->DisambleAggregat(u"X 1,Y {A 1,B 2}", parts);
//   // parts(1) == u"X 1", parts(2) == u"Y {A 1,B 2}"
//
// Split results are arrays with lower bound 0 whose element 0 stays empty;
// the parts are elements 1 to the upper bound, in text order. Positions in
// texts count from 1; a blank is U+0020 only; comparisons are exact unless
// an operation says otherwise. Failures that are passed on are thrown as
// OrvaForm::Error.

#include <cstdint>
#include <memory>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/MoxTypes.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

// Text utilities for the robot language and its numbers.
class CTools : public Object {
 public:
  CTools() = default;

  Text TypeName() const override { return u"CTools"; }

  // ---- Numbers -----------------------------------------------------------

  // Reads the first run of digits, "+" and "-" (at most 11 characters) as a
  // 32-bit number; true when a run was found. No run: nLong = 0, false. A
  // value out of range gives 0 when the run reached the end of the text,
  // else leaves nLong as it was. Never fails.
  bool Str2Long(TextView str, std::int32_t& nLong) const;
  // Reads the first run of digits (and a "-" as the very first character) as
  // a 16-bit number; beyond the range the result is clamped to -32768 or
  // 32767. No run: nInt = 0, false. Never fails.
  bool Str2Int(TextView str, std::int16_t& nInt) const;
  // Reads the first run of digits, "+", "-", ".", blanks and "E"/"e" as a
  // double (the longest leading number of the run); true when a run was
  // found. No run: dDouble = 0, false. A run that ends at the end of the text
  // and is outside the double range gives 0; one ended by another character
  // and outside the range throws Error(Overflow).
  bool Str2Double(TextView str, double& dDouble) const;
  // Reads "a" or "a/b" (commas as decimal points) as a number or a quotient.
  // Empty text, three or more parts, or a division by zero: dDouble = 0,
  // false. A part that is not a number: dDouble unchanged, false.
  bool StrFract2Double(TextView strFract, double& dDouble) const;
  // At most 15 significant digits, no trailing zeros, "." as separator;
  // exponent form ("1E-05", "1.5E+20") outside 1E-4 <= |Value| < 1E15.
  Text Float2Str(double Value) const;
  // Rounds to iNumDigits decimals, halves away from zero (negative numbers
  // round like their absolute value); iNumDigits of 10 or more, a negative
  // iNumDigits or an overflowing step return dNum unchanged.
  double RoundFloat(double dNum, std::int16_t iNumDigits) const;
  // Rewrites a number text ("," or "." as separator) with at most
  // nNachKommmaStellen decimals, rounded half away from zero, trailing zeros
  // dropped ("12.50" -> "12.5", "3,14159" with 3 -> "3.142"). A text that is
  // no number is returned unchanged.
  Text RoundMOXString(TextView strIn, std::int32_t nNachKommmaStellen = 2) const;
  // Appends ".0" when the text holds no ".".
  Text AppendPointZero(TextView myString) const;

  // ---- Texts -------------------------------------------------------------

  // Turns tabs into blanks and cuts the comment (from the first ";" that is
  // not escaped by one "/"); blanks are kept.
  //   "A=1 ;comment" -> "A=1 ",  "X /; Y;c" -> "X ; Y",  "A//;c" -> "A/"
  Text TrimLine(TextView strline) const;
  // Trims blanks; when the result is enclosed in double quotes they are
  // removed and the result is true (a lone quote stays and gives true).
  bool TrimMOXIString(Text& strIn) const;
  // Replaces the first occurrence of the old text again and again until
  // none is left ("aaaa", "aa" -> "a" gives "a"). Returns the line unchanged
  // when the old text is empty or occurs in the new one. A new text that
  // cannot be converted to text throws Error(TypeMismatch).
  Text ReplaceAllSubStrings(TextView strline, TextView strOldSubString, const Variant& strNewSubString) const;
  // Every tab becomes one blank.
  Text ReplaceTabsWithSpace(TextView strline) const;
  // Increments the number at the right end of a name ("P9x" -> "P10x",
  // "99" -> "100"). False and unchanged when the text has no digit, or when
  // it grew beyond a non-negative nMaxLen (the text is then restored).
  bool IncStringFromLeft(Text& strIn, std::int16_t nMaxLen = 24) const;
  // Sorts s(iFirst..iLast) ascending, without regard to case (quicksort with
  // random pivots; equal elements end in no fixed order). Bounds outside the
  // array throw Error(SubscriptOutOfRange) before anything is moved.
  void SortStrArray(TextArray& s, std::int16_t iFirst, std::int16_t iLast) const;
  // True when any character of strCharList occurs in strString.
  bool FindChrInStr(TextView strString, TextView strCharList) const;
  // The text between the nFieldPos-th pair of double quotes (1-based); ""
  // when there is no such pair.
  Text GetTextField(TextView strField, std::int16_t nFieldPos) const;
  // Replaces every element of strIn (message keys) by its operator-language
  // text from the message database (see MessageDatabase.h); a key the
  // database lacks becomes the key itself. A failing database throws.
  void GetLanguageStringField(TextView szModul, TextArray& strIn) const;
  // The data file name of a program file: "PROG.SRC" -> "PROG.DAT",
  // "A.B.C" -> "A.DAT", "PROG" -> "PROG.DAT", empty or blank -> "". A value
  // that cannot be converted to text throws Error(TypeMismatch).
  Text BuildCompleteFileName(const Variant& szFileName) const;
  // The controller's module name of a file path:
  // "C:\X\R1\Program\test.src" -> "/R1/TEST.SRC", "C:\X\y.src" -> "/Y.SRC".
  Text GetVexoName(TextView sPath) const;

  // ---- Keywords and operators -------------------------------------------

  // True when sz (any value convertible to text), upper-cased, is an
  // operator; nType then receives its MOX_OP_TYPE, else keeps its value.
  // Never fails: a value that is no text gives false.
  bool IsMOXOperator(const Variant& sz, std::int16_t& nType) const;
  bool IsMOXOperator(const Variant& sz) const;
  // True when sz, upper-cased, is a reserved word; nType then receives its
  // MOX_TOKEN_TYPE, else keeps its value. Never fails.
  bool IsMOXToken(TextView sz, std::int16_t& nType) const;
  bool IsMOXToken(TextView sz) const;

  // ---- Recognisers -------------------------------------------------------

  // True when the trimmed text starts with "{" and ends with "}" (a lone
  // "{" is none).
  bool IsAggregat(TextView sz) const;
  // True when the trimmed text starts with "(" and ends with ")".
  bool IsExpression(TextView sz) const;
  // True for a variable name: at most three dimensions, and every dotted
  // component 1 to 24 characters, no keyword, no special character, no
  // blank inside, not starting with a digit. An empty or blank text throws
  // Error(InvalidArgument); a dimension above 32767 throws Error(Overflow).
  bool IsValidMOXName(TextView sz) const;
  // True when the text holds none of the characters the controller refuses
  // in comments (umlauts, sharp s, micro sign, section sign, "^", "*").
  bool IsValidMOXComment(TextView sz) const;

  // ---- Brackets and ends -------------------------------------------------

  // Trims blanks, then drops the first and last character while they are
  // szType's opening and closing bracket ("(a)+(b)" with "()" -> "a)+(b").
  // An szType with fewer than two characters returns the trimmed text.
  Text RemoveOutsideBrackets(TextView sz, TextView szType) const;
  // RemoveOutsideBrackets with "()".
  Text RemoveOutsideRoundBrackets(TextView sz) const;
  // RemoveOutsideBrackets with "[]".
  Text RemoveOutsideSqareBrackets(TextView sz) const;
  // RemoveOutsideBrackets with "{}".
  Text RemoveOutsideCurlyBrackets(TextView sz) const;
  // Splits "left = right" at the first "=" into the trimmed sides; true only
  // when there is a "=" with something after it.
  bool SeparateAlignment(TextView strline, Text& strLeft, Text& strRight) const;
  // The trimmed rest after szToken when szLine begins with it, else szLine.
  Text RemoveFirstToken(TextView szLine, TextView szToken) const;
  // The trimmed text before szToken when szLine ends with it, else szLine.
  Text RemoveLastToken(TextView szLine, TextView szToken) const;
  // Splits a struct type prefix off: "E6POS: X 1, Y 2" -> " X 1, Y 2" with
  // strType "E6POS". Without such a prefix the text comes back unchanged
  // and strType is not touched.
  Text RemoveStructType(TextView strString, Text& strType) const;

  // ---- Splitting ---------------------------------------------------------

  // Splits a dotted struct path into its components ("A.B.C" -> "A", "B",
  // "C"); "" gives one empty part. Always true.
  bool DisambleMOXStructPath(TextView strline, TextArray& puffer) const;
  // Splits an aggregate's inside at its top-level commas (outside quotes and
  // nested braces); nothing is trimmed. False when the braces do not balance
  // (the parts are filled all the same).
  bool DisambleAggregat(TextView strline, TextArray& puffer) const;
  // Like DisambleAggregat on the inside of an aggregate "{...}"; false for a
  // text that is no aggregate or whose inside is empty.
  bool StripDownAggregat(TextView strAgg, TextArray& Buffer) const;
  // Splits a program line into words, bracketed groups and commas:
  // "PTP P1 A=100 % D1" -> "PTP", "P1", "A=100", "%", "D1"; "FOO(1,2)" ->
  // "FOO", "(1,2)"; "A [1]" -> "A[1]"; "A,B" -> "A", ",", "B". False when a
  // curly or square bracket stays open or the line holds no part.
  bool DisambleLine(TextView strline, TextArray& puffer) const;

  // ---- Array keys --------------------------------------------------------

  // Reads "[2,3]" into Dimensions(1..n) (element 0 stays 0). False, with
  // Dimensions the single element 0, for anything else ("[]", "[1, 2]").
  // A dimension above 32767 throws Error(Overflow).
  bool AnalyseDimensions(const Variant& strDimensions, Int16Array& Dimensions) const;
  // Splits "ARR[2,3]" into strKey "ARR" and its dimensions; false for an
  // empty text (nothing touched), bad dimensions, or a key with characters
  // a name cannot have. A dimension above 32767 throws Error(Overflow).
  bool AnalyseKey(TextView str, Text& strKey, Int16Array& Dimensions) const;
};

// The library's shared CTools, created on first use and kept for the life
// of the process.
const std::shared_ptr<CTools>& SharedTools();

}  // namespace OrvaForm
