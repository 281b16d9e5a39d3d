#pragma once
// The token reading of CParser::Parse as views into the text, for readers
// that only look at the tokens and need no collection of them.

#include <cstddef>
#include <functional>
#include <optional>

#include "OrvaForm/Text.h"
#include "toolkit/ToolkitText.h"

namespace OrvaForm::toolkit {

// Drops first separators from the front: while the trimmed text begins
// with the separator, the text becomes the trimmed text without it. A text
// that does not begin with the separator once trimmed keeps its blanks.
inline TextView StripLeadingSeparators(TextView text, TextView separator) {
  for (;;) {
    const TextView trimmed = TrimView(text);
    if (trimmed.substr(0, separator.size()) != separator) return text;
    text = trimmed.substr(separator.size());
  }
}

// Reads one token at a time from a text: separators at the current
// position are skipped, the token runs to the next separator (exclusive) or
// the end, and the position moves past it and that one separator. Beyond
// the end the token is "". A change of separator first skips separators of
// the old kind.
class TokenReader {
 public:
  TokenReader(TextView text, TextView separator) : text_(text) { UseSeparator(separator); }

  TextView Next(TextView separator) {
    if (!SameSeparator(separator)) {
      SkipSeparators();
      UseSeparator(separator);
    }
    SkipSeparators();
    if (pos_ >= text_.size()) return {};
    const std::size_t end = FindSeparator();
    const TextView token = text_.substr(pos_, end == TextView::npos ? TextView::npos : end - pos_);
    pos_ = end == TextView::npos ? text_.size() : end + separator_.size();
    return token;
  }

 private:
  void UseSeparator(TextView separator) {
    separator_ = separator;
    searcher_.reset();
    if (separator_.size() >= 2) searcher_.emplace(separator_.begin(), separator_.end());
  }
  // The same view as before (the usual case) needs no comparison of texts.
  bool SameSeparator(TextView separator) const {
    return (separator.data() == separator_.data() && separator.size() == separator_.size()) || separator == separator_;
  }
  void SkipSeparators() {
    if (separator_.empty()) return;
    if (separator_.size() == 1) {
      while (pos_ < text_.size() && text_[pos_] == separator_[0]) ++pos_;
      return;
    }
    while (text_.substr(pos_, separator_.size()) == separator_) pos_ += separator_.size();
  }
  std::size_t FindSeparator() const {
    if (separator_.empty()) return TextView::npos;
    if (!searcher_) return text_.find(separator_[0], pos_);
    const auto found = (*searcher_)(text_.begin() + static_cast<std::ptrdiff_t>(pos_), text_.end()).first;
    return found == text_.end() ? TextView::npos : static_cast<std::size_t>(found - text_.begin());
  }

  TextView text_;
  TextView separator_;
  std::size_t pos_ = 0;
  // Separators of several characters are searched in time linear in the text.
  std::optional<std::boyer_moore_searcher<TextView::const_iterator>> searcher_;
};

// Hands the tokens of text to visit(TextView) in their order, as
// CParser::Parse(text, firstSeparator, nextSeparator) collects them: the
// first token ends at firstSeparator, the others at nextSeparator (or at
// firstSeparator when nextSeparator is blank). False, and no token, for an
// empty firstSeparator.
template <class Visit>
bool ForEachToken(TextView text, TextView firstSeparator, TextView nextSeparator, Visit&& visit) {
  if (firstSeparator.empty()) return false;
  const TextView next = IsBlankOnly(nextSeparator) ? firstSeparator : nextSeparator;
  TokenReader reader(StripLeadingSeparators(text, firstSeparator), firstSeparator);
  for (TextView token = reader.Next(firstSeparator); !token.empty(); token = reader.Next(next)) visit(token);
  return true;
}

}  // namespace OrvaForm::toolkit
