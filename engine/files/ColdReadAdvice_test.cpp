#include "ColdReadAdvice.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvalen {
namespace {

using std::chrono::microseconds;

constexpr std::int64_t kRead = 260000;  // a read-ahead block's read, not a whole number of pages

// Reads a log of `size` bytes in reads of kRead, the read ending at
// `slowAt` (if any) taking long; the ranges asked for.
std::vector<ColdReadAdvice::Range> ReadThrough(std::int64_t size, std::int64_t slowAt) {
  ColdReadAdvice advice;
  std::vector<ColdReadAdvice::Range> asked;
  std::int64_t advisedEnd = 0;
  for (std::int64_t at = kRead; at <= size; at += kRead) {
    const auto took = at == slowAt ? microseconds(3000) : microseconds(40);
    if (const auto range = advice.AfterRead(at, took)) {
      asked.push_back(*range);
      advisedEnd = range->From + range->Length;
    }
    // Once started, the bytes asked for always reach far enough ahead.
    if (!asked.empty()) {
      EXPECT_GE(advisedEnd - at, ColdReadAdvice::kAhead) << "after the read ending at " << at;
    }
  }
  return asked;
}

TEST(ColdReadAdvice, NothingIsAskedForWhileReadsComeFromMemory) {
  EXPECT_TRUE(ReadThrough(std::int64_t{1} << 30, -1).empty());
}

TEST(ColdReadAdvice, AfterAReadThatWaitedTheBytesAheadAreAskedForInStretchesWithoutGaps) {
  for (const std::int64_t slowRead : {1, 2, 100}) {
    const std::int64_t slowAt = slowRead * kRead;
    const std::int64_t size = std::int64_t{1} << 30;
    const auto asked = ReadThrough(size, slowAt);
    ASSERT_FALSE(asked.empty()) << slowRead;
    EXPECT_EQ(asked.front().From, slowAt) << slowRead;
    for (std::size_t i = 1; i < asked.size(); ++i) {
      // Each stretch starts where the last ended: no byte twice, none left out.
      EXPECT_EQ(asked[i].From, asked[i - 1].From + asked[i - 1].Length) << slowRead << " stretch " << i;
      EXPECT_LE(asked[i].Length, ColdReadAdvice::kStretch + kRead) << slowRead << " stretch " << i;
    }
    // A stretch at a time, not a call per read.
    EXPECT_LE(asked.size(), static_cast<std::size_t>((size - slowAt) / ColdReadAdvice::kStretch + 2)) << slowRead;
  }
}

}  // namespace
}  // namespace corvalen
