// The run's progress on standard error, as lines or, on a terminal, as one
// line redrawn in place.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

  // Several logs: their names as given and their sizes (-1 where not
  // known). Each text then names the log it is of and, when every size is
  // known, how far all of them have got: "2/14 jdedebug_4711.log 37%, 12% of
  // all". One log's texts are shown as they come.
  void Logs(std::vector<std::string> names, std::vector<std::int64_t> sizes);

  // The log of `index` among those of Logs is read from now on.
  void Reading(const InputFile& input, std::size_t index = 0);

  // Clears the terminal's line and sends what is gathered.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;

  void Line(const std::string& text, std::size_t times);
  void InPlace(const std::string& text, std::int64_t position);
  bool Several() const { return names_.size() > 1; }
  // The text as shown of the log being read; with `percent` false, without
  // its percentage (a pipe's on a terminal).
  const std::string& Labelled(const std::string& text, std::int64_t position, std::int64_t size, bool percent);
  // The label of the text on the terminal, its name cut from the front to
  // leave `room` for the rest.
  std::string LabelFitting(std::size_t room) const;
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

  // Several logs.
  std::vector<std::string> names_;
  std::vector<std::int64_t> sizes_;  // at the start, then the last told of each log read
  std::size_t index_ = 0;
  std::int64_t sizesBefore_ = 0;   // of the logs read before this one
  std::int64_t sizesAfter_ = -1;   // of the logs after it; -1 when one is not known
  ProgressTexts allTexts_;
  std::string label_;  // the last text as shown
  std::string head_;   // of the terminal's: "2/14 ", the name, then
  std::string tail_;   // " 37%, 12% of all"
};

// "412 MiB", "1.21 GiB": three significant digits at most.
std::string HumanBytes(double bytes);

}  // namespace corvalen
