#pragma once
// CFreeField: a value field holding free text, such as a comment. A text
// that is no valid comment of the robot language puts the Default in place.
//
//   auto f = Create<CFreeField>();
//   f->SetValue(u"hello");        // returns "" (the value before)
//   f->SetValue(u"a§b");          // returns "hello"; no valid comment: the value becomes " "
//   f->Value(u"LINE9");
//   f->SetNextValue();            // LINE10
//   f->GetFormated() == u"{FREE: VALUE[] \"LINE10\"},ENABLE TRUE,ASCII TRUE}";
//
// Description clause (InitByAggregat), properties taken in this order, each
// optional: DEFAULT[] (becomes Default and value), FORMAT[], e.g.
//   {FREE: DEFAULT[] "abc", FORMAT[] "%s"}

#include <memory>

#include "OrvaForm/CField.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

// A value field holding free text, such as a comment.
class CFreeField : public CField {
 public:
  CFreeField() = default;
  Text TypeName() const override { return u"CFreeField"; }

  // Format text for the host; "" is ignored. Never written into the clause.
  void CField_Format(TextView value) { Format(value); }
  Text CField_Format() const { return Format(); }
  // Stores the text as given, unchecked.
  void Value(TextView value) { value_ = Text(value); }
  Text Value() const { return value_; }
  Text CField_GetFormated() const { return GetFormated(); }
  bool CField_Enable() const { return Enable(); }
  bool CField_EnableASCII() const { return EnableASCII(); }
  Text CField_GetValue() const { return GetValue(); }
  Text CField_SetValue(TextView strValue) { return SetValue(strValue); }
  // Counts the number at the right end of strValue (or of the value when
  // strValue is missing) up by one, without length limit, and sets the
  // result through SetValue; a text without digits stays as it is. bCheck
  // is not used.
  void SetNextValue(const Variant& strValue = Variant(), const Variant& bCheck = Variant());
  Text CField_GetDisplay() const { return GetDisplay(); }

  // The fall-back value of SetValue: " " until a clause gives DEFAULT[].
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
  // {FREE: VALUE[] "value"} and the shared attributes.
  Text GetFormated() const override;
  Text GetValue() const override { return value_; }
  // Returns the value before the change; then takes the text when
  // CTools.IsValidMOXComment accepts it, otherwise the Default. A text with
  // a double quote or a control character (InlineFormat::
  // UnwritableCharacter) is refused: the value stays.
  Text SetValue(TextView strValue) override;
  Text GetDisplay() const override { return value_; }
  bool InitByAggregat(TextView strline, const std::shared_ptr<CParam>& cprmParent,
                      const std::shared_ptr<TechHandler>& TechHandler,
                      const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle) override;
  void Parent(const std::shared_ptr<CParam>& cprmParent) override { SetParentLink(cprmParent); }
  Text SetDisplay(TextView strDisp) override { return SetValue(strDisp); }
  std::shared_ptr<CField> Clone() const override { return Create<CFreeField>(*this); }

 private:
  void Reset();

  Text value_;
  Text format_;
  bool formatSet_ = false;
  Text default_ = u" ";
};

using CFreeFieldPtr = std::shared_ptr<CFreeField>;

}  // namespace OrvaForm
