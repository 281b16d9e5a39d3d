#include "OrvaForm/CParser.h"

#include <algorithm>
#include <limits>

#include "OrvaForm/Error.h"

namespace OrvaForm {

namespace {

TextView TrimView(TextView text) {
  const auto first = text.find_first_not_of(kBlank);
  if (first == TextView::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool IsBlankOnly(TextView text) { return text.find_first_not_of(kBlank) == TextView::npos; }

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

}  // namespace

CParser::TokenReader::TokenReader(const TokenReader& other)
    : text_(other.text_), pos_(other.pos_) {
  UseSeparator(other.separator_);
}

CParser::TokenReader& CParser::TokenReader::operator=(const TokenReader& other) {
  if (this != &other) {
    text_ = other.text_;
    pos_ = other.pos_;
    UseSeparator(other.separator_);
  }
  return *this;
}

void CParser::TokenReader::UseSeparator(TextView separator) {
  if (separator == separator_ && (separator_.size() < 2 || searcher_)) return;
  searcher_.reset();
  separator_ = Text(separator);
  if (separator_.size() >= 2) searcher_.emplace(separator_.cbegin(), separator_.cend());
}

bool CParser::TokenReader::SeparatorAt(std::size_t pos) const {
  return !separator_.empty() && text_.compare(pos, separator_.size(), separator_) == 0;
}

void CParser::TokenReader::SkipSeparators() {
  while (pos_ < text_.size() && SeparatorAt(pos_)) pos_ += separator_.size();
}

std::size_t CParser::TokenReader::FindSeparator(std::size_t from) const {
  if (separator_.empty()) return Text::npos;
  if (!searcher_) return text_.find(separator_[0], from);
  const auto begin = text_.cbegin() + static_cast<std::ptrdiff_t>(from);
  const auto found = (*searcher_)(begin, text_.cend()).first;
  return found == text_.cend() ? Text::npos : static_cast<std::size_t>(found - text_.cbegin());
}

Text CParser::TokenReader::Next(TextView text, TextView separator) {
  if (!text.empty()) {
    text_ = Text(text);
    pos_ = 0;
    UseSeparator(separator);
  } else {
    if (text_.empty()) return {};
    if (separator != separator_) {
      SkipSeparators();
      UseSeparator(separator);
    }
  }
  SkipSeparators();
  if (pos_ >= text_.size()) return {};
  const std::size_t end = FindSeparator(pos_);
  Text token;
  if (end == Text::npos) {
    token = text_.substr(pos_);
    pos_ = text_.size();
  } else {
    token = text_.substr(pos_, end - pos_);
    pos_ = end + separator_.size();
  }
  return token;
}

std::shared_ptr<TokenCollection> CParser::Parse(TextView strline, TextView strFirstSeperator,
                                                TextView strNextSeperator) {
  tokens_.reset();
  if (strFirstSeperator.empty()) return nullptr;
  firstSeparator_ = Text(strFirstSeperator);
  nextSeparator_ = IsBlankOnly(strNextSeperator) ? firstSeparator_ : Text(strNextSeperator);

  auto tokens = std::make_shared<TokenCollection>();
  const TextView text = StripLeadingSeparators(strline, firstSeparator_);
  for (Text token = reader_.Next(text, firstSeparator_); !token.empty(); token = reader_.Next({}, nextSeparator_))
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
