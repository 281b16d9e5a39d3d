// Splits any text as a program line and checks the result against a plain
// reading of the splitting rules that builds every element as it goes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OrvaForm/CTools.h"
#include "fuzz/fuzz_text_input.h"

using namespace OrvaForm;
using namespace OrvaForm::fuzz;

namespace {

bool OnlyBlanks(const Text& t) { return t.find_first_not_of(kBlank) == Text::npos; }

// The line rules read one character at a time, with every element made
// when the rules say so and dropped again where they say so.
bool ReferenceSplit(TextView line, std::vector<Text>& p) {
  p.assign(1, Text());  // element 0
  if (!line.empty()) p.emplace_back();
  long curly = 0, square = 0, round = 0;
  bool q = false;
  auto top = [&] { return curly == 0 && square == 0 && round == 0 && !q; };
  for (char16_t c : line) {
    if (c == kBlank) {
      if (!top()) p.back().push_back(c);
      else if (!OnlyBlanks(p.back())) p.emplace_back();
      continue;
    }
    if (c == u',') {
      if (!top()) {
        p.back().push_back(c);
      } else if (OnlyBlanks(p.back())) {
        p.back() = u",";
        p.emplace_back();
      } else {
        p.emplace_back(u",");
        p.emplace_back();
      }
      continue;
    }
    if (c == kQuote) {
      q = !q;
      p.back().push_back(c);
      continue;
    }
    if ((c == u'(' || c == u'{') && top() && !OnlyBlanks(p.back())) p.emplace_back();
    if (!q) {
      if (c == u'{' && round == 0 && square == 0) ++curly;
      if (c == u'}' && round == 0 && square == 0) --curly;
      if (c == u'[' && round == 0 && curly == 0) ++square;
      if (c == u']' && round == 0 && curly == 0) --square;
      if (c == u'(' && curly == 0 && square == 0) ++round;
      if (c == u')' && curly == 0 && square == 0) --round;
    }
    if (c == u'[' && OnlyBlanks(p.back()) && p.size() - 1 > 1) p.pop_back();
    p.back().push_back(c);
    if ((c == u')' || c == u']' || c == u'}') && top() && !OnlyBlanks(p.back())) p.emplace_back();
  }
  if (curly != 0 || square != 0) return false;
  if (p.size() > 1 && OnlyBlanks(p.back())) p.pop_back();
  return p.size() > 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text line = Decode(data, size);
  CTools tools;
  TextArray parts(0, {u"stale", u"stale", u"stale"});
  const bool ok = tools.DisambleLine(line, parts);
  if (parts.LBound() != 0 || parts.Count() == 0 || !parts(0).empty()) Fail("bad result shape", line);
  if (ok && parts.UBound() < 1) Fail("true without parts", line);

  std::vector<Text> expected;
  if (ReferenceSplit(line, expected) != ok) Fail("result differs from the reference", line);
  if (static_cast<std::size_t>(parts.Count()) != expected.size()) Fail("part count differs", line);
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (parts(static_cast<std::int32_t>(i)) != expected[i]) Fail("part differs", line);

  // Splitting the same line into a used array gives the same parts.
  TextArray again;
  if (tools.DisambleLine(line, again) != ok || !(again == parts)) Fail("result depends on the array", line);
  return 0;
}
