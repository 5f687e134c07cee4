// How much memory code asks for through operator new while a watch lives:
// the largest single block and the most held at once. Linking this in
// replaces the program's operator new and delete with counting ones.
#pragma once

#include <cstddef>

namespace corvalen::testing {

// One watch at a time.
class AllocationWatch {
 public:
  AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;
  ~AllocationWatch();

  // The largest block asked for since the watch began.
  std::size_t LargestBlock() const;
  // The most bytes held at once, beyond what was held when it began.
  std::size_t PeakHeld() const;
};

}  // namespace corvalen::testing
