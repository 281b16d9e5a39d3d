// Reads any text as an array key and as a variable name; the only failures
// allowed are the documented ones (an empty name, a dimension above 32767).
#include <cstddef>
#include <cstdint>

#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "fuzz/fuzz_text_input.h"

using namespace OrvaForm;
using namespace OrvaForm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = Decode(data, size);
  CTools tools;
  Text key = u"untouched";
  Int16Array dims(0, {7, 7});
  try {
    const bool ok = tools.AnalyseKey(text, key, dims);
    if (ok && (dims.LBound() != 0 || dims(0) != 0)) Fail("bad dimensions", text);
  } catch (const Error& e) {
    if (e.Code() != ErrorCode::Overflow) Fail("unexpected error", text);
  }
  try {
    (void)tools.IsValidMOXName(text);
  } catch (const Error& e) {
    if (e.Code() != ErrorCode::Overflow && e.Code() != ErrorCode::InvalidArgument) Fail("unexpected error", text);
  }
  try {
    (void)tools.AnalyseDimensions(Variant(text), dims);
  } catch (const Error& e) {
    if (e.Code() != ErrorCode::Overflow) Fail("unexpected error", text);
  }
  std::int16_t type = 0;
  (void)tools.IsMOXToken(text, type);
  (void)tools.IsMOXOperator(Variant(text), type);
  (void)tools.IsValidMOXComment(text);
  return 0;
}
