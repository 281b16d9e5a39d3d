#pragma once
// User status keys: the soft keys beside the teach pendant's display that a
// technology package places there, grouped four at a time into key bars.
//
// The objects are passive models. The package creates and configures a key
// and listens to its events; the host reads the key's properties to show it,
// evaluates its conditions (the Need masks, Enable, UserMode) itself and
// reports what happens by calling FireEvent. Every write of a displayed
// property raises DispPropChanged, the signal to show the key anew.
//
//   auto key = Create<CUsrStatKey>();
//   Connection down = key->On(&CUsrStatKeyEvents::KeyDown, [](bool bPlus) {});
//   key->Create(u"GRIP", u"Gripper", u"open");  // twelve DispPropChanged
//   key->FireEvent(EVNT_USKB_KEY_DOWN, true);   // KeyDown(true), then pressed
//   key->IsKeyPressed() == KEY_STATE_PRESSED_P;
//
//   auto bar = Create<CUsrStatKeyBar>();
//   bar->Create(u"GRIPPERS", key);              // slot 0, no ItemChanged
//   bar->Connect(myBarReceiver);                // KeyDown(0, true) from now on
//
// Events are delivered synchronously while the raising operation runs, so a
// receiver sees the state as the operation leaves it at that moment: the old
// pressed state during KeyDown, already unpressed during KeyUp.

#include <array>
#include <cstdint>
#include <memory>

#include "OrvaForm/Events.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Picture.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

// How a key behaves when pressed.
enum USKB_KEY_STYLE : std::int32_t {
  USKB_SWITCH_STY = 0,
  USKB_TOGGLE_STY = 1,
};

// The pressed state: the side of the key (P plus, M minus) and the repeat
// level (one to three letters).
enum USKB_KEY_STATE : std::int32_t {
  KEY_STATE_PRESSED_MMM = -3,
  KEY_STATE_PRESSED_MM = -2,
  KEY_STATE_PRESSED_M = -1,
  KEY_STATE_UNPRESSED = 0,
  KEY_STATE_PRESSED_P = 1,
  KEY_STATE_PRESSED_PP = 2,
  KEY_STATE_PRESSED_PPP = 3,
};

// Operating modes; a need mask is the sum of the modes the key may be used in.
enum USKB_MODE_OP : std::int32_t {
  USKB_MODE_OP_T1 = 1,
  USKB_MODE_OP_T2 = 2,
  USKB_MODE_OP_AUT = 4,
  USKB_MODE_OP_EXT = 8,
  USKB_MODE_OP_INVALID = 16,
};

// Program states of an interpreter; a need mask is their sum.
enum USKB_PRO_STATE : std::int32_t {
  USKB_PRO_STATE_UNKNOWN = 1,
  USKB_PRO_STATE_FREE = 2,
  USKB_PRO_STATE_STOP = 4,
  USKB_PRO_STATE_RESET = 8,
  USKB_PRO_STATE_END = 16,
  USKB_PRO_STATE_ACTIVE = 32,
};

// What the host reports through CUsrStatKey::FireEvent.
enum USKB_EVNT : std::int32_t {
  EVNT_USKB_KEY_DOWN = 0,
  EVNT_USKB_KEY_UP = 1,
  EVNT_USKB_KEY_HIDE = 2,
  EVNT_USKB_KEY_SHOW = 3,
  EVNT_USKB_KEY_ENABLED = 4,
  EVNT_USKB_KEY_DISABLED = 5,
  EVNT_USKB_KEY_SAFETY_SWITCH_CHANGED = 6,
  EVNT_USKB_KEY_DRIVES_OK_CHANGED = 7,
  EVNT_USKB_KEY_MODE_OP_CHANGED = 8,
  EVNT_USKB_KEY_PRO_STATE_CHANGED = 9,
  EVNT_USKB_KEY_DISP_PROP_CHANGED = 10,
  EVNT_USKB_REPEAT_KEY_DOWN = 11,
};

