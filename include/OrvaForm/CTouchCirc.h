#pragma once
// Touch-up of a circular motion: the operator first chooses the auxiliary
// or the target point, then the chosen point runs the point touch-up
// (CTouchCirc: a CTouchUp; CTouchCircExtended: a CTouchUpExtended) on the
// program's data file.
//
//   auto circ = Create<CTouchCirc>();
//   circ->m_AnswerObjectCirc(receiver);
//   circ->Init(u"C:\\ORC\\R1\\Program\\prog.src", u"AUX1", u"P2", tool, base, u"#ARM_TOOL", 0, 2);
//   circ->Fire(u"OrvaTPBASIS", host);
//   // "Target" (answer 6): a CTouchUp for P2 with point parameter 2 and point
//   // count 2 on "...\prog.DAT" is fired; AnswerEvent hands it over so that
//   // the caller can hold it while its confirmation dialog is shown.
//
// Hold the object while its dialog is shown.

#include <cstdint>
#include <memory>

#include "OrvaForm/CTouchUp.h"
#include "OrvaForm/CTouchUpExtended.h"

namespace OrvaForm {

// Events of CTouchCirc: the point touch-up started (none when the operator
// chose no point).
class CTouchCircEvents {
 public:
  virtual ~CTouchCircEvents() = default;
  // The point touch-up was started as objTouchUpDlg, or none when the operator chose no point.
  virtual void AnswerEvent(CTouchUpPtr& objTouchUpDlg) {}
};

// Events of CTouchCircExtended.
class CTouchCircExtendedEvents {
 public:
  virtual ~CTouchCircExtendedEvents() = default;
  // As for CTouchCirc, with the point touch-up done by the caller.
  virtual void AnswerEvent(CTouchUpExtendedPtr& objTouchUpDlg) {}
};

namespace detail {

// The state both circular touch-ups keep, and their choice dialog.
class TouchCircBase : public Object, public ICDialog {
 public:
  ~TouchCircBase() override;

  // Shows the dialog "TouchCircDlgTargetOrHelp" ("Auxiliary" answer 5,
  // "Target" answer 6); true when it was started. No check runs here.
  bool Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) override;
  bool ICDialog_Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) { return Fire(szAppTitle, TechHandler); }

  const Text& Path() const noexcept { return path_; }
  const Text& HelpPointName() const noexcept { return helpPoint_; }
  const Text& TargetPointName() const noexcept { return targetPoint_; }
  const Text& AppTitle() const noexcept { return appTitle_; }
  const std::shared_ptr<CAsyncAddDialogCmd>& m_objAsyncDlgCmd() const noexcept { return dialog_; }

 protected:
  void Keep(TextView strPath, TextView strHelpPointName, TextView strTargetPointName, TextView strTool,
            TextView strBase, TextView strIpoMode, std::int16_t nPointParam, std::int16_t nPointCount);
  // The operator's choice arrived: answer is the chosen number.
  virtual void OnChoice(std::int16_t answer) = 0;

  Text path_, helpPoint_, targetPoint_, tool_, base_, ipoMode_;
  std::int16_t pointParam_ = 0;  // kept, not used
  std::int16_t pointCount_ = 0;  // kept, not used
  Text appTitle_;
  TechHandlerPtr host_;
  std::shared_ptr<CAsyncAddDialogCmd> dialog_;

 private:
  void OnDialogAnswer();
  std::shared_ptr<TouchUpDialogSink> sink_;
};

}  // namespace detail

class CTouchCirc : public detail::TouchCircBase {
 public:
  // The receiver handed to the point touch-up.
  const ITouchUpPtr& m_AnswerObjectCirc() const noexcept { return answerObject_; }
  void m_AnswerObjectCirc(ITouchUpPtr receiver) { answerObject_ = std::move(receiver); }

  // Keeps the program, both point names, tool, base, interpolation mode,
  // point parameter and point count.
  void Init(TextView strPath, TextView strHelpPointName, TextView strTargetPointName, TextView strTool,
            TextView strBase, TextView strIpoMode, std::int16_t nPointParam, std::int16_t nPointCount);

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CTouchCircEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CTouchCircEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CTouchCircEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CTouchCircEvents* receiver) { events_.Disconnect(receiver); }
  Text TypeName() const override { return u"CTouchCirc"; }

 private:
  void OnChoice(std::int16_t answer) override;
  ITouchUpPtr answerObject_;
  EventSource<CTouchCircEvents> events_;
};

// The circular touch-up whose chosen point is touched up by the caller (as CTouchUpExtended).
class CTouchCircExtended : public detail::TouchCircBase {
 public:
  // The receiver handed to the point touch-up; without one no point is
  // touched up.
  const ITouchUp2Ptr& m_AnswerObjectCirc2() const noexcept { return answerObject2_; }
  void m_AnswerObjectCirc2(ITouchUp2Ptr receiver) { answerObject2_ = std::move(receiver); }

  // As CTouchCirc::Init, with the position-correction text.
  void Init(TextView strPath, TextView strHelpPointName, TextView strTargetPointName, TextView strTool,
            TextView strBase, TextView strIpoMode, std::int16_t nPointParam, std::int16_t nPointCount,
            TextView strPosCorrection);
  // The position-correction text given to Init.
  const Text& PosCorrection() const noexcept { return posCorrection_; }

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CTouchCircExtendedEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CTouchCircExtendedEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CTouchCircExtendedEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CTouchCircExtendedEvents* receiver) { events_.Disconnect(receiver); }
  Text TypeName() const override { return u"CTouchCircExtended"; }

 private:
  void OnChoice(std::int16_t answer) override;
  Text posCorrection_;
  ITouchUp2Ptr answerObject2_;
  EventSource<CTouchCircExtendedEvents> events_;
};

}  // namespace OrvaForm
