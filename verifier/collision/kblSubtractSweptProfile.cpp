/*
 * Removes the volume a revolved tool profile sweeps on one move from up to three fields of
 * parallel nails. The tool's contour is flattened to points and the end frames are widened to
 * double, and from these one intersection object is built for all fields. It is aimed along the
 * nail of each grid cell in the move box, and the intervals it returns are shifted to the field's
 * origin and subtracted. SetRay must come before ComputeIntervals, since the object and the
 * interval list are reused from ray to ray.
 */
#include "verifier/collision/kblSubtractSweptProfile.h"

#include "foundation/cadcam/qv2dGeometryYMonotoneSplitter.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "verifier/collision/kblDiscreteIntersections.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvVolumeSelection.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <string>
#include <vector>

namespace Korbel
{

namespace
{

// Chord tolerance of the polygonised profile.
const double kProfileTolerance = 0.01;

Frame<double> ToFrame(const MATH::Frame<float>& frame)
{
    const cadcam::qvTPoint3d<float>& p = frame.m_position;
    const MATH::Quaternion<float>& q = frame.m_orientation;
    // Korbel's quaternion takes the scalar part first, so the order w, x, y, z must stay; another
    // order would be a different rotation.
    return Frame<double>(Vector<double, 3>(p.x, p.y, p.z), Quaternion<double>(q.w, q.x, q.y, q.z));
}

float Component(const cadcam::qvTPoint3d<float>& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// The element's first profile contour as (z, r) points.
std::vector<Vector<double, 2>> ProfilePoints(const Verifier::qvvToolElement& element)
{
    cadcam::qv2dContour<double> contour;
    element.GetProfileContours(contour, nullptr, nullptr);
    const misc::qvAutoPointer<cadcam::qv2dContour<double>> monotone =
        cadcam::SplitToYMonotone(contour);
    cadcam::qv2dPolyLine<double> polyline;
    cadcam::PolygonizeGeometry<double>(*monotone, polyline, kProfileTolerance);
    // The contour holds the radius in x and the axial position in y, so the loop swaps them: a
    // contour point (5, 20) is stored as (20, 5).
    std::vector<Vector<double, 2>> points;
    points.reserve(polyline.GetPointCount());
    // A null point throws on access.
    for (const misc::qvAutoPointer<cadcam::qv2dPoint<double>>& point : polyline.GetPoints())
        points.emplace_back(point->GetY(), point->GetX());
    return points;
}

// The boundary data of one end of a cut; the normal in the field's axis
// order. A normal facing into the material left behind (an envelope normal
// is known up to its sign) is turned round rather than have the cut refused.
Verifier::qvvVertexData BoundaryData(const Vector<double, 3>& normal, const int axes[3], bool lower,
                                     const Verifier::qvvCutMarker& marker)
{
    // With nails along x, axes is {1, 2, 0} and a world normal (nx, ny, nz) becomes (ny, nz, nx),
    // which puts the component along the nail last.
    float n[3] = {static_cast<float>(normal[axes[0]]), static_cast<float>(normal[axes[1]]),
                  static_cast<float>(normal[axes[2]])};
    // The lower end needs a nail component that is not negative, the upper end one that is not
    // positive. A lower normal (0.6, 0, -0.8) becomes (-0.6, 0, 0.8); a component of zero is left
    // as it is.
    if (lower ? n[2] < 0.0f : n[2] > 0.0f)
    {
        for (float& c : n)
            c = -c;
    }
    Verifier::qvvVertexData data;
    data.m_normalX = n[0];
    data.m_normalY = n[1];
    data.m_normalZ = n[2];
    data.m_value = marker.m_value;
    data.m_marker = Verifier::kUnsetMarker;
    data.m_flag = marker.m_flag1;
    data.m_pending = marker.m_flag2;
    return data;
}

} // namespace

bool SubtractSweptProfile(Verifier::qvvListSurface* const fields[3],
                          const MATH::Frame<float>& start, const MATH::Frame<float>& end,
                          const Verifier::qvvToolElement& element,
                          const cadcam::qv3dBoundingBox<float>& moveBox, const SweptProfileCut& cut)
{
    const std::vector<Vector<double, 2>> profile = ProfilePoints(element);
    const FrameInterpolator<double> move(ToFrame(start), ToFrame(end),
                                         FrameInterpolator<double>::SPHERICAL);
    DiscreteIntersections1 tool(move, profile);

    bool changed = false;
    RayIntervalList intervals;
    for (int f = 0; f < 3; ++f)
    {
        Verifier::qvvListSurface* field = fields[f];
        if (field == nullptr || !field->IsInitialized())
            continue;
        // World axes of the field's grid and of its nails.
        const int nailAxis = field->GetNailAxis();
        // The cyclic order keeps the axes right-handed: nail axis 2 gives {0, 1, 2}, 0 gives {1,
        // 2, 0} and 1 gives {2, 0, 1}.
        const int axes[3] = {(nailAxis + 1) % 3, (nailAxis + 2) % 3, nailAxis};
        const qvVeskanVerifier::FieldCoordinateScaling& su = field->GetXScaling();
        const qvVeskanVerifier::FieldCoordinateScaling& sv = field->GetYScaling();
        const std::pair<int32_t, int32_t> us = Verifier::qvvVolumeSelection::GetCellRange(
            su, Component(moveBox.m_min, axes[0]), Component(moveBox.m_max, axes[0]));
        const std::pair<int32_t, int32_t> vs = Verifier::qvvVolumeSelection::GetCellRange(
            sv, Component(moveBox.m_min, axes[1]), Component(moveBox.m_max, axes[1]));
        if (us.first >= us.second || vs.first >= vs.second)
            continue;

        const float* origin = field->GetOrigin();
        const float* extent = field->GetExtent();
        const float tolerance = Verifier::qvvSurfaceElementList::ComputeBoxTolerance(
            cadcam::qvTPoint3d<float>(origin[0], origin[1], origin[2]),
            cadcam::qvTPoint3d<float>(origin[0] + extent[0], origin[1] + extent[1],
                                      origin[2] + extent[2]));
        const double rayStart = Component(moveBox.m_min, axes[2]);
        // Turns a ray parameter into a depth from the field's origin. With the box starting at 12
        // and the origin at 10 the shift is 2, and a crossing at t = 3 lies at depth 5.
        const double shift = rayStart - static_cast<double>(origin[2]);
        // The vector starts as zero, so setting one component gives a unit direction and makes t a
        // length along the nail.
        Vector<double, 3> direction;
        direction[axes[2]] = 1.0;
        // Local copies, because cut is const while the column and row are rewritten for the cells
        // that are cut.
        Verifier::qvvCuttingResultContext results = cut.m_results[f];
        Verifier::qvvExtFieldRenderUpdateProxy renderUpdate = cut.m_renderUpdate[f];

        for (int32_t j = vs.first; j < vs.second; ++j)
        {
            for (int32_t i = us.first; i < us.second; ++i)
            {
                Vector<double, 3> point;
                point[axes[0]] = su.m_origin + static_cast<float>(i) * su.m_step;
                point[axes[1]] = sv.m_origin + static_cast<float>(j) * sv.m_step;
                point[axes[2]] = rayStart;
                tool.SetRay(point, direction);
                if (tool.ComputeIntervals(intervals) == 0)
                    continue;
                // The nail is requested for writing only after the ray has shown a hit, so cells
                // the tool misses are left alone.
                Verifier::qvvSurfaceElementList* nail = field->GetNailForWrite(i, j);
                if (nail == nullptr)
                    continue;
                results.m_column = i;
                results.m_row = j;
                renderUpdate.m_column = i;
                renderUpdate.m_row = j;
                for (const RayInterval& interval : intervals)
                {
                    const Verifier::qvvVertexData lower =
                        BoundaryData(interval.m_entry.m_normal, axes, true, cut.m_marker);
                    const Verifier::qvvVertexData upper =
                        BoundaryData(interval.m_exit.m_normal, axes, false, cut.m_marker);
                    // The shift is added in double and the sum is narrowed once.
                    const float from = static_cast<float>(interval.m_entry.m_t + shift);
                    const float to = static_cast<float>(interval.m_exit.m_t + shift);
                    if (nail->SubtractInterval(from, to, lower, upper, results, renderUpdate,
                                               tolerance))
                        changed = true;
                }
            }
        }
    }
    if (tool.GetOddCrossingCount() > 0)
        QVV_DEBUG_LOG("Discrete intersection: " + std::to_string(tool.GetOddCrossingCount()) +
                      " rays left uncut (odd crossings)");
    return changed;
}

} // namespace Korbel
