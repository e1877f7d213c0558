/*
 * Finds where the surface lines through two boundary points meet and turns that corner into
 * segment ends. MakeCornerPoints takes the meeting point and inside flag in the form
 * IntersectLines2d delivers them, while ClipSegmentEndAtAxis works on its own and trims a segment
 * to v >= 0. Nothing is kept between calls.
 */
#include "verifier/workpiece/qvvIntersectLines2d.h"

#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <cmath>

namespace Verifier
{
namespace
{

// An end is moved onto the axis only when the segment reaches it.
constexpr float kAxisClipTolerance = 1e-6f;

} // namespace

void IntersectLines2d(const cadcam::qvTPoint2d<float>& p, const cadcam::qvTPoint2d<float>& a,
                      const qvvVertexData& dataP, const cadcam::qvTPoint2d<float>& q,
                      const cadcam::qvTPoint2d<float>& b, const qvvVertexData& dataQ,
                      cadcam::qvTPoint2d<float>& meeting, bool& meet, bool& inside,
                      float normalLimit, float distanceLimit)
{
    meet = false;
    inside = false;
    const cadcam::qvTPoint2d<float> midpoint((p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f);
    const float cosine = a.Dot(b);
    // The first test also catches opposite normals, whose cosine is near -1, and so keeps the
    // divisor below away from zero. When both values are equal, meeting stays unwritten, so
    // callers must look at meet first.
    if (std::fabs(std::fabs(cosine) - 1.0f) <= kLinesParallelTolerance ||
        cosine > normalLimit + kLinesLimitSlack)
    {
        if (dataP.m_value == dataQ.m_value)
            return;
        meet = true;
        meeting = midpoint;
        return;
    }
    meet = true;
    // Solves b.(p + c * direction - q) = 0. With a of unit length, c is a signed distance along
    // p's line: p (0, 0), a (0, 1), q (1, 1), b (1, 0) give direction (-1, 0), c = -1 and the
    // meeting point (1, 0).
    const cadcam::qvTPoint2d<float> direction(-a.y, a.x);
    const float c = b.Dot(q - p) / b.Dot(direction);
    if (std::fabs(c) <= distanceLimit + kLinesLimitSlack)
    {
        meeting = cadcam::qvTPoint2d<float>(p.x + c * direction.x, p.y + c * direction.y);
        inside = true;
    }
    else
        meeting = midpoint;
}

void IntersectLines2d(const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q,
                      cadcam::qvTPoint2d<float>& meeting, bool& meet, bool& inside,
                      float normalLimit, float distanceLimit)
{
    IntersectLines2d(cadcam::qvTPoint2d<float>(p.m_x, p.m_y),
                     cadcam::qvTPoint2d<float>(p.m_nX, p.m_nY), p.m_data,
                     cadcam::qvTPoint2d<float>(q.m_x, q.m_y),
                     cadcam::qvTPoint2d<float>(q.m_nX, q.m_nY), q.m_data, meeting, meet, inside,
                     normalLimit, distanceLimit);
}

void MakeCornerPoints(const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q,
                      const cadcam::qvTPoint2d<float>& meeting, bool inside,
                      qvvCellBoundaryPoint& pCorner, qvvCellBoundaryPoint& qCorner)
{
    pCorner = p;
    qCorner = q;
    pCorner.m_x = qCorner.m_x = meeting.x;
    pCorner.m_y = qCorner.m_y = meeting.y;
    if (inside)
        return;
    // Opposite normals cancel to zero, and then each corner keeps the normal copied from its own
    // point.
    const float nX = (p.m_nX + q.m_nX) / 2.0f;
    const float nY = (p.m_nY + q.m_nY) / 2.0f;
    if (nX != 0.0f || nY != 0.0f)
    {
        pCorner.m_nX = qCorner.m_nX = nX;
        pCorner.m_nY = qCorner.m_nY = nY;
    }
}

bool ClipSegmentEndAtAxis(qvvCellBoundaryPoint& end, const qvvCellBoundaryPoint& other)
{
    if (end.m_y >= 0.0f)
        return true;
    const float dv = other.m_y - end.m_y;
    if (std::fabs(dv) <= kAxisClipTolerance)
        return false;
    // End v = -1 and other v = 3 give s = 0.25, so x moves a quarter of the way; other v = -0.5
    // gives s = 2, beyond the segment, and it is dropped.
    const float s = -end.m_y / dv;
    if (s < -kAxisClipTolerance || s > 1.0f + kAxisClipTolerance)
        return false;
    end.m_x = end.m_x + s * (other.m_x - end.m_x);
    end.m_y = 0.0f;
    return true;
}

} // namespace Verifier
