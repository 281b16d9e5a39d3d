// Must not compile: a narrow literal where the form takes a Variant key.
// The check in tests/CMakeLists.txt compiles it and expects the refusal.
#include "OrvaForm/CInlineForm.h"

void LookUpWithNarrowKeys(const OrvaForm::CInlineForm& form) {
  form.param("FLOW");
  form.Fold("CODE");
}
