/*
 * Opens a copied program tree with ProgramDirectory, looks up files and declarations in it, and
 * writes single declarations and values back to disk. A file goes by its place or path, a variable
 * by its module and name, and the writing tests use the same addresses as the reading ones. Writes
 * are checked byte for byte against the text read beforehand, refusals against a snapshot of the
 * tree. Tests that change files work on their own ProgramCopy.
 */
#include <gtest/gtest.h>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/Error.h"
#include "ProgramFixture.h"
#include "simulator/ProgramDirectory.h"

namespace OrvaForm {
namespace {

using testing::ProgramCopy;
using testing::WriteBytes;

TEST(ProgramDirectoryTest, ReadsFilesAsEditorsWriteThem) {
  ProgramCopy copy;
  const auto dir = ProgramDirectory::Open(copy.Root());
  ASSERT_EQ(dir.Files().size(), 5u);

  const ProgramFile* prog = dir.FindFile(u"/R1/PROG.DAT");
  ASSERT_NE(prog, nullptr);
  // The path on disk keeps its folders and case, while the module name drops the Program folder
  // and the extension and is put in capitals: R1/Program/prog.dat becomes /R1/PROG.
  EXPECT_EQ(prog->relative, u"R1/Program/prog.dat");
  EXPECT_EQ(prog->module, u"/R1/PROG");
  EXPECT_TRUE(prog->isPublic);
  EXPECT_EQ(prog->listName, u"PROG");

  const struct {
    // Where the lookup starts. An empty module reaches global variables but not those of a module;
    // a module reaches its own and the global ones, which is how CELL_READY is found from /R1/PROG
    // though $GLOBAL.DAT declares it.
    const char16_t* module;
    const char16_t* name;
    const char16_t* type;
    const char16_t* value;
    bool global;
    const char16_t* place;
  } cases[] = {
      {u"/R1/PROG", u"XP1", u"E6POS", u"{X 10.5,Y 20,Z 30,A 0,B 0,C 0,E1 0,E2 0}", false, u"/R1/PROG.DAT"},
      {u"/R1/PROG", u"xp2", u"E6POS", u"{X 1, Y 2, Z 3, A 0, B 0, C 0, E1 0, E2 0}", false, u"/R1/PROG.DAT"},
      {u"/R1/PROG", u"COUNT", u"INT", u"0", false, u"/R1/PROG.DAT"},  // no blank after the comma
      {u"/R1/PROG", u"LIMIT", u"INT", u"5", false, u"/R1/PROG.DAT"},
      {u"/R1/PROG", u"LOOPS", u"INT", u"", false, u"/R1/PROG.DAT"},  // blank after the comma
      {u"/R1/PROG", u"STEPS", u"INT", u"3", false, u"/R1/PROG.DAT"},
      {u"/R1/PROG", u"NAME[]", u"CHAR", u"\"first;not a comment\"", false, u"/R1/PROG.DAT"},
      {u"/R1/PROG", u"FP1", u"MOVEFRAMES", u"{TOOL_INDEX 1,BASE_INDEX 0,IPO_MODE #ARM_TOOL}", false, u"/R1/PROG.DAT"},
      {u"", u"SPEED", u"REAL", u"1.5", true, u"/R1/PROG.DAT"},  // GLOBAL in a public list
      {u"/R1/OTHER", u"COUNT", u"INT", u"7", false, u"/R1/OTHER.DAT"},
      {u"/R1/PROG.SRC", u"I", u"INT", u"", false, u"/R1/PROG.SRC"},
      {u"", u"TOOL_INDEX", u"INT", u"1", true, u"/R1/$CONFIG.DAT"},
      {u"", u"EXTAX_TOL[1]", u"REAL", u"0.1", true, u"/R1/$CONFIG.DAT"},
      {u"", u"EXTAX_TOL[6]", u"REAL", u"", true, u"/R1/$CONFIG.DAT"},
      {u"/R1/PROG", u"CELL_READY", u"BOOL", u"TRUE", true, u"/R1/$GLOBAL.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.module) + " " + ToUtf8(c.name));
    const ProgramFile* file = nullptr;
    const ProgramDeclaration* d = dir.Find(c.module, c.name, &file);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, c.type);
    EXPECT_EQ(d->value, c.value);
    EXPECT_EQ(d->hasValue, *c.value != u'\0');
    EXPECT_EQ(d->global, c.global);
    EXPECT_EQ(file->place, c.place);
  }
  EXPECT_EQ(dir.Find(u"", u"XP1"), nullptr);              // module variables need their module
  EXPECT_EQ(dir.Find(u"/R1/PROG", u"GRIPPER"), nullptr);  // signals are no variables
  // EXTAX_TOL[6] above is found without a value, so an element need not be assigned to be found,
  // but index 7 gives null.
  EXPECT_EQ(dir.Find(u"/R1/PROG", u"EXTAX_TOL[7]"), nullptr);
}

// All five spellings lead to one data file: case, slash direction, a leading C:\ORC or ORC: and a
// left out Program folder make no difference. Even the path of PROG.SRC answers with PROG.DAT.
TEST(ProgramDirectoryTest, FindFileTakesPlacesPathsAndProgramFiles) {
  ProgramCopy copy;
  const auto dir = ProgramDirectory::Open(copy.Root());
  for (const char16_t* name : {u"/R1/PROG.DAT", u"/r1/prog", u"R1/Program/prog.dat", u"C:\\ORC\\R1\\Program\\PROG.SRC",
                               u"ORC:\\R1\\PROG.DAT"}) {
    SCOPED_TRACE(ToUtf8(name));
    const ProgramFile* f = dir.FindFile(name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->place, u"/R1/PROG.DAT");
  }
  EXPECT_EQ(dir.FindFile(u"/R1/NOPE.DAT"), nullptr);
  EXPECT_EQ(dir.FindFile(u"/PROG.DAT"), nullptr);
  // A path that climbs out of the root throws instead of giving null, so a caller can tell it from
  // a file that is just not there.
  EXPECT_THROW(dir.FindFile(u"R1/../../outside.dat"), Error);
}

// ParseFile works on text alone, so no tree is needed; the name passed in appears in the message.
// Lines count from 1, and a missing ENDDAT is reported at the last line of the text.
TEST(ProgramDirectoryTest, MalformedFilesNameTheFileAndLine) {
  const struct {
    const char* text;
    std::string where;
  } cases[] = {
      {"DECL INT A=1\r\n", "x.dat:1:"},                    // no DEFDAT
      {"@EDIT open\r\nDEFDAT\r\nENDDAT\r\n", "x.dat:2:"},  // no name
      {"DEFDAT X PRIVATE\r\nENDDAT\r\n", "x.dat:1:"},
      {"DEFDAT X\r\nDECL INT A=1\r\n", "x.dat:2:"},            // no ENDDAT
      {"DEFDAT X\r\nENDDAT\r\nDECL INT A=1\r\n", "x.dat:3:"},  // after ENDDAT
      {"DEFDAT X\r\nDEFDAT Y\r\nENDDAT\r\n", "x.dat:2:"},
      {"DEFDAT X\r\n@REVISION 1\r\nENDDAT\r\n", "x.dat:2:"},
      {"DEFDAT X\r\nDECL INT\r\nENDDAT\r\n", "x.dat:2:"},  // no name
      {"DEFDAT X\r\nDECL INT A=\r\nENDDAT\r\n", "x.dat:2:"},
      {"DEFDAT X\r\nDECL INT A B\r\nENDDAT\r\n", "x.dat:2:"},
      {"DEFDAT X\r\n\r\nDECL E6POS P={X 1,Y 2\r\nENDDAT\r\n", "x.dat:3:"},  // unclosed brace
      {"DEFDAT X\r\nDECL E6POS P={X 1}}\r\nENDDAT\r\n", "x.dat:2:"},
      {"DEFDAT X\r\nDECL CHAR S[4]\r\nS[]=\"ab\r\nENDDAT\r\n", "x.dat:3:"},  // unclosed quote
      {"DEFDAT X\r\nDECL CHAR S[4\r\nENDDAT\r\n", "x.dat:2:"},
      {"DEFDAT X\r\nPTP HOME\r\nENDDAT\r\n", "x.dat:2:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ProgramDirectory::ParseFile(c.text, u"x.dat");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::ParseError);
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
  }
  // Source files are code: only their declaration lines are checked.
  EXPECT_NO_THROW(ProgramDirectory::ParseFile("DEF P()\r\nPTP HOME\r\nEND\r\n", u"p.src"));
  // PTP HOME fails in x.dat above but passes in p.src, while a declaration without a name fails in
  // both.
  EXPECT_THROW(ProgramDirectory::ParseFile("DEF P()\r\nDECL INT\r\nEND\r\n", u"p.src"), Error);
}

TEST(ProgramDirectoryTest, ABrokenFileOrADoubleDeclarationStopsTheOpen) {
  const struct {
    std::string file;
    std::string text;
    std::string where;
  } cases[] = {
      {"R1/Program/bad.dat", "DEFDAT BAD\r\nDECL INT A=(1\r\nENDDAT\r\n", "R1/Program/bad.dat:2:"},
      {"R1/Program/twice.dat", "DEFDAT TWICE\r\nDECL INT A=1\r\nDECL INT a=2\r\nENDDAT\r\n", "R1/Program/twice.dat:3:"},
      {"R1/Other/prog.dat", "DEFDAT PROG\r\nENDDAT\r\n", "prog.dat:1:"},  // a second module PROG
      {"R1/Program/dup.dat", "DEFDAT DUP\r\nDECL GLOBAL INT TOOL_INDEX=2\r\nENDDAT\r\n",
       "R1/Program/dup.dat:2"},  // both places named
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ProgramCopy copy;
    WriteBytes(copy.File(c.file), c.text);
    // Taken after the bad file is written, so the comparison shows what Open itself did.
    const auto before = copy.Snapshot();
    try {
      ProgramDirectory::Open(copy.Root());
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::ParseError);
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
    EXPECT_EQ(copy.Snapshot(), before);
  }
  EXPECT_THROW(ProgramDirectory::Open("/nonexistent/programs"), Error);
}

// A new declaration goes on its own line right before ENDDAT and takes the line ending the file
// already uses.
TEST(ProgramDirectoryTest, InsertDeclarationKeepsEveryOtherByte) {
  ProgramCopy copy;
  auto dir = ProgramDirectory::Open(copy.Root());
  const std::string before = copy.Read("R1/Program/prog.dat");
  dir.InsertDeclaration(u"/R1/PROG.DAT", u"DECL E6POS XP3={X 1, Y 2}");
  std::string expected = before;
  expected.insert(expected.rfind("ENDDAT"), "DECL E6POS XP3={X 1, Y 2}\r\n");
  EXPECT_EQ(copy.Read("R1/Program/prog.dat"), expected);
  EXPECT_NE(dir.Find(u"/R1/PROG", u"XP3"), nullptr);

  // A file with line feeds keeps them.
  dir.InsertDeclaration(u"R1/Program/other.dat", u"DECL INT N=1");
  EXPECT_EQ(copy.Read("R1/Program/other.dat"),
            "DEFDAT OTHER\n; written on a machine with line feeds\nDECL INT COUNT=7\nDECL INT N=1\nENDDAT\n");
  EXPECT_EQ(testing::ListFiles(copy.Root()).size(), 5u);  // no temporary file left
}

// Covers a value replaced, a value given to a variable that had none, and a quoted text. The same
// edits are made on the bytes read before, so a change anywhere else in the file fails the
// comparison.
TEST(ProgramDirectoryTest, WriteValueReplacesOnlyTheValue) {
  ProgramCopy copy;
  auto dir = ProgramDirectory::Open(copy.Root());
  std::string expected = copy.Read("R1/Program/prog.dat");
  dir.WriteValue(u"/R1/PROG.DAT", u"limit", u"42");
  expected.replace(expected.find("LIMIT=5"), 7, "LIMIT=42");
  dir.WriteValue(u"/R1/PROG.DAT", u"LOOPS", u"9");
  // LOOPS has no value and stands before a comma, so =9 goes between the name and the comma and
  // the rest of the line stays.
  expected.replace(expected.find("LOOPS,"), 6, "LOOPS=9,");
  dir.WriteValue(u"/R1/PROG.DAT", u"NAME[]", u"\"second\"");
  expected.replace(expected.find("\"first;not a comment\""), 21, "\"second\"");
  EXPECT_EQ(copy.Read("R1/Program/prog.dat"), expected);

  std::string config = copy.Read("R1/System/$config.dat");
  dir.WriteValue(u"/R1/$CONFIG.DAT", u"EXTAX_TOL[2]", u"0.25");
  dir.WriteValue(u"/R1/$CONFIG.DAT", u"EXTAX_TOL[1]", u"0.3");
  // Element 2 has no assignment line yet, so it gets one, placed ahead of the line for element 1.
  // The 18 counts the old line with its line ending.
  config.replace(config.find("EXTAX_TOL[1]=0.1\r\n"), 18, "EXTAX_TOL[2]=0.25\r\nEXTAX_TOL[1]=0.3\r\n");
  EXPECT_EQ(copy.Read("R1/System/$config.dat"), config);
  EXPECT_EQ(dir.Find(u"", u"EXTAX_TOL[2]")->value, u"0.25");
}

TEST(ProgramDirectoryTest, RefusedWritesTouchNothing) {
  ProgramCopy copy;
  auto dir = ProgramDirectory::Open(copy.Root());
  const auto before = copy.Snapshot();
  const char16_t* files[] = {u"../outside.dat",    u"/etc/passwd",  u"R1/../../x.dat",
                             u"C:\\..\\..\\x.dat", u"/R1/NOPE.DAT", u""};
  for (const char16_t* file : files) {
    SCOPED_TRACE(ToUtf8(file));
    EXPECT_THROW(dir.InsertDeclaration(file, u"DECL INT Z=1"), Error);
    EXPECT_THROW(dir.WriteValue(file, u"COUNT", u"1"), Error);
  }
  // In turn: no declaration, a second line behind a line break, no name, a name the module already
  // has, and an open brace.
  const char16_t* lines[] = {u"PTP HOME", u"DECL INT Z=1\r\nENDDAT", u"DECL INT", u"DECL INT COUNT=1",
                             u"DECL E6POS P={X 1"};
  for (const char16_t* line : lines) {
    SCOPED_TRACE(ToUtf8(line));
    EXPECT_THROW(dir.InsertDeclaration(u"/R1/PROG.DAT", line), Error);
  }
  // A value is put into an existing line, so a line break would let it end the list early, a
  // semicolon would turn what follows into a comment, and an open brace would leave the file
  // unreadable.
  EXPECT_THROW(dir.WriteValue(u"/R1/PROG.DAT", u"COUNT", u"1\r\nENDDAT"), Error);
  EXPECT_THROW(dir.WriteValue(u"/R1/PROG.DAT", u"COUNT", u"1 ;x"), Error);
  EXPECT_THROW(dir.WriteValue(u"/R1/PROG.DAT", u"COUNT", u"{"), Error);
  EXPECT_THROW(dir.WriteValue(u"/R1/PROG.DAT", u"NOBODY", u"1"), Error);
  EXPECT_EQ(copy.Snapshot(), before);
  EXPECT_EQ(dir.Find(u"/R1/PROG", u"COUNT")->value, u"0");
}

TEST(ProgramDirectoryTest, LinksOutOfTheDirectoryAreNeitherReadNorWritten) {
  ProgramCopy copy;
  const auto outside = copy.Scratch() / "outside.dat";
  WriteBytes(outside, "DEFDAT OUTSIDE\r\nDECL INT SECRET=1\r\nENDDAT\r\n");
  std::error_code linkError;
  std::filesystem::create_symlink(outside, copy.File("R1/Program/outside.dat"), linkError);
  if (linkError) GTEST_SKIP() << "no symbolic link can be made here: " << linkError.message();
  auto dir = ProgramDirectory::Open(copy.Root());
  EXPECT_EQ(dir.FindFile(u"/R1/OUTSIDE.DAT"), nullptr);

  // A file replaced by a link after the open is refused as well.
  std::filesystem::remove(copy.File("R1/Program/other.dat"));
  std::filesystem::create_symlink(outside, copy.File("R1/Program/other.dat"));
  // dir still lists OTHER from the open, so this refusal depends on a check of the path at the
  // time of the write.
  EXPECT_THROW(dir.InsertDeclaration(u"/R1/OTHER.DAT", u"DECL INT N=1"), Error);
  EXPECT_EQ(testing::ReadBytes(outside), "DEFDAT OUTSIDE\r\nDECL INT SECRET=1\r\nENDDAT\r\n");
}

}  // namespace
}  // namespace OrvaForm