// Receiver of a key's events; every handler does nothing by default.
class CUsrStatKeyEvents {
 public:
  virtual ~CUsrStatKeyEvents() = default;
  virtual void KeyDown(bool bPlus) {}  // the key went down; bPlus for its plus side
  virtual void KeyUp(bool bPlus) {}    // the key came up; bPlus for its plus side
  virtual void Hide() {}               // the host hid the key
  virtual void Show() {}               // the host showed the key
  virtual void Enabled() {}            // the key may be used again
  virtual void Disabled() {}           // the key may no longer be used
  virtual void DispPropChanged() {}    // a displayed property changed: show the key anew
  // Raised by a key that is being destroyed; the key can no longer be reached.
  virtual void Destroyed() {}
  virtual void SafetySwitchChanged(bool bOK) {}         // the safety switch is now pressed (bOK) or not
  virtual void DrivesOKChanged(bool bOK) {}             // the drives are now ready (bOK) or not
  virtual void ModeOPChanged(USKB_MODE_OP nActMode) {}  // the operating mode is now nActMode
  // The program state of the submit (bSubmit) or robot interpreter changed.
  virtual void ProStateChanged(bool bSubmit, USKB_PRO_STATE nActProState) {}
  virtual void KeyPressed(USKB_KEY_STATE KeyState) {}  // the key's pressed state is now KeyState
  virtual void RepeatModeChanged(bool bEnable) {}      // auto repeat was switched on (bEnable) or off
};

// One user status key: its texts, picture, style, the conditions under which
// it may be used and its pressed state.
class CUsrStatKey : public Object {
 public:
  CUsrStatKey() = default;
  // Drops the picture and the next key, then raises Destroyed; an exception
  // a receiver throws here is swallowed.
  ~CUsrStatKey() override;
  CUsrStatKey(const CUsrStatKey&) = delete;
  CUsrStatKey& operator=(const CUsrStatKey&) = delete;

  // Connects a receiver of this key's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CUsrStatKeyEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CUsrStatKeyEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CUsrStatKeyEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CUsrStatKeyEvents* receiver) { events_.Disconnect(receiver); }
  void Disconnect(const std::shared_ptr<CUsrStatKeyEvents>& receiver) { events_.Disconnect(receiver); }

  // The key or bar that follows this one in the host's chain; stored as
  // given, no event. The library never follows it.
  const ObjectPtr& NextKey() const noexcept { return next_; }
  void NextKey(const ObjectPtr& oNext) { next_ = oNext; }

  // The pressed state; it changes only through FireEvent.
  USKB_KEY_STATE IsKeyPressed() const noexcept { return pressed_; }

  // Whether the package allows the key; every write raises DispPropChanged.
  bool Enable() const noexcept { return enable_; }
  void Enable(bool bEnable);

  // Whether the key wants repeated down events while held; a write that
  // changes it raises RepeatModeChanged(new value), the same value nothing.
  bool AutoRepeat() const noexcept { return autoRepeat_; }
  void AutoRepeat(bool bEnable);

  // The key needs the enabling switch pressed; a write raises DispPropChanged.
  bool NeedSafetySwitch() const noexcept { return needSafetySwitch_; }
  void NeedSafetySwitch(bool bNeed);
  // The key needs the drives on; a write raises DispPropChanged.
  bool NeedDrivesOK() const noexcept { return needDrivesOK_; }
  void NeedDrivesOK(bool bNeed);

  // Mask of USKB_MODE_OP in which the key may be used; a write raises
  // DispPropChanged.
  std::int16_t NeedModeOP() const noexcept { return needModeOP_; }
  void NeedModeOP(std::int16_t nMask);

  // Mask of USKB_PRO_STATE of the submit interpreter (bSubmit true) or the
  // robot interpreter (false); a write raises DispPropChanged.
  std::int16_t NeedProState(bool bSubmit) const noexcept { return bSubmit ? needProStateSubmit_ : needProStateRobot_; }
  void NeedProState(bool bSubmit, std::int16_t nMask);

  // User level the key requires; a write raises DispPropChanged.
  std::int16_t UserMode() const noexcept { return userMode_; }
  void UserMode(std::int16_t nUserMode);

  // Switching or toggling key, kept as a 16-bit value; a write outside the
  // 16-bit range throws Overflow and changes nothing, any other write raises
  // DispPropChanged.
  USKB_KEY_STYLE Style() const noexcept { return static_cast<USKB_KEY_STYLE>(style_); }
  void Style(std::int32_t nStyle);

  // The three text lines; a write raises DispPropChanged.
  const Text& TopText() const noexcept { return topText_; }
  void TopText(TextView strText);
  const Text& CenterText() const noexcept { return centerText_; }  // the middle line
  void CenterText(TextView strText);                               // sets the middle line
  const Text& BottomText() const noexcept { return bottomText_; }  // the bottom line
  void BottomText(TextView strText);                               // sets the bottom line

