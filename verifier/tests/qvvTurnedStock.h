#pragma once

// A solid of revolution about the x axis written in closed form into the
// three views of a workpiece, and the view adapters of the rotational
// update, for the tests and the benchmark of the rotational field.

#include "verifier/util/qvvAssignViewsByTurningAxis.h"
#include "verifier/workpiece/qvvConvert3dToRotational.h"
#include "verifier/workpiece/qvvConvert3dToRotationalFull.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"

#include <cmath>
#include <vector>

namespace qvvtest
{

using Verifier::AssignViewsByTurningAxis;
using Verifier::qvvDexelField1d;
using Verifier::qvvDexelField2d;
using Verifier::qvvExtFieldWorkpiece;
using Verifier::qvvGeometry;
using Verifier::qvvListSurface;
using Verifier::qvvListSurfaceView;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvConvert3dToRotational::BuildRotationalField;
using Verifier::qvvConvert3dToRotational::DirectOrientation;
using Verifier::qvvConvert3dToRotational::qvvCollectedPoint;
using Verifier::qvvConvert3dToRotational::Reconstruct_ParallelDexels;
using Verifier::qvvConvert3dToRotational::SetRotational_From_DexelLine;
using Verifier::qvvConvert3dToRotational::SwappedOrientation;
using Verifier::qvvConvert3dToRotational::UnifyRotational_With_OrthoDexels;

typedef misc::qvAutoPointer<qvvListSurfaceView> Adapter;

// A solid of revolution about the x axis: x in [x0, x1], distance from the
// axis in [inner, outer] (inner 0: a full cylinder).
struct Turned
{
    float x0;
    float x1;
    float inner;
    float outer;
};

inline qvvSurfaceElement Element(float height, float nx, float ny, float nz)
{
    return qvvSurfaceElement(height, nx, ny, nz, 0);
}

// The material of a nail perpendicular to the axis at distance c from the
// axis plane along the grid, as heights along the nail: |h| between the
// inner and the outer circle. Normals (across, along) in the plane of the
// nail line and the axis-perpendicular direction.
inline void AcrossNail(const Turned& t, float c, float zOffset, bool acrossIsFirst,
                       qvvSurfaceElementList& nail)
{
    nail.clear();
    if (std::fabs(c) >= t.outer)
        return;
    const float so = std::sqrt(t.outer * t.outer - c * c);
    // Normal of the outer circle at height h: (c, h) / outer; of the inner
    // circle pointing into the bore.
    auto push = [&](float h, float radius, float sign)
    {
        const float across = sign * c / radius;
        const float along = sign * h / radius;
        nail.push_back(acrossIsFirst ? Element(h - zOffset, across, 0.0f, along)
                                     : Element(h - zOffset, 0.0f, across, along));
    };
    if (std::fabs(c) < t.inner)
    {
        const float si = std::sqrt(t.inner * t.inner - c * c);
        push(-so, t.outer, 1.0f);
        push(-si, t.inner, -1.0f);
        push(si, t.inner, -1.0f);
        push(so, t.outer, 1.0f);
    }
    else
    {
        push(-so, t.outer, 1.0f);
        push(so, t.outer, 1.0f);
    }
    nail.UpdateTopHeight();
}

inline float Coord(const qvVeskanVerifier::FieldCoordinateScaling& s, int32_t k)
{
    return static_cast<float>(k) * s.m_step + s.m_origin;
}

// Writes the closed-form nails of the solid into the three views: XYZ and
// ZXY cross the axis, YZX runs along it.
inline void FillTurned(qvvExtFieldWorkpiece& workpiece, const Turned& t)
{
    for (int v = 0; v < 3; ++v)
    {
        qvvListSurfaceView view(workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v)));
        const auto& xs = view.GetXScaling();
        const auto& ys = view.GetYScaling();
        for (int32_t i = 0; i < xs.m_count; ++i)
            for (int32_t j = 0; j < ys.m_count; ++j)
            {
                const float a = Coord(xs, i);
                const float b = Coord(ys, j);
                qvvSurfaceElementList& nail = *view.GetNailForWrite(i, j);
                nail.clear();
                if (v == qvvExtFieldWorkpiece::VIEW_XYZ)
                {
                    // (x, y) grid, nail along z; normal (0, y, z) / r.
                    if (a >= t.x0 && a <= t.x1)
                        AcrossNail(t, b, view.GetZOffset(), false, nail);
                }
                else if (v == qvvExtFieldWorkpiece::VIEW_ZXY)
                {
                    // (z, x) grid, nail along y; normal in (z, x, y) is (z, 0, y) / r.
                    if (b >= t.x0 && b <= t.x1)
                        AcrossNail(t, a, view.GetZOffset(), true, nail);
                }
                else
                {
                    // (y, z) grid, nail along x: the end faces.
                    const float r = std::sqrt(a * a + b * b);
                    if (r >= t.inner && r <= t.outer)
                    {
                        nail.push_back(Element(t.x0 - view.GetZOffset(), 0.0f, 0.0f, -1.0f));
                        nail.push_back(Element(t.x1 - view.GetZOffset(), 0.0f, 0.0f, 1.0f));
                        nail.UpdateTopHeight();
                    }
                }
            }
    }
}

inline void SetUpWorkpiece(qvvExtFieldWorkpiece& workpiece, const Verifier::qvvGeometry::Point& lo,
                           const Verifier::qvvGeometry::Point& hi, float precision)
{
    workpiece.SetThreeViews(true);
    workpiece.SetPrecision(precision);
    qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    workpiece.SetGeometry(geometry);
}

inline void ClearField(qvvDexelField2d& field)
{
    for (qvvSurfaceElementList* nail : field.GetFieldX().GetNails())
        nail->Clear();
    for (qvvSurfaceElementList* nail : field.GetFieldY().GetNails())
        nail->Clear();
}

// The adapters of the three views for the x axis.
struct Adapters
{
    Adapter main, parallel, side, mainSwapped, parallelSwapped, sideSwapped;

    explicit Adapters(qvvExtFieldWorkpiece& workpiece)
    {
        Adapter direct[3];
        Adapter swapped[3];
        for (int v = 0; v < 3; ++v)
        {
            qvvListSurface& s = workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
            direct[v] = Adapter(new qvvListSurfaceView(s, qvvListSurfaceView::DIRECT));
            swapped[v] = Adapter(new qvvListSurfaceView(s, qvvListSurfaceView::SWAPPED));
        }
        AssignViewsByTurningAxis(direct[0], direct[1], direct[2], main, parallel, side, 0);
        AssignViewsByTurningAxis(swapped[0], swapped[1], swapped[2], mainSwapped, parallelSwapped,
                                 sideSwapped, 0);
    }

    misc::qvAutoPointer<qvvDexelField2d> EmptyField() const
    {
        misc::qvAutoPointer<qvvDexelField2d> field = BuildRotationalField(*main, *parallel);
        ClearField(*field);
        return field;
    }

    void FullUpdate(qvvDexelField2d& field, std::vector<qvvCollectedPoint>& points) const
    {
        UnifyRotational_With_OrthoDexels<DirectOrientation>(*main, *side, field);
        UnifyRotational_With_OrthoDexels<SwappedOrientation>(*sideSwapped, *mainSwapped, field);
        Reconstruct_ParallelDexels(*parallel, *main, *side, field, points);
    }

    void SimpleUpdate(qvvDexelField2d& field) const
    {
        SetRotational_From_DexelLine<DirectOrientation>(*main, field.GetFieldX());
        SetRotational_From_DexelLine<SwappedOrientation>(*parallelSwapped, field.GetFieldY());
    }
};

} // namespace qvvtest
