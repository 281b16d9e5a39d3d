#pragma once
// The frame shared by the field fuzz targets: arbitrary text is read as a
// description clause; the reading must end with true or false, never crash,
// queue at most one message (none when it succeeds), and leave a field that
// still writes its texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"
#include "simulator/VirtualControl.h"

namespace OrvaForm::fuzzing {

// The virtual cell stands in for the controller; its message window shows
// what the reading queued.
// The cell keeps no history: memory that grows from run to run would make
// every run look like a leak to the fuzzer.
inline VirtualCellInstallation& Cell() {
  static const auto installation = [] {
    auto cell = InstallVirtualCell();
    cell->cell->HistoryLimit(0);
    cell->behaviour->RecordCalls(false);  // nor the control's journal of calls
    return cell;
  }();
  return *installation;
}

template <class Field, class AfterRead>
int ReadClause(const std::uint8_t* data, std::size_t size, AfterRead afterRead) {
  auto& cell = Cell();
  const Text clause = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  auto param = Create<CParam>();
  param->Key(u"f1");
  auto queue = Create<CMessageQueue>();
  auto field = Create<Field>();

  const std::size_t shownBefore = cell.cell->MessageWindow().size();
  const bool ok = field->InitByAggregat(clause, param, nullptr, queue, u"TPBASIS");
  const std::size_t queued = cell.cell->MessageWindow().size() - shownBefore;
  // Info messages are withdrawn again once their jobs end.
  cell.pump->RunUntilIdle();

  if (queued > 1) std::abort();
  if (ok && queued != 0) std::abort();
  if (queue->Pending() != 0) std::abort();

  (void)field->GetFormated();
  (void)field->GetValue();
  (void)field->GetDisplay();
  afterRead(*field, clause);
  return 0;
}

}  // namespace OrvaForm::fuzzing