  // Image shown on the key, stored as given (none allowed); a write raises
  // DispPropChanged.
  const PicturePtr& Picture() const noexcept { return picture_; }
  void Picture(const PicturePtr& stpPicture);

  // The key's identifier; no event.
  const Text& Key() const noexcept { return key_; }
  void Key(TextView strKey) { key_ = Text(strKey); }

  // The host reports what happened to the key (a USKB_EVNT); the key updates
  // its pressed state and raises the matching event. It checks none of its
  // own conditions. An unknown type and a repeat level outside -3..-1, 1..3
  // are ignored.
  void FireEvent(std::int32_t nEventType, bool bBool = false, std::int16_t nInt = 0);

  // Configures the key in one call through the property writes, in this
  // order: Key, BottomText, CenterText, TopText, Enable, NeedSafetySwitch,
  // NeedDrivesOK, NeedModeOP, NeedProState(true), NeedProState(false),
  // Picture, Style, UserMode, AutoRepeat (twelve DispPropChanged). Returns
  // false and sets nothing when strKey is blank. oNext, when given, must hold
  // a CUsrStatKey or CUsrStatKeyBar (by type name); otherwise NextKey stays
  // and the result is false although everything else is set. A style or mask
  // outside the 16-bit range throws Overflow before anything is set.
  bool Create(TextView strKey, TextView strTopText = u"", TextView strCenterText = u"", TextView strBottomText = u"",
              const PicturePtr& stpPicture = nullptr, std::int32_t nStyle = USKB_SWITCH_STY, bool bEnabled = true,
              std::int16_t nUserMode = 0, const Variant& oNext = Variant(), bool bNeedSafetySwitch = false,
              bool bNeedDrivesOK = false,
              std::int32_t nNeedModeOP = USKB_MODE_OP_T1 + USKB_MODE_OP_T2 + USKB_MODE_OP_AUT,
              std::int32_t nNeedProState0 = USKB_PRO_STATE_ACTIVE,
              std::int32_t nNeedProState1 = USKB_PRO_STATE_FREE + USKB_PRO_STATE_STOP + USKB_PRO_STATE_RESET +
                                            USKB_PRO_STATE_END,
              bool bAutoRepeat = false);

  Text TypeName() const override;

 private:
  template <class... Params, class... Args>
  void Raise(void (CUsrStatKeyEvents::*event)(Params...), Args&&... args);

  std::int16_t needProStateSubmit_ = USKB_PRO_STATE_ACTIVE;
  std::int16_t needProStateRobot_ = USKB_PRO_STATE_FREE + USKB_PRO_STATE_STOP + USKB_PRO_STATE_RESET +
                                    USKB_PRO_STATE_END;
  std::int16_t needModeOP_ = USKB_MODE_OP_T1 + USKB_MODE_OP_T2 + USKB_MODE_OP_AUT;
  bool needSafetySwitch_ = false;
  bool needDrivesOK_ = false;
  Text key_;
  PicturePtr picture_;
  Text topText_;
  Text bottomText_;
  Text centerText_;
  std::int16_t style_ = USKB_SWITCH_STY;
  ObjectPtr next_;
  bool enable_ = false;
  std::int16_t userMode_ = 0;
  USKB_KEY_STATE pressed_ = KEY_STATE_UNPRESSED;
  bool autoRepeat_ = false;
  EventSource<CUsrStatKeyEvents> events_;
};

using CUsrStatKeyPtr = std::shared_ptr<CUsrStatKey>;

// Receiver of a bar's events; nIndex is the slot 0 to 3 of the key that
// raised the event. Every handler does nothing by default.
class CUsrStatKeyBarEvents {
 public:
  virtual ~CUsrStatKeyBarEvents() = default;
  virtual void KeyDown(std::int16_t nIndex, bool bPlus) {}  // as CUsrStatKeyEvents, for the key in slot nIndex
  virtual void KeyUp(std::int16_t nIndex, bool bPlus) {}    // as CUsrStatKeyEvents, for the key in slot nIndex
  virtual void Hide(std::int16_t nIndex) {}                 // as CUsrStatKeyEvents, for the key in slot nIndex
  virtual void Show(std::int16_t nIndex) {}                 // as CUsrStatKeyEvents, for the key in slot nIndex
  virtual void Enabled(std::int16_t nIndex) {}              // as CUsrStatKeyEvents, for the key in slot nIndex
  virtual void Disabled(std::int16_t nIndex) {}             // as CUsrStatKeyEvents, for the key in slot nIndex
  virtual void ItemChanged(std::int16_t nIndex) {}          // slot nIndex holds another key (or none)
};

