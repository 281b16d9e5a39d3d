/*
 * Checks what CParam does regardless of its field type, using list fields as the example, and then
 * how a list of parameters is numbered. An InitAsList call builds the field, attaches it with the
 * parameter as its parent, fills the common properties and, if a collection is passed, adds the
 * parameter there last. Later calls go through that link in both directions: the parameter asks
 * the field for values, and the field takes its attributes from the parameter. Several tests
 * therefore look at the state left behind when a step fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "OrvaForm/CField.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"
#include "list_test_support.h"

using namespace OrvaForm;

namespace {

std::string U8(TextView text) { return ToUtf8(text); }

CListItemPtr MakeItem(const char16_t* value, const char16_t* disp = u"", const char16_t* key = u"") {
  auto item = Create<CListItem>();
  item->Init(value, disp, key);
  return item;
}

// Items at 1 and 2; element 0 holds an item that must be ignored.
ListItemArray ItemsAB() {
  ListItemArray items(0, 2);
  items(0) = MakeItem(u"IGNORED");
  items(1) = MakeItem(u"A", u"", u"ka");
  items(2) = MakeItem(u"B", u"Beta", u"kb");
  return items;
}

// Without a field there is nothing to write: the text calls return empty texts, the index stays at
// 4, and SetValue gives an empty result instead of failing.
TEST(Param, NewParameterHasTheDefaults) {
  auto p = Create<CParam>();
  EXPECT_EQ(U8(p->Key()), "");
  EXPECT_EQ(p->Value(), nullptr);
  EXPECT_FALSE(p->Visible()) << "no field: invisible";
  EXPECT_TRUE(p->Enabled());
  EXPECT_TRUE(p->EnableASCII());
  EXPECT_TRUE(p->EnableResult());
  EXPECT_EQ(p->UserMode(), 0);
  EXPECT_EQ(p->CBF(), 0);
  EXPECT_FALSE(p->Slider());
  EXPECT_EQ(p->ActualUserMode(), 100);
  std::int16_t index = 4;
  EXPECT_EQ(U8(p->GetFormated(index)), "");
  EXPECT_EQ(index, 4);
  EXPECT_EQ(U8(p->GetDisplay()), "");
  EXPECT_EQ(U8(p->GetParamDescr()), "");
  EXPECT_EQ(U8(p->GetValue()), "");
  EXPECT_EQ(U8(p->SetValue(u"x")), "");
}

// Empty texts are treated in two ways. Short name and unit ignore them, so a value once set cannot
// be cleared that way. The short cut takes them, and its flag stays set even though the text is
// now empty.
TEST(Param, TextPropertiesAndTheirSetFlags) {
  auto p = Create<CParam>();
  p->Key(u"aBc");
  EXPECT_EQ(U8(p->Key()), "ABC");

  p->ShortName(u"");
  EXPECT_FALSE(p->HasShortName());
  p->ShortName(u"A=");
  p->ShortName(u"");
  EXPECT_EQ(U8(p->ShortName()), "A=") << "an empty short name is ignored";

  p->Unit(u"");
  EXPECT_FALSE(p->HasUnit());
  p->Unit(u"mm");
  p->Unit(u"");
  EXPECT_EQ(U8(p->Unit()), "mm");

  EXPECT_EQ(U8(p->ShortCut()), "");
  p->ShortCut(u"S");
  p->ShortCut(u"");
  EXPECT_EQ(U8(p->ShortCut()), "") << "every short cut write takes the text";
  EXPECT_TRUE(p->HasShortCut());
}

TEST(Param, EnableResultFollowsTheLastWrittenUserMode) {
  auto p = Create<CParam>();
  p->InitAsList(u"L", ItemsAB(), 1, u"", u"", u"S=", u"", u"u");
  // Set after the init, which writes the user mode itself. Writing at 20 is then below the
  // required 30, so the short name and unit fields are disabled along with the list.
  p->UserMode(30);
  std::int16_t index = 0;
  const Text text = p->GetFormated(index, 20);
  EXPECT_FALSE(p->EnableResult());
  EXPECT_EQ(U8(text),
            "FIELD[1] {VALUE {STATIC: VALUE[] \"S=\"},ENABLE FALSE},\r"
            "FIELD[2] {VALUE {LIST: ITEM[1] {VALUE[] \"A\"}, ITEM[2] {VALUE[] \"B\", DISP[] \"Beta\"}, POS 1},"
            "ENABLE FALSE,ASCII TRUE},\r"
            "FIELD[3] {VALUE {STATIC: VALUE[] \"u\"},ENABLE FALSE}");
  EXPECT_EQ(index, 3);

  EXPECT_FALSE(p->EnableResult()) << "stays until the next writing";
  index = 0;
  p->GetFormated(index, 30);
  EXPECT_TRUE(p->EnableResult());
  // Switching the parameter off takes effect at once, without another writing, although the last
  // user mode, 30, was high enough.
  p->Enabled(false);
  EXPECT_FALSE(p->EnableResult());
  p->GetFormated(index, 100);
  EXPECT_FALSE(p->EnableResult()) << "a disabled parameter is disabled at every user mode";
}

TEST(Param, FormatedCountsOnFromTheGivenIndex) {
  auto p = Create<CParam>();
  p->InitAsList(u"L", ItemsAB());
  std::int16_t index = 6;
  EXPECT_EQ(U8(p->GetFormated(index)).rfind("FIELD[7] {VALUE {LIST: ", 0), 0u);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(p->DisplayFieldCount(), 1);
  EXPECT_EQ(p->ValueFieldOffset(), 1);

  p->Visible(false);
  index = 6;
  EXPECT_EQ(U8(p->GetFormated(index, 5)), "");
  EXPECT_EQ(index, 6);
  EXPECT_EQ(p->ActualUserMode(), 5) << "the user mode is stored also for an invisible parameter";
  EXPECT_EQ(p->DisplayFieldCount(), 0);
}

TEST(Param, VisibleNeedsTheFieldVisibleToo) {
  auto p = Create<CParam>();
  // Bounds 0 to 0 leave only the ignored element 0, so the list is empty. Visibility is worked out
  // on each call, which is why adding an item to the field later is enough to show the parameter.
  p->InitAsList(u"L", ListItemArray(0, 0));
  EXPECT_FALSE(p->Visible()) << "an empty list is invisible, and so is its parameter";
  auto list = std::dynamic_pointer_cast<CListField>(p->Value());
  ASSERT_NE(list, nullptr);
  list->Add(MakeItem(u"A"));
  EXPECT_TRUE(p->Visible());
}

// The display joins the texts unchanged, while the description strips points, equals signs and
// blanks: M.= becomes M and the unit becomes mm in brackets.
TEST(Param, DisplayAndDescriptionOfAList) {
  auto p = Create<CParam>();
  p->InitAsList(u"L", ItemsAB(), 2, u"", u"Choice", u"M.=", u"", u" m.m ");
  EXPECT_EQ(U8(p->GetDisplay()), "M.=Beta m.m ") << "a list shows its chosen item's display text";
  EXPECT_EQ(U8(p->GetValue()), "B");
  EXPECT_EQ(U8(p->GetParamDescr()), "M[mm]");
  p->Visible(false);
  EXPECT_EQ(U8(p->GetDisplay()), "");
  EXPECT_EQ(U8(p->GetParamDescr()), "");
  EXPECT_EQ(U8(p->GetValue()), "B") << "the code value does not depend on visibility";
}

TEST(Param, DescriptionWithoutUsableUnit) {
  auto p = Create<CParam>();
  // This unit consists only of stripped characters, so nothing remains and the brackets are left
  // out too.
  p->InitAsList(u"L", ItemsAB(), 1, u"", u"", u"X", u"", u"=.");
  EXPECT_EQ(U8(p->GetParamDescr()), "X");
}

// Position 0 means that no item is chosen. Reading then fails in the list, as does setting a text
// that matches no item, and the parameter answers both with an empty text. The match ignores case:
// b finds the item B, and its text is returned.
TEST(Param, ValueOperationsSwallowFieldFailures) {
  auto p = Create<CParam>();
  p->InitAsList(u"L", ItemsAB(), 0);
  EXPECT_EQ(U8(p->GetValue()), "") << "position 0 fails inside the list";
  EXPECT_EQ(U8(p->SetValue(u"zz")), "");
  EXPECT_EQ(U8(p->SetValue(u"b")), "B");
}

TEST(Param, InitAsListFillsFieldAndCommonPart) {
  ParamCollection coll;
  auto p = Create<CParam>();
  p->InitAsList(u"sel", ItemsAB(), 2, u"fmt", u"Name", u"S=", u"sc", u"u", u"skb", u"var", true, 9, &coll, false, false,
                12);
  auto list = std::dynamic_pointer_cast<CListField>(p->Value());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 2) << "element 0 is not used";
  // The item was given the key ka; keys are compared without regard to case, as is the lookup of
  // sel in the collection below.
  EXPECT_TRUE(list->Items()->Contains(u"KA")) << "items are stored under their own keys";
  EXPECT_EQ(list->pos(), 2);
  EXPECT_EQ(list->Parent(), p);
  EXPECT_EQ(U8(p->Key()), "SEL");
  EXPECT_EQ(U8(p->Name()), "Name");
  EXPECT_EQ(U8(p->ShortCut()), "sc");
  EXPECT_EQ(U8(p->SKB()), "skb");
  EXPECT_EQ(U8(p->Var()), "var");
  EXPECT_EQ(p->CBF(), 9);
  EXPECT_FALSE(p->Enabled());
  EXPECT_FALSE(p->EnableASCII());
  EXPECT_EQ(p->UserMode(), 12);
  ASSERT_EQ(coll.Count(), 1);
  EXPECT_EQ(coll.Item(u"sel"), p);
}

// K and k count as the same key. Adding is the final step of the init, so its failure leaves the
// collection as it was but the second parameter already has its new name and field.
TEST(Param, SecondInitWithTheSameKeyInTheSameCollectionFails) {
  ParamCollection coll;
  auto first = Create<CParam>();
  first->InitAsList(u"K", ItemsAB(), 1, u"", u"", u"", u"", u"", u"", u"", true, 0, &coll);
  auto second = Create<CParam>();
  try {
    second->InitAsList(u"k", ItemsAB(), 1, u"", u"second", u"", u"", u"", u"", u"", true, 0, &coll);
    FAIL() << "the duplicate key must fail";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::DuplicateKey);
  }
  EXPECT_EQ(coll.Count(), 1);
  EXPECT_EQ(coll.Item(1), first);
  EXPECT_EQ(U8(second->Name()), "second") << "the parameter is initialised before it is added";
  EXPECT_NE(second->Value(), nullptr);
}

// An empty key does not count as a key, so two such parameters do not collide.
TEST(Param, ParameterWithoutKeyIsAddedWithoutKey) {
  ParamCollection coll;
  auto a = Create<CParam>();
  auto b = Create<CParam>();
  a->InitAsList(u"", ItemsAB(), 1, u"", u"", u"", u"", u"", u"", u"", true, 0, &coll);
  b->InitAsList(u"", ItemsAB(), 1, u"", u"", u"", u"", u"", u"", u"", true, 0, &coll);
  EXPECT_EQ(coll.Count(), 2);
}

// The keys same and SAME collide while the new list is being filled. That happens before the
// parameter is touched, so unlike a duplicate parameter key it leaves the old field and key in
// place.
TEST(Param, InitAsListWithDuplicateItemKeysFailsBeforeAttaching) {
  ListItemArray items(0, 2);
  items(1) = MakeItem(u"A", u"", u"same");
  items(2) = MakeItem(u"B", u"", u"SAME");
  auto p = Create<CParam>();
  p->InitAsList(u"OLD", ItemsAB());
  auto oldField = p->Value();
  EXPECT_THROW(p->InitAsList(u"NEW", items), Error);
  EXPECT_EQ(p->Value(), oldField);
  EXPECT_EQ(U8(p->Key()), "OLD");
}

// The second init passes empty texts for all three. The setters for short name and unit ignore
// them, so the old values survive, while the short cut is cleared.
TEST(Param, ReinitKeepsShortNameAndUnitButTakesShortCut) {
  auto p = Create<CParam>();
  p->InitAsList(u"K", ItemsAB(), 1, u"", u"", u"A=", u"sc", u"mm");
  p->InitAsList(u"K", ItemsAB());
  EXPECT_EQ(U8(p->ShortName()), "A=");
  EXPECT_EQ(U8(p->Unit()), "mm");
  EXPECT_EQ(U8(p->ShortCut()), "");
}

// Only the init calls link a field to its parameter. Assigning the field directly makes it usable
// but leaves its parent null.
TEST(Param, SettingValueDirectlyLeavesTheFieldsParent) {
  auto p = Create<CParam>();
  auto list = Create<CListField>();
  list->Add(MakeItem(u"A"));
  p->Value(list);
  EXPECT_EQ(p->Value(), list);
  EXPECT_EQ(list->Parent(), nullptr);
  EXPECT_TRUE(p->Visible());
}

// The field refers to its parent without owning it; ownership in both directions would keep the
// pair alive for good. Once the parameter is gone, the parent reads as null and the field counts
// as enabled.
TEST(Param, FieldDoesNotKeepItsParameterAlive) {
  auto p = Create<CParam>();
  p->InitAsList(u"K", ItemsAB());
  auto field = std::dynamic_pointer_cast<CListField>(p->Value());
  p.reset();
  EXPECT_EQ(field->Parent(), nullptr);
  EXPECT_TRUE(field->Enable());
}

TEST(Param, CopyIsIndependentAndOwnsACopiedField) {
  auto p = Create<CParam>();
  p->InitAsList(u"K", ItemsAB(), 2, u"", u"Name", u"S=", u"sc", u"u", u"skb", u"var", true, 3, nullptr, true, false, 7);
  p->Slider(true);
  auto copy = p->Copy();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->Value(), nullptr);
  EXPECT_NE(copy->Value(), p->Value());
  // The copied field must point to the copy. With the old parent it would take its attributes from
  // the original.
  EXPECT_EQ(std::dynamic_pointer_cast<CListField>(copy->Value())->Parent(), copy);
  std::int16_t i1 = 0, i2 = 0;
  EXPECT_EQ(U8(copy->GetFormated(i1)), U8(p->GetFormated(i2)));
  EXPECT_EQ(U8(copy->Name()), "Name");
  EXPECT_EQ(U8(copy->Var()), "var");
  EXPECT_EQ(U8(copy->SKB()), "skb");
  EXPECT_TRUE(copy->Slider());
  EXPECT_EQ(copy->CBF(), 3);
  EXPECT_EQ(copy->UserMode(), 7);
  EXPECT_FALSE(copy->EnableASCII());

  copy->SetValue(u"A");
  copy->Key(u"other");
  EXPECT_EQ(U8(p->GetValue()), "B");
  EXPECT_EQ(U8(p->Key()), "K");
}

TEST(Param, CopyWithoutFieldAndWithABareField) {
  auto p = Create<CParam>();
  p->Key(u"k");
  auto copy = p->Copy();
  EXPECT_EQ(copy->Value(), nullptr);
  EXPECT_EQ(U8(copy->Key()), "K");
  p->Value(Create<CField>());
  EXPECT_NE(p->Copy()->Value(), nullptr);
}

TEST(Param, CreatableByName) {
  auto object = CreateObject(u"OrvaForm.CParam");
  ASSERT_NE(As<CParam>(object), nullptr);
}

}  // namespace

namespace {

TEST(ParamLayout, NumbersTheDisplayFieldsOfAList) {
  auto param = [](const char16_t* key, const char16_t* shortName, const char16_t* unit, bool visible = true) {
    auto p = Create<CParam>();
    // One item is needed, because an empty list would make the parameter invisible whatever the
    // argument says.
    ListItemArray items(0, 1);
    items(1) = Create<CListItem>();
    items(1)->Init(u"v");
    p->InitAsList(key, items, 1, u"", u"", shortName, u"", unit, u"", u"", visible);
    return p;
  };
  ParamCollection params;
  params.Add(param(u"%V", u"", u" "), u"%V");
  params.Add(param(u"%PRE_STYLE", u"", u""), u"%PRE_STYLE");
  params.Add(param(u"A", u"A=", u"mm"), u"A");
  params.Add(param(u"H", u"H=", u"", false), u"H");
  params.Add(param(u"B", u"", u""), u"B");
  params.Add(param(u"%POST_STYLE", u"", u""), u"%POST_STYLE");

  // A 0 in valueField marks a parameter without fields, here the invisible H. With an empty
  // separator field 7 is not spent, so B moves from 8 to 7 and the last field from 9 to 8.
  const struct {
    const char16_t* separator;
    std::vector<std::int32_t> valueField;
    std::int32_t last;
  } cases[] = {
      // A takes 4, 5, 6 and its separator 7; the invisible H takes nothing
      // but still counts as A's successor; B has no separator before
      // "%POST_STYLE".
      {u",", {1, 3, 5, 0, 8, 9}, 9},
      {u"", {1, 3, 5, 0, 7, 8}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.separator));
    const auto layout = LayoutDisplayFields(params, c.separator);
    EXPECT_EQ(layout.valueField, c.valueField);
    EXPECT_EQ(layout.lastField, c.last);
  }
  EXPECT_EQ(LayoutDisplayFields(ParamCollection(), u",").lastField, 0);
}

}  // namespace
