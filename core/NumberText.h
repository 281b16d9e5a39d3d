#pragma once
// Number texts independent of the C library's locale: the robot language
// writes and reads "." as decimal point whatever locale the host set.

#include <string>

namespace OrvaForm::core {

// The value in the form "d.dddddddddddddde+xx": 15 significant digits,
// rounded to nearest, at least two exponent digits, "." as decimal point.
std::string ScientificText(double value);

// strtod in the "C" locale: reads the longest decimal number at the start of
// text, sets *end behind it and errno to ERANGE when the value is outside
// the double range (infinite) or underflows (nearest value).
double StrtodC(const char* text, char** end);

}  // namespace OrvaForm::core
