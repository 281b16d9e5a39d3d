#pragma once
// Compares the library's text readers with their reference forms
// (ReaderReference.h) on one text, byte for byte: the structure value read
// from it and written back, its tokens at several separators, its line
// parts, the number read from it, and whether it is a variable name.
//
//   const std::string difference = reference::CompareReaders(text);
//   difference.empty()  // or it names the first reader that differs

#include <cstring>
#include <string>
#include <vector>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/CParser.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"
#include "fuzz/reference/ReaderReference.h"

namespace OrvaForm::reference {

inline std::string CompareStruct(TextView text) {
  const StructReading expected = ReadStruct(text);
  CStruct s;
  if (s.Init(text) != expected.ok) return "CStruct::Init result";
  Text type;
  if (s.GetType(type) != expected.hasType || (expected.hasType && type != expected.type)) return "CStruct type";
  if (s.Items().Count() != static_cast<std::int32_t>(expected.components.size())) return "CStruct component count";
  if (s.GetAggregat(true) != expected.Aggregat(true)) return "CStruct::GetAggregat with type";
  if (s.GetAggregat(false) != expected.Aggregat(false)) return "CStruct::GetAggregat without type";
  // Reading again into the same value gives the same as reading afresh.
  if (s.Init(text) != expected.ok || s.GetAggregat(true) != expected.Aggregat(true)) return "CStruct::Init again";
  return {};
}

inline std::string CompareTokens(TextView text, TextView first, TextView next) {
  const auto expected = ParseTokens(text, first, next);
  CParser parser;
  const auto tokens = parser.Parse(text, first, next);
  if (!expected) return tokens ? "CParser::Parse gave tokens for no separator" : "";
  if (!tokens || tokens->Count() != static_cast<std::int32_t>(expected->size())) return "CParser::Parse token count";
  std::size_t k = 0;
  for (const auto& entry : *tokens)
    if (!entry.key.empty() || entry.value != (*expected)[k++]) return "CParser::Parse token";
  return {};
}

inline std::string CompareLine(TextView text) {
  std::vector<Text> expected;
  const bool expectedOk = DisambleLine(text, expected);
  auto same = [&](const TextArray& parts) {
    if (parts.LBound() != 0 || parts.UBound() != static_cast<std::int32_t>(expected.size())) return false;
    if (!parts(0).empty()) return false;
    for (std::size_t k = 0; k < expected.size(); ++k)
      if (parts(static_cast<std::int32_t>(k + 1)) != expected[k]) return false;
    return true;
  };
  TextArray fresh;
  if (SharedTools()->DisambleLine(text, fresh) != expectedOk || !same(fresh)) return "CTools::DisambleLine";
  // An array that held other parts before, as a caller splitting line after
  // line passes it.
  TextArray reused(0, {u"", u"OLD", u"PARTS, LONGER THAN A SHORT TEXT", u"", u"X"});
  if (SharedTools()->DisambleLine(text, reused) != expectedOk || !same(reused))
    return "CTools::DisambleLine into a used array";
  return {};
}

inline std::string CompareNumber(TextView text) {
  constexpr double kBefore = -7.25;
  const NumberReading expected = ReadDouble(text, kBefore);
  double value = kBefore;
  bool found = false;
  try {
    found = SharedTools()->Str2Double(text, value);
  } catch (const Error& e) {
    if (!expected.overflow || e.Code() != ErrorCode::Overflow) return "CTools::Str2Double error";
    return std::memcmp(&value, &kBefore, sizeof value) == 0 ? "" : "CTools::Str2Double changed the value it threw on";
  }
  if (expected.overflow) return "CTools::Str2Double did not throw";
  if (found != expected.found || std::memcmp(&value, &expected.value, sizeof value) != 0) return "CTools::Str2Double";
  return {};
}

inline std::string CompareName(TextView text) {
  int answer = 0;
  try {
    answer = SharedTools()->IsValidMOXName(text) ? 1 : 0;
  } catch (const Error& e) {
    answer = e.Code() == ErrorCode::InvalidArgument ? -1 : e.Code() == ErrorCode::Overflow ? -2 : -3;
  }
  return answer == ValidName(text) ? "" : "CTools::IsValidMOXName";
}

inline std::string CompareReaders(TextView text) {
  static const char16_t* const separators[][2] = {
      {u" ", u" "}, {u":", u" "}, {u",", u" "}, {u" ", u","}, {u".", u""}, {u"::", u" "}, {u", ", u";"}, {u"", u" "},
  };
  std::string difference = CompareStruct(text);
  for (const auto& pair : separators)
    if (difference.empty()) difference = CompareTokens(text, pair[0], pair[1]);
  if (difference.empty()) difference = CompareLine(text);
  if (difference.empty()) difference = CompareNumber(text);
  if (difference.empty()) difference = CompareName(text);
  return difference;
}

}  // namespace OrvaForm::reference
