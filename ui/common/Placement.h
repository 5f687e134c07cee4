// Where a window goes so that it can be seen: the place it asks for wherever
// it fits, else moved just enough. Plain rectangles, for every window kit.
#pragma once

namespace corvalen {

struct ScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;

  bool operator==(const ScreenRect&) const = default;
};

// `frame` moved, each direction apart, the least that puts it inside
// `available` (the screen without its task bars). A frame larger than the
// area keeps its top left corner, with the title bar, on the screen.
ScreenRect KeepOnScreen(const ScreenRect& frame, const ScreenRect& available);

}  // namespace corvalen
