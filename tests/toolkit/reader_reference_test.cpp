// The structure value, the token parser, the line splitter, the number
// reader and the name check give, byte for byte, the results of their
// reference forms (fuzz/reference) on generated texts and on every seed of
// the fuzz corpora.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_text_input.h"
#include "fuzz/reference/ReaderDifferential.h"

namespace OrvaForm {
namespace {

// Characters the readers treat specially, with some plain ones, blanks,
// non-ASCII letters and a lone surrogate.
constexpr TextView kAlphabet = u"  ,,\"\"{}{}[]():..;#=+-eE09P1xA\u00DF\u00E4\t\xD800";

Text RandomText(std::mt19937& random, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  Text text;
  for (std::size_t k = 0; k < length; ++k) text.push_back(kAlphabet[pick(random)]);
  return text;
}

// A text shaped like a structure value, a program line or a number, with
// random pieces so that the shape is sometimes broken.
Text ShapedText(std::mt19937& random) {
  static const char16_t* const pieces[] = {
      u"{",         u"}",      u"E6POS:", u" X 1.5", u", ",       u"Y -2E3", u" \"a, b\"", u"{A 1, B {C 2}}",
      u"C[] \"P\"", u"x 1",    u"X 2",    u"PTP",    u" ",        u"A=100",  u"%",         u"GRIP(3,TRUE)",
      u"[1]",       u" 12.75", u"+-1",    u"1e999",  u"0.000125", u"TYPE: ", u":",         u",",
  };
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 24);
  Text text;
  for (int k = count(random); k > 0; --k) text += pieces[pick(random)];
  return text;
}

void ExpectSame(TextView text) {
  const std::string difference = reference::CompareReaders(text);
  EXPECT_TRUE(difference.empty()) << difference << " on \"" << ToUtf8(text) << '"';
}

TEST(ReaderReference, GeneratedTextsReadAsBefore) {
  std::mt19937 random(1524);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int k = 0; k < 6000 && !HasFailure(); ++k) {
    ExpectSame(RandomText(random, length(random)));
    ExpectSame(ShapedText(random));
    ExpectSame(u"{" + ShapedText(random) + u"}");
  }
}

// Decimal numbers around the limits of exact reading: up to 25 digits,
// up to 24 decimals, signs, blanks and exponents now and then.
TEST(ReaderReference, NumbersReadAsBefore) {
  std::mt19937 random(90);
  std::uniform_int_distribution<int> digitCount(0, 25), digit(0, 9), what(0, 9);
  for (int k = 0; k < 20000 && !HasFailure(); ++k) {
    Text number = what(random) < 3 ? u"-" : u"";
    const int digits = digitCount(random);
    std::uniform_int_distribution<int> point(-1, digits);
    const int pointAt = point(random);
    for (int d = 0; d < digits; ++d) {
      if (d == pointAt) number += u'.';
      number += static_cast<char16_t>(u'0' + digit(random));
    }
    switch (what(random)) {
      case 0: number += u"E-7"; break;
      case 1: number.insert(number.size() / 2, u" "); break;
      case 2: number += u"x1"; break;
      default: break;
    }
    ExpectSame(number);
  }
  for (const char16_t* edge : {u"9007199254740991", u"9007199254740992", u"9007199254740993", u"0.9007199254740993",
                               u"1.0000000000000000000000", u"-0.0", u"-.5", u"5.", u"1.2.3", u"+1.5", u"- 5"})
    ExpectSame(edge);
}

// Texts shaped like variable names: keywords in any case, array keys,
// dotted paths, blanks, refused and non-ASCII characters.
TEST(ReaderReference, NamesCheckAsBefore) {
  static const char16_t* const pieces[] = {u"P1",        u"pnt",     u"ptp",    u"Lin",
                                           u"\u00E4",    u"\u00DF",  u"\u00B5", u"[1]",
                                           u"[1,2,3,4]", u"[40000]", u" ",      u".",
                                           u"9A",        u"A_B",     u"%",      u"ABCDEFGHIJKLMNOPQRSTUVWXY",
                                           u"[",         u"]",       u"\u00FF"};
  std::mt19937 random(31);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 5);
  for (int k = 0; k < 5000 && !HasFailure(); ++k) {
    Text name;
    for (int n = count(random); n >= 0; --n) name += pieces[pick(random)];
    ExpectSame(name);
  }
}

TEST(ReaderReference, LongTextsReadAsBefore) {
  std::mt19937 random(77);
  for (std::size_t length : {600u, 5000u}) {
    ExpectSame(RandomText(random, length));
    Text aggregate = u"{T: ";
    for (int k = 0; aggregate.size() < length; ++k)
      aggregate += u"N" + FromAscii(std::to_string(k)) + u" {V 1, W \"a}\"}, ";
    ExpectSame(aggregate + u"Z 1}");
  }
}

TEST(ReaderReference, FuzzCorporaReadAsBefore) {
  const std::filesystem::path corpora = std::filesystem::path(ORVAFORM_SOURCE_DIR) / "fuzz" / "corpus";
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpora)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Text text = fuzz::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::string difference = reference::CompareReaders(text);
    EXPECT_TRUE(difference.empty()) << difference << " on " << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0u);
}

}  // namespace
}  // namespace OrvaForm
