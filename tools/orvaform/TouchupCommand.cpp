// orvaform touchup --programs DIR --point NAME: touches up a taught point of
// a program directory in the virtual cell, with the robot at a given axis
// position, and shows the dialog, the operator messages, the logbook and the
// change to the data file.
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include "Commands.h"
#include "Json.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/CTouchUp.h"
#include "Session.h"
#include "UserLevel.h"

namespace orvaform_cli {
namespace {

namespace fs = std::filesystem;
using OrvaForm::FromUtf8;
using OrvaForm::Text;
using OrvaForm::ToUtf8;

// The values set here are the defaults of the command line: an option that is not given leaves its
// field alone. The two tolerances are optional so that "not given" differs from 0, and without
// them the cell keeps its own values.
struct TouchupOptions {
  std::string programs;
  std::string point;
  std::string program;  // the source file below programs; found from the point when empty
  std::vector<double> axes;
  std::vector<double> external;
  std::string tool = "$TOOL";
  std::string base = "$BASE";
  std::string ipoMode = "#ARM_TOOL";
  std::optional<double> cartesianTol;
  std::optional<double> rotationTol;
  std::string answer = "yes";
  int userLevel = 10;
  int pointParam = 2;
  int pointCount = 1;
  bool json = false;
};

// The text of every file below root, by relative path.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // Read in binary, so the snapshot holds the exact bytes and a change of line ends alone
    // already makes two texts differ.
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The key is relative to root and uses forward slashes, so the same file has the same key in
    // both snapshots and in the printed changes.
    files[fs::relative(entry.path(), root).generic_string()] = text.str();
  }
  return files;
}

// Splits at line feeds and drops one carriage return before each: "a\r\nb\n" gives "a" and "b". A
// final line feed adds no empty line, and an empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The changed lines of a changed file, in file order: "- " an old line,
// "+ " a new one.
struct FileChange {
  std::string file;
  std::vector<std::string> lines;
};

// The lines that differ between a and b, from a longest common subsequence
// of lines (data files are small; beyond 4000 lines only the common head
// and tail are left out).
std::vector<std::string> LineDiff(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Equal lines at both ends are cut off first, so the table below covers just the middle part.
  // For a typical small change that is a few lines, whatever the length of the file.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // The tail is limited to what the head has left over, so no line is counted twice. With a = {x,
  // x} and b = {x}, head is 1 and tail stays 0, which leaves n = 1 and m = 0 and gives "- x".
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
  std::vector<std::string> out;
  // The table needs (n + 1) * (m + 1) cells of two bytes, about 32 MB at 4000 by 4000. Beyond
  // that, the whole middle part is written as old lines followed by new lines, without matching.
  // The limit also keeps each count within 16 bits, so raising it past 65535 would need a wider
  // cell type.
  if (n > 4000 || m > 4000) {
    for (std::size_t i = 0; i < n; ++i) out.push_back("- " + a[head + i]);
    for (std::size_t j = 0; j < m; ++j) out.push_back("+ " + b[head + j]);
    return out;
  }
  // lcs[i][j]: common lines of a[head+i..] and b[head+j..].
  std::vector<std::vector<std::uint16_t>> lcs(n + 1, std::vector<std::uint16_t>(m + 1, 0));
  // Filled from the end, because each cell needs its neighbours below and to the right. The extra
  // last row and column stay 0 and stand for "no lines left".
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      lcs[i][j] = a[head + i] == b[head + j] ? static_cast<std::uint16_t>(lcs[i + 1][j + 1] + 1)
                                             : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  std::size_t i = 0, j = 0;
  // Walks the table from the start, passing over common lines. For {A, B} against {B, C}, dropping
  // A keeps the common B (1 >= 0), so the result is "- A", "+ C". On a tie the old line goes
  // first, so a replaced line shows as "- " and then "+ ". The test for j == m comes before the
  // table is read, because column m + 1 does not exist.
  while (i < n || j < m) {
    if (i < n && j < m && a[head + i] == b[head + j]) {
      ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      out.push_back("- " + a[head + i++]);
    } else {
      out.push_back("+ " + b[head + j++]);
    }
  }
  return out;
}

// Pairs the two snapshots by relative path and lists the files whose bytes differ. A new file is
// compared with an empty list, so all its lines appear with "+ ". A file found only in before
// gives no entry. If just the line ends differ, the file is listed without lines, since Lines()
// drops the carriage returns.
std::vector<FileChange> Changes(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
  std::vector<FileChange> out;
  for (const auto& [name, text] : after) {
    auto old = before.find(name);
    if (old != before.end() && old->second == text) continue;
    auto a = old == before.end() ? std::vector<std::string>{} : Lines(old->second);
    out.push_back({name, LineDiff(a, Lines(text))});
  }
  return out;
}

