#include "ProgressThrottle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvalen {
namespace {

using Step = ProgressThrottle::Step;
using namespace std::chrono_literals;

// The throttle's clock, moved by the test.
ProgressThrottle::Clock::time_point fakeNow{};
int looks = 0;
ProgressThrottle::Clock::time_point FakeClock() {
  ++looks;
  return fakeNow;
}

struct Report {
  int atMs;  // the fake clock when it comes
  const char* text;
  std::size_t times;
  Step expected;
};

void Replay(ProgressThrottle& throttle, const std::vector<Report>& reports) {
  const auto start = fakeNow;
  for (const Report& r : reports) {
    fakeNow = start + std::chrono::milliseconds(r.atMs);
    EXPECT_EQ(throttle.Next(r.text, r.times), r.expected) << r.text << " at " << r.atMs << " ms";
  }
}

TEST(ProgressThrottle, NewTextsAlwaysAndTheSameTextOnceAnInterval) {
  ProgressThrottle throttle(100ms, 1, &FakeClock);
  Replay(throttle, {
                       {0, "0%", 1, Step::Show},
                       {10, "0%", 1, Step::Skip},
                       {99, "0%", 5, Step::Skip},
                       {100, "0%", 1, Step::Refresh},
                       {150, "1%", 1, Step::Show},  // a change, whatever the clock
                       {151, "2%", 1, Step::Show},
                       {200, "2%", 1, Step::Skip},   // the interval runs from the change
                       {251, "2%", 1, Step::Refresh},
                       {260, "0%", 1, Step::Show},   // an older text is a change too
                   });
  EXPECT_EQ(throttle.Text(), "0%");
}

TEST(ProgressThrottle, TheClockIsAskedOnlyEverySoManyRepeats) {
  ProgressThrottle throttle(100ms, 32, &FakeClock);
  looks = 0;
  Replay(throttle, {
                       {0, "5%", 1, Step::Show},
                       {500, "5%", 31, Step::Skip},  // the interval is past, but too few repeats to look
                       {500, "5%", 1, Step::Refresh},
                       {550, "5%", 40, Step::Skip},  // looked: too soon
                       {700, "5%", 31, Step::Skip},  // the 40 were counted, not kept
                       {700, "5%", 1, Step::Refresh},
                   });
  EXPECT_EQ(looks, 4);
}

TEST(ProgressThrottle, AfterClearTheSameTextIsShownAgain) {
  ProgressThrottle throttle(250ms, 1, &FakeClock);
  Replay(throttle, {{0, "100%", 1, Step::Show}, {1, "100%", 1, Step::Skip}});
  throttle.Clear();
  EXPECT_EQ(throttle.Text(), "");
  // The clock still counts from the last look: only the text is forgotten.
  Replay(throttle, {{0, "100%", 1, Step::Show}, {1, "100%", 1, Step::Skip}});
}

}  // namespace
}  // namespace corvalen
