#pragma once
// What the touch-up classes share: the confirmation dialog, the result
// message, the logbook entry, the master-point rule and the link to the
// dialog command's answer.

#include <functional>
#include <memory>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Clog.h"
#include "OrvaForm/PlexaCmd.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"

namespace OrvaForm::detail {

// Receives the AnswerEvent of a dialog command and calls back its owner.
class TouchUpDialogSink : public CAsyncAddDialogCmdEvents {
 public:
  explicit TouchUpDialogSink(std::function<void()> onAnswer) : onAnswer_(std::move(onAnswer)) {}
  void AnswerEvent() override {
    if (onAnswer_) onAnswer_();
  }

 private:
  std::function<void()> onAnswer_;
};

// Answer numbers of the confirmation dialog.
inline constexpr std::int16_t kAnswerYes = 5;

// The module of the library's own messages.
inline constexpr char16_t kTouchUpModule[] = u"TPBASIS";

// The confirmation dialog "DlgYouAreSureTouchUpPoint" with "Yes" as answer
// 5 and "No" as answer 6.
CDlgDataPtr ConfirmationDialog(TextView appTitle, TextView pointName, TextView tool, TextView base, TextView ipoMode);
// Starts the dialog through the channel and connects sink to it; none when
// the channel did not start it.
std::shared_ptr<CAsyncAddDialogCmd> StartDialog(const CDlgDataPtr& dialog,
                                                const std::shared_ptr<TouchUpDialogSink>& sink);
// The step after a passed check: notes in inlineFormOpen whether the host
// has an inline form open, makes the answer sink from onAnswer the first
// time, and starts the confirmation dialog; none when the channel did not
// start it.
std::shared_ptr<CAsyncAddDialogCmd> StartConfirmation(const TechHandlerPtr& host, bool& inlineFormOpen,
                                                      std::shared_ptr<TouchUpDialogSink>& sink,
                                                      std::function<void()> onAnswer, TextView appTitle,
                                                      TextView pointName, TextView tool, TextView base,
                                                      TextView ipoMode);
// Sends a message record through the channel; the command is not kept.
void SendMessage(const CMsgDataPtr& message);
// "Point", or "TargetPoint" / "HelpPoint" for a motion with more points.
Text PointWord(std::int16_t pointCount, std::int16_t pointParam);
// The result message without number and key: module "TPPALPASCOPE" for
// an application title ending in "PALPASCOPE" (any case), else "TPBASIS";
// the title as cause; the point name as parameter.
CMsgDataPtr ResultMessage(TextView appTitle, TextView pointName);
// Fills in a result: 104 and "<word>Touched", or 105 and "<word>UnTouched".
void SetResult(CMsgData& message, TextView pointWord, bool touched);
// The logbook entry of a successful touch-up.
void LogTouchUp(Clog& log, TextView pointWord, TextView pointName);
// At expert level, with the user-mode switch allowing it and a master
// point declared, writes position into the master point. An empty
// position is never written.
void UpdateMasterPoint(const TechHandlerPtr& host, TextView path, TextView pointName, TextView position);
// Sends NotifyHost(8) to a host still held; failures are dropped (this runs
// while an object ends).
void NotifyHostOfEnd(const TechHandlerPtr& host) noexcept;

}  // namespace OrvaForm::detail
