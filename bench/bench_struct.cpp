#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "OrvaForm/CParser.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/Text.h"

using namespace OrvaForm;

namespace {

// An aggregate of about `length` characters: a typed position followed by
// components of the kinds field descriptions and controller values hold
// (numbers, quoted texts with commas, nested aggregates, enumeration values).
Text StructText(std::size_t length) {
  Text text = u"{E6POS: X 123.456, Y -45.2, Z 1000.5, A 0.0, B 90.0, C -180.0, S 6, T 27";
  static const char16_t* const kinds[] = {
      u" 12.75",        u" \"Tool, gripper\"", u" {X 1.5, Y 2, Z 3}", u" #BASE", u" FALSE",
      u" -0.000125",    u" \"P1\"",            u" {A 1, B {C 2, D \"x,y\"}}",
  };
  std::size_t k = 0;
  while (text.size() + 1 < length) {
    text += u", C" + FromAscii(std::to_string(k));
    if (k % 8 == 6) text += u"[]";
    text += kinds[k % 8];
    ++k;
  }
  text += u'}';
  return text;
}

// A program line of about `length` characters: motion instructions with
// their parameters, separated by blanks.
Text LineText(std::size_t length) {
  static const char16_t* const words[] = {u"PTP", u"P1", u"Vel=100", u"%", u"PDAT1", u"Tool[1]",
                                          u"Base[0]", u"LIN", u"XP2", u"CONT", u"C_DIS", u"2"};
  Text text;
  for (std::size_t k = 0; text.size() < length; ++k) {
    if (!text.empty()) text += kBlank;
    text += words[k % 12];
  }
  text.resize(length);
  return text;
}

void BM_StructRoundTrip(benchmark::State& state) {
  const Text text = StructText(static_cast<std::size_t>(state.range(0)));
  CStruct s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.Init(text));
    Text written = s.GetAggregat();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_StructRoundTrip)->Arg(64)->Arg(1024)->Arg(65536);

void BM_ParserParse(benchmark::State& state) {
  const Text text = LineText(static_cast<std::size_t>(state.range(0)));
  CParser parser;
  for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_ParserParse)->Arg(64)->Arg(1024)->Arg(65536);

}  // namespace
