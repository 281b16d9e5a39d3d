#pragma once
// Runs the built orvaform tool and collects what it wrote and its exit
// status.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Portable.h"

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

#if defined(_WIN32)
// One argument for the command interpreter and the program's own command
// line: in double quotes, a quote and the backslashes before it escaped.
inline std::string ShellQuote(const std::string& arg) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// The command line as Windows carries it: text, converted from UTF-8.
inline std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

inline std::string NativePath(const std::string& path) { return std::filesystem::path(path).make_preferred().string(); }
#else
// One argument for the shell, in single quotes.
inline std::string ShellQuote(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}
#endif

// Why an argument cannot reach the tool as the bytes it is, "" when it can:
// a Windows command line is text, so bytes that are not UTF-8 cannot travel.
inline std::string CannotPass(const std::string& arg) {
#if defined(_WIN32)
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, arg.data(), static_cast<int>(arg.size()), nullptr, 0) == 0 &&
      !arg.empty())
    return "a Windows command line carries text; bytes that are not UTF-8 cannot reach the tool";
#endif
  (void)arg;
  return {};
}

// A fresh directory below the system's temporary directory.
inline std::filesystem::path TempDir() { return OrvaForm::testing::MakeTempDirectory("orvaform-cli"); }

// Runs a program with arguments; the working directory is the repository.
inline ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
  auto dir = TempDir();
  ToolRun run;
#if defined(_WIN32)
  // The command interpreter takes the whole line in one more pair of quotes.
  std::string command = ShellQuote(NativePath(program));
  for (const auto& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote(NativePath((dir / "out").string())) + " 2>" +
             ShellQuote(NativePath((dir / "err").string()));
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(ORVAFORM_SOURCE_DIR);
  // 9009 is the command interpreter's own answer that it could not start
  // the program (the tool never exits with it); under Wine that happens now
  // and then while its server is busy, so such a start is tried once more.
  constexpr int kCouldNotStart = 9009;
  run.status = _wsystem(Wide("\"" + command + "\"").c_str());
  if (run.status == kCouldNotStart) run.status = _wsystem(Wide("\"" + command + "\"").c_str());
  std::filesystem::current_path(cwd);
#else
  std::string command = "cd " + ShellQuote(ORVAFORM_SOURCE_DIR) + " && " + ShellQuote(program);
  for (const auto& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote((dir / "out").string()) + " 2>" + ShellQuote((dir / "err").string());
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  run.out = ReadAll(dir / "out");
  run.err = ReadAll(dir / "err");
  std::filesystem::remove_all(dir);
  return run;
}

inline ToolRun RunTool(const std::vector<std::string>& args) { return RunProgram(ORVAFORM_CLI, args); }

inline std::string TestData(const std::string& name) { return std::string(ORVAFORM_TEST_DATA) + "/" + name; }

}  // namespace cli_test
