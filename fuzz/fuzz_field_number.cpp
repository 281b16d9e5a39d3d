// Arbitrary text as a CNumberField description clause, then as an operator's
// entry: no crash, at most one message, the field stays usable.
#include "OrvaForm/CNumberField.h"
#include "field_fuzz.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::ReadClause<CNumberField>(data, size, [](CNumberField& field, const Text& clause) {
    field.SetValue(clause);
    (void)field.GetFormated();
  });
}
