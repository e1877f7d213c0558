#pragma once

#include "post/library/qvMachDef.h"
#include "post/library/qvPostedMove.h"

namespace post
{

class qv4axMovePoster;
class qv5axPostSolver;

// The move taken distance along its own (stored) tool orientation, at the
// same angles, as a rapid; a move with extended record gives one marked
// inserted, its extras no longer present.
qvPosted4axMove Create4axRetractMove(const qv4axMovePoster& poster,
                                     const qvMachDef::Point& partOrigin, double toolLength,
                                     const qvPosted4axMove& move, double distance);
qvPosted5axMove Create5axRetractMove(const qv5axPostSolver& solver,
                                     const qvMachDef::Point& partOrigin, double toolLength,
                                     const qvPosted5axMove& move, double distance);

} // namespace post
