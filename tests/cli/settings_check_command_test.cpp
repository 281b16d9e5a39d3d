// orvaform check-registry / check-profile: every line the readers pass over,
// with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliRunner.h"

namespace {

using cli_test::RunTool;

// Binary mode keeps the "\r\n" of the samples as written on Windows too, and writes the UTF-16
// bytes unchanged. The stream is a temporary that closes at the end of its statement, so the file
// is complete before the tool opens it. The path comes back as text because the tool puts it in
// front of its output lines.
std::string WriteFile(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
  const auto path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Compares the whole of standard output, so order, wording and the closing count all matter.
// Status 0 needs every line read as written: latin.ini has no line passed over, yet its one line
// read differently gives 1.
TEST(SettingsCheckCommand, ListsThePassedOverLinesWithFileAndLine) {
  const auto dir = cli_test::TempDir();
  const std::string reg = WriteFile(dir, "mixed.reg",
                                    "REGEDIT4\r\n[HKEY_NOWHERE\\A]\r\n\"a\"=\"1\"\r\n[HKLM\\B]\r\n\"b\"=dword:xyz\r\n"
                                    "\"c\"=\"fine\"\r\n");
  const std::string ini = WriteFile(dir, "mixed.ini", "Early=1\n[Version]\nOffice=true\n[Open\n");
  const std::string clean = WriteFile(dir, "clean.ini", "[Version]\nOffice=true\n");
  const std::string plain = WriteFile(dir, "plain.reg", "[HKLM\\B]\r\n");
  std::string export16 = "\xFF\xFE";  // ASCII text as UTF-16LE
  // Writes each character as its low byte and then a zero byte, which is UTF-16LE only for ASCII.
  // A sample with other characters would need a real conversion.
  for (char c : std::string("Windows Registry Editor Version 5.00\r\n[HKLM]\r\n\"a\"=DWORD:1\r\n"))
    export16 += {c, '\0'};
  const std::string utf16 = WriteFile(dir, "export.reg", export16);
  const std::string differently =
      WriteFile(dir, "differently.reg", "REGEDIT4\r\n[HKLM\\A]tail\r\n\"a\"=\"x\\ty\"\r\n\"b\"=hex:01,02\\\r\n 03\r\n");
  const std::string bom = WriteFile(dir, "bom.reg", "\xEF\xBB\xBFREGEDIT4\r\n[HKLM\\A]\r\n");
  // The literal is split because a hex escape takes every hex digit after it: "\xDFe" would be one
  // escape. The byte FC cannot occur in UTF-8, so the report names Windows-1252.
  const std::string latin = WriteFile(dir, "latin.ini",
                                      "[Gr\xFC\xDF"
                                      "e]\r\nK=1 ;one\r\n");
  // The expected texts are built from the paths because the temporary directory is known only at
  // run time.
  const struct {
    std::vector<std::string> args;
    std::string out;
    int status;
  } cases[] = {
      {{"check-registry", reg},
       reg + ": read as UTF-8 text\n" + reg + ":2: unknown root key in \"HKEY_NOWHERE\\A\"\n" + reg +
           ":3: value of a key header that could not be read\n" + reg +
           ":5: dword value needs 1 to 8 hexadecimal digits\n" + reg + ": 3 lines passed over\n",
       1},
      {{"check-profile", ini},
       ini + ": read as UTF-8 text\n" + ini +
           ":1: read differently: key before the first section: it belongs to a "
           "section without a name\n" +
           ini + ":4: section header without \"]\"\n" + ini + ": 1 line passed over, 1 line read differently\n",
       1},
      {{"check-profile", clean}, clean + ": read as UTF-8 text\n" + clean + ": every line was read\n", 0},
      {{"check-registry", plain},
       plain + ": read as UTF-8 text\n" + plain +
           ":1: the file does not start with REGEDIT4 or the version 5.00 header, so none of it is read\n" + plain +
           ": 1 line passed over\n",
       1},
      {{"check-registry", utf16},
       utf16 + ": read as UTF-16LE with a byte-order mark text\n" + utf16 +
           ":3: type word not in lower case: the platform reads only \"dword:\" and \"hex\"\n" + utf16 +
           ": 1 line passed over\n",
       1},
      {{"check-registry", differently},
       differently + ": read as UTF-8 text\n" + differently +
           ":2: read differently: the text after \"]\" is not read\n" + differently +
           ":3: read differently: \"\\t\" is read as \"t\"\n" + differently +
           ":4: \"\\\" after a hex digit, not after \",\": the platform drops the value\n" + differently +
           ":5: line is neither a key, a value nor a comment\n" + differently +
           ": 2 lines passed over, 2 lines read differently\n",
       1},
      {{"check-registry", bom},
       bom + ": read as UTF-8 with a byte-order mark text\n" + bom +
           ":1: the file starts with a UTF-8 byte-order mark, which the platform does not import: save it without "
           "the mark or as UTF-16LE to be read\n" +
           bom + ": 1 line passed over\n",
       1},
      {{"check-profile", latin},
       latin + ": read as Windows-1252 text\n" + latin +
           ":2: read differently: \";\" does not start a comment after a value: it belongs to the value \"1 ;one\"\n" +
           latin + ": 0 lines passed over, 1 line read differently\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto run = RunTool(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
  }
  std::filesystem::remove_all(dir);
}

// A missing file gives status 2 and names the path on standard error, which keeps it apart from
// status 1 for a file that was read and had lines to report.
TEST(SettingsCheckCommand, AFileThatCannotBeReadIsUnusableInput) {
  for (const char* command : {"check-registry", "check-profile"}) {
    const auto run = RunTool({command, "/nonexistent/settings"});
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_NE(run.err.find("/nonexistent/settings"), std::string::npos) << run.err;
  }
}

}  // namespace
