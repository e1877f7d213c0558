#include "verifier/workpiece/qvvSolidPositionCache.h"

#include "verifier/util/qvvToolTrace.h"

#include <cmath>

namespace Verifier
{

namespace
{

constexpr float kNoHeight = 3e38f;
constexpr float kPlaneTolerance = 1e-6f;
// Axes whose cross product has a component above this are not parallel.
constexpr float kParallelCross = 1e-6f;
// End heights further apart than this leave the cached plane.
constexpr float kHeightTolerance = 1e-6f;
// An axis none of whose components changes by more than this does not turn,
// as with the zero vector of the solid positions.
constexpr float kAxisTurnComponent = 1e-6f;

} // namespace

bool KeepsHeightAlongAxis(const qvvRevolvedLinearToolTrace& move, float tolerance)
{
    const cadcam::qvTPoint3d<float> turn = move.GetEndAxis() - move.GetStartAxis();
    const bool keepsAxis = std::fabs(turn.x) <= kAxisTurnComponent &&
                           std::fabs(turn.y) <= kAxisTurnComponent &&
                           std::fabs(turn.z) <= kAxisTurnComponent;
    if (!keepsAxis)
    {
        return false;
    }
    const cadcam::qvTPoint3d<float>& axis = move.GetStartAxis();
    return std::fabs(axis.Dot(move.GetStartPoint()) - axis.Dot(move.GetEndPoint())) <= tolerance;
}

void qvvSolidPositionCache::Reset()
{
    m_valid = false;
    m_height = kNoHeight;
    m_axis = cadcam::qvTPoint3d<float>(0.0f, 0.0f, 1.0f);
    m_stale = false;
    m_tolerance = kPlaneTolerance;
}

bool qvvSolidPositionCache::HasChanged(const qvvRevolvedLinearToolTrace& move) const
{
    if (m_stale)
        return true;
    if (!KeepsHeightAlongAxis(move, m_tolerance))
        return true;
    if (!m_valid)
        return false;
    const cadcam::qvTPoint3d<float>& axis = move.GetStartAxis();
    const cadcam::qvTPoint3d<float> cross(axis.y * m_axis.z - axis.z * m_axis.y,
                                          axis.z * m_axis.x - axis.x * m_axis.z,
                                          axis.x * m_axis.y - axis.y * m_axis.x);
    if (std::fabs(cross.x) > kParallelCross || std::fabs(cross.y) > kParallelCross ||
        std::fabs(cross.z) > kParallelCross)
        return true;
    if (axis.Dot(m_axis) <= 0.0f)
        return true;
    return std::fabs(move.GetEndPoint().Dot(axis) - m_height) > kHeightTolerance;
}

void qvvSolidPositionCache::Remember(const qvvRevolvedLinearToolTrace& move)
{
    if (HasChanged(move))
    {
        m_stale = true;
        return;
    }
    if (m_valid)
        return;
    m_valid = true;
    m_axis = move.GetEndAxis();
    m_height = move.GetEndPoint().Dot(m_axis);
}

} // namespace Verifier
