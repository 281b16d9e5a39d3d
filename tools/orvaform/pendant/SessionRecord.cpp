/*
 * Turns what an operator action did into lines of text, and reads such lines back for comparison.
 * Observe takes a snapshot of the program files, messages, status keys and highest logbook number;
 * OutcomeOf compares a snapshot from before the action with one from after it. FormatAction and
 * SessionRecorder write the result, ParseSession reads it again, and OutcomeDifferences sets two
 * outcomes side by side. The snapshots are plain copies, so the first one must be taken before the
 * action runs. Apart from the recorder's open stream, nothing is kept between calls.
 */
#include "SessionRecord.h"

#include <algorithm>
#include <stdexcept>

#include "PendantSession.h"
#include "ProgramText.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {

namespace fs = std::filesystem;

namespace {

// JSON escaping turns a newline into the two characters \n, which is what lets ParseSession split
// a session at plain newlines.
std::string Quoted(const std::string& text) { return Json(text).dump(); }

// A string gives its bare characters, anything else its JSON text. Quoted(TextOf(...)) therefore
// shows the number 40 and the string "40" alike, as "40".
std::string TextOf(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// Appends nothing unless the form has a program line; an empty result and callback flags of 0 get
// no line either, which keeps the recording to what carries information.
void FormLines(const Json& form, std::vector<std::string>& out) {
  if (!form.is_object() || !form.contains("programLine")) return;
  out.push_back("form " + Quoted(TextOf(form["programLine"])));
  if (form.contains("result") && !TextOf(form["result"]).empty())
    out.push_back("result " + Quoted(TextOf(form["result"])));
  if (form.contains("callbackFlags") && form["callbackFlags"] != 0) {
    out.push_back("callback " + form["callbackFlags"].dump());
  }
  if (!form.contains("fields")) return;
  for (const auto& f : form["fields"]) {
    // Static texts are in the program line already.
    if (f.value("type", Json("")) == "STATIC") continue;
    // Missing members fall back to 0 or an empty text, so a sparse field still gives a complete
    // line. Limits are appended only where the form has them.
    std::string line = "field " + f.value("number", Json(0)).dump() + " " + TextOf(f.value("type", Json(""))) + " " +
                       Quoted(TextOf(f.value("value", Json(""))));
    if (!f.value("enabled", true)) line += " disabled";
    if (f.contains("min")) line += " min=" + TextOf(f["min"]);
    if (f.contains("max")) line += " max=" + TextOf(f["max"]);
    if (f.contains("items")) {
      std::string items;
      for (const auto& item : f["items"]) items += (items.empty() ? "" : "|") + TextOf(item.value("value", Json("")));
      // The joined list is quoted as one text: the items OPEN and CLOSE give items="OPEN|CLOSE".
      line += " items=" + Quoted(items);
    }
    out.push_back(std::move(line));
  }
}

// Removed and added lines of a file: what lies between the common start
// and the common end.
void FileLines(const std::string& name, const std::vector<std::string>& was, const std::vector<std::string>& now,
               std::vector<std::string>& out) {
  // With was = A B C and now = A X C, head becomes 1 and tail 1, which leaves - 2 "B" and + 2 "X".
  std::size_t head = 0;
  while (head < was.size() && head < now.size() && was[head] == now[head]) ++head;
  std::size_t tail = 0;
  // The tail may only use lines the head has left over. For was = A A and now = A, head is 1 and
  // nothing is left in now, so tail stays 0 and the second A is reported as removed.
  while (tail < was.size() - head && tail < now.size() - head &&
         was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) {
    ++tail;
  }
  out.push_back("file " + name);
  // Numbers count from 1; removed lines carry their place in the old file, added lines their place
  // in the new one.
  for (std::size_t i = head; i < was.size() - tail; ++i)
    out.push_back("- " + std::to_string(i + 1) + " " + Quoted(was[i]));
  for (std::size_t i = head; i < now.size() - tail; ++i)
    out.push_back("+ " + std::to_string(i + 1) + " " + Quoted(now[i]));
}

}  // namespace

ObservedState Observe(PendantSession& session) {
  ObservedState state;
  const fs::path& root = session.ProgramRoot();
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // Relative names with forward slashes make a recording independent of where the root lies and
    // of the platform's separator. The map sorts them, since the order of a directory walk is
    // unspecified.
    state.files[fs::relative(entry.path(), root).generic_string()] =
        ProgramText::Parse(OrvaForm::platform::ReadFileBytes(entry.path())).Lines();
  }
  const Json seen = session.OperatorState();
  for (const auto& m : seen["messages"]) {
    state.messages[m["handle"].get<std::int64_t>()] = TextOf(m["kind"]) + " " + Quoted(TextOf(m["text"]));
  }
  for (const auto& bar : seen["keys"]) {
    for (const auto& k : bar["keys"]) {
      // Caption, bottom line and state go into one string, so a single comparison in OutcomeOf
      // notices a change in any of them. A key without "enabled" counts as enabled.
      state.keys[TextOf(k["key"])] = Quoted(TextOf(k["center"])) + " " + Quoted(TextOf(k["bottom"])) +
                                     (k.value("enabled", true) ? "" : " disabled");
    }
  }
  // The highest number is enough to tell later which entries are new; an empty logbook leaves it
  // at 0.
  for (const auto& e : seen["logbook"])
    state.lastLogbook = std::max(state.lastLogbook, e["number"].get<std::int64_t>());
  return state;
}

