#include "LineMasks.h"

#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define CORVALEN_X86_VECTORS 1
#include <immintrin.h>
#endif

namespace corvalen {
namespace {

// A table for a byte shuffle that gives back each of `bytes` (< 0x80, one
// to a low half-byte) for itself and something other for every other byte:
// the shuffle gives 0 for bytes from 0x80, and 0x80 from the places no byte
// holds. False when the bytes do not fit such a table.
bool MatchTable(const unsigned char* bytes, int count, std::array<unsigned char, 16>& table) {
  table.fill(0x80);
  for (int i = 0; i < count; ++i) {
    const unsigned char b = bytes[i];
    if (b >= 0x80) return false;
    unsigned char& place = table[b & 0x0F];
    if (place != 0x80 && place != b) return false;
    place = b;
  }
  return true;
}

constexpr std::array<unsigned char, 16> kEndTable = [] {
  std::array<unsigned char, 16> table{};
  table.fill(0x80);
  table['\r'] = '\r';
  table['\n'] = '\n';
  return table;
}();

using MaskFunction = void (*)(const unsigned char*, std::size_t, const LeadBytes&, MaskArrays);

void BytewiseMasks(const unsigned char* p, std::size_t blocks, const LeadBytes& leads, MaskArrays out) {
  for (std::size_t b = 0; b < blocks; ++b, p += kMaskBlock) {
    std::uint64_t ends = 0;
    std::uint64_t lead = 0;
    for (std::size_t i = 0; i < kMaskBlock; ++i) {
      const unsigned char c = p[i];
      ends |= std::uint64_t{c == '\r' || c == '\n'} << i;
      lead |= std::uint64_t{leads.Count > 0 && (c == leads.Bytes[0] || c == leads.Bytes[1] || c == leads.Bytes[2])}
              << i;
    }
    out.Ends[b] = ends;
    out.Leads[b] = lead;
  }
}

using HitsFunction = std::uint64_t (*)(const std::uint64_t*, const std::uint64_t*, std::size_t, int, std::uint64_t*);

// Loops without branches, which the compiler makes vector loops as wide as
// the target of the function they are inlined into.
[[gnu::always_inline]] inline std::uint64_t WindowHitsBetween(const std::uint64_t* __restrict ends,
                                                              const std::uint64_t* __restrict leads, std::size_t from,
                                                              std::size_t to, int shift,
                                                              std::uint64_t* __restrict hits) {
  std::uint64_t blocksHit = 0;
  for (std::size_t i = from; i < to; ++i) {
    // Bit p of the 128 bits (low, high) spread over bits p - 4 to p, by
    // doubling: p - 1 to p, then p - 3 to p, then p - 4; then moved down by
    // the shift.
    const std::uint64_t low = leads[i];
    const std::uint64_t high = leads[i + 1];
    const std::uint64_t twoLow = low | (low >> 1 | high << 63);
    const std::uint64_t twoHigh = high | high >> 1;
    const std::uint64_t spreadLow = twoLow | (twoLow >> 2 | twoHigh << 62) | (low >> 4 | high << 60);
    const std::uint64_t spreadHigh = twoHigh | twoHigh >> 2 | high >> 4;
    hits[i] = ends[i] & (spreadLow >> shift | spreadHigh << (64 - shift));
    blocksHit |= std::uint64_t{hits[i] != 0} << i;
  }
  return blocksHit;
}

// Only a count of blocks known to need no odd last step makes a vector loop
// at the compiler's cheapest setting.
[[gnu::always_inline]] inline std::uint64_t WindowHitsOf(const std::uint64_t* ends, const std::uint64_t* leads,
                                                         std::size_t blocks, int shift, std::uint64_t* hits) {
  const std::size_t whole = blocks & ~std::size_t{7};
  return WindowHitsBetween(ends, leads, 0, whole, shift, hits) |
         WindowHitsBetween(ends, leads, whole, blocks, shift, hits);
}

std::uint64_t PlainWindowHits(const std::uint64_t* ends, const std::uint64_t* leads, std::size_t blocks, int shift,
                              std::uint64_t* hits) {
  return WindowHitsOf(ends, leads, blocks, shift, hits);
}

#ifdef CORVALEN_X86_VECTORS

// The 32-bit build is made for every x86 processor, so SSE2 too is chosen
// at run time there; the attributes let these functions use what the rest
// of the build may not assume.
__attribute__((target("sse2"))) void Sse2Masks(const unsigned char* p, std::size_t blocks, const LeadBytes& leads,
                                               MaskArrays out) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i l0 = _mm_set1_epi8(static_cast<char>(leads.Bytes[0]));
  const __m128i l1 = _mm_set1_epi8(static_cast<char>(leads.Bytes[1]));
  const __m128i l2 = _mm_set1_epi8(static_cast<char>(leads.Bytes[2]));
  const std::uint64_t leadOn = leads.Count > 0 ? ~std::uint64_t{0} : 0;
  for (std::size_t b = 0; b < blocks; ++b, p += kMaskBlock) {
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
#define CORVALEN_ENDS16(v) \
  static_cast<std::uint64_t>(static_cast<unsigned>(     \
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))))
#define CORVALEN_LEADS16(v)                                                                                \
  static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(                                      \
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, l0), _mm_cmpeq_epi8(v, l1)), _mm_cmpeq_epi8(v, l2)))))
    const std::uint64_t ends =
        CORVALEN_ENDS16(b0) | CORVALEN_ENDS16(b1) << 16 | CORVALEN_ENDS16(b2) << 32 | CORVALEN_ENDS16(b3) << 48;
    const std::uint64_t lead =
        CORVALEN_LEADS16(b0) | CORVALEN_LEADS16(b1) << 16 | CORVALEN_LEADS16(b2) << 32 | CORVALEN_LEADS16(b3) << 48;
