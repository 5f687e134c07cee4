// Which bytes of a log read from start to end to ask the system for before
// they are needed, once the log is found not to be in memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvalen {

// The system's own read-ahead, even for a file declared sequential, stays
// so close to the reader that a log on disk keeps the run waiting for the
// disk while the disk waits for the run. Once a read has waited (one from
// memory takes a few dozen microseconds), the bytes up to a distance ahead
// are asked for, a stretch at a time. Not before: the pages so read are
// the system's smallest, which costs every later reader of the log a
// little, and a log already in memory gains nothing.
class ColdReadAdvice {
 public:
  static constexpr std::int64_t kAhead = 16 << 20;    // asked for at least this far ahead
  static constexpr std::int64_t kStretch = 8 << 20;   // and then this much more at once
  static constexpr std::chrono::microseconds kWaited{500};

  struct Range {
    std::int64_t From;
    std::int64_t Length;
  };

  // After a read that ended at file offset `at` and took `took`: the bytes
  // to ask for now, if any.
  std::optional<Range> AfterRead(std::int64_t at, std::chrono::steady_clock::duration took);

 private:
  std::int64_t advised_ = 0;  // asked for up to here; 0 until a read has waited
};

}  // namespace corvalen
