#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvvVertexData.h"
#include "verifier/util/qvvLargeBlockAllocator.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Verifier
{

// The attribute block of a nail boundary has the layout of the mesh vertex
// record, so boundaries and triangulated vertices share colouring code.
typedef qvvVertexData qvvSurfaceElementData;

// One material boundary of a nail: an entry (even index) or an exit (odd
// index), its height measured from the nail origin of its field.
struct qvvSurfaceElement
{
    float m_height = 0.0f;
    qvvVertexData m_data;
    // Carried along by copies; nothing decides on it.
    int32_t m_id = -1;

    qvvSurfaceElement() = default;
    qvvSurfaceElement(float height, float normalX, float normalY, float normalZ, uint8_t pending)
        : m_height(height)
    {
        m_data.m_normalX = normalX;
        m_data.m_normalY = normalY;
        m_data.m_normalZ = normalZ;
        m_data.m_pending = pending;
    }
    qvvSurfaceElement(float height, const float normal[3], uint8_t pending)
        : qvvSurfaceElement(height, normal[0], normal[1], normal[2], pending)
    {
    }
};

// Every nail of every workpiece is a vector of these: 32 bytes keep a
// 10^7-cell stock in memory.
static_assert(sizeof(qvvSurfaceElement) == 32, "a nail boundary is 32 bytes");

// The nails of a grid or a list, on large pages when there are many.
typedef std::vector<qvvSurfaceElement, qvvLargeBlockAllocator<qvvSurfaceElement>> qvvNailVector;

// The order of every nail search.
inline bool LessByHeight(const qvvSurfaceElement& a, const qvvSurfaceElement& b)
{
    return a.m_height < b.m_height;
}

inline cadcam::qvTPoint2d<float> GetNormalYZ(const qvvSurfaceElement& element)
{
    return cadcam::qvTPoint2d<float>(element.m_data.m_normalY, element.m_data.m_normalZ);
}

inline cadcam::qvTPoint2d<float> GetNormalXZ(const qvvSurfaceElement& element)
{
    return cadcam::qvTPoint2d<float>(element.m_data.m_normalX, element.m_data.m_normalZ);
}

// The marker truncated to an integer; 0 for the unset markers +-2147483648.
// Markers an int32 cannot hold (deviations, NaN) count as unset as well.
inline int32_t GetChunkId(const qvvSurfaceElementData& data)
{
    const float marker = data.m_marker;
    // Also false for NaN.
    if (!(marker > kUnsetMarker && marker < -kUnsetMarker))
        return 0;
    return static_cast<int32_t>(marker);
}

// Differences are taken in single precision.
inline bool IsEqualTol6(float a, float b)
{
    return std::fabs(a - b) <= kElementTolerance6;
}

inline bool IsGreaterTol6(float a, float b)
{
    return a > b + kElementTolerance6;
}

inline float CeilFloat(float x)
{
    return std::ceil(x);
}

} // namespace Verifier