#undef CORVALEN_ENDS16
#undef CORVALEN_LEADS16
    out.Ends[b] = ends;
    out.Leads[b] = lead & leadOn;
  }
}

__attribute__((target("avx2"))) void Avx2Masks(const unsigned char* p, std::size_t blocks, const LeadBytes& leads,
                                               MaskArrays out) {
  const __m256i l0 = _mm256_set1_epi8(static_cast<char>(leads.Bytes[0]));
  const __m256i l1 = _mm256_set1_epi8(static_cast<char>(leads.Bytes[1]));
  const __m256i l2 = _mm256_set1_epi8(static_cast<char>(leads.Bytes[2]));
  const std::uint64_t leadOn = leads.Count > 0 ? ~std::uint64_t{0} : 0;
  // A byte is one of a set when a shuffle of the set's table by the byte
  // gives the byte back: two instructions where comparing with each byte
  // takes one and an or per byte.
  const bool leadsShuffle = leads.InTable;
  const __m256i endsByShuffle =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kEndTable.data())));
  const __m256i leadsByShuffle =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leads.Table.data())));
  for (std::size_t b = 0; b < blocks; ++b, p += kMaskBlock) {
    // Written out: lambdas would not take the target's attribute.
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i endsLow = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(endsByShuffle, low), low);
    const __m256i endsHigh = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(endsByShuffle, high), high);
    __m256i leadsLow;
    __m256i leadsHigh;
    if (leadsShuffle) {
      leadsLow = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(leadsByShuffle, low), low);
      leadsHigh = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(leadsByShuffle, high), high);
    } else {
      leadsLow = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, l0), _mm256_cmpeq_epi8(low, l1)),
                                 _mm256_cmpeq_epi8(low, l2));
      leadsHigh = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(high, l0), _mm256_cmpeq_epi8(high, l1)),
                                  _mm256_cmpeq_epi8(high, l2));
    }
    const std::uint64_t ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(endsLow)) |
                               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(endsHigh))} << 32;
    const std::uint64_t lead = static_cast<std::uint32_t>(_mm256_movemask_epi8(leadsLow)) |
                               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(leadsHigh))} << 32;
    out.Ends[b] = ends;
    out.Leads[b] = lead & leadOn;
  }
}

__attribute__((target("avx2"))) std::uint64_t Avx2WindowHits(const std::uint64_t* ends, const std::uint64_t* leads,
                                                             std::size_t blocks, int shift, std::uint64_t* hits) {
  return WindowHitsOf(ends, leads, blocks, shift, hits);
}

// AVX-512 compares give a bit per byte into a mask register: no gathering
// of the bits, one compare for all 64 bytes of a block.
__attribute__((target("avx512f,avx512bw"))) void Avx512Masks(const unsigned char* p, std::size_t blocks,
                                                              const LeadBytes& leads, MaskArrays out) {
  const __m512i l0 = _mm512_set1_epi8(static_cast<char>(leads.Bytes[0]));
  const __m512i l1 = _mm512_set1_epi8(static_cast<char>(leads.Bytes[1]));
  const __m512i l2 = _mm512_set1_epi8(static_cast<char>(leads.Bytes[2]));
  const std::uint64_t leadOn = leads.Count > 0 ? ~std::uint64_t{0} : 0;
  const bool leadsShuffle = leads.InTable;
  const __m512i endsByShuffle =
      _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kEndTable.data())));
  const __m512i leadsByShuffle =
      _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(leads.Table.data())));
  for (std::size_t b = 0; b < blocks; ++b, p += kMaskBlock) {
    const __m512i v = _mm512_loadu_si512(p);
    const std::uint64_t ends = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(endsByShuffle, v), v);
    const std::uint64_t lead = leadsShuffle ? _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(leadsByShuffle, v), v)
                                            : _mm512_cmpeq_epi8_mask(v, l0) | _mm512_cmpeq_epi8_mask(v, l1) |
                                                  _mm512_cmpeq_epi8_mask(v, l2);
    out.Ends[b] = ends;
    out.Leads[b] = lead & leadOn;
  }
}

