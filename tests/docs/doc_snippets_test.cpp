// Every command and C++ example that the README and the pages under docs/
// show must keep working. This test reads them from the pages:
//
// - Command blocks: a fenced block whose lines begin with "$ " (a session:
//   each command, then what it prints), or a block whose lines are all
//   "orvaform ..." commands. Each page's commands run in order with the
//   built tool on the path, in a work folder of their own that holds a copy
//   of examples/ and sees the rest of the repository; "/tmp/" in a command
//   is a folder of the work folder. What a session shows is compared with
//   what the commands print (standard output and error together); every
//   command must end with status 0 unless a marker says otherwise. So does
//   each row of a table of `tools ...` commands (see TableCommandsOf).
// - C++ blocks (```cpp): compiled against the library's headers, the
//   #include lines on top and the rest in a function.
//
// An HTML comment right before a block steers it (blank lines between are
// allowed), one or more of:
//   <!-- doc-test: skip REASON -->          not run (say why)
//   <!-- doc-test: covered by PATH -->      another test runs exactly this
//   <!-- doc-test: exit N -->               the last command ends with status N
//   <!-- doc-test: file NAME -->            the block is a file the page's
//                                           commands use, written as NAME
//   <!-- doc-test: given NAME... -->        the C++ block uses these names
//                                           from its context (see Given)
//   <!-- doc-test: whole file -->           the C++ block is a source file of
//                                           its own: compiled as it stands
//   <!-- doc-test: before COMMAND -->       a shell command to run first, for
//                                           a change the page's text describes
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = ORVAFORM_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The pages, relative to the repository root.
std::vector<std::string> Pages() {
  std::vector<std::string> pages{"README.md"};
  for (const auto& entry : fs::directory_iterator(kSource / "docs"))
    if (entry.path().extension() == ".md") pages.push_back("docs/" + entry.path().filename().string());
  std::sort(pages.begin() + 1, pages.end());
  return pages;
}

struct Block {
  std::string page;
  int line = 0;          // of the block's first line of content
  std::string language;  // after the opening fence; "" for an indented block
  std::vector<std::string> lines;
  std::map<std::string, std::string> markers;  // "skip" -> reason, ...

  std::string Where() const { return page + ":" + std::to_string(line); }
  bool Has(const std::string& marker) const { return markers.count(marker) != 0; }
};

// "<!-- doc-test: exit 1 -->" adds {"exit", "1"}.
bool ReadMarker(const std::string& line, std::map<std::string, std::string>& markers) {
  static const std::regex marker(
      R"(^\s*<!-- doc-test: (skip|covered by|exit|file|given|before|whole file)\s*(.*?)\s*-->\s*$)");
  std::smatch m;
  if (!std::regex_match(line, m, marker)) return false;
  markers[m[1]] = m[2];
  return true;
}

// line without up to indent leading blanks.
std::string Dedent(const std::string& line, std::size_t indent) {
  return line.substr(std::min({indent, line.find_first_not_of(' '), line.size()}));
}

// The fenced and indented blocks of a page with the markers before them.
std::vector<Block> BlocksOf(const std::string& page) {
  const auto lines = Lines(ReadFile(kSource / page));
  std::vector<Block> blocks;
  std::map<std::string, std::string> markers;
  bool afterBlank = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (ReadMarker(line, markers)) continue;
    const auto indent = line.find_first_not_of(' ');
    if (indent != std::string::npos && line.compare(indent, 3, "```") == 0) {
      // A fence may be indented (in a list item): so are its lines.
      const std::string fence = line.substr(0, indent + 3);
      Block b{page, static_cast<int>(i) + 2, line.substr(indent + 3), {}, markers};
      for (++i; i < lines.size() && !StartsWith(lines[i], fence); ++i) b.lines.push_back(Dedent(lines[i], indent));
      blocks.push_back(b);
      markers.clear();
      afterBlank = false;
      continue;
    }
    if (afterBlank && StartsWith(line, "    ") && !StartsWith(line, "     ")) {
      Block b{page, static_cast<int>(i) + 1, "", {}, markers};
      for (; i < lines.size() && (StartsWith(lines[i], "    ") || lines[i].empty()); ++i)
        b.lines.push_back(lines[i].empty() ? "" : lines[i].substr(4));
      while (!b.lines.empty() && b.lines.back().empty()) b.lines.pop_back();
      blocks.push_back(b);
      markers.clear();
      afterBlank = true;
      --i;
      continue;
    }
    if (!line.empty()) markers.clear();  // a marker stands right before its block
    afterBlank = line.empty();
  }
  return blocks;
}

