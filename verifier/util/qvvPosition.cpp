/*
 * Cleans up a tool axis once, at construction.
 */
#include "verifier/util/qvvPosition.h"

#include "verifier/util/qvvSimulationTolerances.h"

#include <cmath>

namespace Verifier
{

qvvPosition::qvvPosition(const cadcam::qvTPoint3d<float>& point,
                         const cadcam::qvTPoint3d<float>& axis)
    : m_point(point), m_axis(axis)
{
    if (std::fabs(m_axis.x) < kAxisSnapTolerance)
        m_axis.x = 0.0f;
    if (std::fabs(m_axis.y) < kAxisSnapTolerance)
        m_axis.y = 0.0f;
    // The exact tests work because snapping has just written true zeros; z is not snapped, so (0,
    // 0, 1e-9) stays.
    if (m_axis.x == 0.0f && m_axis.y == 0.0f && m_axis.z == 0.0f)
        m_axis.z = 1.0f;
}

} // namespace Verifier
