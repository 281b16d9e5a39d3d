#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/Events.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"
#include "support/CommaLocale.h"

using namespace OrvaForm;

namespace {

// The rows sit at the edges where the length of a UTF-8 sequence changes: 7F and 80, 7FF and 800,
// FFFF and 10000, up to the last code point 10FFFF. The last two need a surrogate pair in UTF-16.
TEST(Utf8, BoundaryCodePointsRoundTrip) {
  const struct {
    const char* utf8;
    Text text;
  } cases[] = {
      {"", u""},
      {"\x7F", u"\x7F"},
      {"\xC2\x80", u"\x0080"},
      {"\xDF\xBF", u"\x07FF"},
      {"\xE0\xA0\x80", u"\x0800"},
      {"\xEF\xBF\xBF", u"\xFFFF"},
      {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Both directions run in the strict mode, so a valid text that is wrongly taken for a bad one
    // throws instead of being replaced.
    EXPECT_EQ(FromUtf8(c.utf8, InvalidSequence::Throw), c.text);
    EXPECT_EQ(ToUtf8(c.text, InvalidSequence::Throw), c.utf8);
  }
}

TEST(Utf8, InvalidSequencesAreReplacedOrRefused) {
  // In order: a continuation byte alone, a slash encoded too long in two and in three bytes, an
  // encoded surrogate, a code point above 10FFFF, a lead byte that UTF-8 does not have, and a
  // sequence cut short.
  const char* bad[] = {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80", "\xC3"};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    EXPECT_THROW(FromUtf8(b, InvalidSequence::Throw), Error);
    Text replaced = FromUtf8(b);
    // Only the presence of a replacement is checked here, not how many characters a longer bad
    // sequence turns into.
    EXPECT_NE(replaced.find(u'\xFFFD'), Text::npos);
  }
  // The letters on both sides must survive, and the one bad byte gives exactly one replacement
  // character.
  EXPECT_EQ(FromUtf8("a\x80z"), u"a\xFFFDz");
  // A surrogate without its partner has no UTF-8 form, so it becomes the three bytes of the
  // replacement character.
  EXPECT_EQ(ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(ToUtf8(Text(u"\xDC00")), "\xEF\xBF\xBD");
  EXPECT_THROW(ToUtf8(u"\xDC00", InvalidSequence::Throw), Error);
}

TEST(CaseMapping, SimpleOneToOneMapping) {
  EXPECT_EQ(ToUpper(u"abc$pos_act"), u"ABC$POS_ACT");
  EXPECT_EQ(ToUpper(u"gr\u00FCn"), u"GR\u00DCN");
  EXPECT_EQ(ToUpper(u"\u00B5"), u"\u039C");              // micro sign maps to Greek capital mu
  EXPECT_EQ(ToUpper(u"\xD801\xDC28"), u"\xD801\xDC00");  // Deseret, outside the BMP
  EXPECT_EQ(ToUpper(u"a\xD800z"), u"A\xD800Z");          // lone surrogate kept
  EXPECT_TRUE(EqualsNoCase(u"Stra\u00DFe", u"STRA\u00DFE"));
  EXPECT_FALSE(EqualsNoCase(u"abc", u"abd"));
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
  EXPECT_EQ(CompareNoCase(u"\u00E4", u"\u00C4"), 0);
  EXPECT_EQ(NoCaseHash{}(u"\u00E4bc"), NoCaseHash{}(u"\u00C4BC"));
}

// Upper case must not depend on the Unicode version of the installed case
// tables: the sharp s has no one-to-one capital, and letters that gained a
// capital only in later Unicode versions keep themselves.
TEST(CaseMapping, UpperCaseIsTheSameForEveryUnicodeLibraryVersion) {
  const struct {
    Text in;
    Text upper;
  } cases[] = {
      {u"stra\u00DFe", u"STRA\u00DFE"},
      {u"\u10D0\u10FF", u"\u10D0\u10FF"},              // Georgian letters (capitals since Unicode 11)
      {u"\uA794\u0282\u1D8E", u"\uA794\u0282\u1D8E"},  // capitals added in Unicode 12
      {u"\u019B\u0264", u"\u019B\u0264"},              // capitals added in Unicode 16
      {u"\uA7C1\u2C5F", u"\uA7C1\u2C5F"},              // pairs that came in Unicode 14
      {u"\u00E9\u00FF\u0101\u03B1\u0436", u"\u00C9\u0178\u0100\u0391\u0416"},  // long-standing pairs map
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.in));
    EXPECT_EQ(ToUpper(c.in), c.upper);
    EXPECT_EQ(ToUpperChar(c.in[0]), c.upper[0]);
    EXPECT_EQ(EqualsNoCase(c.in, c.upper), true);
    EXPECT_EQ(NoCaseHash{}(c.in), NoCaseHash{}(c.upper));
  }
  EXPECT_FALSE(EqualsNoCase(u"\u00DF", u"\u1E9E"));
  EXPECT_EQ(ToLower(u"\u1C90\uA7C4"), u"\u1C90\uA7C4");  // the late capitals keep themselves too
  EXPECT_EQ(ToLower(u"\u1E9E\u00C9"), u"\u00DF\u00E9");
}

// A narrow or UTF-8 literal where a Variant is taken must not compile: it
// would turn into a boolean and look nothing up. tests/core/compile_fail
// holds the call that the build checks.
TEST(Variant, TakesNoNarrowTextOrOtherPointer) {
  EXPECT_FALSE((std::is_constructible_v<Variant, const char*>));
  EXPECT_FALSE((std::is_convertible_v<const char(&)[5], Variant>));
  EXPECT_FALSE((std::is_constructible_v<Variant, const char8_t*>));
  EXPECT_FALSE((std::is_constructible_v<Variant, const char32_t*>));
  EXPECT_FALSE((std::is_constructible_v<Variant, const wchar_t*>));
  EXPECT_FALSE((std::is_constructible_v<Variant, const Object*>));
  EXPECT_TRUE((std::is_convertible_v<const char16_t(&)[5], Variant>));
  char16_t writable[] = u"FLOW";
  EXPECT_EQ(Variant(static_cast<char16_t*>(writable)), Variant(u"FLOW"));
  EXPECT_EQ(Variant(u"FLOW").ToText(), u"FLOW");
}

TEST(Variant, ConversionsToIntegersRoundHalvesToEven) {
  const struct {
    Variant value;
    std::int16_t expected;
  } cases[] = {{Variant(2.5), 2},    {Variant(3.5), 4},   {Variant(-2.5), -2},      {Variant(u"1.5"), 2},
               {Variant(u" 7 "), 7}, {Variant(true), -1}, {Variant(u"&HFFFF"), -1}, {Variant(32767.4), 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value.ToText()));
    EXPECT_EQ(c.value.ToInt16(), c.expected);
  }
  EXPECT_EQ(Variant(2147483647.4).ToInt32(), 2147483647);
}

