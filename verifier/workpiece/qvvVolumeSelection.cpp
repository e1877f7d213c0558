/*
 * Finds the material segments that a sphere around a point touches and collects the data of both
 * their ends. SelectTouchedNails lets a visitor pick the path for the kind of workpiece. Height
 * fields, list surfaces and rotational fields are each wrapped in a NailGridView, so that
 * SelectTouchedBoundaries can run one loop over all of them. The caller of that loop first brings
 * the point into the grid's own axes, with the third coordinate along the nails. A view holds a
 * bare pointer to its source, which must outlive the query.
 */
#include "verifier/workpiece/qvvVolumeSelection.h"

#include "verifier/util/qvvTurningTransformations.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvHeightFieldGrid.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"
#include "verifier/workpiece/qvvWorkpieceVisitor.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

// floor(value) within [low, high]; NaN gives low.
int32_t ClampedFloor(float value, int32_t low, int32_t high)
{
    const float f = std::floor(value);
    if (!(f >= static_cast<float>(low)))
        return low;
    // Compared as floats before the cast, because converting a float beyond the range of int32_t
    // is undefined.
    if (f >= static_cast<float>(high))
        return high;
    return static_cast<int32_t>(f);
}

// Visits the workpiece kind for one selection; owns nothing.
class WorkpieceDispatcher : public qvvWorkpieceVisitor
{
public:
    // The spindle state and the output are held by pointer and reference, so both must outlive the
    // dispatcher, while the point is copied.
    WorkpieceDispatcher(qvVeskanVerifier::TurningRotaryAxis axis,
                        const qvvTurningSpindleState& state, const cadcam::qvTPoint3d<float>& point,
                        float radius, qvvVolumeSelection::Output& output)
        : m_axis(axis), m_state(&state), m_point(point), m_radius(radius), m_output(output)
    {
    }

    void Visit(qvvFieldWorkpiece& workpiece) override
    {
        workpiece.FlushAllIntersectionStructures();
        qvvVolumeSelection::SelectTouchedBoundaries(
            qvvVolumeSelection::NailGridView::OfHeightField(workpiece.GetGrid()), m_point, m_radius,
            m_output);
    }

    // The turning branch (the rotational field while the spindle turns)
    // waits for the rotational field of the extended workpiece; until then
    // the views answer.
    void Visit(qvvExtFieldWorkpiece& workpiece) override
    {
        qvvVolumeSelection::SelectTouchedNailsOnViews(workpiece, m_point, m_radius, m_output);
    }

private:
    qvVeskanVerifier::TurningRotaryAxis m_axis;
    const qvvTurningSpindleState* m_state;
    cadcam::qvTPoint3d<float> m_point;
    float m_radius;
    qvvVolumeSelection::Output& m_output;
};

} // namespace

qvvVolumeSelection::NailGridView
qvvVolumeSelection::NailGridView::OfListSurface(const qvvListSurface& surface)
{
    return NailGridView(LIST_SURFACE, surface.GetXScaling(), surface.GetYScaling(),
                        surface.GetOrigin()[2], &surface);
}

qvvVolumeSelection::NailGridView
qvvVolumeSelection::NailGridView::OfHeightField(const qvvHeightFieldGrid& grid)
{
    return NailGridView(HEIGHT_FIELD, grid.GetScalingX(), grid.GetScalingY(), grid.GetBaseHeight(),
                        &grid);
}

qvvVolumeSelection::NailGridView
qvvVolumeSelection::NailGridView::OfRotationalField(const qvvDexelField1d& field)
{
    // The single row still needs a real step: GetCellRange divides by it, and a zero would turn
    // the query at v = 0 into a division by zero. Taking the field's own step also leaves the
    // minimum radius in SelectTouchedBoundaries unchanged.
    Scaling row;
    row.m_count = 1;
    row.m_step = field.GetScaling().m_step;
    row.m_length = 0.0f;
    row.m_origin = 0.0f;
    return NailGridView(ROTATIONAL, field.GetScaling(), row, field.GetOffset(), &field);
}

