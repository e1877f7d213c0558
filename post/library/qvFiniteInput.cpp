/*
 * Stops NaN and infinite numbers by throwing a post exception, with separate checks for a move,
 * for the part origin with the tool length, and for machine axes.
 */
#include "post/library/qvFiniteInput.h"

#include "foundation/tools/qvCNCMove.h"
#include "post/library/qvPostException.h"

#include <cmath>
#include <cstdint>

namespace post
{

namespace
{

const uint32_t kInvalidVector = 5039;
const uint32_t kMissingFeedRate = 5088;

bool IsFinite(const cadcam::qvTPoint3d<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

void RequireFiniteMove(const cadcam::qvCNCMove& move)
{
    if (!IsFinite(move.GetPosition()) || !IsFinite(move.GetOrientation()))
        throw qvPostException(kInvalidVector);
    // Tested after the pose, so a move with both a bad position and a bad feed reports 5039, not
    // 5088.
    if (!std::isfinite(move.GetValue2()))
        throw qvPostException(kMissingFeedRate);
}

void RequireFinitePlacement(const cadcam::qvTPoint3d<double>& partOrigin, double toolLength)
{
    if (!IsFinite(partOrigin) || !std::isfinite(toolLength))
        throw qvPostException(kInvalidVector);
}

void RequireFiniteAxes(const cadcam::qvTPoint3d<double>& machinePosition,
                       std::initializer_list<double> angles)
{
    if (!IsFinite(machinePosition))
        throw qvPostException(kInvalidVector);
    // Takes as many angles as the caller has; an empty list passes.
    for (const double angle : angles)
        if (!std::isfinite(angle))
            throw qvPostException(kInvalidVector);
}

} // namespace post
