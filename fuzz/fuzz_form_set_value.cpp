// Takes arbitrary text as the host's value list. SetValue handles every
// failure itself: it must return without throwing, and the form must still
// write its texts and take a well-formed list afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Text.h"
#include "fuzz/InlineFormFuzzFixture.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto form = fuzzing::MakeFuzzForm(CILF_STYLE_LIKE_UP, false);
  const Text list = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  std::int32_t flags = 0;
  form->SetValue(u"%P " + list, flags);
  form->SetValue(list, flags);
  form->GetFormated();
  form->GetValue();
  // Field 5 is the value field of A (4 is its short name); a plain item
  // must always land there.
  form->SetValue(u"%P 5:ok");
  if (form->param(Variant(u"A"))->GetValue() != u"ok") std::abort();
  return 0;
}
