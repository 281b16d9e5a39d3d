// Takes arbitrary text as the host's value list of a whole form on the
// virtual cell: the form reads it, writes its texts and the code of its
// fold, and every message that raises travels through the message queue
// and the channel to the cell, where the scripted operator acknowledges it.
// Nothing throws; once the events are delivered no job runs, the channel's
// tables are empty, and the form still takes a well-formed list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/Text.h"
#include "channel/frmPlexa.h"
#include "fuzz/InlineFormFuzzFixture.h"
#include "fuzz/fuzz_text_input.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"

using namespace OrvaForm;

namespace {

struct Cell {
  std::shared_ptr<VirtualCellInstallation> sim = InstallVirtualCell();
  std::shared_ptr<VirtualHost> host = std::make_shared<VirtualHost>(sim->cell);
  Cell() {
    sim->behaviour->RecordCalls(false);
    sim->cell->HistoryLimit(0);
    sim->cell->AddOperatorRule(u"acknowledge all");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Cell cell;
  const Text list = fuzz::Decode(data, size);
  auto form = fuzzing::MakeFuzzForm(CILF_STYLE_LIKE_UP, false);
  auto fold = Create<CFold>();
  fold->Key(u"F1");
  fold->Add(u"%INLINEFORM A=%A/,N=%N,L=%L");
  fold->Add(u"R=%R//2, %NOPE");
  form->Add(fold);
  auto queue = Create<CMessageQueue>();

  std::int32_t flags = 0;
  form->SetValue(u"%P " + list, flags);
  form->SetValue(list, flags);
  form->GetFormated();
  form->GetValue();
  form->GetDisplay();
  Text code;
  fold->GetFormated(form, code, queue, u"FUZZAPP", cell.host);
  cell.sim->pump->RunUntilIdle();

  if (cell.sim->cell->JobsInUse() != 0) fuzz::Fail("jobs left running at the cell", list);
  auto channel = frmPlexa::Instance();
  if (channel->JobTable().Count() != 0 || channel->MessageTable().Count() != 0)
    fuzz::Fail("the channel's tables are not empty", list);
  form->SetValue(u"%P 5:ok");
  if (form->param(Variant(u"A"))->GetValue() != u"ok") fuzz::Fail("a plain item missed its field", list);
  return 0;
}
