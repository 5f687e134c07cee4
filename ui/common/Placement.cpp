/*
 * Fits a rectangle into an area by running the same one-dimensional clamp on each axis.
 */
#include "Placement.h"

namespace corvalen {
namespace {

int Fit(int start, int length, int areaStart, int areaLength) {
  if (start + length > areaStart + areaLength) start = areaStart + areaLength - length;
  // Comes last so that the near edge wins: length 361 in 0..320 gives -41 above, then 0.
  if (start < areaStart) start = areaStart;
  return start;
}

}  // namespace

ScreenRect KeepOnScreen(const ScreenRect& frame, const ScreenRect& available) {
  ScreenRect placed = frame;
  placed.Left = Fit(frame.Left, frame.Width, available.Left, available.Width);
  placed.Top = Fit(frame.Top, frame.Height, available.Top, available.Height);
  return placed;
}

}  // namespace corvalen
