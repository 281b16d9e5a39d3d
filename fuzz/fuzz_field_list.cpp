// Reads arbitrary text as a list field description clause: the reading
// must end with true or false, never crash, and queue only the messages its
// rules allow; the field must stay usable afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "OrvaForm/CListField.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"
#include "simulator/VirtualControl.h"

using namespace OrvaForm;

namespace {

// The virtual cell stands in for the controller; its message window shows
// what the reading queued.
VirtualCellInstallation& Cell() {
  static const auto installation = [] {
    auto cell = InstallVirtualCell();
    cell->cell->HistoryLimit(0);          // the fuzzer's runs must not accumulate
    cell->behaviour->RecordCalls(false);  // nor the control's journal of calls
    return cell;
  }();
  return *installation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& cell = Cell();
  const Text clause = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  auto param = Create<CParam>();
  param->Key(u"F");
  auto queue = Create<CMessageQueue>();
  auto list = Create<CListField>();

  const std::size_t shownBefore = cell.cell->MessageWindow().size();
  const bool ok = list->InitByAggregat(clause, param, nullptr, queue, u"TPBASIS");

  std::vector<Text> keys;
  const auto window = cell.cell->MessageWindow();
  for (std::size_t i = shownBefore; i < window.size(); ++i) keys.push_back(window[i].message.key);
  // Info messages are withdrawn again once their jobs end.
  cell.pump->RunUntilIdle();

  // Entries of an unknown type are reported and skipped; every other
  // problem ends the reading with one message, or two when an item refused
  // its clause (the item's message and the list's).
  std::size_t ending = 0;
  for (const auto& key : keys)
    if (key != u"UnknownDescriptionType") ++ending;
  if (ok && ending != 0) std::abort();
  if (ending > 2) std::abort();
  if (ending == 2 && keys.back() != u"PropDescriptionFailure") std::abort();

  try {
    (void)list->GetFormated();
    (void)list->GetValue();
    (void)list->GetDisplay();
  } catch (const Error&) {
    // A position outside the items is reported to the caller by design.
  }
  return 0;
}
