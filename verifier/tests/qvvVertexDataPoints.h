#pragma once

// Vertex data points as the triangulators hand them on, for tests that build
// them by hand.

#include "verifier/workpiece/qvvWorkpieceHelpers.h"

namespace qvvtest
{

// A point with its normal and its colour value.
inline Verifier::qvvVertexDataPoint MakeDataPoint(float x, float y, float z, float nx, float ny,
                                                  float nz, float value)
{
    Verifier::qvvVertexDataPoint v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.m_data.m_normalX = nx;
    v.m_data.m_normalY = ny;
    v.m_data.m_normalZ = nz;
    v.m_data.m_value = value;
    return v;
}

} // namespace qvvtest