TEST(Variant, ConversionFailuresCarryTheirCode) {
  // Returns the code of the thrown Error. NotSupported means that nothing was thrown, so it cannot
  // serve as an expected code in this test.
  auto code = [](auto f) {
    try {
      f();
    } catch (const Error& e) {
      return e.Code();
    }
    return ErrorCode::NotSupported;
  };
  // The half rounds to the even neighbour 32768, one above the largest 16-bit value.
  EXPECT_EQ(code([] { Variant(32767.5).ToInt16(); }), ErrorCode::Overflow);
  EXPECT_EQ(code([] { Variant(40000).ToInt16(); }), ErrorCode::Overflow);
  EXPECT_EQ(code([] { Variant(std::nan("")).ToInt32(); }), ErrorCode::Overflow);
  EXPECT_EQ(code([] { Variant(u"abc").ToDouble(); }), ErrorCode::TypeMismatch);
  // An empty text is no number and does not count as zero.
  EXPECT_EQ(code([] { Variant(u"").ToInt16(); }), ErrorCode::TypeMismatch);
  // A default Variant is not the same as Variant::Empty(): this one refuses to become text, while
  // the empty one gives "" in the next test.
  EXPECT_EQ(code([] { Variant().ToText(); }), ErrorCode::TypeMismatch);
  EXPECT_EQ(code([] { Variant(u"1E400").ToDouble(); }), ErrorCode::Overflow);
  EXPECT_EQ(code([] { Variant(5).ToObject(); }), ErrorCode::ObjectRequired);
}

