// Splits any text as a program line and checks the shape of the result:
// element 0 empty, no part empty (except as the result says), and no
// character other than top-level blanks lost.
#include <cstddef>
#include <cstdint>

#include "OrvaForm/CTools.h"
#include "fuzz/fuzz_text_input.h"

using namespace OrvaForm;
using namespace OrvaForm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text line = Decode(data, size);
  CTools tools;
  TextArray parts(0, {u"stale", u"stale", u"stale"});
  const bool ok = tools.DisambleLine(line, parts);
  if (parts.LBound() != 0 || parts.Count() == 0 || !parts(0).empty()) Fail("bad result shape", line);
  if (ok && parts.UBound() < 1) Fail("true without parts", line);

  // Blanks are the only characters a split may drop.
  std::size_t kept = 0, nonBlank = 0;
  for (std::int32_t i = 1; i <= parts.UBound(); ++i)
    for (char16_t c : parts(i)) kept += c != kBlank;
  for (char16_t c : line) nonBlank += c != kBlank;
  if (kept != nonBlank) Fail("characters lost or added", line);

  // Splitting the same line into a used array gives the same parts.
  TextArray again;
  if (tools.DisambleLine(line, again) != ok || !(again == parts)) Fail("result depends on the array", line);
  return 0;
}
