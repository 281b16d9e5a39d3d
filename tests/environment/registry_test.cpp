/*
 * Checks the registry kept in a text file from two sides: through CApiRegModul, which finds the
 * file by the kRegistryFileSetting setting, and directly on platform::RegistryFile, which parses
 * bytes, answers lookups and gives back changed bytes. The fixture tests point the setting at a
 * scratch copy and compare the file after a write with the original text plus the one expected
 * edit. Many of the later tests parse small texts and look at the line numbers listed as passed
 * over or noted.
 */
#include <gtest/gtest.h>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/Error.h"
#include "platform/RegistryFile.h"
#include "platform/TextEncoding.h"

namespace OrvaForm {
namespace {

using namespace std::string_literals;
using testing::DataFile;
using testing::ReadBytes;
using testing::ScopedSetting;
using testing::ScratchDir;
using testing::WriteBytes;

constexpr char16_t kVersion[] = u"Software\\Orvatek\\Version";

// Each test works on its own copy of the settings file.
class RegistryTest : public ::testing::Test {
 protected:
  // The constructor has already run when this skips, so the scratch copy is made either way; the
  // skip only keeps the test body from running.
  void SetUp() override {
    if (const auto why = testing::FileStoresAreNotTheBackEnd(); !why.empty()) GTEST_SKIP() << why;
  }
  // Relies on the order of the members below: file_ is named from dir_, setting_ takes file_, and
  // reg_ is built last, with the setting already in place.
  RegistryTest()
      : original_(ReadBytes(DataFile("settings.reg"))),
        file_((dir_ / "settings.reg").string()),
        setting_(kRegistryFileSetting, file_) {
    WriteBytes(file_, original_);
  }

  bool GetString(std::int32_t root, TextView key, TextView field, Text& value) {
    Text k(key), f(field);
    return reg_.GetString(root, k, f, value);
  }
  bool GetValue(std::int32_t root, TextView key, TextView field, Variant& value) {
    Text k(key), f(field);
    return reg_.GetValue(root, k, f, value);
  }
  bool GetDWord(std::int32_t root, TextView key, TextView field, std::int32_t& value) {
    Text k(key), f(field);
    return reg_.GetDWord(root, k, f, value);
  }
  bool SetDWord(std::int32_t root, TextView key, TextView field, TextView value) {
    Text k(key), f(field), v(value);
    return reg_.SetDWord(root, k, f, v);
  }