// Call it while the session is still in the state that after describes: the texts of new logbook
// entries are not in the snapshot and are fetched from the session here.
std::vector<std::string> OutcomeOf(const ObservedState& before, const ObservedState& after, const Json& answer,
                                   PendantSession& session) {
  // The blocks below append in a fixed order: refusal, form, files, messages, status keys,
  // logbook. OutcomeDifferences compares by order, so moving a block makes existing recordings
  // differ.
  std::vector<std::string> out;
  if (answer.is_object() && answer.contains("refused")) {
    out.push_back("refused " + answer["refused"].dump() + " " + Quoted(TextOf(answer["error"])));
  }
  if (answer.is_object() && answer.contains("fields")) FormLines(answer, out);
  // A program line without fields means a line was written, while one with fields describes an
  // open form and was handled by FormLines.
  if (answer.is_object() && answer.contains("programLine") && !answer.contains("fields")) {
    out.push_back("wrote " + Quoted(TextOf(answer["programLine"])));
  }
  // Stands in as the old content of a new file, so that all its lines count as added. It lives
  // outside the loop because old refers to it without copying.
  const std::vector<std::string> none;
  for (const auto& [name, lines] : after.files) {
    auto was = before.files.find(name);
    const auto& old = was == before.files.end() ? none : was->second;
    if (old != lines) FileLines(name, old, lines, out);
  }
  for (const auto& [name, lines] : before.files) {
    if (!after.files.count(name)) out.push_back("file " + name + " removed");
  }
  for (const auto& [handle, text] : after.messages) {
    auto was = before.messages.find(handle);
    // A text that changed under the same handle is reported as shown again, without a "-" line for
    // the old text.
    if (was == before.messages.end() || was->second != text)
      out.push_back("message + " + std::to_string(handle) + " " + text);
  }
  for (const auto& [handle, text] : before.messages) {
    if (!after.messages.count(handle)) out.push_back("message - " + std::to_string(handle));
  }
  for (const auto& [name, shown] : after.keys) {
    auto was = before.keys.find(name);
    if (was == before.keys.end() || was->second != shown) out.push_back("key " + name + " " + shown);
  }
  for (const auto& [name, shown] : before.keys) {
    if (!after.keys.count(name)) out.push_back("key " + name + " removed");
  }
  if (after.lastLogbook > before.lastLogbook) {
    const Json seen = session.OperatorState();
    for (const auto& e : seen["logbook"]) {
      const auto number = e["number"].get<std::int64_t>();
      // With 11 as the last number before the action, entries 10 and 11 are passed over and 12 is
      // recorded.
      if (number <= before.lastLogbook) continue;
      out.push_back("logbook + " + std::to_string(number) + " " + TextOf(e["module"]) + "/" + TextOf(e["key"]) + " " +
                    Quoted(TextOf(e["text"])));
    }
  }
  return out;
}

