#pragma once
// CInlineForm: the model of the structured parameter form of one program
// line: key and keyword, the ordered parameter list, the folds, the layout
// style, the parameter separator and the default focus; and the texts the
// form writes and reads.
//
//   auto form = Create<CInlineForm>();
//   form->Init(u"SETVAL", u"SETVAL", u"", u"", 1, u",");   // creates "%V"
//   form->Style(CILF_STYLE_LIKE_UP);
//   auto a = Create<CParam>();
//   a->InitAsFree(u"A", u"10", u"", u"Amount", u"A=", u"", u"mm");
//   auto b = Create<CParam>();
//   b->InitAsStatic(u"B", u"X1");
//   form->Add(a);  form->Add(b);
//   form->GetFormated();            // "{INLINEFORM: \r" ... "DEFFIELD  5\r}"
//   form->GetValue() == u"SETVAL(10,X1)";
//   form->GetParamDescr() == u"A[mm],";
//   form->SetParams(u"SETVAL(20,Y)");     // A = 20, B = Y
//   form->SetValue(u"%P 5:30, 8:Z");      // field 8 is B's value, 5 is A's
//
// Texts:
//   GetFormated    the form description for the host: every display field
//                  of the visible parameters, numbered from 1, and the
//                  number of the field with the default focus. Its first
//                  call enters the style parameters into the list.
//   GetValue       the program line of a styled form (all parameters).
//   GetDisplay     the display line.
//   GetParamDescr  the parameter descriptions ("A[mm],").
//   SetParams      reads a program line (styled form without folds, by
//                  values) or a display line (normal style or a form with
//                  folds, by display texts) back into the parameters.
//   SetValue       takes the host's value list "%P n:value, ...", n being
//                  the display-field number of a parameter's value field.
//
// Ownership: the form owns its parameters and folds; the fields of its
// parameters refer back to their parameters, and Delete (also run when the
// form is released) clears those links. Parent, OnOpen, OnAccept and
// OnTouchUp are plain references kept for the caller; Delete clears all of
// them but OnOpen.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/InlineFormFormat.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

class CListField;

// What an enclosing object offers a form as its Parent: a file name and
// the lookup of parameters the form itself lacks. CInlineForm is one.
class IInlineFormParent {
 public:
  virtual ~IInlineFormParent() = default;
  // The file the enclosing object stands for.
  virtual Text FileName() const = 0;
  // The parameter at a position (a number) or under a key (a text); none
  // when there is none.
  virtual CParamPtr param(const Variant& Key, bool bOnlyLocal = false) const = 0;
};

// The model of the parameter form of one program line.
class CInlineForm : public Object, public IInlineFormParent {
 public:
  CInlineForm();
  // Runs Delete; never fails.
  ~CInlineForm() override;
  CInlineForm(const CInlineForm&) = delete;
  CInlineForm& operator=(const CInlineForm&) = delete;
  Text TypeName() const override { return u"CInlineForm"; }

  // ---- Set-up -------------------------------------------------------------

  // ParamSeparator, Key, KeyWord, SKB, ModSKB and DefFocus in this order.
  // Failures pass to the caller.
  void Init(TextView strKey, TextView strKeyWord = u"", TextView strSKB = u"", TextView strModSKB = u"",
            std::int16_t nDefFocus = 1, TextView strParamSeparator = u"");
  // Separator between parameter values; "" (the default) writes none.
  void ParamSeparator(TextView value) { paramSeparator_ = Text(value); }
  Text ParamSeparator() const { return paramSeparator_; }
  // Stores the key; first creates the keyword parameter "%V" (value: the
  // key) when neither the form nor its parent has one. Failures pass on; a
  // text with a double quote or a control character, which the form's texts
  // cannot carry, fails with Error(InvalidArgument) and changes nothing.
  void Key(TextView value);
  Text Key() const { return key_; }
  // Sets the value of "%V" upper-cased, or creates "%V" with the text as
  // given when there is none; "" is ignored. Failures pass on; a text the
  // form's texts cannot carry fails as for Key.
  void KeyWord(TextView value);
  // The value of "%V" (the parent's when the form has none); "" without.
  Text KeyWord() const;
  // A CILF_STYLE value: makes the style parameters the style uses and drops
  // the others; CILF_STYLE_NORMAL and unknown values leave them. Style
  // parameters already entered into the list stay there. Failures pass on.
  void Style(std::int32_t s);
  std::int32_t Style() const { return style_; }
  // Kept for the caller.
  void SKB(TextView value) { skb_ = Text(value); }
  Text SKB() const { return skb_; }
  // Kept for the caller.
  void ModSKB(TextView value) { modSkb_ = Text(value); }
  Text ModSKB() const { return modSkb_; }
  // Kept for the caller (Copy carries it over); "" is ignored.
  void MenuItem(TextView value);
  // List position from which the default focus is searched. Reading before
  // it was ever written fails with Error(InvalidArgument).
  std::int16_t DefFocus() const;
  void DefFocus(std::int16_t value);
  // Puts DefFocus on a parameter: a number (or a numeric text) selects by
  // position, a text by key. Returns the parameter, or none (DefFocus
  // unchanged) when there is none. Never fails.
  CParamPtr SetDefFocusOn(const Variant& vKey);

