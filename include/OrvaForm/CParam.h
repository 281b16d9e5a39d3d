#pragma once
// CParam: one parameter of an inline form. A key, texts for its
// presentation (name, short name, unit, short cut), switches for visibility
// and editing, and exactly one value field that holds and formats the value.
//
//   auto p = Create<CParam>();
//   p->InitAsFree(u"a", u"10", u"", u"Amount", u"A=", u"", u"mm");
//   p->Key() == u"A";
//   p->GetDisplay() == u"A=10mm";
//   p->GetParamDescr() == u"A[mm]";
//   std::int16_t index = 0;
//   p->GetFormated(index);   // three display fields: index == 3
//
// The parameter owns its field; the field refers back to the parameter
// without owning it (CField::Parent). Make parameters with Create<CParam>():
// the InitAs operations hand the field a weak reference to the parameter,
// which only a shared parameter has.
//
// Which pieces of the form description a parameter writes:
//   GetFormated  its entry: short-name field, value field, unit field,
//                numbered from Index + 1 and joined by "," CR.
//   GetDisplay   its share of the display line.
//   GetParamDescr its share of the parameter descriptions.
//   GetValue     its share of the program line (the field's code value).
// The form adds the separator fields, the separators between parameters and
// the frame (see InlineFormFormat.h for the rules they follow).

#include <cstdint>
#include <memory>
#include <vector>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

class CField;
class CListItem;
class CParam;

using CParamPtr = std::shared_ptr<CParam>;
// The parameter list of a form, or a caller's own collection of parameters.
using ParamCollection = KeyedCollection<CParamPtr>;
// The items handed to InitAsList; element 0 is not used.
using ListItemArray = BoundedArray<std::shared_ptr<CListItem>>;

// One parameter of an inline form: key, presentation texts and one value field.
class CParam : public Object {
 public:
  CParam();
  ~CParam() override;
  Text TypeName() const override { return u"CParam"; }

  // False when the user mode of the last GetFormated is below UserMode,
  // otherwise Enabled.
  bool EnableResult() const;

  // Kept for the caller.
  void SKB(TextView value);
  const Text& SKB() const;
  // Identifies the parameter in its form; stored upper-cased.
  void Key(TextView value);
  const Text& Key() const;
  // Kept for the caller.
  void Name(TextView value);
  const Text& Name() const;
  // Text after the value; "" is ignored, so a unit once set stays.
  void Unit(TextView value);
  const Text& Unit() const;
  // Callback flags that the form collects from every parameter it changes.
  void CBF(std::int32_t value);
  std::int32_t CBF() const;
  // Lowest user mode at which the parameter is editable.
  std::int16_t UserMode() const;
  void UserMode(std::int16_t value);
  // Whether the parameter may be edited at all (EnableResult adds the user mode).
  bool Enabled() const;
  void Enabled(bool value);
  // Read by the field for its ",ASCII " attribute.
  bool EnableASCII() const;
  void EnableASCII(bool value);
  // Short cut text; every write, "" included, takes the text.
  void ShortCut(TextView value);
  const Text& ShortCut() const;
  // Text before the value; "" is ignored, so a short name once set stays.
  void ShortName(TextView value);
  const Text& ShortName() const;
  // Kept for the caller.
  void Slider(bool value);
  bool Slider() const;
  // Kept for the caller.
  void Var(TextView value);
  const Text& Var() const;
  // The value field (none before an InitAs). Writing stores the field as
  // given and does not set its Parent.
  const std::shared_ptr<CField>& Value() const;
  void Value(std::shared_ptr<CField> field);
  // True when the stored visibility and the field's Visible are both true;
  // false without a field or when asking the field fails.
  bool Visible() const;
  void Visible(bool value);

