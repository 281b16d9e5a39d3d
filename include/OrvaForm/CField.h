#pragma once
// CField: the interface of every value field of a parameter. A field holds
// the parameter's value, converts it between its stored form, the code value
// written into the program line and the display text, limits it, reads its
// settings from a field description clause and writes its type clause into
// the form description.
//
//   std::shared_ptr<CField> field = Create<CNumberField>();
//   field->SetValue(u"12");        // returns the previous code value "0"
//   field->GetValue() == u"12";
//   field->GetFormated() == u"{NUMBER: VALUE 12,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}";
//
// A bare CField does nothing: Enable, EnableASCII, Visible and
// InitByAggregat yield false; the texts yield ""; writing Format or Parent
// has no effect.
//
// Parent. A field refers back to its parameter without owning it (the
// parameter owns the field). Without a parent, or once the parameter is
// gone, Enable and EnableASCII are true and ShortCut is "". Of the parent
// a field reads only Key, EnableResult, EnableASCII and ShortCut.

#include <memory>

#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

class CMessageQueue;
class CParam;
class TechHandler;

// The interface of every value field of a parameter.
class CField : public Object {
 public:
  CField() = default;
  ~CField() override = default;
  Text TypeName() const override { return u"CField"; }

  // 1. The field may be edited now.
  virtual bool Enable() const;
  // 2. The field may be edited with the alphanumeric keyboard.
  virtual bool EnableASCII() const;
  // 3. The parameter's short cut.
  virtual Text ShortCut() const;
  // 4. Sets the format text for the host; "" is ignored by the fields that
  // keep a format.
  virtual void Format(TextView value);
  // 5. The format text.
  virtual Text Format() const;
  // 6. The field is shown in the form.
  virtual bool Visible() const;
  // 7. The type clause with its attributes and the "}" that closes the
  // "{VALUE " written by the parameter. Failures of the parent pass on.
  virtual Text GetFormated() const;
  // 8. The code value written into the program line.
  virtual Text GetValue() const;
  // 9. Returns the code value before the change, then takes strValue when
  // the field accepts it (what happens otherwise is the field's rule).
  virtual Text SetValue(TextView strValue);
  // 10. The text shown to the operator.
  virtual Text GetDisplay() const;
  // 11. Resets the field, makes cprmParent its parent and reads the
  // description clause strValue. True when the whole clause was read; the
  // first problem queues one message through MessageHandler (module
  // AppTitle) and gives false, keeping what was read before it. Never
  // throws.
  virtual bool InitByAggregat(TextView strValue, const std::shared_ptr<CParam>& cprmParent,
                              const std::shared_ptr<TechHandler>& TechHandler,
                              const std::shared_ptr<CMessageQueue>& MessageHandler, TextView AppTitle);
  // 12. Sets the owning parameter (none clears the link).
  virtual void Parent(const std::shared_ptr<CParam>& cprmParent);
  // 13. Takes a text as entered by the operator; the fields treat it as
  // SetValue does and return the same.
  virtual Text SetDisplay(TextView strDisp);

  // An independent field with the same state and the same parent; the
  // parameter's Copy then sets the copy's parent.
  virtual std::shared_ptr<CField> Clone() const;

 protected:
  // Copies for Clone; the copy has no parent until one is set.
  CField(const CField&) = default;
  CField& operator=(const CField&) = default;  // as the copy

  // For the field classes: the parent link and the attributes taken from it.
  // Without a parent (or once it is gone) ParentEnable and ParentEnableASCII
  // give true, ParentShortCut and ParentKey "". Failures of the parent pass on.
  void SetParentLink(const std::shared_ptr<CParam>& cprmParent) { parent_ = cprmParent; }
  // The parent parameter; none without one or once it is gone.
  std::shared_ptr<CParam> ParentParam() const { return parent_.lock(); }
  // The parent's Enabled; true without a parent.
  bool ParentEnable() const;
  // The parent's EnableASCII; true without a parent.
  bool ParentEnableASCII() const;
  // The parent's short cut; "" without a parent.
  Text ParentShortCut() const;
  // The parent's key, upper case.
  Text ParentKey() const;

 private:
  std::weak_ptr<CParam> parent_;
};

using CFieldPtr = std::shared_ptr<CField>;

}  // namespace OrvaForm
