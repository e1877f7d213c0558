#pragma once

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstddef>
#include <cstdint>

namespace qvvtest
{

typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

// count nodes step apart, the first at origin.
inline Scaling MakeScaling(int32_t count, float step, float origin)
{
    Scaling s;
    s.m_count = count;
    s.m_step = step;
    s.m_length = step * static_cast<float>(count - 1);
    s.m_origin = origin;
    return s;
}

// The corners as given, not sorted.
inline Verifier::qvvFloatBox MakeBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    Verifier::qvvFloatBox box;
    box.m_min.x = x0;
    box.m_min.y = y0;
    box.m_min.z = z0;
    box.m_max.x = x1;
    box.m_max.y = y1;
    box.m_max.z = z1;
    return box;
}

// The nails of the surface that are its own, not one of its shared ones.
inline size_t CountPrivateNails(const Verifier::qvvListSurface& surface)
{
    size_t count = 0;
    for (const Verifier::qvvSurfaceElementList* nail : surface)
        if (!surface.IsSharedNail(nail))
            ++count;
    return count;
}

} // namespace qvvtest