  // The parameter's share of the display line: short name, value (for a
  // list field its display text) and unit; "" when not visible. Failures of
  // the field pass to the caller.
  Text GetDisplay() const;
  // Short name and "[unit]" with "=" and "." removed and trimmed; "" when
  // not visible.
  Text GetParamDescr() const;
  // Stores nActUserMode, then writes the parameter's entry of the form
  // description; Index is increased before each field and is its number.
  // An invisible parameter writes "" and leaves Index. Failures of the
  // field pass to the caller.
  Text GetFormated(std::int16_t& Index, std::int16_t nActUserMode = 100);
  // GetFormated appended to out; on a failure of the field out may hold
  // part of the entry.
  void AppendFormated(Text& out, std::int16_t& Index, std::int16_t nActUserMode = 100);
  // The field's code value; "" when there is no field or it fails.
  Text GetValue() const;
  // Hands strValue to the field and returns the field's answer; "" when
  // there is no field or it fails.
  Text SetValue(TextView strValue);

  // The InitAs operations make a new field of their type, give it its
  // settings, then take the common settings. nMin, nMax, dMin and dMax are
  // applied only when given; one that is no number fails the call before
  // the new field is attached. A key already in CParamColl fails the call
  // after the parameter has been initialised (it is then not in the
  // collection).
  void InitAsNumber(TextView strKey, std::int32_t nValue = 1, const Variant& nMin = Variant(),
                    const Variant& nMax = Variant(), std::int32_t nStep = 1, TextView strFormat = u"",
                    TextView strName = u"", TextView strShortName = u"", TextView strShortCut = u"",
                    TextView strUnit = u"", TextView strSKB = u"", bool bSlider = false, TextView strVar = u"",
                    std::int32_t fCBF = 0, bool bVisible = true, ParamCollection* CParamColl = nullptr,
                    bool bAutoLimit = true, bool bEnabled = true, bool bEnableASCII = true, std::int16_t nUserMode = 0);
  // Note: bVisible comes before fCBF here, unlike InitAsNumber.
  void InitAsFloat(TextView strKey, double dValue = 0.0, const Variant& dMin = Variant(),
                   const Variant& dMax = Variant(), double dStep = 0.1, TextView strFormat = u"",
                   TextView strName = u"", TextView strShortName = u"", TextView strShortCut = u"",
                   TextView strUnit = u"", TextView strSKB = u"", bool bSlider = false, TextView strVar = u"",
                   bool bVisible = true, std::int32_t fCBF = 0, ParamCollection* CParamColl = nullptr,
                   bool bAutoLimit = true, bool bEnabled = true, bool bEnableASCII = true, std::int16_t nUserMode = 0);
  // A free-text field (a comment): value, format and texts as for InitAsFloat.
  void InitAsFree(TextView strKey, TextView strValue = u" ", TextView strFormat = u"", TextView strName = u"",
                  TextView strShortName = u"", TextView strShortCut = u"", TextView strUnit = u"",
                  TextView strSKB = u"", TextView strVar = u"", bool bVisible = true, std::int32_t fCBF = 0,
                  ParamCollection* CParamColl = nullptr, bool bEnabled = true, bool bEnableASCII = true,
                  std::int16_t nUserMode = 0);
  // A static field: no format, EnableASCII false, user mode 0.
  void InitAsStatic(TextView strKey, TextView strValue = u"", TextView strName = u"", TextView strShortName = u"",
                    TextView strShortCut = u"", TextView strUnit = u"", TextView strSKB = u"", TextView strVar = u"",
                    bool bVisible = true, std::int32_t fCBF = 0, ParamCollection* CParamColl = nullptr,
                    bool bEnabled = true);
  // A name field of the robot language: value, format and texts as for InitAsFloat.
  void InitAsName(TextView strKey, TextView strValue = u" ", TextView strFormat = u"", TextView strName = u"",
                  TextView strShortName = u"", TextView strShortCut = u"", TextView strUnit = u"",
                  TextView strSKB = u"", TextView strVar = u"", bool bVisible = true, std::int32_t fCBF = 0,
                  ParamCollection* CParamColl = nullptr, bool bEnabled = true, bool bEnableASCII = true,
                  std::int16_t nUserMode = 0);
  // Adds the items from index 1 to the upper bound (element 0 is not used),
  // each under its own key, then selects nDefPos. A duplicate item key
  // fails the call before the new field is attached.
  void InitAsList(TextView strKey, const ListItemArray& cliiItems, std::int16_t nDefPos = 1, TextView strFormat = u"",
                  TextView strName = u"", TextView strShortName = u"", TextView strShortCut = u"",
                  TextView strUnit = u"", TextView strSKB = u"", TextView strVar = u"", bool bVisible = true,
                  std::int32_t fCBF = 0, ParamCollection* CParamColl = nullptr, bool bEnabled = true,
                  bool bEnableASCII = true, std::int16_t nUserMode = 0);