TEST(Variant, ToTextFollowsThePlatform) {
  const struct {
    Variant value;
    Text expected;
  } cases[] = {
      {Variant(true), u"TRUE"},
      {Variant(false), u"FALSE"},
      {Variant(0.1), u"0.1"},
      {Variant(1.0 / 3), u"0.333333333333333"},
      {Variant(1e-5), u"1E-05"},
      {Variant(1.5e20), u"1.5E+20"},
      {Variant(0.0001), u"0.0001"},
      {Variant(1e15), u"1E+15"},
      {Variant(123456789012345.0), u"123456789012345"},
      {Variant(-2.5), u"-2.5"},
      {Variant(0.0), u"0"},
      {Variant(std::int16_t(-7)), u"-7"},
      {Variant::Empty(), u""},
      {Variant(999999999999999.9), u"1E+15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.expected));
    EXPECT_EQ(c.value.ToText(), c.expected);
  }
}

// Number texts always use "."; a host's locale with a decimal comma changes
// neither what is written nor what is read.
TEST(Variant, NumberTextsIgnoreTheLocale) {
  CommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << locale.Reason();
  EXPECT_EQ(FormatDouble(1.5), u"1.5");
  EXPECT_EQ(FormatDouble(-2.25e-7), u"-2.25E-07");
  EXPECT_EQ(Variant(0.1).ToText(), u"0.1");
  EXPECT_EQ(ParseNumber(u"1.5"), 1.5);
  EXPECT_EQ(Variant(u"2.5").ToDouble(), 2.5);
  EXPECT_EQ(LeadingNumber(u"3.25x"), 3.25);
  EXPECT_TRUE(IsNumeric(u"4.5"));
  // The range check has to work under this locale as well.
  EXPECT_THROW(ParseNumber(u"1e999"), Error);
}

TEST(Variant, NumericTestAndLeadingNumberReader) {
  const struct {
    Text text;
    bool numeric;
    double leading;
  } cases[] = {
      {u"12", true, 12},       {u" -1.5E3 ", true, -1500}, {u"1.", true, 1},    {u".5", true, 0.5},
      {u"", false, 0},         {u".", false, 0},           {u"1,5", false, 1},  {u"12abc", false, 12},
      {u" 1 2 3", false, 123}, {u"&H1F", true, 31},        {u"&O17", true, 15}, {u"abc", false, 0},
      {u"1e", false, 1},       {u"+3", true, 3},           {u"1D2", true, 100}, {u"--1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(IsNumeric(c.text), c.numeric);
    EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.leading);
  }
}

TEST(BoundedArray, BoundsRedimAndErrors) {
  // Both bounds are inclusive, so this array has the three elements 0, 1 and 2.
  TextArray a(0, 2);
  a(1) = u"A";
  a(2) = u"B";
  a.Redim(0, 4);
  EXPECT_EQ(a.UBound(), 4);
  EXPECT_EQ(a(2), u"B");
  // Values keep their index and not their distance from the start: a(1) is still "A" although
  // element 0 is gone.
  a.Redim(1, 1);
  EXPECT_EQ(a(1), u"A");
  EXPECT_THROW(a(0), Error);
  EXPECT_THROW(a.Redim(3, 0), Error);
  TextArray empty;
  // An array without elements reports -1, so a loop from 0 to UBound does not run.
  EXPECT_EQ(empty.UBound(), -1);
  BoolArray flags(1, 3);
  flags(2) = true;
  BoolArray copy = flags;
  EXPECT_TRUE(copy(2));
  EXPECT_EQ(copy, flags);
}

TEST(KeyedCollection, OrderKeysAndFailures) {
  KeyedCollection<int> c;
  c.Add(10, u"a");
  c.Add(20);
  // The item goes in front of position 1, and the order becomes 5, 10, 20.
  c.AddBefore(5, 1, u"Z");
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(c.Item(1), 5);
  EXPECT_EQ(c.Item(u"A"), 10);
  EXPECT_EQ(c.Item(3), 20);
  // "z" is already taken by "Z", because keys differ only by more than case.
  EXPECT_THROW(c.Add(1, u"z"), Error);
  EXPECT_EQ(c.Count(), 3);  // a refused add changes nothing
  EXPECT_THROW(c.Item(u"nope"), Error);
  // 0 and 4 lie just outside the valid positions 1 to 3.
  EXPECT_THROW(c.Item(0), Error);
  EXPECT_THROW(c.Item(4), Error);
  c.Remove(u"z");
  // The removal closes the gap, so 10 moves up to position 1.
  EXPECT_EQ(c.Item(1), 10);
  EXPECT_FALSE(c.Contains(u"Z"));
  // A number removes by position: of the remaining 10 and 20, the second one goes.
  c.Remove(2);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_THROW(c.Remove(u"z"), Error);
}

TEST(KeyedCollection, WalkingByPositionSurvivesChanges) {
  KeyedCollection<int> c;
  for (int i = 1; i <= 100; ++i) c.Add(i, FromAscii("k" + std::to_string(i)));
  int sum = 0;
  // Reads in rising order, the usual way to walk a collection. The changes below then show that no
  // position from this walk is still in use.
  for (int i = 1; i <= c.Count(); ++i) sum += c.Item(i);
  EXPECT_EQ(sum, 5050);
  EXPECT_EQ(c.Item(50), 50);
  // Item 49 goes, so 50 moves to position 49. The insertion before position 49 then pushes it back
  // to 50.
  c.Remove(u"K49");
  EXPECT_EQ(c.Item(49), 50);
  c.AddBefore(-1, 49, u"new");
  EXPECT_EQ(c.Item(49), -1);
  EXPECT_EQ(c.Item(50), 50);
  EXPECT_EQ(c.PositionOf(u"NEW"), 49);
}

TEST(KeyedCollection, TryAddRefusesATakenKeyWithoutThrowing) {
  KeyedCollection<Text> c;
  EXPECT_TRUE(c.TryAdd(TextView(u"1"), u"x"));
  // The key differs only in case from the first one. The refused text is not stored and the first
  // one stays, as the count and Item(u"x") show.
  EXPECT_FALSE(c.TryAdd(TextView(u"2"), u"X"));
  EXPECT_TRUE(c.TryAdd(TextView(u"3")));  // no key: always added
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(u"x"), u"1");
  EXPECT_EQ(c.Item(2), u"3");
}