  // The enclosing object; FileName and param consult it when it offers
  // IInlineFormParent.
  void Parent(ObjectPtr value) { parent_ = std::move(value); }
  ObjectPtr Parent() const { return parent_; }
  // The parent's file name; "" without a parent. Failures of the parent
  // pass on.
  Text FileName() const override;
  // Kept for the caller.
  void OnOpen(ObjectPtr value) { onOpen_ = std::move(value); }
  ObjectPtr OnOpen() const { return onOpen_; }
  // Kept for the caller.
  void OnAccept(ObjectPtr value) { onAccept_ = std::move(value); }
  ObjectPtr OnAccept() const { return onAccept_; }
  // Kept for the caller.
  void OnTouchUp(ObjectPtr value) { onTouchUp_ = std::move(value); }
  ObjectPtr OnTouchUp() const { return onTouchUp_; }

  // ---- Parameters and folds ----------------------------------------------

  // Files a CParam in the parameter list or a CFold in the fold list, under
  // its key upper-cased when it has one: appended when nBefore is 0 or
  // beyond the end, else before position nBefore. False (nothing added) for
  // any other object, a key already present or a position below 0.
  bool Add(const ObjectPtr& myObject, std::int16_t nBefore = 0);
  // Removes the first entry that is this very object and clears the
  // caller's reference. False (reference kept) when it is not there.
  bool Remove(ObjectPtr& myObject);
  // As Remove above, for a reference to a parameter or fold.
  template <class T>
  bool Remove(std::shared_ptr<T>& myObject) {
    ObjectPtr object = myObject;
    if (!Remove(object)) return false;
    myObject.reset();
    return true;
  }
  // Number of parameters, the reserved ones included.
  std::int16_t Count() const;
  // Number of folds.
  std::int16_t FoldCount() const;
  // The parameter at a position (a number) or under a key (a text, without
  // regard to case); when the form has none and bOnlyLocal is false, the
  // parent's. None when there is none; never fails.
  CParamPtr param(const Variant& Key, bool bOnlyLocal = false) const override;
  // The fold at a position or under a key; none when there is none.
  CFoldPtr Fold(const Variant& Key) const;

  // A new form with the same DefFocus (when set), keyword, menu item, key,
  // style, SKB, ModSKB and a copy of every parameter. Folds, separator,
  // parent and the On references are not copied. Failures pass on.
  std::shared_ptr<CInlineForm> Copy() const;
  // Clears OnAccept, OnTouchUp and Parent, releases the style parameters,
  // unlinks every parameter's field and empties both lists. A parameter
  // without field fails the call with Error(ObjectRequired), leaving it and
  // the entries after it in place.
  void Delete();

  // ---- Texts --------------------------------------------------------------

