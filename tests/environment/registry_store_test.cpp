// CApiRegModul against the registry of the platform it runs on: the real
// registry on Windows, under a key of the test's own in the current user's
// hive that the test creates and removes; the registry file elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  // The random number in the key's name keeps runs at the same time apart. The values are loaded
  // as registry file text, where hex bytes come lowest first: 07,01 is 0x107.
  RegistryStoreTest() : key_("Software\\OrvaForm Tests\\Store-" + std::to_string(std::random_device()())) {
    registry_.Load("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + key_ +
                   "]\r\n"
                   "\"Name\"=\"Cell 7\"\r\n"
                   "\"Level\"=dword:00000014\r\n"
                   "\"Short\"=hex:07,01\r\n"
                   "\"Long\"=hex:01,02,03,04,05\r\n\r\n"
                   "[HKEY_CURRENT_USER\\" +
                   key_ + "\\Empty]\r\n");
  }

  Text Key(const std::string& below = "") const { return FromUtf8(below.empty() ? key_ : key_ + "\\" + below); }

  // Members are built in this order. registry_ takes its path from dir_, so dir_ must come before
  // it, and is then also destroyed after it.
  testing::ScratchDir dir_;
  std::string key_;
  testing::TestRegistry registry_{dir_ / "store.reg"};
  CApiRegModul reg_;
  std::int32_t root_ = kHKeyCurrentUser;
};

TEST_F(RegistryStoreTest, ReadsStringsAndNumbers) {
  // The text read is added behind what value already holds, so a caller who wants only the new
  // text must pass an empty one.
  Text key = Key(), field = u"Name", value = u"was ";
  EXPECT_TRUE(reg_.GetString(root_, key, field, value));
  EXPECT_EQ(value, u"was Cell 7");

  Variant v;
  field = u"Level";
  ASSERT_TRUE(reg_.GetValue(root_, key, field, v));
  EXPECT_EQ(v.ToInt32(), 20);
  field = u"Short";
  EXPECT_FALSE(reg_.GetValue(root_, key, field, v));  // binary: neither text nor number

  // GetDWord goes by size, not type: two bytes count as a number, five do not fit into four, and
  // then n keeps its -1.
  const struct {
    const char16_t* field;
    bool found;
    std::int32_t value;
  } dwords[] = {{u"Level", true, 20}, {u"Short", true, 0x107}, {u"Long", false, -1}, {u"Missing", false, -1}};
  for (const auto& c : dwords) {
    SCOPED_TRACE(ToUtf8(c.field));
    std::int32_t n = -1;
    field = c.field;
    EXPECT_EQ(reg_.GetDWord(root_, key, field, n), c.found);
    EXPECT_EQ(n, c.value);
  }
}

TEST_F(RegistryStoreTest, MissingKeysAndValuesAnswerAsThePlatformDoes) {
  Text key = Key("Empty"), field = u"Name", value;
  EXPECT_TRUE(reg_.GetString(root_, key, field, value));  // the key opened: true, nothing added
  EXPECT_EQ(value, u"");
  // For a key that does not exist both calls answer false; SetDWord does not create it.
  key = Key("Nowhere");
  EXPECT_FALSE(reg_.GetString(root_, key, field, value));
  Text number = u"5";
  EXPECT_FALSE(reg_.SetDWord(root_, key, field, number));
}

TEST_F(RegistryStoreTest, SetDWordWritesWhatGetDWordReads) {
  Text key = Key(), field = u"Level", number = u"-3";
  ASSERT_TRUE(reg_.SetDWord(root_, key, field, number));
  std::int32_t n = 0;
  EXPECT_TRUE(reg_.GetDWord(root_, key, field, n));
  EXPECT_EQ(n, -3);
  field = u"Added";
  number = u"77";
  ASSERT_TRUE(reg_.SetDWord(root_, key, field, number));
  EXPECT_TRUE(reg_.GetDWord(root_, key, field, n));
  EXPECT_EQ(n, 77);

  // Text that is no number throws instead of answering false, and the 77 stored before stays.
  number = u"many";
  EXPECT_THROW(reg_.SetDWord(root_, key, field, number), Error);
  EXPECT_TRUE(reg_.GetDWord(root_, key, field, n));
  EXPECT_EQ(n, 77);
}

}  // namespace
}  // namespace OrvaForm
