/*
 * Checks a list field and its items from two sides: built in code with Init and Add, and read from
 * the text of a description clause. The built lists show how search, position, visibility, keys
 * and the parent parameter shape the answers and the clause written back. The read lists go
 * through one fixture, which hands the same parameter, host and queue to each read and then
 * compares the result, the items, the position and the messages left in the window. Items and
 * positions count from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaForm/CListField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Error.h"
#include "list_test_support.h"

using namespace OrvaForm;
using OrvaForm::testing::FakeHost;
using OrvaForm::testing::MessageWindow;

namespace {

std::string U8(TextView text) { return ToUtf8(text); }
Text T(const char* utf8) { return FromUtf8(utf8); }

// Init takes an empty display text or key as not given, so MakeItem("A") yields an item without
// display text, not one whose display text is empty. A test that needs the empty one calls
// Disp(u"") afterwards.
CListItemPtr MakeItem(const char* value, const char* disp = "", const char* key = "", bool visible = true) {
  auto item = Create<CListItem>();
  item->Init(T(value), T(disp), T(key), visible);
  return item;
}

// A list with the values A and B, the second displayed as Beta.
std::shared_ptr<CListField> ListAB() {
  // No position is set here. An unset position reads as 1 but is left out of the written clause,
  // so tests that expect POS must set it first.
  auto list = Create<CListField>();
  list->Add(MakeItem("A"));
  list->Add(MakeItem("B", "Beta"));
  return list;
}

TEST(ListItem, DisplayTextFollowsDispSetAndVisibility) {
  auto item = MakeItem("V1");
  EXPECT_EQ(U8(item->Disp()), "V1") << "without display text the value is shown";

  item->Init(u"V1", u"Shown");
  // The second call replaces the value but not the display text, so the item ends as V2 shown as
  // "Shown".
  item->Init(u"V2", u"");
  EXPECT_EQ(U8(item->Disp()), "Shown") << "Init with an empty display text keeps the earlier one";
  EXPECT_EQ(U8(item->Value()), "V2");

  // Unlike Init, this setter takes the empty text as a real setting. Unset, set and set to empty
  // are three separate states, and only the unset one falls back to the value.
  item->Disp(u"");
  EXPECT_EQ(U8(item->Disp()), "") << "a display text written as empty is empty, not the value";

  item->Disp(u"Again");
  item->Visible(false);
  EXPECT_EQ(U8(item->Disp()), "");
  EXPECT_EQ(U8(item->GetFormated()), "");
}

TEST(ListItem, InitTakesKeyOnlyWhenNotBlank) {
  auto item = Create<CListItem>();
  item->Init(u"A", u"", u"k1");
  // Three blanks count as no key, so k1 survives. Blanks matter only for that test: " k2" passes
  // it and keeps its leading blank.
  item->Init(u"B", u"", u"   ");
  EXPECT_EQ(U8(item->Key()), "k1");
  item->Init(u"C", u"", u" k2");
  EXPECT_EQ(U8(item->Key()), " k2") << "the key is stored as given";
}

// What decides is whether a display text was set, not whether it has characters. Item C therefore
// writes DISP[] "" while A writes no DISP at all.
TEST(ListItem, ClauseWritesDisplayTextOnlyWhenSet) {
  EXPECT_EQ(U8(MakeItem("A")->GetFormated()), "{VALUE[] \"A\"}");
  EXPECT_EQ(U8(MakeItem("B", "Beta")->GetFormated()), "{VALUE[] \"B\", DISP[] \"Beta\"}");
  auto emptyDisp = MakeItem("C");
  emptyDisp->Disp(u"");
  EXPECT_EQ(U8(emptyDisp->GetFormated()), "{VALUE[] \"C\", DISP[] \"\"}");
}

TEST(ListField, SetValueMatchesWithoutCaseAndReturnsNewValue) {
  auto list = ListAB();
  // The return value is the choice after the call, in the item's own spelling: "b" gives "B". The
  // number and real fields differ, as their SetValue returns the old value.
  EXPECT_EQ(U8(list->SetValue(u"b")), "B");
  EXPECT_EQ(list->pos(), 2);
  EXPECT_EQ(U8(list->SetValue(u"nothing")), "B") << "no match leaves the choice";
  // Blanks around the text are dropped before the comparison, so "  a " finds item 1.
  EXPECT_EQ(U8(list->SetValue(u"  a ")), "A");
}

TEST(ListField, SetDisplayMatchesDisplayTexts) {
  auto list = ListAB();
  list->Add(MakeItem("C", "", "", false));
  // The search trims and ignores case, and it returns the stored text "Beta" instead of the text
  // passed in.
  EXPECT_EQ(U8(list->SetDisplay(u"  beta ")), "Beta");
  EXPECT_EQ(list->pos(), 2);
  EXPECT_EQ(U8(list->SetDisplay(u"a")), "A") << "an item without display text is found by its value";
  EXPECT_EQ(list->pos(), 1);
  list->SetDisplay(u"");
  EXPECT_EQ(list->pos(), 3) << "an empty text finds the invisible item, whose display text reads empty";
}

TEST(ListField, FirstOfEqualItemsWins) {
  auto list = Create<CListField>();
  list->Add(MakeItem("x"));
  list->Add(MakeItem("X"));
  // Starting on item 2 makes the result telling. The search runs from the first item and ignores
  // case, so "x" at 1 is taken although the current item 2 matches "X" exactly.
  list->pos(2);
  list->Value(u"X");
  EXPECT_EQ(list->pos(), 1);
}

// Compares the whole text, including the spacing: items and POS are parted by a comma and a blank,
// while ENABLE and ASCII follow a bare comma after the list's own closing brace.
TEST(ListField, ClauseOfTheDescribedExample) {
  auto list = ListAB();
  list->pos(2);
  EXPECT_EQ(U8(list->GetFormated()),
            "{LIST: ITEM[1] {VALUE[] \"A\"}, ITEM[2] {VALUE[] \"B\", DISP[] \"Beta\"}, POS 2},ENABLE TRUE,ASCII TRUE}");
}

TEST(ListField, ClauseWithoutPositionAndWithInvisibleItem) {
  auto list = ListAB();
  // The numbers in the clause are places in the list, not a count of visible items. Hiding item 1
  // leaves "ITEM[1] " standing, and Beta keeps number 2.
  list->Item(1)->Visible(false);
  EXPECT_EQ(U8(list->GetFormated()),
            "{LIST: ITEM[1] , ITEM[2] {VALUE[] \"B\", DISP[] \"Beta\"}},ENABLE TRUE,ASCII TRUE}")
      << "an invisible item keeps its number and writes nothing after it";
}

// A list is visible only if at least one of its items is. Otherwise its clause is empty as a
// whole, without even ENABLE and ASCII.
TEST(ListField, EmptyOrAllInvisibleListIsInvisible) {
  auto list = Create<CListField>();
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(U8(list->GetFormated()), "");
  list->Add(MakeItem("A", "", "", false));
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(U8(list->GetFormated()), "");
  EXPECT_EQ(U8(list->GetDisplay()), "") << "the item is fetched, but an invisible list shows nothing";
}

TEST(ListField, PositionOutsideTheItems) {
  auto list = ListAB();
  // One past the last item is a special place: GetValue answers with an empty text there, while
  // GetDisplay and Value fail.
  list->pos(3);
  EXPECT_EQ(U8(list->GetValue()), "");
  EXPECT_THROW(list->GetDisplay(), Error);
  EXPECT_THROW(list->Value(), Error);
  EXPECT_NE(U8(list->GetFormated()).find(", POS 3}"), std::string::npos) << "two items plus one";

  // The written position is held between 1 and the item count plus one. With two items, 40 is
  // written as 3, and 0 and -5 are written as 1.
  list->pos(40);
  EXPECT_NE(U8(list->GetFormated()).find(", POS 3}"), std::string::npos);

  // Only the written text is limited, not the stored position: GetValue fails at 0 although the
  // clause says POS 1.
  list->pos(0);
  EXPECT_THROW(list->GetValue(), Error);
  EXPECT_NE(U8(list->GetFormated()).find(", POS 1}"), std::string::npos);
  list->pos(-5);
  EXPECT_NE(U8(list->GetFormated()).find(", POS 1}"), std::string::npos);
}

// The key argument counts only when the item has a key of its own. B and C are both added with
// "kb" and do not clash, because neither item has one.
TEST(ListField, AddUsesTheKeyOnlyForItemsWithKey) {
  auto list = Create<CListField>();
  list->Add(MakeItem("A", "", "ka"), Variant(u"ka"));
  list->Add(MakeItem("B"), Variant(u"kb"));  // item without key: stored without
  list->Add(MakeItem("C"), Variant(u"kb"));
  EXPECT_EQ(list->Count(), 3);
  EXPECT_TRUE(list->Items()->Contains(u"KA"));
  EXPECT_FALSE(list->Items()->Contains(u"kb"));

  try {
    // The clash comes from the key argument, compared without case: "KA" meets the stored "ka".
    // The item's own key "x" is new and does not help.
    list->Add(MakeItem("D", "", "x"), Variant(u"KA"));
    FAIL() << "a key already present must fail";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::DuplicateKey);
  }
  EXPECT_EQ(list->Count(), 3) << "the refused item is not added";
  EXPECT_THROW(list->Add(nullptr), Error);
}

// Item answers null outside the list, so callers must test its result before using it. Items hands
// out the collection itself, and adding to it changes the list.
TEST(ListField, ItemsAreLiveAndItemNeverFails) {
  auto list = Create<CListField>();
  EXPECT_EQ(list->Item(1), nullptr);
  EXPECT_EQ(list->Item(0), nullptr);
  list->Items()->Add(MakeItem("Z"));
  EXPECT_EQ(list->Count(), 1);
  ASSERT_NE(list->Item(1), nullptr);
  EXPECT_EQ(U8(list->GetValue()), "Z");

  auto shared = MakeItem("Q");
  list->Add(shared);
  shared->Value(u"R");
  EXPECT_EQ(U8(list->Item(2)->Value()), "R") << "an added item stays shared with the caller";
}

TEST(ListField, FlagsAreSixteenBit) {
  auto list = Create<CListField>();
  // Both ends of the signed 16-bit range are accepted. The next value up, 32768, is refused with
  // an overflow error before anything is stored.
  list->CField_CBF(-32768);
  EXPECT_EQ(list->CField_CBF(), -32768);
  list->CField_CBF(32767);
  try {
    list->CField_CBF(32768);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
  EXPECT_EQ(list->CField_CBF(), 32767) << "a refused value changes nothing";
}

TEST(ListField, FormatIsIgnored) {
  auto list = ListAB();
  // The setter accepts the text without an error and drops it, so the format still reads empty.
  // The number and real fields keep theirs.
  list->Format(u"%d");
  EXPECT_EQ(U8(list->Format()), "");
}

TEST(ListField, AttributesComeFromTheParentParameter) {
  auto param = Create<CParam>();
  param->Key(u"sel");
  param->ShortCut(u"S");
  param->EnableASCII(false);
  param->UserMode(30);
  std::int16_t index = 0;
  // The parameter asks for user mode 30 and is written at 20, so it counts as disabled. That is
  // where ENABLE FALSE in the list's clause below comes from.
  param->GetFormated(index, 20);  // makes the actual user mode 20

  auto list = ListAB();
  list->Parent(param);
  EXPECT_EQ(list->Parent(), param);
  EXPECT_EQ(std::dynamic_pointer_cast<CListField>(list->Clone())->Parent(), param) << "a clone keeps the parent";
  // The shortcut comes before ENABLE and is left out when it is empty, as the clauses of lists
  // without a parent show.
  EXPECT_EQ(U8(list->GetFormated()),
            "{LIST: ITEM[1] {VALUE[] \"A\"}, ITEM[2] {VALUE[] \"B\", DISP[] \"Beta\"}},SHORTCUT[] \"S\","
            "ENABLE FALSE,ASCII FALSE}");

  // The test held the last owning reference. Once it is gone the list falls back to the answers of
  // a field without parent: enabled, ASCII enabled and no shortcut.
  param.reset();
  EXPECT_EQ(list->Parent(), nullptr) << "the back-reference does not keep the parameter";
  EXPECT_TRUE(list->Enable());
  EXPECT_TRUE(list->EnableASCII());
  EXPECT_EQ(U8(list->ShortCut()), "");
}

TEST(ListField, CopyIsIndependent) {
  auto list = ListAB();
  list->Item(2)->Key(u"kb");
  // Item 2 is taken out and added again with a key argument, so that the collection itself knows
  // "kb". The copy has to carry that key as well as the items, the position and the flags.
  list->Items()->Remove(2);
  list->Add(MakeItem("B", "Beta", "kb"), Variant(u"kb"));
  list->pos(2);
  list->CField_CBF(7);

  auto copy = std::dynamic_pointer_cast<CListField>(list->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(U8(copy->GetFormated()), U8(list->GetFormated()));
  EXPECT_EQ(copy->CField_CBF(), 7);
  EXPECT_TRUE(copy->Items()->Contains(u"KB"));
  copy->Item(1)->Value(u"changed");
  copy->pos(1);
  EXPECT_EQ(U8(list->Item(1)->Value()), "A");
  EXPECT_EQ(list->pos(), 2);
}

// ---- Reading description clauses ----------------------------------------

struct Expected {
  const char* key;
  // The parameters joined by "|", as the message window returns them. A text ending in "}}}|,"
  // therefore stands for two parameters, the second being a comma.
  const char* params;
};

// One clause with everything a read leaves behind. The items and the position count for failed
// reads too, because what was read before the problem stays in the list.
struct ClauseCase {
  const char* name;
  const char* clause;
  bool result;
  std::vector<Expected> messages;
  std::vector<const char*> values;  // the items read, in order
  // The value 1 also covers a clause that sets no position, as an unset position reads as 1.
  int pos;
};

class ListClause : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list refers to its parameter without keeping it alive, so the fixture has to own it for
    // the whole test. Its key "sel" appears in the messages as SEL.
    param = Create<CParam>();
    param->Key(u"sel");
  }
  bool Read(std::shared_ptr<CListField>& list, const char* clause) {
    return list->InitByAggregat(T(clause), param, host, queue, u"TPBASIS");
  }
  std::shared_ptr<CParam> param;
  std::shared_ptr<FakeHost> host = Create<FakeHost>();
  MessageWindow window;
  // Must stay declared after window: members are built in the order of their declaration, and this
  // one is copied from it.
  std::shared_ptr<CMessageQueue> queue = window.queue;
};

TEST_F(ListClause, ReadsItemsDefaultAndPosition) {
  // Items are read from number 1 up to the first missing number, so ITEM[3] after ITEM[1] is not
  // read, yet POS 3 is stored as written. POS wins over DEFAULT. An item of unknown type is
  // reported but does not fail the read, and the items after it move up: C, written as ITEM[3],
  // becomes item 2. 25E-1 is 2.5 and gives position 2.
  const ClauseCase cases[] = {
      {"two items, default selects the second",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, ITEM[2] {ITEM: VALUE[] "B", DISP[] "Beta"}, DEFAULT[] "b"})",
       true,
       {},
       {"A", "B"},
       2},
      {"position overrides default",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, ITEM[2] {ITEM: VALUE[] "B"}, DEFAULT[] "B", POS 1})",
       true,
       {},
       {"A", "B"},
       1},
      {"a gap in the numbers ends the items",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, ITEM[3] {ITEM: VALUE[] "C"}, POS 3})",
       true,
       {},
       {"A"},
       3},
      {"a default that matches nothing leaves the position",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, DEFAULT[] "Z"})",
       true,
       {},
       {"A"},
       1},
      {"position rounds halves to even", R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, POS 25E-1})", true, {}, {"A"}, 2},
      {"an item of another type is reported and skipped",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, ITEM[2] {choice: VALUE[] "X"}, ITEM[3] {ITEM: VALUE[] "C"}})",
       true,
       {{"UnknownDescriptionType", "PARAM|{CHOICE:}|SEL={VALUE {LIST: {ITEM[] {???: }}}"}},
       {"A", "C"},
       1},
      {"no items at all", R"({LIST: POS 2})", true, {}, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One window serves all cases, so messages of the case before have to be forgotten first.
    window.Clear();
    auto list = Create<CListField>();
    EXPECT_EQ(Read(list, c.clause), c.result);
    const auto messages = window.Messages();
    // The loop below indexes both vectors, so their sizes must agree first. A failure here leaves
    // the whole test, and the cases after it do not run.
    ASSERT_EQ(messages.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(messages[i].key, c.messages[i].key);
      EXPECT_EQ(messages[i].params, c.messages[i].params);
    }
    ASSERT_EQ(list->Count(), static_cast<std::int32_t>(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(U8(list->Item(static_cast<std::int32_t>(i + 1))->Value()), c.values[i]);
    EXPECT_EQ(list->pos(), c.pos);
    EXPECT_EQ(list->Parent(), param);
  }
}

TEST_F(ListClause, ProblemsQueueTheirMessage) {
  // The first problem ends the read. A bad value or display text inside an item gives two
  // messages: the item reports first with ITEM[?], as it does not know its number, and the list
  // follows with ITEM[1]. A problem in DEFAULT or POS gives one. The exception is POS 40000, a
  // valid number above 32767, which fails without a message. A point in POS is refused as a
  // character, although 25E-1 passes.
  const ClauseCase cases[] = {
      {"not a structure", "LIST ITEM", false, {{"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: ??? }}"}}, {}, 1},
      {"item text not a structure",
       R"({LIST: ITEM[1] nonsense})",
       false,
       {{"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: ITEM[1] {???}}}"}},
       {},
       1},
      {"item without type",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, ITEM[2] {VALUE[] "B"}})",
       false,
       {{"DescriptionTypeExpect", "PARAM SEL={VALUE{LIST: ITEM[2] {???:}}}|ITEM[2] {???:}"}},
       {"A"},
       1},
      {"item without value",
       R"({LIST: ITEM[1] {ITEM: DISP[] "d"}})",
       false,
       {{"PropExpect", R"(PARAM SEL={VALUE {LIST: ITEM[?] {ITEM: ??? }}}|VALUE[] "???")"},
        {"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: ITEM[1] {???}}}"}},
       {},
       1},
      {"item value with comma",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "a,b"}})",
       false,
       {{"InvalidCharDetect", R"(PARAM SEL={VALUE {LIST: ITEM[?] {ITEM: VALUE[] "???"}}}|,)"},
        {"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: ITEM[1] {???}}}"}},
       {},
       1},
      {"item value with quote",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "a""b"}})",
       false,
       {{"InvalidCharDetect", R"(PARAM SEL={VALUE {LIST: ITEM[?] {ITEM: VALUE[] "???"}}}|")"},
        {"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: ITEM[1] {???}}}"}},
       {},
       1},
      {"item value empty",
       R"({LIST: ITEM[1] {ITEM: VALUE[] ""}})",
       false,
       {{"PropDescriptionFailure", R"(PARAM SEL={VALUE {LIST: ITEM[?] {ITEM: VALUE[] "???" }}})"},
        {"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: ITEM[1] {???}}}"}},
       {},
       1},
      {"item display text with comma",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A", DISP[] "x,y"}})",
       false,
       {{"InvalidCharDetect", R"(PARAM SEL={VALUE {LIST: ITEM[?] {ITEM: DISP[] "???"}}}|,)"},
        {"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: ITEM[1] {???}}}"}},
       {},
       1},
      {"item display text with quote",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A", DISP[] "x""y"}})",
       false,
       {{"InvalidCharDetect", R"(PARAM SEL={VALUE {LIST: ITEM[?] {ITEM: DISP[] "???"}}}|")"},
        {"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: ITEM[1] {???}}}"}},
       {},
       1},
      {"default empty",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, DEFAULT[] ""})",
       false,
       {{"PropDescriptionFailure", R"(PARAM SEL={VALUE {LIST: DEFAULT[] "???" }})"}},
       {"A"},
       1},
      {"default with comma",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, DEFAULT[] "A,B"})",
       false,
       {{"InvalidCharDetect", R"(PARAM SEL={VALUE {LIST: DEFAULT[] "???"}}|,)"}},
       {"A"},
       1},
      {"default with quote",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, DEFAULT[] "A""B"})",
       false,
       {{"InvalidCharDetect", R"(PARAM SEL={VALUE {LIST: DEFAULT[] "???"}}|")"}},
       {"A"},
       1},
      {"position not a number",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, POS abc})",
       false,
       {{"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: POS ??? }}"}},
       {"A"},
       1},
      {"position in hexadecimal",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, POS &H1})",
       false,
       {{"PropDescriptionFailure", "PARAM SEL={VALUE {LIST: POS ??? }}"}},
       {"A"},
       1},
      {"position with a point",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, POS 1.5})",
       false,
       {{"InvalidCharDetect", "PARAM SEL={VALUE {LIST: POS ??? }}|."}},
       {"A"},
       1},
      {"position beyond 16 bits ends without message",
       R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, POS 40000})",
       false,
       {},
       {"A"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.Clear();
    auto list = Create<CListField>();
    EXPECT_EQ(Read(list, c.clause), c.result);
    const auto messages = window.Messages();
    ASSERT_EQ(messages.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(messages[i].key, c.messages[i].key);
      EXPECT_EQ(messages[i].params, c.messages[i].params);
      EXPECT_EQ(messages[i].number, 0);
      // The application title passed to the read ends up as both module and cause of the message.
      EXPECT_EQ(messages[i].module, "TPBASIS");
      EXPECT_EQ(messages[i].cause, "TPBASIS");
      EXPECT_EQ(messages[i].type, 1);
    }
    // Items before the failing place are kept: with a bad second item, or a bad DEFAULT or POS,
    // the list still holds A.
    ASSERT_EQ(list->Count(), static_cast<std::int32_t>(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(U8(list->Item(static_cast<std::int32_t>(i + 1))->Value()), c.values[i]);
    EXPECT_EQ(list->pos(), c.pos);
  }
}

TEST_F(ListClause, ReadingStartsEmptyAndPassesTheHost) {
  auto list = ListAB();
  list->pos(2);
  list->CField_CBF(5);
  // The read replaces what the list held: both old items, the position 2 and the flags 5 are gone,
  // not merged with the clause.
  EXPECT_TRUE(Read(list, R"({LIST: ITEM[1] {ITEM: VALUE[] "Z"}})"));
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->CField_CBF(), 0);
  EXPECT_EQ(U8(list->GetFormated()), "{LIST: ITEM[1] {VALUE[] \"Z\"}},ENABLE TRUE,ASCII TRUE}")
      << "the position of the earlier content is gone";

  window.Clear();
  EXPECT_FALSE(Read(list, "{LIST: ITEM[1] {}}"));
  EXPECT_EQ(window.Messages().size(), 1u);
}

TEST_F(ListClause, ItemKnowsItsListAndWithoutParentTheKeyIsEmpty) {
  auto list = Create<CListField>();
  ASSERT_TRUE(Read(list, R"({LIST: ITEM[1] {ITEM: VALUE[] "A", DISP[] "Alpha"}})"));
  // Reading sets the back-reference from the item to its list. It needs the list to be held by a
  // shared pointer, as here.
  EXPECT_EQ(list->Item(1)->Parent(), list);
  EXPECT_EQ(U8(list->GetDisplay()), "Alpha");

  window.Clear();
  // A null parent is allowed. The place of its key in the message stays empty, which gives "PARAM
  // =".
  EXPECT_FALSE(list->InitByAggregat(u"{}", nullptr, host, queue, u"TPBASIS"));
  const auto messages = window.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].params, "PARAM ={VALUE {LIST: ??? }}");
  EXPECT_FALSE(list->InitByAggregat(u"{}", nullptr, host, nullptr, u"TPBASIS")) << "no queue: no message, no crash";
}

// A list read from its clause answers the same before anyone asks for its
// item objects as after, and the objects it then makes are its own items.
TEST_F(ListClause, ReadItemsAnswerTheSameBeforeAndAfterTheirObjectsAreMade) {
  // The third item is the delicate one. DISP[] "" in a clause is a display text set to empty, not
  // a missing one, and it must be written back as such.
  const char* clause =
      R"({LIST: ITEM[1] {ITEM: VALUE[] "A"}, ITEM[2] {ITEM: VALUE[] "B", DISP[] "Beta"}, ITEM[3] {ITEM: VALUE[] "C", DISP[] ""}, POS 2})";
  struct Answers {
    std::string formated, display, value, byDisplay, values, disps;
  };
  auto answers = [](CListField& list) {
    // The braces evaluate from left to right, and these answers are taken before SetDisplay, which
    // moves the position they depend on.
    Answers a{U8(list.GetFormated()), U8(list.GetDisplay()), U8(list.Value()), "", "", ""};
    a.byDisplay = U8(list.SetDisplay(u" beta ")) + "@" + std::to_string(list.pos());
    // Runs one step past both ends on purpose. Numbers 0 and Count + 1 give empty texts instead of
    // errors, so three items yield "|A|B|C||".
    for (std::int32_t i = 0; i <= list.Count() + 1; ++i) {
      a.values += U8(list.ItemValue(i)) + "|";
      a.disps += U8(list.ItemDisp(i)) + "|";
    }
    return a;
  };
  // Two lists are read from the same clause because asking for an item object changes the state
  // under test. No Item or Items call may reach this one before its answers are taken.
  auto packed = Create<CListField>();
  ASSERT_TRUE(Read(packed, clause));
  auto unpacked = Create<CListField>();
  ASSERT_TRUE(Read(unpacked, clause));
  ASSERT_NE(unpacked->Item(1), nullptr);  // makes the item objects

  const Answers before = answers(*packed);
  const Answers after = answers(*unpacked);
  EXPECT_EQ(before.formated, after.formated);
  EXPECT_EQ(before.formated,
            "{LIST: ITEM[1] {VALUE[] \"A\"}, ITEM[2] {VALUE[] \"B\", DISP[] \"Beta\"}, ITEM[3] {VALUE[] \"C\", "
            "DISP[] \"\"}, POS 2},ENABLE TRUE,ASCII TRUE}");
  EXPECT_EQ(before.display, "Beta");
  EXPECT_EQ(before.value, after.value);
  EXPECT_EQ(before.byDisplay, "Beta@2");
  EXPECT_EQ(before.byDisplay, after.byDisplay);
  EXPECT_EQ(before.values, "|A|B|C||");
  EXPECT_EQ(before.disps, "|A|Beta|||");
  EXPECT_EQ(before.values, after.values);
  EXPECT_EQ(before.disps, after.disps);

  // The objects are the list's items: the same on every call, live, and
  // referring back to the list.
  const auto item = packed->Item(3);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(packed->Item(3), item);
  EXPECT_EQ(item->Parent(), packed);
  // The change goes through the object alone, yet the list's own search finds "gamma" at 3. From
  // here on the list must answer from its objects, not from what it read.
  item->Disp(u"Gamma");
  EXPECT_EQ(packed->SetDisplay(u"gamma"), u"Gamma");
  EXPECT_EQ(packed->pos(), 3);
  // Removing an item moves the later ones down, so B now answers as number 1.
  packed->Items()->Remove(1);
  EXPECT_EQ(packed->Count(), 2);
  EXPECT_EQ(U8(packed->ItemValue(1)), "B");

  // A clone of a read list has items of its own, without parent, as a
  // clone of a built list has.
  auto original = Create<CListField>();
  ASSERT_TRUE(Read(original, clause));
  // The original is cloned before anyone has asked for its item objects, so the copy must be
  // complete without them.
  auto copy = std::dynamic_pointer_cast<CListField>(original->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(U8(copy->GetFormated()), before.formated);
  EXPECT_EQ(copy->Item(2)->Parent(), nullptr);
  copy->Item(2)->Value(u"X");
  EXPECT_EQ(U8(original->ItemValue(2)), "B");
  EXPECT_EQ(original->Item(2)->Parent(), original);
}

TEST(ListItemClause, ReadsValueAndDisplayOnly) {
  auto item = Create<CListItem>();
  // Every property gets a value other than its initial one, so that a leftover would show: the key
  // must come back empty and the item visible again.
  item->Init(u"old", u"oldDisp", u"key", false);
  MessageWindow window;
  auto queue = window.queue;
  // An item can be read without parent and host. It needs the queue only to report a problem.
  EXPECT_TRUE(item->InitByAggregat(uR"({ITEM: VALUE[] "V", DISP[] "D"})", nullptr, nullptr, queue, u"APP"));
  EXPECT_EQ(U8(item->Value()), "V");
  EXPECT_EQ(U8(item->Disp()), "D");
  EXPECT_EQ(U8(item->Key()), "") << "reading starts from an empty item";
  EXPECT_TRUE(item->Visible());
  EXPECT_TRUE(window.Messages().empty());

  EXPECT_FALSE(item->InitByAggregat(u"nonsense", nullptr, nullptr, queue, u"OrvaAPP"));
  const auto messages = window.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].key, "PropDescriptionFailure");
  EXPECT_EQ(messages[0].params, "PARAM ={VALUE {LIST: ITEM[?] {??? }}}");
  EXPECT_EQ(messages[0].module, "APP") << "the application title is the module, as the queue shortens it";
}

}  // namespace

namespace {

// Both classes have to stay registered under these names, or creating them by name no longer gives
// the expected type.
TEST(ListField, CreatableByName) {
  EXPECT_NE(As<CListField>(CreateObject(u"OrvaForm.CListField")), nullptr);
  EXPECT_NE(As<CListItem>(CreateObject(u"OrvaForm.CListItem")), nullptr);
}

}  // namespace
