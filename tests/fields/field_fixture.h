#pragma once
// Shared fixture of the field tests: a virtual cell behind the channel, the
// message queue the fields report through, a parent parameter, and a
// recording of what reached the cell's message window.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/TechHandler.h"
#include "simulator/VirtualCell.h"
#include "simulator/VirtualControl.h"

namespace OrvaForm::testing_fields {

// One message as the cell shows it, its parameters joined again with "|".
struct ShownMessage {
  Text key;
  Text module;
  Text params;
  std::int32_t type = 0;
  std::int32_t number = 0;
};

// A host that knows a set of declared names and records what it was asked.
class FakeHost : public TechHandler {
 public:
  std::set<Text> declared;
  std::vector<Text> asked;
  bool fail = false;
  bool everyNameExists = false;

  void VariableExists(TextView name, bool& exists) override {
    asked.emplace_back(name);
    if (fail) throw Error(ErrorCode::HostFailure, u"host down");
    exists = everyNameExists || declared.count(Text(name)) > 0;
  }
  void WriteVariable(TextView, TextView, bool&) override { Unused(); }
  void ReadVariable(TextView, Text&, TextView, bool&) override { Unused(); }
  void TouchUpPoint(TextView, Text&, Text&, TextView, TextView, TextView, bool&) override { Unused(); }
  void InsertDeclaration(TextView, std::int32_t, TextView, bool&) override { Unused(); }
  void IsInlineFormOpen(bool&) override { Unused(); }
  void NotifyHost(std::int32_t, Text&) override { Unused(); }

 private:
  [[noreturn]] static void Unused() { throw Error(ErrorCode::HostFailure, u"not expected in field tests"); }
};

class FieldTest : public ::testing::Test {
 protected:
  FieldTest() {
    install = InstallVirtualCell();
    parent->Key(u"speed");
  }
  ~FieldTest() override { UninstallVirtualCell(); }

  // Every message the cell has shown, oldest first (also those withdrawn again).
  std::vector<ShownMessage> Shown() const {
    std::vector<ShownMessage> out;
    for (const auto& item : install->cell->History()) {
      ShownMessage m;
      m.key = item.message.key;
      m.module = item.message.module;
      m.type = item.message.type;
      m.number = item.message.number;
      const auto& params = item.message.params;
      for (auto i = params.LBound(); i <= params.UBound(); ++i) {
        if (i > params.LBound()) m.params += u'|';
        m.params += params(i);
      }
      out.push_back(m);
    }
    return out;
  }

  std::shared_ptr<VirtualCellInstallation> install;
  std::shared_ptr<CMessageQueue> queue = Create<CMessageQueue>();
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::shared_ptr<CParam> parent = Create<CParam>();
  const Text appTitle = u"TPBASIS";
};

}  // namespace OrvaForm::testing_fields
