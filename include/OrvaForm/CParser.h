#pragma once
// CParser: splits a text into tokens at separators.
//
// One separator ends the first token, another (by default the same) ends all
// later ones. Runs of separators count as one, a separator at either end adds
// nothing, so tokens are never empty; tokens are not trimmed.
//
//   auto p = Create<CParser>();
//   p->Parse(u"A.B.C", u".");              // "A", "B", "C"
//   p->Parse(u"..A..B.", u".");            // "A", "B"
//   p->Parse(u"a, b", u",");               // "a", " b"
//   p->Parse(u"PTP P1 X2", u" ", u",");    // "PTP", "P1 X2"
//   p->Count() == 2;  p->Token(2) == u"P1 X2";  p->Token(3) == u"";
//   p->Parse(u"A", u"") == nullptr;        // no separator: no tokens at all
//
// The instance keeps the tokens of its last Parse until the next one. A
// collection returned earlier is not touched by a later Parse.

#include <cstdint>
#include <memory>

#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// The tokens of one parse, 1-based, stored without keys.
using TokenCollection = KeyedCollection<Text>;

// Splits a text into tokens at separators.
class CParser : public Object {
 public:
  CParser() = default;

  Text TypeName() const override { return u"CParser"; }

  // Splits strline; returns the token collection, or null (and no tokens)
  // when strFirstSeperator is "". A strNextSeperator of blanks only means
  // "the first separator for all tokens". Never fails.
  std::shared_ptr<TokenCollection> Parse(TextView strline, TextView strFirstSeperator = u" ",
                                         TextView strNextSeperator = u" ");

  // Number of tokens of the last parse, 0 when there are none; more than
  // 32767 tokens is an Overflow error (Tokens() still holds them all).
  std::int16_t Count() const;

  // The token at 1-based nIndex, "" when nIndex is below 1 or above Count().
  Text Token(std::int16_t nIndex) const;

  // The collection of the last parse, null when there is none.
  std::shared_ptr<const TokenCollection> Tokens() const { return tokens_; }

 private:
  std::shared_ptr<TokenCollection> tokens_;
  Text firstSeparator_ = u" ";
  Text nextSeparator_ = u" ";
};

}  // namespace OrvaForm
