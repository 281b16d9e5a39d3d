/*
 * Turns doubles into text and back with "." as decimal point under every host locale: to_chars
 * never consults the locale, and strtod gets a "C" locale object made at first use and kept.
 */
#include "core/NumberText.h"

#include <clocale>
#include <cstdlib>

#include <charconv>

namespace OrvaForm::core {

std::string ScientificText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  return std::string(buffer, result.ptr);
}

double StrtodC(const char* text, char** end) {
#if defined(_WIN32)
  static const _locale_t cLocale = _create_locale(LC_ALL, "C");
  return _strtod_l(text, end, cLocale);
#else
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text, end, cLocale);
#endif
}

}  // namespace OrvaForm::core
