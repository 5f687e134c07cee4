// Bit masks of the log, 64 bytes at a time: which bytes end a line and which
// could begin a statement. Made with the widest vectors the processor has,
// chosen when the program starts; tests may force each way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace corvalen {

inline constexpr std::size_t kMaskBlock = 64;

// Bit i stands for byte i of a block of 64.
struct BlockMasks {
  std::uint64_t Ends = 0;   // CR or LF
  std::uint64_t Leads = 0;  // one of the lead bytes
};

// Masks of many blocks, each kind in an array of its own so that the
// blocks' masks can be taken on together.
struct MaskArrays {
  std::uint64_t* Ends;
  std::uint64_t* Leads;
};

// Up to three lead bytes, the unused places holding a copy of the first,
// with what the vector ways need of them worked out once rather than at
// every call, which makes the masks of 4 KiB.
struct LeadBytes {
  // None: only the line ends are looked for.
  LeadBytes() : LeadBytes(nullptr, 0) {}
  // `count` (at most 3) bytes from `bytes`.
  LeadBytes(const unsigned char* bytes, int count);
  LeadBytes(std::initializer_list<unsigned char> bytes) : LeadBytes(bytes.begin(), static_cast<int>(bytes.size())) {}

  std::array<unsigned char, 3> Bytes{};
  int Count = 0;
  // A byte shuffle's table that gives back each lead byte for itself and
  // something other for every other byte, when the bytes fit one: each
  // below 0x80, and no two sharing a low half-byte.
  std::array<unsigned char, 16> Table{};
  bool InTable = false;
};

enum class VectorWay { Bytewise, Sse2, Avx2, Avx512 };

// Every way there is, the narrowest first.
inline constexpr VectorWay kVectorWays[] = {VectorWay::Bytewise, VectorWay::Sse2, VectorWay::Avx2, VectorWay::Avx512};

// Whether this build and this processor can make masks that way.
bool VectorWayAvailable(VectorWay way);

// The way in use: the widest available and worth taking on this processor,
// unless a test chose another.
VectorWay CurrentVectorWay();

// For tests: makes masks `way` from now on; false, changing nothing, when
// it is not available.
bool UseVectorWay(VectorWay way);

const char* VectorWayName(VectorWay way);

// The masks of `blocks` whole blocks of 64 bytes from `p`, into the arrays'
// first `blocks` places.
void MakeMasks(const unsigned char* p, std::size_t blocks, const LeadBytes& leads, MaskArrays out);

// For each of `blocks` blocks, the line ends (bits of `ends`) that have a
// lead byte (bits of `leads`) from `shift` to `shift` + 4 bits after them,
// in their block or the next: both arrays hold `blocks` + 1 masks. `shift`
// lies between 1 and 59. Returns which blocks (at most 64) have any.
std::uint64_t WindowHits(const std::uint64_t* ends, const std::uint64_t* leads, std::size_t blocks, int shift,
                         std::uint64_t* hits);

// The masks of the first `length` (< 64) bytes from `p`; the rest of the
// block counts as neither. Reads nothing past p + length.
BlockMasks MakeTailMasks(const unsigned char* p, std::size_t length, const LeadBytes& leads);

}  // namespace corvalen
