/*
 * Hands waiting refills to show_ in order, as far as a given position, and leaves the later ones
 * queued from next_ on.
 */
#include "RunProgress.h"

namespace corvalen {

void RunProgress::ShowRefills(std::int64_t upTo) {
  // Must come first: Texts.Text below may overwrite the string recordText_ points to.
  ShowRepeats();
  for (; next_ < waiting_.size() && waiting_[next_].start <= upTo; ++next_) {
    const Refill& refill = waiting_[next_];
    reader_.PositionShown = refill.start;
    reader_.SizeShown = refill.size;
    show_(reader_.Texts.Text(refill.start, refill.size));
    shownEnd_ = refill.end;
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
  show_.Repeat(*recordText_, repeats_);
  repeats_ = 0;
}

}  // namespace corvalen
