// Arbitrary text as a CFloatField description clause, then as an operator's
// entry: no crash, at most one message, the field stays usable.
#include "OrvaForm/CFloatField.h"
#include "field_fuzz.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::ReadClause<CFloatField>(data, size, [](CFloatField& field, const Text& clause) {
    try {
      field.SetValue(clause);
    } catch (const Error&) {
    }
    (void)field.GetFormated();
  });
}
