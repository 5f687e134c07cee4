#include "ProgressPrinter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ConsoleText.h"

namespace corvalen {

std::string HumanBytes(double bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1000 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  const int decimals = unit == 0 || bytes >= 100 ? 0 : bytes >= 10 ? 1 : 2;
  std::snprintf(text, sizeof text, "%.*f %s", decimals, bytes, kUnits[unit]);
  return text;
}

ProgressReceiver ProgressPrinter::Callback() {
  switch (mode_) {
    case ProgressMode::None: return {};
    case ProgressMode::Lines:
      if (Several()) {
        // A repeat stands where the text before it stood: its label too.
        return {[this](const std::string& text, std::int64_t position, std::int64_t size) {
                  Line(Labelled(text, position, size, true), 1);
                },
                [this](const std::string&, std::size_t times) { Line(label_, times); }};
      }
      return {[this](const std::string& text) { Line(text, 1); },
              [this](const std::string& text, std::size_t times) { Line(text, times); }};
    case ProgressMode::Auto: break;
  }
  if (Several()) {
    return {[this](const std::string& text, std::int64_t position, std::int64_t size) {
              InPlace(Labelled(text, position, size, sizeKnown_), position);
            },
            [this](const std::string&, std::size_t) { InPlace(label_, position_); }};
  }
  // A repeat has the text and the position of the call before: nothing to draw.
  return {[this](const std::string& text, std::int64_t position, std::int64_t) { InPlace(text, position); },
          [this](const std::string& text, std::size_t) { InPlace(text, position_); }};
}

void ProgressPrinter::Logs(std::vector<std::string> names, std::vector<std::int64_t> sizes) {
  names_ = std::move(names);
  sizes_ = std::move(sizes);
}

void ProgressPrinter::Reading(const InputFile& input, std::size_t index) {
  if (Several()) {
    // The log before is done: what it was told to hold counts as read.
    for (; index_ < index; ++index_) sizesBefore_ += std::max<std::int64_t>(sizes_[index_], 0);
    sizesAfter_ = 0;
    for (std::size_t i = index + 1; i < sizes_.size() && sizesAfter_ >= 0; ++i)
      sizesAfter_ = sizes_[i] < 0 ? -1 : sizesAfter_ + sizes_[i];
    for (std::size_t i = 0; i <= index && sizesAfter_ >= 0; ++i)
      if (sizes_[i] < 0) sizesAfter_ = -1;
  }
  reading_ = true;
  sizeKnown_ = input.SizeKnown();
  start_ = Clock::now();
}

const std::string& ProgressPrinter::Labelled(const std::string& text, std::int64_t position, std::int64_t size,
                                             bool percent) {
  head_ = std::to_string(index_ + 1) + "/" + std::to_string(names_.size()) + " ";
  tail_.clear();
  if (percent) tail_ = " " + text;
  // A log that grows or shrinks counts in the total as it is told now.
  if (sizeKnown_) sizes_[index_] = size;
  if (percent && sizeKnown_ && sizesAfter_ >= 0) {
    tail_ += ", " + allTexts_.Text(sizesBefore_ + position, sizesBefore_ + size + sizesAfter_) + " of all";
  }
  label_ = head_ + names_[index_] + tail_;
  return label_;
}

std::string ProgressPrinter::LabelFitting(std::size_t room) const {
  const std::string& name = names_[index_];
  const std::size_t fixed = head_.size() + tail_.size() + 3;
  if (room <= fixed) return label_;
  std::size_t from = name.size() - (room - fixed);
  // Not inside a character of UTF-8.
  while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
  return head_ + "..." + name.substr(from) + tail_;
}

void ProgressPrinter::Finish() {
  reading_ = false;
  if (mode_ == ProgressMode::Auto && shown_ > 0) {
    std::string blank(shown_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    WriteAll(STDERR_FILENO, blank);
    shown_ = 0;
    throttle_.Clear();
  }
  Flush();
}

void ProgressPrinter::Line(const std::string& text, std::size_t times) {
  if (!SameProgressText(text, last_)) {
    Flush();
    last_ = text;
    lastLine_ = text + '\n';
  }
  const std::size_t size = lastLine_.size();
  if (size > kPendingSize) {  // never made by a run, but not lost either
    Flush();
    for (; times > 0; --times) WriteAll(STDERR_FILENO, lastLine_);
    return;
  }
  // Mostly the text before, many times over after the statements of a
  // refill: the line once, then what is there copied after itself, so a
  // few copies whatever the count.
  while (times > 0) {
    const std::size_t room = (kPendingSize - pendingSize_) / size;
    if (room == 0) {
      Flush();
      continue;
    }
    const std::size_t count = std::min(times, room);
    char* const at = pending_.get() + pendingSize_;
    std::memcpy(at, lastLine_.data(), size);
    for (std::size_t done = 1; done < count;) {
      const std::size_t more = std::min(done, count - done);
      std::memcpy(at + done * size, at, more * size);
      done += more;
    }
    pendingSize_ += count * size;
    times -= count;
  }
}

void ProgressPrinter::InPlace(const std::string& text, std::int64_t position) {
  if (!reading_) position = 0;
  // The same text is drawn again for the bytes read and the rate, but only
  // when the run has read more.
  if (SameProgressText(text, throttle_.Text()) && position == position_) return;
  position_ = position;
  if (throttle_.Next(text) == ProgressThrottle::Step::Skip) return;
  Draw();
}

void ProgressPrinter::Draw() {
  drawn_ = Clock::now();
  // The percentage, the bytes read, the rate: as many as the terminal's
  // width holds, the last dropped first. Of a pipe the size says nothing,
  // so there is no percentage either.
  std::string parts[3];
  if (sizeKnown_ || !reading_ || Several()) parts[0] = throttle_.Text();
  if (reading_) {
    parts[1] = HumanBytes(static_cast<double>(position_));
    const double seconds = std::chrono::duration<double>(drawn_ - start_).count();
    if (seconds >= 0.1) parts[2] = HumanBytes(static_cast<double>(position_) / seconds) + "/s";
  }
  // One column short of the width: a line that fills it wraps on some
  // terminals, and each redraw would leave a line behind.
  const std::size_t width = TerminalWidth(STDERR_FILENO);
  const std::size_t room = width > 1 ? width - 1 : SIZE_MAX;
  // A long name gives way before the numbers do.
  if (Several() && reading_ && parts[0].size() > room) parts[0] = LabelFitting(room);
  std::string line(1, '\r');
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    const std::size_t gap = line.size() > 1 ? 2 : 0;
    if (line.size() - 1 + gap + part.size() > room) break;
    line.append(gap, ' ');
    line.append(part);
  }
  if (line.size() == 1) line.append(parts[0].empty() ? parts[1] : parts[0], 0, room);
  // Blanks over what is left of a longer line before.
  const std::size_t length = line.size() - 1;
  if (length < shown_) line.append(std::min(shown_, room) - length, ' ');
  shown_ = length;
  WriteAll(STDERR_FILENO, line);
}

void ProgressPrinter::Flush() {
  // Nowhere left to tell anyone of a failure.
  WriteAll(STDERR_FILENO, std::string_view(pending_.get(), pendingSize_));
  pendingSize_ = 0;
}

}  // namespace corvalen
