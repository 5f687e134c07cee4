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

}  // namespace corvalen
