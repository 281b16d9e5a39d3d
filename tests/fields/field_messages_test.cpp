// Every description problem of the number, real, free, name and static
// fields: the clause, the message key and the parameter text that reach
// the cell's message window.
#include <gtest/gtest.h>

#include <functional>

#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/MessageDatabase.h"
#include "field_fixture.h"

using namespace OrvaForm;
using namespace OrvaForm::testing_fields;

namespace {

using FieldMaker = std::function<CFieldPtr()>;

// Wraps the creation of a T in a function, so a table row can name a field class while the field
// itself is made only when the row runs. Each call gives a new field, which keeps state from one
// clause out of the next.
template <class T>
FieldMaker Maker() {
  return [] { return CFieldPtr(Create<T>()); };
}

// One row of the table: the clause to read and the single message it must raise. The params text
// holds all parameters of the message with "|" between them, so "...}}|." means a description
// followed by the refused character ".".
struct ProblemCase {
  const char* name;
  FieldMaker make;
  Text clause;
  Text key;
  Text params;
};

// Adds nothing to FieldTest; it gives these tests a suite name of their own. The parent, host,
// queue, appTitle and Shown used below are inherited.
class FieldMessagesTest : public FieldTest {};

TEST_F(FieldMessagesTest, EachProblemQueuesOneMessageWithItsParameterText) {
  const Text pdf = u"PropDescriptionFailure";
  const Text icd = u"InvalidCharDetect";
  const Text expect = u"PropExpect";
  const Text K = u"PARAM SPEED";
  const ProblemCase cases[] = {
      // whole numbers
      {"number unreadable", Maker<CNumberField>(), u"MIN 1", pdf, K + u"={VALUE {NUMBER: ??? }}"},
      {"number MIN text", Maker<CNumberField>(), u"{NUMBER: MIN abc}", pdf, K + u"={VALUE {NUMBER: MIN ??? }}"},
      {"number MAX text", Maker<CNumberField>(), u"{NUMBER: MAX 1x}", pdf, K + u"={VALUE {NUMBER: MAX ??? }}"},
      {"number STEP quoted", Maker<CNumberField>(), u"{NUMBER: STEP \"1\"}", pdf, K + u"={VALUE {NUMBER: STEP ??? }}"},
      {"number DEFAULT text", Maker<CNumberField>(), u"{NUMBER: DEFAULT five}", pdf,
       K + u"={VALUE {NUMBER: DEFAULT ??? }}"},
      // letters other than an exponent make no number, also in &H / &O form
      {"number MAX hexadecimal", Maker<CNumberField>(), u"{NUMBER: MAX &H1F}", pdf, K + u"={VALUE {NUMBER: MAX ??? }}"},
      {"number DEFAULT octal", Maker<CNumberField>(), u"{NUMBER: DEFAULT &O17}", pdf,
       K + u"={VALUE {NUMBER: DEFAULT ??? }}"},
      {"number MIN fraction", Maker<CNumberField>(), u"{NUMBER: MIN 0.5}", icd, K + u"={VALUE {NUMBER: MIN ??? }}|."},
      {"number MAX fraction", Maker<CNumberField>(), u"{NUMBER: MAX 1.5}", icd, K + u"={VALUE {NUMBER: MAX ??? }}|."},
      {"number STEP fraction", Maker<CNumberField>(), u"{NUMBER: STEP .5}", icd, K + u"={VALUE {NUMBER: STEP ??? }}|."},
      {"number DEFAULT fraction", Maker<CNumberField>(), u"{NUMBER: DEFAULT 2.5}", icd,
       K + u"={VALUE {NUMBER: DEFAULT ??? }}|."},
      {"number AUTOLIMIT", Maker<CNumberField>(), u"{NUMBER: AUTOLIMIT YES}", pdf,
       K + u"={VALUE {NUMBER: AUTOLIMIT ??? }}"},
      {"number FORMAT empty", Maker<CNumberField>(), u"{NUMBER: FORMAT[] \"\"}", u"DescriptionFailure",
       u"VALUE|FORMAT[]|SPEED"},
      // real numbers: the texts for a reserved character have no "="
      {"real unreadable", Maker<CFloatField>(), u"{REAL: MIN}", pdf, K + u"={VALUE {REAL: ??? }}"},
      {"real MIN text", Maker<CFloatField>(), u"{REAL: MIN abc}", pdf, K + u"={VALUE {REAL: MIN ??? }}"},
      {"real MAX text", Maker<CFloatField>(), u"{REAL: MAX abc}", pdf, K + u"={VALUE {REAL: MAX ??? }}"},
      {"real MIN hexadecimal", Maker<CFloatField>(), u"{REAL: MIN &HA}", pdf, K + u"={VALUE {REAL: MIN ??? }}"},
      {"real STEP quoted", Maker<CFloatField>(), u"{REAL: STEP \"0.5\"}", pdf, K + u"={VALUE {REAL: STEP ??? }}"},
      // a bare "," splits the clause itself, so it never reaches the value
      {"real MAX 1,5", Maker<CFloatField>(), u"{REAL: MAX 1,5}", pdf, K + u"={VALUE {REAL: ??? }}"},
      {"real MAX braced", Maker<CFloatField>(), u"{REAL: MAX {1,5}}", pdf, K + u"={VALUE {REAL: MAX ??? }}"},
      {"real DEFAULT quote", Maker<CFloatField>(), u"{REAL: DEFAULT \"1\"}", icd,
       K + u"{VALUE {REAL: DEFAULT ??? }}|\""},
      {"real DEFAULT comma", Maker<CFloatField>(), u"{REAL: DEFAULT {1,5}}", icd,
       K + u"{VALUE {REAL: DEFAULT ??? }}|,"},
      {"real AUTOLIMIT", Maker<CFloatField>(), u"{REAL: AUTOLIMIT 1}", pdf, K + u"={VALUE {REAL: AUTOLIMIT ??? }}"},
      {"real FORMAT empty", Maker<CFloatField>(), u"{REAL: FORMAT[] \"\"}", pdf,
       K + u"={VALUE {REAL: FORMAT[] \"???\" }}"},
      // free text: a blank stays before "}}|,"
      {"free unreadable", Maker<CFreeField>(), u"{FREE: DEFAULT[]}", pdf, K + u"={VALUE {FREE: ??? }}"},
      {"free DEFAULT refused", Maker<CFreeField>(), u"{FREE: DEFAULT[] \"a\u00a7b\"}", pdf,
       K + u"={VALUE {FREE: DEFAULT[] \"???\" }}"},
      {"free DEFAULT comma", Maker<CFreeField>(), u"{FREE: DEFAULT[] \"a,b\"}", icd,
       K + u"={VALUE {FREE: DEFAULT[] \"???\" }}|,"},
      {"free FORMAT empty", Maker<CFreeField>(), u"{FREE: FORMAT[] \"\"}", pdf,
       K + u"={VALUE {FREE: FORMAT[] \"???\" }}"},
      // names: the reserved-character texts begin "{ VALUE" without "="
      {"name unreadable", Maker<CNameField>(), u"", pdf, K + u"={VALUE {NAME: ??? }}"},
      {"name FORMAT empty", Maker<CNameField>(), u"{NAME: FORMAT[] \"\", DEFAULT[] \"P1\"}", pdf,
       K + u"={VALUE {NAME: FORMAT[] \"???\" }}"},
      {"name PREFIX empty", Maker<CNameField>(), u"{NAME: PREFIX[] \"\", DEFAULT[] \"P1\"}", pdf,
       K + u"={VALUE {NAME: PREFIX[] \"???\" }}"},
      {"name PREFIX comma", Maker<CNameField>(), u"{NAME: PREFIX[] \"X,\", DEFAULT[] \"P1\"}", icd,
       K + u"{ VALUE {NAME: PREFIX[] \"???\"}}|,"},
      {"name DEFAULT comma", Maker<CNameField>(), u"{NAME: DEFAULT[] \"P,1\"}", icd,
       K + u"{ VALUE {NAME: DEFAULT[] \"???\"}}|,"},
      {"name DEFAULT no name", Maker<CNameField>(), u"{NAME: DEFAULT[] \"1P\"}", pdf,
       K + u"={VALUE {NAME: DEFAULT[] \"???\" }}"},
      {"name DEFAULT keyword", Maker<CNameField>(), u"{NAME: DEFAULT[] \"PTP\"}", pdf,
       K + u"={VALUE {NAME: DEFAULT[] \"???\" }}"},
      {"name DEFAULT missing", Maker<CNameField>(), u"{NAME: PREFIX[] \"X\"}", expect,
       K + u"={VALUE {NAME: }}|DEFAULT[] \"???\""},
      {"name DEFAULT unquoted", Maker<CNameField>(), u"{NAME: DEFAULT[] P1}", expect,
       K + u"={VALUE {NAME: }}|DEFAULT[] \"???\""},
      // static texts: no blank before "}}|,"
      {"static unreadable", Maker<CStaticField>(), u"{STATIC: DEFAULT[]\"x\"", pdf, K + u"={VALUE {STATIC: ??? }}"},
      {"static DEFAULT empty", Maker<CStaticField>(), u"{STATIC: DEFAULT[] \"\"}", pdf,
       K + u"={VALUE {STATIC: DEFAULT[] \"???\" }}"},
      {"static DEFAULT comma", Maker<CStaticField>(), u"{STATIC: DEFAULT[] \"a,b\"}", icd,
       K + u"={VALUE {STATIC: DEFAULT[] \"???\"}}|,"},
      {"static DEFAULT missing", Maker<CStaticField>(), u"{STATIC: VALUE[] \"x\"}", expect,
       K + u"={VALUE {STATIC: }}|DEFAULT[] \"???\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = Shown().size();
    auto field = c.make();
    EXPECT_FALSE(field->InitByAggregat(c.clause, parent, host, queue, appTitle));
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), before + 1);
    const auto& m = shown.back();
    EXPECT_EQ(ToUtf8(m.key), ToUtf8(c.key));
    EXPECT_EQ(ToUtf8(m.params), ToUtf8(c.params));
    EXPECT_EQ(m.module, u"TPBASIS");
    EXPECT_EQ(m.type, eMessageTypeInfo);
    EXPECT_EQ(m.number, 0);
  }
}

