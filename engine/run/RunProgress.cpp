#include "RunProgress.h"

namespace corvalen {

void RunProgress::ShowRefills(std::int64_t upTo) {
  ShowRepeats();
  for (; next_ < waiting_.size() && waiting_[next_].start <= upTo; ++next_) {
    const Refill& refill = waiting_[next_];
    show_(texts_.Text(refill.shown, refill.size), refill.shown, refill.size);
    shownEnd_ = refill.shownEnd;
    shownSize_ = refill.size;
    recordText_ = nullptr;  // the texts' one string now holds the refill's
  }
  if (next_ == waiting_.size()) {
    waiting_.clear();
    next_ = 0;
  }
}

void RunProgress::ShowRepeats() {
  if (repeats_ == 0) return;
  // No refill was shown since the record's text: its position and size hold.
  show_.Repeat(*recordText_, shownEnd_, shownSize_, repeats_);
  repeats_ = 0;
}

}  // namespace corvalen
