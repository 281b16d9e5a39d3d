// The builder: the same form as the form file it reads like, and the same
// checks on what it is given.
#include <gtest/gtest.h>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/FormBuilder.h"
#include "OrvaForm/FormFile.h"
#include "OrvaForm/InlineFormFormat.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"
#include "AuthoringFixture.h"

namespace {

using namespace OrvaForm;

using FormBuilderTest = AuthoringTest;

// Builds the gripper form through the builder, for comparison with examples/forms/gripper.form, so
// a change to either needs the same change in the other.
FormBuilder Gripper() {
  FormBuilder b(u"GRIPPER");
  b.Keyword(u"GRIPPER").Style(CILF_STYLE_LIKE_UP).Separator(u",").Focus(u"STATE");
  // The item position counts from 1, so Pos(2) preselects CLOSE. With the defaults 40 and 0.5
  // below, the program line is GRIPPER(CLOSE,40,0.5).
  b.List(u"STATE")
      .Name(u"Gripper state")
      .ShortCut(u"STATE")
      .Callback(1)
      .Item(u"OPEN", u"Open")
      .Item(u"CLOSE", u"Close")
      .Pos(2);
  b.Number(u"FORCE")
      .Name(u"Gripping force")
      .Short(u"F=")
      .Unit(u"N")
      .UserMode(20)
      .Callback(2)
      .Range(0, 100)
      .Step(5)
      .Default(40);
  b.Real(u"WAIT").Name(u"Wait time").Short(u"T=").Unit(u"s").Default(0.5).Range(0, 10).Step(0.1).Format(u"%.1f");
  b.Fold(u"CODE").Line(u"GRIPPER_%STATE/(%FORCE/, %WAIT/)").Line(u"DWELL %WAIT");
  return b;
}

// Fetches the fold by its key and lets it write its lines into code. Both forms go through here
// with the same queue and host, so a difference in the result comes from the form itself.
Text FoldCode(const FormFile& f, const FormFileOptions& o) {
  Text code;
  f.form->Fold(Variant(Text(u"CODE")))->GetFormated(f.form, code, o.queue, u"TPBASIS", o.host);
  return code;
}

TEST_F(FormBuilderTest, BuildsTheFormOfTheShippedFormFile) {
  FormFile built = Gripper().Build(options_);
  // The form is used further down, so a bad build must end the test here. Without diagnostics the
  // failure shows the builder's text instead of reading an empty list.
  ASSERT_TRUE(built.Clean()) << (built.diagnostics.empty() ? Gripper().Text() : built.diagnostics[0].Describe());
  FormFile read = ReadFormFile(std::string(ORVAFORM_SOURCE_DIR) + "/examples/forms/gripper.form", options_);
  ASSERT_TRUE(read.Clean());
  // FORCE has user mode 20, so one of these values lies above it and the other below.
  for (std::int16_t userMode : {100, 10}) {
    SCOPED_TRACE(userMode);
    EXPECT_EQ(built.form->GetFormated(false, userMode), read.form->GetFormated(false, userMode));
  }
  EXPECT_EQ(built.form->GetValue(), read.form->GetValue());
  EXPECT_EQ(built.form->GetParamDescr(), read.form->GetParamDescr());
  EXPECT_EQ(FoldCode(built, options_), FoldCode(read, options_));
}

TEST_F(FormBuilderTest, MistakesAreReportedAsForAFormFile) {
  FormBuilder b(u"GLUE");
  b.Style(CILF_STYLE_LIKE_UP).Separator(u",");
  b.Number(u"AMOUNT").Range(100, 0).Default(60);  // the limits swapped
  b.Number(u"FLOW").Pos(2);                       // a word of lists
  b.Free(u"NOTE").Default(u"a \"quoted\" text");
  FormFile built = b.Build(options_);
  ASSERT_TRUE(built.Usable());
  std::vector<std::string> codes;
  for (const auto& d : built.diagnostics) {
    codes.push_back(d.code);
    EXPECT_EQ(d.place.file, "GLUE (built)");
  }
  // The codes follow the order of the mistakes in the text: the swapped limits, POS on a number,
  // then the double quotes in NOTE.
  EXPECT_EQ(codes, (std::vector<std::string>{"OF104", "OF101", "OF109"}));
  // The place is the word in the written text.
  const std::string text = b.Text();
  std::size_t lineStart = 0;
  for (int line = 1; line < built.diagnostics[1].place.line; ++line) lineStart = text.find('\n', lineStart) + 1;
  EXPECT_EQ(text.substr(lineStart + built.diagnostics[1].place.column - 1, 5), "POS 2");
}

}  // namespace
