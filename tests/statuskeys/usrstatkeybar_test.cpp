/*
 * Exercises a bar that holds keys in four slots, numbered 0 to 3: filling and emptying them,
 * relaying key events, and keys, receivers or the bar itself going away. An event travels from a
 * key's FireEvent through the bar to the BarSpy, which logs it with the slot number. Writing a
 * single slot raises ItemChanged while Create fills the slots silently, which decides where a test
 * has to clear the log. The later tests drop references during delivery and use the logs to fix
 * the order of relaying and destruction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CUsrStatKey.h"
#include "OrvaForm/Error.h"
#include "statuskeys/Spies.h"

using namespace OrvaForm;
using namespace statuskeys_test;

namespace {

// A bar with a spy connected.
struct BarFixture {
  CUsrStatKeyBarPtr bar = OrvaForm::Create<CUsrStatKeyBar>();
  std::shared_ptr<BarSpy> spy = std::make_shared<BarSpy>();
  BarFixture() { bar->Connect(spy); }
};

CUsrStatKeyPtr NewKey() { return OrvaForm::Create<CUsrStatKey>(); }

// Reading never fails, whatever the index; the list includes both ends of the 16-bit range. Null
// therefore does not tell an empty slot from an index that does not exist.
TEST(CUsrStatKeyBar, StartsEmptyAndAnswersNoneOutsideItsSlots) {
  auto bar = OrvaForm::Create<CUsrStatKeyBar>();
  EXPECT_EQ(bar->Key(), u"");
  EXPECT_EQ(bar->TypeName(), u"CUsrStatKeyBar");
  for (std::int16_t n : {-32768, -1, 0, 1, 2, 3, 4, 32767}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(bar->Item(n), nullptr);
    EXPECT_EQ((*bar)(n), nullptr);
  }
}

TEST(CUsrStatKeyBar, SettingASlotRaisesItemChangedAndOtherIndexesDoNothing) {
  BarFixture f;
  auto key = NewKey();
  f.bar->Item(2, key);
  EXPECT_EQ(f.bar->Item(2), key);
  EXPECT_EQ((*f.bar)(2), key);
  for (std::int16_t n : {-1, 4, 100}) {
    SCOPED_TRACE(n);
    // Writing outside the slots is ignored without an error or an event, which is why the log
    // below has entries only for slots 2 and 0.
    f.bar->Item(n, key);
    EXPECT_EQ(f.bar->Item(n), nullptr);
  }
  f.bar->Item(2, nullptr);
  EXPECT_EQ(f.bar->Item(2), nullptr);
  f.bar->Item(0, nullptr);  // an empty slot emptied again still reports
  EXPECT_EQ(f.spy->log, (Log{"ItemChanged(2)", "ItemChanged(2)", "ItemChanged(0)"}));
}

// The slot is written before the event goes out, so a receiver can read the new key from the bar
// without being handed it.
TEST(CUsrStatKeyBar, ItemChangedSeesTheNewKeyInItsSlot) {
  BarFixture f;
  auto key = NewKey();
  bool seen = false;
  f.spy->onEvent = [&] { seen = f.bar->Item(1) == key; };
  f.bar->Item(1, key);
  EXPECT_TRUE(seen);
}

// The bar's text keeps its outer blanks, and storing it raises no event.
TEST(CUsrStatKeyBar, KeyAndBarKeyAreSeparateTexts) {
  BarFixture f;
  f.bar->Key(u" B ");
  EXPECT_EQ(f.bar->Key(), u" B ");
  EXPECT_TRUE(f.spy->log.empty());
}

// The rows with an empty log matter as much as the others: those events stay between the key and
// its own receivers. A host that wants them must connect to the key directly.
TEST(CUsrStatKeyBar, RelaysTheSixKeyEventsWithTheSlotAndNoOthers) {
  const struct {
    const char* name;
    std::int32_t type;
    bool bBool;
    std::int16_t nInt;
    Log expected;
  } cases[] = {
      {"down", EVNT_USKB_KEY_DOWN, false, 0, {"KeyDown(3,false)"}},
      {"up", EVNT_USKB_KEY_UP, true, 0, {"KeyUp(3,true)"}},
      {"hide", EVNT_USKB_KEY_HIDE, false, 0, {"Hide(3)"}},
      {"show", EVNT_USKB_KEY_SHOW, false, 0, {"Show(3)"}},
      {"enabled", EVNT_USKB_KEY_ENABLED, false, 0, {"Enabled(3)"}},
      {"disabled", EVNT_USKB_KEY_DISABLED, false, 0, {"Disabled(3)"}},
      {"safety", EVNT_USKB_KEY_SAFETY_SWITCH_CHANGED, true, 0, {}},
      {"drives", EVNT_USKB_KEY_DRIVES_OK_CHANGED, true, 0, {}},
      {"mode", EVNT_USKB_KEY_MODE_OP_CHANGED, false, 2, {}},
      {"program state", EVNT_USKB_KEY_PRO_STATE_CHANGED, true, 4, {}},
      {"display", EVNT_USKB_KEY_DISP_PROP_CHANGED, false, 0, {}},
      {"repeat", EVNT_USKB_REPEAT_KEY_DOWN, false, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BarFixture f;
    auto key = NewKey();
    f.bar->Item(3, key);
    // Removes the ItemChanged(3) raised by filling the slot.
    f.spy->log.clear();
    key->FireEvent(c.type, c.bBool, c.nInt);
    EXPECT_EQ(f.spy->log, c.expected);
  }
}

TEST(CUsrStatKeyBar, PropertyWritesOfAKeyAreNotRelayed) {
  BarFixture f;
  auto key = NewKey();
  f.bar->Item(0, key);
  f.spy->log.clear();
  // On the key itself this raises twelve DispPropChanged and one RepeatModeChanged, none of which
  // may reach the bar's receiver.
  key->Create(u"K", u"top", u"", u"", nullptr, USKB_SWITCH_STY, true, 0, Variant(), false, false, 7, 32, 30, true);
  key.reset();
  EXPECT_TRUE(f.spy->log.empty());
}

TEST(CUsrStatKeyBar, AReplacedKeyIsNoLongerRelayed) {
  BarFixture f;
  auto oldKey = NewKey();
  auto newKey = NewKey();
  f.bar->Item(1, oldKey);
  f.bar->Item(1, newKey);
  // The test still holds the old key, so the silence comes from the bar having let go of it and
  // not from the key being gone.
  oldKey->FireEvent(EVNT_USKB_KEY_DOWN, true);
  newKey->FireEvent(EVNT_USKB_KEY_DOWN, false);
  EXPECT_EQ(f.spy->log, (Log{"ItemChanged(1)", "ItemChanged(1)", "KeyDown(1,false)"}));
}

TEST(CUsrStatKeyBar, AKeyInTwoSlotsIsRelayedOnceForEachSlot) {
  BarFixture f;
  auto key = NewKey();
  f.bar->Item(2, key);
  f.bar->Item(0, key);
  f.spy->log.clear();
  key->FireEvent(EVNT_USKB_KEY_SHOW);
  // The relays run in the order the slots were filled, not by slot number, so 2 comes before 0.
  EXPECT_EQ(f.spy->log, (Log{"Show(2)", "Show(0)"}));

  f.spy->log.clear();
  // Replacing the key in slot 2 must end only that slot's relay; the same key goes on reporting
  // through slot 0.
  f.bar->Item(2, NewKey());
  key->FireEvent(EVNT_USKB_KEY_HIDE);
  EXPECT_EQ(f.spy->log, (Log{"ItemChanged(2)", "Hide(0)"}));
}

// If the old relay were not removed on the second write, one event would be logged twice as
// Enabled(1).
TEST(CUsrStatKeyBar, PuttingTheSameKeyIntoItsSlotAgainKeepsOneRelay) {
  BarFixture f;
  auto key = NewKey();
  f.bar->Item(1, key);
  f.bar->Item(1, key);
  f.spy->log.clear();
  key->FireEvent(EVNT_USKB_KEY_ENABLED);
  EXPECT_EQ(f.spy->log, (Log{"Enabled(1)"}));
}

TEST(CUsrStatKeyBar, CreateFillsAllFourSlotsWithoutItemChanged) {
  BarFixture f;
  auto stale = NewKey();
  // Occupies the slot that the Create call below leaves out, to show that an omitted key empties
  // its slot instead of keeping what was there.
  f.bar->Item(3, stale);
  f.spy->log.clear();
  auto k0 = NewKey();
  auto k2 = NewKey();

  EXPECT_TRUE(f.bar->Create(u" BAR ", k0, nullptr, k2));
  EXPECT_EQ(f.bar->Key(), u" BAR ");
  EXPECT_EQ(f.bar->Item(0), k0);
  EXPECT_EQ(f.bar->Item(1), nullptr);
  EXPECT_EQ(f.bar->Item(2), k2);
  EXPECT_EQ(f.bar->Item(3), nullptr);  // left out: emptied

  k0->FireEvent(EVNT_USKB_KEY_DOWN, true);
  k2->FireEvent(EVNT_USKB_KEY_UP, false);
  stale->FireEvent(EVNT_USKB_KEY_DOWN, true);
  // No ItemChanged from Create and nothing from the stale key, whose relay ended when its slot was
  // emptied.
  EXPECT_EQ(f.spy->log, (Log{"KeyDown(0,true)", "KeyUp(2,false)"}));
}

TEST(CUsrStatKeyBar, CreateWithItsOwnKeysMovesThemBetweenSlots) {
  BarFixture f;
  auto a = NewKey();
  auto b = NewKey();
  f.bar->Create(u"B", a, b);
  // The arguments come crosswise from the bar's own slots, so writing either slot replaces the key
  // the other is to receive. Both keys must still arrive.
  EXPECT_TRUE(f.bar->Create(u"B", f.bar->Item(1), f.bar->Item(0)));
  EXPECT_EQ(f.bar->Item(0), b);
  EXPECT_EQ(f.bar->Item(1), a);
  a->FireEvent(EVNT_USKB_KEY_SHOW);
  // A single entry: the relay that belonged to slot 0 did not survive the move.
  EXPECT_EQ(f.spy->log, (Log{"Show(1)"}));
}

TEST(CUsrStatKeyBar, CreateWithABlankKeyReturnsFalseAndChangesNothing) {
  BarFixture f;
  auto key = NewKey();
  f.bar->Create(u"OLD", key);
  for (const char16_t* blank : {u"", u"   "}) {
    SCOPED_TRACE(ToUtf8(blank));
    // Offers a new key for slot 1, so that a refused call that had begun filling slots would be
    // noticed.
    EXPECT_FALSE(f.bar->Create(blank, nullptr, NewKey()));
    EXPECT_EQ(f.bar->Key(), u"OLD");
    EXPECT_EQ(f.bar->Item(0), key);
    EXPECT_EQ(f.bar->Item(1), nullptr);
  }
  // The old contents must not only be in place but still be relayed.
  key->FireEvent(EVNT_USKB_KEY_DOWN, true);
  EXPECT_EQ(f.spy->log, (Log{"KeyDown(0,true)"}));
}

TEST(CUsrStatKeyBar, BarReceiverMayDisconnectItselfWhileCalled) {
  BarFixture f;
  auto other = std::make_shared<BarSpy>();
  f.bar->Connect(other);
  auto key = NewKey();
  f.bar->Item(0, key);
  // Set after the slot was filled, so the receiver leaves during KeyDown; the other one must still
  // get that event and the next.
  f.spy->onEvent = [&] { f.bar->Disconnect(f.spy.get()); };
  key->FireEvent(EVNT_USKB_KEY_DOWN, true);
  key->FireEvent(EVNT_USKB_KEY_UP, true);
  EXPECT_EQ(f.spy->log, (Log{"ItemChanged(0)", "KeyDown(0,true)"}));
  EXPECT_EQ(other->log, (Log{"ItemChanged(0)", "KeyDown(0,true)", "KeyUp(0,true)"}));
}

TEST(CUsrStatKeyBar, HoldsItsKeysSoAKeyDroppedByItsMakerGoesOnBeingRelayed) {
  BarFixture f;
  auto key = NewKey();
  std::weak_ptr<CUsrStatKey> weakKey = key;
  f.bar->Item(1, key);
  // The slot is now the only owner of the key.
  key.reset();
  ASSERT_FALSE(weakKey.expired());
  f.bar->Item(1)->FireEvent(EVNT_USKB_KEY_DOWN, true);
  EXPECT_EQ(f.spy->log, (Log{"ItemChanged(1)", "KeyDown(1,true)"}));
}

TEST(CUsrStatKeyBar, AKeyDestroyedWhenItsSlotLetsGoIsNoLongerRelayed) {
  BarFixture f;
  auto key = NewKey();
  auto keySpy = std::make_shared<KeySpy>();
  key->Connect(keySpy);
  std::weak_ptr<CUsrStatKey> weakKey = key;
  f.bar->Item(1, key);
  // With this reference gone, emptying the slot below destroys the key.
  key.reset();

  // When the key goes, the slot is already empty again.
  bool slotEmptyWhenDestroyed = false;
  keySpy->onEvent = [&] { slotEmptyWhenDestroyed = f.bar->Item(1) == nullptr; };
  f.bar->Item(1, nullptr);
  EXPECT_TRUE(weakKey.expired());
  EXPECT_EQ(keySpy->log, (Log{"Destroyed"}));
  EXPECT_TRUE(slotEmptyWhenDestroyed);
  EXPECT_EQ(f.spy->log, (Log{"ItemChanged(1)", "ItemChanged(1)"}));
}

TEST(CUsrStatKeyBar, ADestroyedBarEmptiesItsSlotsAndStopsRelaying) {
  auto spy = std::make_shared<BarSpy>();
  auto outside = NewKey();
  auto inside = NewKey();
  auto insideSpy = std::make_shared<KeySpy>();
  inside->Connect(insideSpy);
  std::weak_ptr<CUsrStatKey> weakInside = inside;
  {
    auto bar = OrvaForm::Create<CUsrStatKeyBar>();
    // The outside key sits in slots 0 and 2 and survives the bar; the inside key sits in slot 1
    // and, after the reset below, belongs to the bar alone.
    bar->Create(u"B", outside, inside, outside);
    bar->Connect(spy);
    inside.reset();
    // A receiver that makes a key talk while the bar is going away.
    spy->onEvent = [&] { outside->FireEvent(EVNT_USKB_KEY_DOWN, true); };
  }
  // The dying bar reports all four slots, even slot 3, which was empty. Each report makes the
  // outside key fire, yet no KeyDown shows up, so relaying has stopped before the first report.
  EXPECT_EQ(spy->log, (Log{"ItemChanged(0)", "ItemChanged(1)", "ItemChanged(2)", "ItemChanged(3)"}));
  EXPECT_TRUE(weakInside.expired());
  EXPECT_EQ(insideSpy->log, (Log{"Destroyed"}));
  spy->onEvent = nullptr;
  outside->FireEvent(EVNT_USKB_KEY_UP, true);
  EXPECT_EQ(spy->log.size(), 4u);
}

TEST(CUsrStatKeyBar, BarReceiverMayDropTheLastBarReferenceWhileItRelays) {
  auto bar = OrvaForm::Create<CUsrStatKeyBar>();
  auto key = NewKey();
  auto first = std::make_shared<BarSpy>();
  auto second = std::make_shared<BarSpy>();
  auto keySpy = std::make_shared<KeySpy>();
  bar->Item(0, key);
  bar->Connect(first);
  bar->Connect(second);
  key->Connect(keySpy);  // after the bar's relay
  first->onEvent = [&] {
    first->onEvent = nullptr;
    bar.reset();
  };
  key->FireEvent(EVNT_USKB_KEY_DOWN, true);
  EXPECT_EQ(bar, nullptr);
  EXPECT_EQ(first->log,
            (Log{"KeyDown(0,true)", "ItemChanged(0)", "ItemChanged(1)", "ItemChanged(2)", "ItemChanged(3)"}));
  // Equal logs mean the second receiver also got KeyDown before the first ItemChanged: the bar
  // lasts until the relayed event has reached all its receivers.
  EXPECT_EQ(second->log, first->log);
  // The key's own delivery continues past the relay of a bar that is gone, and the key then takes
  // its pressed state as usual.
  EXPECT_EQ(keySpy->log, (Log{"KeyDown(true)"}));
  EXPECT_EQ(key->IsKeyPressed(), KEY_STATE_PRESSED_P);
}

// The key is in two slots: when the bar goes during the first relay, the
// key's second relay is still on its way and must not reach the gone bar.
TEST(CUsrStatKeyBar, ABarThatGoesWhileRelayingAKeyInTwoSlotsRelaysNoMore) {
  auto bar = OrvaForm::Create<CUsrStatKeyBar>();
  auto key = NewKey();
  auto spy = std::make_shared<BarSpy>();
  bar->Create(u"B", key, key);
  bar->Connect(spy);
  spy->onEvent = [&] {
    spy->onEvent = nullptr;
    bar.reset();
  };
  key->FireEvent(EVNT_USKB_KEY_DOWN, true);
  EXPECT_EQ(bar, nullptr);
  // KeyDown(1,true) is missing: the relay for slot 1 was still due when the bar went and has to
  // come to nothing.
  EXPECT_EQ(spy->log, (Log{"KeyDown(0,true)", "ItemChanged(0)", "ItemChanged(1)", "ItemChanged(2)", "ItemChanged(3)"}));
  EXPECT_EQ(key->IsKeyPressed(), KEY_STATE_PRESSED_P);
}

TEST(CUsrStatKeyBar, ABarAndTheKeysPointingAtItAreReleasedTogether) {
  // NextKey pointing from a key to a bar that holds other keys.
  std::weak_ptr<CUsrStatKeyBar> weakBar;
  std::weak_ptr<CUsrStatKey> weakInBar;
  {
    auto head = NewKey();
    auto bar = OrvaForm::Create<CUsrStatKeyBar>();
    auto inBar = NewKey();
    bar->Create(u"B", inBar);
    // Builds a chain of owners from head to bar to inBar. A strong reference from a held key back
    // to its bar would close a circle and keep both alive after the block.
    ASSERT_TRUE(head->Create(u"HEAD", u"", u"", u"", nullptr, USKB_SWITCH_STY, true, 0, Variant(ObjectPtr(bar))));
    weakBar = bar;
    weakInBar = inBar;
  }
  EXPECT_TRUE(weakBar.expired());
  EXPECT_TRUE(weakInBar.expired());
}

}  // namespace
