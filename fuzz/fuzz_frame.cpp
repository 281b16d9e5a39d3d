// Reads any text as a position: the position values' aggregate reader, the
// cell's frame reader, and the cell's geometry functions and composition.
// The readers never fail; evaluation never throws and answers a value or
// an error record.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "OrvaForm/CMoxStruct.h"
#include "fuzz/fuzz_text_input.h"
#include "simulator/CellGeometry.h"
#include "simulator/VirtualCell.h"

using namespace OrvaForm;
using namespace OrvaForm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static VirtualCell cell;
  const Text text = Decode(data, size);
  CMoxStruct mox;
  if (!mox.FillFrameStruc(text)) Fail("no position object", text);
  if (auto frame = ParseFrame(text)) {
    const CellFrame composed = Compose(*frame, Inverse(*frame));
    (void)composed;
  }
  for (const Text& expression :
       {u"INV_POS(" + text + u")", text + u":{X 1, A 90}", u"{X 1}:" + text, u"FORWARD (" + text + u",0)"}) {
    const Evaluation e = cell.Evaluate(u"", expression);
    if (!e.ok && e.error.key.empty()) Fail("failure without an error record", expression);
  }
  return 0;
}
