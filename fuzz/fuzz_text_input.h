#pragma once
// Turns fuzzer bytes into a text: UTF-8, or, after a leading 0xFF byte, raw
// little-endian UTF-16 (lone surrogates and NUL characters included).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "OrvaForm/Text.h"

namespace OrvaForm::fuzz {

inline Text Decode(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 0xFF) {
    Text text;
    text.reserve(size / 2);
    for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return text;
  }
  return FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
}

[[noreturn]] inline void Fail(const char* what, TextView text) {
  std::fprintf(stderr, "%s: %s\n", what, ToUtf8(text).c_str());
  std::abort();
}

}  // namespace OrvaForm::fuzz
