/*
 * Holds the steps of a touch-up that need no object of their own: building and starting the
 * confirmation dialog, composing and sending the result message, logging, and writing the master
 * point. Dialogs and messages both go out through the frmPlexa instance. ResultMessage leaves
 * number and key open, so SetResult has to run before SendMessage.
 */
#include "touchup/TouchUpCommon.h"

#include "OrvaForm/CBasics.h"
#include "OrvaForm/CMoxStruct.h"
#include "channel/frmPlexa.h"

namespace OrvaForm::detail {

CDlgDataPtr ConfirmationDialog(TextView appTitle, TextView pointName, TextView tool, TextView base, TextView ipoMode) {
  auto dialog = Create<CDlgData>();
  dialog->Message(102);
  dialog->DBModule(kTouchUpModule);
  dialog->DBCause(appTitle);
  dialog->DBMessage(u"DlgYouAreSureTouchUpPoint");
  for (TextView param : {pointName, tool, base, ipoMode}) dialog->AddParam(param, false);
  // Five disabled, empty answers take numbers 0 to 4, so that Yes gets 5, the value of kAnswerYes,
  // and No gets 6. Adding or removing one breaks the comparison in OnDialogAnswer.
  for (int i = 0; i < 5; ++i) dialog->AddAnswer(u"", false);
  dialog->AddAnswer(u"Yes", true);
  dialog->AddAnswer(u"No", true);
  return dialog;
}

std::shared_ptr<CAsyncAddDialogCmd> StartDialog(const CDlgDataPtr& dialog,
                                                const std::shared_ptr<TouchUpDialogSink>& sink) {
  auto command = frmPlexa::Instance()->StartAsyncAddDialog(dialog, 0);
  if (command) command->Connect(sink);
  return command;
}

std::shared_ptr<CAsyncAddDialogCmd> StartConfirmation(const TechHandlerPtr& host, bool& inlineFormOpen,
                                                      std::shared_ptr<TouchUpDialogSink>& sink,
                                                      std::function<void()> onAnswer, TextView appTitle,
                                                      TextView pointName, TextView tool, TextView base,
                                                      TextView ipoMode) {
  if (host) {
    bool open = false;
    host->IsInlineFormOpen(open);
    // The flag is only ever raised here; one that is already true stays true when the host reports
    // no open form.
    if (open) inlineFormOpen = true;
  }
  auto dialog = ConfirmationDialog(appTitle, pointName, tool, base, ipoMode);
  // An existing sink is reused and the new onAnswer is dropped, so each callback passed with the
  // same sink must serve the same owner.
  if (!sink) sink = std::make_shared<TouchUpDialogSink>(std::move(onAnswer));
  return StartDialog(dialog, sink);
}

void SendMessage(const CMsgDataPtr& message) { frmPlexa::Instance()->StartAsyncAddMessage(message); }

Text PointWord(std::int16_t pointCount, std::int16_t pointParam) {
  // A count of 1 decides alone. With a count of 2, parameter 2 gives "TargetPoint" and parameter 1
  // gives "HelpPoint".
  if (pointCount == 1) return u"Point";
  return pointParam == 2 ? u"TargetPoint" : u"HelpPoint";
}

CMsgDataPtr ResultMessage(TextView appTitle, TextView pointName) {
  auto message = Create<CMsgData>();
  // The 10 is the length of "PALPASCOPE"; change both together.
  const bool palpascope = ToUpper(Right(appTitle, 10)) == u"PALPASCOPE";
  message->DBModule(palpascope ? u"TPPALPASCOPE" : kTouchUpModule);
  message->DBCause(appTitle);
  message->AddParam(pointName, false);
  return message;
}

void SetResult(CMsgData& message, TextView pointWord, bool touched) {
  message.Message(touched ? 104 : 105);
  // For example, "HelpPoint" with touched set gives 104 and "HelpPointTouched".
  message.DBMessage(Text(pointWord) + (touched ? u"Touched" : u"UnTouched"));
}

void LogTouchUp(Clog& log, TextView pointWord, TextView pointName) {
  log.WriteLog(u"TouchUp", u" " + Text(pointWord) + u" " + Text(pointName), u"TP_ORVA", kTouchUpModule, u"10",
               kTouchUpModule, 2, static_cast<CLOG_TYPE>(2));
}

void UpdateMasterPoint(const TechHandlerPtr& host, TextView path, TextView pointName, TextView position) {
  // Each condition returns without an error, so the caller does not learn whether the position was
  // written.
  if (position.empty() || !host) return;
  if (!SharedBasics()->ExpertLevel()) return;
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): kept alive across the host's calls
  const CMoxStructPtr mox = SharedMoxStruct();
  if (!mox->IsUserModeTouchupAllowed(host, u"UM_TOUCHUP")) return;
  bool exists = false;
  // The master point is named "M" plus the point name: path "/R1/PROG" and point "P1" give
  // "/R1/PROG/MP1". exists starts false, so a call that leaves it alone writes nothing.
  host->VariableExists(Text(path) + u"/M" + Text(pointName), exists);
  if (!exists) return;
  mox->SetCoordinates(host, Variant(Text(path)), u"M", pointName, position);
}

// Called from a destructor, so no exception may leave it.
void NotifyHostOfEnd(const TechHandlerPtr& host) noexcept {
  if (!host) return;
  try {
    Text answer;
    host->NotifyHost(8, answer);
  } catch (...) {
    // the host is told as a courtesy; an object that ends cannot report
  }
}

}  // namespace OrvaForm::detail