const qvvSurfaceElementList*
qvvVolumeSelection::NailGridView::GetNail(int32_t i, int32_t j,
                                          qvvSurfaceElementList& scratch) const
{
    // The kind is set by the factory method together with the source, and it alone tells which
    // type the untyped pointer may be cast to.
    switch (m_kind)
    {
    case LIST_SURFACE:
        return static_cast<const qvvListSurface*>(m_source)->GetCell(i, j);
    case ROTATIONAL:
        return static_cast<const qvvDexelField1d*>(m_source)->GetNail(i);
    case HEIGHT_FIELD:
        break;
    }
    const qvvHeightFieldGrid& grid = *static_cast<const qvvHeightFieldGrid*>(m_source);
    const qvvSurfaceElement& node = grid.GetElement(i, j);
    // The result is the scratch list itself, so the next call with the same list overwrites it. A
    // caller must finish with one nail before asking for another.
    scratch.clear();
    // Also NaN: only a negative height means no material.
    if (node.m_height < 0.0f)
        return &scratch;
    // A lower boundary and the node as the upper one make a single pair, so the pairwise loop in
    // SelectTouchedBoundaries needs no special case for height fields.
    scratch.push_back(qvvSurfaceElement(0.0f, 0.0f, 0.0f, -1.0f, 0));
    scratch.push_back(node);
    return &scratch;
}

std::pair<int32_t, int32_t> qvvVolumeSelection::GetCellRange(const Scaling& scaling, float a,
                                                             float b)
{
    const float lowDifference = a - scaling.m_origin;
    const float highDifference = b - scaling.m_origin;
    const float low = lowDifference / scaling.m_step;
    const float high = highDifference / scaling.m_step;
    // Clamped before the conversion, so that far points give empty ranges.
    const int32_t first = ClampedFloor(low, 0, scaling.m_count);
    // The lower clamp of -1 becomes 0 after the addition, so an interval wholly below the grid
    // gives [0, 0). One wholly above gives [count, count), and NaN bounds give [0, 0) as well.
    const int32_t last = std::min(ClampedFloor(high, -1, scaling.m_count) + 1, scaling.m_count);
    return std::make_pair(first, last);
}

void qvvVolumeSelection::SelectTouchedBoundaries(const NailGridView& view,
                                                 const cadcam::qvTPoint3d<float>& point,
                                                 float radius, Output& output)
{
    const Scaling& u = view.GetUScaling();
    const Scaling& v = view.GetVScaling();
    // A point inside the grid is at most half a step from the nearest node on each axis, about
    // 0.71 of the larger step along the diagonal, which this minimum radius covers.
    const float r = std::max(radius, kSelectionRadiusStepFactor * std::max(u.m_step, v.m_step));
    const float r2 = r * r;
    const std::pair<int32_t, int32_t> uRange = GetCellRange(u, point.x - r, point.x + r);
    const std::pair<int32_t, int32_t> vRange = GetCellRange(v, point.y - r, point.y + r);
    const float base = view.GetBaseHeight();
    const float pw = point.z;
    qvvSurfaceElementList scratch;
    for (int32_t i = uRange.first; i < uRange.second; ++i)
    {
        for (int32_t j = vRange.first; j < vRange.second; ++j)
        {
            const float cu = u.m_origin + static_cast<float>(i) * u.m_step;
            const float cv = v.m_origin + static_cast<float>(j) * v.m_step;
            const float du = cu - point.x;
            const float dv = cv - point.y;
            const float d2 = dv * dv + du * du;
            // The index range is a square around the point, and this cuts it down to the circle.
            // From here on the nail's line itself is known to pass within the radius.
            if (d2 > r2)
                continue;
            const qvvSurfaceElementList* nail = view.GetNail(i, j, scratch);
            if (nail == nullptr)
                continue;
            // An unpaired last boundary bounds no segment.
            for (size_t s = 0; s + 1 < nail->size(); s += 2)
            {
                const qvvSurfaceElement& entry = (*nail)[s];
                const qvvSurfaceElement& exit = (*nail)[s + 1];
                const float lo = base + entry.m_height;
                const float hi = base + exit.m_height;
                // Picks the end of the segment to measure to. Between lo and hi the choice is
                // meaningless, but there the first test below already accepts. For a segment from
                // 2 to 5, d2 = 1 and radius 1.5, a point at 6 gives 1 + 1 = 2, within 2.25, and is
                // touched; at 7 the sum is 5 and it is not.
                const float e = pw > hi ? hi : lo;
                const float dw = pw - e;
                if ((lo <= pw && pw <= hi) || d2 + dw * dw <= r2)
                {
                    // Both ends are added together, entry first, so what one query appends always
                    // consists of whole pairs.
                    output.push_back(entry.m_data);
                    output.push_back(exit.m_data);
                }
            }
        }
    }
}

