#pragma once

#include "foundation/tools/qvEnrichedPostedTP.h"

namespace cadcam
{

// A set of axis values is the record of a posted move in machine axes, and a
// list of them is the posted tool path that checks their axis count: the
// stream readers fill the same classes that the posting side keeps.
typedef qvEnrichedPostedMove qvAxisValues;
typedef qvEnrichedPostedTP qvAxisValuesList;

} // namespace cadcam
