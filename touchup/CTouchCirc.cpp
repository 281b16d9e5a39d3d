/*
 * Lets the user choose between the auxiliary and the target point of a motion and starts the
 * touch-up of the chosen one. Init keeps the parameters and must come before Fire, which opens the
 * dialog. The answer comes back through the sink to OnDialogAnswer and on to the OnChoice of the
 * derived class, which creates the plain or the extended touch-up, fires it and raises
 * AnswerEvent.
 */
#include "OrvaForm/CTouchCirc.h"

#include "OrvaForm/CTools.h"
#include "touchup/TouchUpCommon.h"

namespace OrvaForm {

namespace detail {

namespace {
// These are positions in the dialog's answer list, counted from 0, and must match the order in
// which Fire adds the answers.
constexpr std::int16_t kAnswerAuxiliary = 5;
constexpr std::int16_t kAnswerTarget = 6;
}  // namespace

TouchCircBase::~TouchCircBase() { NotifyHostOfEnd(host_); }

void TouchCircBase::Keep(TextView strPath, TextView strHelpPointName, TextView strTargetPointName, TextView strTool,
                         TextView strBase, TextView strIpoMode, std::int16_t nPointParam, std::int16_t nPointCount) {
  path_ = Text(strPath);
  helpPoint_ = Text(strHelpPointName);
  targetPoint_ = Text(strTargetPointName);
  tool_ = Text(strTool);
  base_ = Text(strBase);
  ipoMode_ = Text(strIpoMode);
  pointParam_ = nPointParam;
  pointCount_ = nPointCount;
}

bool TouchCircBase::Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) {
  appTitle_ = Text(szAppTitle);
  host_ = TechHandler;
  auto dialog = Create<CDlgData>();
  dialog->Message(103);
  dialog->DBModule(SharedTools()->RemoveFirstToken(appTitle_, u"ORVA"));
  dialog->DBCause(appTitle_);
  dialog->DBMessage(u"TouchCircDlgTargetOrHelp");
  dialog->AddAnswer(u"Cancel", true);
  // Four empty answers fill positions 1 to 4 between Cancel and the two choices, which puts
  // Auxiliary at 5 and Target at 6.
  for (int i = 0; i < 4; ++i) dialog->AddAnswer(u"", false);
  dialog->AddAnswer(u"Auxiliary", true);
  dialog->AddAnswer(u"Target", true);
  if (!sink_) {
    // The object owns the sink, so a strong pointer in the callback would keep both alive for
    // good. With the weak one, an answer that arrives after the object is gone does nothing.
    std::weak_ptr<TouchCircBase> self = std::static_pointer_cast<TouchCircBase>(shared_from_this());
    sink_ = std::make_shared<TouchUpDialogSink>([self] {
      if (auto circ = self.lock()) circ->OnDialogAnswer();
    });
  }
  dialog_ = StartDialog(dialog, sink_);
  return dialog_ != nullptr;
}

void TouchCircBase::OnDialogAnswer() {
  // OnChoice raises an event, and its receiver may let go of the last reference while this method
  // is still running.
  auto keepAlive = shared_from_this();
  const std::int16_t answer = dialog_ ? dialog_->Answer() : std::int16_t{-1};
  // Cleared before OnChoice, so that a dialog started by a receiver during the event is not
  // dropped here. Without a dialog the answer is -1, which matches neither point.
  dialog_.reset();
  OnChoice(answer);
}

}  // namespace detail

void CTouchCirc::Init(TextView strPath, TextView strHelpPointName, TextView strTargetPointName, TextView strTool,
                      TextView strBase, TextView strIpoMode, std::int16_t nPointParam, std::int16_t nPointCount) {
  Keep(strPath, strHelpPointName, strTargetPointName, strTool, strBase, strIpoMode, nPointParam, nPointCount);
}

void CTouchCirc::OnChoice(std::int16_t answer) {
  CTouchUpPtr touchUp;
  const bool auxiliary = answer == 1 || answer == detail::kAnswerAuxiliary;
  if (auxiliary || answer == detail::kAnswerTarget) {
    touchUp = Create<CTouchUp>();
    if (answerObject_) touchUp->m_AnswerObject(answerObject_);
    // The new touch-up is told which point of two it handles: 1 of 2 for the auxiliary point, 2 of
    // 2 for the target.
    touchUp->Init(SharedTools()->BuildCompleteFileName(Variant(path_)), auxiliary ? helpPoint_ : targetPoint_, tool_,
                  base_, ipoMode_, auxiliary ? 1 : 2, 2);
    static_cast<ICDialog&>(*touchUp).Fire(appTitle_, host_);
  }
  // Raised for any answer; the receiver gets a null touch-up when neither point was chosen.
  events_.Raise(&CTouchCircEvents::AnswerEvent, touchUp);
}

void CTouchCircExtended::Init(TextView strPath, TextView strHelpPointName, TextView strTargetPointName,
                              TextView strTool, TextView strBase, TextView strIpoMode, std::int16_t nPointParam,
                              std::int16_t nPointCount, TextView strPosCorrection) {
  Keep(strPath, strHelpPointName, strTargetPointName, strTool, strBase, strIpoMode, nPointParam, nPointCount);
  posCorrection_ = Text(strPosCorrection);
}

void CTouchCircExtended::OnChoice(std::int16_t answer) {
  CTouchUpExtendedPtr touchUp;
  // Accepts only the answer at position 5, whereas CTouchCirc also takes 1 for the auxiliary
  // point.
  const bool auxiliary = answer == detail::kAnswerAuxiliary;
  // The extended touch-up is done by the receiver: without one there is
  // nobody to touch the point up, so none is started.
  if ((auxiliary || answer == detail::kAnswerTarget) && answerObject2_) {
    touchUp = Create<CTouchUpExtended>();
    touchUp->m_AnswerObject2(answerObject2_);
    touchUp->Init(SharedTools()->BuildCompleteFileName(Variant(path_)), auxiliary ? helpPoint_ : targetPoint_, tool_,
                  base_, ipoMode_, auxiliary ? 1 : 2, 2, posCorrection_);
    static_cast<ICDialog&>(*touchUp).Fire(appTitle_, host_);
  }
  // The pointer is also null when a point was chosen but no receiver was set.
  events_.Raise(&CTouchCircExtendedEvents::AnswerEvent, touchUp);
}

}  // namespace OrvaForm
