// Arbitrary text as a CNameField description clause, then as an operator's
// entry: no crash, at most one message, the field stays usable.
#include "OrvaForm/CNameField.h"
#include "field_fuzz.h"

using namespace OrvaForm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::ReadClause<CNameField>(data, size, [](CNameField& field, const Text& clause) {
    try {
      field.SetValue(clause);
      field.SetNextValue(nullptr, Variant(), Variant(false));
    } catch (const Error&) {
    }
    (void)field.GetFormated();
  });
}
