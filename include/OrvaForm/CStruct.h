#pragma once
// CStruct: one structure value of the robot language, read from and written
// back to its aggregate text: an optional type name and an ordered list of
// named components whose values are kept as written.
//
//   auto s = Create<CStruct>();
//   s->Init(u"{E6POS: X 1.5, Y 2}") == true;
//   Text type;  s->GetType(type);            // u"E6POS"
//   Text x;     s->ShowVar(u"x", x);         // u"1.5" (names without regard to case)
//   s->GetAggregat() == u"{E6POS: X 1.5, Y 2}";
//   s->GetAggregat(false) == u"{X 1.5, Y 2}";
//   s->SetVar(u"{Y 7}");                     // Y becomes "7"; always returns false
//
// Aggregate format: "{" [type ":"] name blank value {"," name blank value} "}";
// a value runs to the next comma outside braces and double quotes, so nested
// aggregates and quoted texts may hold commas.

#include <cstdint>
#include <memory>

#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// One structure value of the robot language and its aggregate text.
class CStruct : public Object {
 public:
  CStruct() = default;

  Text TypeName() const override { return u"CStruct"; }

  // Replaces the whole content by the aggregate strString. False for "",
  // for a text that is no aggregate, for "{}", for unbalanced braces, for a
  // component without a blank between name and value, and for a name given
  // twice; components read before such a failure stay. Never throws.
  bool Init(TextView strString);

  // The type name into strType and true when the value has one; false and
  // strType untouched otherwise.
  bool GetType(Text& strType) const;

  // A new collection of the component names, in order.
  KeyedCollection<Text> Items() const;

  // The value of the component strVar (any case) into strErg. A name with
  // "[]" after its first character is a character array: its value loses
  // blanks and enclosing quotes, and a value without quotes gives false.
  // A missing component gives "" and false. Never throws.
  bool ShowVar(TextView strVar, Text& strErg) const;

  // Writes the values of an aggregate such as "{Y 7}" into components that
  // exist already (a type prefix sets the type); adds nothing. The text is
  // taken from after its first "{" up to its first "}", so nested
  // aggregates cannot be written; quoted values may hold ":" and ",".
  // Returns false in every case; never throws.
  bool SetVar(TextView strString);

  // The aggregate text, with the type when bWithType and there is one, each
  // value rounded to 2 decimals when bRoundFloats and it is a number. ""
  // when there is neither a type written nor a component. Rounding a number
  // text beyond the double range ("9E999") is an Overflow error.
  Text GetAggregat(bool bWithType = true, bool bRoundFloats = false) const;

  // Removes the component at 1-based position nItem; a position outside
  // 1..count is a SubscriptOutOfRange error and changes nothing.
  void RemoveItems(std::int32_t nItem);

 private:
  void Clear();
  TextView ReadTypePrefix(TextView first, bool insideEndsWithColon);
  bool ReadComponent(TextView part);

  bool hasType_ = false;
  Text type_;
  KeyedCollection<Text> components_;  // the values, keyed by their names
};

}  // namespace OrvaForm
