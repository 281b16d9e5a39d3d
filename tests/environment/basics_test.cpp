/*
 * Checks CBasics against its two sources of answers. Queries about variables go to a TechHandler,
 * played here by a host that looks expressions up in a table, notes the calls and can be told to
 * fail. Queries about settings go through a registry file that each case writes anew, and for the
 * office version on to an INI file below the installation directory named in that registry. A last
 * test creates the classes by name. The host's table must be filled, or the registry loaded,
 * before the query is made.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/CApiRegModul.h"
#include "OrvaForm/CBasics.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

using testing::ScopedSetting;
using testing::ScratchDir;
using testing::WriteBytes;

// A host that answers reads from a table and records every call.
class TableHost : public TechHandler {
 public:
  // Looked up by exact match, so a query that differs by a single blank or letter counts as not
  // valid.
  std::map<Text, Text> answers;  // expression -> value; missing: not valid
  bool failing = false;          // every operation throws
  std::vector<Text> calls;

  void WriteVariable(TextView name, TextView value, bool& written) override {
    // Noted before the failure is thrown, so `calls` also lists attempts that failed.
    calls.push_back(u"write " + Text(name) + u"=" + Text(value));
    if (failing) throw Error(ErrorCode::HostFailure, "host failed");
    written = true;
  }
  void ReadVariable(TextView expression, Text& value, TextView, bool& valid) override {
    calls.push_back(u"read " + Text(expression));
    if (failing) throw Error(ErrorCode::HostFailure, "host failed");
    auto it = answers.find(Text(expression));
    valid = it != answers.end();
    // An unknown expression leaves the caller's `value` as it was and reports only through
    // `valid`.
    if (valid) value = it->second;
  }
  void TouchUpPoint(TextView, Text&, Text&, TextView, TextView, TextView, bool& touched) override { touched = false; }
  void VariableExists(TextView, bool& exists) override { exists = false; }
  void InsertDeclaration(TextView, std::int32_t, TextView, bool& inserted) override { inserted = false; }
  void IsInlineFormOpen(bool& open) override { open = false; }
  void NotifyHost(std::int32_t, Text&) override {}
};

// Builds the expression as CBasics sends it. The blank after the bracket belongs to it, as the
// host's table matches exactly.
Text DeclQuery(TextView name) { return u"GET_DECL_PLACE(\"" + Text(name) + u"\") "; }

class BasicsTest : public ::testing::Test {
 protected:
  std::shared_ptr<TableHost> host_ = std::make_shared<TableHost>();
  CBasics basics_;
};

TEST_F(BasicsTest, DeclarationQueriesReadTheControllersAnswer) {
  host_->answers[DeclQuery(u"XP1")] = u"  \"/R1/PROG.DAT\" ";
  host_->answers[DeclQuery(u"TOOL")] = u"\"/R1/$config.dat\"";
  host_->answers[DeclQuery(u"G")] = u"\"/R1/$GLOBAL.DAT\"";
  host_->answers[DeclQuery(u"RUN")] = u"\"/R1/Prog.src\"";

  EXPECT_EQ(basics_.DeclarationPlace(host_, u"XP1"), u"/R1/PROG.DAT");
  EXPECT_EQ(basics_.DeclarationPlace(host_, u"NONE"), u"");
  // The place decides the kind: $config.dat and $GLOBAL.DAT count as public whatever the case of
  // their letters, a .src file means a runtime value, and an ordinary .dat file or no answer is
  // neither.
  const struct {
    const char16_t* name;
    bool isPublic;
    bool runtime;
  } cases[] = {
      {u"XP1", false, false}, {u"TOOL", true, false},  {u"G", true, false},
      {u"RUN", false, true},  {u"NONE", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    EXPECT_EQ(basics_.IsPublic(host_, c.name), c.isPublic);
    EXPECT_EQ(basics_.IsRuntimeValue(host_, c.name), c.runtime);
  }
}

TEST_F(BasicsTest, IsLocalDeclaredSetsTheDataPathAndComparesExactly) {
  host_->answers[DeclQuery(u"XP1")] = u"\"/R1/PROG.SRC\"";
  EXPECT_TRUE(basics_.IsLocalDeclared(host_, u"/R1/PROG.SRC", u"XP1"));
  // The path must be written before the declaration is asked for, hence the look at the first
  // call. The next check differs from the stored place only in the case of its letters and has to
  // fail.
  EXPECT_EQ(host_->calls.front(), u"write $DATAPATH[]=\"/R1/PROG.SRC\"");
  EXPECT_FALSE(basics_.IsLocalDeclared(host_, u"/R1/prog.src", u"XP1"));
  EXPECT_FALSE(basics_.IsLocalDeclared(host_, u"/R1/PROG.SRC", u"OTHER"));
}

// The file path is turned into a module name in capitals: C:\ORC\R1\Program\prog.src is asked for
// under /R1/PROG.SRC. The last path yields no expression the host knows, so the answer is empty.
TEST_F(BasicsTest, VariableTypeAndStateAskUnderTheModuleName) {
  host_->answers[u"/R1/PROG.SRC/VARTYPE(\"XP1\") "] = u"E6POS";
  host_->answers[u"/R1/PROG.SRC/VARSTATE(\"XP1\") "] = u"#HAS_VALUE";
  EXPECT_EQ(basics_.GetVarType(host_, u"C:\\ORC\\R1\\Program\\prog.src", u"XP1"), u"E6POS");
  EXPECT_EQ(basics_.GetVarState(host_, u"C:\\ORC\\R1\\Program\\prog.src", u"XP1"), u"#HAS_VALUE");
  EXPECT_EQ(basics_.GetVarType(host_, u"C:\\ORC\\other.src", u"XP1"), u"");
}

TEST_F(BasicsTest, IntegerQueriesConvertTheAnswer) {
  host_->answers[u"$EX_AX_NUM"] = u"3";
  host_->answers[u"BIG"] = u"40000";
  host_->answers[u"WORD"] = u"none";
  EXPECT_EQ(basics_.GetExtAxNum(host_), 3);
  // 40000 is held at 32767, the largest 16-bit integer, instead of wrapping round to a negative
  // number.
  EXPECT_EQ(basics_.GetIntegerVar(host_, u"BIG"), 32767);
  EXPECT_EQ(basics_.GetIntegerVar(host_, u"WORD"), 0);
  EXPECT_EQ(basics_.GetIntegerVar(host_, u"MISSING"), 0);
}

TEST_F(BasicsTest, ActiveExternalAxesFollowTheKinematicAssignments) {
  host_->answers[u"$ET1_AX"] = u"{EXTAX_MAP: A1 #E2, A2 #NONE}";
  host_->answers[u"$ET3_AX"] = u"{EXTAX_MAP: A1 #E5, A2 #e6, A3 #E7}";  // only exact #E1..#E6
  host_->answers[u"$ET4_AX"] = u"not an aggregate #E1";
  const auto axes = basics_.GetActiveExtAxes(host_);
  ASSERT_EQ(axes.Count(), 6);
  // Position i stands for axis Ei. $ET1_AX names #E2 and $ET3_AX names #E5, which set the second
  // and fifth. The small #e6 and the #E7 out of range do not count, nor does the #E1 in a text
  // that is not an aggregate. The remaining assignments have no answer and add nothing.
  const std::int16_t expected[] = {0, 1, 0, 0, 1, 0};
  for (std::int32_t i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(axes.KeyAt(i), u"E" + FromAscii(std::to_string(i)));
    EXPECT_EQ(axes.Item(i), expected[i - 1]);
  }
}

TEST_F(BasicsTest, FailingHostsAreCaughtOrPassedOnAsEachQuerySays) {
  host_->failing = true;
  EXPECT_EQ(basics_.DeclarationPlace(host_, u"X"), u"");
  EXPECT_FALSE(basics_.IsRuntimeValue(host_, u"X"));
  EXPECT_FALSE(basics_.IsLocalDeclared(host_, u"/R1/P", u"X"));
  EXPECT_EQ(basics_.GetVarType(host_, u"p.src", u"X"), u"");
  EXPECT_EQ(basics_.GetVarState(host_, u"p.src", u"X"), u"");
  // From here on the host's error has to reach the caller, while the queries above turn it into an
  // empty text or false.
  EXPECT_THROW(basics_.IsPublic(host_, u"X"), Error);
  EXPECT_THROW(basics_.GetIntegerVar(host_, u"X"), Error);
  EXPECT_THROW(basics_.GetExtAxNum(host_), Error);
  EXPECT_THROW(basics_.GetActiveExtAxes(host_), Error);

  const TechHandlerPtr none;
  EXPECT_EQ(basics_.DeclarationPlace(none, u"X"), u"");
  // EXPECT_THROW would check only the type of the error; catching it by hand lets the code be
  // compared too.
  try {
    basics_.GetExtAxNum(none);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::ObjectRequired);
  }
}

// Settings from a registry file written for each case.
class SettingsTest : public ::testing::Test {
 protected:
  // Puts the header in front, as a file without one is not read; `body` holds only the sections.
  void UseRegistry(const std::string& body) { registry_.Load("REGEDIT4\r\n\r\n" + body); }
  static std::string Section(const std::string& root, const std::string& key, const std::string& value) {
    return "[" + root + "\\" + key + "]\r\n" + value + "\r\n";
  }
  ScratchDir dir_;
  // Declared after `dir_` because its path is made from it.
  testing::TestRegistry registry_{dir_ / "settings.reg"};
  CBasics basics_;
};

const std::string kVersionKey = "Software\\Orvatek\\Version";
const std::string kUserKey = "Software\\Orvatek\\ORVA TARO\\OCX Control's\\UserMode";
const std::string kLineoKey = "Software\\Orvatek\\ORVA TARO\\OCX Control's\\LINEO";

TEST_F(SettingsTest, InstallationDirEndsWithABackslash) {
  // The backslash is added only where it is missing. An empty value counts like an absent one and
  // gives the fixed directory.
  const struct {
    std::string value;
    const char16_t* dir;
  } cases[] = {
      {"\"InstallationDir\"=\"D:\\\\ROBOT\"", u"D:\\ROBOT\\"},
      {"\"InstallationDir\"=\"D:\\\\ROBOT\\\\\"", u"D:\\ROBOT\\"},
      {"\"InstallationDir\"=\"\"", u"C:\\VEXO\\"},
      {"\"Other\"=\"x\"", u"C:\\VEXO\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    UseRegistry(Section("HKEY_LOCAL_MACHINE", kVersionKey, c.value));
    EXPECT_EQ(basics_.InstallationDir(), c.dir);
  }
  UseRegistry("broken line\r\n");  // an unreadable store reads as no value
  EXPECT_EQ(basics_.InstallationDir(), u"C:\\VEXO\\");
}

TEST_F(SettingsTest, UserLevelAndFoldsInFolds) {
  // The first two rows mark the limit for the expert level: 0x14 is 20 and passes, 0x13 is 19 and
  // does not. Texts that are numbers are converted, "30" passing as well. Folds in folds are
  // allowed for 1 only; 2 or binary data is a no.
  const struct {
    std::string user;
    bool expert;
    std::string folds;
    bool allowed;
  } cases[] = {
      {"\"ActUserMode\"=dword:00000014", true, "\"AllowFoldsInFolds\"=dword:00000001", true},
      {"\"ActUserMode\"=dword:00000013", false, "\"AllowFoldsInFolds\"=dword:00000002", false},
      {"\"ActUserMode\"=\"30\"", true, "\"AllowFoldsInFolds\"=\"1\"", true},
      {"\"ActUserMode\"=\"expert\"", false, "\"AllowFoldsInFolds\"=hex:01", false},
      {"\"Other\"=dword:00000063", false, "\"Other\"=dword:00000001", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + " " + c.folds);
    UseRegistry(Section("HKEY_CURRENT_USER", kUserKey, c.user) + Section("HKEY_LOCAL_MACHINE", kLineoKey, c.folds));
    EXPECT_EQ(basics_.ExpertLevel(), c.expert);
    EXPECT_EQ(basics_.AllowFoldsInFolds(), c.allowed);
  }
}

TEST_F(SettingsTest, OfficeVersionReadsTheHardwareIni) {
  const auto install = dir_ / "install";
  std::string dir = install.string() + "/";
  std::string escaped;
  // A registry file writes each backslash of a text twice, so a Windows path has to be doubled
  // before it goes between the quotes.
  for (char c : dir) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  UseRegistry(Section("HKEY_LOCAL_MACHINE", kVersionKey, "\"InstallationDir\"=\"" + escaped + "\""));

  // No value in `ini` means that no file is written at all. TRUEXYZ is cut to TRUEX, which still
  // differs from TRUE; a buffer of only four characters would wrongly make them equal.
  const struct {
    std::optional<std::string> ini;
    bool office;
  } cases[] = {
      {"[Version]\r\nOffice=true\r\n", true},
      {"[version]\r\noffice = TRUE \r\n", true},
      {"[Version]\r\nOffice=TRUE1\r\n", false},    // five characters fit the buffer and differ
      {"[Version]\r\nOffice=TRUEXYZ\r\n", false},  // cut to five
      {"[Version]\r\nOffice=\r\n", false},
      {"[Version\r\n", false},  // malformed: no answer
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini.value_or("(no file)"));
    // Removes the file of the case before, which would otherwise answer for the case without one.
    std::filesystem::remove_all(install);
    if (c.ini) WriteBytes(install / "RIROZOD" / "INIT" / "hw_inf.ini", *c.ini);
    EXPECT_EQ(basics_.OfficeVersion(), c.office);
  }
}

}  // namespace
}  // namespace OrvaForm

namespace OrvaForm {
namespace {

// Names are matched without regard to case, and SharedBasics() has to hand out the same object
// each time.
TEST(EnvironmentClassesTest, CreatableByName) {
  EXPECT_EQ(CreateObject(u"OrvaForm.CBasics")->TypeName(), u"CBasics");
  EXPECT_EQ(CreateObject(u"orvaform.capiregmodul")->TypeName(), u"CApiRegModul");
  EXPECT_EQ(SharedBasics(), SharedBasics());
}

}  // namespace
}  // namespace OrvaForm