  // The form description (bOnlyParams false) or its field list alone; ""
  // for a form without parameters. Enters the style parameters into the
  // list first. Fails when "%V" is only in the parent and "%PRE_STYLE" must
  // follow it; failures of the parameters pass on.
  Text GetFormated(bool bOnlyParams = false, std::int16_t nActUserMode = 100);
  // Draws the form as GetFormated does, with the same effects and failures
  // (the style parameters entered, the user mode given to the parameters),
  // but keeps no description: only one parameter's text is made at a time.
  void Draw(std::int16_t nActUserMode = 100);
  // The display line; failures pass on.
  Text GetDisplay(TextView strDelimiter = u" ") const;
  // The program line of a styled form (strDelimiter is not used); failures
  // pass on.
  Text GetValue(TextView strDelimiter = u" ") const;
  // The parameter descriptions (strDelimiter is not used); "" when only
  // separators would be left. Failures pass on.
  Text GetParamDescr(TextView strDelimiter = u" ") const;
  // Reads a program or display line back into the parameters. A failure
  // while picking the token text (a function-style line when the form has
  // no "%FUNC_STYLE") passes on and changes nothing; a failing token is
  // skipped. bSave true leaves static fields unchanged.
  void SetParams(TextView szParam, bool bSave = false);
  // Takes the value list "%P n:value, ..."; returns the answer of the last
  // field changed (the first item) and ORs the callback flags of every
  // changed parameter into nCallbackFlags. Any failure gives "" and clears
  // nCallbackFlags; changes made before it stay.
  Text SetValue(TextView szParam, std::int32_t& nCallbackFlags);
  Text SetValue(TextView szParam);
  // Why a value list may not give the parameter this value; "" when it
  // may. SetValue skips such an item and the parameter keeps its value:
  // the keyword "%V" and the style parameters, which make the shape of the
  // program line, and a text with a double quote or a control character
  // for a free, name or static field (InlineFormat::UnwritableCharacter).
  // Never fails.
  Text WhyValueRefused(const CParam& param, TextView value) const;
  // The reading mode of SetParams: true (display mode: the tokens are
  // display texts) for CILF_STYLE_NORMAL and for a form with a fold, false
  // (value mode: program values) for a styled form without folds.
  bool ReadsDisplayTexts() const;
  // The parameter whose value field has the display-field number; a new
  // unattached parameter when no value field has it; none when the number
  // cannot be converted. Never fails.
  CParamPtr GetVisibleParamByIndex(const Variant& nFieldIndex) const;

 private:
  CParamPtr LocalParam(const Variant& Key) const;
  CParamPtr ParentParam(const Variant& Key) const;
  CParamPtr MakeKeywordParam(TextView value) const;
  void InsertKeywordParam(const CParamPtr& keyword);
  Text GetMenuItem() const;
  void EnterStyleParams();
  // Appends the field entries of the visible parameters and gives their
  // length; with keepOnlyLast, out holds only the latest parameter's entry.
  std::size_t AppendParamEntries(Text& out, std::int16_t nActUserMode, bool keepOnlyLast);
  // The items of all list fields; beyond kMeasuredListItems a description
  // is measured before it is made.
  std::size_t ListItemCount() const;
  static constexpr std::size_t kMeasuredListItems = 4096;
  void EnterAfter(const CParamPtr& styleParam, TextView styleKey, TextView anchorKey);
  std::optional<Text> TokenText(const Text& line) const;
  void ReadToken(const CParamPtr& param, TextView token, bool displayMode, bool bSave) const;
  Text SetValueItems(TextView szParam, std::int32_t& nCallbackFlags);
  std::int32_t GetDefFieldIndex(std::int32_t a) const;
  std::pair<std::int32_t, CParamPtr> FindParamByFieldIndex(std::int32_t n) const;
  static std::int32_t FindListItemIndex(const CListField& field, TextView text, bool byDisplay);

  ParamCollection params_;
  KeyedCollection<CFoldPtr> folds_;
  Text key_;
  std::int32_t style_ = CILF_STYLE_NORMAL;
  CParamPtr preStyle_;
  CParamPtr funcStyle_;
  CParamPtr postStyle_;
  Text paramSeparator_;
  std::int16_t defFocus_ = 0;
  bool defFocusSet_ = false;
  Text skb_;
  Text modSkb_;
  Text menuItem_;
  bool menuItemSet_ = false;
  ObjectPtr parent_;
  ObjectPtr onOpen_;
  ObjectPtr onAccept_;
  ObjectPtr onTouchUp_;
  // Set while the parent is asked, so that a parent chain that leads back
  // to this form ends instead of recursing without end.
  mutable bool askingParent_ = false;
};

using CInlineFormPtr = std::shared_ptr<CInlineForm>;

}  // namespace OrvaForm
