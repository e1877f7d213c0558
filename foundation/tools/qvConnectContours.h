#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/misc/qvAutoPointer.h"

#include <list>

namespace cadcam
{

typedef std::list<misc::qvAutoPointer<qv2dContour<double>>> qvContourChainList;

// Chains the unordered elements of the pieces into contours by joining end
// points closer than the join tolerance (elements are never reversed), drops
// chains whose box diagonal does not exceed the join tolerance and polygonizes
// the rest. Exactly one chain must remain: otherwise qvcadcamException 2179.
misc::qvAutoPointer<qv2dGeometry<double>> ConnectContours(const qv2dContour<double>& pieces,
                                                          double polygonizeTolerance,
                                                          double joinTolerance);

// Fills the chains (emptied first) and returns their number.
int ChainElements(const qv2dContour<double>& pieces, qvContourChainList& chains,
                  double joinTolerance);

} // namespace cadcam
