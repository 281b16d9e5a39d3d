// Feeds outside text to the virtual cell's readers: operator rules,
// declaration lines, expressions and values. Each line of the input is one
// request; the first character of the line picks the reader.
//
// Readers either take the text or refuse it with their documented error;
// evaluation and assignment never throw; what was declared can be read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"
#include "simulator/VirtualCell.h"

using namespace OrvaForm;

namespace {

[[noreturn]] void Fail(const char* what, TextView text) {
  std::fprintf(stderr, "%s: %s\n", what, ToUtf8(text).c_str());
  std::abort();
}

void Request(VirtualCell& cell, char16_t kind, const Text& text) {
  const unsigned pick = kind >= u'0' && kind <= u'9' ? kind - u'0' : kind;
  switch (pick % 5) {
    case 0: {
      const auto before = cell.OperatorRules().size();
      try {
        cell.AddOperatorRule(TextView(text));
        if (cell.OperatorRules().size() != before + 1) Fail("rule taken but not added", text);
      } catch (const Error& e) {
        if (e.Code() != ErrorCode::ParseError) Fail("rule refused with another error", text);
        if (cell.OperatorRules().size() != before) Fail("refused rule changed the rules", text);
      }
      break;
    }
    case 1: try { cell.DeclareFromLine(u"/R1/FUZZ.DAT", text);
      } catch (const Error& e) {
        if (e.Code() != ErrorCode::ParseError) Fail("declaration refused with another error", text);
      }
      break;
    case 2: {
      const Evaluation e = cell.Evaluate(u"/R1/FUZZ", text);
      if (!e.ok && e.error.key.empty()) Fail("failed evaluation without error record", text);
      break;
    }
    case 3: {
      const auto eq = text.find(u'=');
      const Text name = text.substr(0, eq);
      const Text value = eq == Text::npos ? Text() : text.substr(eq + 1);
      const auto error = cell.Assign(u"/R1/FUZZ", name, value);
      if (!error && !cell.IsDeclared(u"/R1/FUZZ", name)) Fail("assigned an undeclared variable", text);
      break;
    }
    default: {
      CellMessage m;
      m.key = text;
      m.AddParam(text, true);
      (void)cell.FormatText(m);
      const std::int16_t job = cell.StartAddMessage(m, text.size() % 2 == 0);
      cell.CancelJob(job);
      while (cell.DeliverNext()) {
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text input = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  VirtualCell cell;
  cell.AddMessageText(u"", u"%1%2", u"%1 and %2 and %99");
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find(u'\n', start);
    if (end == Text::npos) end = input.size();
    if (end > start) Request(cell, input[start], input.substr(start + 1, end - start - 1));
    start = end + 1;
  }
  if (cell.JobsInUse() != 0) Fail("jobs left in use", input);
  return 0;
}
