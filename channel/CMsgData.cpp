/*
 * Keeps the data of messages and dialogs: module and cause texts without their prefix, and lists
 * of parameters or answers, each a text paired with a flag. CMsgData and CDlgData leave the list
 * work to RecordList, which holds texts and flags in two parallel arrays under one shared count.
 * Append grows both arrays in steps and may leave spare elements at the end; reading an array
 * first cuts it back to the count, so the getters change the object.
 */
#include "OrvaForm/CMsgData.h"

#include <limits>
#include <string>
#include <type_traits>

#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

constexpr std::int32_t kGrowBy = 10;

// Module and cause texts lose a leading "ORVA", compared without regard to case.
Text WithoutOrvaPrefix(TextView value) {
  // Only one prefix goes: "orvaMill" becomes "Mill", "ORVA" alone becomes empty, and a text under
  // four characters is kept whole.
  if (value.size() >= 4 && ToUpper(value.substr(0, 4)) == u"ORVA") return Text(value.substr(4));
  return Text(value);
}

// Whether growing by ten at a time reaches index without passing the last
// index a 32-bit bound can hold.
template <class T>
bool CanReach(const BoundedArray<T>& array, std::int32_t index) {
  if (array.UBound() >= index) return true;
  // Rounds the missing distance up to whole steps: from upper bound 0 to index 11 gives (11 + 9) /
  // 10 = 2 steps, so bound 20. The sums are 64-bit because a bound near the 32-bit limit would
  // overflow before it could be compared.
  const std::int64_t steps = (static_cast<std::int64_t>(index) - array.UBound() + kGrowBy - 1) / kGrowBy;
  return array.UBound() + steps * kGrowBy <= std::numeric_limits<std::int32_t>::max();
}

// Grows the array by ten elements at a time until it reaches index.
template <class T>
void Reach(BoundedArray<T>& array, std::int32_t index) {
  while (array.UBound() < index) {
    for (std::int32_t i = 0; i < kGrowBy; ++i) array.Append(T{});
  }
}

// Cuts the array to count elements from its lower bound; with count 0 it
// becomes the single element 0 holding the empty value.
template <class T>
void Fit(BoundedArray<T>& array, std::int16_t count) {
  if (count == 0) {
    array = BoundedArray<T>(0, 0);
    return;
  }
  // With lower bound 0 and count 3 the last index is 2, so an array grown to 10 loses elements 3
  // to 10. An array shorter than count stays as it is.
  const std::int64_t last = static_cast<std::int64_t>(array.LBound()) + count - 1;
  if (array.UBound() > last) array.Redim(array.LBound(), static_cast<std::int32_t>(last));
}

// Demands the exact kind of each element. The copy keeps the source's bounds and is built apart,
// so a mismatch throws before the caller's old array is replaced.
template <class T>
BoundedArray<T> CopyOfVariantArray(const Variant& value, VariantKind kind, const char* what) {
  if (!value.IsArray()) throw Error(ErrorCode::TypeMismatch, std::string("an array of ") + what + " is required");
  const VariantArray& source = value.ToArray();
  BoundedArray<T> copy(source.LBound(), source.UBound());
  for (std::int32_t i = source.LBound(); i <= source.UBound(); ++i) {
    const Variant& element = source(i);
    if (element.Kind() != kind)
      throw Error(ErrorCode::TypeMismatch, std::string("every element must be one of ") + what);
    if constexpr (std::is_same_v<T, bool>) copy(i) = element.ToBool();
    else copy(i) = element.ToText();
  }
  return copy;
}

}  // namespace