  // An independent parameter with the same key, texts, flags, switches,
  // user mode, callback flags and a copy of the field whose Parent is the
  // copy. Fails when the field cannot be copied.
  CParamPtr Copy() const;

  // True when a short name, a unit or a short cut was set.
  bool HasShortName() const { return shortNameSet_; }
  // True when a unit was set.
  bool HasUnit() const { return unitSet_; }
  // True when a short cut was set.
  bool HasShortCut() const { return shortCutSet_; }
  // The user mode of the last GetFormated (100 before the first).
  std::int16_t ActualUserMode() const { return actUserMode_; }
  // Number of display fields the parameter takes in the form description,
  // separator field not counted: 0 when not visible.
  std::int32_t DisplayFieldCount() const;
  // Offset of the value field within the parameter's fields: 2 with a short
  // name, 1 without.
  std::int32_t ValueFieldOffset() const { return shortNameSet_ ? 2 : 1; }

 private:
  void InitCommon(std::shared_ptr<CField> field, TextView strFormat, TextView strKey, TextView strName,
                  TextView strShortName, TextView strShortCut, TextView strUnit, TextView strVar, TextView strSKB,
                  std::int32_t fCBF, bool bEnabled, std::int16_t nUserMode, bool bEnableASCII, bool bVisible,
                  ParamCollection* CParamColl);
  std::weak_ptr<CParam> WeakSelf();

  Text key_;
  Text name_;
  Text shortName_;
  bool shortNameSet_ = false;
  Text unit_;
  bool unitSet_ = false;
  Text shortCut_;
  bool shortCutSet_ = false;
  Text var_;
  Text skb_;
  bool slider_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  bool enableASCII_ = true;
  std::int16_t userMode_ = 0;
  std::int32_t cbf_ = 0;
  std::int16_t actUserMode_ = 100;
  std::shared_ptr<CField> field_;
};

// The display-field numbers of a form's parameter list, numbered from 1 as
// the form description writes them: visible parameters take a short-name
// field (when set), their value field, a unit field (when set) and a
// separator field (see InlineFormat::SeparatorFieldFollows); invisible ones
// take none.
struct DisplayFieldLayout {
  // For each list position (index 0 is position 1) the number of the
  // parameter's value field; 0 for an invisible parameter.
  std::vector<std::int32_t> valueField;
  // The number of the last display field; 0 when there is none.
  std::int32_t lastField = 0;
};
// Numbers the display fields of params; never fails (a parameter whose
// field fails counts as invisible).
DisplayFieldLayout LayoutDisplayFields(const ParamCollection& params, TextView paramSeparator);
// The list position (1-based) of the visible parameter whose value field
// has the number fieldNumber; 0 when no value field has it.
std::int32_t ParamPositionOfValueField(const DisplayFieldLayout& layout, std::int32_t fieldNumber);
// The default-focus field of the form description: the value field of the
// first visible parameter at or after list position defFocus (1 when
// below) whose field is not a static field; the last display field when
// there is none.
std::int32_t DefaultFocusField(const ParamCollection& params, const DisplayFieldLayout& layout, std::int32_t defFocus);

}  // namespace OrvaForm
