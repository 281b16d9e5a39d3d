/*
 * Holds the text pieces and rules of the inline form format: which keys are special, where
 * separators go, which signs a style uses and how field entries are spelled. The functions keep no
 * state, so numbering and the order of entries are up to the caller.
 */
#include "OrvaForm/InlineFormFormat.h"

#include <string>

namespace OrvaForm::InlineFormat {

bool IsStyleKey(TextView key) {
  return EqualsNoCase(key, kKeyPreStyle) || EqualsNoCase(key, kKeyFuncStyle) || EqualsNoCase(key, kKeyPostStyle);
}

bool IsSpecialKey(TextView key) {
  return EqualsNoCase(key, kKeyKeyword) || EqualsNoCase(key, kKeyTp) || IsStyleKey(key);
}

bool IsReservedKey(TextView key) { return IsSpecialKey(key) || EqualsNoCase(key, kKeyModule); }

// No separator comes after a special key, after the last parameter or directly before the post
// style. DisplaySeparatorFollows leaves out that last condition.
bool SeparatorFollows(TextView key, bool isLast, TextView nextKey) {
  return !IsSpecialKey(key) && !isLast && !EqualsNoCase(nextKey, kKeyPostStyle);
}

bool DisplaySeparatorFollows(TextView key, bool isLast) { return !IsSpecialKey(key) && !isLast; }

// This is a range check, so a style added outside these two constants is refused until the range
// is widened.
bool IsKnownStyle(std::int32_t style) {
  return style >= CILF_STYLE_NORMAL && style <= CILF_STYLE_LIKE_DESCRIBED_FUNCT;
}

StyleLayout StyleLayoutOf(std::int32_t style) {
  switch (style) {
    case CILF_STYLE_LIKE_UP:
    case CILF_STYLE_LIKE_DESCRIBED_UP:
      return {true, u"(", std::nullopt, u")"};
    case CILF_STYLE_LIKE_ASSIGN:
      return {true, u"=", std::nullopt, std::nullopt};
    case CILF_STYLE_LIKE_ASSIGN_AGG:
      return {true, u"=", u"{", u"}"};
    case CILF_STYLE_LIKE_FUNCT:
    case CILF_STYLE_LIKE_DESCRIBED_FUNCT:
      return {true, u"=", u"(", u")"};
    // The normal style and unknown numbers get the default layout instead of an error.
    default:
      return {};
  }
}

TextView BoolText(bool value) { return value ? u"TRUE" : u"FALSE"; }

Text Quoted(TextView text) {
  Text out;
  out.reserve(text.size() + 2);
  out += kQuote;
  out += text;
  out += kQuote;
  return out;
}

Text NumberText(std::int64_t value) { return FromAscii(std::to_string(value)); }

// Leaves the outer brace open; the text appended after it must close it, as StaticFieldEntry does.
Text FieldEntryStart(std::int32_t fieldNumber) { return u"FIELD[" + NumberText(fieldNumber) + u"] {VALUE "; }

Text StaticFieldEntry(std::int32_t fieldNumber, TextView text, bool enable) {
  return FieldEntryStart(fieldNumber) + u"{STATIC: VALUE[] " + Quoted(text) + u"},ENABLE " + Text(BoolText(enable)) +
         u"}";
}

Text SeparatorFieldEntry(std::int32_t fieldNumber, TextView separator) {
  // The separator gets a trailing blank inside the quotes, and the entry has no ENABLE part.
  return FieldEntryStart(fieldNumber) + u"{STATIC: VALUE[] " + Quoted(Text(separator) + u" ") + u"}}";
}

Text DefaultFocusLine(std::int32_t fieldNumber) {
  // The number is written with its sign position: a blank for a
  // non-negative number.
  Text digits = NumberText(fieldNumber);
  return fieldNumber < 0 ? u"DEFFIELD " + digits : u"DEFFIELD  " + digits;
}

// Ends with the brace that closes an entry. Without a shortcut, enabled and not ASCII, it gives
// ",ENABLE TRUE,ASCII FALSE}".
Text FieldAttributes(TextView shortCut, bool enable, bool ascii) {
  Text out;
  if (!shortCut.empty()) out += u",SHORTCUT[] " + Quoted(shortCut);
  out += u",ENABLE ";
  out += BoolText(enable);
  out += u",ASCII ";
  out += BoolText(ascii);
  out += u'}';
  return out;
}

// Cuts at the first equals sign: "X = " gives "X", and a name without one is only trimmed.
Text AggregateEntryName(TextView shortName) {
  const auto equals = shortName.find(u'=');
  return TrimBlanks(equals == TextView::npos ? shortName : shortName.substr(0, equals));
}

// The value always counts, so the result is 1 to 3. It must agree with the numbering in
// CParam::AppendFormated.
std::int32_t ParamFieldCount(bool hasShortName, bool hasUnit) {
  return 1 + (hasShortName ? 1 : 0) + (hasUnit ? 1 : 0);
}

// An empty separator takes no field number at all.
bool SeparatorFieldFollows(TextView paramSeparator, TextView key, bool isLast, TextView nextKey) {
  return !paramSeparator.empty() && SeparatorFollows(key, isLast, nextKey);
}

Text MessagePrefix(TextView paramKey) { return u"PARAM " + ToUpper(paramKey); }

}  // namespace OrvaForm::InlineFormat
