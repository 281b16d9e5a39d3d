#pragma once
// Recording receivers for the events of keys and bars. Each entry is the
// event with its arguments; a key spy that observes a key also notes the
// pressed state the key shows while the event is delivered.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CUsrStatKey.h"

namespace statuskeys_test {

using namespace OrvaForm;

inline std::string Bool(bool b) { return b ? "true" : "false"; }

class KeySpy : public CUsrStatKeyEvents {
 public:
  std::vector<std::string> log;
  // When set, every entry ends with " state=N", the pressed state seen.
  std::weak_ptr<CUsrStatKey> observed;
  // Runs inside every event, after the entry is written.
  std::function<void()> onEvent;

  void KeyDown(bool bPlus) override { Note("KeyDown(" + Bool(bPlus) + ")"); }
  void KeyUp(bool bPlus) override { Note("KeyUp(" + Bool(bPlus) + ")"); }
  void Hide() override { Note("Hide"); }
  void Show() override { Note("Show"); }
  void Enabled() override { Note("Enabled"); }
  void Disabled() override { Note("Disabled"); }
  void DispPropChanged() override { Note("DispPropChanged"); }
  void Destroyed() override { Note("Destroyed"); }
  void SafetySwitchChanged(bool bOK) override { Note("SafetySwitchChanged(" + Bool(bOK) + ")"); }
  void DrivesOKChanged(bool bOK) override { Note("DrivesOKChanged(" + Bool(bOK) + ")"); }
  void ModeOPChanged(USKB_MODE_OP nActMode) override { Note("ModeOPChanged(" + std::to_string(nActMode) + ")"); }
  void ProStateChanged(bool bSubmit, USKB_PRO_STATE nActProState) override {
    Note("ProStateChanged(" + Bool(bSubmit) + "," + std::to_string(nActProState) + ")");
  }
  void KeyPressed(USKB_KEY_STATE KeyState) override { Note("KeyPressed(" + std::to_string(KeyState) + ")"); }
  void RepeatModeChanged(bool bEnable) override { Note("RepeatModeChanged(" + Bool(bEnable) + ")"); }

 private:
  void Note(std::string entry) {
    if (auto key = observed.lock()) entry += " state=" + std::to_string(key->IsKeyPressed());
    log.push_back(std::move(entry));
    if (onEvent) onEvent();
  }
};

class BarSpy : public CUsrStatKeyBarEvents {
 public:
  std::vector<std::string> log;
  std::function<void()> onEvent;

  void KeyDown(std::int16_t n, bool bPlus) override { Note("KeyDown(" + std::to_string(n) + "," + Bool(bPlus) + ")"); }
  void KeyUp(std::int16_t n, bool bPlus) override { Note("KeyUp(" + std::to_string(n) + "," + Bool(bPlus) + ")"); }
  void Hide(std::int16_t n) override { Note("Hide(" + std::to_string(n) + ")"); }
  void Show(std::int16_t n) override { Note("Show(" + std::to_string(n) + ")"); }
  void Enabled(std::int16_t n) override { Note("Enabled(" + std::to_string(n) + ")"); }
  void Disabled(std::int16_t n) override { Note("Disabled(" + std::to_string(n) + ")"); }
  void ItemChanged(std::int16_t n) override { Note("ItemChanged(" + std::to_string(n) + ")"); }

 private:
  void Note(std::string entry) {
    log.push_back(std::move(entry));
    if (onEvent) onEvent();
  }
};

using Log = std::vector<std::string>;

}  // namespace statuskeys_test
