/*
 * Holds the properties and pressed state of a status key and tells its receivers about changes.
 * Most setters store the value and then raise DispPropChanged, so receivers read the new value.
 * FireEvent turns the host's numeric event codes into receiver events and keeps the pressed state
 * in step. Create checks its arguments and then runs the same setters, so a key being filled
 * raises their events one by one.
 */
#include "OrvaForm/CUsrStatKey.h"

#include <limits>
#include <string>

#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

// Accepts -32768 to 32767; 40000 throws Overflow instead of wrapping to a negative number. The
// text in what names the value in the message.
std::int16_t ToInt16OrOverflow(std::int32_t value, const char* what) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
    throw Error(ErrorCode::Overflow, std::string(what) + " " + std::to_string(value) + " is outside the 16-bit range");
  return static_cast<std::int16_t>(value);
}

// The unpressed state is excluded by itself, so it is no repeat level even if its number lies
// between the two limits.
bool IsRepeatLevel(std::int16_t nInt) noexcept {
  return nInt != KEY_STATE_UNPRESSED && nInt >= KEY_STATE_PRESSED_MMM && nInt <= KEY_STATE_PRESSED_PPP;
}

// NextKey takes keys and bars only; the host tells them apart by type name.
bool IsKeyOrBar(const ObjectPtr& object) {
  if (!object) return false;
  // Upper case makes the comparison ignore case, so "CUsrStatKey" from TypeName below matches.
  const Text name = ToUpper(object->TypeName());
  return name == u"CUSRSTATKEYBAR" || name == u"CUSRSTATKEY";
}

}  // namespace

// Keeps the key alive while its receivers run: one of them may drop the last
// reference to it, and the raising operation still goes on afterwards.
template <class... Params, class... Args>
void CUsrStatKey::Raise(void (CUsrStatKeyEvents::*event)(Params...), Args&&... args) {
  // For a key that no shared pointer owns, lock gives null and the event is still raised;
  // shared_from_this would throw there.
  const auto keepAlive = weak_from_this().lock();
  events_.Raise(event, std::forward<Args>(args)...);
}

CUsrStatKey::~CUsrStatKey() {
  // Picture and next key are released before Destroyed is raised. The event goes straight to
  // events_, as a key being destroyed can no longer be kept alive.
  picture_.reset();
  next_.reset();
  try {
    events_.Raise(&CUsrStatKeyEvents::Destroyed);
  } catch (...) {
    // A destructor cannot pass a receiver's failure on.
  }
}

