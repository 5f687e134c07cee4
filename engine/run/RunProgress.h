// The progress texts of a run whose refills are scanned many at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Progress.h"

namespace corvalen {

// The one owner of a run's progress: the texts of the refills and of the
// records, with the position and the size each was made of, in the order
// the reader and the run would show them byte by byte, although the bytes
// of many refills are scanned at once: a refill's text waits until the scan
// reaches its first byte. The position after a record is the end of the refill that
// holds its line end, counted rather than asked; its size is the one asked
// at that refill (asking the system after every statement was about a
// quarter of a run with progress on a log with 8 % statements, and the
// percentage moves only at refills anyway).
class RunProgress {
 public:
  explicit RunProgress(const ProgressReceiver& show) : show_(show) {}

  bool Showing() const { return static_cast<bool>(show_); }

  // A refill from `start` with the size asked for it; `now` before a read
  // that may wait, so that the text is up while it waits. `fileAt`, where
  // the file itself stands when that is not `start` (a compressed log), is
  // the position shown; else -1.
  void Refilling(std::int64_t start, std::int64_t size, bool now, std::int64_t fileAt = -1) {
    if (!show_) return;
    const std::int64_t shown = fileAt >= 0 ? fileAt : start;
    waiting_.push_back({start, shown, shown, size});
    if (now) ShowAll();
  }

  // The refill brought `count` bytes; `fileAt` as for Refilling, after it.
  void Refilled(std::int64_t count, std::int64_t fileAt = -1) {
    if (!show_) return;
    // Empty when the refill was shown before its read: the record's text
    // was forgotten then.
    std::int64_t& end = waiting_.empty() ? shownEnd_ : waiting_.back().shownEnd;
    end = fileAt >= 0 ? fileAt : end + count;
  }

  // A record for the line that ends at `lineEnd` (a log offset; the end of
  // the log for a last line without a line end).
  void AfterRecord(std::int64_t lineEnd) {
    if (!show_) return;
    if (next_ < waiting_.size() && waiting_[next_].start <= lineEnd) ShowRefills(lineEnd);
    // Records between two refills all show one text: it is looked up and
    // shown once, and the rest are counted.
    if (recordText_ != nullptr) {
      ++repeats_;
      return;
    }
    recordText_ = &texts_.Text(shownEnd_, shownSize_);
    show_(*recordText_, shownEnd_, shownSize_);
  }

  // The scan has gone through every refill made so far; the repeats go out
  // too, since a read that may wait may follow.
  void ShowAll() { ShowRefills(INT64_MAX); }

 private:
  struct Refill {
    std::int64_t start;             // in the log's text, to order it among the records
    std::int64_t shown, shownEnd;  // the positions its texts show
    std::int64_t size;
  };

  void ShowRefills(std::int64_t upTo);
  void ShowRepeats();

  const ProgressReceiver& show_;
  ProgressTexts texts_;
  std::vector<Refill> waiting_;  // at most a read-ahead block's refills
  std::size_t next_ = 0;
  std::int64_t shownEnd_ = 0;
  std::int64_t shownSize_ = 0;
  const std::string* recordText_ = nullptr;  // the text after a record, once shown
  std::size_t repeats_ = 0;                  // of it, not shown yet
};

}  // namespace corvalen
