/*
 * Divides shift by normal on one axis; since both scale with the normal's length, it need not be
 * 1: normal (0,-2,0), shift (0,-6,0) give 3.
 */
#include "verifier/render/qvvSectionSettings.h"

#include "verifier/util/qvvDebugLog.h"
#include "verifier/workpiece/qvvRenderTolerances.h"

#include <cmath>

namespace Verifier
{

float qvvSectionPlane::GetShift() const
{
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(m_normal[axis]) > kSectionAxisTolerance)
            return m_shift[axis] / m_normal[axis];
    QVV_DEBUG_LOG("qvvSectionPlane can't calculate shift ortho vec close to zero.");
    return 1.0f;
}

} // namespace Verifier