// A group of four keys shown together. The bar holds the keys in its slots
// and passes on their KeyDown, KeyUp, Hide, Show, Enabled and Disabled with
// the slot number in front; their other events reach only the key's own
// receivers. A key in two slots is passed on once for each slot.
class CUsrStatKeyBar : public Object {
 public:
  static constexpr std::int16_t kSlotCount = 4;  // the number of slots

  CUsrStatKeyBar() = default;
  // Stops listening to the keys, then empties the four slots through Item
  // (raising ItemChanged 0 to 3); an exception a receiver throws here is
  // swallowed.
  ~CUsrStatKeyBar() override;
  CUsrStatKeyBar(const CUsrStatKeyBar&) = delete;
  CUsrStatKeyBar& operator=(const CUsrStatKeyBar&) = delete;

  // Connects a receiver of this bar's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CUsrStatKeyBarEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CUsrStatKeyBarEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CUsrStatKeyBarEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CUsrStatKeyBarEvents* receiver) { events_.Disconnect(receiver); }
  void Disconnect(const std::shared_ptr<CUsrStatKeyBarEvents>& receiver) { events_.Disconnect(receiver); }

  // The bar's identifier; no event.
  const Text& Key() const noexcept { return key_; }
  void Key(TextView strKey) { key_ = Text(strKey); }

  // The key in slot nIndex (0 to 3); none for any other index.
  CUsrStatKeyPtr Item(std::int16_t nIndex) const;
  // Puts the key (or none) into slot nIndex, stops listening to the key that
  // was there, listens to the new one and raises ItemChanged(nIndex). Any
  // other index does nothing and raises nothing.
  void Item(std::int16_t nIndex, const CUsrStatKeyPtr& key);
  // The default member: the same as Item(nIndex).
  CUsrStatKeyPtr operator()(std::int16_t nIndex) const { return Item(nIndex); }

  // Sets Key to strKey and puts the four keys (none when left out) into
  // slots 0 to 3 without raising ItemChanged; returns true. A blank strKey
  // returns false and changes nothing.
  bool Create(TextView strKey, const CUsrStatKeyPtr& Item0 = nullptr, const CUsrStatKeyPtr& Item1 = nullptr,
              const CUsrStatKeyPtr& Item2 = nullptr, const CUsrStatKeyPtr& Item3 = nullptr);

  Text TypeName() const override;

 private:
  class SlotRelay;
  struct Slot {
    CUsrStatKeyPtr key;
    std::shared_ptr<SlotRelay> relay;  // connected to key while the slot holds one
  };

  static bool IsSlot(std::int16_t nIndex) noexcept { return nIndex >= 0 && nIndex < kSlotCount; }
  void PutKey(std::int16_t nIndex, const CUsrStatKeyPtr& key);
  void StopListening(Slot& slot);
  template <class... Params, class... Args>
  void Raise(void (CUsrStatKeyBarEvents::*event)(Params...), Args&&... args);

  Text key_;
  std::array<Slot, kSlotCount> slots_;
  EventSource<CUsrStatKeyBarEvents> events_;
};

using CUsrStatKeyBarPtr = std::shared_ptr<CUsrStatKeyBar>;

// The receiver to which keys and key bars are handed for display,
// implemented by the host. This base does nothing: AddKey and AddKeyBar
// return false (the key or bar was not taken), ReInitialized returns at
// once. Nothing in the library calls it; callers cannot create it.
class IUSKBClient : public Object {
 public:
  // True when the receiver takes the key.
  virtual bool AddKey(const CUsrStatKeyPtr& Key);
  // True when the receiver takes the bar.
  virtual bool AddKeyBar(const CUsrStatKeyBarPtr& KeyBar);
  // The receiver's keys were set up anew.
  virtual void ReInitialized();

  Text TypeName() const override;

 protected:
  IUSKBClient() = default;
};

using IUSKBClientPtr = std::shared_ptr<IUSKBClient>;

}  // namespace OrvaForm