// Keeps the answer object that the touch-up hands over. The pointer stays null until that happens,
// so it must be tested before it is read.
struct AnswerRecorder : OrvaForm::ITouchUp {
  void AnswerObject(OrvaForm::CTouchUpAnswerPtr& objAnswer) override { answer = objAnswer; }
  OrvaForm::CTouchUpAnswerPtr answer;
};

struct EventRecorder : OrvaForm::CTouchUpEvents {
  void AnswerEvent() override { ++events; }
  int events = 0;
};

// The source file whose data file declares the point "X" + name.
const OrvaForm::ProgramFile* FindProgram(const OrvaForm::ProgramDirectory& dir, const TouchupOptions& o) {
  // A program given by name takes precedence, and the point's declaration is then not looked up
  // here. The pointer returned belongs to dir and must not outlive it.
  if (!o.program.empty()) {
    auto* file = dir.FindFile(FromUtf8(o.program));
    if (!file) throw std::runtime_error("no program " + o.program + " below " + o.programs);
    return file;
  }
  // The data of a point carries an X before its name: for PICK the variable looked up is XPICK.
  const Text xName = u"X" + FromUtf8(o.point);
  for (const auto& f : dir.Files()) {
    if (f.kind != OrvaForm::ProgramFile::Kind::Data || f.systemFile) continue;
    if (dir.Find(f.module, xName)) {
      // The source and data files of a program share the module name, compared without regard to
      // case. The first match is taken, and a data file without a source stands for itself.
      for (const auto& s : dir.Files()) {
        if (s.kind == OrvaForm::ProgramFile::Kind::Source && OrvaForm::EqualsNoCase(s.module, f.module)) return &s;
      }
      return &f;
    }
  }
  throw std::runtime_error("no data file below " + o.programs + " declares X" + o.point);
}

