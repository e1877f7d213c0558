/*
 * Builds a rapid move backed off from a given one along its tool orientation. The part point is
 * shifted first and the machine position is then computed from it at the unchanged angles, so both
 * belong to the same pose. Travel limits play no part here.
 */
#include "post/library/qvRetractMoves.h"

#include "post/library/qv4axKinematics.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axPostSolver.h"

namespace post
{

qvPosted4axMove Create4axRetractMove(const qv4axMovePoster& poster,
                                     const qvMachDef::Point& partOrigin, double toolLength,
                                     const qvPosted4axMove& move, double distance)
{
    // The distance scales the stored vector as it is, so it is a true length only for a unit
    // orientation: 50 along (0, 0, 1) raises part z by 50, along (0, 0, 2) by 100.
    const qvMachDef::Point part = move.GetPartPosition() + distance * move.GetToolOrientation();
    const qvMachDef::Point machine =
        Compute4axMachinePosition(poster, partOrigin, toolLength, part, move.GetAngle());
    // The extra getters throw 5048 when there is no extended record, so such a move has to take
    // the shorter constructor.
    if (move.HasNoInput())
        return qvPosted4axMove(machine, part, move.GetToolOrientation(), move.GetAngle(),
                               move.GetFeedRate(), true, move.GetType());
    return qvPosted4axMove(machine, part, move.GetToolOrientation(), move.GetAngle(),
                           move.GetFeedRate(), true, move.GetType(), move.GetExtraPoint(),
                           move.GetExtraVector(), move.GetExtraValue(), false,
                           move.GetInputMoveIndex(), true);
}

qvPosted5axMove Create5axRetractMove(const qv5axPostSolver& solver,
                                     const qvMachDef::Point& partOrigin, double toolLength,
                                     const qvPosted5axMove& move, double distance)
{
    const qvMachDef::Point part = move.GetPartPosition() + distance * move.GetToolOrientation();
    const qvMachDef::Point machine = Compute5axMachinePosition(
        solver.GetMachDef(), partOrigin, toolLength, part, move.GetAngle(0), move.GetAngle(1));
    if (move.HasNoInput())
        return qvPosted5axMove(machine, part, move.GetToolOrientation(), move.GetAngle(0),
                               move.GetAngle(1), move.GetSingularity(), move.GetFeedRate(), true,
                               move.GetType());
    // The new move keeps the index of the source move, and the singularity code goes along with
    // the unchanged angles.
    return qvPosted5axMove(machine, part, move.GetToolOrientation(), move.GetAngle(0),
                           move.GetAngle(1), move.GetSingularity(), move.GetFeedRate(), true,
                           move.GetType(), move.GetExtraPoint(), move.GetExtraVector(),
                           move.GetExtraValue(), false, move.GetInputMoveIndex(), true);
}

} // namespace post
