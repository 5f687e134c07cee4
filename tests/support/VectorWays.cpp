/*
 * Lists the usable ways in kVectorWays order and runs a body under each.
 */
#include "VectorWays.h"

namespace corvalen::testing {

std::vector<VectorWay> AvailableVectorWays() {
  std::vector<VectorWay> ways;
  for (const VectorWay way : kVectorWays)
    if (VectorWayAvailable(way)) ways.push_back(way);
  return ways;
}

void ForEachVectorWay(const std::function<void(VectorWay)>& body) {
  // Built before the loop, so it holds the way from before the first switch.
  struct Restore {
    VectorWay way = CurrentVectorWay();
    ~Restore() { UseVectorWay(way); }
  } restore;
  for (const VectorWay way : AvailableVectorWays()) {
    UseVectorWay(way);
    body(way);
  }
}

}  // namespace corvalen::testing
