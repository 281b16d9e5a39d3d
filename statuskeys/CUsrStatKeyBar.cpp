#include "OrvaForm/CUsrStatKey.h"

namespace OrvaForm {

// Listens to the key in one slot and passes its six relayed events on with
// the slot number. The key holds it weakly and the bar disconnects it before
// the slot lets go of the key or the bar goes, so it never outlives the bar
// while connected.
class CUsrStatKeyBar::SlotRelay : public CUsrStatKeyEvents {
 public:
  SlotRelay(CUsrStatKeyBar& bar, std::int16_t nIndex) : bar_(bar), index_(nIndex) {}

  void KeyDown(bool bPlus) override { bar_.Raise(&CUsrStatKeyBarEvents::KeyDown, index_, bPlus); }
  void KeyUp(bool bPlus) override { bar_.Raise(&CUsrStatKeyBarEvents::KeyUp, index_, bPlus); }
  void Hide() override { bar_.Raise(&CUsrStatKeyBarEvents::Hide, index_); }
  void Show() override { bar_.Raise(&CUsrStatKeyBarEvents::Show, index_); }
  void Enabled() override { bar_.Raise(&CUsrStatKeyBarEvents::Enabled, index_); }
  void Disabled() override { bar_.Raise(&CUsrStatKeyBarEvents::Disabled, index_); }

 private:
  CUsrStatKeyBar& bar_;
  const std::int16_t index_;
};

// Keeps the bar alive while its receivers run: one of them may drop the last
// reference to it while the bar is still relaying.
template <class... Params, class... Args>
void CUsrStatKeyBar::Raise(void (CUsrStatKeyBarEvents::*event)(Params...), Args&&... args) {
  const auto keepAlive = weak_from_this().lock();
  events_.Raise(event, std::forward<Args>(args)...);
}

CUsrStatKeyBar::~CUsrStatKeyBar() {
  // Stop relaying first, so that receivers of the ItemChanged events below
  // cannot make a key talk to a bar that is going away.
  for (Slot& slot : slots_) StopListening(slot);
  for (std::int16_t n = 0; n < kSlotCount; ++n) {
    try {
      Item(n, nullptr);
    } catch (...) {
      // A destructor cannot pass a receiver's failure on.
    }
  }
}

CUsrStatKeyPtr CUsrStatKeyBar::Item(std::int16_t nIndex) const {
  return IsSlot(nIndex) ? slots_[static_cast<std::size_t>(nIndex)].key : nullptr;
}

void CUsrStatKeyBar::Item(std::int16_t nIndex, const CUsrStatKeyPtr& key) {
  if (!IsSlot(nIndex)) return;
  PutKey(nIndex, key);
  Raise(&CUsrStatKeyBarEvents::ItemChanged, nIndex);
}

bool CUsrStatKeyBar::Create(TextView strKey, const CUsrStatKeyPtr& Item0, const CUsrStatKeyPtr& Item1,
                            const CUsrStatKeyPtr& Item2, const CUsrStatKeyPtr& Item3) {
  if (TrimBlanks(strKey).empty()) return false;
  Key(strKey);
  // Copies: an argument may refer to a slot that PutKey overwrites.
  const CUsrStatKeyPtr items[kSlotCount] = {Item0, Item1, Item2, Item3};
  for (std::int16_t n = 0; n < kSlotCount; ++n) PutKey(n, items[n]);
  return true;
}

void CUsrStatKeyBar::PutKey(std::int16_t nIndex, const CUsrStatKeyPtr& key) {
  Slot& slot = slots_[static_cast<std::size_t>(nIndex)];
  StopListening(slot);
  // The old key may go with this slot's reference; it is released at the
  // end, when the slot no longer points at it.
  CUsrStatKeyPtr previous = std::move(slot.key);
  slot.key = key;
  if (!slot.key) return;
  if (!slot.relay) slot.relay = std::make_shared<SlotRelay>(*this, nIndex);
  slot.key->Connect(slot.relay);
}

void CUsrStatKeyBar::StopListening(Slot& slot) {
  if (slot.key && slot.relay) slot.key->Disconnect(slot.relay);
}

Text CUsrStatKeyBar::TypeName() const { return u"CUsrStatKeyBar"; }

}  // namespace OrvaForm
