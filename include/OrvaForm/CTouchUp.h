#pragma once
// Touch-up of a taught point: the point's coordinates are replaced by the
// robot's current position after the user-level, user-mode, global-point and
// tolerance checks and the operator's confirmation.
//
//   auto touchUp = Create<CTouchUp>();
//   touchUp->m_AnswerObject(receiver);        // an ITouchUp of the caller
//   touchUp->Init(u"C:\\ORC\\R1\\Program\\prog.src", u"P1", u"TOOL_FRAMES[1]", u"BASE_FRAMES[1]", u"#ARM_TOOL", 2, 1);
//   touchUp->Fire(u"OrvaTPBASIS", host);      // true: the dialog is shown
//   // ... the operator answers "Yes": the host overwrites XP1, the message
//   // "PointTouched" and the logbook entry "TouchUp" are sent, and the
//   // receiver gets a CTouchUpAnswer with TouchUp true and both positions.
//
// The dialogs and messages go through the channel directly. Hold the
// object while its dialog is shown: the answer reaches it only while it
// lives. Fire and the answer handling pass their failures on; the check
// (CheckUserTouchUp) handles its own.

#include <cstdint>
#include <memory>

#include "OrvaForm/CMoxStruct.h"
#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Clog.h"
#include "OrvaForm/Events.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/PlexaCmd.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// The result of a touch-up as the receiver gets it.
class CTouchUpAnswer : public Object {
 public:
  bool IlfIsOpen() const noexcept { return ilfIsOpen_; }            // whether an inline form was open in the editor
  void IlfIsOpen(bool v) noexcept { ilfIsOpen_ = v; }               // sets IlfIsOpen
  bool TouchUp() const noexcept { return touchUp_; }                // whether the point was touched up
  void TouchUp(bool v) noexcept { touchUp_ = v; }                   // sets TouchUp
  const Text& PointName() const noexcept { return pointName_; }     // the point's name
  void PointName(TextView v) { pointName_ = Text(v); }              // sets PointName
  std::int16_t PointCount() const noexcept { return pointCount_; }  // the number of points of the motion
  void PointCount(std::int16_t v) noexcept { pointCount_ = v; }     // sets PointCount
  std::int16_t PointParam() const noexcept { return pointParam_; }  // which point of the motion (2: the target point)
  void PointParam(std::int16_t v) noexcept { pointParam_ = v; }     // sets PointParam
  const Text& NewPos() const noexcept { return newPos_; }           // the position written, as text
  void NewPos(TextView v) { newPos_ = Text(v); }                    // sets NewPos
  const Text& OldPos() const noexcept { return oldPos_; }           // the position before, as text
  void OldPos(TextView v) { oldPos_ = Text(v); }                    // sets OldPos
  // Sets all seven fields in this order; true when the point name is not empty.
  bool Init(bool bIlfIsOpen, bool bTouchup, TextView strPointName, std::int16_t nPointCount, std::int16_t nPointParam,
            TextView strNewPos, TextView strOldPos);

  Text TypeName() const override { return u"CTouchUpAnswer"; }

 private:
  bool ilfIsOpen_ = false;
  bool touchUp_ = false;
  Text pointName_;
  std::int16_t pointCount_ = 0;
  std::int16_t pointParam_ = 0;
  Text newPos_, oldPos_;
};

using CTouchUpAnswerPtr = std::shared_ptr<CTouchUpAnswer>;

// The receiver of a touch-up's answer, implemented by callers; this class
// itself does nothing.
class ITouchUp : public Object {
 public:
  // Receives the answer record once per touch-up.
  virtual void AnswerObject(CTouchUpAnswerPtr& objAnswer) {}
  Text TypeName() const override { return u"ITouchUp"; }
};

using ITouchUpPtr = std::shared_ptr<ITouchUp>;

// Events of CTouchUp.
class CTouchUpEvents {
 public:
  virtual ~CTouchUpEvents() = default;
  // The touch-up ended: refused, answered, touched up or not.
  virtual void AnswerEvent() {}
};

namespace detail {
class TouchUpDialogSink;
}

// Touch-up of a taught point to the robot's current position.
class CTouchUp : public Object, public ICDialog {
 public:
  CTouchUp() = default;
  // Notifies a host it still holds (NotifyHost(8)) and drops the shared
  // position object.
  ~CTouchUp() override;