  ScratchDir dir_;
  std::string original_;
  std::string file_;
  ScopedSetting setting_;
  CApiRegModul reg_;
};

// The result says whether the key opened, not whether the value was found: Missing answers true
// and leaves keep as it was, while Software\Nobody answers false. A value found is added behind
// the old text, so A becomes AD:\ROBOT. Case and a closing backslash in the key do not matter, and
// an empty field reads the default value.
TEST_F(RegistryTest, GetStringAppendsTheValueAndAnswersTrueForEveryOpenedKey) {
  const struct {
    std::int32_t root;
    const char16_t* key;
    const char16_t* field;
    const char16_t* before;
    bool result;
    const char16_t* after;
  } cases[] = {
      {kHKeyLocalMachine, kVersion, u"InstallationDir", u"", true, u"D:\\ROBOT"},
      {kHKeyLocalMachine, kVersion, u"InstallationDir", u"A", true, u"AD:\\ROBOT"},
      {kHKeyLocalMachine, u"SOFTWARE\\orvatek\\VERSION\\", u"installationdir", u"", true, u"D:\\ROBOT"},
      {kHKeyLocalMachine, kVersion, u"Missing", u"keep", true, u"keep"},
      {kHKeyLocalMachine, kVersion, u"", u"", true, u"default text"},
      {kHKeyLocalMachine, kVersion, u"Quoted", u"", true, u"say \"hi\""},
      {kHKeyLocalMachine, kVersion, u"Expand", u"", true, u"%A%"},
      {kHKeyLocalMachine, u"Software\\Orvatek", u"x", u"", true, u""},  // exists through its sub-keys
      {kHKeyLocalMachine, u"Software\\Nobody", u"x", u"keep", false, u"keep"},
      {kHKeyCurrentUser, kVersion, u"InstallationDir", u"", false, u""},  // other root
      {0x1234, kVersion, u"InstallationDir", u"", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.key) + " / " + ToUtf8(c.field));
    Text value = c.before;
    EXPECT_EQ(GetString(c.root, c.key, c.field, value), c.result);
    EXPECT_EQ(value, c.after);
  }
}

// GetValue is stricter than GetString: the Expand value, which GetString reads as text, answers
// false here, and so do Raw and a missing value. On false the variant keeps what it held.
TEST_F(RegistryTest, GetValueGivesTextOrNumberAndLeavesOtherTypesAlone) {
  Variant value;
  EXPECT_TRUE(GetValue(kHKeyLocalMachine, kVersion, u"Build", value));
  EXPECT_EQ(value, Variant(std::int32_t{20}));
  EXPECT_TRUE(GetValue(kHKeyLocalMachine, kVersion, u"InstallationDir", value));
  EXPECT_EQ(value, Variant(u"D:\\ROBOT"));

  for (const char16_t* field : {u"Raw", u"Expand", u"Missing"}) {
    SCOPED_TRACE(ToUtf8(field));
    Variant untouched(u"before");
    EXPECT_FALSE(GetValue(kHKeyLocalMachine, kVersion, field, untouched));
    EXPECT_EQ(untouched, Variant(u"before"));
  }
  Variant untouched(u"before");
  EXPECT_FALSE(GetValue(kHKeyLocalMachine, u"Software\\Nobody", u"Build", untouched));
  EXPECT_EQ(untouched, Variant(u"before"));
}

// Size decides, not type. Bytes are taken lowest first and absent ones count as zero, so the three
// bytes 01,02,03 of Raw give 0x030201.
TEST_F(RegistryTest, GetDWordReadsValuesThatFitFourBytes) {
  const struct {
    const char16_t* field;
    bool result;
    std::int32_t value;
  } cases[] = {
      {u"Build", true, 20},
      {u"Short", true, 7},              // two bytes
      {u"Raw", true, 0x030201},         // three bytes over two lines
      {u"InstallationDir", false, -5},  // longer than the buffer
      {u"Missing", false, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.field));
    std::int32_t value = -5;
    EXPECT_EQ(GetDWord(kHKeyLocalMachine, kVersion, c.field, value), c.result);
    EXPECT_EQ(value, c.value);
  }
}

// The line takes the name as the caller spelled it, so Build becomes build, and the number as
// eight hex digits, 255 as 000000ff. The key's header keeps its own spelling.
TEST_F(RegistryTest, SetDWordReplacesOnlyTheValuesLine) {
  ASSERT_TRUE(SetDWord(kHKeyLocalMachine, u"software\\orvatek\\version", u"build", u"255"));
  std::string expected = original_;
  const std::string old = "\"Build\"=dword:00000014";
  expected.replace(expected.find(old), old.size(), "\"build\"=dword:000000ff");
  EXPECT_EQ(ReadBytes(file_), expected);

  std::int32_t value = 0;
  EXPECT_TRUE(GetDWord(kHKeyLocalMachine, kVersion, u"Build", value));
  EXPECT_EQ(value, 255);
}

// Found by fuzzing the writer: a name with a NUL byte was written into the
// file, which then no longer read at all.
TEST_F(RegistryTest, SetDWordRefusesANameALineCannotHoldAndKeepsTheFile) {
  // The length 6 is needed for the first name: without it the text would end at the NUL and be the
  // plain name B.
  for (const Text& name : {Text(u"B\0uild", 6), Text(u"Bu\nild"), Text(u"Bu\rild")}) {
    SCOPED_TRACE(ToUtf8(name));
    EXPECT_FALSE(SetDWord(kHKeyLocalMachine, kVersion, name, u"7"));
    EXPECT_EQ(ReadBytes(file_), original_);
  }
  std::int32_t value = 0;
  EXPECT_TRUE(GetDWord(kHKeyLocalMachine, kVersion, u"Build", value));
  EXPECT_EQ(value, 20);
}

