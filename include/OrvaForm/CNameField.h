#pragma once
// CNameField: a value field holding a name of the robot language, with a
// prefix that stands in front of it when it is declared and a proposal of
// the next name that is not declared yet. A text that is no valid name puts
// the Default in place.
//
//   auto f = Create<CNameField>();
//   f->Value(u"  P1 ");           // stored trimmed: "P1"
//   f->SetValue(u"1P");           // returns "P1"; no valid name: the value becomes "DEFAULT"
//   f->Value(u"P1");
//   f->SetNextValue(host);        // asks the host for P2, P3, ... and takes the first undeclared
//   f->GetFormated() == u"{NAME: VALUE[] \"P2\"},ENABLE TRUE,ASCII TRUE}";   // when P2 is free
//
// Description clause (InitByAggregat), properties taken in this order:
// FORMAT[] and PREFIX[] (optional), DEFAULT[] (mandatory; becomes Default
// and value), e.g.
//   {NAME: FORMAT[] "%s", PREFIX[] "X", DEFAULT[] "P1"}

#include <memory>

#include "OrvaForm/CField.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

// A value field holding a name of the robot language.
class CNameField : public CField {
 public:
  CNameField() = default;
  Text TypeName() const override { return u"CNameField"; }

  // Text in front of the name when it is declared; not part of Value.
  Text Prefix() const { return prefix_; }
  void Prefix(TextView value) { prefix_ = Text(value); }
  // Format text for the host; "" is ignored. Never written into the clause.
  void CField_Format(TextView value) { Format(value); }
  Text CField_Format() const { return Format(); }
  // Stores the text trimmed of blanks at both ends, unchecked.
  void Value(TextView value) { value_ = TrimBlanks(value); }
  Text Value() const { return value_; }
  Text CField_GetFormated() const { return GetFormated(); }
  bool CField_Enable() const { return Enable(); }
  bool CField_EnableASCII() const { return EnableASCII(); }
  Text CField_GetValue() const { return GetValue(); }
  // Proposes the next undeclared name: counts the number at the right end of
  // strValue (or of the value when strValue is missing) up, at most to 24
  // characters, and asks the host whether Prefix + name is declared, until
  // it is not, Prefix + name is longer than 23 characters, or the text has
  // no number to count up. With bCheck false it counts up once and does not
  // ask. The result is set through SetValue. A failing host fails the call
  // and sets nothing.
  void SetNextValue(const std::shared_ptr<TechHandler>& TechHandler, const Variant& strValue = Variant(),
                    const Variant& bCheck = Variant());
  Text CField_SetValue(TextView strNewValue) { return SetValue(strNewValue); }
  Text CField_GetDisplay() const { return GetDisplay(); }
  // InitByAggregat() under the name of the CField interface.
  bool CField_InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                             const std::shared_ptr<TechHandler>& TechHandler,
                             const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) {
    return InitByAggregat(strline, cprmParent, TechHandler, MessageHandler, AppTitle);
  }

  // The fall-back value of SetValue: "DEFAULT" until a clause gives
  // DEFAULT[].
  Text Default() const { return default_; }
  // Whether a clause gave FORMAT[].
  bool FormatSet() const { return formatSet_; }

  // CField. Enable, EnableASCII and ShortCut come from the parent.
  bool Enable() const override { return ParentEnable(); }
  bool EnableASCII() const override { return ParentEnableASCII(); }
  Text ShortCut() const override { return ParentShortCut(); }
  void Format(TextView value) override;
  Text Format() const override { return formatSet_ ? format_ : Text(); }
  bool Visible() const override { return true; }
  // {NAME: VALUE[] "name"} and the shared attributes; the prefix is not
  // written.
  Text GetFormated() const override;
  Text GetValue() const override { return value_; }
  // Returns the value before the change; then takes the text when
  // CTools.IsValidMOXName accepts it, otherwise the Default. An empty or
  // blank text fails to the caller and changes nothing. A text with a
  // double quote, ";" or a control character (InlineFormat::
  // UnwritableCharacter) is refused whatever the name check says: the value
  // stays.
  Text SetValue(TextView strNewValue) override;
  Text GetDisplay() const override { return value_; }
  bool InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                      const std::shared_ptr<TechHandler>& TechHandler,
                      const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) override;
  void Parent(const std::shared_ptr<CParam>& cprmParent) override { SetParentLink(cprmParent); }
  Text SetDisplay(TextView strDisp) override { return SetValue(strDisp); }
  std::shared_ptr<CField> Clone() const override { return Create<CNameField>(*this); }

 private:
  void Reset();

  bool formatSet_ = false;
  Text format_;
  Text prefix_;
  Text default_ = u"DEFAULT";
  Text value_;
};

using CNameFieldPtr = std::shared_ptr<CNameField>;

}  // namespace OrvaForm
