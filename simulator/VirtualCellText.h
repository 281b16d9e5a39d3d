#pragma once
// Text helpers that the virtual cell's source files share; not part of the
// cell's interface.
#include <cstdint>
#include <string>

#include "OrvaForm/Text.h"

namespace OrvaForm::cell_text {

// Separates the module from the name (or key) in the cell's map keys.
inline constexpr char16_t kKeySeparator = u'\n';

// A name or key as the cell compares it: without blanks around it, upper case.
inline Text Upper(TextView text) { return ToUpper(TrimBlanks(text)); }

// A whole number as text.
inline Text Number(std::int64_t n) { return FromAscii(std::to_string(n)); }

}  // namespace OrvaForm::cell_text
