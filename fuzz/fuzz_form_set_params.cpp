// Reads arbitrary text back into a fixed form with SetParams, in every
// style and both reading modes. The only failure SetParams may pass on is
// the function-style line without a "%FUNC_STYLE" parameter, which the
// fixed form always has; afterwards the form must still write its texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Text.h"
#include "fuzz/InlineFormFuzzFixture.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t style = data[0] % 8;  // 7 stands for a value outside the enumeration
  const bool withFold = (data[0] & 0x10) != 0;
  const bool save = (data[0] & 0x20) != 0;
  const Text line = FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  auto form = fuzzing::MakeFuzzForm(style, withFold);
  form->SetParams(line, save);
  form->GetFormated();
  form->GetValue();
  form->GetDisplay();
  form->Delete();
  return 0;
}
