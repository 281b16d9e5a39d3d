#include "OrvaForm/Clog.h"

#include <cmath>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Variant.h"
#include "channel/frmPlexa.h"

namespace OrvaForm {
namespace {

constexpr std::int16_t kLogLevel = 10;
constexpr TextView kParamJoint = u" , ";

// The log level text as a 16-bit whole number. A number with a fraction is
// refused rather than rounded; out of range is an overflow.
std::int16_t LogLevelOf(TextView text) {
  const double value = Variant(text).ToDouble();
  if (value != std::trunc(value))
    throw Error(ErrorCode::TypeMismatch, u"the log level is not a whole number: \"" + Text(text) + u"\"");
  return RoundToInt16(value);
}

}  // namespace

void Clog::CancelLog() {
  params_.Clear();
  logKey_.clear();
}

void Clog::LogKey(TextView sKey) {
  if (!sKey.empty()) logKey_ = Text(sKey);
}

void Clog::AddToParam(TextView sNewParam) { params_.Add(Text(sNewParam)); }

void Clog::FlushLog(TextView sModul, TextView sInstance, std::int16_t, TextView, std::int32_t, CLOG_TYPE ELogType) {
  Text joined;
  bool first = true;
  for (const auto& entry : params_) {
    if (!first) joined += kParamJoint;
    joined += entry.value;
    first = false;
  }
  // The log type of the caller is the log class of the entry; the values of
  // CLOG_TYPE are those of the classes info, warning and error.
  frmPlexa::Instance()->StartLogAddItem(sModul, sInstance, 0, kLogLevel, sModul, logKey_, u"",
                                        Variant(TextArray(0, {joined})), BoolArrayToVariant(BoolArray(0, {false})), u"",
                                        static_cast<ELogClass>(ELogType), eLogTypeUserAction);
  CancelLog();
}

void Clog::WriteLog(TextView strLogKey, TextView strAddParam, TextView strModul, TextView strInstance,
                    TextView nLogLevel, TextView strDBShortKey, std::int32_t ELogClass, CLOG_TYPE ELogType) {
  Clog entry;
  entry.LogKey(strLogKey);
  entry.AddToParam(strAddParam);
  const std::int16_t level = LogLevelOf(nLogLevel);
  entry.FlushLog(strModul, strInstance, level, strDBShortKey, ELogClass, ELogType);
}

}  // namespace OrvaForm
