#pragma once
// Test doubles of the list and parameter tests: a host that answers
// nothing, and a message queue that records what it is given.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/TechHandler.h"
#include "OrvaForm/Text.h"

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
  std::int16_t number;
  std::string params;
  std::string module;
  std::int32_t type;
};

// Records every message instead of sending it.
class RecordingQueue : public CMessageQueue {
 public:
  std::int16_t Add(const TechHandlerPtr& host, TextView szKey, std::int16_t nNumber, TextView szParams,
                   TextView szModul, EMessageType nTyp) override {
    messages.push_back({ToUtf8(szKey), nNumber, ToUtf8(szParams), ToUtf8(szModul), static_cast<std::int32_t>(nTyp)});
    lastHost = host;
    return 1;
  }
  std::vector<QueuedMessage> messages;
  TechHandlerPtr lastHost;
};

}  // namespace OrvaForm::testing
