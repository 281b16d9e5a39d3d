#pragma once
// The virtual robot cell the tool works on, and the operator messages that
// the library raises on it.
//
//   Session session;                         // cell, pump, host, message queue
//   auto mark = session.Mark();
//   field->InitByAggregat(clause, param, session.Host(), session.Queue(), session.AppTitle());
//   for (auto& m : session.MessagesSince(mark, where)) ...   // key, module, parameters, text
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/FormFile.h"
#include "OrvaForm/Text.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"

namespace orvaform_cli {

// Where a piece of input came from: a file, a 1-based line and column (0:
// none); Describe() gives "file:line:column", "file:line" or "file".
using SourcePlace = OrvaForm::FormFilePlace;

// One operator message as the controller's message window showed it.
struct RaisedMessage {
  SourcePlace place;
  OrvaForm::Text key;
  OrvaForm::Text module;
  std::vector<OrvaForm::Text> parameters;
  OrvaForm::Text text;  // the text of the message database with its parameters
  std::int32_t type = 0;
};

class Session {
 public:
  // Installs the virtual cell for this process; the destructor removes it.
  // The cell's history keeps the latest historyLimit shown items: enough
  // for the messages of the largest step between Mark and MessagesSince.
  explicit Session(std::size_t historyLimit = kRunHistory);
  // A run of the tool reads a whole form file in one step.
  static constexpr std::size_t kRunHistory = 1000000;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  OrvaForm::VirtualCell& Cell() const { return *sim_->cell; }
  const std::shared_ptr<OrvaForm::VirtualHost>& Host() const { return host_; }
  const std::shared_ptr<OrvaForm::CMessageQueue>& Queue() const { return queue_; }
  // The module the tool's messages are raised under.
  OrvaForm::TextView AppTitle() const { return u"TPBASIS"; }
  // Delivers every pending event of the cell.
  void Pump() const;
  // A position in the cell's message history.
  std::uint64_t Mark() const;
  // Pumps, then returns the messages shown since mark, each placed at place.
  std::vector<RaisedMessage> MessagesSince(std::uint64_t mark, const SourcePlace& place) const;

 private:
  std::shared_ptr<OrvaForm::VirtualCellInstallation> sim_;
  std::shared_ptr<OrvaForm::VirtualHost> host_;
  std::shared_ptr<OrvaForm::CMessageQueue> queue_;
};

// "place: KEY (MODULE) [p1|p2]: text" on one line; carriage returns and line
// feeds of the texts are shown as blanks.
std::string DescribeMessage(const RaisedMessage& m);

// The text on one line: CR, LF and CR LF become single blanks.
std::string OneLine(OrvaForm::TextView text);

}  // namespace orvaform_cli