  // The caller's receiver; released after it got its answer.
  const ITouchUpPtr& m_AnswerObject() const noexcept { return answerObject_; }
  void m_AnswerObject(ITouchUpPtr receiver) { answerObject_ = std::move(receiver); }

  // Keeps the point's program, name (without "X"), tool, base,
  // interpolation mode, which point of the motion (2 the target point) and
  // the motion's number of points.
  void Init(TextView strPath, TextView strPointName, TextView strTool, TextView strBase, TextView strIpoMode,
            std::int16_t nPointParam, std::int16_t nPointCount);
  // Whether the touch-up may go on; problems are appended to colMsgData.
  // Handles every failure: the result reached so far is returned.
  bool CheckUserTouchUp(const TechHandlerPtr& ctpTechHandler, TextView strFileName, TextView strXPoint,
                        KeyedCollection<CMsgDataPtr>& colMsgData);
  // Whether a tolerance is exceeded (messages appended to colMsgData).
  // Failures of the configuration and the tolerance reads pass on.
  bool ExceedLimit(const TechHandlerPtr& objTechHandler, double dRotAngle, double dCartDist,
                   const CMoxStructPtr& objMoxStruc, std::int16_t nExtAxNum, KeyedCollection<CMsgDataPtr>& colMsgData);

  // Checks and shows the confirmation dialog; true when it was started.
  // A refused touch-up sends its messages and raises AnswerEvent.
  bool Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) override;
  bool ICDialog_Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) { return Fire(szAppTitle, TechHandler); }

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CTouchUpEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CTouchUpEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CTouchUpEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CTouchUpEvents* receiver) { events_.Disconnect(receiver); }

  // What the object was given and found (for hosts and tests).
  const Text& Path() const noexcept { return path_; }
  const Text& PointName() const noexcept { return pointName_; }     // the point's name, without "X"
  const Text& Tool() const noexcept { return tool_; }               // the tool frame given to Init
  const Text& Base() const noexcept { return base_; }               // the base frame given to Init
  const Text& IpoMode() const noexcept { return ipoMode_; }         // the interpolation mode given to Init
  std::int16_t PointParam() const noexcept { return pointParam_; }  // which point of the motion (2: the target point)
  std::int16_t PointCount() const noexcept { return pointCount_; }  // the motion's number of points
  const Text& AppTitle() const noexcept { return appTitle_; }       // the application title messages are raised under
  void AppTitle(TextView title) { appTitle_ = Text(title); }        // sets AppTitle
  bool IlfIsOpen() const noexcept { return ilfIsOpen_; }  // whether an inline form was open when the touch-up started
  bool TouchUpFlag() const noexcept { return touchUp_; }  // whether the operator confirmed the touch-up
  // The confirmation dialog's command while it is shown.
  const std::shared_ptr<CAsyncAddDialogCmd>& m_objAsyncDlgCmd() const noexcept { return dialog_; }

  Text TypeName() const override { return u"CTouchUp"; }

 private:
  friend class detail::TouchUpDialogSink;
  void OnDialogAnswer();
  bool IsGlobalPoint(const TechHandlerPtr& host, TextView module, TextView name) const;
  bool ToleranceExceeded(const TechHandlerPtr& host, TextView variable, double x, double eps) const;
  bool AxisToleranceExceeded(TextView tolerance, double x, double eps) const;
  KeyedCollection<double> GetExtAxisDistances(const CMoxStruct& differences) const;
  KeyedCollection<Text> GetExtAxisTolerances(const TechHandlerPtr& host) const;
  bool LoadTouchUpConfig(TextView file, KeyedCollection<Variant>& config);
  Clog& Log();

  Text path_, pointName_, tool_, base_, ipoMode_;
  std::int16_t pointParam_ = 0;
  std::int16_t pointCount_ = 0;
  Text appTitle_;
  TechHandlerPtr host_;
  bool ilfIsOpen_ = false;
  bool touchUp_ = false;
  std::shared_ptr<CAsyncAddDialogCmd> dialog_;
  std::shared_ptr<detail::TouchUpDialogSink> sink_;
  ITouchUpPtr answerObject_;
  ClogPtr log_;
  EventSource<CTouchUpEvents> events_;
};

using CTouchUpPtr = std::shared_ptr<CTouchUp>;

}  // namespace OrvaForm