// A cleared collection of texts fills the storage of its former items again;
// what it shows must be only the new items, found under their new keys,
// also in its copies and after it was moved.
TEST(KeyedCollection, TextsFilledAgainAfterClearShowOnlyTheNewItems) {
  KeyedCollection<Text> c;
  for (int i = 0; i < 50; ++i)
    c.Add(FromAscii("a rather long old value number " + std::to_string(i)), FromAscii("OLD" + std::to_string(i)));
  c.Clear();
  EXPECT_TRUE(c.Empty());
  EXPECT_FALSE(c.Contains(u"old1"));
  for (int i = 0; i < 70; ++i)
    ASSERT_TRUE(c.TryAdd(TextView(FromAscii("v" + std::to_string(i))), FromAscii("n" + std::to_string(i))));
  EXPECT_FALSE(c.TryAdd(TextView(u"again"), u"N3"));
  EXPECT_EQ(c.Count(), 70);
  EXPECT_FALSE(c.Contains(u"OLD1"));
  EXPECT_EQ(c.Item(u"N0"), u"v0");
  EXPECT_EQ(c.Item(u"n69"), u"v69");
  EXPECT_EQ(c.KeyAt(70), u"n69");
  c.Remove(u"n5");
  EXPECT_EQ(c.Item(6), u"v6");

  const KeyedCollection<Text> copy = c;
  KeyedCollection<Text> moved = std::move(c);
  for (const KeyedCollection<Text>* each : {&copy, static_cast<const KeyedCollection<Text>*>(&moved)}) {
    EXPECT_EQ(each->Count(), 69);
    EXPECT_EQ(each->Item(u"N42"), u"v42");
    EXPECT_EQ(each->TryItem(u"n5"), nullptr);
  }
  moved.Clear();
  moved.Add(u"one", u"k");
  EXPECT_EQ(moved.Item(u"K"), u"one");
  EXPECT_THROW(moved.Add(u"two", u"k"), Error);
  EXPECT_EQ(moved.Count(), 1);
}

struct Receiver {
  virtual ~Receiver() = default;
  virtual void Ping(int&) {}
  virtual void Note(const Text&) {}
};

