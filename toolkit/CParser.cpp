/*
 * Splits a line into tokens and keeps the latest result, which Count and Token then read.
 */
#include "OrvaForm/CParser.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>

#include "OrvaForm/Error.h"
#include "toolkit/TokenReader.h"
#include "toolkit/ToolkitText.h"

namespace OrvaForm {

namespace {

using toolkit::IsBlankOnly;

}  // namespace

std::shared_ptr<TokenCollection> CParser::Parse(TextView strline, TextView strFirstSeperator,
                                                TextView strNextSeperator) {
  // The last collection is filled again when no one else holds it: it keeps
  // the storage of its tokens.
  std::shared_ptr<TokenCollection> tokens = std::move(tokens_);
  // The move above has already emptied tokens_, so an empty first separator also drops the
  // previous result: Count then gives 0 and Token an empty text.
  if (strFirstSeperator.empty()) return nullptr;
  firstSeparator_.assign(strFirstSeperator);
  if (IsBlankOnly(strNextSeperator)) nextSeparator_ = firstSeparator_;
  else nextSeparator_.assign(strNextSeperator);

  // A count of 1 means only this function holds the collection. If a caller still keeps the last
  // result, a new one is made, so that the caller's tokens do not change.
  if (tokens && tokens.use_count() == 1) tokens->Clear();
  else tokens = std::make_shared<TokenCollection>();
  toolkit::ForEachToken(strline, firstSeparator_, nextSeparator_, [&](TextView token) { tokens->TryAdd(token); });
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
  // Positions start at 1; with three tokens, 0 and 4 both give an empty text.
  if (!tokens_ || nIndex < 1 || nIndex > tokens_->Count()) return {};
  return tokens_->Item(nIndex);
}

}  // namespace OrvaForm