__attribute__((target("avx512f,avx512bw"))) std::uint64_t Avx512WindowHits(const std::uint64_t* ends,
                                                                           const std::uint64_t* leads,
                                                                           std::size_t blocks, int shift,
                                                                           std::uint64_t* hits) {
  return WindowHitsOf(ends, leads, blocks, shift, hits);
}

bool ProcessorHas(VectorWay way) {
  __builtin_cpu_init();
  switch (way) {
    case VectorWay::Bytewise: return true;
    case VectorWay::Sse2: return __builtin_cpu_supports("sse2");
    case VectorWay::Avx2: return __builtin_cpu_supports("avx2");
    case VectorWay::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
  return false;
}

// Intel processors before Ice Lake lower their clock for 512-bit work, and
// a Xeon of that time ran the AVX-512 way slower than the AVX2 way; those
// that also have VBMI2 (Ice Lake and Zen 4 on) keep it.
bool WorthTaking(VectorWay way) { return way != VectorWay::Avx512 || __builtin_cpu_supports("avx512vbmi2"); }

#else

bool ProcessorHas(VectorWay way) { return way == VectorWay::Bytewise; }

bool WorthTaking(VectorWay) { return true; }

#endif

MaskFunction FunctionOf(VectorWay way) {
#ifdef CORVALEN_X86_VECTORS
  if (way == VectorWay::Avx512) return Avx512Masks;
  if (way == VectorWay::Avx2) return Avx2Masks;
  if (way == VectorWay::Sse2) return Sse2Masks;
#endif
  return BytewiseMasks;
}

HitsFunction HitsFunctionOf(VectorWay way) {
#ifdef CORVALEN_X86_VECTORS
  if (way == VectorWay::Avx512) return Avx512WindowHits;
  if (way == VectorWay::Avx2) return Avx2WindowHits;
#endif
  (void)way;
  return PlainWindowHits;
}

VectorWay Widest() {
  VectorWay widest = VectorWay::Bytewise;
  for (const VectorWay way : kVectorWays)
    if (ProcessorHas(way) && WorthTaking(way)) widest = way;
  return widest;
}

VectorWay currentWay = Widest();
MaskFunction currentFunction = FunctionOf(currentWay);
HitsFunction currentHits = HitsFunctionOf(currentWay);

}  // namespace

LeadBytes::LeadBytes(const unsigned char* bytes, int count) : Count(count) {
  if (count > 0)
    for (int i = 0; i < 3; ++i) Bytes[static_cast<std::size_t>(i)] = bytes[i < count ? i : 0];
  InTable = MatchTable(bytes, count, Table);
}

bool VectorWayAvailable(VectorWay way) { return ProcessorHas(way); }

VectorWay CurrentVectorWay() { return currentWay; }

bool UseVectorWay(VectorWay way) {
  if (!ProcessorHas(way)) return false;
  currentWay = way;
  currentFunction = FunctionOf(way);
  currentHits = HitsFunctionOf(way);
  return true;
}

const char* VectorWayName(VectorWay way) {
  switch (way) {
    case VectorWay::Bytewise: return "bytewise";
    case VectorWay::Sse2: return "SSE2";
    case VectorWay::Avx2: return "AVX2";
    case VectorWay::Avx512: return "AVX-512";
  }
  return "";
}

void MakeMasks(const unsigned char* p, std::size_t blocks, const LeadBytes& leads, MaskArrays out) {
  currentFunction(p, blocks, leads, out);
}

std::uint64_t WindowHits(const std::uint64_t* ends, const std::uint64_t* leads, std::size_t blocks, int shift,
                         std::uint64_t* hits) {
  return currentHits(ends, leads, blocks, shift, hits);
}

BlockMasks MakeTailMasks(const unsigned char* p, std::size_t length, const LeadBytes& leads) {
  unsigned char block[kMaskBlock];
  std::memcpy(block, p, length);
  // Filler that is neither a line end nor, past the bytes given, counted.
  std::memset(block + length, 0, kMaskBlock - length);
  BlockMasks masks;
  currentFunction(block, 1, leads, {&masks.Ends, &masks.Leads});
  const std::uint64_t kept = length == 0 ? 0 : ~std::uint64_t{0} >> (kMaskBlock - length);
  masks.Ends &= kept;
  masks.Leads &= kept;
  return masks;
}

}  // namespace corvalen
