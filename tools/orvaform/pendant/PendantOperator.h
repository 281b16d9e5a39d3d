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
  // {"name", "program"}: a variable of the program's data file, or a
  // global one; a name the cell does not know is refused with 404.
  Json Watch(const Json& request);
  Json Unwatch(const Json& request);  // {"name", "program"}

  // The packages were read again: their keys replace the old ones.

  Json MessagesPart() const;
  Json LogbookPart() const;
  Json KeysPart() const;
  Json WatchPart() const;

 private:
  struct WatchState;
  class WatchReceiver;

  void StartWatch(const std::string& name, const std::string& program, const OrvaForm::Text& module);

  PendantCell& cell_;
  PendantPackages& packages_;
  std::vector<std::unique_ptr<WatchState>> watches_;
};

}  // namespace orvaform_pendant
