#pragma once
// Test doubles of the list and parameter tests: a host that answers
// nothing, and the virtual cell as the controller whose message window
// shows what the message queue sent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"
#include "simulator/VirtualControl.h"

namespace OrvaForm::testing {

// A host whose every operation succeeds with a negative answer.
class FakeHost : public TechHandler {
 public:
  void WriteVariable(TextView, TextView, bool& written) override { written = false; }
  void ReadVariable(TextView, Text& value, TextView, bool& valid) override {
    value.clear();
    valid = false;
  }
  void TouchUpPoint(TextView, Text&, Text&, TextView, TextView, TextView, bool& touched) override { touched = false; }
  void VariableExists(TextView, bool& exists) override { exists = false; }
  void InsertDeclaration(TextView, std::int32_t, TextView, bool& inserted) override { inserted = false; }
  void IsInlineFormOpen(bool& open) override { open = false; }
  void NotifyHost(std::int32_t, Text& answer) override { answer.clear(); }
};

struct QueuedMessage {
  std::string key;
  std::int32_t number;
  std::string params;  // the parameters joined by "|"
  std::string module;
  std::string cause;
  std::int32_t type;
};

// Installs the virtual cell for the lifetime of the object. The events of
// the cell are not pumped, so every message sent stays in the window.
class MessageWindow {
 public:
  MessageWindow() : installation_(InstallVirtualCell()) {}
  ~MessageWindow() { UninstallVirtualCell(); }
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Forgets the messages shown so far.
  void Clear() { seen_ = installation_->cell->MessageWindow().size(); }
  // The messages shown since the last Clear, in the order sent.
  std::vector<QueuedMessage> Messages() const {
    std::vector<QueuedMessage> out;
    const auto items = installation_->cell->MessageWindow();
    for (std::size_t i = seen_; i < items.size(); ++i) {
      const auto& m = items[i].message;
      std::string params;
      for (std::int32_t p = m.params.LBound(); p <= m.params.UBound(); ++p) {
        if (p != m.params.LBound()) params += '|';
        params += ToUtf8(m.params(p));
      }
      out.push_back({ToUtf8(m.key), m.number, params, ToUtf8(m.module), ToUtf8(m.cause), m.type});
    }
    return out;
  }

  std::shared_ptr<CMessageQueue> queue = Create<CMessageQueue>();

 private:
  std::shared_ptr<VirtualCellInstallation> installation_;
  std::size_t seen_ = 0;
};

}  // namespace OrvaForm::testing
