#include <gtest/gtest.h>

#include "OrvaForm/CBasics.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "ProgramFixture.h"
#include "simulator/VirtualHost.h"

namespace OrvaForm {
namespace {

using testing::ProgramCopy;
using testing::WriteBytes;

// The cell is created here and handed to the host, so a test can look into it without going
// through the host. The order of the members matters: host_ takes cell_, and the constructor body
// needs both copy_ and host_.
class VirtualHostTest : public ::testing::Test {
 protected:
  VirtualHostTest() { host_->OpenProgramDirectory(copy_.Root()); }

  struct Answer {
    bool valid;
    Text value;
  };
  // The answer starts as false and "(unset)", so a true must come from the host, and a value left
  // alone on failure can be told from an empty one.
  Answer Read(TextView expression) {
    Answer a{false, u"(unset)"};
    host_->ReadVariable(expression, a.value, u"", a.valid);
    return a;
  }
  bool Write(TextView name, TextView value) {
    bool written = false;
    host_->WriteVariable(name, value, written);
    return written;
  }
  bool Exists(TextView name) {
    bool exists = false;
    host_->VariableExists(name, exists);
    return exists;
  }
  // Passes 2 as the second argument, the value with which a declaration is accepted; the same call
  // with 1 is expected to throw.
  bool Insert(TextView file, TextView line) {
    bool inserted = false;
    host_->InsertDeclaration(file, 2, line, inserted);
    return inserted;
  }