// Found by fuzzing the writer: a value of the root key itself went into a
// section "[HKEY_CURRENT_USER\]", where it did not read back.
TEST_F(RegistryTest, SetDWordOnTheRootKeyReadsBack) {
  // An empty key stands for the root itself, whose header has no backslash after the root's name.
  ASSERT_TRUE(SetDWord(kHKeyCurrentUser, u"", u"Top", u"3"));
  EXPECT_NE(ReadBytes(file_).find("[HKEY_CURRENT_USER]"), std::string::npos);
  std::int32_t value = 0;
  EXPECT_TRUE(GetDWord(kHKeyCurrentUser, u"", u"Top", value));
  EXPECT_EQ(value, 3);
}

// The new line goes right behind the ActUserMode line of the key's section. -1 is stored as its
// 32-bit pattern ffffffff, and GetValue turns it back into -1.
TEST_F(RegistryTest, SetDWordAddsAMissingValueToItsKeyAndKeepsTheRest) {
  ASSERT_TRUE(SetDWord(kHKeyCurrentUser, u"Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode", u"Level", u"-1"));
  std::string expected = original_;
  const std::string anchor = "\"ActUserMode\"=dword:00000014\r\n";
  expected.insert(expected.find(anchor) + anchor.size(), "\"Level\"=dword:ffffffff\r\n");
  EXPECT_EQ(ReadBytes(file_), expected);

  Variant value;
  EXPECT_TRUE(GetValue(kHKeyCurrentUser, u"Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode", u"Level", value));
  EXPECT_EQ(value, Variant(std::int32_t{-1}));
}

// The key exists because a sub-key is listed, but no section holds its values. The first value
// makes one at the end of the file, behind a blank line, and the bytes before it stay.
TEST_F(RegistryTest, SetDWordOnAKeyKnownOnlyThroughItsSubKeysGivesItASection) {
  ASSERT_TRUE(SetDWord(kHKeyLocalMachine, u"Software\\Orvatek", u"Flag", u"3"));
  EXPECT_EQ(ReadBytes(file_), original_ + "\r\n[HKEY_LOCAL_MACHINE\\Software\\Orvatek]\r\n\"Flag\"=dword:00000003\r\n");
  std::int32_t value = 0;
  EXPECT_TRUE(GetDWord(kHKeyLocalMachine, u"Software\\Orvatek", u"Flag", value));
  EXPECT_EQ(value, 3);
}

// A missing key answers false and is not created, whereas a number that cannot be used throws. The
// codes tell text that is no number from one too large: 4294967296 is 2 to the 32nd, one more than
// 32 bits can hold.
TEST_F(RegistryTest, SetDWordRefusesWithoutChangingTheFile) {
  EXPECT_FALSE(SetDWord(kHKeyLocalMachine, u"Software\\Nobody", u"Build", u"1"));
  EXPECT_EQ(ReadBytes(file_), original_);

  const struct {
    const char16_t* value;
    ErrorCode code;
  } bad[] = {{u"abc", ErrorCode::TypeMismatch}, {u"", ErrorCode::TypeMismatch}, {u"4294967296", ErrorCode::Overflow}};
  for (const auto& c : bad) {
    SCOPED_TRACE(ToUtf8(c.value));
    try {
      SetDWord(kHKeyLocalMachine, kVersion, u"Build", c.value);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), c.code);
    }
    EXPECT_EQ(ReadBytes(file_), original_);
  }
}

// With no setting, or one naming a file that is not there, the key does not open: reading and
// writing answer false instead of throwing.
TEST(RegistryWithoutStore, NoSettingOrNoFileOpensNoKey) {
  for (const std::optional<std::string>& setting :
       {std::optional<std::string>(), std::optional<std::string>("/nonexistent/x.reg")}) {
    ScopedSetting scoped(kRegistryFileSetting, setting);
    CApiRegModul reg;
    std::int32_t root = kHKeyLocalMachine;
    Text key(kVersion), field(u"Build"), value, number(u"1");
    EXPECT_FALSE(reg.GetString(root, key, field, value));
    EXPECT_FALSE(reg.SetDWord(root, key, field, number));
  }
}

