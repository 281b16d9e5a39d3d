#pragma once
// Touch-up done by the caller: CTouchUpExtended runs the checks and the
// confirmation dialog of CTouchUp, then hands the point's description to
// the caller's receiver (ITouchUp2::TouchUp2), which touches the point up,
// and reports and logs the result.
//
//   auto touchUp = Create<CTouchUpExtended>();
//   touchUp->m_AnswerObject2(receiver);      // an ITouchUp2 of the caller
//   touchUp->Init(path, u"P1", tool, base, u"#ARM_TOOL", 2, 1, u"CORR 1");
//   touchUp->Fire(u"OrvaTPBASIS", host);
//   // "Yes": receiver->TouchUp2(record) with path, point, correction, tool,
//   // base and mode; true from it gives "PointTouched", the logbook entry
//   // and receiver->AnswerObject(...) with TouchUp true.
//
// Without a receiver a confirmed touch-up is reported as not touched.
// Hold the object while its dialog is shown.

#include <cstdint>
#include <memory>

#include "OrvaForm/CTouchUp.h"

namespace OrvaForm {

// The description of a point to touch up, and the result record.
class CTouchUpAnswerExtended : public Object {
 public:
  bool IlfIsOpen() const noexcept { return ilfIsOpen_; }            // whether an inline form was open in the editor
  void IlfIsOpen(bool v) noexcept { ilfIsOpen_ = v; }               // sets IlfIsOpen
  bool TouchUp() const noexcept { return touchUp_; }                // whether the point is to be touched up
  void TouchUp(bool v) noexcept { touchUp_ = v; }                   // sets TouchUp
  const Text& Path() const noexcept { return path_; }               // the point's program
  void Path(TextView v) { path_ = Text(v); }                        // sets Path
  const Text& PointName() const noexcept { return pointName_; }     // the point's name
  void PointName(TextView v) { pointName_ = Text(v); }              // sets PointName
  std::int16_t PointCount() const noexcept { return pointCount_; }  // the motion's number of points
  void PointCount(std::int16_t v) noexcept { pointCount_ = v; }     // sets PointCount
  std::int16_t PointParam() const noexcept { return pointParam_; }  // which point of the motion (2: the target point)
  void PointParam(std::int16_t v) noexcept { pointParam_ = v; }     // sets PointParam
  const Text& NewPos() const noexcept { return newPos_; }           // the new position, as text
  void NewPos(TextView v) { newPos_ = Text(v); }                    // sets NewPos
  const Text& OldPos() const noexcept { return oldPos_; }           // the position before, as text
  void OldPos(TextView v) { oldPos_ = Text(v); }                    // sets OldPos
  const Text& ToolFrame() const noexcept { return toolFrame_; }     // the tool frame
  void ToolFrame(TextView v) { toolFrame_ = Text(v); }              // sets ToolFrame
  const Text& BaseFrame() const noexcept { return baseFrame_; }     // the base frame
  void BaseFrame(TextView v) { baseFrame_ = Text(v); }              // sets BaseFrame
  const Text& IpoMode() const noexcept { return ipoMode_; }         // the interpolation mode
  void IpoMode(TextView v) { ipoMode_ = Text(v); }                  // sets IpoMode
  const Text& PosCorrection() const noexcept { return posCorrection_; }  // the position-correction text
  void PosCorrection(TextView v) { posCorrection_ = Text(v); }           // sets PosCorrection

  // Sets IlfIsOpen, TouchUp, PointName, PointCount, PointParam, NewPos,
  // OldPos; true when the point name is not empty.
  bool Init_Answer(bool bIlfIsOpen, bool bTouchup, TextView strPointName, std::int16_t nPointCount,
                   std::int16_t nPointParam, TextView strNewPos, TextView strOldPos);
  // Sets Path, PointName, PosCorrection, NewPos, OldPos, ToolFrame,
  // BaseFrame, IpoMode; true when the point name is not empty.
  bool Init_TouchUp(TextView strPath, TextView strPointName, TextView strPosCorr, TextView strNewPos,
                    TextView strOldPos, TextView strTool, TextView strBase, TextView strIpoMode);

  Text TypeName() const override { return u"CTouchUpAnswerExtended"; }

