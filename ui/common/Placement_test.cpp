/*
 * Runs KeepOnScreen over a table that sets one window against different screen areas, and checks
 * the resulting corner and that the size is untouched.
 */
#include "Placement.h"

#include <gtest/gtest.h>

namespace corvalen {
namespace {

TEST(KeepOnScreen, ThePlaceAskedForWhereverItFitsElseMovedJustEnough) {
  // The main window's client area at its place, on the screens it meets.
  const ScreenRect window{266, 115, 361, 270};
  // The far edges of the window are 266 + 361 = 627 and 115 + 270 = 385. An area ending exactly
  // there moves nothing; one ending at 626 pulls Left back to 265.
  struct Case {
    const char* name;
    ScreenRect frame, available, placed;
  } cases[] = {
      {"1280 x 1024", window, {0, 0, 1280, 1024}, window},
      {"exactly fits", window, {0, 0, 627, 385}, window},
      {"1366 x 768 at scale 2, a bottom panel", window, {0, 0, 683, 360}, {266, 90, 361, 270}},
      {"one pixel short on the right", window, {0, 0, 626, 500}, {265, 115, 361, 270}},
      {"a panel on the left", window, {300, 0, 1000, 800}, {300, 115, 361, 270}},
      {"a panel on top", window, {0, 130, 1000, 800}, {266, 130, 361, 270}},
      {"a second screen to the left", window, {-1920, 0, 1920, 1080}, {-361, 115, 361, 270}},
      {"smaller than the window: top left kept", window, {0, 0, 320, 240}, {0, 0, 361, 270}},
      {"a frame taller only", {266, 115, 361, 270}, {10, 20, 800, 200}, {266, 20, 361, 270}},
  };
  for (const Case& c : cases) {
    const ScreenRect placed = KeepOnScreen(c.frame, c.available);
    EXPECT_EQ(placed.Left, c.placed.Left) << c.name;
    EXPECT_EQ(placed.Top, c.placed.Top) << c.name;
    // Held against the input frame, because a placement may move a window but not resize it.
    EXPECT_EQ(placed.Width, c.frame.Width) << c.name;
    EXPECT_EQ(placed.Height, c.frame.Height) << c.name;
  }
}

}  // namespace
}  // namespace corvalen
