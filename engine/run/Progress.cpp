#include "Progress.h"

namespace corvalen {
namespace {

// Rounds value / 2^shift to the nearest integer, halves to even; shift < 64.
std::uint64_t RoundShiftHalfEven(std::uint64_t value, int shift) {
  if (shift == 0) return value;
  const std::uint64_t kept = value >> shift;
  const std::uint64_t dropped = value & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return kept + ((dropped > half || (dropped == half && (kept & 1))) ? 1 : 0);
}

// The percentage for 0 < position < size, computed in integers as the 64-bit
// significand arithmetic of the definition would give it. A wider or narrower
// floating type gives other results near halves, so none is used.
unsigned PercentOfShare(std::uint64_t position, std::uint64_t size) {
  // Quotient: M / 2^exponent with M holding 64 significant bits, by long
  // division; guard bit and sticky remainder round it to nearest-even.
  std::uint64_t remainder = position;
  int exponent = 0;
  std::uint64_t m = 0;
  int bits = 0;
  while (bits < 64) {
    remainder <<= 1;  // remainder < size < 2^63, so this cannot overflow
    const bool bit = remainder >= size;
    if (bit) remainder -= size;
    ++exponent;
    if (bits > 0 || bit) {
      m = (m << 1) | (bit ? 1 : 0);
      ++bits;
    }
  }
  remainder <<= 1;
  const bool guard = remainder >= size;
  if (guard) remainder -= size;
  if (guard && (remainder != 0 || (m & 1))) {
    ++m;
    if (m == 0) {  // carried out of 64 bits
      m = std::uint64_t{1} << 63;
      --exponent;
    }
  }

  // Product by 100, at most 71 bits, rounded back to 64 significant bits.
  const std::uint64_t high32 = (m >> 32) * 100;
  const std::uint64_t low32 = (m & 0xFFFFFFFFu) * 100;
  const std::uint64_t lo = low32 + (high32 << 32);
  const std::uint64_t hi = (high32 >> 32) + (lo < low32 ? 1 : 0);
  // hi is non-zero (m >= 2^63, 100 >= 2^6): the product has 64 + bitlen(hi)
  // bits, and the surplus over 64 is the shift.
  int shift = 0;
  for (std::uint64_t h = hi; h != 0; h >>= 1) ++shift;
  const std::uint64_t dropped = lo & ((std::uint64_t{1} << shift) - 1);
  std::uint64_t t = (lo >> shift) | (hi << (64 - shift));
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (dropped > half || (dropped == half && (t & 1))) {
    ++t;
    if (t == 0) {
      t = std::uint64_t{1} << 63;
      ++shift;
    }
  }

  // The product is t / 2^fraction; round it to an integer, halves to even.
  const int fraction = exponent - shift;
  if (fraction > 64) return 0;  // below one half
  if (fraction == 64) return t == (std::uint64_t{1} << 63) ? 0 : 1;
  return static_cast<unsigned>(RoundShiftHalfEven(t, fraction));
}

}  // namespace

std::string ProgressText(std::int64_t position, std::int64_t size) {
  unsigned percent;
  if (position <= 0) {
    percent = 0;
  } else if (position >= size) {
    // Also an empty or shrunk file: all of what there is has been read.
    percent = 100;
  } else {
    percent = PercentOfShare(static_cast<std::uint64_t>(position),
                             static_cast<std::uint64_t>(size));
  }
  return std::to_string(percent) + "%";
}

const std::string& ProgressTexts::Text(std::int64_t position, std::int64_t size) {
  if (size == size_ && position >= from_ && position < to_) return text_;
  size_ = size;
  text_ = ProgressText(position, size);
  const auto same = [&](std::int64_t p) { return ProgressText(p, size) == text_; };
  // Below 1 every text is 0 %, from the size on 100 %.
  if (position < 1 || same(0)) {
    from_ = INT64_MIN;
  } else {
    std::int64_t differs = 0;
    std::int64_t gives = position;
    while (gives - differs > 1) {
      const std::int64_t middle = differs + (gives - differs) / 2;
      (same(middle) ? gives : differs) = middle;
    }
    from_ = gives;
  }
  if ((position >= size && position >= 1) || (size >= 1 && same(size))) {
    to_ = INT64_MAX;
  } else if (size < 1) {
    to_ = 1;  // 0 % before anything is read, then 100 %
  } else {
    std::int64_t gives = position;
    std::int64_t differs = size;
    while (differs - gives > 1) {
      const std::int64_t middle = gives + (differs - gives) / 2;
      (same(middle) ? gives : differs) = middle;
    }
    to_ = differs;
  }
  return text_;
}

}  // namespace corvalen
