/*
 * Exercises a single status key from outside: its starting values, the events its property writes
 * raise, the pressed state around FireEvent, what Create writes or refuses, and receivers that
 * disconnect, throw or drop the key while being called. Most tests act on a KeyFixture and compare
 * the spy's log; its entries end with the pressed state seen during delivery, so one string fixes
 * both the event and its order against the state change. Setup steps raise events too, so the log
 * is cleared before the step being measured. Table tests build a new fixture for each row, so
 * nothing carries over between rows. The closing tests cover pictures, the client base class and
 * creation by name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CUsrStatKey.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Picture.h"
#include "statuskeys/Spies.h"

using namespace OrvaForm;
using namespace statuskeys_test;

namespace {

// A key with a spy connected that notes the pressed state of each event.
struct KeyFixture {
  CUsrStatKeyPtr key = OrvaForm::Create<CUsrStatKey>();
  std::shared_ptr<KeySpy> spy = std::make_shared<KeySpy>();
  KeyFixture() {
    // The spy refers to the key weakly, so observing does not keep the key alive. It is set before
    // Connect so that even the first entry carries the state.
    spy->observed = key;
    key->Connect(spy);
  }
};

// Reads a key that was made but never filled by Create. NeedProState holds two separate masks,
// chosen by its flag. The mode mask 7 is 1 + 2 + 4, so USKB_MODE_OP_EXT (8) is not in it.
TEST(CUsrStatKey, StartsWithItsDocumentedState) {
  auto key = OrvaForm::Create<CUsrStatKey>();
  EXPECT_EQ(key->NeedProState(true), 32);
  EXPECT_EQ(key->NeedProState(false), 30);
  EXPECT_EQ(key->NeedModeOP(), 7);
  EXPECT_FALSE(key->NeedSafetySwitch());
  EXPECT_FALSE(key->NeedDrivesOK());
  EXPECT_EQ(key->Key(), u"");
  EXPECT_EQ(key->Picture(), nullptr);
  EXPECT_EQ(key->TopText(), u"");
  EXPECT_EQ(key->CenterText(), u"");
  EXPECT_EQ(key->BottomText(), u"");
  EXPECT_EQ(key->Style(), USKB_SWITCH_STY);
  EXPECT_EQ(key->NextKey(), nullptr);
  EXPECT_FALSE(key->Enable());  // false until Create or a write sets it
  EXPECT_EQ(key->UserMode(), 0);
  EXPECT_EQ(key->IsKeyPressed(), KEY_STATE_UNPRESSED);
  EXPECT_FALSE(key->AutoRepeat());
  EXPECT_EQ(key->TypeName(), u"CUsrStatKey");
}

// The numbers matter beyond their names: the tables below pass event types as plain integers,
// masks are built by adding mode values, and the spies log the numeric value. Renumbering an
// enumerator would still compile, so it has to fail here.
TEST(CUsrStatKey, EnumerationsHaveTheirFixedValues) {
  EXPECT_EQ(USKB_TOGGLE_STY, 1);
  EXPECT_EQ(KEY_STATE_PRESSED_MMM, -3);
  EXPECT_EQ(KEY_STATE_PRESSED_PPP, 3);
  EXPECT_EQ(USKB_MODE_OP_EXT, 8);
  EXPECT_EQ(USKB_MODE_OP_INVALID, 16);
  EXPECT_EQ(USKB_PRO_STATE_ACTIVE, 32);
  EXPECT_EQ(EVNT_USKB_KEY_DISP_PROP_CHANGED, 10);
  EXPECT_EQ(EVNT_USKB_REPEAT_KEY_DOWN, 11);
  EXPECT_EQ(sizeof(USKB_EVNT), 4u);
}

// Each row pairs a write with a check that reads the value back. The two NeedProState rows also
// check that the other mask keeps its default, and the NeedModeOP row expects 1 + 8 = 9.
TEST(CUsrStatKey, EveryWriteOfADisplayedPropertyRaisesDispPropChanged) {
  // Both Picture lambdas capture this by reference, so it must be declared before the table and
  // outlive it.
  auto picture = OrvaForm::Create<Picture>(Picture::Bytes{1, 2, 3}, u"bmp");
  const struct {
    const char* name;
    std::function<void(CUsrStatKey&)> write;
    std::function<bool(const CUsrStatKey&)> stored;
  } cases[] = {
      {"Enable", [](CUsrStatKey& k) { k.Enable(true); }, [](const CUsrStatKey& k) { return k.Enable(); }},
      {"NeedSafetySwitch", [](CUsrStatKey& k) { k.NeedSafetySwitch(true); },
       [](const CUsrStatKey& k) { return k.NeedSafetySwitch(); }},
      {"NeedDrivesOK", [](CUsrStatKey& k) { k.NeedDrivesOK(true); },
       [](const CUsrStatKey& k) { return k.NeedDrivesOK(); }},
      {"NeedModeOP", [](CUsrStatKey& k) { k.NeedModeOP(USKB_MODE_OP_T1 + USKB_MODE_OP_EXT); },
       [](const CUsrStatKey& k) { return k.NeedModeOP() == 9; }},
      {"NeedProState(true)", [](CUsrStatKey& k) { k.NeedProState(true, 6); },
       [](const CUsrStatKey& k) { return k.NeedProState(true) == 6 && k.NeedProState(false) == 30; }},
      {"NeedProState(false)", [](CUsrStatKey& k) { k.NeedProState(false, 1); },
       [](const CUsrStatKey& k) { return k.NeedProState(false) == 1 && k.NeedProState(true) == 32; }},
      {"UserMode", [](CUsrStatKey& k) { k.UserMode(20); }, [](const CUsrStatKey& k) { return k.UserMode() == 20; }},
      {"Style", [](CUsrStatKey& k) { k.Style(USKB_TOGGLE_STY); },
       [](const CUsrStatKey& k) { return k.Style() == USKB_TOGGLE_STY; }},
      {"TopText", [](CUsrStatKey& k) { k.TopText(u"top"); },
       [](const CUsrStatKey& k) { return k.TopText() == u"top"; }},
      {"CenterText", [](CUsrStatKey& k) { k.CenterText(u"mid"); },
       [](const CUsrStatKey& k) { return k.CenterText() == u"mid"; }},
      {"BottomText", [](CUsrStatKey& k) { k.BottomText(u"low"); },
       [](const CUsrStatKey& k) { return k.BottomText() == u"low"; }},
      {"Picture", [&](CUsrStatKey& k) { k.Picture(picture); },
       [&](const CUsrStatKey& k) { return k.Picture() == picture; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    c.write(*f.key);
    EXPECT_TRUE(c.stored(*f.key));
    c.write(*f.key);  // the same value again raises again
    // Two writes give two entries, because these setters do not compare with the old value.
    // AutoRepeat does, as tested further down.
    EXPECT_EQ(f.spy->log, (Log{"DispPropChanged state=0", "DispPropChanged state=0"}));
  }
}

// The text keeps its outer blanks, and NextKey accepts a bar as well as null. A receiver therefore
// gets no notice when either property changes.
TEST(CUsrStatKey, KeyAndNextKeyAreStoredWithoutEvent) {
  KeyFixture f;
  auto bar = OrvaForm::Create<CUsrStatKeyBar>();
  f.key->Key(u"  K1 ");
  f.key->NextKey(bar);
  EXPECT_EQ(f.key->Key(), u"  K1 ");
  EXPECT_EQ(f.key->NextKey(), bar);
  f.key->NextKey(nullptr);
  EXPECT_EQ(f.key->NextKey(), nullptr);
  EXPECT_TRUE(f.spy->log.empty());
}

// Four writes, two events: the first false matches the starting value and the second true matches
// the first, so both stay silent.
TEST(CUsrStatKey, AutoRepeatRaisesOnlyWhenItChanges) {
  KeyFixture f;
  f.key->AutoRepeat(false);
  f.key->AutoRepeat(true);
  f.key->AutoRepeat(true);
  f.key->AutoRepeat(false);
  EXPECT_TRUE(f.key->AutoRepeat() == false);
  EXPECT_EQ(f.spy->log, (Log{"RepeatModeChanged(true) state=0", "RepeatModeChanged(false) state=0"}));
}

// The setter accepts a wider integer than the property can hold. 32768 and -32769 are the first
// values beyond each end of the range, and both must throw before the old style is replaced.
TEST(CUsrStatKey, StyleOutsideTheSixteenBitRangeOverflowsAndChangesNothing) {
  KeyFixture f;
  f.key->Style(USKB_TOGGLE_STY);
  // The valid write above raised DispPropChanged; without this the final check for an empty log
  // would fail.
  f.spy->log.clear();
  for (std::int32_t bad : {32768, -32769, 70000}) {
    SCOPED_TRACE(bad);
    try {
      f.key->Style(bad);
      // Reached only if Style did not throw. The try block is used instead of EXPECT_THROW because
      // the error's code is checked as well.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Overflow);
    }
  }
  EXPECT_EQ(f.key->Style(), USKB_TOGGLE_STY);
  EXPECT_TRUE(f.spy->log.empty());
  // The range includes its ends: -32768 is stored as given, while one less is refused above.
  f.key->Style(-32768);
  EXPECT_EQ(f.key->Style(), -32768);
}

// Each case starts from a key pressed on its plus side (or unpressed) and
// shows the event with the state the receiver sees, and the state after.
TEST(CUsrStatKey, FireEventChangesStateAndRaisesInTheDocumentedOrder) {
  // The state in the log and the one in after are separate checks because they can differ. In
  // "down minus" the key starts at 1, the receiver still sees 1, and the key ends at -1.
  const struct {
    const char* name;
    bool startPressed;
    std::int32_t type;
    bool bBool;
    std::int16_t nInt;
    Log expected;
    USKB_KEY_STATE after;
  } cases[] = {
      // key-down: the event first, the receiver still sees the old state
      {"down plus", false, EVNT_USKB_KEY_DOWN, true, 0, {"KeyDown(true) state=0"}, KEY_STATE_PRESSED_P},
      {"down minus", true, EVNT_USKB_KEY_DOWN, false, 0, {"KeyDown(false) state=1"}, KEY_STATE_PRESSED_M},
      // key-up and hide: unpressed first, then the event
      {"up", true, EVNT_USKB_KEY_UP, true, 0, {"KeyUp(true) state=0"}, KEY_STATE_UNPRESSED},
      {"up minus", true, EVNT_USKB_KEY_UP, false, 0, {"KeyUp(false) state=0"}, KEY_STATE_UNPRESSED},
      {"hide", true, EVNT_USKB_KEY_HIDE, false, 0, {"Hide state=0"}, KEY_STATE_UNPRESSED},
      {"show", true, EVNT_USKB_KEY_SHOW, false, 0, {"Show state=1"}, KEY_STATE_PRESSED_P},
      {"enabled", true, EVNT_USKB_KEY_ENABLED, false, 0, {"Enabled state=1"}, KEY_STATE_PRESSED_P},
      {"disabled", true, EVNT_USKB_KEY_DISABLED, true, 0, {"Disabled state=1"}, KEY_STATE_PRESSED_P},
      {"safety",
       false,
       EVNT_USKB_KEY_SAFETY_SWITCH_CHANGED,
       true,
       0,
       {"SafetySwitchChanged(true) state=0"},
       KEY_STATE_UNPRESSED},
      {"drives",
       false,
       EVNT_USKB_KEY_DRIVES_OK_CHANGED,
       false,
       0,
       {"DrivesOKChanged(false) state=0"},
       KEY_STATE_UNPRESSED},
      {"mode",
       false,
       EVNT_USKB_KEY_MODE_OP_CHANGED,
       true,
       USKB_MODE_OP_AUT,
       {"ModeOPChanged(4) state=0"},
       KEY_STATE_UNPRESSED},
      {"program state",
       false,
       EVNT_USKB_KEY_PRO_STATE_CHANGED,
       true,
       USKB_PRO_STATE_STOP,
       {"ProStateChanged(true,4) state=0"},
       KEY_STATE_UNPRESSED},
      {"display", false, EVNT_USKB_KEY_DISP_PROP_CHANGED, false, 0, {"DispPropChanged state=0"}, KEY_STATE_UNPRESSED},
      // repeat levels: the state first, then KeyPressed; bBool is not used
      {"repeat PP", true, EVNT_USKB_REPEAT_KEY_DOWN, false, 2, {"KeyPressed(2) state=2"}, KEY_STATE_PRESSED_PP},
      {"repeat MMM", false, EVNT_USKB_REPEAT_KEY_DOWN, true, -3, {"KeyPressed(-3) state=-3"}, KEY_STATE_PRESSED_MMM},
      {"repeat M", true, EVNT_USKB_REPEAT_KEY_DOWN, true, -1, {"KeyPressed(-1) state=-1"}, KEY_STATE_PRESSED_M},
      {"repeat 0 ignored", true, EVNT_USKB_REPEAT_KEY_DOWN, true, 0, {}, KEY_STATE_PRESSED_P},
      {"repeat 4 ignored", true, EVNT_USKB_REPEAT_KEY_DOWN, true, 4, {}, KEY_STATE_PRESSED_P},
      {"repeat -4 ignored", true, EVNT_USKB_REPEAT_KEY_DOWN, true, -4, {}, KEY_STATE_PRESSED_P},
      {"unknown 12", true, 12, true, 1, {}, KEY_STATE_PRESSED_P},
      {"unknown -1", true, -1, true, 1, {}, KEY_STATE_PRESSED_P},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    // A plus key-down puts the key at 1, the state from which the rows marked startPressed are
    // worked out. Its own entry is cleared on the next line.
    if (c.startPressed) f.key->FireEvent(EVNT_USKB_KEY_DOWN, true);
    f.spy->log.clear();
    // Both extra arguments are passed for every type, even where the event uses one or neither.
    // The "mode" row passes true and 4, and only the 4 appears in the log.
    f.key->FireEvent(c.type, c.bBool, c.nInt);
    EXPECT_EQ(f.spy->log, c.expected);
    EXPECT_EQ(f.key->IsKeyPressed(), c.after);
  }
}

// Conditions such as Enable or the needed modes are stored for others to evaluate; whoever calls
// FireEvent decides whether the event is due.
TEST(CUsrStatKey, FireEventDoesNotCheckTheKeysOwnConditions) {
  KeyFixture f;
  // A key whose conditions are as strict as they get: disabled, both switches needed, and 0 in all
  // three masks. The events of this setup are cleared on the next line.
  f.key->Create(u"K", u"", u"", u"", nullptr, USKB_SWITCH_STY, false, 99, Variant(), true, true, 0, 0, 0);
  f.spy->log.clear();
  f.key->FireEvent(EVNT_USKB_KEY_DOWN, true);
  f.key->FireEvent(EVNT_USKB_KEY_ENABLED);
  EXPECT_EQ(f.spy->log, (Log{"KeyDown(true) state=0", "Enabled state=1"}));
  EXPECT_FALSE(f.key->Enable());  // Enabled is only reported, never stored
}

// Hiding takes the key from repeat level -2 straight to unpressed. A receiver that tracks presses
// must therefore treat Hide as the end of one, since no KeyUp follows.
TEST(CUsrStatKey, HideOfAPressedKeyRaisesNoKeyUp) {
  KeyFixture f;
  f.key->FireEvent(EVNT_USKB_KEY_DOWN, false);
  f.key->FireEvent(EVNT_USKB_REPEAT_KEY_DOWN, false, -2);
  f.key->FireEvent(EVNT_USKB_KEY_HIDE);
  EXPECT_EQ(f.spy->log, (Log{"KeyDown(false) state=0", "KeyPressed(-2) state=-2", "Hide state=0"}));
}

// Snapshot of which properties already hold the values of the full Create
// below, in the order Create writes them (Key first, AutoRepeat last).
std::string WrittenSoFar(const CUsrStatKey& k, const PicturePtr& picture) {
  // Every value compared here differs from the one a new key starts with, so a '1' can only come
  // from Create's own write. NextKey is not among the fourteen flags, as it raises no event and is
  // checked separately.
  const bool written[] = {
      k.Key() == u"K1",           k.BottomText() == u"bottom", k.CenterText() == u"center",
      k.TopText() == u"top",      k.Enable() == true,          k.NeedSafetySwitch() == true,
      k.NeedDrivesOK() == true,   k.NeedModeOP() == 3,         k.NeedProState(true) == 1,
      k.NeedProState(false) == 2, k.Picture() == picture,      k.Style() == USKB_TOGGLE_STY,
      k.UserMode() == 10,         k.AutoRepeat() == true,
  };
  std::string flags;
  for (bool w : written) flags += w ? '1' : '0';
  return flags;
}

// Takes a snapshot of the whole key inside each event, which shows the order of writes that the
// log alone, twelve equal entries, could not.
TEST(CUsrStatKey, FullCreateWritesInOrderWithTwelveDispPropChanged) {
  KeyFixture f;
  auto picture = OrvaForm::Create<Picture>();
  auto next = OrvaForm::Create<CUsrStatKey>();
  std::vector<std::string> snapshots;
  // Without an observed key the entries lose their state suffix, so the expected log below can use
  // the bare event names.
  f.spy->observed.reset();
  // The spy runs this right after logging, so snapshot i belongs to log entry i.
  f.spy->onEvent = [&] { snapshots.push_back(WrittenSoFar(*f.key, picture)); };

  // The texts are passed as top, center, bottom but written as bottom, center, top. Every argument
  // is given, so each property leaves its starting value.
  EXPECT_TRUE(f.key->Create(u"K1", u"top", u"center", u"bottom", picture, USKB_TOGGLE_STY, true, 10,
                            Variant(ObjectPtr(next)), true, true, 3, 1, 2, true));

  // Fourteen writes give thirteen events, because Key is stored silently.
  Log expected(12, "DispPropChanged");
  expected.push_back("RepeatModeChanged(true)");
  EXPECT_EQ(f.spy->log, expected);
  // Has to stop the test on a mismatch: with a fourteenth snapshot, 14 - (i + 2) below would wrap
  // around to a huge length.
  ASSERT_EQ(snapshots.size(), 13u);
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    // For i = 0 this is two ones and twelve zeros: Key and BottomText are written, CenterText is
    // not. For i = 12 all fourteen flags are ones.
    SCOPED_TRACE(i);
    // Event i comes after Key and the next i + 1 writes.
    EXPECT_EQ(snapshots[i], std::string(i + 2, '1') + std::string(14 - (i + 2), '0'));
  }
  EXPECT_EQ(f.key->NextKey(), next);
  EXPECT_EQ(f.key->IsKeyPressed(), KEY_STATE_UNPRESSED);
}

// Moves three properties off their defaults first, so that the checks prove Create writes the
// defaults of omitted arguments and does not merely leave old values alone.
TEST(CUsrStatKey, CreateWithDefaultsSetsTheDocumentedValues) {
  KeyFixture f;
  f.key->NeedModeOP(1);
  f.key->Style(USKB_TOGGLE_STY);
  f.key->AutoRepeat(true);
  f.spy->log.clear();
  EXPECT_TRUE(f.key->Create(u"K"));
  Log expected(12, "DispPropChanged state=0");
  // This event appears only because AutoRepeat was true beforehand; on a new key the same call
  // would raise just the twelve.
  expected.push_back("RepeatModeChanged(false) state=0");
  EXPECT_EQ(f.spy->log, expected);
  EXPECT_FALSE(f.key->AutoRepeat());
  EXPECT_TRUE(f.key->Enable());
  EXPECT_EQ(f.key->NeedModeOP(), 7);
  EXPECT_EQ(f.key->NeedProState(true), 32);
  EXPECT_EQ(f.key->NeedProState(false), 30);
  EXPECT_EQ(f.key->Style(), USKB_SWITCH_STY);
}

// The key already repeats and Create passes true again, so the thirteenth event is missing while
// the twelve display events come regardless of change.
TEST(CUsrStatKey, CreateRaisesRepeatModeChangedOnlyForAChange) {
  KeyFixture f;
  f.key->AutoRepeat(true);
  f.spy->log.clear();
  EXPECT_TRUE(
      f.key->Create(u"K", u"", u"", u"", nullptr, USKB_SWITCH_STY, true, 0, Variant(), false, false, 7, 32, 30, true));
  EXPECT_EQ(f.spy->log, Log(12, "DispPropChanged state=0"));
}

TEST(CUsrStatKey, CreateWithABlankKeyReturnsFalseAndSetsNothing) {
  for (const char16_t* blank : {u"", u" ", u"     "}) {
    SCOPED_TRACE(ToUtf8(blank));
    KeyFixture f;
    // Gives the key a recognisable value, so that a refused Create that had already written its
    // first property would show.
    f.key->Key(u"OLD");
    EXPECT_FALSE(f.key->Create(blank, u"top", u"center", u"bottom"));
    EXPECT_TRUE(f.spy->log.empty());
    EXPECT_EQ(f.key->Key(), u"OLD");
    EXPECT_EQ(f.key->TopText(), u"");
    // Create enables a key by default, so a false here shows that the default was not applied
    // either.
    EXPECT_FALSE(f.key->Enable());
  }
  // Only U+0020 counts as a blank: a tab is a key.
  KeyFixture f;
  EXPECT_TRUE(f.key->Create(u"\t"));
  EXPECT_EQ(f.key->Key(), u"\t");
}

// An object that calls itself a bar, to show that NextKey is chosen by type name.
class LookAlike : public Object {
 public:
  // The first letter is a small c, unlike in the bar's real type name, so accepting this object
  // also shows that the names are compared without regard to case.
  Text TypeName() const override { return u"cUsrStatKeyBar"; }
};

// An omitted oNext is a success and keeps the previous next key. Any argument that is present but
// unsuitable, including Variant::Empty() and a null object, also keeps it but makes Create return
// false.
TEST(CUsrStatKey, CreateTakesAsNextKeyOnlyWhatIsNamedAKeyOrABar) {
  auto previous = OrvaForm::Create<CUsrStatKey>();
  auto otherKey = OrvaForm::Create<CUsrStatKey>();
  auto bar = OrvaForm::Create<CUsrStatKeyBar>();
  auto lookAlike = std::make_shared<LookAlike>();
  const struct {
    const char* name;
    Variant oNext;
    bool result;
    ObjectPtr nextAfter;
  } cases[] = {
      {"absent", Variant(), true, previous},
      {"a key", Variant(ObjectPtr(otherKey)), true, otherKey},
      {"a bar", Variant(ObjectPtr(bar)), true, bar},
      {"named like a bar", Variant(ObjectPtr(lookAlike)), true, lookAlike},
      {"a text", Variant(u"CUsrStatKey"), false, previous},
      {"a number", Variant(std::int32_t{1}), false, previous},
      {"empty", Variant::Empty(), false, previous},
      {"no object", Variant(ObjectPtr()), false, previous},
      {"another object", Variant(ObjectPtr(OrvaForm::Create<Picture>())), false, previous},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    // A next key that is already set lets the test tell "kept" from "cleared"; with null to start
    // from, both would look the same.
    f.key->NextKey(previous);
    // False means something different here than for a blank key: all other properties are written
    // and all events raised. The log holds 12 + 1 entries, since AutoRepeat goes from false to
    // true.
    EXPECT_EQ(f.key->Create(u"K", u"t", u"c", u"b", nullptr, USKB_TOGGLE_STY, false, 5, c.oNext, true, true, 1, 2, 4,
                            true),
              c.result);
    EXPECT_EQ(f.key->NextKey(), c.nextAfter);
    // Everything else is set whatever oNext holds.
    EXPECT_EQ(f.spy->log.size(), 13u);
    EXPECT_EQ(f.key->Key(), u"K");
    EXPECT_EQ(f.key->TopText(), u"t");
    EXPECT_EQ(f.key->CenterText(), u"c");
    EXPECT_EQ(f.key->BottomText(), u"b");
    EXPECT_EQ(f.key->Style(), USKB_TOGGLE_STY);
    EXPECT_FALSE(f.key->Enable());
    EXPECT_EQ(f.key->UserMode(), 5);
    EXPECT_TRUE(f.key->NeedSafetySwitch());
    EXPECT_TRUE(f.key->NeedDrivesOK());
    EXPECT_EQ(f.key->NeedModeOP(), 1);
    EXPECT_EQ(f.key->NeedProState(true), 2);
    EXPECT_EQ(f.key->NeedProState(false), 4);
    EXPECT_TRUE(f.key->AutoRepeat());
  }
}

// All four numbers have to be checked before the first write, or a bad last argument would leave
// the key half filled. Each row has one value out of range. Cut to sixteen bits, 65536 would pass
// as 0 and 40000 as -25536, so the error must come before any narrowing.
TEST(CUsrStatKey, CreateWithAValueOutsideSixteenBitsOverflowsBeforeWritingAnything) {
  const struct {
    const char* name;
    std::int32_t style, modeOP, pro0, pro1;
  } cases[] = {
      {"style", 40000, 7, 32, 30},
      {"mode mask", 0, 32768, 32, 30},
      {"submit mask", 0, 7, -32769, 30},
      {"robot mask", 0, 7, 32, 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    try {
      f.key->Create(u"K", u"top", u"", u"", nullptr, c.style, true, 0, Variant(), false, false, c.modeOP, c.pro0,
                    c.pro1);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Overflow);
    }
    EXPECT_TRUE(f.spy->log.empty());
    // Key is the first property Create writes, so its being empty shows that nothing at all was
    // stored.
    EXPECT_EQ(f.key->Key(), u"");
    EXPECT_EQ(f.key->TopText(), u"");
  }
}

TEST(CUsrStatKey, CreateKeepsTextsThatViewIntoTheSameKey) {
  auto key = OrvaForm::Create<CUsrStatKey>();
  // A short string may be stored inside the string object itself. A long one has its own buffer,
  // which replacing the text can free, and that is the case this test needs.
  const Text longText = u"a bottom line long enough to be kept on the heap";
  key->BottomText(longText);
  key->CenterText(u"centre line, moved to the bottom by the call below");
  // Top takes the old bottom line, bottom the old centre line.
  ASSERT_TRUE(key->Create(u"K", key->BottomText(), u"", key->CenterText()));
  // Bottom is written before top, so the old bottom line has to be secured before the first write.
  // Otherwise top would receive the centre line that has just moved down.
  EXPECT_EQ(key->TopText(), longText);
  EXPECT_EQ(key->BottomText(), u"centre line, moved to the bottom by the call below");
  EXPECT_EQ(key->CenterText(), u"");
}

// Changes the list of receivers from inside a delivery. The current round must go on correctly:
// nobody is skipped because first left, and third is not called once it has been removed.
TEST(CUsrStatKey, ReceiverMayDisconnectItselfOrOthersWhileCalled) {
  auto key = OrvaForm::Create<CUsrStatKey>();
  auto first = std::make_shared<KeySpy>();
  auto second = std::make_shared<KeySpy>();
  auto third = std::make_shared<KeySpy>();
  // Receivers are called in the order they connect, and the test depends on it: second must run
  // before third in order to remove it in time.
  key->Connect(first);
  key->Connect(second);
  key->Connect(third);
  // first leaves during its first event; second removes third before it is called.
  first->onEvent = [&] { key->Disconnect(first.get()); };
  // Disconnect is given a shared pointer here and a raw one above; both forms identify the
  // receiver.
  second->onEvent = [&] { key->Disconnect(third); };

  key->FireEvent(EVNT_USKB_KEY_DOWN, true);
  key->FireEvent(EVNT_USKB_KEY_UP, true);

  EXPECT_EQ(first->log, (Log{"KeyDown(true)"}));
  EXPECT_EQ(second->log, (Log{"KeyDown(true)", "KeyUp(true)"}));
  EXPECT_TRUE(third->log.empty());
  EXPECT_EQ(key->IsKeyPressed(), KEY_STATE_UNPRESSED);
}

TEST(CUsrStatKey, ReceiverMayDropTheLastReferenceWhileCalled) {
  auto key = OrvaForm::Create<CUsrStatKey>();
  auto spy = std::make_shared<KeySpy>();
  auto later = std::make_shared<KeySpy>();
  key->Connect(spy);
  key->Connect(later);
  spy->onEvent = [&] {
    spy->onEvent = nullptr;
    key.reset();
  };
  // The key still sets its pressed state and calls the later receiver after
  // the event, then goes.
  key->FireEvent(EVNT_USKB_KEY_DOWN, true);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(spy->log, (Log{"KeyDown(true)", "Destroyed"}));
  // The order within this log is the proof: had the key gone during the first receiver's call,
  // Destroyed could not come after KeyDown here.
  EXPECT_EQ(later->log, (Log{"KeyDown(true)", "Destroyed"}));
}

TEST(CUsrStatKey, DestroyedIsRaisedAfterPictureAndNextKeyAreDropped) {
  auto key = OrvaForm::Create<CUsrStatKey>();
  auto picture = OrvaForm::Create<Picture>();
  auto next = OrvaForm::Create<CUsrStatKey>();
  std::weak_ptr<Picture> weakPicture = picture;
  std::weak_ptr<CUsrStatKey> weakNext = next;
  key->Picture(picture);
  key->NextKey(next);
  // From here on the key is the only owner of both objects, so the weak pointers expire exactly
  // when the key lets go of them.
  picture.reset();
  next.reset();

  auto spy = std::make_shared<KeySpy>();
  // Starts as false so that the test also fails if the event never arrives.
  bool droppedBefore = false;
  spy->onEvent = [&] { droppedBefore = weakPicture.expired() && weakNext.expired(); };
  // Connected only after the property writes, so Destroyed is the only event that can set the
  // flag.
  key->Connect(spy);
  key.reset();
  EXPECT_EQ(spy->log, (Log{"Destroyed"}));
  EXPECT_TRUE(droppedBefore);
}

// Destructors are noexcept by default, so an exception leaving one would end the whole test
// program and not just fail this test.
TEST(CUsrStatKey, AReceiverThatThrowsOnDestroyedDoesNotEscapeTheDestructor) {
  auto key = OrvaForm::Create<CUsrStatKey>();
  auto spy = std::make_shared<KeySpy>();
  spy->onEvent = [] { throw Error(ErrorCode::InvalidArgument, "receiver failed"); };
  key->Connect(spy);
  EXPECT_NO_THROW(key.reset());
  // The spy writes its entry before it runs onEvent, so the event is on record although the
  // receiver threw.
  EXPECT_EQ(spy->log, (Log{"Destroyed"}));
}

// The counterpart to the test above: outside destruction a receiver's exception is not swallowed
// but leaves FireEvent.
TEST(CUsrStatKey, AReceiversFailurePassesToTheCaller) {
  KeyFixture f;
  f.spy->onEvent = [] { throw Error(ErrorCode::InvalidArgument, "receiver failed"); };
  EXPECT_THROW(f.key->FireEvent(EVNT_USKB_KEY_SHOW), Error);
}

TEST(Picture, IsStoredAndReturnedAsTheSameObject) {
  auto key = OrvaForm::Create<CUsrStatKey>();
  auto picture = OrvaForm::Create<Picture>(Picture::Bytes{0x42, 0x4D, 0x00}, u"bmp");
  key->Picture(picture);
  // This compares pointers, so the key must hand back the very object it was given and not an
  // equal copy.
  EXPECT_EQ(key->Picture(), picture);
  EXPECT_EQ(key->Picture()->Data(), (Picture::Bytes{0x42, 0x4D, 0x00}));
  EXPECT_EQ(key->Picture()->Format(), u"bmp");
  EXPECT_FALSE(picture->IsEmpty());
  EXPECT_TRUE(OrvaForm::Create<Picture>()->IsEmpty());
  EXPECT_EQ(picture->TypeName(), u"Picture");
  // Null is a valid value and takes the picture away again.
  key->Picture(nullptr);
  EXPECT_EQ(key->Picture(), nullptr);
}

// A host's receiver that only overrides what it needs.
class PassiveClient : public IUSKBClient {};

// The base class has a working body for each call, so a host may override only some of them. Both
// Add calls answer false, meaning the object was not taken, and the type name comes from the base
// as well.
TEST(IUSKBClient, TheLibrarysOwnClientTakesNothing) {
  auto client = std::make_shared<PassiveClient>();
  EXPECT_FALSE(client->AddKey(OrvaForm::Create<CUsrStatKey>()));
  EXPECT_FALSE(client->AddKeyBar(OrvaForm::Create<CUsrStatKeyBar>()));
  client->ReInitialized();
  EXPECT_EQ(client->TypeName(), u"IUSKBClient");
}

TEST(StatusKeyClasses, KeysAndBarsCanBeCreatedByNameButNotTheClient) {
  auto key = CreateObject(u"OrvaForm.CUsrStatKey");
  // Stops the test if the cast fails, because the next line dereferences its result.
  ASSERT_NE(As<CUsrStatKey>(key), nullptr);
  EXPECT_FALSE(As<CUsrStatKey>(key)->Enable());
  // The name is written in small letters throughout, so the lookup has to ignore case.
  EXPECT_NE(As<CUsrStatKeyBar>(CreateObject(u"orvaform.cusrstatkeybar")), nullptr);
  EXPECT_THROW(CreateObject(u"OrvaForm.IUSKBClient"), Error);
}

}  // namespace
