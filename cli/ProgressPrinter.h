// The run's progress on standard error, as lines or, on a terminal, as one
// line redrawn in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "File.h"
#include "Progress.h"
#include "ProgressThrottle.h"

namespace corvalen {

enum class ProgressMode { Auto, Lines, None };

// Lines are gathered and sent whenever the text changes, so a reader sees
// each new percentage at once without paying a system call for every
// repeat. On a terminal (Auto) one line, no wider than the terminal, is
// redrawn in place with the bytes read and the rate (of a pipe, whose size
// is unknown, without the percentage): when the percentage changes, and while it stands still
// (a pipe, a slow share) at most four times a second, looked at only when
// the run has read more.
class ProgressPrinter {
 public:
  explicit ProgressPrinter(ProgressMode mode) : mode_(mode) {}
  ProgressPrinter(const ProgressPrinter&) = delete;
  ProgressPrinter& operator=(const ProgressPrinter&) = delete;
  ~ProgressPrinter() { Finish(); }

  // Empty when nothing is shown.
  ProgressReceiver Callback();

  void Reading(const InputFile& input);

  // Clears the terminal's line and sends what is gathered.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;

  void Line(const std::string& text, std::size_t times);
  void InPlace(const std::string& text, std::int64_t position);
  void Draw();
  void Flush();

  ProgressMode mode_;
  // Lines: the last text, and with its line end.
  std::string last_;
  std::string lastLine_ = "\n";  // last_ and its line end
  static constexpr std::size_t kPendingSize = 64 * 1024;
  std::unique_ptr<char[]> pending_{new char[kPendingSize]};
  std::size_t pendingSize_ = 0;
  bool reading_ = false;  // between Reading and Finish
  bool sizeKnown_ = true;
  Clock::time_point start_;
  Clock::time_point drawn_;
  ProgressThrottle throttle_{std::chrono::milliseconds(250)};  // on a terminal
  std::int64_t position_ = -1;
  std::size_t shown_ = 0;  // length of the line on the terminal
};

// "412 MiB", "1.21 GiB": three significant digits at most.
std::string HumanBytes(double bytes);

}  // namespace corvalen
