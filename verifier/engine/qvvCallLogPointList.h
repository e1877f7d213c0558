#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <vector>

namespace VerifierUtil
{
class qvvBinInputStream;
class qvvBinOutputStream;
} // namespace VerifierUtil

namespace Verifier
{

// The point list of a chunk-deletion call-log block: a std::vector of points
// in the layout the verifier's binary archive gives it, through an archive
// made for the block (no header of its own).
void WriteCallLogPointList(VerifierUtil::qvvBinOutputStream& stream,
                           const std::vector<cadcam::qvTPoint3d<float>>& points);
// Reads what WriteCallLogPointList wrote. The points are taken one by one as
// the bytes hold them, so a count beyond the data ends at the short read;
// every failure is a misc::qvException.
void ReadCallLogPointList(VerifierUtil::qvvBinInputStream& stream,
                          std::vector<cadcam::qvTPoint3d<float>>& points);

} // namespace Verifier
