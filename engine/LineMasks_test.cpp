/*
 * Compares the masks of MakeMasks and MakeTailMasks with those of Expected, a plain loop that sets
 * bit i for byte i. The same bytes are run through each way in kVectorWays that UseVectorWay
 * accepts. Whole blocks of 64 bytes and last parts of 0 to 63 bytes are checked apart, since they
 * go through different calls.
 */
#include "LineMasks.h"

#include <gtest/gtest.h>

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
  // The first set has a Count of 0, so the zeros in its unused places must not mark zero bytes;
  // the last set does look for 0.
  const LeadBytes leadSets[] = {{{0, 0, 0}, 0}, {{'U', 'U', 'U'}, 1}, {{'I', 'U', 'D'}, 3}, {{0x01, 0xFF, 0x01}, 2},
                                {{0, 0x80, 0}, 2}};
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(3);
  std::vector<unsigned char> bytes(64 * 40 + 63);
  for (unsigned char& b : bytes) {
    // Three rolls in eight give line ends or lead letters, which evenly random bytes would seldom
    // hold.
    const unsigned roll = random() % 8;
    b = roll == 0 ? '\n' : roll == 1 ? '\r' : roll == 2 ? "IUD"[random() % 3] : static_cast<unsigned char>(random());
  }
  int ways = 0;
  for (const VectorWay way : kVectorWays) {
    const VectorWay before = CurrentVectorWay();
    if (!UseVectorWay(way)) continue;
    ++ways;
    for (const LeadBytes& leads : leadSets) {
      // Every alignment of the blocks, and every length of a last part.
      for (std::size_t offset = 0; offset < 64; offset += 7) {
        // From the largest offset, 63, 39 blocks end at byte 2559, within the 2623 there are.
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
  // Ways that cannot be used are skipped, so without this the test could pass having compared
  // nothing.
  EXPECT_GE(ways, 1);
  EXPECT_TRUE(VectorWayAvailable(VectorWay::Bytewise));
#if defined(__x86_64__)
  // Every 64-bit x86 processor has SSE2.
  EXPECT_TRUE(VectorWayAvailable(VectorWay::Sse2));
#endif
}

}  // namespace
}  // namespace corvalen
