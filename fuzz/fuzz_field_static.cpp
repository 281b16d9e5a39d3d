// Arbitrary text as a CStaticField description clause, then as an operator's
// entry: no crash, at most one message, the field stays usable.
#include "OrvaForm/CStaticField.h"
#include "field_fuzz.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::ReadClause<CStaticField>(data, size, [](CStaticField& field, const Text& clause) {
    field.SetValue(clause);
    (void)field.GetFormated();
  });
}
