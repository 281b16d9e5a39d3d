// Arbitrary text as a CFreeField description clause, then as an operator's
// entry: no crash, at most one message, the field stays usable.
#include "OrvaForm/CFreeField.h"
#include "field_fuzz.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::ReadClause<CFreeField>(data, size, [](CFreeField& field, const Text& clause) {
    field.SetValue(clause);
    field.SetNextValue();
    (void)field.GetFormated();
  });
}
