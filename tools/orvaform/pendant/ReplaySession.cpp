#include "ReplaySession.h"

#include <map>

#include "PendantSession.h"
#include "SessionRecord.h"

namespace orvaform_pendant {

ReplayReport ReplaySession(const std::string& text, const std::string& file, const ReplayOptions& options) {
  const auto expected = ParseSession(text, file);
  PendantOptions sessionOptions = options.session;
  sessionOptions.inPlace = false;
  PendantSession session(sessionOptions);
  RecordedAction got;
  session.Record([&got](const RecordedAction& action) { got = action; });
  ReplayReport report;
  // A form's id is new in every session: the recorded ones stand for the
  // ids of the forms opened in the same order here.
  std::map<std::string, std::string> formIds;
  for (const auto& action : expected) {
    ++report.actions;
    got = {};
    Json request = action.request;
    // A session written by hand may leave the id out: the action is then on
    // the form open now.
    if (action.name.rfind("form/", 0) == 0 && action.name != "form/open" && action.name != "form/insert" &&
        !request.contains("formId")) {
      request["formId"] = session.OpenFormId();
    } else if (request.contains("formId") && request["formId"].is_string()) {
      const auto recorded = request["formId"].get<std::string>();
      auto known = formIds.find(recorded);
      if (known == formIds.end()) known = formIds.emplace(recorded, session.OpenFormId()).first;
      request["formId"] = known->second;
    }
    try {
      session.RunAction(action.name, request);
    } catch (const RequestError&) {
      // Recorded as a refusal with what came of it.
    } catch (const std::exception& e) {
      got.outcome = {std::string("failed ") + Json(std::string(e.what())).dump()};
    }
    if (got.name.empty() && got.outcome.empty())
      got.outcome = {"refused 404 " + Json("no action " + action.name).dump()};
    const auto differences = OutcomeDifferences(action.outcome, got.outcome);
    if (differences.empty()) continue;
    ++report.differences;
    report.lines.push_back(file + ":" + std::to_string(action.line) + ": action " + action.name + " " +
                           action.request.dump() + " came out differently:");
    for (const auto& line : differences) report.lines.push_back("  " + line);
  }
  if (report.differences) {
    report.lines.push_back("replay: " + std::to_string(report.differences) + " of " + std::to_string(report.actions) +
                           " actions came out differently");
  } else {
    report.lines.push_back("replay: " + std::to_string(report.actions) + " actions, every one came out as recorded");
  }
  return report;
}

}  // namespace orvaform_pendant
