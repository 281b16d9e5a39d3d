#pragma once
// Small text helpers shared by the toolkit's sources.

#include "OrvaForm/Text.h"

namespace OrvaForm::toolkit {

inline bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

inline bool IsBlankOnly(TextView text) { return text.find_first_not_of(kBlank) == TextView::npos; }

// The text without U+0020 blanks at both ends, as a view into text.
inline TextView TrimView(TextView text) {
  const auto first = text.find_first_not_of(kBlank);
  if (first == TextView::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

inline bool Contains(TextView set, char16_t c) { return set.find(c) != TextView::npos; }

}  // namespace OrvaForm::toolkit
