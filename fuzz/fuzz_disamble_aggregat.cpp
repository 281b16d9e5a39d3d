// Splits any text as an aggregate's inside and checks that the parts joined
// with "," give the text back; also runs the aggregate helpers on it.
#include <cstddef>
#include <cstdint>

#include "OrvaForm/CTools.h"
#include "fuzz/fuzz_text_input.h"

using namespace OrvaForm;
using namespace OrvaForm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = Decode(data, size);
  CTools tools;
  TextArray parts(0, {u"stale", u"stale", u"stale", u"stale"});
  tools.DisambleAggregat(text, parts);
  if (parts.LBound() != 0 || parts.UBound() < 1 || !parts(0).empty()) Fail("bad result shape", text);
  Text joined = parts(1);
  for (std::int32_t i = 2; i <= parts.UBound(); ++i) joined += u"," + parts(i);
  if (joined != text) Fail("parts do not join to the text", text);

  TextArray buffer;
  tools.StripDownAggregat(text, buffer);
  if (buffer.LBound() != 0 || buffer.UBound() < 1 || !buffer(0).empty()) Fail("bad StripDown shape", text);
  Text type;
  (void)tools.RemoveStructType(text, type);
  (void)tools.DisambleMOXStructPath(text, parts);
  (void)tools.RemoveOutsideCurlyBrackets(text);
  (void)tools.TrimLine(text);
  (void)tools.GetTextField(text, static_cast<std::int16_t>(size % 7));
  return 0;
}