// The two leading blanks are what ParseSession recognises an outcome line by and strips again, so
// both functions must change together.
std::string FormatAction(const RecordedAction& action) {
  std::string text = "action " + action.name + " " + action.request.dump() + "\n";
  for (const auto& line : action.outcome) text += "  " + line + "\n";
  return text;
}

// Outcome lines are attached to the latest action as plain text and not interpreted. Line numbers
// count from 1 and include comments and blank lines, so that errors point to the right place.
std::vector<RecordedAction> ParseSession(const std::string& text, const std::string& file) {
  std::vector<RecordedAction> actions;
  int number = 0;
  std::size_t start = 0;
  bool headerSeen = false;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline ends at the text's end; start then lies beyond the size and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string place = file + ":" + std::to_string(number) + ": ";
    // The header begins with "#" too, so this test must come before the comment skip, or
    // headerSeen would stay false.
    if (line == kSessionHeader) {
      headerSeen = true;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    if (line.rfind("action ", 0) == 0) {
      // Position 7 is just behind "action ". In "action form/accept {}" the next blank is at 18,
      // so the name has 18 - 7 = 11 characters and the request starts at 19.
      const auto space = line.find(' ', 7);
      RecordedAction action;
      action.line = number;
      action.name = line.substr(7, space == std::string::npos ? std::string::npos : space - 7);
      if (action.name.empty()) throw std::runtime_error(place + "an action needs its name");
      const std::string request = space == std::string::npos ? "{}" : line.substr(space + 1);
      // Parsing without exceptions gives a discarded value for bad JSON, which lets the error
      // below name file and line.
      action.request = Json::parse(request, nullptr, false);
      if (action.request.is_discarded() || !action.request.is_object()) {
        throw std::runtime_error(place + "the request of an action is one line of JSON, an object");
      }
      actions.push_back(std::move(action));
      continue;
    }
    if (line.rfind("  ", 0) == 0) {
      if (actions.empty()) throw std::runtime_error(place + "an outcome line before the first action");
      actions.back().outcome.push_back(line.substr(2));
      continue;
    }
    throw std::runtime_error(place + "neither an action, an outcome line (two blanks first) nor a comment");
  }
  if (!headerSeen)
    throw std::runtime_error(file + ": no recorded session (its first line is \"" + kSessionHeader + "\")");
  return actions;
}

// An existing file is emptied. Binary mode keeps newlines as written on each platform, and the
// stream reports a failed open by its state, hence the check.
SessionRecorder::SessionRecorder(const fs::path& file) : out_(file, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error(file.string() + ": cannot be written");
  out_ << kSessionHeader << "\n"
       << "# Each \"action NAME REQUEST\" is an operator action; the indented lines below it are what\n"
       << "# came of it. \"orvaform replay\" replays it and reports every difference.\n";
  out_.flush();
}

void SessionRecorder::Write(const RecordedAction& action) {
  out_ << FormatAction(action);
  out_.flush();
}

std::vector<std::string> OutcomeDifferences(const std::vector<std::string>& expected,
                                            const std::vector<std::string>& got) {
  if (expected == got) return {};
  // The longest common subsequence: outcomes are a few lines each.
  const std::size_t n = expected.size(), m = got.size();
  // common[i][j] is the length of the longest common subsequence of expected from i on and got
  // from j on. The extra row and column of zeros stand for a list that is used up; filling runs
  // backwards because a cell needs its neighbours at i + 1 and j + 1.
  std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = expected[i] == got[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::vector<std::string> out;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && expected[i] == got[j]) {
      ++i;
      // For expected A B C and got A C D, A matches, B is reported as recorded because dropping it
      // keeps the match of C, and D is left as replayed. On a tie the recorded line comes first,
      // so a changed line reads old, then new.
      ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      out.push_back("recorded  " + expected[i++]);
    } else {
      out.push_back("replayed  " + got[j++]);
    }
  }
  return out;
}

}  // namespace orvaform_pendant
