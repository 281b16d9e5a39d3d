#pragma once
// Runs the built orvaform tool and collects what it wrote and its exit
// status.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cli_test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One argument for the shell, in single quotes.
inline std::string ShellQuote(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// A fresh directory below the system's temporary directory.
inline std::filesystem::path TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvaform-cli-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// Runs a program with arguments; the working directory is the repository.
inline ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  auto dir = TempDir();
  std::string command = "cd " + ShellQuote(ORVAFORM_SOURCE_DIR) + " && " + ShellQuote(program);
  for (const auto& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote((dir / "out").string()) + " 2>" + ShellQuote((dir / "err").string());
  ToolRun run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll(dir / "out");
  run.err = ReadAll(dir / "err");
  std::filesystem::remove_all(dir);
  return run;
}

inline ToolRun RunTool(const std::vector<std::string>& args) { return RunProgram(ORVAFORM_CLI, args); }

inline std::string TestData(const std::string& name) { return std::string(ORVAFORM_TEST_DATA) + "/" + name; }

}  // namespace cli_test
