#include "Progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace corvalen {
namespace {

constexpr std::int64_t kBuf = 10000;

TEST(ProgressText, EightBufferSequenceRoundsHalvesToEven) {
  const char* expected[] = {"0%", "12%", "25%", "38%", "50%", "62%", "75%", "88%", "100%"};
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(ProgressText(i * kBuf, 8 * kBuf), expected[i]) << i;
}

TEST(ProgressText, NearHalvesFollowThe64BitSignificand) {
  // 53-bit doubles give 57% and 30% here.
  EXPECT_EQ(ProgressText(230 * kBuf, 400 * kBuf), "58%");
  EXPECT_EQ(ProgressText(236 * kBuf, 800 * kBuf), "29%");
  EXPECT_EQ(ProgressText(25000, 25000), "100%");
  EXPECT_EQ(ProgressText(20000, 25000), "80%");
  EXPECT_EQ(ProgressText(1, 200), "0%");   // 0.5 goes to 0
  EXPECT_EQ(ProgressText(3, 200), "2%");   // 1.5 goes to 2
  EXPECT_EQ(ProgressText(1, 3), "33%");
  EXPECT_EQ(ProgressText(2, 3), "67%");
}

TEST(ProgressText, EmptyShrunkAndHugeFiles) {
  EXPECT_EQ(ProgressText(0, 0), "0%");
  EXPECT_EQ(ProgressText(10000, 0), "100%");     // emptied by someone else
  EXPECT_EQ(ProgressText(30000, 20000), "100%");  // truncated under the reader
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(ProgressText(big / 2, big), "50%");
  EXPECT_EQ(ProgressText(1, big), "0%");
  EXPECT_EQ(ProgressText(big - 1, big), "100%");
  EXPECT_EQ(ProgressText(std::int64_t{5} << 32, std::int64_t{8} << 32), "62%");  // 62.5 of 32 GiB
}

// Where long double is the 80-bit format with its 64-bit significand, it is
// the definition itself: the integer arithmetic must agree with it everywhere.
TEST(ProgressText, AgreesWithExtendedPrecisionHardware) {
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "no 64-bit significand here";
  auto reference = [](std::int64_t p, std::int64_t s) {
    const long double q = static_cast<long double>(p) / static_cast<long double>(s);
    const long double t = q * 100.0L;
    return std::to_string(static_cast<long long>(std::nearbyintl(t))) + "%";
  };
  std::mt19937_64 random(20261215);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    std::int64_t s;
    switch (i % 4) {
      case 0: s = static_cast<std::int64_t>(random() % 100000) + 1; break;
      case 1: s = static_cast<std::int64_t>(random() % 40000 + 1) * kBuf; break;
      case 2: s = static_cast<std::int64_t>(random() >> 1) | 1; break;
      default: s = static_cast<std::int64_t>(random() % (std::int64_t{1} << 40)) + 1; break;
    }
    std::int64_t p = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(s));
    if (i % 3 == 0) {
      // Aim at a half: p/s close to (k + 0.5) / 100.
      const long double k = static_cast<long double>(random() % 100) + 0.5L;
      p = static_cast<std::int64_t>(k / 100.0L * static_cast<long double>(s)) +
          static_cast<std::int64_t>(random() % 3) - 1;
      if (p < 1 || p >= s) continue;
    }
    ASSERT_EQ(ProgressText(p, s), reference(p, s)) << p << " / " << s;
    ++checked;
  }
  for (std::int64_t s = 1; s <= 2000; ++s)
    for (std::int64_t p = 1; p < s; ++p) ASSERT_EQ(ProgressText(p, s), reference(p, s)) << p << " / " << s;
  EXPECT_GT(checked, 100000);
}

TEST(ProgressTexts, AlwaysTheTextOfProgressText) {
  // A run's sequence: positions rising in refills, the size growing now
  // and then, sometimes cut below the position; and the boundaries exactly.
  ProgressTexts texts;
  std::mt19937_64 random(13);
  int checked = 0;
  for (int run = 0; run < 200; ++run) {
    std::int64_t size = static_cast<std::int64_t>(random() % 3000000);
    if (run % 10 == 0) size = 400 * std::int64_t{10000};  // 23/40 gives 58 % at a half
    std::int64_t position = 0;
    while (position <= size + 20000) {
      ASSERT_EQ(texts.Text(position, size), ProgressText(position, size)) << position << " / " << size;
      ASSERT_EQ(texts.Text(position - 1, size), ProgressText(position - 1, size)) << position - 1 << " / " << size;
      ASSERT_EQ(texts.Text(position, size), ProgressText(position, size)) << position << " / " << size;
      ++checked;
      position += random() % 3 == 0 ? 1 : 10000;
      if (random() % 50 == 0) size += static_cast<std::int64_t>(random() % 30000);
      if (random() % 500 == 0) size /= 2;
    }
  }
  EXPECT_EQ(texts.Text(230 * std::int64_t{10000}, 400 * std::int64_t{10000}), "58%");
  EXPECT_EQ(texts.Text(236 * std::int64_t{10000}, 800 * std::int64_t{10000}), "29%");
  EXPECT_EQ(texts.Text(5, 0), "100%");
  EXPECT_GT(checked, 10000);
  // A file that tells a size of 0 throughout (a pipe, most of /proc): all
  // of it has been read once anything has.
  for (const std::int64_t size : {0, 1}) {
    ProgressTexts fresh;
    for (const std::int64_t position : {0, 1, 10000, 0, 20000})
      EXPECT_EQ(fresh.Text(position, size), ProgressText(position, size)) << position << " / " << size;
  }
}

}  // namespace
}  // namespace corvalen

namespace corvalen {
namespace {

TEST(ProgressReceiver, AnEmptyFunctionIsNobodyLooking) {
  EXPECT_FALSE(ProgressReceiver());
  EXPECT_FALSE(ProgressReceiver(nullptr));
  EXPECT_FALSE(ProgressReceiver(std::function<void(const std::string&)>()));
  EXPECT_FALSE(ProgressReceiver(static_cast<void (*)(const std::string&)>(nullptr)));
  EXPECT_FALSE(ProgressReceiver(
      std::function<void(const std::string&, std::int64_t, std::int64_t)>()));
  EXPECT_TRUE(ProgressReceiver([](const std::string&) {}));
}

// Repeats go to `again` as one count; without it, one call each, at the
// position and size they are given.
TEST(ProgressReceiver, RepeatsAsACountOrOneByOne) {
  std::vector<std::string> calls;
  const auto note = [&](const std::string& text, std::int64_t position, std::int64_t size) {
    calls.push_back(text + "@" + std::to_string(position) + "/" + std::to_string(size));
  };
  const ProgressReceiver oneByOne(note);
  oneByOne("12%", 10000, 80000);
  oneByOne.Repeat("12%", 10000, 80000, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"12%@10000/80000", "12%@10000/80000", "12%@10000/80000"}));

  calls.clear();
  const ProgressReceiver counted(note, [&](const std::string& text, std::size_t times) {
    calls.push_back(text + " x" + std::to_string(times));
  });
  counted("12%", 10000, 80000);
  counted.Repeat("12%", 10000, 80000, 1000000);
  counted.Repeat("12%", 10000, 80000, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"12%@10000/80000", "12% x1000000", "12% x0"}));

  // A receiver of the text alone is handed the text alone.
  std::vector<std::string> texts;
  const ProgressReceiver textOnly([&](const std::string& text) { texts.push_back(text); });
  textOnly("0%", 0, 5);
  textOnly.Repeat("0%", 0, 5, 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"0%", "0%", "0%"}));
}

}  // namespace
}  // namespace corvalen
