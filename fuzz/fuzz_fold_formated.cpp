// Turns arbitrary template lines (one per input line) into program code.
// GetFormated handles every failure itself; with the fixed form it must
// succeed and give exactly one carriage return per template line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Text.h"
#include "fuzz/InlineFormFuzzFixture.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto form = fuzzing::MakeFuzzForm(CILF_STYLE_LIKE_UP, false);
  const Text text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  auto fold = Create<CFold>();
  fold->Key(u"fz");
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(u'\n', start), text.size());
    fold->Add(TextView(text).substr(start, end - start));
    ++lines;
    start = end + 1;
  }
  Text code;
  // No message queue: unknown placeholders still comment their line out.
  if (!fold->GetFormated(form, code, nullptr, u"FUZZ", nullptr)) std::abort();
  std::size_t returns = 0;
  for (char16_t c : code) returns += c == u'\r';
  // A carriage return inside a template line is copied at most twice: the
  // comment of an unknown placeholder shows the line and the name.
  std::size_t inputReturns = 0;
  for (char16_t c : text) inputReturns += c == u'\r';
  if (returns < lines || returns > lines + inputReturns * 2) std::abort();
  return 0;
}
