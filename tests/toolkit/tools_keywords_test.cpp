// CTools and CMOXKey: reserved words and operators of the robot language.
#include <gtest/gtest.h>

#include <string>

#include "OrvaForm/CTools.h"
#include "toolkit/CMOXKey.h"

using namespace OrvaForm;

namespace {

// Checks that keywords and operators are found as whole entries and reported with their type. The
// tests call one shared tools object through a helper and compare its answers with rows of
// expected results. The type comes back through a reference argument, which the lookup tests
// preset, so a miss shows as a value left unchanged.
const CTools& Tools() { return *SharedTools(); }

TEST(CMOXKey, TablesHoldEveryEntryOnce) {
  // The counts are exact, so adding or removing a table entry means changing them here too.
  EXPECT_EQ(SharedMOXKey().TokenCount(), 147u);
  EXPECT_EQ(SharedMOXKey().OperatorCount(), 19u);
  // Equal addresses show that repeated calls return one shared object, not a new table each time.
  EXPECT_EQ(&SharedMOXKey(), &SharedMOXKey());
}

TEST(CTools, IsMOXTokenFindsWholeWordsWithoutRegardToCase) {
  const struct {
    Text word;
    bool found;
    std::int16_t type;
  } cases[] = {
      {u"ptp", true, ToInt16(MOX_TOKEN_TYPE::INST)},
      {u"e6pos", true, ToInt16(MOX_TOKEN_TYPE::STYP)},
      {u"DEVCONTOL", true, ToInt16(MOX_TOKEN_TYPE::CMD)},
      {u"TTS_BACKWARD", true, ToInt16(MOX_TOKEN_TYPE::CMD)},
      {u"true", true, ToInt16(MOX_TOKEN_TYPE::CON)},
      {u"and", true, ToInt16(MOX_TOKEN_TYPE::OPR)},
      {u"Real", true, ToInt16(MOX_TOKEN_TYPE::DTYP)},
      {u"!", true, ToInt16(MOX_TOKEN_TYPE::PRM)},
      {u"endwhile", true, ToInt16(MOX_TOKEN_TYPE::PRM)},
      {u"show_att", true, ToInt16(MOX_TOKEN_TYPE::NYI)},
      {u"DefDat", true, ToInt16(MOX_TOKEN_TYPE::DEF)},
      {u"struc", true, ToInt16(MOX_TOKEN_TYPE::DEC)},
      {u"PTP ", false, 99},  // no trimming
      {u" PTP", false, 99},
      {u"PT", false, 99},  // no prefix matches
      {u"PTPX", false, 99},
      {u"DEVCONTROL", false, 99},
      {u"", false, 99},
      {u"P1", false, 99},
      {u"==", false, 99},  // operators are no keywords
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.word));
    // 99 is the type expected for a missing word, so those rows pass only when the lookup leaves
    // the argument alone.
    std::int16_t type = 99;
    EXPECT_EQ(Tools().IsMOXToken(c.word, type), c.found);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(Tools().IsMOXToken(c.word), c.found);
  }
}

TEST(CTools, IsMOXOperatorTakesAnyValueWithText) {
  const struct {
    Variant op;
    bool found;
    std::int16_t type;
  } cases[] = {
      {Variant(u"and"), true, ToInt16(MOX_OP_TYPE::LOG_OP)},
      {Variant(u"b_exor"), true, ToInt16(MOX_OP_TYPE::BIN_OP)},
      {Variant(u"=="), true, ToInt16(MOX_OP_TYPE::CMP_OP)},
      {Variant(u"<>"), true, ToInt16(MOX_OP_TYPE::CMP_OP)},
      {Variant(u"/"), true, ToInt16(MOX_OP_TYPE::ARI_OP)},
      {Variant(u":"), true, ToInt16(MOX_OP_TYPE::GEO_OP)},
      {Variant(u"="), false, 99},
      {Variant(u"!"), false, 99},
      {Variant(u"=> "), false, 99},
      {Variant(std::int16_t{1}), false, 99},
      {Variant(), false, 99},                          // missing: no text
      {Variant(ObjectPtr(SharedTools())), false, 99},  // an object has no text
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    std::int16_t type = 99;
    EXPECT_EQ(Tools().IsMOXOperator(cases[i].op, type), cases[i].found);
    EXPECT_EQ(type, cases[i].type);
  }
}

TEST(CTools, KeywordLookupTakesAnyText) {
  // Over a million characters, an unpaired surrogate, a zero inside the text and a valid surrogate
  // pair. The length 3 is needed: without it the text would stop after the P.
  const Text odd[] = {Text(1 << 20, u'A'), Text(u"\xD800"), Text(u"P\0T", 3), Text(u"\xDBFF\xDFFF")};
  for (const Text& t : odd) {
    // Set once before both lookups, so a write by either one fails the check below.
    std::int16_t type = 5;
    EXPECT_FALSE(Tools().IsMOXToken(t, type));
    EXPECT_FALSE(Tools().IsMOXOperator(Variant(t), type));
    EXPECT_EQ(type, 5);
  }
}

}  // namespace
