#pragma once
// Reading the inside of an aggregate at its top-level commas (outside
// double quotes and nested braces) without copying it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "OrvaForm/Text.h"

namespace OrvaForm::toolkit {

inline bool IsAggregateSyntax(char16_t c) { return c == u'"' || c == u',' || c == u'{' || c == u'}'; }

// Position of the first quote, comma or brace at or after `from`; n when
// there is none. Eight characters at a time where the compiler offers
// vectors, as most characters of an aggregate are none of these.
inline std::size_t NextAggregateSyntax(const char16_t* data, std::size_t from, std::size_t n) {
  std::size_t i = from;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  using Lanes = std::uint16_t __attribute__((vector_size(16)));
  constexpr Lanes quote = {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22};
  constexpr Lanes comma = {0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C, 0x2C};
  constexpr Lanes open = {0x7B, 0x7B, 0x7B, 0x7B, 0x7B, 0x7B, 0x7B, 0x7B};
  constexpr Lanes close = {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D};
  for (; i + 8 <= n; i += 8) {
    Lanes v;
    std::memcpy(&v, data + i, sizeof v);
    const auto hit = (v == quote) | (v == comma) | (v == open) | (v == close);
    std::uint64_t half[2];
    std::memcpy(half, &hit, sizeof half);
    if (half[0] != 0) return i + static_cast<std::size_t>(__builtin_ctzll(half[0])) / 16;
    if (half[1] != 0) return i + 4 + static_cast<std::size_t>(__builtin_ctzll(half[1])) / 16;
  }
#endif
  while (i < n && !IsAggregateSyntax(data[i])) ++i;
  return i;
}

// Hands the parts of text between its top-level commas, as views and in
// order, to visit(TextView part), which returns false to be handed no more;
// the text is read to its end all the same. True when the braces balance.
template <class Visit>
bool ForEachTopLevelPart(TextView text, Visit&& visit) {
  std::ptrdiff_t depth = 0;
  bool inQuote = false;
  bool visiting = true;
  const char16_t* data = text.data();
  const std::size_t n = text.size();
  std::size_t start = 0;
  for (std::size_t i = NextAggregateSyntax(data, 0, n); i < n; i = NextAggregateSyntax(data, i + 1, n)) {
    switch (data[i]) {
      case u'"': inQuote = !inQuote; break;
      case u'{': depth += inQuote ? 0 : 1; break;
      case u'}': depth -= inQuote ? 0 : 1; break;
      default:  // ','
        if (!inQuote && depth == 0) {
          if (visiting) visiting = visit(text.substr(start, i - start));
          start = i + 1;
        }
        break;
    }
  }
  if (visiting) visit(text.substr(start));
  return depth == 0;
}

}  // namespace OrvaForm::toolkit