namespace detail {

RecordList::RecordList() : texts_(0, 0), flags_(0, 0) {}

void RecordList::Append(TextView text, bool flag) {
  // The next index counts from the lower bound of the texts, not from zero: lower bound 1 with two
  // entries gives index 3.
  const std::int64_t index64 = static_cast<std::int64_t>(texts_.LBound()) + count_;
  if (index64 > std::numeric_limits<std::int32_t>::max())
    throw Error(ErrorCode::Overflow, "the parameter array cannot grow past its upper bound");
  const auto index = static_cast<std::int32_t>(index64);
  // Growth only adds at the upper end, so flags that start above this index could never reach it.
  if (index < flags_.LBound())
    throw Error(ErrorCode::SubscriptOutOfRange, "the flag array does not reach the next parameter index");
  // Both arrays are tested before either grows, so an overflow found here leaves both unchanged.
  if (!CanReach(texts_, index) || !CanReach(flags_, index))
    throw Error(ErrorCode::Overflow, "the parameter array cannot grow past its upper bound");
  // Each array is checked on its own: after only one of them was read (and
  // cut), the other may be the shorter one.
  Reach(texts_, index);
  Reach(flags_, index);
  texts_(index) = Text(text);
  flags_(index) = flag;
  if (count_ == std::numeric_limits<std::int16_t>::max()) throw Error(ErrorCode::Overflow, "more than 32767 entries");
  ++count_;
}

// Cuts the texts only; the flags keep their spare elements until Flags is read.
const TextArray& RecordList::Texts() {
  Fit(texts_, count_);
  return texts_;
}

const BoolArray& RecordList::Flags() {
  Fit(flags_, count_);
  return flags_;
}

void RecordList::Texts(const Variant& value) { texts_ = CopyOfVariantArray<Text>(value, VariantKind::Text, "texts"); }

// Leaves the count and the texts alone. The next Append still takes its index from the texts and
// grows these flags if they are too short.
void RecordList::Flags(const Variant& value) {
  flags_ = CopyOfVariantArray<bool>(value, VariantKind::Boolean, "booleans");
}

}  // namespace detail

Variant BoolArrayToVariant(const BoolArray& flags) {
  VariantArray values(flags.LBound(), flags.UBound());
  for (std::int32_t i = flags.LBound(); i <= flags.UBound(); ++i) values(i) = Variant(flags(i));
  return Variant(std::move(values));
}

BoolArray VariantToBoolArray(const Variant& value) {
  const VariantArray& source = value.ToArray();
  BoolArray flags(source.LBound(), source.UBound());
  for (std::int32_t i = source.LBound(); i <= source.UBound(); ++i) flags(i) = source(i).ToBool();
  return flags;
}

CMsgData::CMsgData() : time_(Create<TimeStamp>()) {}

void CMsgData::DBModule(TextView value) { dbModule_ = WithoutOrvaPrefix(value); }
void CMsgData::DBCause(TextView value) { dbCause_ = WithoutOrvaPrefix(value); }
// With a count of 0 the caller gets one empty text at index 0, not an array without elements.
Variant CMsgData::Params() { return Variant(params_.Texts()); }
void CMsgData::Params(const Variant& value) { params_.Texts(value); }
Variant CMsgData::DBParams() { return BoolArrayToVariant(params_.Flags()); }
void CMsgData::DBParams(const Variant& value) { params_.Flags(value); }
void CMsgData::AddParam(TextView strParam, bool bDBParam) { params_.Append(strParam, bDBParam); }

CDlgData::CDlgData() : time_(Create<TimeStamp>()) {}

void CDlgData::DBModule(TextView value) { dbModule_ = WithoutOrvaPrefix(value); }
void CDlgData::DBCause(TextView value) { dbCause_ = WithoutOrvaPrefix(value); }
Variant CDlgData::Params() { return Variant(params_.Texts()); }
void CDlgData::Params(const Variant& value) { params_.Texts(value); }
Variant CDlgData::DBParams() { return BoolArrayToVariant(params_.Flags()); }
void CDlgData::DBParams(const Variant& value) { params_.Flags(value); }
Variant CDlgData::Answers() { return Variant(answers_.Texts()); }
void CDlgData::Answers(const Variant& value) { answers_.Texts(value); }
Variant CDlgData::DBAnswers() { return BoolArrayToVariant(answers_.Flags()); }
void CDlgData::DBAnswers(const Variant& value) { answers_.Flags(value); }
void CDlgData::AddParam(TextView strParam, bool bDBParam) { params_.Append(strParam, bDBParam); }
void CDlgData::AddAnswer(TextView strAnswer, bool bDBAnswer) { answers_.Append(strAnswer, bDBAnswer); }

}  // namespace OrvaForm
