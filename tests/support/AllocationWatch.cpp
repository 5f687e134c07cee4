/*
 * Backs the replaced operator new and delete with malloc and free, and counts while a watch is
 * alive. The forms defined here all go through Allocate or Free, which share the four atomics
 * below. The constructor clears the counts before it raises the flag, and the destructor lowers
 * the flag but leaves the counts. Allocations of any thread are counted, not just those of the
 * thread that made the watch.
 */
#include "AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace corvalen::testing {
namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};
// It falls below 0 when a block taken before the watch is freed during it: the block is subtracted
// but was not added.
std::atomic<std::ptrdiff_t> held{0};  // since the watch began; may go below 0
std::atomic<std::ptrdiff_t> peak{0};

std::size_t BlockSize(void* p) {
#ifdef _WIN32
  return _msize(p);
#else
  return malloc_usable_size(p);
#endif
}

void Raise(std::atomic<std::ptrdiff_t>& value, std::ptrdiff_t to) {
  std::ptrdiff_t seen = value.load();
  // A failed exchange loads the current value into seen, so the loop ends once to is stored or
  // another thread has stored as much.
  while (seen < to && !value.compare_exchange_weak(seen, to)) {
  }
}

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which operator new would turn into bad_alloc.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr && watching.load(std::memory_order_relaxed)) {
    std::size_t seen = largest.load();
    while (seen < size && !largest.compare_exchange_weak(seen, size)) {
    }
    // The block's usable size is added, not the size asked for, because Free has just the pointer
    // and must subtract the same amount.
    Raise(peak, held += static_cast<std::ptrdiff_t>(BlockSize(p)));
  }
  return p;
}

void Free(void* p) {
  if (p == nullptr) return;
  if (watching.load(std::memory_order_relaxed)) held -= static_cast<std::ptrdiff_t>(BlockSize(p));
  std::free(p);
}

}  // namespace

AllocationWatch::AllocationWatch() {
  largest = 0;
  held = 0;
  peak = 0;
  watching = true;
}

AllocationWatch::~AllocationWatch() { watching = false; }

std::size_t AllocationWatch::LargestBlock() const { return largest.load(); }
std::size_t AllocationWatch::PeakHeld() const { return static_cast<std::size_t>(peak.load()); }

}  // namespace corvalen::testing

// Every form that a program may pair with another, so that each block is
// given back the way it was taken (the sanitizers check that).
void* operator new(std::size_t size) {
  if (void* p = corvalen::testing::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = corvalen::testing::Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return corvalen::testing::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return corvalen::testing::Allocate(size); }
void operator delete(void* p) noexcept { corvalen::testing::Free(p); }
void operator delete[](void* p) noexcept { corvalen::testing::Free(p); }
void operator delete(void* p, std::size_t) noexcept { corvalen::testing::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { corvalen::testing::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { corvalen::testing::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { corvalen::testing::Free(p); }
