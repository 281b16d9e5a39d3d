#pragma once
// Logbook entries of the controller, built step by step.
//
//   auto log = OrvaForm::Create<OrvaForm::Clog>();
//   log->LogKey(u"TouchUpDone");
//   log->AddToParam(u"XP1");
//   log->AddToParam(u"BASE 2");
//   log->FlushLog(u"TPBASIS", u"Inst", 0, u"", eLogClassInfo, CLOG_INFO);
//   // one entry: key "TouchUpDone", the single parameter "XP1 , BASE 2",
//   // log level 10, log class CLOG_INFO (1), log type eLogTypeUserAction.

#include <cstdint>
#include <memory>

#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// The level of an entry that WriteLog writes.
enum CLOG_TYPE : std::int32_t {
  CLOG_INFO = 1,
  CLOG_WARNING = 2,
  CLOG_ERROR = 4,
};

// The class of a logbook entry, as the controller's logbook sorts them.
enum ELogClass : std::int32_t {
  eLogClassUnknown = 0,
  eLogClassInfo = 1,
  eLogClassWarning = 2,
  eLogClassError = 4,
};

// The kind of event a logbook entry records.
enum ELogType : std::int32_t {
  eLogTypeUnknown = 0,
  eLogTypeBoot = 256,
  eLogTypeUserAction = 512,
  eLogTypeSystem = 1024,
  eLogTypeProcess = 2048,
  eLogTypeInstallation = 4096,
};

// A logbook entry of the controller, built step by step.
class Clog : public Object {
 public:
  // Forgets the parameters and the log key.
  void CancelLog();
  // Sets the log key; an empty sKey keeps the one set before.
  void LogKey(TextView sKey);
  // The log key set last ("" at first).
  const Text& LogKey() const noexcept { return logKey_; }
  // Appends one parameter text.
  void AddToParam(TextView sNewParam);
  // Sends the entry (the parameters joined with " , " into one, log level
  // 10, log class ELogType, log type eLogTypeUserAction), then CancelLog.
  // nLogLevel, sDBShortKey and ELogClass do not enter the entry. Without a
  // log key nothing is sent. Failures of the channel pass on (the entry is
  // then kept).
  void FlushLog(TextView sModul, TextView sInstance, std::int16_t nLogLevel, TextView sDBShortKey,
                std::int32_t ELogClass, CLOG_TYPE ELogType);
  // Sends one entry with one parameter through a Clog of its own; this
  // object is not touched. nLogLevel must hold a 16-bit whole number, else
  // the call fails (TypeMismatch or Overflow) before anything is sent.
  void WriteLog(TextView strLogKey, TextView strAddParam, TextView strModul, TextView strInstance, TextView nLogLevel,
                TextView strDBShortKey, std::int32_t ELogClass, CLOG_TYPE ELogType);

  // The parameter texts added so far.
  std::int32_t ParamCount() const noexcept { return params_.Count(); }

  Text TypeName() const override { return u"Clog"; }

 private:
  Text logKey_;
  KeyedCollection<Text> params_;
};

using ClogPtr = std::shared_ptr<Clog>;

}  // namespace OrvaForm
