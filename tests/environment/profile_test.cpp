#include <gtest/gtest.h>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

using testing::DataFile;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

const Text kIni = FromUtf8(DataFile("install/RIROZOD/INIT/hw_inf.ini"));

struct Read {
  std::int32_t count;
  Text text;  // the characters copied
  Text buffer;
};

Read ReadProfile(TextView section, TextView key, TextView def, std::int32_t length, TextView file,
                 Text buffer = Text()) {
  Read r;
  r.count = SharedApiRegModul()->GetProfileString(section, key, def, buffer, length, file);
  r.text = buffer.substr(0, static_cast<std::size_t>(std::max(r.count, 0)));
  r.buffer = buffer;
  return r;
}

TEST(ProfileTest, ReadsAsThePrivateProfileFunctionsDo) {
  const struct {
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::int32_t length;
    std::int32_t count;
    const char16_t* text;
  } cases[] = {
      {u"Version", u"Office", u"", 6, 4, u"true"},
      {u"VERSION", u"office", u"", 255, 4, u"true"},          // without regard to case; first section counts
      {u"  Version ", u" Office ", u"", 255, 4, u"true"},
      {u"Version", u"Serial", u"", 255, 16, u"  quoted value  "},  // quotes removed, blanks inside kept
      {u"Version", u"Comment", u"", 255, 16, u"a ;not a comment"},
      {u"Robot", u"Type", u"", 255, 5, u"OR-12"},
      {u"Robot", u"Long", u"", 6, 5, u"abcde"},               // buffer of 6: 5 characters and the NUL
      {u"Robot", u"Long", u"", 1, 0, u""},
      {u"Robot", u"Missing", u"default  ", 255, 7, u"default"},   // trailing blanks of the default dropped
      {u"Nowhere", u"Office", u"dflt", 3, 2, u"df"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.section) + "/" + ToUtf8(c.key));
    const Read r = ReadProfile(c.section, c.key, c.def, c.length, kIni);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST(ProfileTest, TheBufferKeepsWhatFollowsTheTerminatingNul) {
  Read r = ReadProfile(u"Version", u"Office", u"", 10, kIni, u"XXXXXXXXXXYY");
  EXPECT_EQ(r.buffer, Text(u"true") + u'\0' + u"XXXXXYY");
  // A buffer shorter than the length given is made long enough first.
  r = ReadProfile(u"Robot", u"Long", u"", 8, kIni, u"ab");
  EXPECT_EQ(r.count, 7);
  EXPECT_EQ(r.buffer, Text(u"abcdefg") + u'\0');
  r = ReadProfile(u"Robot", u"Long", u"", 0, kIni, u"keep");
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.buffer, u"keep");
}

TEST(ProfileTest, MissingFileGivesTheDefault) {
  const Read r = ReadProfile(u"Version", u"Office", u"none", 255, u"/nonexistent/hw_inf.ini");
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(r.text, u"none");
}

TEST(ProfileTest, WindowsStylePathsFindTheFileWithoutRegardToCase) {
  const Text dir = FromUtf8(DataFile("install"));
  const Read r = ReadProfile(u"Version", u"Office", u"", 255, dir + u"\\rirozod\\init\\HW_INF.INI");
  EXPECT_EQ(r.text, u"true");
}

TEST(ProfileTest, MalformedFilesNameTheFileAndLineAndStayUnchanged) {
  const struct {
    std::string bytes;
    std::string where;
  } cases[] = {
      {"[Version\nOffice=true\n", "hw.ini:1:"},
      {"; fine\nOffice=true\n", "hw.ini:2:"},           // key before any section
      {"[Version]\r\nOffice=true\r\njust words\r\n", "hw.ini:3:"},
      {"[Version]\n=true\n", "hw.ini:2:"},
      {std::string("[Version]\nOffice=tr\0ue\n", 23), "hw.ini:2:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    ScratchDir dir;
    const auto path = dir / "hw.ini";
    WriteBytes(path, c.bytes);
    try {
      ReadProfile(u"Version", u"Office", u"", 255, FromUtf8(path.string()));
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::ParseError);
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

}  // namespace
}  // namespace OrvaForm
