#pragma once
// CMOXKey: the fixed tables of the robot language's reserved words and
// operators. Internal to the library; CTools forwards its keyword tests here.
//
//   std::int16_t type = 0;
//   SharedMOXKey().IsMOXToken(u"e6pos", type);   // true, type == 6 (STYP)
//   SharedMOXKey().IsMOXOperator(u"==", type);   // true, type == 3 (CMP_OP)
//   SharedMOXKey().IsMOXOperator(u"=", type);    // false, type stays 3
//
// Lookups upper-case the whole text and compare it with the table's keys;
// nothing is trimmed and prefixes do not match.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "OrvaForm/MoxTypes.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

class CMOXKey {
 public:
  CMOXKey();

  // True when sz (any value convertible to text) is an operator; nType then
  // receives its MOX_OP_TYPE. Not found, or no text: false, nType unchanged.
  bool IsMOXOperator(const Variant& sz, std::int16_t& nType) const noexcept;
  // True when sz is a reserved word; nType then receives its MOX_TOKEN_TYPE.
  // Not found: false, nType unchanged.
  bool IsMOXToken(TextView sz, std::int16_t& nType) const noexcept;

  std::size_t TokenCount() const noexcept { return tokens_.size(); }
  std::size_t OperatorCount() const noexcept { return operators_.size(); }

 private:
  using Table = std::unordered_map<Text, std::int16_t>;
  static bool Lookup(const Table& table, std::size_t longestKey, TextView sz, std::int16_t& nType) noexcept;

  Table tokens_;
  Table operators_;
  std::size_t longestToken_ = 0;
  std::size_t longestOperator_ = 0;
};

// The library's shared keyword tables, filled on first use and kept for the
// life of the process.
const CMOXKey& SharedMOXKey();

}  // namespace OrvaForm
