// Each way of making the scan's masks that this machine has, forced in turn,
// so that one check covers them all.
#pragma once

#include <functional>
#include <vector>

#include "LineMasks.h"

namespace corvalen::testing {

// The ways this build and processor can use, the narrowest first.
std::vector<VectorWay> AvailableVectorWays();

// Runs `body` with each available way in use; the way in use before is in
// use again afterwards, also when `body` throws.
void ForEachVectorWay(const std::function<void(VectorWay)>& body);

}  // namespace corvalen::testing
