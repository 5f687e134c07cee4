/*
 * Keeps one mark, advised_, that starts moving at the first slow read and then advances by
 * stretches.
 */
#include "ColdReadAdvice.h"

#include <algorithm>

namespace corvalen {

std::optional<ColdReadAdvice::Range> ColdReadAdvice::AfterRead(std::int64_t at,
                                                               std::chrono::steady_clock::duration took) {
  if (advised_ == 0 && took < kWaited) return std::nullopt;
  if (at + kAhead <= advised_) return std::nullopt;
  const std::int64_t from = std::max(advised_, at);
  // A first slow read ending at 260000 gives 25425824; the next range comes once `at` passes
  // 8648608.
  advised_ = at + kAhead + kStretch;
  return Range{from, advised_ - from};
}

}  // namespace corvalen