void PrintTo(const Block& b, std::ostream* os) { *os << b.Where(); }

bool IsSession(const Block& b) { return b.language.empty() && !b.lines.empty() && StartsWith(b.lines[0], "$ "); }

bool IsCommandList(const Block& b) {
  if (b.lines.empty()) return false;
  return std::all_of(b.lines.begin(), b.lines.end(), [](const std::string& l) { return StartsWith(l, "orvaform "); });
}

// --- commands ---------------------------------------------------------------

struct ShellRun {
  int status = -1;
  std::string output;
};

std::string Quote(const std::string& text) { return "'" + std::regex_replace(text, std::regex("'"), "'\\''") + "'"; }

ShellRun RunShell(const std::string& command, const fs::path& dir) {
  const fs::path tool = fs::path(ORVAFORM_CLI).parent_path();
  const std::string line = "cd '" + dir.string() + "' && PATH='" + tool.string() + "':\"$PATH\" && { " + command +
                           "\n} 2>&1";
  ShellRun run;
  FILE* pipe = popen(("/bin/sh -c " + Quote(line)).c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) run.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A work folder: a copy of examples/ (commands change its files), the rest
// of the repository's top level linked, and an empty "tmp".
struct WorkDir {
  fs::path path;
  WorkDir() {
    path = fs::temp_directory_path() /
           ("orvaform-docs-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    fs::create_directories(path / "tmp");
    for (const auto& entry : fs::directory_iterator(kSource)) {
      const auto name = entry.path().filename();
      if (name == "examples") fs::copy(entry.path(), path / name, fs::copy_options::recursive);
      else if (name != "build" && name != ".git") fs::create_symlink(entry.path(), path / name);
    }
  }
  ~WorkDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  // "/tmp/x" in a shown command is the work folder's "tmp/x".
  std::string Localise(const std::string& command) const {
    return std::regex_replace(command, std::regex("(^|[ =])/tmp/"), "$1" + (path / "tmp").string() + "/");
  }
  std::string Unlocalise(std::string text) const {
    for (const auto& p : {(path / "tmp").string(), path.string()}) {
      for (std::size_t at; (at = text.find(p)) != std::string::npos;)
        text.replace(at, p.size(), p == path.string() ? "." : "/tmp");
    }
    return text;
  }
};

// Runs one block's commands; a session's shown output is compared.
void RunCommands(const Block& b, const WorkDir& work) {
  struct Step {
    std::string command;
    std::string shown;
  };
  std::vector<Step> steps;
  for (const auto& line : b.lines) {
    if (IsSession(b) ? StartsWith(line, "$ ") : !line.empty())
      steps.push_back({IsSession(b) ? line.substr(2) : line, ""});
    else if (!steps.empty()) steps.back().shown += line + "\n";
  }
  if (b.Has("before")) {
    const ShellRun before = RunShell(b.markers.at("before"), work.path);
    ASSERT_EQ(before.status, 0) << b.markers.at("before") << "\n" << before.output;
  }
  const int lastStatus = b.Has("exit") ? std::stoi(b.markers.at("exit")) : 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("$ " + steps[i].command);
    // A command that does not end fails the test instead of holding it.
    const ShellRun run = RunShell("timeout 120 sh -c " + Quote(work.Localise(steps[i].command)), work.path);
    EXPECT_EQ(run.status, i + 1 == steps.size() ? lastStatus : 0) << run.output;
    if (IsSession(b)) {
      EXPECT_EQ(work.Unlocalise(run.output), steps[i].shown);
    }
  }
}

// A row of a command table: "| `tools round 1.23456 [--digits 2]` | rounds a
// number text: `1.23` |". The command runs without its optional "[...]"
// parts; the code spans after the cell's colon are what it prints, a line
// each.
struct TableCommand {
  int line = 0;
  std::string command;
  bool outputShown = false;
  std::string output;
};

std::vector<TableCommand> TableCommandsOf(const std::string& page) {
  static const std::regex row(R"(^\| `((?:tools) [^`]*)` \| ([^|]*) \|\s*$)");
  static const std::regex optional(R"( \[[^\]]*\])");
  static const std::regex span("`([^`]*)`");
  std::vector<TableCommand> commands;
  const auto lines = Lines(ReadFile(kSource / page));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(lines[i], m, row)) continue;
    TableCommand c{static_cast<int>(i) + 1, std::regex_replace(m[1].str(), optional, ""), false, ""};
    const std::string does = m[2];
    if (const auto colon = does.find(": `"); colon != std::string::npos) {
      c.outputShown = true;
      const std::string spans = does.substr(colon);
      for (std::sregex_iterator it(spans.begin(), spans.end(), span), end; it != end; ++it)
        c.output += (*it)[1].str() + "\n";
    }
    commands.push_back(c);
  }
  return commands;
}

