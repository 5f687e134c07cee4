// How a run tells how far it has got.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace corvalen {

// Receives each progress text. An empty function means nobody looks, and the
// run then does not compute the texts at all.
using ShowProgress = std::function<void(const std::string& text)>;

// The share of `size` that `position` is, as a whole percentage ("38%"):
// the quotient and the product by 100 each rounded to a 64-bit significand,
// then to the nearest integer, halves to even. Exact on every platform.
std::string ProgressText(std::int64_t position, std::int64_t size);

// ProgressText, remembered: the text changes about a hundred times in a run
// but is asked for at every refill. For one size the percentage only grows
// with the position, so the positions that give the last text are a range,
// found once per text by bisection.
class ProgressTexts {
 public:
  const std::string& Text(std::int64_t position, std::int64_t size);

 private:
  std::int64_t size_ = -1;
  std::int64_t from_ = 0;  // positions in [from_, to_) give text_ at size_
  std::int64_t to_ = 0;
  std::string text_;
};

}  // namespace corvalen
