// Reads arbitrary text as a list field description clause: the reading
// must end with true or false, never crash, and queue only the messages its
// rules allow; the field must stay usable afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "OrvaForm/CListField.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"

using namespace OrvaForm;

namespace {

class CountingQueue : public CMessageQueue {
 public:
  std::int16_t Add(const TechHandlerPtr&, TextView szKey, std::int16_t, TextView, TextView, EMessageType) override {
    keys.emplace_back(szKey);
    return 1;
  }
  std::vector<Text> keys;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text clause = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  auto param = Create<CParam>();
  param->Key(u"F");
  auto queue = Create<CountingQueue>();
  auto list = Create<CListField>();

  const bool ok = list->InitByAggregat(clause, param, nullptr, queue, u"TPBASIS");

  // Entries of an unknown type are reported and skipped; every other
  // problem ends the reading with one message, or two when an item refused
  // its clause (the item's message and the list's).
  std::size_t ending = 0;
  for (const auto& key : queue->keys)
    if (key != u"UnknownDescriptionType") ++ending;
  if (ok && ending != 0) std::abort();
  if (ending > 2) std::abort();
  if (ending == 2 && queue->keys.back() != u"PropDescriptionFailure") std::abort();

  try {
    (void)list->GetFormated();
    (void)list->GetValue();
    (void)list->GetDisplay();
  } catch (const Error&) {
    // A position outside the items is reported to the caller by design.
  }
  return 0;
}