 private:
  bool ilfIsOpen_ = false;
  bool touchUp_ = false;
  Text path_, pointName_;
  std::int16_t pointCount_ = 0;
  std::int16_t pointParam_ = 0;
  Text newPos_, oldPos_, toolFrame_, baseFrame_, ipoMode_, posCorrection_;
};

using CTouchUpAnswerExtendedPtr = std::shared_ptr<CTouchUpAnswerExtended>;

// The receiver of the extended touch-ups, implemented by callers; this
// class itself does nothing and touches nothing up.
class ITouchUp2 : public Object {
 public:
  // Receives the final record of a touch-up.
  virtual void AnswerObject(CTouchUpAnswerExtendedPtr& objAnswer) {}
  // Touches the described point up; true when it did.
  virtual bool TouchUp2(CTouchUpAnswerExtendedPtr& objT2) { return false; }
  Text TypeName() const override { return u"ITouchUp2"; }
};

using ITouchUp2Ptr = std::shared_ptr<ITouchUp2>;

// Events of CTouchUpExtended.
class CTouchUpExtendedEvents {
 public:
  virtual ~CTouchUpExtendedEvents() = default;
  virtual void AnswerEvent() {}  // the touch-up ended: the operator answered, or it was refused
};

// Touch-up done by the caller after the checks and dialog of CTouchUp.
class CTouchUpExtended : public Object, public ICDialog {
 public:
  CTouchUpExtended() = default;
  // Notifies a host it still holds and drops the shared position object.
  ~CTouchUpExtended() override;

  // The caller's receiver; released after it got its answer.
  const ITouchUp2Ptr& m_AnswerObject2() const noexcept { return answerObject2_; }
  void m_AnswerObject2(ITouchUp2Ptr receiver) { answerObject2_ = std::move(receiver); }

  // As CTouchUp::Init, with the position-correction text.
  void Init(TextView strPath, TextView strPointName, TextView strTool, TextView strBase, TextView strIpoMode,
            std::int16_t nPointParam, std::int16_t nPointCount, TextView strPosCorrection = u"");

  // Runs CTouchUp's check and shows the confirmation dialog; true when it
  // was started. A refused touch-up sends its messages and raises AnswerEvent.
  bool Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) override;
  bool ICDialog_Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) { return Fire(szAppTitle, TechHandler); }

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CTouchUpExtendedEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CTouchUpExtendedEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CTouchUpExtendedEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CTouchUpExtendedEvents* receiver) { events_.Disconnect(receiver); }

  // What the object was given and found (for hosts and tests): the point's program.
  const Text& Path() const noexcept { return path_; }
  const Text& PointName() const noexcept { return pointName_; }     // the point's name, without "X"
  const Text& Tool() const noexcept { return tool_; }               // the tool frame given to Init
  const Text& Base() const noexcept { return base_; }               // the base frame given to Init
  const Text& IpoMode() const noexcept { return ipoMode_; }         // the interpolation mode given to Init
  std::int16_t PointParam() const noexcept { return pointParam_; }  // which point of the motion (2: the target point)
  std::int16_t PointCount() const noexcept { return pointCount_; }  // the motion's number of points
  const Text& PosCorrection() const noexcept { return posCorrection_; }  // the position-correction text given to Init
  const Text& AppTitle() const noexcept { return appTitle_; }  // the application title messages are raised under
  bool IlfIsOpen() const noexcept { return ilfIsOpen_; }  // whether an inline form was open when the touch-up started
  bool TouchUpFlag() const noexcept { return touchUp_; }  // whether the operator confirmed the touch-up
  // The confirmation dialog's command while it is shown.
  const std::shared_ptr<CAsyncAddDialogCmd>& m_objAsyncDlgCmd() const noexcept { return dialog_; }

  Text TypeName() const override { return u"CTouchUpExtended"; }

 private:
  void OnDialogAnswer();
  bool TouchUpByReceiver(const Text& pointWord);
  Clog& Log();

  Text path_, pointName_, tool_, base_, ipoMode_, posCorrection_;
  std::int16_t pointParam_ = 0;
  std::int16_t pointCount_ = 0;
  Text appTitle_;
  TechHandlerPtr host_;
  bool ilfIsOpen_ = false;
  bool touchUp_ = false;
  std::shared_ptr<CAsyncAddDialogCmd> dialog_;
  std::shared_ptr<detail::TouchUpDialogSink> sink_;
  ITouchUp2Ptr answerObject2_;
  ClogPtr log_;
  EventSource<CTouchUpExtendedEvents> events_;
};

using CTouchUpExtendedPtr = std::shared_ptr<CTouchUpExtended>;

}  // namespace OrvaForm
