#include "ReplaySession.h"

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
  for (const auto& action : expected) {
    ++report.actions;
    got = {};
    try {
      session.Run(action.name, action.request);
    } catch (const RequestError&) {
      // Recorded as a refusal with what came of it.
    } catch (const std::exception& e) {
      got.outcome = {std::string("failed ") + Json(std::string(e.what())).dump()};
    }
    if (got.name.empty() && got.outcome.empty()) got.outcome = {"refused 404 " + Json("no action " + action.name).dump()};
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