TEST(EventSource, ReceiverMayDisconnectWhileCalled) {
  EventSource<Receiver> source;
  struct Counting : Receiver {
    EventSource<Receiver>* source = nullptr;
    std::shared_ptr<Receiver> other;
    int calls = 0;
    void Ping(int& n) override {
      ++calls;
      ++n;
      // The source is changed in the middle of its own Raise, which must neither upset the running
      // call nor reach a receiver that has just been removed.
      source->Disconnect(this);
      if (other) source->Disconnect(other);
    }
  };
  auto first = std::make_shared<Counting>();
  auto second = std::make_shared<Counting>();
  first->source = second->source = &source;
  // Only the first one holds the other; a link back would make the two shared pointers keep each
  // other alive.
  first->other = second;
  // The test relies on receivers being called in the order in which they were connected.
  source.Connect(first);
  source.Connect(second);
  int n = 0;
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(second->calls, 0);  // disconnected by the first before its turn
  EXPECT_EQ(source.ReceiverCount(), 0u);
}

// A receiver that went away without disconnecting must not keep a later
// receiver at the same address from being connected.
TEST(EventSource, ReceiverAtTheAddressOfAVanishedOneIsConnected) {
  struct Counting : Receiver {
    int calls = 0;
    void Ping(int&) override { ++calls; }
  };
  Counting storage;  // both receivers live here, as a reused allocation would
  EventSource<Receiver> source;
  // The deleter does nothing because the object lives on the stack. Letting go of the pointer ends
  // the ownership but leaves the address in use.
  auto first = std::shared_ptr<Counting>(&storage, [](Counting*) {});
  source.Connect(first);
  // The last owner goes without a Disconnect. The source must see this by itself, although the
  // object at that address still exists.
  first.reset();
  EXPECT_FALSE(source.IsConnected(&storage));

  auto second = std::shared_ptr<Counting>(&storage, [](Counting*) {});
  source.Connect(second);
  EXPECT_TRUE(source.IsConnected(second.get()));
  EXPECT_EQ(source.ReceiverCount(), 1u);
  int n = 0;
  source.Raise(&Receiver::Ping, n);
  // One call and not two: the vanished connection to the same address must not be served as well.
  EXPECT_EQ(storage.calls, 1);
}

// Callables connected with On share the receivers' list: one order, one
// snapshot, whatever the kind of receiver.
TEST(EventSourceCallables, MixedReceiversFollowOneOrderAndOneSnapshot) {
  EventSource<Receiver> source;
  std::vector<std::string> calls;
  struct Logging : Receiver {
    std::vector<std::string>* calls = nullptr;
    std::string name;
    void Ping(int&) override { calls->push_back(name); }
  };
  auto first = std::make_shared<Logging>();
  first->calls = &calls;
  first->name = "first";
  auto third = std::make_shared<Logging>();
  third->calls = &calls;
  third->name = "third";
  Connection late;
  source.Connect(first);
  Connection second = source.On(&Receiver::Ping, [&](int&) {
    calls.push_back("second");
    // Connected during a delivery: called from the next one on.
    if (!late) late = source.On(&Receiver::Ping, [&](int&) { calls.push_back("late"); });
  });
  source.Connect(third);
  Connection other = source.On(&Receiver::Note, [&](const Text&) { calls.push_back("note"); });
  Connection fourth = source.On(&Receiver::Ping, [&](int&) { calls.push_back("fourth"); });
  EXPECT_EQ(source.ReceiverCount(), 5u);

  int n = 0;
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  calls.clear();
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "fourth", "late"}));
  calls.clear();
  source.Raise(&Receiver::Note, Text(u"x"));
  EXPECT_EQ(calls, (std::vector<std::string>{"note"}));

  // Ended by an earlier receiver of the same delivery: in its snapshot, but
  // not called after that.
  calls.clear();
  Connection last;
  Connection ender = source.On(&Receiver::Ping, [&](int&) { last.Disconnect(); });
  last = source.On(&Receiver::Ping, [&](int&) { calls.push_back("last"); });
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "fourth", "late"}));
  EXPECT_FALSE(last.Connected());
}

TEST(EventSourceCallables, ConnectionsEndWhenDestroyedDisconnectedOrMovedOnto) {
  EventSource<Receiver> source;
  int calls = 0;
  auto count = [&](int&) { ++calls; };
  int n = 0;
  {
    Connection scoped = source.On(&Receiver::Ping, count);
    source.Raise(&Receiver::Ping, n);
  }
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(calls, 1);

  Connection a = source.On(&Receiver::Ping, count);
  Connection b = std::move(a);  // handed on, still connected once
  EXPECT_FALSE(a.Connected());
  EXPECT_TRUE(b.Connected());
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(calls, 2);
  b = source.On(&Receiver::Ping, count);  // the one b held ends
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(calls, 3);
  b.Disconnect();
  b.Disconnect();
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(source.ReceiverCount(), 0u);
}