class DocCommands : public testing::TestWithParam<std::string> {};

TEST_P(DocCommands, RunAsShown) {
  WorkDir work;
  for (const auto& b : BlocksOf(GetParam())) {
    SCOPED_TRACE(b.Where());
    if (b.Has("file")) {
      std::ofstream(work.path / b.markers.at("file"), std::ios::binary) << [&] {
        std::string text;
        for (const auto& l : b.lines) text += l + "\n";
        return text;
      }();
      continue;
    }
    if (b.Has("skip") || b.Has("covered by") || !(IsSession(b) || IsCommandList(b))) continue;
    RunCommands(b, work);
  }
  for (const auto& c : TableCommandsOf(GetParam())) {
    SCOPED_TRACE(GetParam() + ":" + std::to_string(c.line) + ": orvaform " + c.command);
    const ShellRun run = RunShell("timeout 120 orvaform " + c.command, work.path);
    EXPECT_EQ(run.status, 0) << run.output;
    if (c.outputShown) {
      EXPECT_EQ(run.output, c.output);
    }
  }
}

// --- C++ --------------------------------------------------------------------

// What a C++ block may take from its context with "given": the declaration
// it stands for and the header that declares its type.
struct Given {
  const char* name;
  const char* header;
  const char* declaration;
};

const Given kGiven[] = {
    {"host", "OrvaForm/TechHandler.h", "std::shared_ptr<OrvaForm::TechHandler> host"},
    {"queue", "OrvaForm/CMessageQueue.h", "std::shared_ptr<OrvaForm::CMessageQueue> queue"},
    {"receiver", "OrvaForm/CTouchUp.h", "std::shared_ptr<OrvaForm::ITouchUp> receiver"},
    {"amount", "OrvaForm/CParam.h", "std::shared_ptr<OrvaForm::CParam> amount"},
    {"cmd", "OrvaForm/PlexaCmd.h", "std::shared_ptr<OrvaForm::CShowVarCmd> cmd"},
    {"log", "<string>", "void (*log)(const std::string&)"},
};

// "MyControl": a control of the host's own, over the host's pump.
const char* kMyControl = R"(#include "simulator/VirtualControl.h"
struct MyControl : OrvaForm::VirtualControl {
  explicit MyControl(std::shared_ptr<OrvaForm::PostedMessageQueue>)
      : VirtualControl(std::make_shared<OrvaForm::VirtualCell>()) {}
};
)";

std::string Program(const Block& b) {
  if (b.Has("whole file")) {
    std::string text = "#line " + std::to_string(b.line) + " \"" + b.page + "\"\n";
    for (const auto& line : b.lines) text += line + "\n";
    return text;
  }
  std::string includes = "#include <cstdint>\n#include <memory>\n#include <string>\n";
  std::string body;
  for (const auto& line : b.lines) (StartsWith(line, "#include") ? includes : body) += line + "\n";
  std::vector<std::string> parameters;
  std::istringstream names(b.Has("given") ? b.markers.at("given") : "");
  for (std::string name; names >> name;) {
    if (name == "MyControl") {
      includes += kMyControl;
      continue;
    }
    const auto* given = std::find_if(std::begin(kGiven), std::end(kGiven),
                                     [&](const Given& g) { return name == g.name; });
    if (given == std::end(kGiven)) {
      ADD_FAILURE() << "no such given name: " << name;
    } else {
      includes += StartsWith(given->header, "<") ? "#include " + std::string(given->header) + "\n"
                                                 : "#include \"" + std::string(given->header) + "\"\n";
      parameters.emplace_back(given->declaration);
    }
  }
  std::string signature;
  for (const auto& p : parameters) signature += (signature.empty() ? "" : ", ") + p;
  // The inner block lets the example declare a name its context also has.
  return includes + "\nvoid Example(" + signature + ") {\n  {\n#line " + std::to_string(b.line) + " \"" + b.page +
         "\"\n" + body + "  }\n}\n";
}