TEST(RegistryFileFormat, UnreadableLinesArePassedOverAndListedWithTheirLine) {
  const struct {
    std::string bytes;
    std::vector<std::size_t> lines;  // the lines passed over
  } cases[] = {
      {"", {1}},
      {"REGEDIT4\r\n[HKLM\\A]\r\n\"a\"=\"b\"\r\n", {}},
      {"Windows Registry Editor Version 5.00\r\n[HKLM\\A]\r\n", {}},
      {"\xFF\xFEW\0", {1}},                                              // UTF-16
      {"\r\nREGEDIT4\r\n[HKLM\\A]\r\n\"a\"=\"b\"\r\n", {1}},             // nothing read
      {"REGEDIT4\r\n\"a\"=\"b\"\r\n[HKLM\\A]\r\n", {2}},                 // value before any key
      {"REGEDIT4\r\n[HKLM\\A\r\n\"a\"=\"b\"\r\n[HKLM\\B]\r\n", {2, 3}},  // and its value
      {"REGEDIT4\r\n[HKEY_NOWHERE\\A]\r\n", {2}},
      {"REGEDIT4\r\n[HKLM\\\\A]\r\n", {2}},  // path begins with "\\"
      {"REGEDIT4\r\n[HKLM\\A]\r\n\"a\"=\"open\r\n\"b\"=dword:123456789\r\n\"c\"=dword:xyz\r\n", {3, 4, 5}},
      {"REGEDIT4\r\n[HKLM\\A]\r\n\"a\"=hex:01,zz\r\n\"b\"=\"x\" tail\r\n\"c\" \"x\"\r\nplain words\r\n", {3, 4, 5, 6}},
      {"REGEDIT4\r\n[HKLM\\A]\r\n\"a\"=hex:01,\\\r\n; note\r\n\r\n 02\r\n\"b\"=hex:01,\\\r\n", {7}},
      {"REGEDIT4\r\n[HKLM\\A]\r\n\"a\"=hex:01,\\\r\n\"b\"=\"x\"\r\n", {4}},  // b is taken in
      {"REGEDIT4\r\n[HKLM\\A]\r\n\"a\"=\"b\0c\"\r\n\"d\"=\"e\"\r\n"s, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto file = platform::RegistryFile::Parse(c.bytes);
    std::vector<std::size_t> lines;
    for (const auto& skipped : file.PassedOver()) {
      lines.push_back(skipped.number);
      EXPECT_FALSE(skipped.reason.empty());
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// Without a known first line the whole text counts as no registry file, even where the rest would
// read well. The key does not open, and SetDWord neither adds a header nor changes a byte.
TEST(RegistryFileFormat, AFileWithoutTheHeaderAnswersNothingAndIsNotWritten) {
#if defined(_WIN32)
  GTEST_SKIP() << "the registry file store is the back end only where there is no Windows registry";
#endif
  for (const std::string bytes : {"", "[HKEY_LOCAL_MACHINE\\A]\r\n\"a\"=dword:00000001\r\n"}) {
    for (const char16_t* path : {u"A", u""}) {  // not even the root opens
      SCOPED_TRACE(bytes + " / " + ToUtf8(path));
      ScratchDir dir;
      const auto file = dir / "plain.reg";
      WriteBytes(file, bytes);
      ScopedSetting setting(kRegistryFileSetting, file.string());
      CApiRegModul reg;
      std::int32_t root = kHKeyLocalMachine, number = 0;
      Text key(path), field(u"a"), value(u"2"), text;
      EXPECT_FALSE(reg.GetDWord(root, key, field, number));
      EXPECT_FALSE(reg.GetString(root, key, field, text));
      EXPECT_FALSE(reg.SetDWord(root, key, field, value));
      EXPECT_EQ(ReadBytes(file), bytes);
    }
  }
}

// Guards against a write dropping what the parse passed over: the bad value and the plain words
// come back in their places, with only the line for n changed.
TEST(RegistryFileFormat, SetDWordKeepsTheLinesItCannotRead) {
  if (const auto why = testing::FileStoresAreNotTheBackEnd(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  const auto path = dir / "mixed.reg";
  const std::string bytes = "REGEDIT4\r\n[HKLM\\A]\r\n\"bad\"=dword:xyz\r\n\"n\"=dword:00000001\r\nplain words\r\n";
  WriteBytes(path, bytes);
  ScopedSetting setting(kRegistryFileSetting, path.string());
  CApiRegModul reg;
  std::int32_t root = kHKeyLocalMachine, number = 0;
  Text key(u"A"), field(u"n"), value(u"7");
  ASSERT_TRUE(reg.SetDWord(root, key, field, value));
  EXPECT_EQ(ReadBytes(path), "REGEDIT4\r\n[HKLM\\A]\r\n\"bad\"=dword:xyz\r\n\"n\"=dword:00000007\r\nplain words\r\n");
  EXPECT_TRUE(reg.GetDWord(root, key, field, number));
  EXPECT_EQ(number, 7);
}

TEST(RegistryFileFormat, ANewSectionGoesBeforeAValueLeftOpenAtTheEnd) {
  // Behind "hex:01,\" the new key's header would be taken in as hex bytes.
  auto file = platform::RegistryFile::Parse("REGEDIT4\n[HKLM\\A\\B]\n\"x\"=hex:01,\\\n\n");
  ASSERT_TRUE(file.SetDWord(platform::RegRoot::kLocalMachine, u"A", u"n", 5));
  // Parsing the written bytes anew is the proof; the changed object could know the value although
  // the text had lost it.
  const auto again = platform::RegistryFile::Parse(file.Bytes());
  const auto* value = again.FindValue(platform::RegRoot::kLocalMachine, u"A", u"n");
  ASSERT_NE(value, nullptr) << file.Bytes();
  EXPECT_EQ(value->dword, 5u);
}

// One reg object serves all reads, so each new answer must come from a fresh look at the file. The
// steps go from an unchanged file to new content of the same size, another file moved into its
// place, and no file.
TEST(RegistryCache, AnswersFollowTheFileOnDisk) {
  if (const auto why = testing::FileStoresAreNotTheBackEnd(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  const auto path = dir / "fresh.reg";
  ScopedSetting setting(kRegistryFileSetting, path.string());
  CApiRegModul reg;
  // The result of GetDWord can be dropped because number keeps its -1 when nothing is read.
  auto read = [&] {
    std::int32_t root = kHKeyLocalMachine, number = -1;
    Text key(u"A"), field(u"n");
    reg.GetDWord(root, key, field, number);
    return number;
  };
  WriteBytes(path, "REGEDIT4\r\n[HKLM\\A]\r\n\"n\"=dword:00000001\r\n");
  EXPECT_EQ(read(), 1);
  EXPECT_EQ(read(), 1);
  WriteBytes(path, "REGEDIT4\r\n[HKLM\\A]\r\n\"n\"=dword:00000002\r\n");  // same size, same file
  EXPECT_EQ(read(), 2);
  const auto other = dir / "other.reg";
  WriteBytes(other, "REGEDIT4\r\n[HKLM\\A]\r\n\"n\"=dword:00000003\r\n");
  std::filesystem::rename(other, path);  // replaced by another file
  EXPECT_EQ(read(), 3);
  std::filesystem::remove(path);
  EXPECT_EQ(read(), -1);
}

// The minus after gone removes the value set one line earlier, and the minus before a key removes
// that key with what lies below it, so A\B\C goes along with A\B while A stays.
TEST(RegistryFileFormat, RemovalLinesActAsOnImport) {
  const std::string bytes =
      "REGEDIT4\n[HKLM\\A]\n\"keep\"=\"1\"\n\"gone\"=\"2\"\n\"gone\"=-\n[HKLM\\A\\B\\C]\n\"x\"=\"3\"\n[-HKLM\\A\\B]\n";
  const auto file = platform::RegistryFile::Parse(bytes);
  EXPECT_NE(file.FindValue(platform::RegRoot::kLocalMachine, u"A", u"keep"), nullptr);
  EXPECT_EQ(file.FindValue(platform::RegRoot::kLocalMachine, u"A", u"gone"), nullptr);
  EXPECT_FALSE(file.KeyExists(platform::RegRoot::kLocalMachine, u"A\\B"));
  EXPECT_FALSE(file.KeyExists(platform::RegRoot::kLocalMachine, u"A\\B\\C"));
  EXPECT_TRUE(file.KeyExists(platform::RegRoot::kLocalMachine, u"A"));
  EXPECT_FALSE(file.KeyExists(platform::RegRoot::kLocalMachine, u"A\\Bx"));
}

// The lookup must not stop at such a sibling, yet must not take a longer name for a sub-key
// either: AY\C does not make A exist.
TEST(RegistryFileFormat, AKeyListedOnlyThroughItsSubKeysExistsBesideLongerNamedSiblings) {
  // Sibling names that extend the key's name sort between the key and its
  // sub-keys ("A B" and "AX" before "A\\C").
  const struct {
    const char* bytes;
    const char16_t* key;
    bool exists;
  } cases[] = {
      {"REGEDIT4\n[HKLM\\S\\A B]\n[HKLM\\S\\A\\C]\n", u"S\\A", true},
      {"REGEDIT4\n[HKLM\\S\\AX]\n[HKLM\\S\\A\\C]\n", u"S\\A", true},
      {"REGEDIT4\n[HKLM\\S\\A0]\n[HKLM\\S\\A1]\n[HKLM\\S\\A\\C\\D]\n", u"S\\a", true},
      {"REGEDIT4\n[HKLM\\S\\AX]\n[HKLM\\S\\AY\\C]\n", u"S\\A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto file = platform::RegistryFile::Parse(c.bytes);
    EXPECT_EQ(file.KeyExists(platform::RegRoot::kLocalMachine, c.key), c.exists);
  }
}

}  // namespace
}  // namespace OrvaForm

namespace OrvaForm {
namespace {

// A file set to a value is written in the encoding and with the header it was
// read with; only the value's line changes.
TEST(RegistryFileFormat, AFileWrittenBackKeepsItsEncodingAndHeader) {
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and the e of the name is one.
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Cell]\r\n\"Name\"=\"Gr\xC3\xBC\xC3\x9F"
      "e\"\r\n"
      "\"Level\"=dword:00000001\r\n";
  const std::string changed = std::string(text).replace(text.find("00000001"), 8, "0000002a");
  // The byte order mark FF FE is put in front by hand. Both helpers use the encoder's optional
  // result unchecked, so the text may hold only characters the encoding has.
  const auto utf16 = [](const std::string& utf8) {
    return "\xFF\xFE" + *platform::EncodeSettingsText(FromUtf8(utf8), platform::SettingsEncoding::Utf16LittleEndian);
  };
  const auto cp1252 = [](const std::string& utf8) {
    return *platform::EncodeSettingsText(FromUtf8(utf8), platform::SettingsEncoding::Windows1252);
  };
  const struct {
    const char* title;
    // The odd size case has one byte left over after the last UTF-16 unit; it belongs to no
    // character but must come back at the end.
    std::string before, after;
    platform::RegistryEncoding encoding;
  } cases[] = {
      {"UTF-8", text, changed, platform::RegistryEncoding::kUtf8},
      {"UTF-16LE", utf16(text), utf16(changed), platform::RegistryEncoding::kUtf16LittleEndian},
      {"UTF-16LE of odd size", utf16(text) + "x", utf16(changed) + "x", platform::RegistryEncoding::kUtf16LittleEndian},
      {"Windows-1252", cp1252(text), cp1252(changed), platform::RegistryEncoding::kWindows1252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto file = platform::RegistryFile::Parse(c.before);
    EXPECT_EQ(file.Encoding(), c.encoding);
    ASSERT_TRUE(file.SetDWord(platform::RegRoot::kCurrentUser, u"Cell", u"Level", 42));
    EXPECT_EQ(file.Bytes(), c.after);
    EXPECT_EQ(file.FindValue(platform::RegRoot::kCurrentUser, u"Cell", u"Name")->text, u"Gr\u00FC\u00DFe");
  }
  // A name Windows-1252 has no byte for is not written into such a file.
  auto file = platform::RegistryFile::Parse(cp1252(text));
  EXPECT_FALSE(file.SetDWord(platform::RegRoot::kCurrentUser, u"Cell", u"\u4125", 1));
  EXPECT_EQ(file.Bytes(), cp1252(text));
}

// hex(2) and hex(7) data of a UTF-16 file is UTF-16: written back with a
// value set beside it, the texts read as before.
TEST(RegistryFileFormat, ExpandAndMultiTextsRoundTripThroughAUtf16File) {
  // Each character takes two bytes, lowest first: 25,00 is a percent sign and ac,20 the euro sign
  // U+20AC. List ends with two NULs, one for its last entry and one for the list, while Open has
  // none after b.
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Cell\\Paths]\r\n"
      "\"Home\"=hex(2):25,00,55,00,53,00,45,00,52,00,25,00,5c,00,ac,20,00,00\r\n"
      "\"List\"=hex(7):61,00,00,00,fc,00,62,00,00,00,00,00\r\n"
      "\"Open\"=hex(7):61,00,00,00,62,00\r\n";
  std::string bytes = "\xFF\xFE" +
                      *platform::EncodeSettingsText(FromUtf8(text), platform::SettingsEncoding::Utf16LittleEndian);
  const auto check = [](const platform::RegistryFile& file) {
    const auto* home = file.FindValue(platform::RegRoot::kLocalMachine, u"Cell\\Paths", u"Home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->type, platform::RegType::kExpandString);
    EXPECT_EQ(home->text, u"%USER%\\\u20AC");
    const auto* list = file.FindValue(platform::RegRoot::kLocalMachine, u"Cell\\Paths", u"List");
    // The data holds six characters: a, NUL, U+00FC, b, NUL, NUL. One closing NUL is dropped and
    // five remain. The length is given because the text would otherwise end at the first NUL.
    EXPECT_EQ(list->text, Text(u"a\0\u00FCb\0", 5));
    const auto* open = file.FindValue(platform::RegRoot::kLocalMachine, u"Cell\\Paths", u"Open");
    EXPECT_EQ(open->text, Text(u"a\0b", 3));  // terminated as the platform returns it
    // The bytes are held one per character, not two as in the file, with a NUL added at the end:
    // six bytes of data become four.
    EXPECT_EQ(open->bytes, std::string("a\0b\0", 4));
  };
  auto file = platform::RegistryFile::Parse(bytes);
  check(file);
  ASSERT_TRUE(file.SetDWord(platform::RegRoot::kLocalMachine, u"Cell\\Paths", u"Count", 2));
  EXPECT_TRUE(file.Bytes().starts_with(bytes));  // the value went to the end of its key's section
  const auto reread = platform::RegistryFile::Parse(file.Bytes());
  EXPECT_TRUE(reread.PassedOver().empty());
  check(reread);
  EXPECT_EQ(reread.FindValue(platform::RegRoot::kLocalMachine, u"Cell\\Paths", u"Count")->dword, 2u);
}

// What the store reads otherwise than written is listed with its line.
TEST(RegistryFileFormat, LinesReadDifferentlyAreNoted) {
  const auto file = platform::RegistryFile::Parse(
      "REGEDIT4\r\n[HKCU\\A]tail\r\n\"Tab\"=\"a\\tb\"\r\n\"Fine\"=\"x\" ;note\r\n\"Up\"=DWORD:1\r\n"s);
  std::vector<std::size_t> notes, passed;
  for (const auto& n : file.Notes()) notes.push_back(n.number);
  for (const auto& p : file.PassedOver()) passed.push_back(p.number);
  EXPECT_EQ(notes, (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(passed, (std::vector<std::size_t>{5}));
  // The backslash is dropped and the character after it kept, so \t gives t, not a tab.
  EXPECT_EQ(file.FindValue(platform::RegRoot::kCurrentUser, u"A", u"Tab")->text, u"atb");

  // A value taken into a continued one names the line it continues.
  const auto open = platform::RegistryFile::Parse(
      "REGEDIT4\r\n[HKCU\\A]\r\n\"Open\"=hex:01,\\\r\n\"Taken\"=\"in\"\r\n"s);
  ASSERT_EQ(open.PassedOver().size(), 1u);
  EXPECT_EQ(open.PassedOver()[0].number, 4u);
  EXPECT_NE(open.PassedOver()[0].reason.find("continued from line 3"), std::string::npos)
      << open.PassedOver()[0].reason;
}

}  // namespace
}  // namespace OrvaForm
