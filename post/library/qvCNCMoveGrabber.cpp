/*
 * Copies a visited move into the caller's five-axis move, the visitor call selecting the
 * conversion; both accepted kinds are checked before the target is assigned, so a throw there
 * leaves it unchanged.
 */
#include "post/library/qvCNCMoveGrabber.h"

#include "post/library/qvFiniteInput.h"
#include "post/library/qvPostException.h"

namespace post
{

qvCNCMoveGrabber::~qvCNCMoveGrabber() = default;

void qvCNCMoveGrabber::Visit(cadcam::qv5axMove& move)
{
    RequireFiniteMove(move);
    *m_target = move;
}

void qvCNCMoveGrabber::Visit(cadcam::qv3axMove& move)
{
    RequireFiniteMove(move);
    *m_target = cadcam::qv5axMove(move, move.GetPosition(), move.GetOrientation(), 0, false);
}

void qvCNCMoveGrabber::Visit(cadcam::qvCNCMove&)
{
    throw qvPostException(2503);
}

} // namespace post
