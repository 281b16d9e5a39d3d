// Runs the number scanners and the rounding helpers on any text; only
// Str2Double may fail, with an overflow inside the text.
#include <cmath>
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
  std::int32_t n32 = 0;
  std::int16_t n16 = 0;
  double d = 0;
  (void)tools.Str2Long(text, n32);
  (void)tools.Str2Int(text, n16);
  try {
    if (tools.Str2Double(text, d) && std::isnan(d)) Fail("Str2Double read NaN", text);
  } catch (const Error& e) {
    if (e.Code() != ErrorCode::Overflow) Fail("unexpected error", text);
  }
  (void)tools.StrFract2Double(text, d);
  try {
    (void)tools.RoundMOXString(text, static_cast<std::int32_t>(size % 20) - 2);
  } catch (const Error& e) {
    if (e.Code() != ErrorCode::Overflow) Fail("unexpected error", text);
  }
  Text s = text;
  (void)tools.IncStringFromLeft(s, static_cast<std::int16_t>(size % 30) - 1);
  (void)tools.TrimMOXIString(s);
  return 0;
}
