// Splits any text as an aggregate's inside and checks the parts against a
// plain character-by-character reading; also runs the aggregate helpers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OrvaForm/CTools.h"
#include "fuzz/fuzz_text_input.h"

using namespace OrvaForm;
using namespace OrvaForm::fuzz;

namespace {

// The splitting rule read one character at a time, kept as simple as it
// can be.
bool ReferenceSplit(TextView text, std::vector<Text>& parts) {
  parts.assign(1, Text());
  long depth = 0;
  bool inQuote = false;
  for (char16_t c : text) {
    if (c == u'"') inQuote = !inQuote;
    else if (c == u'{' && !inQuote) ++depth;
    else if (c == u'}' && !inQuote) --depth;
    else if (c == u',' && !inQuote && depth == 0) {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(c);
  }
  return depth == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = Decode(data, size);
  CTools tools;
  TextArray parts(0, {u"stale", u"stale", u"stale", u"stale"});
  const bool ok = tools.DisambleAggregat(text, parts);
  if (parts.LBound() != 0 || parts.UBound() < 1 || !parts(0).empty()) Fail("bad result shape", text);
  std::vector<Text> expected;
  if (ReferenceSplit(text, expected) != ok) Fail("result differs from the reference", text);
  if (static_cast<std::size_t>(parts.UBound()) != expected.size()) Fail("part count differs", text);
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (parts(static_cast<std::int32_t>(i + 1)) != expected[i]) Fail("part differs", text);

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
