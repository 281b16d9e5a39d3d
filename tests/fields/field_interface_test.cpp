// The field interface: the bare field, creation by name, the prefixed
// members and copies.
#include <gtest/gtest.h>

#include "OrvaForm/CField.h"
#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CStaticField.h"

using namespace OrvaForm;

namespace {

// The setters accept any input and drop it: "x" written through Format, SetValue and SetDisplay
// reads back as empty text. Enable stays false even with a parent set, whereas the concrete fields
// in the next test report true without one.
TEST(FieldInterface, BareFieldDoesNothing) {
  auto f = As<CField>(CreateObject(u"OrvaForm.CField"));
  ASSERT_TRUE(f);
  auto parent = Create<CParam>();
  f->Format(u"x");
  f->Parent(parent);
  EXPECT_FALSE(f->Enable());
  EXPECT_FALSE(f->EnableASCII());
  EXPECT_FALSE(f->Visible());
  EXPECT_FALSE(f->InitByAggregat(u"{STATIC: DEFAULT[] \"x\"}", parent, nullptr, nullptr, u""));
  EXPECT_EQ(f->ShortCut(), u"");
  EXPECT_EQ(f->Format(), u"");
  EXPECT_EQ(f->GetFormated(), u"");
  EXPECT_EQ(f->GetValue(), u"");
  EXPECT_EQ(f->GetDisplay(), u"");
  EXPECT_EQ(f->SetValue(u"x"), u"");
  EXPECT_EQ(f->SetDisplay(u"x"), u"");
}

// No parent is set here, so Enable and ShortCut show their defaults: enabled, and an empty
// shortcut.
TEST(FieldInterface, EveryFieldClassIsCreatableByNameAndVisible) {
  for (const char16_t* name : {u"CNumberField", u"CFloatField", u"CFreeField", u"CNameField", u"CStaticField"}) {
    SCOPED_TRACE(ToUtf8(name));
    auto f = As<CField>(CreateObject(Text(u"OrvaForm.") + name));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->TypeName(), name);
    EXPECT_TRUE(f->Visible());
    // without parent
    EXPECT_TRUE(f->Enable());
    EXPECT_EQ(f->ShortCut(), u"");
  }
}

TEST(FieldInterface, CloneIsIndependentAndKeepsTheParent) {
  auto parent = Create<CParam>();
  parent->ShortCut(u"S");
  auto n = Create<CNumberField>();
  n->Parent(parent);
  n->Min(1);
  n->Max(9);
  n->Value(4);
  n->Format(u"%d");
  CFieldPtr copy = n->Clone();
  auto c = As<CNumberField>(copy);
  ASSERT_TRUE(c);
  // The original changes after the copy was taken, so a copy that shared its state would read 8
  // instead of 4.
  n->Value(8);
  EXPECT_EQ(c->Value(), 4);
  EXPECT_EQ(c->Min(), 1);
  EXPECT_EQ(c->Format(), u"%d");
  // The shortcut was set on the parameter, not on the field, so reading "S" proves that the copy
  // still refers to the same parent.
  EXPECT_EQ(c->ShortCut(), u"S");

  auto name = Create<CNameField>();
  name->Prefix(u"X");
  name->Value(u"P1");
  auto nameCopy = As<CNameField>(name->Clone());
  ASSERT_TRUE(nameCopy);
  name->Value(u"P2");
  EXPECT_EQ(nameCopy->Value(), u"P1");
  EXPECT_EQ(nameCopy->Prefix(), u"X");

  // A braced list in a range-for needs one element type, hence the conversions to CFieldPtr.
  for (CFieldPtr f : {CFieldPtr(Create<CFloatField>()), CFieldPtr(Create<CFreeField>()),
                      CFieldPtr(Create<CStaticField>()), Create<CField>()}) {
    SCOPED_TRACE(ToUtf8(f->TypeName()));
    auto clone = f->Clone();
    ASSERT_TRUE(clone);
    // This compares pointers, so a Clone that returned the field itself would fail.
    EXPECT_NE(clone, f);
    EXPECT_EQ(clone->TypeName(), f->TypeName());
  }
}

}  // namespace
