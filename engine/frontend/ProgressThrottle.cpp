#include "ProgressThrottle.h"

#include "Progress.h"

namespace corvalen {

ProgressThrottle::Step ProgressThrottle::Next(const std::string& text, std::size_t times) {
  if (!SameProgressText(text, text_)) {
    text_ = text;
    repeats_ = 0;
    lastLook_ = now_();
    looked_ = true;
    return Step::Show;
  }
  // Most reports repeat the last text: they are turned away before the
  // clock is asked.
  repeats_ += times;
  if (repeats_ < repeatsPerLook_) return Step::Skip;
  repeats_ = 0;
  const Clock::time_point now = now_();
  if (looked_ && now - lastLook_ < interval_) return Step::Skip;
  lastLook_ = now;
  looked_ = true;
  return Step::Refresh;
}

}  // namespace corvalen
