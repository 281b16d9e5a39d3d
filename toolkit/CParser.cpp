#include "OrvaForm/CParser.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>

#include "OrvaForm/Error.h"
#include "toolkit/ToolkitText.h"

namespace OrvaForm {

namespace {

using toolkit::IsBlankOnly;
using toolkit::TrimView;

// Drops first separators from the front: while the trimmed text begins
// with the separator, the text becomes the trimmed text without it. A text
// that does not begin with the separator once trimmed keeps its blanks.
TextView StripLeadingSeparators(TextView text, TextView separator) {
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

  Text Next(TextView separator) {
    if (separator != separator_) {
      SkipSeparators();
      UseSeparator(separator);
    }
    SkipSeparators();
    if (pos_ >= text_.size()) return {};
    const std::size_t end = FindSeparator();
    const TextView token = text_.substr(pos_, end == TextView::npos ? TextView::npos : end - pos_);
    pos_ = end == TextView::npos ? text_.size() : end + separator_.size();
    return Text(token);
  }

 private:
  void UseSeparator(TextView separator) {
    separator_ = separator;
    searcher_.reset();
    if (separator_.size() >= 2) searcher_.emplace(separator_.begin(), separator_.end());
  }
  void SkipSeparators() {
    if (separator_.empty()) return;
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

}  // namespace

std::shared_ptr<TokenCollection> CParser::Parse(TextView strline, TextView strFirstSeperator,
                                                TextView strNextSeperator) {
  tokens_.reset();
  if (strFirstSeperator.empty()) return nullptr;
  firstSeparator_ = Text(strFirstSeperator);
  nextSeparator_ = IsBlankOnly(strNextSeperator) ? firstSeparator_ : Text(strNextSeperator);

  auto tokens = std::make_shared<TokenCollection>();
  TokenReader reader(StripLeadingSeparators(strline, firstSeparator_), firstSeparator_);
  for (Text token = reader.Next(firstSeparator_); !token.empty(); token = reader.Next(nextSeparator_))
    tokens->Add(std::move(token));
  tokens_ = std::move(tokens);
  return tokens_;
}

std::int16_t CParser::Count() const {
  const std::int32_t count = tokens_ ? tokens_->Count() : 0;
  if (count > std::numeric_limits<std::int16_t>::max())
    throw Error(ErrorCode::Overflow, "the last parse holds more tokens than a 16-bit count can tell");
  return static_cast<std::int16_t>(count);
}

Text CParser::Token(std::int16_t nIndex) const {
  if (!tokens_ || nIndex < 1 || nIndex > tokens_->Count()) return {};
  return tokens_->Item(nIndex);
}

}  // namespace OrvaForm
