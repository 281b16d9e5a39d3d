#pragma once
// Realistic robot-language texts for the benchmarks, and the baseline they
// are measured against: one plain pass over the same UTF-16 text.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OrvaForm/Text.h"
#include "bench/bench_struct_content.h"

namespace OrvaForm::bench {

// The inside of an aggregate, about `length` characters: a typed position
// followed by components of the kinds field descriptions and controller
// values hold (numbers, quoted texts with commas, nested aggregates,
// enumeration values).
inline Text AggregateInside(std::size_t length) { return FromAscii(WriteAggregateInside(DescribeStruct(length))); }

// The same content as JSON, for the document libraries.
inline std::string AggregateJson(std::size_t length) { return WriteJson(DescribeStruct(length)); }

// A whole aggregate "{...}" of about `length` characters.
inline Text AggregateText(std::size_t length) { return u"{" + AggregateInside(length >= 2 ? length - 2 : 0) + u"}"; }

// A program line of `length` characters: motion instructions with their
// parameters, aggregates and calls, separated by blanks.
inline Text LineText(std::size_t length) {
  static const char16_t* const words[] = {u"PTP",        u"P1",    u"A=100",
                                          u"%",          u"D1",    u"Tool[1]",
                                          u"Base[0]",    u"LIN",   u"{X 10, Y 20.5, Z -3}",
                                          u"C_PTP",      u"C_DIS", u"GRIP(3,TRUE)",
                                          u"\"a b, c\"", u"2"};
  constexpr std::size_t kWords = sizeof words / sizeof words[0];
  Text text;
  for (std::size_t k = 0; text.size() < length; ++k) {
    if (!text.empty()) text += kBlank;
    text += words[k % kWords];
  }
  text.resize(length);
  return text;
}

// A few thousand number texts as controller values and form fields hold them.
inline std::vector<Text> NumberTexts() {
  static const char* const samples[] = {"123.456", "-45.2", "1000.5",    "0.0",     "90",      "-180.0",
                                        "6",       "27",    "-0.000125", "1.5E+20", "3.14159", "2.5e-3",
                                        "65535",   "-1",    "0.5",       "42.125"};
  std::vector<Text> texts;
  for (int k = 0; k < 4096; ++k) {
    std::string s = samples[k % 16];
    if (k % 3 == 1) s += std::to_string(k % 97);  // vary the digits
    texts.push_back(FromAscii(s));
  }
  return texts;
}

// Bytes of a text as the benchmarks count them (UTF-16).
inline std::int64_t BytesOf(TextView text) { return static_cast<std::int64_t>(text.size() * sizeof(char16_t)); }

// The baseline of the text readers: one pass over the text that tracks the
// quote flag and the brace depth, keeping the final depth.
inline std::ptrdiff_t DepthLoop(TextView text) {
  std::ptrdiff_t depth = 0;
  bool inQuote = false;
  for (const char16_t c : text) {
    if (c == u'"') inQuote = !inQuote;
    else if (!inQuote && c == u'{') ++depth;
    else if (!inQuote && c == u'}') --depth;
  }
  return depth;
}

}  // namespace OrvaForm::bench
