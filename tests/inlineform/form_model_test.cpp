// The form's management: keyword parameter, styles, adding and removing
// parameters and folds, lookup with the parent, default focus, copy and
// delete.

#include <gtest/gtest.h>

#include "OrvaForm/CField.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Error.h"
#include "form_test_support.h"

namespace OrvaForm::testing {
namespace {

// Exercises the form as a container: parameters and folds are kept in separate lists, found by key
// without regard to case or by a position counted from 1. Key or KeyWord creates the keyword
// parameter "%V" when it is absent, and Style prepares bracket parameters that GetFormated then
// enters around the others. Add, Remove and SetDefFocusOn report failure through their return
// value and leave the form as it was, while reading an unset DefFocus or deleting a parameter
// without field throws. KeysOf lists the parameter keys in order, so the tests can compare the
// whole layout at once.
std::vector<std::string> KeysOf(const CInlineForm& form) {
  std::vector<std::string> keys;
  // The argument true keeps the lookup inside this form, out of its parent.
  for (std::int16_t i = 1; i <= form.Count(); ++i) keys.push_back(U8(form.param(Variant(i), true)->Key()));
  return keys;
}

TEST(FormKeyword, KeyCreatesTheKeywordParameterAndKeyWordUpperCasesIt) {
  auto form = Create<CInlineForm>();
  // Init sets the key, which creates "%V", and also the default focus, so DefFocus can be read
  // below.
  form->Init(u"K");
  ASSERT_EQ(form->Count(), 1);
  const auto keyword = form->param(Variant(u"%v"));
  ASSERT_TRUE(keyword);
  EXPECT_EQ(U8(keyword->GetValue()), "K");
  EXPECT_EQ(U8(keyword->ShortCut()), "CMD");
  EXPECT_EQ(U8(keyword->Unit()), " ");
  EXPECT_EQ(keyword->Value()->TypeName(), u"CStaticField");
  // "%V" exists by now, so the new keyword is upper-cased; the key of the form stays "K".
  form->KeyWord(u"wait");
  EXPECT_EQ(U8(form->KeyWord()), "WAIT");
  EXPECT_EQ(U8(form->Key()), "K");
  EXPECT_EQ(form->DefFocus(), 1);
}

TEST(FormKeyword, KeyWordBeforeAnyKeyKeepsItsFirstSpelling) {
  auto form = Create<CInlineForm>();
  EXPECT_EQ(U8(form->KeyWord()), "");
  // Without "%V" the first keyword goes into the new parameter as written. The second finds the
  // parameter and is upper-cased, and an empty one is ignored.
  form->KeyWord(u"wait");
  EXPECT_EQ(KeysOf(*form), std::vector<std::string>{"%V"});
  EXPECT_EQ(U8(form->KeyWord()), "wait");
  form->KeyWord(u"go");
  EXPECT_EQ(U8(form->KeyWord()), "GO");
  form->KeyWord(u"");
  EXPECT_EQ(U8(form->KeyWord()), "GO");
  form->Key(u"other");  // "%V" exists: the key does not touch it
  EXPECT_EQ(U8(form->KeyWord()), "GO");
}

TEST(FormKeyword, KeywordParameterGoesFirst) {
  auto form = Create<CInlineForm>();
  form->Add(FreeParam(u"A", u"1"));
  // "%V" is put in front of parameters that were added earlier, because the line starts with the
  // keyword.
  form->Key(u"K");
  EXPECT_EQ(KeysOf(*form), (std::vector<std::string>{"%V", "A"}));
}

TEST(FormDefFocus, ReadingBeforeItWasSetFails) {
  auto form = Create<CInlineForm>();
  EXPECT_THROW(form->DefFocus(), Error);
  form->DefFocus(3);
  EXPECT_EQ(form->DefFocus(), 3);
}

TEST(FormAdd, AppendsInsertsAndRefusesDuplicateKeys) {
  auto form = Create<CInlineForm>();
  for (auto key : {u"A", u"B", u"C"}) ASSERT_TRUE(form->Add(FreeParam(key, u"1")));
  // With three parameters present, position 5 lies past the end and means append. Position 2 below
  // puts "E" before "B".
  EXPECT_TRUE(form->Add(FreeParam(u"D", u"1"), 5));
  EXPECT_EQ(KeysOf(*form), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_TRUE(form->Add(FreeParam(u"E", u"1"), 2));
  EXPECT_EQ(KeysOf(*form), (std::vector<std::string>{"A", "E", "B", "C", "D"}));
  // "b" clashes with "B" because keys are compared without case. A negative position is refused as
  // well.
  EXPECT_FALSE(form->Add(FreeParam(u"b", u"1")));
  EXPECT_FALSE(form->Add(FreeParam(u"F", u"1"), -1));
  EXPECT_EQ(KeysOf(*form), (std::vector<std::string>{"A", "E", "B", "C", "D"}));
}

TEST(FormAdd, ParametersWithoutKeyAndForeignObjects) {
  auto form = Create<CInlineForm>();
  // Parameters without a key do not count as duplicates of each other.
  EXPECT_TRUE(form->Add(Create<CParam>()));
  EXPECT_TRUE(form->Add(Create<CParam>()));
  EXPECT_EQ(form->Count(), 2);
  EXPECT_FALSE(form->Add(Create<CListItem>()));
  EXPECT_FALSE(form->Add(nullptr));
  EXPECT_FALSE(form->Add(Create<CInlineForm>()));
  EXPECT_EQ(form->Count(), 2);
}

TEST(FormAdd, FoldsGoToTheirOwnListUnderTheirUpperCaseKey) {
  auto form = Create<CInlineForm>();
  auto f1 = Create<CFold>();
  f1->Key(u"f1");
  auto f2 = Create<CFold>();
  // Both folds end up under "F1", so the second is a duplicate. Folds do not add to Count.
  f2->Key(u"F1");
  EXPECT_TRUE(form->Add(f1));
  EXPECT_FALSE(form->Add(f2));
  EXPECT_EQ(form->Count(), 0);
  EXPECT_EQ(form->FoldCount(), 1);
  EXPECT_EQ(form->Fold(Variant(u"F1")), f1);
  EXPECT_EQ(form->Fold(Variant(1)), f1);
  EXPECT_EQ(form->Fold(Variant(2)), nullptr);
  EXPECT_EQ(form->Fold(Variant(u"nope")), nullptr);
}

TEST(FormRemove, RemovesByIdentityAndClearsTheCallersReference) {
  auto form = Create<CInlineForm>();
  auto a = FreeParam(u"A", u"1");
  auto lookalike = FreeParam(u"A", u"1");
  form->Add(a);
  // The lookalike has the same key but is another object, so nothing is removed and the caller's
  // pointer survives. It is cleared when the removal succeeds.
  EXPECT_FALSE(form->Remove(lookalike));
  EXPECT_TRUE(lookalike);
  EXPECT_EQ(form->Count(), 1);
  EXPECT_TRUE(form->Remove(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(form->Count(), 0);

  auto fold = Create<CFold>();
  form->Add(fold);
  // The form recognises the fold by the object itself, even through a pointer of the general type.
  ObjectPtr asObject = fold;
  EXPECT_TRUE(form->Remove(asObject));
  EXPECT_FALSE(asObject);
  EXPECT_EQ(form->FoldCount(), 0);

  auto item = Create<CListItem>();
  EXPECT_FALSE(form->Remove(item));
  EXPECT_TRUE(item);
}

TEST(FormParam, FindsByKeyWithoutCaseByPositionAndInTheParent) {
  auto parent = Create<CInlineForm>();
  auto inParent = FreeParam(u"X", u"from parent");
  parent->Add(inParent);
  auto form = Create<CInlineForm>();
  auto own = FreeParam(u"Y", u"own");
  form->Add(own);
  form->Parent(parent);

  EXPECT_EQ(form->param(Variant(u"y")), own);
  EXPECT_EQ(form->param(Variant(1)), own);
  // "X" is missing in the form, so the search goes on to the parent; true as second argument stops
  // that.
  EXPECT_EQ(form->param(Variant(u"x")), inParent);
  EXPECT_EQ(form->param(Variant(u"x"), true), nullptr);
  EXPECT_EQ(form->param(Variant(u"zz")), nullptr);
  // Position 0, a position past the end and an empty Variant give null instead of an error.
  EXPECT_EQ(form->param(Variant(0)), nullptr);
  EXPECT_EQ(form->param(Variant(2), true), nullptr);
  EXPECT_EQ(form->param(Variant()), nullptr);
}

TEST(FormParam, AParentChainThatLoopsEnds) {
  auto a = Create<CInlineForm>();
  auto b = Create<CInlineForm>();
  a->Parent(b);
  b->Parent(a);
  // Each form is the other's parent, so a search that simply followed the parents would not come
  // back.
  EXPECT_EQ(a->param(Variant(u"NOPE")), nullptr);
  EXPECT_EQ(U8(a->FileName()), "");
  a->Delete();  // breaks the cycle of references
  b->Delete();
}

class FileParent : public Object, public IInlineFormParent {
 public:
  Text TypeName() const override { return u"FileParent"; }
  Text FileName() const override { return u"C:\\R1\\PROG.SRC"; }
  // Finds no parameter, because this parent is there for its file name.
  CParamPtr param(const Variant&, bool) const override { return nullptr; }
};

TEST(FormParent, FileNameComesFromTheParent) {
  auto form = Create<CInlineForm>();
  EXPECT_EQ(U8(form->FileName()), "");
  form->Parent(Create<FileParent>());
  EXPECT_EQ(U8(form->FileName()), "C:\\R1\\PROG.SRC");
  // Any object can be set as parent, but a list item does not implement IInlineFormParent and so
  // has no file name to give.
  form->Parent(Create<CListItem>());  // offers nothing
  EXPECT_EQ(U8(form->FileName()), "");
}

TEST(FormDefFocus, SetDefFocusOnByKeyAndByPosition) {
  auto form = Create<CInlineForm>();
  form->Key(u"K");
  auto a = FreeParam(u"A", u"1");
  form->Add(a);
  // The key is trimmed and compared without case. "%V" takes position 1, which puts "A" at 2.
  EXPECT_EQ(form->SetDefFocusOn(Variant(u" a ")), a);
  EXPECT_EQ(form->DefFocus(), 2);
  // A selection that finds nothing returns null and leaves the focus where it was.
  EXPECT_EQ(form->SetDefFocusOn(Variant(7)), nullptr);
  EXPECT_EQ(form->DefFocus(), 2);
  EXPECT_EQ(form->SetDefFocusOn(Variant(1))->Key(), u"%V");
  EXPECT_EQ(form->DefFocus(), 1);
  // A numeric text selects by key, and no parameter has the key "2".
  EXPECT_EQ(form->SetDefFocusOn(Variant(u"2")), nullptr);
  EXPECT_EQ(form->DefFocus(), 1);
  EXPECT_EQ(form->SetDefFocusOn(Variant(u"nope")), nullptr);
  EXPECT_EQ(form->DefFocus(), 1);
}

TEST(FormStyle, EachStyleMakesItsStyleParameters) {
  // The separator stands between the values but not beside the keyword or a bracket: "K", "(",
  // "1", ",", "2", ")" become "K(1,2)". The unknown style 42 is stored and formats like the normal
  // one.
  struct Case {
    std::int32_t style;
    std::string line;  // keyword K, parameters A = 1 and B = 2, separator ","
  } cases[] = {
      {CILF_STYLE_NORMAL, "K1,2"},
      {CILF_STYLE_LIKE_UP, "K(1,2)"},
      {CILF_STYLE_LIKE_DESCRIBED_UP, "K(1,2)"},
      {CILF_STYLE_LIKE_ASSIGN, "K=1,2"},
      {CILF_STYLE_LIKE_ASSIGN_AGG, "K={1,2}"},
      {CILF_STYLE_LIKE_FUNCT, "K=(1,2)"},
      {CILF_STYLE_LIKE_DESCRIBED_FUNCT, "K=(1,2)"},
      {42, "K1,2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    auto form = Create<CInlineForm>();
    form->Init(u"K", u"", u"", u"", 1, u",");
    form->Style(c.style);
    EXPECT_EQ(form->Style(), c.style);
    form->Add(FreeParam(u"A", u"1"));
    form->Add(FreeParam(u"B", u"2"));
    // GetFormated has to come before GetValue, since it is the call that enters the style
    // parameters into the form.
    form->GetFormated();
    EXPECT_EQ(U8(form->GetValue()), c.line);
  }
}

TEST(FormStyle, SwitchingStylesDropsOrKeepsTheStyleParameters) {
  auto form = Create<CInlineForm>();
  form->Init(u"K", u"", u"", u"", 1, u",");
  form->Add(FreeParam(u"A", u"1"));
  form->Style(CILF_STYLE_LIKE_ASSIGN_AGG);
  // Nothing has been formatted yet, so the brackets of the first style are still only prepared and
  // can be dropped.
  form->Style(CILF_STYLE_LIKE_ASSIGN);  // drops "{" and "}"
  form->GetFormated();
  EXPECT_EQ(KeysOf(*form), (std::vector<std::string>{"%V", "%PRE_STYLE", "A"}));
  EXPECT_EQ(U8(form->GetValue()), "K=1");

  auto kept = Create<CInlineForm>();
  kept->Init(u"K", u"", u"", u"", 1, u",");
  kept->Add(FreeParam(u"A", u"1"));
  kept->Style(CILF_STYLE_LIKE_ASSIGN_AGG);
  kept->Style(CILF_STYLE_NORMAL);  // leaves them
  kept->GetFormated();
  EXPECT_EQ(KeysOf(*kept), (std::vector<std::string>{"%V", "%PRE_STYLE", "%FUNC_STYLE", "A", "%POST_STYLE"}));

  // Once entered, style parameters stay, also when a new style replaces them.
  kept->Style(CILF_STYLE_LIKE_UP);
  kept->GetFormated();
  // The result is not "K(1)": the parameters entered by the previous GetFormated keep their text.
  EXPECT_EQ(U8(kept->GetValue()), "K={1}");
}

TEST(FormStyle, PreStyleFollowsTpWithoutKeywordAndIsLeftOutWithoutEither) {
  auto form = Create<CInlineForm>();
  form->ParamSeparator(u",");
  form->Style(CILF_STYLE_LIKE_UP);
  form->Add(FreeParam(u"A", u"1"));
  form->GetFormated();
  // The opening bracket needs "%V" or "%C" to follow. With neither present it is left out, while
  // the closing one is still appended.
  EXPECT_EQ(KeysOf(*form), (std::vector<std::string>{"A", "%POST_STYLE"}));
  form->Add(StaticParam(u"%C", u"TP1"), 1);
  // Formatting again finds "%C" and adds the opening bracket behind it, without a second
  // "%POST_STYLE".
  form->GetFormated();
  EXPECT_EQ(KeysOf(*form), (std::vector<std::string>{"%C", "%PRE_STYLE", "A", "%POST_STYLE"}));
  EXPECT_EQ(U8(form->GetValue()), "TP1(1)");
}

TEST(FormCopy, CopiesSettingsAndParametersButNotFoldsOrSeparator) {
  auto form = Create<CInlineForm>();
  form->Init(u"K", u"", u"skb", u"mod", 2, u",");
  form->Style(CILF_STYLE_LIKE_UP);
  auto a = FreeParam(u"A", u"1", u"A=", u"mm");
  a->CBF(8);
  form->Add(a);
  form->Add(Create<CFold>());
  // Enters the style parameters first, so that the copy has to carry them as well.
  form->GetFormated();

  const auto copy = form->Copy();
  EXPECT_EQ(U8(copy->Key()), "K");
  EXPECT_EQ(copy->Style(), CILF_STYLE_LIKE_UP);
  EXPECT_EQ(U8(copy->SKB()), "skb");
  EXPECT_EQ(U8(copy->ModSKB()), "mod");
  EXPECT_EQ(copy->DefFocus(), 2);
  EXPECT_EQ(U8(copy->ParamSeparator()), "");
  EXPECT_EQ(copy->FoldCount(), 0);
  EXPECT_EQ(KeysOf(*copy), KeysOf(*form));

  const auto copied = copy->param(Variant(u"A"));
  ASSERT_TRUE(copied);
  EXPECT_NE(copied, a);
  EXPECT_EQ(copied->CBF(), 8);
  // The display joins short name, value and unit: "A=", "1" and "mm".
  EXPECT_EQ(U8(copied->GetDisplay()), "A=1mm");
  // The copy has a field of its own, so its new value must not reach the original.
  copied->SetValue(u"2");
  EXPECT_EQ(U8(a->GetValue()), "1");
}

TEST(FormCopy, AnEmptyFormCopiesIntoKeywordParameterOnly) {
  auto form = Create<CInlineForm>();
  form->Key(u"K");
  form->Style(CILF_STYLE_LIKE_ASSIGN);
  form->SKB(u"s");
  form->ModSKB(u"m");
  ObjectPtr keyword = form->param(Variant(u"%V"));
  // Taking out "%V" leaves a form with settings but no parameters. The copy still gets the
  // parameter, made anew from the key.
  form->Remove(keyword);
  ASSERT_EQ(form->Count(), 0);
  const auto copy = form->Copy();
  EXPECT_EQ(KeysOf(*copy), std::vector<std::string>{"%V"});
  EXPECT_EQ(U8(copy->KeyWord()), "K");
  EXPECT_EQ(copy->Style(), CILF_STYLE_LIKE_ASSIGN);
  EXPECT_EQ(U8(copy->SKB()), "s");
  EXPECT_EQ(U8(copy->ModSKB()), "m");
  // The default focus was not set in the original, and the copy leaves it unset too.
  EXPECT_THROW(copy->DefFocus(), Error);
}

TEST(FormDelete, EmptiesTheListsAndUnlinksTheFields) {
  auto form = Create<CInlineForm>();
  form->Init(u"K");
  auto a = FreeParam(u"A", u"1", u"", u"", u"SC");
  form->Add(a);
  form->Add(Create<CFold>());
  auto opened = Create<CFold>();
  form->OnOpen(opened);
  form->OnAccept(opened);
  form->OnTouchUp(opened);
  form->Parent(Create<CInlineForm>());
  // The field reads its short cut from the parameter it belongs to, which makes the link visible
  // before and after Delete.
  EXPECT_EQ(U8(a->Value()->ShortCut()), "SC");

  form->Delete();
  EXPECT_EQ(form->Count(), 0);
  EXPECT_EQ(form->FoldCount(), 0);
  // The fold set by OnOpen stays, while those of OnAccept and OnTouchUp and the parent are
  // cleared.
  EXPECT_EQ(form->OnOpen(), opened);
  EXPECT_EQ(form->OnAccept(), nullptr);
  EXPECT_EQ(form->OnTouchUp(), nullptr);
  EXPECT_EQ(form->Parent(), nullptr);
  // The field no longer reads its parameter.
  EXPECT_EQ(U8(a->Value()->ShortCut()), "");
  // The lists are usable again.
  EXPECT_TRUE(form->Add(FreeParam(u"A", u"1")));
}

TEST(FormDelete, ReleasingTheFormUnlinksTheFieldsToo) {
  auto a = FreeParam(u"A", u"1", u"", u"", u"SC");
  {
    auto form = Create<CInlineForm>();
    form->Add(a);
  }
  // The test still holds the parameter, so the empty short cut comes from the form cutting the
  // link and not from the parameter being gone.
  EXPECT_EQ(U8(a->Value()->ShortCut()), "");
}

TEST(FormDelete, StopsAtAParameterWithoutField) {
  auto form = Create<CInlineForm>();
  form->Add(FreeParam(u"A", u"1"));
  form->Add(Create<CParam>());
  form->Add(FreeParam(u"C", u"1"));
  // Delete works from the front: "A" is removed, then the parameter without field throws and stays
  // together with "C", which leaves two.
  EXPECT_THROW(form->Delete(), Error);
  EXPECT_EQ(form->Count(), 2);
}

TEST(FormClasses, CreatableByName) {
  EXPECT_EQ(CreateObject(u"OrvaForm.CInlineForm")->TypeName(), u"CInlineForm");
  // The name of the class is matched without regard to case.
  EXPECT_EQ(CreateObject(u"orvaform.cfold")->TypeName(), u"CFold");
  EXPECT_EQ(CreateObject(u"OrvaForm.CParam")->TypeName(), u"CParam");
}

}  // namespace
}  // namespace OrvaForm::testing
