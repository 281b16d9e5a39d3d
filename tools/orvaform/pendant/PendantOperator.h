#pragma once
// The operator's side of the pendant: the message window with its dialogs,
// the logbook, the packages' status keys and the watch list.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CUsrStatKey.h"
#include "OrvaForm/PlexaCmd.h"
#include "PendantCell.h"
#include "PendantPackages.h"

namespace orvaform_pendant {

class PendantOperator {
 public:
  PendantOperator(PendantCell& cell, PendantPackages& packages);
  ~PendantOperator();
  PendantOperator(const PendantOperator&) = delete;
  PendantOperator& operator=(const PendantOperator&) = delete;

  Json Acknowledge(const Json& request);   // {"handle"}; 0 acknowledges every quit message
  Json AnswerDialog(const Json& request);  // {"handle", "answer"}
  Json PressKey(const Json& request);      // {"key"}
  Json Watch(const Json& request);         // {"name"}

  Json MessagesPart() const;
  Json LogbookPart() const;
  Json KeysPart() const;
  Json WatchPart() const;

 private:
  struct WatchState;
  class WatchReceiver;

  void StartWatch(const std::string& name);

  PendantCell& cell_;
  PendantPackages& packages_;
  std::vector<std::unique_ptr<WatchState>> watches_;
};

}  // namespace orvaform_pendant
