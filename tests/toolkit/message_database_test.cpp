// The message database: file back end, a host's own database, formatting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/MessageDatabase.h"
#include "support/Portable.h"

using namespace OrvaForm;
namespace fs = std::filesystem;

namespace {

// Checks message lookup and formatting against real files and against a database supplied by the
// host. The fixture gives the tests a scratch directory, named with the process id so that
// processes running side by side keep apart. A test writes its files there first, then either
// queries a file database directly or installs one through the process-wide SetMessageDatabase and
// goes through the library's text functions. The formatting test needs neither files nor a
// database.
class MessageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvaform_messages_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The installed database outlives a test body, so it is dropped here before its directory goes
    // and the next test starts without it.
    SetMessageDatabase(nullptr);
    fs::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& content) {
    // Binary mode keeps "\r\n" and the UTF-8 bytes exactly as given; the temporary stream closes
    // at the end of the statement, so the file is complete before a lookup.
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string Dir() const { return dir_.string(); }

  fs::path dir_;
};

TEST_F(MessageFiles, ReadsEveryFileOfTheModule) {
  Write("TPTEST.txt", "\xEF\xBB\xBF# comment\r\nMsgOne = First %1\r\n\r\nShared = from plain\n");
  // The literal is split before "e" because a hex escape takes every hex digit that follows:
  // "\x9Fe" would be one escape.
  Write("tptest.fields.txt",
        "MsgTwo=Gr\xC3\xBC\xC3\x9F"
        "e\nShared = from fields\nno equals sign here\n = no key\n");
  Write("TPTESTX.txt", "MsgOne = other module\n");
  Write("OTHER.txt", "MsgOne = other\n");
  const auto db = CreateFileMessageDatabase(Dir());

  EXPECT_EQ(db->Lookup(u"TPTEST", u"MsgOne"), Text(u"First %1"));
  EXPECT_EQ(db->Lookup(u"tptest", u"MSGONE"), Text(u"First %1"));  // module and key without regard to case
  EXPECT_EQ(db->Lookup(u"TPTEST", u"MsgTwo"), Text(u"Gr\u00FC\u00DFe"));
  EXPECT_EQ(db->Lookup(u"TPTEST", u"Shared"), Text(u"from fields"));  // read last
  EXPECT_EQ(db->Lookup(u"TPTEST", u"Missing"), std::nullopt);
  EXPECT_EQ(db->Lookup(u"TPTESTX", u"MsgOne"), Text(u"other module"));
  EXPECT_EQ(db->Lookup(u"NONE", u"MsgOne"), std::nullopt);
  EXPECT_EQ(db->Lookup(u"../TPTEST", u"MsgOne"), std::nullopt);
  EXPECT_EQ(CreateFileMessageDatabase(Dir() + "/nowhere")->Lookup(u"TPTEST", u"MsgOne"), std::nullopt);
}

TEST_F(MessageFiles, SettingNamesTheDirectory) {
  Write("TPTEST.txt", "MsgOne = from the setting\n");
  const char* before = std::getenv("ORVAFORM_MESSAGES");
  // Copied because changing the environment can invalidate the pointer from getenv; the pointer
  // itself then only tells unset from set.
  const std::string saved = before ? before : "";
  OrvaForm::testing::SetSetting("ORVAFORM_MESSAGES", Dir());
  SetMessageDatabase(nullptr);
  EXPECT_EQ(DefaultMessageDirectory(), Dir());
  EXPECT_EQ(GetLanguageString(u"TPTEST", u"MsgOne"), u"from the setting");
  EXPECT_EQ(GetLanguageString(u"TPTEST", u"MsgUnknown"), u"MsgUnknown");  // the key itself
  EXPECT_EQ(GetMessageText(u"TPTEST", u"MsgOne", {u"x"}), u"from the setting");
  // With no text to fill, the parameters are still shown, behind the key and a colon.
  EXPECT_EQ(GetMessageText(u"TPTEST", u"MsgUnknown", {u"A", u"10"}), u"MsgUnknown: A, 10");
  EXPECT_EQ(GetMessageText(u"TPTEST", u"MsgUnknown"), u"MsgUnknown");
  OrvaForm::testing::SetSetting("ORVAFORM_MESSAGES", before ? std::optional<std::string>(saved) : std::nullopt);
}

TEST_F(MessageFiles, GetLanguageStringFieldReplacesEveryElement) {
  Write("TPTEST.txt", "Yes = Yes\nNo = No %1\n");
  SetMessageDatabase(CreateFileMessageDatabase(Dir()));
  EXPECT_EQ(GetMessageText(u"TPTEST", u"No", {u"way"}), u"No way");
  TextArray texts(-1, {u"Yes", u"No", u"Other"});
  SharedTools()->GetLanguageStringField(u"TPTEST", texts);
  // No parameters are passed for a field, so "%1" stays, and "Other", which has no entry, stays as
  // its own key.
  EXPECT_EQ(texts, TextArray(-1, {u"Yes", u"No %1", u"Other"}));
}

class FailingDatabase : public IMessageDatabase {
 public:
  std::optional<Text> Lookup(TextView, TextView key) override {
    // A plain standard exception, which callers are expected to receive as an Error with
    // HostFailure.
    if (key == u"bad") throw std::runtime_error("store gone");
    return Text(u"<") + Text(key) + u">";
  }
};

TEST_F(MessageFiles, HostDatabaseIsUsedAndItsFailuresPassedOn) {
  SetMessageDatabase(std::make_shared<FailingDatabase>());
  EXPECT_EQ(GetLanguageString(u"ANY", u"k"), u"<k>");
  // The good key stands first, so a replacement made element by element would show up as "<a>"
  // after the failure.
  TextArray texts(0, {u"a", u"bad"});
  try {
    SharedTools()->GetLanguageStringField(u"ANY", texts);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::HostFailure);
  }
  EXPECT_EQ(texts, TextArray(0, {u"a", u"bad"}));  // nothing half replaced
}

TEST(MessageFormat, FillsPlaceholders) {
  const std::vector<Text> ten = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"};
  const struct {
    Text text;
    std::vector<Text> params;
    Text out;
  } cases[] = {
      {u"Parameter %1 not found in %2", {u"A", u"FOLD1"}, u"Parameter A not found in FOLD1"},
      {u"%2%1", {u"x", u"y"}, u"yx"},
      {u"%1 and %3", {u"x"}, u"x and %3"},  // no third parameter
      {u"100 % done %", {}, u"100 % done %"},
      {u"%0 %", {u"x"}, u"%0 %"},
      {u"%12", {u"x"}, u"x2"},  // one digit when there are no 12 parameters
      {u"%10|%1", ten, u"j|a"},
      {u"%1", {u"%1"}, u"%1"},  // parameters are not read again
      {u"", {u"x"}, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(FormatMessageText(c.text, c.params), c.out);
  }
  // Placeholders count from the first element, whatever number the array is built with: %1 is "x"
  // here, despite the 5.
  EXPECT_EQ(FormatMessageText(u"%1-%2", TextArray(5, {u"x", u"y"})), u"x-y");
}

}  // namespace
