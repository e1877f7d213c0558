#pragma once

#include "post/library/qvMachDef.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvPostedMove.h"

#include "foundation/misc/qvAutoPointer.h"

namespace post
{

class qv5axMachDef;

// |(P - B) x (P - A)| / |B - A|.
double DistanceToLine(const qvMachDef::Point& p, const qvMachDef::Point& a,
                      const qvMachDef::Point& b);
// The length the tool's reference point travels about the table axes.
double RotaryPathLength(const misc::qvAutoPointer<qvMachDef>& definition, const qvPostedMove& move,
                        const qvPostedMove& previous, double toolLength);
double RotaryArcLength(const misc::qvAutoPointer<qvMachDef>& definition, const qvPostedMove& move,
                       const qvPostedMove& previous, double toolLength, int axis);
// The arc at radius of the summed rotary angle changes.
double AngleArcLength(const qvMachDef& definition, const qvPostedMove& move,
                      const qvPostedMove& previous, double radius);

// Gives a move without feed rate the dynamics' rapid or feed rate, then its
// duration in seconds over the length it travels.
void ComputeMoveTime(qvPostedMove& move, const qvPostedMove& previous,
                     const qvMachDynamics& dynamics,
                     const misc::qvAutoPointer<qvMachDef>& definition, double toolLength);

// Every move of a posted list after the first, which takes 0; a list of one
// move is left as it is.
template <class List>
void ComputeMoveTimes(List& list, const qvMachDynamics& dynamics,
                      const misc::qvAutoPointer<qvMachDef>& definition, double toolLength)
{
    auto it = list.begin();
    if (it == list.end())
        return;
    auto previous = it;
    if (++it == list.end())
        return;
    previous->SetTime(0.0);
    for (; it != list.end(); ++it)
    {
        ComputeMoveTime(*it, *previous, dynamics, definition, toolLength);
        previous = it;
    }
}

} // namespace post
