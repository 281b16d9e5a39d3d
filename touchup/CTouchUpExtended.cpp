/*
 * Runs one touch-up of a point, from the check through the user's confirmation to the receiver
 * that carries it out. Init stores the texts and numbers that Fire hands to a CTouchUp check; when
 * that passes, Fire starts a dialog and returns, and OnDialogAnswer continues once the answer
 * arrives. A Yes leads to TouchUpByReceiver, a No only to an answer record. The host, the dialog
 * command and the receiver are members because they must outlast Fire.
 */
#include "OrvaForm/CTouchUpExtended.h"

#include "touchup/TouchUpCommon.h"

namespace OrvaForm {

bool CTouchUpAnswerExtended::Init_Answer(bool bIlfIsOpen, bool bTouchup, TextView strPointName,
                                         std::int16_t nPointCount, std::int16_t nPointParam, TextView strNewPos,
                                         TextView strOldPos) {
  IlfIsOpen(bIlfIsOpen);
  TouchUp(bTouchup);
  PointName(strPointName);
  PointCount(nPointCount);
  PointParam(nPointParam);
  NewPos(strNewPos);
  OldPos(strOldPos);
  // The fields are stored even when the result is false; only an empty point name makes it false.
  return !pointName_.empty();
}

bool CTouchUpAnswerExtended::Init_TouchUp(TextView strPath, TextView strPointName, TextView strPosCorr,
                                          TextView strNewPos, TextView strOldPos, TextView strTool, TextView strBase,
                                          TextView strIpoMode) {
  Path(strPath);
  PointName(strPointName);
  PosCorrection(strPosCorr);
  NewPos(strNewPos);
  OldPos(strOldPos);
  ToolFrame(strTool);
  BaseFrame(strBase);
  IpoMode(strIpoMode);
  return !pointName_.empty();
}

// The host is notified first, while host_ still holds it.
CTouchUpExtended::~CTouchUpExtended() {
  detail::NotifyHostOfEnd(host_);
  ReleaseSharedMoxStruct();
  log_.reset();
  host_.reset();
}

void CTouchUpExtended::Init(TextView strPath, TextView strPointName, TextView strTool, TextView strBase,
                            TextView strIpoMode, std::int16_t nPointParam, std::int16_t nPointCount,
                            TextView strPosCorrection) {
  path_ = Text(strPath);
  pointName_ = Text(strPointName);
  tool_ = Text(strTool);
  base_ = Text(strBase);
  ipoMode_ = Text(strIpoMode);
  pointParam_ = nPointParam;
  pointCount_ = nPointCount;
  posCorrection_ = Text(strPosCorrection);
}

Clog& CTouchUpExtended::Log() {
  if (!log_) log_ = Create<Clog>();
  return *log_;
}

// True means that the dialog was started and the answer is still to come through OnDialogAnswer. A
// failed check sends the collected messages and raises AnswerEvent before false is returned.
bool CTouchUpExtended::Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) {
  host_ = TechHandler;
  appTitle_ = Text(szAppTitle);
  KeyedCollection<CMsgDataPtr> messages;
  auto checker = Create<CTouchUp>();
  checker->Init(path_, pointName_, tool_, base_, ipoMode_, pointParam_, pointCount_);
  checker->AppTitle(appTitle_);
  if (checker->CheckUserTouchUp(host_, path_, pointName_, messages)) {
    // The sink is a member and stores this callback, so a strong pointer here would form a cycle
    // and the object would never end. shared_from_this also requires that a shared_ptr owns the
    // object.
    std::weak_ptr<CTouchUpExtended> self = std::static_pointer_cast<CTouchUpExtended>(shared_from_this());
    dialog_ = detail::StartConfirmation(
        host_, ilfIsOpen_, sink_,
        [self] {
          if (auto touchUp = self.lock()) touchUp->OnDialogAnswer();
        },
        appTitle_, pointName_, tool_, base_, ipoMode_);
    return dialog_ != nullptr;
  }
  for (const auto& [key, message] : messages) detail::SendMessage(message);
  events_.Raise(&CTouchUpExtendedEvents::AnswerEvent);
  return false;
}

bool CTouchUpExtended::TouchUpByReceiver(const Text& pointWord) {
  auto description = Create<CTouchUpAnswerExtended>();
  // Both positions start empty, so a NewPos found after TouchUp2 was put there by the receiver.
  if (!description->Init_TouchUp(path_, pointName_, posCorrection_, u"", u"", tool_, base_, ipoMode_)) return false;
  // Without a receiver nobody can touch the point up.
  if (!answerObject2_ || !answerObject2_->TouchUp2(description)) return false;
  detail::LogTouchUp(Log(), pointWord, pointName_);
  // The receiver did the touch-up; a position it reports back goes to the
  // master point, and without one the master point stays as it is.
  if (description) detail::UpdateMasterPoint(host_, path_, pointName_, description->NewPos());
  if (answerObject2_) {
    auto record = Create<CTouchUpAnswerExtended>();
    record->Init_Answer(ilfIsOpen_, true, pointName_, pointCount_, pointParam_, u"", u"");
    answerObject2_->AnswerObject(record);
  }
  return true;
}

void CTouchUpExtended::OnDialogAnswer() {
  auto keepAlive = shared_from_this();  // a receiver may drop the caller's last reference
  // Without a dialog command the answer is -1, which counts as not confirmed, like any number
  // other than 5.
  const std::int16_t answer = dialog_ ? dialog_->Answer() : std::int16_t{-1};
  touchUp_ = answer == detail::kAnswerYes;
  dialog_.reset();

  if (touchUp_) {
    const Text word = detail::PointWord(pointCount_, pointParam_);
    auto message = detail::ResultMessage(appTitle_, pointName_);
    // Without a host the receiver is not asked, and the result message reports the point as
    // untouched.
    const bool touched = host_ && TouchUpByReceiver(word);
    detail::SetResult(*message, word, touched);
    detail::SendMessage(message);
  } else if (answerObject2_) {
    auto record = Create<CTouchUpAnswerExtended>();
    record->Init_Answer(ilfIsOpen_, false, pointName_, pointCount_, pointParam_, u"", u"");
    answerObject2_->AnswerObject(record);
  }
  events_.Raise(&CTouchUpExtendedEvents::AnswerEvent);
  // The receiver is released after one answer; TouchUpByReceiver fails until one is set again.
  answerObject2_.reset();
}

}  // namespace OrvaForm