void qvvVolumeSelection::SelectTouchedNailsOnViews(qvvExtFieldWorkpiece& workpiece,
                                                   const cadcam::qvTPoint3d<float>& point,
                                                   float radius, Output& output)
{
    workpiece.FlushAllIntersectionStructures();
    const cadcam::qvTPoint3d<float>& p = point;
    SelectTouchedBoundaries(
        NailGridView::OfListSurface(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ)), p, radius,
        output);
    // The other two views are read only when the workpiece has them.
    if (!workpiece.HasThreeViews())
        return;
    // The coordinates are rotated to match the axes of each view, with the nail direction last. A
    // point (1, 2, 3) is queried here as (3, 1, 2) and in the YZX view as (2, 3, 1).
    SelectTouchedBoundaries(
        NailGridView::OfListSurface(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_ZXY)),
        cadcam::qvTPoint3d<float>(p.z, p.x, p.y), radius, output);
    SelectTouchedBoundaries(
        NailGridView::OfListSurface(workpiece.GetView(qvvExtFieldWorkpiece::VIEW_YZX)),
        cadcam::qvTPoint3d<float>(p.y, p.z, p.x), radius, output);
}

void qvvVolumeSelection::SelectTouchedNailsOnRotationalField(
    const qvvDexelField1d& field, qvVeskanVerifier::TurningRotaryAxis axis,
    const cadcam::qvTPoint3d<float>& point, float radius, Output& output)
{
    const cadcam::qvTPoint3d<float> turning =
        qvvTurningTransformations::Transform_To_TurningAxisIsX_System(point, axis);
    // The sphere meets the meridian half-plane through the point in a disc of
    // the same radius around the point's image there.
    const float distance = std::sqrt(turning.y * turning.y + turning.z * turning.z);
    // A point that lies at (10, 3, 4) once the turning axis is x has distance 5 from the axis and
    // is queried at (10, 0, 5). The zero matches the origin of the view's single row.
    SelectTouchedBoundaries(NailGridView::OfRotationalField(field),
                            cadcam::qvTPoint3d<float>(turning.x, 0.0f, distance), radius, output);
}

void qvvVolumeSelection::SelectTouchedNails(qvvWorkpiece& workpiece,
                                            const qvvTurningSpindleState& state,
                                            qvVeskanVerifier::TurningRotaryAxis axis,
                                            const cadcam::qvTPoint3d<float>& point, float radius,
                                            Output& output)
{
    WorkpieceDispatcher dispatcher(axis, state, point, radius, output);
    // Pending cuts must reach the model before the visitor reads its nails, or the result would
    // describe the material before those cuts.
    workpiece.FlushAllIntersectionStructures();
    workpiece.Accept(dispatcher);
}

} // namespace Verifier
