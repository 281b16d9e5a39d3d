// Counting replacements of the global operator new and delete for the
// benchmark program. Each thread counts its own allocations (a benchmark
// reads those of the thread it runs on), so that counting costs no more
// than two additions.

#include "bench/bench_allocations.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t allocatedBytes = 0;
thread_local std::uint64_t allocationCount = 0;
// Signed because a thread that frees a block taken on another subtracts bytes it did not add, and
// can fall below zero.
thread_local std::int64_t liveBytes = 0;
thread_local std::int64_t peakBytes = 0;

// Counts the usable size, not the requested one, because Free gets only the pointer and has to
// subtract the same amount. A failed allocation (null) leaves the live count as it was.
void CountIn(void* p) {
  if (p == nullptr) return;
  liveBytes += static_cast<std::int64_t>(malloc_usable_size(p));
  if (liveBytes > peakBytes) peakBytes = liveBytes;
}

void Free(void* p) noexcept {
  // The size has to be read while the block is still owned, so before std::free.
  if (p != nullptr) liveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

// The request is counted as the caller made it: before zero becomes 1, before rounding, and even
// if the allocation then fails. Returns null on failure, which the nothrow operators pass on
// unchanged.
void* Allocate(std::size_t size, std::size_t alignment) {
  allocatedBytes += size;
  ++allocationCount;
  // malloc(0) may return null, which AllocateOrThrow would take for exhausted memory.
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else {
    // aligned_alloc is given a multiple of the alignment: 100 bytes at alignment 64 become 163 /
    // 64 * 64 = 128.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    p = std::aligned_alloc(alignment, rounded);
  }
  CountIn(p);
  return p;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = Allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace OrvaForm::bench {

AllocationCount AllocationsSoFar() { return {allocatedBytes, allocationCount}; }

std::int64_t LiveBytes() { return liveBytes; }
std::int64_t PeakBytes() { return peakBytes; }
// The peak restarts at the bytes now live, not at zero, so that PeakBytes less a LiveBytes taken
// at the same moment is the growth since then.
void ResetPeak() { peakBytes = liveBytes; }

}  // namespace OrvaForm::bench

void* operator new(std::size_t size) { return AllocateOrThrow(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}

// Every form of delete can share Free: std::free releases blocks of malloc and aligned_alloc
// alike, and the size and alignment arguments are not needed.
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
