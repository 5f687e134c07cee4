#include "LineMasks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace corvalen {
namespace {

// Bit by bit, as the masks are defined.
BlockMasks Expected(const unsigned char* p, std::size_t length, const LeadBytes& leads) {
  BlockMasks masks;
  for (std::size_t i = 0; i < length; ++i) {
    if (p[i] == '\r' || p[i] == '\n') masks.Ends |= std::uint64_t{1} << i;
    for (int k = 0; k < leads.Count; ++k)
      if (p[i] == leads.Bytes[static_cast<std::size_t>(k)]) masks.Leads |= std::uint64_t{1} << i;
  }
  return masks;
}

TEST(LineMasks, EveryWayGivesTheMasksOfTheBytes) {
  // Some sets fit a table of one byte per low half-byte, some do not: two
  // bytes sharing a low half ('A' and 'Q'), a byte from 0x80 on.
  const LeadBytes leadSets[] = {LeadBytes{},          LeadBytes{'U'},        LeadBytes{'I', 'U', 'D'},
                                LeadBytes{0},         LeadBytes{'A', 'Q', 'a'}, LeadBytes{0x01, 0xFF},
                                LeadBytes{0, 0x80},   LeadBytes{0x7f, 'p'}};
  // Both kinds of set are among them.
  EXPECT_TRUE(LeadBytes({'I', 'U', 'D'}).InTable);
  EXPECT_FALSE(LeadBytes({'A', 'Q', 'a'}).InTable);
  EXPECT_FALSE(LeadBytes({0, 0x80}).InTable);
  std::mt19937 random(3);
  std::vector<unsigned char> bytes(64 * 40 + 63);
  for (unsigned char& b : bytes) {
    const unsigned roll = random() % 8;
    b = roll == 0 ? '\n' : roll == 1 ? '\r' : roll == 2 ? "IUD"[random() % 3] : static_cast<unsigned char>(random());
  }
  std::string ways;
  for (const VectorWay way : kVectorWays) {
    const VectorWay before = CurrentVectorWay();
    if (!UseVectorWay(way)) continue;
    ways += std::string(" ") + VectorWayName(way);
    for (const LeadBytes& leads : leadSets) {
      // Every alignment of the blocks, and every length of a last part.
      for (std::size_t offset = 0; offset < 64; offset += 7) {
        std::vector<std::uint64_t> ends(39);
        std::vector<std::uint64_t> leadMasks(39);
        MakeMasks(bytes.data() + offset, ends.size(), leads, {ends.data(), leadMasks.data()});
        for (std::size_t b = 0; b < ends.size(); ++b) {
          const BlockMasks expected = Expected(bytes.data() + offset + 64 * b, 64, leads);
          ASSERT_EQ(ends[b], expected.Ends) << VectorWayName(way) << " block " << b;
          ASSERT_EQ(leadMasks[b], expected.Leads) << VectorWayName(way) << " block " << b;
        }
      }
      for (std::size_t length = 0; length < 64; ++length) {
        const unsigned char* tail = bytes.data() + bytes.size() - length;  // nothing readable after it
        const BlockMasks masks = MakeTailMasks(tail, length, leads);
        const BlockMasks expected = Expected(tail, length, leads);
        ASSERT_EQ(masks.Ends, expected.Ends) << VectorWayName(way) << " length " << length;
        ASSERT_EQ(masks.Leads, expected.Leads) << VectorWayName(way) << " length " << length;
      }
    }
    UseVectorWay(before);
  }
  // Which ways this processor let the test check, for the log.
  std::printf("ways checked:%s\n", ways.c_str());
  EXPECT_FALSE(ways.empty());
  EXPECT_TRUE(VectorWayAvailable(VectorWay::Bytewise));
#if defined(__x86_64__)
  // Every 64-bit x86 processor has SSE2.
  EXPECT_TRUE(VectorWayAvailable(VectorWay::Sse2));
#endif
}

TEST(LineMasks, EveryWayFindsTheLineEndsWithALeadByteInTheirWindow) {
  std::mt19937_64 random(5);
  constexpr std::size_t kBlocks = 21;  // not a whole number of any vector's blocks
  std::vector<std::uint64_t> ends(kBlocks + 1);
  std::vector<std::uint64_t> leads(kBlocks + 1);
  for (int round = 0; round < 40; ++round) {
    // Sparse and dense masks alike.
    for (std::size_t b = 0; b <= kBlocks; ++b) {
      ends[b] = random() & random() & (round % 2 == 0 ? random() : ~std::uint64_t{0});
      leads[b] = random() & (round % 4 < 2 ? random() & random() : ~std::uint64_t{0});
    }
    for (int shift = 1; shift <= 59; ++shift) {
      std::vector<std::uint64_t> expected(kBlocks);
      for (std::size_t b = 0; b < kBlocks; ++b) {
        for (int bit = 0; bit < 64; ++bit) {
          if (!(ends[b] >> bit & 1)) continue;
          for (int k = 0; k <= 4; ++k) {
            const std::size_t at = b * 64 + static_cast<std::size_t>(bit + shift + k);
            if (leads[at / 64] >> (at % 64) & 1) expected[b] |= std::uint64_t{1} << bit;
          }
        }
      }
      for (const VectorWay way : kVectorWays) {
        const VectorWay before = CurrentVectorWay();
        if (!UseVectorWay(way)) continue;
        std::vector<std::uint64_t> hits(kBlocks);
        const std::uint64_t blocksHit = WindowHits(ends.data(), leads.data(), kBlocks, shift, hits.data());
        UseVectorWay(before);
        ASSERT_EQ(hits, expected) << VectorWayName(way) << " round " << round << " shift " << shift;
        for (std::size_t b = 0; b < kBlocks; ++b)
          ASSERT_EQ(blocksHit >> b & 1, expected[b] != 0) << VectorWayName(way) << " block " << b;
        ASSERT_EQ(blocksHit >> kBlocks, 0u) << VectorWayName(way);
      }
    }
  }
}

}  // namespace
}  // namespace corvalen