// Raises the event even when the value is the same, unlike AutoRepeat.
void CUsrStatKey::Enable(bool bEnable) {
  enable_ = bEnable;
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::AutoRepeat(bool bEnable) {
  // Setting the same mode again is silent; a real change has its own event instead of
  // DispPropChanged.
  if (autoRepeat_ == bEnable) return;
  autoRepeat_ = bEnable;
  Raise(&CUsrStatKeyEvents::RepeatModeChanged, bEnable);
}

void CUsrStatKey::NeedSafetySwitch(bool bNeed) {
  needSafetySwitch_ = bNeed;
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::NeedDrivesOK(bool bNeed) {
  needDrivesOK_ = bNeed;
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::NeedModeOP(std::int16_t nMask) {
  needModeOP_ = nMask;
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

// One setter serves two masks: bSubmit true sets the one for the submit interpreter's program
// state, false the robot's.
void CUsrStatKey::NeedProState(bool bSubmit, std::int16_t nMask) {
  (bSubmit ? needProStateSubmit_ : needProStateRobot_) = nMask;
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::UserMode(std::int16_t nUserMode) {
  userMode_ = nUserMode;
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::Style(std::int32_t nStyle) {
  // The range check runs before the assignment, so a style that does not fit leaves the old one
  // and raises nothing.
  style_ = ToInt16OrOverflow(nStyle, "key style");
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::TopText(TextView strText) {
  // The copy is complete before the old text is replaced, so strText may be a view into topText_
  // itself.
  topText_ = Text(strText);
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::CenterText(TextView strText) {
  centerText_ = Text(strText);
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::BottomText(TextView strText) {
  bottomText_ = Text(strText);
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::Picture(const PicturePtr& stpPicture) {
  picture_ = stpPicture;
  Raise(&CUsrStatKeyEvents::DispPropChanged);
}

void CUsrStatKey::FireEvent(std::int32_t nEventType, bool bBool, std::int16_t nInt) {
  // Raise protects the key only for its own duration, but a key-down still writes pressed_ after
  // it returns.
  const auto keepAlive = weak_from_this().lock();
  switch (nEventType) {
    case EVNT_USKB_KEY_DOWN:
      // Receivers of a key-down still see the state from before it.
      Raise(&CUsrStatKeyEvents::KeyDown, bBool);
      // True is the plus side of the key, false the minus side.
      pressed_ = bBool ? KEY_STATE_PRESSED_P : KEY_STATE_PRESSED_M;
      break;
    case EVNT_USKB_KEY_UP:
      // The reverse order of a key-down: receivers of the key-up already see the key as unpressed.
      pressed_ = KEY_STATE_UNPRESSED;
      Raise(&CUsrStatKeyEvents::KeyUp, bBool);
      break;
    case EVNT_USKB_KEY_HIDE:
      // Hiding a key also releases it, so it does not stay pressed if no key-up follows.
      pressed_ = KEY_STATE_UNPRESSED;
      Raise(&CUsrStatKeyEvents::Hide);
      break;
    case EVNT_USKB_KEY_SHOW: Raise(&CUsrStatKeyEvents::Show); break;
    case EVNT_USKB_KEY_ENABLED: Raise(&CUsrStatKeyEvents::Enabled); break;
    case EVNT_USKB_KEY_DISABLED: Raise(&CUsrStatKeyEvents::Disabled); break;
    case EVNT_USKB_KEY_SAFETY_SWITCH_CHANGED: Raise(&CUsrStatKeyEvents::SafetySwitchChanged, bBool); break;
    case EVNT_USKB_KEY_DRIVES_OK_CHANGED: Raise(&CUsrStatKeyEvents::DrivesOKChanged, bBool); break;
    case EVNT_USKB_KEY_MODE_OP_CHANGED:
      // For this event nInt carries the new operating mode.
      Raise(&CUsrStatKeyEvents::ModeOPChanged, static_cast<USKB_MODE_OP>(nInt));
      break;
    case EVNT_USKB_KEY_PRO_STATE_CHANGED:
      Raise(&CUsrStatKeyEvents::ProStateChanged, bBool, static_cast<USKB_PRO_STATE>(nInt));
      break;
    case EVNT_USKB_KEY_DISP_PROP_CHANGED: Raise(&CUsrStatKeyEvents::DispPropChanged); break;
    case EVNT_USKB_REPEAT_KEY_DOWN:
      // A level outside the repeat range changes no state and raises no event.
      if (!IsRepeatLevel(nInt)) break;
      pressed_ = static_cast<USKB_KEY_STATE>(nInt);
      Raise(&CUsrStatKeyEvents::KeyPressed, static_cast<USKB_KEY_STATE>(nInt));
      break;
    default: break;
  }
}

// Returns false for a blank key name, with nothing changed, and for a next object that is neither
// key nor bar, when the other properties have already been set. Numbers that do not fit 16 bits
// throw.
bool CUsrStatKey::Create(TextView strKey, TextView strTopText, TextView strCenterText, TextView strBottomText,
                         const PicturePtr& stpPicture, std::int32_t nStyle, bool bEnabled, std::int16_t nUserMode,
                         const Variant& oNext, bool bNeedSafetySwitch, bool bNeedDrivesOK, std::int32_t nNeedModeOP,
                         std::int32_t nNeedProState0, std::int32_t nNeedProState1, bool bAutoRepeat) {
  if (TrimBlanks(strKey).empty()) return false;
  // Every value is checked and copied before the first write: a bad mask
  // leaves the key as it was, and a text that views into this key (or that a
  // receiver changes in between) cannot be overwritten under our feet.
  const std::int16_t style = ToInt16OrOverflow(nStyle, "key style");
  const std::int16_t needModeOP = ToInt16OrOverflow(nNeedModeOP, "operating mode mask");
  const std::int16_t needProStateSubmit = ToInt16OrOverflow(nNeedProState0, "submit program state mask");
  const std::int16_t needProStateRobot = ToInt16OrOverflow(nNeedProState1, "robot program state mask");
  const Text key(strKey), top(strTopText), center(strCenterText), bottom(strBottomText);
  const PicturePtr picture = stpPicture;  // NOLINT(performance-unnecessary-copy-initialization)
  const Variant next = oNext;             // NOLINT(performance-unnecessary-copy-initialization)

  // Held across all the setters, because a receiver may drop the last reference between two of
  // them.
  const auto keepAlive = weak_from_this().lock();
  Key(key);
  // From here to UserMode each call raises DispPropChanged, twelve in all, so receivers see the
  // key partly filled until the last one.
  BottomText(bottom);
  CenterText(center);
  TopText(top);
  Enable(bEnabled);
  NeedSafetySwitch(bNeedSafetySwitch);
  NeedDrivesOK(bNeedDrivesOK);
  NeedModeOP(needModeOP);
  NeedProState(true, needProStateSubmit);
  NeedProState(false, needProStateRobot);
  Picture(picture);
  Style(style);
  UserMode(nUserMode);
  AutoRepeat(bAutoRepeat);

  // Leaving out the next key is a success and keeps the one set before.
  if (next.IsMissing()) return true;
  if (!next.IsObject() || !IsKeyOrBar(next.ToObject())) return false;
  NextKey(next.ToObject());
  return true;
}

Text CUsrStatKey::TypeName() const { return u"CUsrStatKey"; }

// By default a client takes no key and no bar, and answers false to both.
bool IUSKBClient::AddKey(const CUsrStatKeyPtr&) { return false; }
bool IUSKBClient::AddKeyBar(const CUsrStatKeyBarPtr&) { return false; }
void IUSKBClient::ReInitialized() {}
Text IUSKBClient::TypeName() const { return u"IUSKBClient"; }

}  // namespace OrvaForm
