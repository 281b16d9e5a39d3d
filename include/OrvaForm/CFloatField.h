#pragma once
// CFloatField: a value field holding a real number, limited by an optional
// minimum and maximum. Step, format and the limit flag are carried for the
// host. Code value and display text use "." as decimal point.
//
//   auto f = Create<CFloatField>();
//   f->Min(0.5);
//   f->Format(u"%.2f");
//   f->SetValue(u"0.25");         // returns "0.5" (0 limited); 0.25 is stored, 0.5 is read
//   f->GetFormated() == u"{FLOAT: VALUE 0.5, MIN 0.5, FORMAT[] \"%.2f\",LIMIT TRUE},ENABLE TRUE,ASCII TRUE}";
//
// The bounds follow the same rules as CNumberField's.
//
// Description clause (InitByAggregat), properties taken in this order, each
// optional: DEFAULT, MIN, MAX, STEP, AUTOLIMIT, FORMAT[], e.g.
//   {REAL: DEFAULT 1.5, MIN 0, MAX 10.5, STEP 0.5, AUTOLIMIT FALSE, FORMAT[] "%.1f"}
// DEFAULT is stored before the bounds are known; reading Value limits it.

#include <memory>

#include "OrvaForm/CField.h"

namespace OrvaForm {

// A value field holding a real number within optional limits.
class CFloatField : public CField {
 public:
  CFloatField() = default;
  Text TypeName() const override { return u"CFloatField"; }

  // Stores the number limited by the bounds set now.
  void Value(double value);
  // The stored number limited by the bounds set now.
  double Value() const;
  // Sets the minimum; above a set maximum it becomes the maximum.
  void Min(double value);
  double Min() const { return min_; }
  // Limit flag for the host; the field's own limiting ignores it.
  void AutoLimit(bool value) { autoLimit_ = value; }
  bool AutoLimit() const { return autoLimit_; }
  // Sets the maximum; below a set minimum it becomes the minimum.
  void Max(double value);
  double Max() const { return max_; }
  // Step width for the editor; 0 or less is ignored.
  void Step(double value);
  double Step() const { return step_; }
  // Format text for the host; "" is ignored.
  void CField_Format(TextView value) { Format(value); }
  Text CField_Format() const { return Format(); }
  Text CField_GetFormated() const { return GetFormated(); }
  Text CField_GetValue() const { return GetValue(); }
  Text CField_SetValue(TextView strValue) { return SetValue(strValue); }
  Text CField_GetDisplay() const { return GetDisplay(); }
  // InitByAggregat() under the name of the CField interface.
  bool CField_InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                             const std::shared_ptr<TechHandler>& TechHandler,
                             const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
    return InitByAggregat(strline, cprmParent, TechHandler, MessageHandler, AppTitle);
  }
  Text CField_ShortCut() const { return ShortCut(); }
  bool CField_Enable() const { return Enable(); }
  bool CField_EnableASCII() const { return EnableASCII(); }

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
  // {FLOAT: VALUE v[, MIN m][, MAX m][, STEP s][, FORMAT[] "f"],LIMIT
  // TRUE|FALSE} and the shared attributes.
  Text GetFormated() const override;
  // CTools.Float2Str of Value.
  Text GetValue() const override;
  // Returns the code value before the change; takes the number when
  // CTools.Str2Double finds one, otherwise the value stays. A number out of
  // the double range inside the text fails to the caller.
  Text SetValue(TextView strValue) override;
  Text GetDisplay() const override { return GetValue(); }
  bool InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                      const std::shared_ptr<TechHandler>& TechHandler,
                      const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) override;
  void Parent(const std::shared_ptr<CParam>& cprmParent) override { SetParentLink(cprmParent); }
  Text SetDisplay(TextView strDisp) override { return SetValue(strDisp); }
  std::shared_ptr<CField> Clone() const override { return Create<CFloatField>(*this); }

 private:
  double Limited(double value) const;
  void Reset();

  bool minSet_ = false;
  bool maxSet_ = false;
  bool stepSet_ = false;
  bool formatSet_ = false;
  double value_ = 0.0;
  double min_ = 0.0;
  double max_ = 0.0;
  double step_ = 0.0;
  Text format_;
  bool autoLimit_ = true;
};

using CFloatFieldPtr = std::shared_ptr<CFloatField>;

}  // namespace OrvaForm