  ProgramCopy copy_;
  std::shared_ptr<VirtualCell> cell_ = std::make_shared<VirtualCell>();
  std::shared_ptr<VirtualHost> host_ = std::make_shared<VirtualHost>(cell_);
};

TEST_F(VirtualHostTest, ReadsNamesFunctionsAndModulePaths) {
  ASSERT_TRUE(Write(u"$DATAPATH[]", u"\"/R1/PROG.SRC\""));
  const struct {
    const char16_t* expression;
    bool valid;
    const char16_t* value;
  } cases[] = {
      {u"$EX_AX_NUM", true, u"2"},
      {u"TOOL_INDEX", true, u"1"},
      {u"COUNT", true, u"0"},  // the data path's module
      {u"/R1/OTHER/COUNT", true, u"7"},
      {u"C:\\ORC\\R1\\Program\\other.src/COUNT", true, u"7"},
      {u"/R1/PROG/XP1", true, u"{X 10.5,Y 20,Z 30,A 0,B 0,C 0,E1 0,E2 0}"},
      {u"EXTAX_TOL[1]", true, u"0.1"},
      {u"/COUNT", false, u"(unset)"},  // no global COUNT
      {u"NOBODY", false, u"(unset)"},
      {u"GET_DECL_PLACE(\"TOOL_INDEX\") ", true, u"\"/R1/$CONFIG.DAT\""},
      {u"GET_DECL_PLACE(\"CELL_READY\") ", true, u"\"/R1/$GLOBAL.DAT\""},
      {u"GET_DECL_PLACE(\"XP1\") ", true, u"\"/R1/PROG.SRC\""},  // reported as the data path
      {u"GET_DECL_PLACE(\"/R1/OTHER/COUNT\") ", true, u"\"/R1/OTHER.DAT\""},
      {u"GET_DECL_PLACE(\"NOBODY\") ", false, u"(unset)"},
      {u"/R1/PROG.SRC/VARTYPE(\"XP1\") ", true, u"E6POS"},
      {u"/R1/PROG.SRC/VARSTATE(\"LOOPS\") ", true, u"#NO_VALUE"},
      {u"/R1/PROG.SRC/VARSTATE(\"LIMIT\") ", true, u"#HAS_VALUE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.expression));
    const Answer a = Read(c.expression);
    EXPECT_EQ(a.valid, c.valid);
    EXPECT_EQ(a.value, c.value);
  }
}

TEST_F(VirtualHostTest, EnvironmentQueriesAnswerFromTheProgramDirectory) {
  const CBasics basics;
  const TechHandlerPtr host = host_;
  EXPECT_TRUE(basics.IsPublic(host, u"TOOL_INDEX"));
  EXPECT_TRUE(basics.IsPublic(host, u"CELL_READY"));
  EXPECT_FALSE(basics.IsPublic(host, u"SPEED"));  // global, but of PROG.DAT
  EXPECT_EQ(basics.DeclarationPlace(host, u"SPEED"), u"/R1/PROG.DAT");

  const Text program = u"C:\\ORC\\R1\\Program\\prog.src";
  const Text module = SharedTools()->GetVexoName(program);  // "/R1/PROG.SRC"
  EXPECT_TRUE(basics.IsLocalDeclared(host, module, u"XP1"));
  EXPECT_FALSE(basics.IsLocalDeclared(host, module, u"TOOL_INDEX"));
  EXPECT_TRUE(basics.IsRuntimeValue(host, u"I"));  // declared in the source
  EXPECT_FALSE(basics.IsLocalDeclared(host, u"/R1/OTHER.SRC", u"XP1"));
  EXPECT_FALSE(basics.IsRuntimeValue(host, u"TOOL_INDEX"));

  EXPECT_EQ(basics.GetVarType(host, program, u"XP2"), u"E6POS");
  EXPECT_EQ(basics.GetVarState(host, program, u"PENDING"), u"#NO_VALUE");
  EXPECT_EQ(basics.GetExtAxNum(host), 2);
  EXPECT_EQ(basics.GetIntegerVar(host, u"/R1/OTHER/COUNT"), 7);
  const auto axes = basics.GetActiveExtAxes(host);
  EXPECT_EQ(axes.Item(u"E1"), 1);
  EXPECT_EQ(axes.Item(u"E2"), 1);
  EXPECT_EQ(axes.Item(u"E3"), 0);
}

// Both variables are written through the host, once with the source name /R1/PROG.SRC and once
// with the bare module name, and both end up in prog.dat. The expected text is the old file with
// two replacements, so any other changed byte fails the test.
TEST_F(VirtualHostTest, WrittenDataFileVariablesKeepTheirValueInTheFile) {
  std::string expected = copy_.Read("R1/Program/prog.dat");
  ASSERT_TRUE(Write(u"/R1/PROG.SRC/COUNT", u"12"));
  // Replaces the seven characters of "COUNT=0" by the eight of "COUNT=12", so the rest of the file
  // moves by one.
  expected.replace(expected.find("COUNT=0"), 7, "COUNT=12");
  ASSERT_TRUE(Write(u"/R1/PROG/XP2", u"{X 5, Y 6}"));
  const std::string oldPoint = "{X 1, Y 2, Z 3, A 0, B 0, C 0, E1 0, E2 0}";
  // The written aggregate takes the place of the old one as a whole; components it does not name,
  // such as Z, are not carried over.
  expected.replace(expected.find(oldPoint), oldPoint.size(), "{X 5, Y 6}");
  EXPECT_EQ(copy_.Read("R1/Program/prog.dat"), expected);
  EXPECT_EQ(cell_->Value(u"/R1/PROG", u"COUNT"), u"12");

  // A reopened directory reads the values back.
  auto again = std::make_shared<VirtualHost>();
  again->OpenProgramDirectory(copy_.Root());
  EXPECT_EQ(again->Cell()->Value(u"/R1/PROG", u"COUNT"), u"12");

  // Variables of the cell alone and of source files leave the files alone.
  const auto before = copy_.Snapshot();
  EXPECT_TRUE(Write(u"$SPEED_SCALE", u"50"));
  EXPECT_TRUE(Write(u"/R1/PROG.SRC/I", u"3"));
  EXPECT_EQ(copy_.Snapshot(), before);
}

TEST_F(VirtualHostTest, RefusedWritesAnswerFalseAndTouchNothing) {
  const auto before = copy_.Snapshot();
  EXPECT_FALSE(Write(u"/R1/PROG/COUNT", u"abc"));  // not an INT
  EXPECT_FALSE(Write(u"/R1/PROG/XP1", u"no aggregate"));
  EXPECT_FALSE(Write(u"$EX_AX_NUM", u"3"));  // write-protected
  EXPECT_FALSE(Write(u"NOBODY", u"1"));
  EXPECT_EQ(copy_.Snapshot(), before);
  EXPECT_EQ(cell_->Value(u"/R1/PROG", u"COUNT"), u"0");

  // A value the file cannot hold is refused by the file and the cell keeps its value.
  EXPECT_THROW(Write(u"/R1/PROG/NAME[]", u"\"a;b\""), Error);
  EXPECT_EQ(cell_->Value(u"/R1/PROG", u"NAME[]"), u"\"first;not a comment\"");
  EXPECT_EQ(copy_.Snapshot(), before);
}

// A declaration goes into the file and the cell in one call. Given the source path prog.src, the
// line lands in prog.dat, directly before the closing ENDDAT, with a CRLF of its own.
TEST_F(VirtualHostTest, InsertDeclarationAddsToTheDataFileAndTheCell) {
  // Makes sure that the name is new, so its presence further down is due to the insertion.
  EXPECT_FALSE(Exists(u"/R1/PROG.SRC/MXP1"));
  std::string expected = copy_.Read("R1/Program/prog.dat");
  ASSERT_TRUE(Insert(u"C:\\ORC\\R1\\Program\\prog.src", u"DECL E6POS MXP1={X 10, Y 20}"));
  // rfind takes the last ENDDAT, so the same word earlier in the file could not shift the expected
  // place.
  expected.insert(expected.rfind("ENDDAT"), "DECL E6POS MXP1={X 10, Y 20}\r\n");
  EXPECT_EQ(copy_.Read("R1/Program/prog.dat"), expected);
  EXPECT_TRUE(Exists(u"/R1/PROG.SRC/MXP1"));
  EXPECT_EQ(Read(u"/R1/PROG/MXP1").value, u"{X 10, Y 20}");

  // Declared already: no second line.
  EXPECT_FALSE(Insert(u"/R1/PROG.DAT", u"DECL E6POS MXP1={X 1}"));
  EXPECT_FALSE(Insert(u"/R1/PROG.DAT", u"DECL INT TOOL_INDEX=3"));  // a global of that name
  EXPECT_EQ(copy_.Read("R1/Program/prog.dat"), expected);
}

TEST_F(VirtualHostTest, InsertDeclarationRefusesBadFilesAndLinesWithoutTouchingAnything) {
  const auto before = copy_.Snapshot();
  const struct {
    const char16_t* file;
    const char16_t* line;
  } cases[] = {
      {u"../outside.dat", u"DECL INT Z=1"},
      {u"R1/../../outside.dat", u"DECL INT Z=1"},
      {u"/etc/passwd", u"DECL INT Z=1"},
      {u"/R1/NOPE.DAT", u"DECL INT Z=1"},
      {u"/R1/PROG.DAT", u"DECL INT Z=abc"},  // the cell refuses the value
      {u"/R1/PROG.DAT", u"DECL INT Z=1\r\nDECL INT Y=2"},
      {u"/R1/PROG.DAT", u"PTP HOME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.file) + " " + ToUtf8(c.line));
    EXPECT_THROW(Insert(c.file, c.line), Error);
    EXPECT_FALSE(Exists(u"/R1/PROG/Z"));
  }
  bool inserted = true;
  EXPECT_THROW(host_->InsertDeclaration(u"/R1/PROG.DAT", 1, u"DECL INT Z=1", inserted), Error);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(copy_.Snapshot(), before);

  VirtualHost withoutDirectory;
  EXPECT_THROW(withoutDirectory.InsertDeclaration(u"/R1/PROG.DAT", 2, u"DECL INT Z=1", inserted), Error);
}

TEST_F(VirtualHostTest, OpeningABrokenDirectoryKeepsTheOldOne) {
  ProgramCopy broken;
  WriteBytes(broken.File("R1/Program/prog.dat"), "DEFDAT PROG\r\nDECL INT COUNT=abc\r\nENDDAT\r\n");
  try {
    host_->OpenProgramDirectory(broken.Root());
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::ParseError);
    EXPECT_NE(std::string(e.what()).find("R1/Program/prog.dat:2:"), std::string::npos) << e.what();
  }
  EXPECT_EQ(cell_->Value(u"/R1/PROG", u"COUNT"), u"0");
  EXPECT_EQ(host_->Programs()->Root(), std::filesystem::canonical(copy_.Root()));

  // Opening another directory removes the variables of the first.
  ProgramCopy other;
  // Without other.dat the second directory does not define OTHER, so a COUNT still found there
  // could only be left over from the first.
  std::filesystem::remove(other.File("R1/Program/other.dat"));
  host_->OpenProgramDirectory(other.Root());
  EXPECT_FALSE(Exists(u"/R1/OTHER/COUNT"));
  EXPECT_TRUE(Exists(u"/R1/PROG/COUNT"));
}

// A host that runs for weeks gets a notification with every touch-up: it
// keeps only the latest.
TEST_F(VirtualHostTest, NotificationsKeepTheLatestUpToTheirLimit) {
  EXPECT_EQ(host_->NotificationLimit(), 1000u);
  Text answer;
  host_->NotificationLimit(3);
  for (std::int32_t code = 1; code <= 5; ++code) host_->NotifyHost(code, answer);
  EXPECT_EQ(host_->Notifications(), (std::vector<std::int32_t>{3, 4, 5}));
  host_->NotificationLimit(1);
  EXPECT_EQ(host_->Notifications(), std::vector<std::int32_t>{5});
  host_->NotificationLimit(0);
  host_->NotifyHost(6, answer);
  EXPECT_TRUE(host_->Notifications().empty());
}

TEST_F(VirtualHostTest, FlagsNotificationsTouchUpAndFailures) {
  bool open = true;
  host_->IsInlineFormOpen(open);
  EXPECT_FALSE(open);
  host_->SetInlineFormOpen(true);
  host_->IsInlineFormOpen(open);
  EXPECT_TRUE(open);

  Text answer = u"kept";
  host_->NotifyHost(8, answer);
  EXPECT_EQ(host_->Notifications(), std::vector<std::int32_t>{8});
  EXPECT_EQ(answer, u"kept");

  Text newPosition, oldPosition;
  bool touched = false;
  host_->TouchUpPoint(u"/R1/PROG/XP1", newPosition, oldPosition, u"$TOOL", u"$BASE", u"#ARM_TOOL", touched);
  EXPECT_TRUE(touched);
  EXPECT_EQ(oldPosition, u"{X 10.5,Y 20,Z 30,A 0,B 0,C 0,E1 0,E2 0}");
  EXPECT_EQ(newPosition, cell_->Value(u"", u"$POS_ACT"));
  EXPECT_NE(copy_.Read("R1/Program/prog.dat").find("DECL E6POS XP1=" + ToUtf8(newPosition) + "\r\n"),
            std::string::npos);
  host_->TouchUpPoint(u"/R1/PROG/NOPOINT", newPosition, oldPosition, u"", u"", u"", touched);
  EXPECT_FALSE(touched);

  host_->FailOperations(true);
  bool flag = false;
  Text value;
  try {
    host_->ReadVariable(u"$EX_AX_NUM", value, u"", flag);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::HostFailure);
  }
  EXPECT_THROW(host_->WriteVariable(u"$SPEED_SCALE", u"1", flag), Error);
  EXPECT_THROW(host_->VariableExists(u"X", flag), Error);
  EXPECT_THROW(host_->IsInlineFormOpen(flag), Error);
  EXPECT_EQ(CBasics().DeclarationPlace(host_, u"TOOL_INDEX"), u"");  // caught by the query
  EXPECT_THROW(CBasics().GetExtAxNum(host_), Error);                 // passed on
}

}  // namespace
}  // namespace OrvaForm
