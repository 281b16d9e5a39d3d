/*
 * Moves the virtual cell's axes, runs touch-ups of a motion's point and describes the robot as
 * JSON. A touch-up spans several steps: TouchUp takes a snapshot of the program files, marks the
 * ends of the message history and the logbook, and fires it; the receiver collects the answer or
 * the end; FinishTouchUp then compares with the snapshot and marks and stores the outcome. While
 * touchUp_ is set a touch-up is in progress, and a second one is refused.
 */
#include "PendantRobot.h"

#include <cmath>
#include <set>

#include "FormRun.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Error.h"
#include "platform/FileAccess.h"
#include "simulator/CellGeometry.h"

namespace orvaform_pendant {

namespace fs = std::filesystem;
using OrvaForm::Create;
using OrvaForm::FromUtf8;
using OrvaForm::Text;

namespace {

std::string Utf8(const Text& text) { return OrvaForm::ToUtf8(text); }

// The lines of every file below root, for showing what a touch-up changed.
std::map<std::string, std::vector<std::string>> FileLines(const fs::path& root) {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // The key is the path relative to root with forward slashes, so two snapshots of the same tree
    // can be matched by name.
    files[fs::relative(entry.path(), root).generic_string()] =
        ProgramText::Parse(OrvaForm::platform::ReadFileBytes(entry.path())).Lines();
  }
  return files;
}

Json LineChanges(const std::map<std::string, std::vector<std::string>>& before,
                 const std::map<std::string, std::vector<std::string>>& after) {
  Json changes = Json::array();
  for (const auto& [name, lines] : after) {
    auto old = before.find(name);
    const std::vector<std::string> empty;
    // A file that is new in after is compared with an empty list, so all its lines count as added.
    // The empty list is declared outside the expression because was refers to it.
    const auto& was = old == before.end() ? empty : old->second;
    if (was == lines) continue;
    Json change = {{"file", name}, {"removed", Json::array()}, {"added", Json::array()}};
    // Lines are matched by content, not by position: from A, B to A, C the result is removed B and
    // added C. Lines that were merely reordered give an entry with both lists empty.
    const std::multiset<std::string> wasSet(was.begin(), was.end()), nowSet(lines.begin(), lines.end());
    for (const auto& l : was) {
      if (!nowSet.count(l)) change["removed"].push_back(l);
    }
    for (const auto& l : lines) {
      if (!wasSet.count(l)) change["added"].push_back(l);
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace

// What one touch-up needs from its start to its outcome. The marks and the file snapshot must be
// taken before it fires, or its own effects would be missing from the result.
struct PendantRobot::TouchUpRun {
  std::string program;
  std::string point;
  std::shared_ptr<OrvaForm::CTouchUp> touchUp;
  std::shared_ptr<TouchUpReceiver> receiver;
  std::map<std::string, std::vector<std::string>> before;
  std::size_t messageMark = 0;  // the cell's message history when it began
  std::size_t logMark = 0;      // and its logbook
};

// Takes the touch-up's answer record (given when the dialog was answered)
// and its end (raised on every way it ends, a refusal too).
class PendantRobot::TouchUpReceiver : public OrvaForm::ITouchUp, public OrvaForm::CTouchUpEvents {
 public:
  // Keeps the record itself, because FinishTouchUp reads the decision and both positions from it
  // later.
  void AnswerObject(OrvaForm::CTouchUpAnswerPtr& objAnswer) override { answer = objAnswer; }
  void AnswerEvent() override { ended = true; }
  OrvaForm::CTouchUpAnswerPtr answer;
  bool ended = false;
};

PendantRobot::PendantRobot(PendantCell& cell) : cell_(cell) {}

PendantRobot::~PendantRobot() {
  // The touch-up goes before the cell it talks to.
  touchUp_.reset();
}

Json PendantRobot::Jog(const Json& request) {
  if (!request.is_object() || !request.contains("axes") || !request["axes"].is_array() || request["axes"].size() != 6) {
    throw RequestError(400, "the request needs \"axes\": six numbers in degrees");
  }
  auto& cell = cell_.Workbench().Cell();
  // Works on a copy and moves the cell after all six values have passed, so a bad fifth value
  // leaves the robot where it was.
  OrvaForm::AxisPosition position = cell.Axes();
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& v = request["axes"][i];
    // The finite test is needed beside the range test: a NaN compares false with 360 and would
    // pass it.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || std::abs(v.get<double>()) > 360) {
      throw RequestError(400, "axis A" + std::to_string(i + 1) + " needs a number from -360 to 360");
    }
    position.axes[i] = v.get<double>();
  }
  cell.MoveAxes(position);
  return RobotPart();
}

Json PendantRobot::TouchUp(const Json& request) {
  const auto& session = cell_.Workbench();
  const auto& file = cell_.FindProgram(request);
  const auto index = NumberMember(request, "entry");
  const auto text = cell_.ReadProgram(file);
  // Entries count from 1: with five entries, 1 to 5 are accepted and 5 reads index 4, while 0 and
  // 6 are refused.
  if (index < 1 || index > static_cast<std::int64_t>(text.Entries().size())) {
    throw RequestError(400, "the program has no line " + std::to_string(index));
  }
  const auto point = EntryMotion(text.Entries()[static_cast<std::size_t>(index - 1)]);
  if (point.empty()) throw RequestError(400, "line " + std::to_string(index) + " is no motion to a point");
  if (touchUp_) throw RequestError(409, "a touch-up is waiting for its answer");
  Text path = u"C:\\" + file.relative;
  // A relative path a/b.src becomes C:\a\b.src.
  for (auto& c : path) {
    if (c == u'/') c = u'\\';
  }
  auto run = std::make_unique<TouchUpRun>();
  run->program = Utf8(file.relative);
  run->point = point;
  run->before = FileLines(cell_.Root());
  run->touchUp = Create<OrvaForm::CTouchUp>();
  run->receiver = std::make_shared<TouchUpReceiver>();
  // The receiver is attached before Fire, since a refusal can end the touch-up at once and its end
  // would otherwise go unseen.
  run->touchUp->m_AnswerObject(run->receiver);
  run->touchUp->Connect(std::static_pointer_cast<OrvaForm::CTouchUpEvents>(run->receiver));
  run->messageMark = session.Mark();
  run->logMark = session.Cell().Logbook().size();
  // The motion runs in the cell's current tool, base and interpolation mode.
  const auto ipoMode = session.Cell().Evaluate(u"", u"$IPO_MODE");
  // An interpolation mode that cannot be evaluated is passed as empty text and does not stop the
  // touch-up.
  run->touchUp->Init(path, FromUtf8(point), u"$TOOL", u"$BASE", ipoMode.ok ? ipoMode.value : Text(), 2, 1);
  touchUp_ = std::move(run);
  bool shown = false;
  try {
    shown = touchUp_->touchUp->Fire(u"OrvaTPBASIS", session.Host());
  } catch (...) {
    touchUp_.reset();  // a failed start leaves no touch-up waiting
    throw;
  }
  if (!shown) {
    // No dialog came up, so pending events are delivered now to let the receiver see the end. If
    // none has come, the run stays in place and the plain answer below is given.
    session.Pump();
    FinishTouchUp();
    if (!touchUp_ && lastTouchUp_) {
      // Refused at once: the answer carries the reasons and the changes.
      Json answer = *lastTouchUp_;
      answer["dialogShown"] = false;
      return answer;
    }
  }
  return {{"point", point}, {"dialogShown", shown}};
}

void PendantRobot::FinishTouchUp() {
  // May be called at any time: it does nothing without a run, or while the run has neither an
  // answer record nor an end.
  if (!touchUp_ || (!touchUp_->receiver->ended && !touchUp_->receiver->answer)) return;
  const auto& session = cell_.Workbench();
  const auto& answer = touchUp_->receiver->answer;
  // An end without a record, as after a refusal, counts as not touched up, and both positions are
  // then empty.
  const bool touched = answer && answer->TouchUp();
  // The reasons as "orvaform touchup" prints them.
  const orvaform_cli::SourcePlace place{"touchup", 0, 0};
  Json messages = Json::array();
  for (const auto& m : session.MessagesSince(touchUp_->messageMark, place)) {
    Json parameters = Json::array();
    for (const auto& p : m.parameters) parameters.push_back(Utf8(p));
    // The printed line starts with the place's file name and two more characters, which are cut
    // off: for "touchup" that is 7 + 2 = 9.
    messages.push_back({{"key", Utf8(m.key)},
                        {"module", Utf8(m.module)},
                        {"parameters", std::move(parameters)},
                        {"text", Utf8(m.text)},
                        {"line", orvaform_cli::DescribeMessage(m).substr(place.file.size() + 2)}});
  }
  Json logbook = Json::array();
  const auto& log = session.Cell().Logbook();
  // With a mark of 12 and 15 entries, entries 12 to 14 are reported. The minimum covers a logbook
  // now shorter than the mark, where the loop reports nothing.
  for (std::size_t i = std::min(touchUp_->logMark, log.size()); i < log.size(); ++i) {
    logbook.push_back({{"key", Utf8(log[i].key)}, {"module", Utf8(log[i].module)}, {"text", Utf8(log[i].text)}});
  }
  Json result = {{"program", touchUp_->program},
                 {"point", touchUp_->point},
                 {"touchedUp", touched},
                 {"newPosition", touched ? Utf8(answer->NewPos()) : std::string()},
                 {"oldPosition", touched ? Utf8(answer->OldPos()) : std::string()},
                 {"messages", std::move(messages)},
                 {"logbook", std::move(logbook)},
                 {"changes", LineChanges(touchUp_->before, FileLines(cell_.Root()))},
                 {"number", ++finished_}};
  // The result is complete before the run goes, because answer refers into the run's receiver. Its
  // rising number tells two otherwise equal outcomes apart.
  lastTouchUp_ = std::move(result);
  touchUp_.reset();
}

Json PendantRobot::RobotPart() const {
  auto& cell = cell_.Workbench().Cell();
  auto value = [&cell](const char16_t* name) {
    // A variable that cannot be evaluated becomes an empty text, so one failure does not cost the
    // page the whole part.
    const auto e = cell.Evaluate(u"", name);
    return e.ok ? Utf8(e.value) : std::string();
  };
  Json axes = Json::array();
  for (double a : cell.Axes().axes) axes.push_back(a);
  // The arm for the page's drawing, in world coordinates: its links from
  // the cell's kinematics and the tool's point on the flange.
  Json links = Json::array();
  for (const auto& p : cell.Kinematics().Links(cell.Axes().axes)) links.push_back({p[0], p[1], p[2]});
  // Starts at the last link, the flange, and stays there when the tool is external or its frame
  // cannot be read. This needs at least one link.
  Json tcp = links.back();
  try {
    const auto ipo = cell.Evaluate(u"", u"$IPO_MODE");
    if (!(ipo.ok && OrvaForm::VirtualCell::IsExternalTcp(ipo.value))) {
      const auto point = OrvaForm::Compose(cell.Kinematics().Forward(cell.Axes().axes),
                                           cell.FrameOf(u"", u"", u"$TOOL"));
      tcp = {point.x, point.y, point.z};
    }
  } catch (const OrvaForm::Error&) {
    // No tool frame to read: the flange is the tool's point.
  }
  return {{"axes", std::move(axes)}, {"position", value(u"$POS_ACT")}, {"tool", value(u"$TOOL")},
          {"base", value(u"$BASE")}, {"ipoMode", value(u"$IPO_MODE")}, {"links", std::move(links)},
          {"tcp", std::move(tcp)}};
}

}  // namespace orvaform_pendant
