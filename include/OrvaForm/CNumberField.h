#pragma once
// CNumberField: a value field holding a 32-bit whole number, limited by an
// optional minimum and maximum. Step, format and the limit flag are carried
// for the host.
//
//   auto f = Create<CNumberField>();
//   f->Max(10);
//   f->Value(50);                 // stored limited: Value() == 10
//   f->SetValue(u"abc");          // returns "10", the value stays
//   f->SetValue(u"7");            // returns "10", the value becomes 7
//   f->GetFormated() == u"{NUMBER: VALUE 7, MAX 10,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}";
//
// Min and Max keep Min <= Max: a minimum above the maximum becomes the
// maximum and the other way round. The stored value is limited again on
// every read, so setting a bound later narrows what Value reads, and
// widening it brings the stored value back.
//
// Description clause (InitByAggregat), properties taken in this order, each
// optional: MIN, MAX, AUTOLIMIT, STEP, FORMAT[], DEFAULT, e.g.
//   {NUMBER: MIN 0, MAX 10, AUTOLIMIT TRUE, STEP 1, FORMAT[] "%d", DEFAULT 5}

#include <cstdint>
#include <memory>

#include "OrvaForm/CField.h"

namespace OrvaForm {

// A value field holding a 32-bit whole number within optional limits.
class CNumberField : public CField {
 public:
  CNumberField() = default;
  Text TypeName() const override { return u"CNumberField"; }

  // Format text for the host; "" is ignored. Never written into the clause.
  void CField_Format(TextView value) { Format(value); }
  Text CField_Format() const { return Format(); }
  // Stores the number limited by the bounds set now.
  void Value(std::int32_t value);
  // The stored number limited by the bounds set now.
  std::int32_t Value() const;
  // Sets the minimum; above a set maximum it becomes the maximum.
  void Min(std::int32_t value);
  std::int32_t Min() const { return min_; }
  // Limit flag for the host; the field's own limiting ignores it.
  void AutoLimit(bool value) { autoLimit_ = value; }
  bool AutoLimit() const { return autoLimit_; }
  // Sets the maximum; below a set minimum it becomes the minimum.
  void Max(std::int32_t value);
  std::int32_t Max() const { return max_; }
  // Step width for the editor; 0 or less is ignored.
  void Step(std::int32_t value);
  std::int32_t Step() const { return step_; }
  bool CField_Enable() const { return Enable(); }
  bool CField_EnableASCII() const { return EnableASCII(); }
  Text CField_GetFormated() const { return GetFormated(); }
  Text CField_GetValue() const { return GetValue(); }
  Text CField_SetValue(TextView strNewValue) { return SetValue(strNewValue); }
  Text CField_ShortCut() const { return ShortCut(); }
  // InitByAggregat() under the name of the CField interface.
  bool CField_InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                             const std::shared_ptr<TechHandler>& TechHandler,
                             const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
    return InitByAggregat(strline, cprmParent, TechHandler, MessageHandler, AppTitle);
  }
  Text CField_GetDisplay() const { return GetDisplay(); }

  // True once a minimum, maximum, step or format was given.
  bool MinSet() const { return minSet_; }
  // Whether a clause gave MAX[], STEP[] and FORMAT[].
  bool MaxSet() const { return maxSet_; }
  bool StepSet() const { return stepSet_; }      // whether a clause gave STEP[]
  bool FormatSet() const { return formatSet_; }  // whether a clause gave FORMAT[]

  // CField. Enable, EnableASCII and ShortCut come from the parent.
  bool Enable() const override { return ParentEnable(); }
  bool EnableASCII() const override { return ParentEnableASCII(); }
  Text ShortCut() const override { return ParentShortCut(); }
  void Format(TextView value) override;
  Text Format() const override { return format_; }
  bool Visible() const override { return true; }
  // {NUMBER: VALUE v[, MIN m][, MAX m][, STEP s],LIMIT TRUE|FALSE} and the
  // shared attributes.
  Text GetFormated() const override;
  // Decimal digits of Value, "-" in front when negative.
  Text GetValue() const override;
  // Returns the code value before the change; takes the number when
  // CTools.Str2Long finds one, otherwise the value stays.
  Text SetValue(TextView strNewValue) override;
  Text GetDisplay() const override { return GetValue(); }
  bool InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                      const std::shared_ptr<TechHandler>& TechHandler,
                      const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) override;
  void Parent(const std::shared_ptr<CParam>& cprmParent) override { SetParentLink(cprmParent); }
  Text SetDisplay(TextView strDisp) override { return SetValue(strDisp); }
  std::shared_ptr<CField> Clone() const override { return Create<CNumberField>(*this); }

 private:
  std::int32_t Limited(std::int32_t value) const;
  void Reset();

  bool minSet_ = false;
  bool maxSet_ = false;
  bool stepSet_ = false;
  bool formatSet_ = false;
  std::int32_t value_ = 0;
  std::int32_t min_ = 0;
  std::int32_t max_ = 0;
  std::int32_t step_ = 0;
  Text format_;
  bool autoLimit_ = true;
};

using CNumberFieldPtr = std::shared_ptr<CNumberField>;

}  // namespace OrvaForm
