// Operator messages through the message queue on the virtual control: the
// whole road of one message (queue, channel, control, cell, the events
// delivered by the pump, the withdrawal once shown), beside the cell's own
// share of that work as a baseline.
#include <benchmark/benchmark.h>

#include "OrvaForm/CMessageQueue.h"
#include "simulator/VirtualControl.h"
#include "bench/bench_allocations.h"

namespace {

using namespace OrvaForm;

// One info message per iteration: Add, then pump until the message has been
// shown and withdrawn again and every job has ended.
void BM_MessageQueueAdd(benchmark::State& state) {
  auto sim = InstallVirtualCell();
  sim->behaviour->RecordCalls(false);
  sim->cell->HistoryLimit(0);
  auto queue = Create<CMessageQueue>();
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(queue->Add(nullptr, u"MsgParamNotFound", 12, u"A|FOLD1", u"TPBASIS"));
    sim->pump->RunUntilIdle();
  }
  if (sim->cell->JobsInUse() != 0 || !sim->cell->MessageWindow().empty()) state.SkipWithError("messages left over");
  state.SetItemsProcessed(state.iterations());
  UninstallVirtualCell();
}
BENCHMARK(BM_MessageQueueAdd);

// Baseline: the cell alone shows the same message, gives its handle and
// removes it again, with the events delivered to a target that does nothing.
void BM_MessageQueueAdd_CellOnly(benchmark::State& state) {
  VirtualCell cell;
  cell.HistoryLimit(0);
  cell.SetEventTarget([](std::int16_t, std::int32_t) {});
  CellMessage message;
  message.module = u"TPBASIS";
  message.cause = u"TPBASIS";
  message.key = u"MsgParamNotFound";
  message.number = 12;
  message.AddParam(u"A");
  message.AddParam(u"FOLD1");
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    const std::int16_t add = cell.StartAddMessage(message, false);
    while (cell.DeliverNext()) {
    }
    std::int32_t handle = 0;
    cell.TakeAddResult(add, handle);
    const std::int16_t del = cell.StartDelMessage(handle);
    while (cell.DeliverNext()) {
    }
    benchmark::DoNotOptimize(cell.TakeDelResult(del));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageQueueAdd_CellOnly);

}  // namespace
