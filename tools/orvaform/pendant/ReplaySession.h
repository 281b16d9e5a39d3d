#pragma once
// Replays a recorded session (SessionRecord.h) on a fresh pendant session:
// each action is run as its request was, and its outcome compared with the
// recorded one.
//
//   auto report = ReplaySession(text, "gripper.session", {{"programs", "packages"}});
//   report.differences;      // actions that came out differently
//   report.lines;            // what to show: each difference, then a summary
#include <cstddef>
#include <string>
#include <vector>

#include "PendantRequest.h"

namespace orvaform_pendant {

struct ReplayOptions {
  PendantOptions session;  // inPlace is ignored: a replay works on a copy
};

struct ReplayReport {
  std::size_t actions = 0;
  std::size_t differences = 0;
  std::vector<std::string> lines;
};

// Throws std::runtime_error "file:line: problem" for text that is no
// session, and what the session's constructor throws.
ReplayReport ReplaySession(const std::string& text, const std::string& file, const ReplayOptions& options);

}  // namespace orvaform_pendant
