#include "OrvaForm/CParam.h"

#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"

namespace OrvaForm {

CParam::CParam() = default;
CParam::~CParam() = default;

bool CParam::EnableResult() const { return actUserMode_ < userMode_ ? false : enabled_; }

void CParam::SKB(TextView value) { skb_ = Text(value); }
Text CParam::SKB() const { return skb_; }
void CParam::Key(TextView value) { key_ = ToUpper(value); }
Text CParam::Key() const { return key_; }
void CParam::Name(TextView value) { name_ = Text(value); }
Text CParam::Name() const { return name_; }

void CParam::Unit(TextView value) {
  if (value.empty()) return;
  unit_ = Text(value);
  unitSet_ = true;
}
Text CParam::Unit() const { return unitSet_ ? unit_ : Text(); }

void CParam::CBF(std::int32_t value) { cbf_ = value; }
std::int32_t CParam::CBF() const { return cbf_; }
std::int16_t CParam::UserMode() const { return userMode_; }
void CParam::UserMode(std::int16_t value) { userMode_ = value; }
bool CParam::Enabled() const { return enabled_; }
void CParam::Enabled(bool value) { enabled_ = value; }
bool CParam::EnableASCII() const { return enableASCII_; }
void CParam::EnableASCII(bool value) { enableASCII_ = value; }

void CParam::ShortCut(TextView value) {
  shortCut_ = Text(value);
  shortCutSet_ = true;
}
Text CParam::ShortCut() const { return shortCutSet_ ? shortCut_ : Text(); }

void CParam::ShortName(TextView value) {
  if (value.empty()) return;
  shortName_ = Text(value);
  shortNameSet_ = true;
}
Text CParam::ShortName() const { return shortNameSet_ ? shortName_ : Text(); }

void CParam::Slider(bool value) { slider_ = value; }
bool CParam::Slider() const { return slider_; }
void CParam::Var(TextView value) { var_ = Text(value); }
Text CParam::Var() const { return var_; }

std::shared_ptr<CField> CParam::Value() const { return field_; }
void CParam::Value(std::shared_ptr<CField> field) { field_ = std::move(field); }

bool CParam::Visible() const { return false; }
void CParam::Visible(bool value) { visible_ = value; }

Text CParam::GetDisplay() const { return {}; }
Text CParam::GetParamDescr() const { return {}; }
Text CParam::GetFormated(std::int16_t& Index, std::int16_t nActUserMode) {
  actUserMode_ = nActUserMode;
  return {};
}
Text CParam::GetValue() const { return {}; }
Text CParam::SetValue(TextView strValue) { return {}; }

void CParam::InitAsNumber(TextView, std::int32_t, const Variant&, const Variant&, std::int32_t, TextView, TextView,
                          TextView, TextView, TextView, TextView, bool, TextView, std::int32_t, bool,
                          ParamCollection*, bool, bool, bool, std::int16_t) {
  throw Error(ErrorCode::NotSupported, "InitAsNumber is not available yet");
}
void CParam::InitAsFloat(TextView, double, const Variant&, const Variant&, double, TextView, TextView, TextView,
                         TextView, TextView, TextView, bool, TextView, bool, std::int32_t, ParamCollection*, bool,
                         bool, bool, std::int16_t) {
  throw Error(ErrorCode::NotSupported, "InitAsFloat is not available yet");
}
void CParam::InitAsFree(TextView, TextView, TextView, TextView, TextView, TextView, TextView, TextView, TextView,
                        bool, std::int32_t, ParamCollection*, bool, bool, std::int16_t) {
  throw Error(ErrorCode::NotSupported, "InitAsFree is not available yet");
}
void CParam::InitAsStatic(TextView, TextView, TextView, TextView, TextView, TextView, TextView, TextView, bool,
                          std::int32_t, ParamCollection*, bool) {
  throw Error(ErrorCode::NotSupported, "InitAsStatic is not available yet");
}
void CParam::InitAsName(TextView, TextView, TextView, TextView, TextView, TextView, TextView, TextView, TextView,
                        bool, std::int32_t, ParamCollection*, bool, bool, std::int16_t) {
  throw Error(ErrorCode::NotSupported, "InitAsName is not available yet");
}
void CParam::InitAsList(TextView, const ListItemArray&, std::int16_t, TextView, TextView, TextView, TextView,
                        TextView, TextView, TextView, bool, std::int32_t, ParamCollection*, bool, bool,
                        std::int16_t) {
  throw Error(ErrorCode::NotSupported, "InitAsList is not available yet");
}

CParamPtr CParam::Copy() const { throw Error(ErrorCode::NotSupported, "Copy is not available yet"); }

std::int32_t CParam::DisplayFieldCount() const {
  return Visible() ? InlineFormat::ParamFieldCount(shortNameSet_, unitSet_) : 0;
}

void CParam::InitCommon(std::shared_ptr<CField>, TextView, TextView, TextView, TextView, TextView, TextView,
                        TextView, TextView, std::int32_t, bool, std::int16_t, bool, bool, ParamCollection*) {}

std::weak_ptr<CParam> CParam::WeakSelf() { return std::static_pointer_cast<CParam>(weak_from_this().lock()); }

}  // namespace OrvaForm
