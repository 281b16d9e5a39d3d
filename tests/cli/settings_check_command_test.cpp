// orvaform check-registry / check-profile: every line the readers pass over,
// with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliRunner.h"

namespace {

using cli_test::RunTool;

// Binary mode keeps the line ends as given, so "\r\n" does not grow on Windows. The stream is a
// temporary that closes at the end of its statement, so the file is complete before the tool reads
// it.
std::string WriteFile(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
  const auto path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(SettingsCheckCommand, ListsThePassedOverLinesWithFileAndLine) {
  const auto dir = cli_test::TempDir();
  const std::string reg = WriteFile(dir, "mixed.reg",
                                    "REGEDIT4\r\n[HKEY_NOWHERE\\A]\r\n\"a\"=\"1\"\r\n[HKLM\\B]\r\n\"b\"=dword:xyz\r\n"
                                    "\"c\"=\"fine\"\r\n");
  const std::string ini = WriteFile(dir, "mixed.ini", "Early=1\n[Version]\nOffice=true\n[Open\n");
  const std::string clean = WriteFile(dir, "clean.ini", "[Version]\nOffice=true\n");
  // The only line would be a good key header, but without the opening header line the file counts
  // as unread. The total then has to say "1 line", not "1 lines".
  const std::string plain = WriteFile(dir, "plain.reg", "[HKLM\\B]\r\n");
  const struct {
    std::vector<std::string> args;
    std::string out;
    int status;
  } cases[] = {
      {{"check-registry", reg},
       reg + ":2: unknown root key in \"HKEY_NOWHERE\\A\"\n" + reg + ":3: value of a key header that could not be read\n" +
           reg + ":5: dword value needs 1 to 8 hexadecimal digits\n" + reg + ": 3 lines passed over\n",
       1},
      {{"check-profile", ini},
       ini + ":1: key before the first section\n" + ini + ":4: section header without \"]\"\n" + ini +
           ": 2 lines passed over\n",
       1},
      {{"check-profile", clean}, clean + ": every line was read\n", 0},
      {{"check-registry", plain},
       plain + ":1: the file does not start with REGEDIT4 or the version 5.00 header, so none of it is read\n" + plain +
           ": 1 line passed over\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto run = RunTool(c.args);
    // The whole output is compared, so one report too many fails as well as a missing one.
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
  }
  // The loop uses only EXPECT checks, so a failed case does not keep the directory from being
  // removed.
  std::filesystem::remove_all(dir);
}

// Status 2 keeps a missing file apart from status 1, which means that the file was read but lines
// were passed over.
TEST(SettingsCheckCommand, AFileThatCannotBeReadIsUnusableInput) {
  for (const char* command : {"check-registry", "check-profile"}) {
    const auto run = RunTool({command, "/nonexistent/settings"});
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_NE(run.err.find("/nonexistent/settings"), std::string::npos) << run.err;
  }
}

}  // namespace