// The program's path as the editor hands it: a Windows path.
Text EditorPath(const OrvaForm::ProgramFile& file) {
  // "R1/Program/PART.src" becomes "C:\R1\Program\PART.src". The drive is only part of the form of
  // the path; the files themselves are read below o.programs.
  Text path = u"C:\\" + file.relative;
  for (auto& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

int RunTouchup(const TouchupOptions& o) {
  UserLevelRegistry registry(o.userLevel);
  Session session;
  auto& cell = session.Cell();
  session.Host()->OpenProgramDirectory(o.programs);
  const auto* program = FindProgram(*session.Host()->Programs(), o);
  const Text path = EditorPath(*program);

  OrvaForm::AxisPosition position = cell.Axes();
  for (std::size_t i = 0; i < o.axes.size(); ++i) position.axes[i] = o.axes[i];
  for (std::size_t i = 0; i < o.external.size(); ++i) position.external[i] = o.external[i];
  cell.MoveAxes(position);
  if (o.cartesianTol) cell.SetValue(u"", u"CARTESIAN_TOL", FromUtf8(std::to_string(*o.cartesianTol)));
  if (o.rotationTol) cell.SetValue(u"", u"ROTATION_ANGLE", FromUtf8(std::to_string(*o.rotationTol)));
  // The dialog's answers: 5 is "Yes", 6 is "No".
  const int answerNumber = o.answer == "yes" ? 5 : 6;
  cell.AddOperatorRule(FromUtf8("answer " + std::to_string(answerNumber) + " to DlgYouAreSureTouchUpPoint"));

  const auto before = Snapshot(o.programs);
  const auto mark = session.Mark();
  const auto logMark = cell.Logbook().size();

  auto touchUp = OrvaForm::Create<OrvaForm::CTouchUp>();
  auto receiver = std::make_shared<AnswerRecorder>();
  auto events = std::make_shared<EventRecorder>();
  touchUp->m_AnswerObject(receiver);
  touchUp->Connect(events);
  touchUp->Init(path, FromUtf8(o.point), FromUtf8(o.tool), FromUtf8(o.base), FromUtf8(o.ipoMode),
                static_cast<std::int16_t>(o.pointParam), static_cast<std::int16_t>(o.pointCount));
  const bool shown = touchUp->Fire(u"OrvaTPBASIS", session.Host());
  session.Pump();

  const SourcePlace place{"touchup", 0, 0};
  auto messages = session.MessagesSince(mark, place);
  const auto changes = Changes(before, Snapshot(o.programs));
  std::vector<OrvaForm::LogEntry> log(cell.Logbook().begin() + static_cast<std::ptrdiff_t>(logMark),
                                      cell.Logbook().end());
  const bool touched = receiver->answer && receiver->answer->TouchUp();

  if (o.json) {
    Json json{{"program", Utf8(EditorPath(*program))},
              {"point", o.point},
              {"dialogShown", shown},
              {"touchedUp", touched}};
    if (receiver->answer) {
      json["newPosition"] = Utf8(receiver->answer->NewPos());
      json["oldPosition"] = Utf8(receiver->answer->OldPos());
    }
    Json shownMessages = Json::array();
    for (const auto& m : messages) {
      shownMessages.push_back(Json{{"key", Utf8(m.key)},
                                   {"module", Utf8(m.module)},
                                   {"parameters", TextArray(m.parameters)},
                                   {"text", Utf8(m.text)}});
    }
    json["messages"] = std::move(shownMessages);
    Json logbook = Json::array();
    for (const auto& e : log) {
      logbook.push_back(Json{{"key", Utf8(e.key)}, {"module", Utf8(e.module)}, {"text", Utf8(e.text)}});
    }
    json["logbook"] = std::move(logbook);
    Json changed = Json::array();
    for (const auto& c : changes) changed.push_back(Json{{"file", c.file}, {"lines", c.lines}});
    json["changes"] = std::move(changed);
    std::cout << Dump(json) << '\n';
  } else {
    std::cout << "touch-up of X" << o.point << " in " << ToUtf8(path) << '\n';
    std::cout << "operator messages and dialogs:\n";
    for (const auto& m : messages) std::cout << "  " << DescribeMessage(m).substr(place.file.size() + 2) << '\n';
    if (shown) std::cout << "operator answer: " << answerNumber << (answerNumber == 5 ? " (Yes)" : " (No)") << '\n';
    std::cout << "result: " << (touched ? "touched up" : "not touched up") << '\n';
    if (touched) {
      std::cout << "  new position: " << ToUtf8(receiver->answer->NewPos()) << '\n';
      std::cout << "  old position: " << ToUtf8(receiver->answer->OldPos()) << '\n';
    }
    std::cout << "logbook:\n";
    for (const auto& e : log)
      std::cout << "  " << OneLine(e.key) << " (" << OneLine(e.module) << "): " << OneLine(e.text) << '\n';
    std::cout << "changes:\n";
    for (const auto& c : changes) {
      std::cout << "  " << c.file << '\n';
      for (const auto& l : c.lines) std::cout << "  " << l << '\n';
    }
  }
  return touched ? kExitClean : kExitMessages;
}

}  // namespace

void AddTouchupCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("touchup", "touch up a taught point of a program directory in the virtual cell");
  auto o = std::make_shared<TouchupOptions>();
  cmd->add_option("--programs", o->programs, "the program directory (R1/Program/*.src, *.dat, ...)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cmd->add_option("--point", o->point, "the point's name without the X of its data (XPICK: PICK)")
      ->required()
      ->check(Utf8Text());
  cmd->add_option("--program", o->program, "the program below the directory (found from the point by default)");
  cmd->add_option("--axes", o->axes, "the robot's axis position A1,...,A6 in degrees")->delimiter(',')->expected(1, 6);
  cmd->add_option("--external", o->external, "external axes E1,...,E6 in degrees")->delimiter(',')->expected(1, 6);
  cmd->add_option("--tool", o->tool, "the motion's tool (a frame variable or aggregate; default: $TOOL)")
      ->check(Utf8Text());
  cmd->add_option("--base", o->base, "the motion's base (default: $BASE)")->check(Utf8Text());
  // $IPO_MODE is an enumeration of the controller: a typo would be written
  // into the cell and quietly taken as a base-held tool.
  cmd->add_option("--ipo", o->ipoMode, "the interpolation mode (#ARM_TOOL, #FIXED_TOOL)")
      ->transform(CLI::IsMember({"#ARM_TOOL", "#FIXED_TOOL"}, CLI::ignore_case));
  cmd->add_option("--cartesian-tol", o->cartesianTol, "CARTESIAN_TOL: how far the point may move (0: any)");
  cmd->add_option("--rotation-tol", o->rotationTol, "ROTATION_ANGLE: how far it may turn in degrees");
  cmd->add_option("--answer", o->answer, "the operator's answer to the dialog: yes or no")
      ->check(CLI::IsMember({"yes", "no"}));
  cmd->add_option("--user-level", o->userLevel, "the operator's user level (default 10; 20 and above: expert)")
      ->check(CLI::Range(0, 32767));
  cmd->add_option("--point-count", o->pointCount, "points of the motion (1, or 2 for a circle)")
      ->check(CLI::Range(1, 3));
  cmd->add_option("--point-param", o->pointParam, "which point: 2 the target, 1 the auxiliary point")
      ->check(CLI::Range(1, 2));
  cmd->add_flag("--json", o->json, "write the result as JSON");
  cmd->callback([o, &status] {
    try {
      status = RunTouchup(*o);
    } catch (const OrvaForm::Error& e) {
      std::cerr << "orvaform touchup: " << e.what() << '\n';
      status = kExitUnusable;
    } catch (const std::exception& e) {
      std::cerr << "orvaform touchup: " << e.what() << '\n';
      status = kExitUnusable;
    }
  });
}

}  // namespace orvaform_cli
