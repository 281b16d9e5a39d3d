#include "OrvaForm/CParam.h"

#include <algorithm>
#include <iterator>

#include "OrvaForm/CField.h"
#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"

namespace OrvaForm {

namespace {

// What the properties that were never set give.
const Text kNoText;

// A short name or unit as the parameter descriptions show it: without "="
// and "." and trimmed.
Text DescriptionPart(TextView text) {
  // Trimming comes last, because removing a character can leave a blank at the edge: "X =" becomes
  // "X " and then "X".
  const auto& tools = SharedTools();
  const Text withoutEquals = tools->ReplaceAllSubStrings(text, u"=", Variant(u""));
  return TrimBlanks(tools->ReplaceAllSubStrings(withoutEquals, u".", Variant(u"")));
}

}  // namespace

CParam::CParam() = default;
CParam::~CParam() = default;

// The user mode wins over enabled_: with userMode_ 3, an actUserMode_ of 2 gives false and 3 gives
// enabled_. AppendFormated stores the mode, so the result depends on the last call to it.
bool CParam::EnableResult() const { return actUserMode_ < userMode_ ? false : enabled_; }

void CParam::SKB(TextView value) { skb_ = Text(value); }
const Text& CParam::SKB() const { return skb_; }
// Stored in upper case, so the collection gets the key in that form from InitCommon.
void CParam::Key(TextView value) { key_ = ToUpper(value); }
const Text& CParam::Key() const { return key_; }
void CParam::Name(TextView value) { name_ = Text(value); }
const Text& CParam::Name() const { return name_; }

// An empty value is ignored and does not clear an earlier unit. unitSet_ therefore means there is
// a unit text, and it decides whether AppendFormated uses up a field number for it.
void CParam::Unit(TextView value) {
  if (value.empty()) return;
  unit_ = Text(value);
  unitSet_ = true;
}
const Text& CParam::Unit() const { return unitSet_ ? unit_ : kNoText; }

void CParam::CBF(std::int32_t value) { cbf_ = value; }
std::int32_t CParam::CBF() const { return cbf_; }
std::int16_t CParam::UserMode() const { return userMode_; }
void CParam::UserMode(std::int16_t value) { userMode_ = value; }
bool CParam::Enabled() const { return enabled_; }
void CParam::Enabled(bool value) { enabled_ = value; }
bool CParam::EnableASCII() const { return enableASCII_; }
void CParam::EnableASCII(bool value) { enableASCII_ = value; }

// Unlike Unit and ShortName, this accepts an empty value, which replaces an earlier shortcut.
void CParam::ShortCut(TextView value) {
  shortCut_ = Text(value);
  shortCutSet_ = true;
}
const Text& CParam::ShortCut() const { return shortCutSet_ ? shortCut_ : kNoText; }

// An empty value keeps the earlier short name, as with Unit, so running an InitAs method again
// with an empty one does not remove it.
void CParam::ShortName(TextView value) {
  if (value.empty()) return;
  shortName_ = Text(value);
  shortNameSet_ = true;
}
const Text& CParam::ShortName() const { return shortNameSet_ ? shortName_ : kNoText; }

void CParam::Slider(bool value) { slider_ = value; }
bool CParam::Slider() const { return slider_; }
void CParam::Var(TextView value) { var_ = Text(value); }
const Text& CParam::Var() const { return var_; }

const std::shared_ptr<CField>& CParam::Value() const { return field_; }
// Takes the field as it is; its Parent is set in InitCommon and Copy, not here.
void CParam::Value(std::shared_ptr<CField> field) { field_ = std::move(field); }

// True needs the parameter's own flag, a field, and the field's consent; a field that throws
// counts as hidden. Callers rely on this: once it returns true they use field_ without a null
// check.
bool CParam::Visible() const {
  if (!visible_ || !field_) return false;
  try {
    return field_->Visible();
  } catch (...) {
    return false;
  }
}
void CParam::Visible(bool value) { visible_ = value; }

// Joins short name, value and unit with nothing between them: "X=", "5" and "mm" give "X=5mm". A
// hidden parameter gives an empty text.
Text CParam::GetDisplay() const {
  if (!Visible()) return {};
  // A list shows the display text of its chosen item, the others their
  // code value.
  auto list = std::dynamic_pointer_cast<CListField>(field_);
  Text out = ShortName();
  out += list ? list->GetDisplay() : field_->GetValue();
  out += Unit();
  return out;
}

// Builds a label without the value: short name "X=" and unit "mm." give "X[mm]". The brackets are
// left out when nothing remains of the unit after cleaning.
Text CParam::GetParamDescr() const {
  if (!Visible()) return {};
  Text out = DescriptionPart(ShortName());
  const Text unit = DescriptionPart(Unit());
  if (!unit.empty()) out += u"[" + unit + u"]";
  return out;
}

// Index is both input and output: it comes in as the last number used and leaves as the last one
// taken here.
Text CParam::GetFormated(std::int16_t& Index, std::int16_t nActUserMode) {
  Text out;
  AppendFormated(out, Index, nActUserMode);
  return out;
}

void CParam::AppendFormated(Text& out, std::int16_t& Index, std::int16_t nActUserMode) {
  // Stored before the visibility check, so a hidden parameter remembers the mode too, and before
  // EnableResult, which reads it.
  actUserMode_ = nActUserMode;
  if (!Visible()) return;
  const bool enable = EnableResult();
  // The numbers are taken first, so that an overflow leaves out and Index
  // as they were.
  std::int16_t number = Index;
  std::int16_t shortNameField = 0, unitField = 0;
  // The numbers are taken in the order in which the entries are written below. LayoutDisplayFields
  // counts in the same order, so a change here must be made there as well.
  if (shortNameSet_) shortNameField = number = InlineFormat::NextFieldNumber(number);
  const std::int16_t valueField = number = InlineFormat::NextFieldNumber(number);
  if (unitSet_) unitField = number = InlineFormat::NextFieldNumber(number);
  if (shortNameSet_) {
    InlineFormat::AppendStaticFieldEntry(out, shortNameField, shortName_, enable);
    out += InlineFormat::kFieldSeparator;
  }
  // The enable result goes only to the static entries; the value entry takes the rest of its text
  // from the field itself.
  InlineFormat::AppendFieldEntryStart(out, valueField);
  out += field_->GetFormated();
  if (unitSet_) {
    out += InlineFormat::kFieldSeparator;
    InlineFormat::AppendStaticFieldEntry(out, unitField, unit_, enable);
  }
  // Written back last, so the caller's counter moves only after the whole parameter has been
  // appended.
  Index = number;
}

// A missing field and a field that throws both give an empty text, so the caller cannot tell them
// from an empty value.
Text CParam::GetValue() const {
  try {
    return field_ ? field_->GetValue() : Text();
  } catch (...) {
    return {};
  }
}

// Passes on the text that the field returns. An exception from the field is swallowed and gives an
// empty text, the same as having no field.
Text CParam::SetValue(TextView strValue) {
  try {
    return field_ ? field_->SetValue(strValue) : Text();
  } catch (...) {
    return {};
  }
}

void CParam::InitAsNumber(TextView strKey, std::int32_t nValue, const Variant& nMin, const Variant& nMax,
                          std::int32_t nStep, TextView strFormat, TextView strName, TextView strShortName,
                          TextView strShortCut, TextView strUnit, TextView strSKB, bool bSlider, TextView strVar,
                          std::int32_t fCBF, bool bVisible, ParamCollection* CParamColl, bool bAutoLimit, bool bEnabled,
                          bool bEnableASCII, std::int16_t nUserMode) {
  auto field = Create<CNumberField>();
  if (!nMin.IsMissing()) field->Min(nMin.ToInt32());
  if (!nMax.IsMissing()) field->Max(nMax.ToInt32());
  field->AutoLimit(bAutoLimit);
  field->Step(nStep);
  field->Value(nValue);
  Slider(bSlider);
  InitCommon(field, strFormat, strKey, strName, strShortName, strShortCut, strUnit, strVar, strSKB, fCBF, bEnabled,
             nUserMode, bEnableASCII, bVisible, CParamColl);
}

void CParam::InitAsFloat(TextView strKey, double dValue, const Variant& dMin, const Variant& dMax, double dStep,
                         TextView strFormat, TextView strName, TextView strShortName, TextView strShortCut,
                         TextView strUnit, TextView strSKB, bool bSlider, TextView strVar, bool bVisible,
                         std::int32_t fCBF, ParamCollection* CParamColl, bool bAutoLimit, bool bEnabled,
                         bool bEnableASCII, std::int16_t nUserMode) {
  auto field = Create<CFloatField>();
  // As in InitAsNumber, limits are optional and the value follows them, but they are converted to
  // double.
  if (!dMin.IsMissing()) field->Min(dMin.ToDouble());
  if (!dMax.IsMissing()) field->Max(dMax.ToDouble());
  field->Step(dStep);
  field->AutoLimit(bAutoLimit);
  field->Value(dValue);
  Slider(bSlider);
  InitCommon(field, strFormat, strKey, strName, strShortName, strShortCut, strUnit, strVar, strSKB, fCBF, bEnabled,
             nUserMode, bEnableASCII, bVisible, CParamColl);
}

void CParam::InitAsFree(TextView strKey, TextView strValue, TextView strFormat, TextView strName, TextView strShortName,
                        TextView strShortCut, TextView strUnit, TextView strSKB, TextView strVar, bool bVisible,
                        std::int32_t fCBF, ParamCollection* CParamColl, bool bEnabled, bool bEnableASCII,
                        std::int16_t nUserMode) {
  auto field = Create<CFreeField>();
  field->Value(strValue);
  InitCommon(field, strFormat, strKey, strName, strShortName, strShortCut, strUnit, strVar, strSKB, fCBF, bEnabled,
             nUserMode, bEnableASCII, bVisible, CParamColl);
}

void CParam::InitAsStatic(TextView strKey, TextView strValue, TextView strName, TextView strShortName,
                          TextView strShortCut, TextView strUnit, TextView strSKB, TextView strVar, bool bVisible,
                          std::int32_t fCBF, ParamCollection* CParamColl, bool bEnabled) {
  auto field = Create<CStaticField>();
  field->Value(strValue);
  InitCommon(field, u"", strKey, strName, strShortName, strShortCut, strUnit, strVar, strSKB, fCBF, bEnabled, 0, false,
             bVisible, CParamColl);
}

void CParam::InitAsName(TextView strKey, TextView strValue, TextView strFormat, TextView strName, TextView strShortName,
                        TextView strShortCut, TextView strUnit, TextView strSKB, TextView strVar, bool bVisible,
                        std::int32_t fCBF, ParamCollection* CParamColl, bool bEnabled, bool bEnableASCII,
                        std::int16_t nUserMode) {
  auto field = Create<CNameField>();
  field->Value(strValue);
  InitCommon(field, strFormat, strKey, strName, strShortName, strShortCut, strUnit, strVar, strSKB, fCBF, bEnabled,
             nUserMode, bEnableASCII, bVisible, CParamColl);
}

void CParam::InitAsList(TextView strKey, const ListItemArray& cliiItems, std::int16_t nDefPos, TextView strFormat,
                        TextView strName, TextView strShortName, TextView strShortCut, TextView strUnit,
                        TextView strSKB, TextView strVar, bool bVisible, std::int32_t fCBF, ParamCollection* CParamColl,
                        bool bEnabled, bool bEnableASCII, std::int16_t nUserMode) {
  auto field = Create<CListField>();
  // Element 0 of the array is not used.
  for (std::int32_t i = std::max<std::int32_t>(1, cliiItems.LBound()); i <= cliiItems.UBound(); ++i) {
    const auto& item = cliiItems(i);
    if (!item) throw Error(ErrorCode::ObjectRequired, "list item required");
    field->Add(item, Variant(item->Key()));
  }
  field->pos(nDefPos);
  InitCommon(field, strFormat, strKey, strName, strShortName, strShortCut, strUnit, strVar, strSKB, fCBF, bEnabled,
             nUserMode, bEnableASCII, bVisible, CParamColl);
}

// Copies the members directly instead of through the setters, so the Set flags and the current
// user mode carry over unchanged. A member added to the class must be added here too. The copy is
// not put into a collection.
CParamPtr CParam::Copy() const {
  auto copy = Create<CParam>();
  copy->key_ = key_;
  copy->name_ = name_;
  copy->shortName_ = shortName_;
  copy->shortNameSet_ = shortNameSet_;
  copy->unit_ = unit_;
  copy->unitSet_ = unitSet_;
  copy->shortCut_ = shortCut_;
  copy->shortCutSet_ = shortCutSet_;
  copy->var_ = var_;
  copy->skb_ = skb_;
  copy->slider_ = slider_;
  copy->visible_ = visible_;
  copy->enabled_ = enabled_;
  copy->enableASCII_ = enableASCII_;
  copy->userMode_ = userMode_;
  copy->cbf_ = cbf_;
  copy->actUserMode_ = actUserMode_;
  if (field_) {
    copy->field_ = field_->Clone();
    // The cloned field must belong to the copy, not to this parameter.
    copy->field_->Parent(copy);
  }
  return copy;
}

// Counts what AppendFormated numbers for this parameter, 1 to 3 fields or 0 when hidden;
// separators are not included.
std::int32_t CParam::DisplayFieldCount() const {
  return Visible() ? InlineFormat::ParamFieldCount(shortNameSet_, unitSet_) : 0;
}

void CParam::InitCommon(std::shared_ptr<CField> field, TextView strFormat, TextView strKey, TextView strName,
                        TextView strShortName, TextView strShortCut, TextView strUnit, TextView strVar, TextView strSKB,
                        std::int32_t fCBF, bool bEnabled, std::int16_t nUserMode, bool bEnableASCII, bool bVisible,
                        ParamCollection* CParamColl) {
  field_ = std::move(field);
  field_->Parent(WeakSelf().lock());
  field_->Format(strFormat);

  Key(strKey);
  Name(strName);
  ShortName(strShortName);
  ShortCut(strShortCut);
  Unit(strUnit);
  Var(strVar);
  SKB(strSKB);
  CBF(fCBF);

  Enabled(bEnabled);
  UserMode(nUserMode);
  EnableASCII(bEnableASCII);
  Visible(bVisible);

  if (CParamColl) {
    auto self = WeakSelf().lock();
    if (!self) throw Error(ErrorCode::ObjectRequired, "a parameter added to a collection must be made with Create");
    CParamColl->Add(self, key_);
  }
}

// Each parameter gets one entry in valueField, 0 when it is null or hidden, so positions match the
// collection. With a separator, X with short name and unit takes 1 to 3 and its separator 4; a
// last Y with a short name then takes 5 and 6. The result is {2, 6} with lastField 6.
DisplayFieldLayout LayoutDisplayFields(const ParamCollection& params, TextView paramSeparator) {
  DisplayFieldLayout layout;
  layout.valueField.reserve(static_cast<std::size_t>(params.Count()));
  std::int32_t number = 0;
  for (auto it = params.begin(); it != params.end(); ++it) {
    const auto& param = it->value;
    if (!param || !param->Visible()) {
      layout.valueField.push_back(0);
      continue;
    }
    if (param->HasShortName()) ++number;
    layout.valueField.push_back(++number);
    if (param->HasUnit()) ++number;
    const auto next = std::next(it);
    const bool isLast = next == params.end();
    // isLast is tested first, because next must not be dereferenced at the end. It refers to the
    // collection, so a hidden parameter at the end still lets a separator follow the one before
    // it.
    const TextView nextKey = isLast || !next->value ? TextView() : TextView(next->value->Key());
    if (InlineFormat::SeparatorFieldFollows(paramSeparator, param->Key(), isLast, nextKey)) ++number;
  }
  layout.lastField = number;
  return layout;
}

std::int32_t ParamPositionOfValueField(const DisplayFieldLayout& layout, std::int32_t fieldNumber) {
  // Numbers below 1 are refused because 0 marks hidden parameters and would otherwise be found.
  // For {2, 0, 6}, field 6 gives position 3, and field 3, which is no value field, gives 0.
  if (fieldNumber < 1) return 0;
  const auto found = std::find(layout.valueField.begin(), layout.valueField.end(), fieldNumber);
  return found == layout.valueField.end() ? 0 : static_cast<std::int32_t>(found - layout.valueField.begin()) + 1;
}

std::int32_t DefaultFocusField(const ParamCollection& params, const DisplayFieldLayout& layout, std::int32_t defFocus) {
  std::int32_t position = 0;
  for (const auto& entry : params) {
    ++position;
    if (position < defFocus) continue;
    const auto index = static_cast<std::size_t>(position - 1);
    if (index >= layout.valueField.size() || layout.valueField[index] == 0) continue;
    const auto field = entry.value ? entry.value->Value() : nullptr;
    if (field && !std::dynamic_pointer_cast<CStaticField>(field)) return layout.valueField[index];
  }
  return layout.lastField;
}

// Gives an empty pointer, not an exception, when no shared_ptr owns the object; InitCommon tests
// for that.
std::weak_ptr<CParam> CParam::WeakSelf() { return std::static_pointer_cast<CParam>(weak_from_this().lock()); }

}  // namespace OrvaForm
