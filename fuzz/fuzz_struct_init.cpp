// Reads any text as a structure value and checks that what is written with
// its type reads back to the same type and components.
//
// Input: UTF-8, or, after a leading 0xFF byte, raw little-endian UTF-16
// (lone surrogates and NUL characters included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "OrvaForm/CStruct.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Text.h"

using namespace OrvaForm;

namespace {

Text Decode(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 0xFF) {
    Text text;
    for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return text;
  }
  return FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
}

[[noreturn]] void Fail(const char* what, TextView text) {
  std::fprintf(stderr, "%s: %s\n", what, ToUtf8(text).c_str());
  std::abort();
}

struct Snapshot {
  bool hasType = false;
  Text type;
  KeyedCollection<Text> names;
  std::vector<std::pair<bool, Text>> shown;
  Text withType;
  Text withoutType;
};

Snapshot Take(const CStruct& s) {
  Snapshot snap;
  snap.hasType = s.GetType(snap.type);
  snap.names = s.Items();
  for (const auto& [key, name] : snap.names) {
    Text value;
    const bool ok = s.ShowVar(name, value);
    snap.shown.emplace_back(ok, value);
  }
  snap.withType = s.GetAggregat(true);
  snap.withoutType = s.GetAggregat(false);
  return snap;
}

bool SameNames(const KeyedCollection<Text>& a, const KeyedCollection<Text>& b) {
  if (a.Count() != b.Count()) return false;
  auto ib = b.begin();
  for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
    if (ia->value != ib->value) return false;
  return true;
}

// Where the reading rules themselves make a written aggregate read
// differently, the round trip is not promised:
//  - no type, the first name begins with "{" and the last value ends with
//    "}": reading strips every outer pair of braces, so these go too;
//  - an empty type name with components: "{: A 1}" has no type prefix;
//  - no type, and the first component holds a ":": written first, it may
//    read as a type prefix (on the first reading an empty part before it or
//    after the last one hid that).
bool RoundTripPromised(const CStruct& s, const Snapshot& snap) {
  if (snap.names.Empty()) return true;
  if (snap.hasType) return !snap.type.empty();
  const bool outerBraces = snap.names.Item(1).front() == u'{' && snap.withType[snap.withType.size() - 2] == u'}';
  CStruct firstOnly(s);
  for (std::int32_t i = snap.names.Count(); i > 1; --i) firstOnly.RemoveItems(i);
  const bool colonInFirst = firstOnly.GetAggregat(false).find(u':') != Text::npos;
  return !outerBraces && !colonInFirst;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = Decode(data, size);
  auto s = std::make_shared<CStruct>();
  const bool ok = s->Init(text);
  const Snapshot first = Take(*s);

  if (ok && RoundTripPromised(*s, first)) {
    CStruct again;
    const bool readBack = again.Init(first.withType);
    const Snapshot second = Take(again);
    if (first.withType.empty()) {
      if (readBack || !second.names.Empty() || second.hasType) Fail("empty value did not stay empty", text);
    } else {
      if (!readBack) Fail("written aggregate does not read back", first.withType);
      if (second.hasType != first.hasType || second.type != first.type) Fail("type changed", first.withType);
      if (!SameNames(first.names, second.names) || second.shown != first.shown)
        Fail("components changed", first.withType);
      if (second.withType != first.withType || second.withoutType != first.withoutType)
        Fail("written form changed", first.withType);
    }
  }

  try {
    (void)s->GetAggregat(true, true);
  } catch (const Error& e) {
    // A number text beyond the double range cannot be rounded.
    if (e.Code() != ErrorCode::Overflow) Fail("unexpected error while rounding", text);
  }
  s->SetVar(text);
  try {
    s->RemoveItems(static_cast<std::int32_t>(size % 5) - 1);
  } catch (const Error& e) {
    if (e.Code() != ErrorCode::SubscriptOutOfRange) Fail("unexpected error", text);
  }
  return 0;
}
