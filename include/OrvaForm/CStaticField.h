#pragma once
// CStaticField: a fixed text that the operator cannot edit (keywords,
// brackets, short names, units and separators of an inline form).
//
//   auto f = Create<CStaticField>();
//   f->SetValue(u"(");            // returns ""; any one-line text without quotes is taken
//   f->GetFormated() == u"{STATIC: VALUE[] \"(\"},ENABLE TRUE}";
//
// It has no format, no short cut and no ASCII attribute. Description clause
// (InitByAggregat): DEFAULT[] (mandatory), e.g. {STATIC: DEFAULT[] "mm"}.

#include <memory>

#include "OrvaForm/CField.h"

namespace OrvaForm {

// A fixed text that the operator cannot edit.
class CStaticField : public CField {
 public:
  CStaticField() = default;
  Text TypeName() const override { return u"CStaticField"; }

  bool CField_Enable() const { return Enable(); }
  bool CField_EnableASCII() const { return EnableASCII(); }
  Text CField_ShortCut() const { return ShortCut(); }
  // Stores the text as given.
  void Value(TextView value) { value_ = Text(value); }
  Text Value() const { return value_; }
  Text CField_GetFormated() const { return GetFormated(); }
  // InitByAggregat() under the name of the CField interface.
  bool CField_InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                             const std::shared_ptr<TechHandler>& TechHandler,
                             const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
    return InitByAggregat(strline, cprmParent, TechHandler, MessageHandler, AppTitle);
  }
  Text CField_GetValue() const { return GetValue(); }
  Text CField_SetValue(TextView strValue) { return SetValue(strValue); }
  Text CField_GetDisplay() const { return GetDisplay(); }

  // CField. Enable and EnableASCII come from the parent; the short cut is
  // always "" and a written format is ignored.
  bool Enable() const override { return ParentEnable(); }
  bool EnableASCII() const override { return ParentEnableASCII(); }
  Text ShortCut() const override { return {}; }
  void Format(TextView) override {}
  Text Format() const override { return {}; }
  bool Visible() const override { return true; }
  // {STATIC: VALUE[] "value"},ENABLE TRUE|FALSE}.
  Text GetFormated() const override;
  Text GetValue() const override { return value_; }
  // Returns the value before the change; then takes the text, unless it
  // holds a character no form text can carry (InlineFormat::
  // UnwritableCharacter): then the value stays.
  Text SetValue(TextView strValue) override;
  Text GetDisplay() const override { return value_; }
  bool InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                      const std::shared_ptr<TechHandler>& TechHandler,
                      const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) override;
  void Parent(const std::shared_ptr<CParam>& cprmParent) override { SetParentLink(cprmParent); }
  Text SetDisplay(TextView strDisp) override { return SetValue(strDisp); }
  std::shared_ptr<CField> Clone() const override { return Create<CStaticField>(*this); }

 private:
  Text value_;
};

using CStaticFieldPtr = std::shared_ptr<CStaticField>;

}  // namespace OrvaForm