std::vector<Block> CppBlocks() {
  std::vector<Block> blocks;
  for (const auto& page : Pages())
    for (const auto& b : BlocksOf(page))
      if (b.language == "cpp") blocks.push_back(b);
  return blocks;
}

class DocCpp : public testing::TestWithParam<Block> {};

TEST_P(DocCpp, Compiles) {
  const Block& b = GetParam();
  if (b.Has("skip")) GTEST_SKIP() << b.markers.at("skip");
  if (b.Has("covered by")) GTEST_SKIP() << "run by " << b.markers.at("covered by");
  const fs::path dir = fs::temp_directory_path() / ("orvaform-doc-cpp-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path source = dir / "example.cpp";
  std::ofstream(source, std::ios::binary) << Program(b);
  std::string command = ORVAFORM_DOC_CXX " -std=c++20 -fsyntax-only -Wall";
  for (const auto& flag : Lines(ReadFile(ORVAFORM_DOC_FLAGS)))
    if (!flag.empty()) command += " '" + flag + "'";
  const ShellRun run = RunShell(command + " '" + source.string() + "'", dir);
  fs::remove_all(dir);
  EXPECT_EQ(run.status, 0) << b.Where() << " does not compile:\n" << run.output;
}

std::string PageName(const testing::TestParamInfo<std::string>& info) {
  return std::regex_replace(info.param, std::regex("[^A-Za-z0-9]"), "_");
}

std::string BlockName(const testing::TestParamInfo<Block>& info) {
  return std::regex_replace(info.param.page, std::regex("[^A-Za-z0-9]"), "_") + "_" + std::to_string(info.param.line);
}

// The pages that show commands this test runs.
std::vector<std::string> CommandPages() {
  std::vector<std::string> pages;
  for (const auto& page : Pages()) {
    const auto blocks = BlocksOf(page);
    if (std::any_of(blocks.begin(), blocks.end(),
                    [](const Block& b) {
                      return (IsSession(b) || IsCommandList(b)) && !b.Has("skip") && !b.Has("covered by");
                    }) ||
        !TableCommandsOf(page).empty())
      pages.push_back(page);
  }
  return pages;
}

INSTANTIATE_TEST_SUITE_P(Pages, DocCommands, testing::ValuesIn(CommandPages()), PageName);
INSTANTIATE_TEST_SUITE_P(Examples, DocCpp, testing::ValuesIn(CppBlocks()), BlockName);

// The markers are read as the pages mean them.
TEST(DocBlocks, MarkersAndBlockKindsAreRecognised) {
  const fs::path page = fs::temp_directory_path() / ("orvaform-doc-page-" + std::to_string(::getpid()) + ".md");
  std::ofstream(page, std::ios::binary)
      << "Text\n\n<!-- doc-test: exit 1 -->\n\n```\n$ orvaform check a.form\nout\n```\n"
         "\n    orvaform form a.form\n    orvaform form b.form\n\nText\n"
         "<!-- doc-test: skip not this one -->\nA paragraph.\n```cpp\nint x;\n```\n";
  const auto blocks = BlocksOf(page.string());
  fs::remove(page);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_TRUE(IsSession(blocks[0]));
  EXPECT_EQ(blocks[0].markers.at("exit"), "1");
  EXPECT_EQ(blocks[0].line, 6);
  EXPECT_TRUE(IsCommandList(blocks[1]));
  EXPECT_EQ(blocks[1].lines.size(), 2u);
  EXPECT_EQ(blocks[2].language, "cpp");
  EXPECT_FALSE(blocks[2].Has("skip")) << "a marker belongs to the block right after it";
}

}  // namespace
