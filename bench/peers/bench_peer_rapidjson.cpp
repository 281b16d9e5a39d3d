// The structure round trip's content as JSON, read into a document and
// written back by RapidJSON.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <string>

#include "bench/bench_allocations.h"
#include "bench/bench_texts.h"

namespace OrvaForm::bench {
namespace {

// RapidJSON's allocator concept over operator new, so that the counting
// allocator sees the document's memory as it sees everyone else's.
struct NewAllocator {
  static const bool kNeedFree = true;
  void* Malloc(std::size_t size) { return size == 0 ? nullptr : ::operator new(size); }
  void* Realloc(void* original, std::size_t originalSize, std::size_t newSize) {
    if (newSize == 0) {
      Free(original);
      return nullptr;
    }
    void* moved = ::operator new(newSize);
    if (original != nullptr) std::memcpy(moved, original, originalSize < newSize ? originalSize : newSize);
    Free(original);
    return moved;
  }
  static void Free(void* p) { ::operator delete(p); }
};

using Document =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<NewAllocator>, NewAllocator>;
using StringBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, NewAllocator>;

void BM_Peer_RapidJsonRoundTrip(benchmark::State& state) {
  const std::string json = AggregateJson(static_cast<std::size_t>(state.range(0)));
  AllocationMeter meter(state);
  for (auto _ : state) {
    Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError()) {
      state.SkipWithError("the generated JSON does not parse");
      break;
    }
    StringBuffer written;
    rapidjson::Writer<StringBuffer> writer(written);
    document.Accept(writer);
    benchmark::DoNotOptimize(written.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_Peer_RapidJsonRoundTrip)->Arg(64)->Arg(1024)->Arg(65536);

}  // namespace
}  // namespace OrvaForm::bench