// The same unreadable clause is read twice, first with the parent and then with null. A missing
// parent is no error of its own: the message is still sent, with nothing between "PARAM " and "=".
TEST_F(FieldMessagesTest, KeyOfTheParentIsWrittenUpperCaseAndMissingParentLeavesItEmpty) {
  auto field = Create<CStaticField>();
  EXPECT_FALSE(field->InitByAggregat(u"{STATIC: X}", parent, host, queue, appTitle));
  EXPECT_FALSE(field->InitByAggregat(u"{STATIC: X}", nullptr, host, queue, appTitle));
  const auto shown = Shown();
  // Both entries are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].params, u"PARAM SPEED={VALUE {STATIC: ??? }}");
  EXPECT_EQ(shown[1].params, u"PARAM ={VALUE {STATIC: ??? }}");
}

// These clauses make reading fail without telling the user. 2147483648 is one more than the
// largest 32-bit value, 2147483647, and -99999999999 lies far below the smallest, -2147483648;
// both are numbers in form, so they don't raise the message that "abc" does. A name of blanks
// counts as empty and fails just as silently, unlike "1P", which is reported.
TEST_F(FieldMessagesTest, ProblemsWithoutAMessage) {
  struct Case {
    const char* name;
    FieldMaker make;
    Text clause;
  } cases[] = {
      {"number above the 32-bit range", Maker<CNumberField>(), u"{NUMBER: MAX 2147483648}"},
      {"number below the 32-bit range", Maker<CNumberField>(), u"{NUMBER: MIN -99999999999}"},
      {"empty name", Maker<CNameField>(), u"{NAME: DEFAULT[] \"\"}"},
      {"blank name", Maker<CNameField>(), u"{NAME: DEFAULT[] \"   \"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.make()->InitByAggregat(c.clause, parent, host, queue, appTitle));
  }
  // Checked once after the loop, as no row may add anything to the window.
  EXPECT_TRUE(Shown().empty());
}

// "MIN x" is a clause that would raise a message if there were a queue. With null for the queue
// the field must neither fail on the pointer nor report success.
TEST_F(FieldMessagesTest, WithoutAQueueNothingIsSentAndTheResultStaysFalse) {
  auto field = Create<CNumberField>();
  EXPECT_FALSE(field->InitByAggregat(u"{NUMBER: MIN x}", parent, host, nullptr, appTitle));
  EXPECT_TRUE(Shown().empty());
}

// Ties the keys raised by the fields to the message files in the source tree. The number of
// placeholders equals the number of parameters sent with the key: DescriptionFailure, for example,
// goes out as "VALUE|FORMAT[]|SPEED", so its text needs %1, %2 and %3. A key without a text, or a
// text that leaves out a parameter, fails here.
TEST(FieldMessageTexts, EveryKeyTheFieldsRaiseHasATextWithItsParameters) {
  auto database = CreateFileMessageDatabase(ORVAFORM_SOURCE_DIR "/data/messages");
  struct Case {
    const char16_t* key;
    int placeholders;
  } cases[] = {
      {u"PropDescriptionFailure", 1},
      {u"InvalidCharDetect", 2},
      {u"PropExpect", 2},
      {u"DescriptionFailure", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.key));
    const auto text = database->Lookup(u"TPBASIS", c.key);
    ASSERT_TRUE(text.has_value());
    // Placeholders count from 1, so InvalidCharDetect is searched for "%1" and "%2".
    for (int i = 1; i <= c.placeholders; ++i) {
      EXPECT_NE(text->find(u"%" + FromAscii(std::to_string(i))), Text::npos) << "%" << i;
    }
  }
}

}  // namespace
