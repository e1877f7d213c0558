#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <initializer_list>

namespace cadcam
{
class qvCNCMove;
} // namespace cadcam

namespace post
{

// Posting takes finite numbers only. A NaN or an infinity in what it is given
// would come out as machine axes that no control can reach, and a NaN passes
// every comparison with a limit as inside; so such input is refused before
// anything is posted from it.

// A position or a tool orientation with a non-finite coordinate: post error
// 5039; a non-finite feed rate: post error 5088.
void RequireFiniteMove(const cadcam::qvCNCMove& move);
// A part origin or a tool length compensation that is not finite: post error
// 5039 (the two make the vector added to every part point).
void RequireFinitePlacement(const cadcam::qvTPoint3d<double>& partOrigin, double toolLength);
// The machine axes computed for a move from finite input: a non-finite one
// comes from the machine definition (a point or a direction that is not a
// number), post error 5039, and nothing is posted.
void RequireFiniteAxes(const cadcam::qvTPoint3d<double>& machinePosition,
                       std::initializer_list<double> angles);

} // namespace post
