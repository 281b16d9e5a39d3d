#include <gtest/gtest.h>

#include <filesystem>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/Error.h"
#include "platform/ProfileFile.h"

namespace OrvaForm {
namespace {

using namespace std::string_literals;
using testing::DataFile;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// Set up before main runs, so DataFile has to work without any test set-up.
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
  // A negative count cast to size_t would become huge and copy the whole buffer, so it is raised
  // to 0 first.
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
      {u"VERSION", u"office", u"", 255, 4, u"true"},  // without regard to case; first section counts
      {u"  Version ", u" Office ", u"", 255, 4, u"true"},
      {u"Version", u"Serial", u"", 255, 16, u"  quoted value  "},  // quotes removed, blanks inside kept
      {u"Version", u"Comment", u"", 255, 16, u"a ;not a comment"},
      {u"Robot", u"Type", u"", 255, 5, u"OR-12"},
      {u"Robot", u"Long", u"", 6, 5, u"abcde"},  // buffer of 6: 5 characters and the NUL
      {u"Robot", u"Long", u"", 1, 0, u""},
      {u"Robot", u"Missing", u"default  ", 255, 7, u"default"},  // trailing blanks of the default dropped
      {u"Robot", u"Missing", u"tab\t", 255, 4, u"tab\t"},        // but not its tabs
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
  // Five of the twelve characters are overwritten, four for true and one for the NUL; the other
  // seven stay, even the two beyond the length of 10.
  EXPECT_EQ(r.buffer, Text(u"true") + u'\0' + u"XXXXXYY");
  // A buffer shorter than the length given is made long enough first.
  r = ReadProfile(u"Robot", u"Long", u"", 8, kIni, u"ab");
  EXPECT_EQ(r.count, 7);
  EXPECT_EQ(r.buffer, Text(u"abcdefg") + u'\0');
  // With length 0 there is no room even for a NUL, so the buffer must come back untouched.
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

TEST(ProfileTest, UnreadableLinesArePassedOverAndListedWithTheirLine) {
  const struct {
    std::string bytes;
    const char16_t* office;  // the value of Office in Version, null when missing
    std::vector<std::size_t> lines;
    std::vector<std::size_t> notes;  // lines read otherwise than they may seem to mean
  } cases[] = {
      {"[Version]\nOffice=true\n", u"true", {}, {}},
      {"[Version\nOffice=true\n", nullptr, {1}, {2}},          // the key goes to the section without a name
      {"[Version]\n[Other\nOffice=true\n", u"true", {2}, {}},  // the key stays in Version
      {"; fine\nOffice=early\n[Version]\nOffice=true\n", u"true", {}, {2}},
      {"[Version]\r\njust words\r\nOffice=true\r\n", u"true", {2}, {}},
      {"[Version]\n=true\nOffice=1\n", u"1", {}, {2}},
      {"[Version]\nOffice=tr\0ue\nOffice=2\n"s, u"tr", {}, {2}},  // read up to the NUL
      {"[Version]\nOffice=1 ;one\n[Other]x\n", u"1 ;one", {}, {2, 3}},
      {"\xFF\xFE[\0V\0]\0\n\0=\0\n\0x\0\n\0"s, nullptr, {3}, {2}},  // UTF-16 lines count alike
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto file = platform::ProfileFile::Parse(c.bytes);
    const auto office = file.Value(u"Version", u"Office");
    EXPECT_EQ(office.value_or(u"<missing>"), c.office ? Text(c.office) : Text(u"<missing>"));
    std::vector<std::size_t> lines, notes;
    for (const auto& skipped : file.PassedOver()) lines.push_back(skipped.number);
    for (const auto& noted : file.Notes()) notes.push_back(noted.number);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(notes, c.notes);
  }
}

// Windows looks for a file name without a folder in its own folder; a system
// without one refuses the name rather than read a file of the current folder.
TEST(ProfileTest, AFileNameWithoutAFolderIsRefusedWhereThereIsNoWindowsFolder) {
#if defined(_WIN32)
  GTEST_SKIP() << "the platform looks for such a name in its own folder";
#endif
  ScratchDir dir;
  WriteBytes(dir / "bare.ini", "[Version]\nOffice=true\n");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  for (const char16_t* name : {u"bare.ini", u"missing.ini", u""}) {
    SCOPED_TRACE(ToUtf8(name));
    Text buffer(u"keep");
    try {
      SharedApiRegModul()->GetProfileString(u"Version", u"Office", u"dflt", buffer, 255, name);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::InvalidArgument);
      EXPECT_NE(ToUtf8(e.Message()).find("names no folder"), std::string::npos) << ToUtf8(e.Message());
    }
    EXPECT_EQ(buffer, u"keep");
  }
  EXPECT_EQ(ReadProfile(u"Version", u"Office", u"", 255, u".\\bare.ini").text, u"true");
  std::filesystem::current_path(cwd);
}

TEST(ProfileTest, AChangedFileIsReadAgain) {
#if defined(_WIN32)
  GTEST_SKIP() << "the library reads profile files itself only where there are no profile functions";
#endif
  ScratchDir dir;
  const auto path = dir / "hw.ini";
  const Text file = FromUtf8(path.string());
  WriteBytes(path, "[Version]\nOffice=aaaa\n");
  EXPECT_EQ(ReadProfile(u"Version", u"Office", u"", 255, file).text, u"aaaa");
  WriteBytes(path, "[Version]\nOffice=bbbb\n");  // the same size
  // Both versions are 22 bytes long and written in quick succession, so neither size nor a coarse
  // file time is enough to notice the change.
  EXPECT_EQ(ReadProfile(u"Version", u"Office", u"", 255, file).text, u"bbbb");
  std::filesystem::remove(path);
  EXPECT_EQ(ReadProfile(u"Version", u"Office", u"gone", 255, file).text, u"gone");
}

}  // namespace
}  // namespace OrvaForm
