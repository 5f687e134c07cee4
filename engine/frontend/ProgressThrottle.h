// How often a front end looks at the progress it is shown. A run shows a
// text after every statement, millions of times in a large log, and the
// text changes about a hundred times: redrawing only at a change looks the
// same and keeps long runs fast, while a look now and then keeps the window
// or the terminal alive through a long stretch at one percentage.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace corvalen {

class ProgressThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // What to do with a report: nothing, look again (let the paints through,
  // redraw) with the text shown before, or show the new text first.
  enum class Step { Skip, Refresh, Show };

  // The same text is looked at again at most once an `interval`, and the
  // clock looked at only every `repeatsPerLook` repeats, since a look costs
  // about as much as the rest of a repeat. A report so slow that fewer
  // repeats than that come in an interval is looked at a few repeats late.
  explicit ProgressThrottle(std::chrono::milliseconds interval, std::size_t repeatsPerLook = 1,
                            Clock::time_point (*now)() = &Clock::now)
      : interval_(interval), repeatsPerLook_(repeatsPerLook), now_(now) {}

  // `text`, reported `times` times in a row.
  Step Next(const std::string& text, std::size_t times = 1);

  // The text last shown; empty before the first and after Clear.
  const std::string& Text() const { return text_; }

  // The run is over: the next text is new, whatever it is.
  void Clear() { text_.clear(); }

 private:
  const std::chrono::milliseconds interval_;
  const std::size_t repeatsPerLook_;
  Clock::time_point (*const now_)();
  std::string text_;
  std::size_t repeats_ = 0;  // since the clock was looked at
  bool looked_ = false;      // whether lastLook_ holds a look
  Clock::time_point lastLook_;
};

}  // namespace corvalen