// The callable's captures must stay valid while it runs, even when it ends
// its own connection (ASan sees a use after free here).
TEST(EventSourceCallables, AConnectionMayEndInsideItsOwnDelivery) {
  EventSource<Receiver> source;
  auto state = std::make_shared<std::string>("kept");
  std::weak_ptr<std::string> watch = state;
  std::optional<Connection> self;
  std::string seen;
  self = source.On(&Receiver::Ping, [&, state](int&) {
    self.reset();  // destroys the connection that owns this callable
    seen = *state;
  });
  state.reset();
  int n = 0;
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(seen, "kept");
  EXPECT_TRUE(watch.expired());  // freed once the delivery let go of it
  seen.clear();
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(seen, "");
}

TEST(EventSourceCallables, ConnectionsMayOutliveTheirSource) {
  auto capture = std::make_shared<int>(1);
  std::weak_ptr<int> onCapture = capture, untilGoneCapture;
  Connection outliving;
  {
    EventSource<Receiver> source;
    outliving = source.On(&Receiver::Ping, [capture](int&) {});
    auto other = std::make_shared<int>(2);
    untilGoneCapture = other;
    source.OnUntilGone(&Receiver::Ping, [other](int& n) { n += *other; });
    other.reset();
    int n = 0;
    source.Raise(&Receiver::Ping, n);
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(untilGoneCapture.expired());  // the source keeps it
  }
  EXPECT_TRUE(untilGoneCapture.expired());
  capture.reset();
  EXPECT_FALSE(onCapture.expired());  // the connection still owns its callable
  outliving.Disconnect();
  EXPECT_TRUE(onCapture.expired());
}

// A by-reference argument is the caller's object: a callable writes it and
// every later receiver, and the raiser, see the change.
TEST(EventSourceCallables, ByReferenceArgumentsAreWritable) {
  EventSource<Receiver> source;
  struct Doubling : Receiver {
    void Ping(int& n) override { n *= 2; }
  };
  auto doubling = std::make_shared<Doubling>();
  Connection add = source.On(&Receiver::Ping, [](int& n) { n += 3; });
  source.Connect(doubling);
  int n = 1;
  source.Raise(&Receiver::Ping, n);
  EXPECT_EQ(n, 8);
}

}  // namespace

namespace {
TEST(CreateObject, UnknownNamesAreRefused) {
  EXPECT_FALSE(OrvaForm::IsClassRegistered(u"OrvaForm.NoSuchClass"));
  // An unknown class name throws, so callers do not get a null object to test for.
  EXPECT_THROW(OrvaForm::CreateObject(u"OrvaForm.NoSuchClass"), OrvaForm::Error);
}
}  // namespace

namespace {
// Positions start at 1, and 0 means not found. An empty search text is found at the start position
// itself, so 2 gives 2, but not in an empty text or from a start behind the end, as with 4 in
// "abc".
TEST(TextPositions, InStrFollowsThePlatform) {
  const struct {
    OrvaForm::Text text, what;
    std::size_t start, expected;
  } cases[] = {
      {u"abcabc", u"c", 1, 3}, {u"abcabc", u"c", 4, 6}, {u"abc", u"", 2, 2}, {u"", u"", 1, 0},
      {u"", u"a", 1, 0},       {u"abc", u"a", 4, 0},    {u"abc", u"", 4, 0}, {u"abc", u"x", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(OrvaForm::ToUtf8(c.text + u"|" + c.what));
    EXPECT_EQ(OrvaForm::InStr(c.text, c.what, c.start), c.expected);
  }
  EXPECT_EQ(OrvaForm::Mid(u"abc", 2, 1), u"b");
  // One position behind the end still gives an empty text, while position 0 does not exist and is
  // refused.
  EXPECT_EQ(OrvaForm::Mid(u"abc", 4), u"");
  EXPECT_THROW(OrvaForm::Mid(u"abc", 0), OrvaForm::Error);
}
}  // namespace
