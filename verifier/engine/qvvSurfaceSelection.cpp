/*
 * Finds the material boundary belonging to a picked point, with the search chosen by the kind of
 * workpiece. A height field is read at the cell under the point; an extended field is searched
 * along the nails of its views, or in its rotational field when it turns. The point is first
 * brought into the coordinates of the structure searched, and the data found goes into the
 * caller's result. Only the search in the views moves the position onto the boundary; the other
 * two answer the given point as the position.
 */
#include "verifier/engine/qvvSurfaceSelection.h"

#include "verifier/util/qvvTurningSpindleState.h"
#include "verifier/util/qvvTurningTransformations.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvWorkpieceVisitor.h"

#include <cmath>
#include <limits>

namespace Verifier
{

namespace
{

typedef cadcam::qvTPoint3d<float> Point;
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

// The start of every rotational search: farther than any boundary.
constexpr float kFarAway = 3e38f;
// Closer to the turning axis than this, a point has no radial direction.
constexpr float kOnAxis = 1e-6f;

// The cell of a coordinate truncated toward zero, when it lies in [0, count).
// NaN and far coordinates give none.
bool TruncatedCell(float coordinate, float step, int32_t count, int32_t& cell)
{
    const float quotient = coordinate / step;
    // The test comes before the cast because converting a float outside the int32_t range is
    // undefined. With step 0.5, a coordinate of -0.2 gives -0.4 and cell 0, while -0.5 gives -1
    // and is refused.
    if (!(quotient > -1.0f) || !(quotient < static_cast<float>(count)))
        return false;
    cell = static_cast<int32_t>(quotient);
    return true;
}

// A candidate of one view: the point on the nail under it, in view order.
struct ViewCandidate
{
    Point m_point;
    qvvVertexData m_data;
};

// The boundary of the nail under (a, b) nearest to c; the later one of two at
// equal distance.
bool NearestOnNail(const qvvListSurface& surface, float a, float b, float c,
                   ViewCandidate& candidate)
{
    int32_t i = 0;
    int32_t j = 0;
    if (!TruncatedCell(a, surface.GetXScaling().m_step, surface.GetXScaling().m_count, i) ||
        !TruncatedCell(b, surface.GetYScaling().m_step, surface.GetYScaling().m_count, j))
        return false;
    const qvvSurfaceElementList* nail = surface.GetNail(i, j);
    if (nail == nullptr || nail->empty())
        return false;
    const qvvSurfaceElement* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const qvvSurfaceElement& element : *nail)
    {
        const float distance = std::fabs(element.m_height - c);
        if (distance <= bestDistance)
        {
            bestDistance = distance;
            best = &element;
        }
    }
    // Still null when no distance compared as a number, for example with a NaN in c.
    if (best == nullptr)
        return false;
    // a and b stay as given and are not snapped to the nail's own line; only the third coordinate
    // comes from the material.
    candidate.m_point = Point(a, b, best->m_height);
    candidate.m_data = best->m_data;
    return true;
}

float SquaredDistance(const Point& a, const Point& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Looks up a single cell and compares no distances. The position answered is the given point, not
// the field's height there, and a point outside the grid leaves the result untouched.
bool SelectInHeightField(qvvFieldWorkpiece& workpiece, const Point& point,
                         qvvSurfaceSelection::Result& result)
{
    workpiece.FlushAllIntersectionStructures();
    const Point local = workpiece.ToLocal(point);
    const qvvHeightFieldGrid& grid = workpiece.GetGrid();
    int32_t column = 0;
    int32_t row = 0;
    if (!TruncatedCell(local.x, grid.GetScalingX().m_step, grid.GetScalingX().m_count, column) ||
        !TruncatedCell(local.y, grid.GetScalingY().m_step, grid.GetScalingY().m_count, row))
        return false;
    result.m_data = grid.GetElement(column, row).m_data;
    result.x = point.x;
    result.y = point.y;
    result.z = point.z;
    return true;
}

// Each view searches along one axis only, so the views can propose different boundaries. Every
// proposal is put back into x, y, z order before its distance is compared, and the nearest one
// wins.
bool SelectInViews(qvvExtFieldWorkpiece& workpiece, const Point& point,
                   qvvSurfaceSelection::Result& result)
{
    workpiece.FlushAllIntersectionStructures();
    result.x = point.x;
    result.y = point.y;
    result.z = point.z;
    const Point p = workpiece.ToLocal(point);
    bool found = false;
    float bestDistance = 0.0f;
    Point bestPoint;
    qvvVertexData bestData;
    // YZX, ZXY, then XYZ: a later view wins at equal distance.
    const qvvExtFieldWorkpiece::ViewIndex order[3] = {qvvExtFieldWorkpiece::VIEW_YZX,
                                                      qvvExtFieldWorkpiece::VIEW_ZXY,
                                                      qvvExtFieldWorkpiece::VIEW_XYZ};
    for (qvvExtFieldWorkpiece::ViewIndex view : order)
    {
        // With a single view only XYZ is read, so the other two are never requested from the
        // workpiece.
        if (view != qvvExtFieldWorkpiece::VIEW_XYZ && !workpiece.HasThreeViews())
            continue;
        const qvvListSurface& surface = workpiece.GetView(view);
        ViewCandidate candidate;
        Point inXyz;
        qvvVertexData data;
        if (view == qvvExtFieldWorkpiece::VIEW_YZX)
        {
            if (!NearestOnNail(surface, p.y, p.z, p.x, candidate))
                continue;
            const Point& c = candidate.m_point;
            // This view's order is (y, z, x). For p = (1, 2, 3) the nail under (2, 3) is searched
            // near 1; a boundary at 1.5 gives (2, 3, 1.5), which becomes (1.5, 2, 3). The normal
            // is reordered the same way.
            inXyz = Point(c.z, c.x, c.y);
            data = candidate.m_data;
            data.m_normalX = candidate.m_data.m_normalZ;
            data.m_normalY = candidate.m_data.m_normalX;
            data.m_normalZ = candidate.m_data.m_normalY;
        }
        else if (view == qvvExtFieldWorkpiece::VIEW_ZXY)
        {
            if (!NearestOnNail(surface, p.z, p.x, p.y, candidate))
                continue;
            const Point& c = candidate.m_point;
            // This view's order is (z, x, y). The same p = (1, 2, 3) is searched under (3, 1) near
            // 2; a boundary at 2.5 gives (3, 1, 2.5), which becomes (1, 2.5, 3).
            inXyz = Point(c.y, c.z, c.x);
            data = candidate.m_data;
            data.m_normalX = candidate.m_data.m_normalY;
            data.m_normalY = candidate.m_data.m_normalZ;
            data.m_normalZ = candidate.m_data.m_normalX;
        }
        else
        {
            if (!NearestOnNail(surface, p.x, p.y, p.z, candidate))
                continue;
            inXyz = candidate.m_point;
            data = candidate.m_data;
        }
        // A candidate differs from p in one coordinate only, so this is the square of that
        // difference. Boundaries at x = 1.5 and y = 2.5 for p = (1, 2, 3) both give 0.25, and the
        // later view, ZXY, is kept.
        const float distance = SquaredDistance(inXyz, p);
        if (!found || distance <= bestDistance)
        {
            found = true;
            bestDistance = distance;
            bestPoint = inXyz;
            bestData = data;
        }
    }
    if (!found)
        return false;
    const Point world = workpiece.ToWorld(bestPoint);
    result.x = world.x;
    result.y = world.y;
    result.z = world.z;
    result.m_data = bestData;
    return true;
}

// The nails of a family next to a coordinate: the lines below and above it.
template <class TVisit>
void VisitNeighbourNails(const qvvDexelField1d& family, float coordinate, TVisit visit)
{
    const Scaling& scaling = family.GetScaling();
    const float t = (coordinate - scaling.m_origin) / scaling.m_step;
    const float lines[2] = {std::floor(t), std::ceil(t)};
    for (float line : lines)
    {
        if (!(line >= 0.0f) || !(line < static_cast<float>(scaling.m_count)))
            continue;
        if (const qvvSurfaceElementList* nail = family.GetNail(static_cast<int32_t>(line)))
            for (const qvvSurfaceElement& element : *nail)
                visit(element, element.m_height + family.GetOffset());
    }
}

bool SelectInRotationalField(qvvExtFieldWorkpiece& workpiece,
                             qvVeskanVerifier::TurningRotaryAxis axis, const Point& point,
                             qvvSurfaceSelection::Result& result)
{
    const qvvDexelField2d& field =
        workpiece.GetRotationalFieldInstance().GetUpdatedRotationalFieldInstance(axis, true);
    // The field knows only axial position and radius, so the angle around the axis is dropped for
    // the search and needed again for the normal. A turned point (7, 3, 4) has axial 7 and radius
    // 5.
    const Point turned = qvvTurningTransformations::Transform_To_TurningAxisIsX_System(point, axis);
    const float axial = turned.x;
    const float radius = std::sqrt(turned.y * turned.y + turned.z * turned.z);
    result.x = point.x;
    result.y = point.y;
    result.z = point.z;

    bool found = false;
    float best = kFarAway;
    float normalAxial = 0.0f;
    float normalRadial = 0.0f;
    // Both nail families compete for the same best distance, and the later boundary wins a tie.
    // The normal is held back as an axial and a radial part, because it becomes a direction in
    // space only once the point's angle is applied.
    auto take = [&](const qvvSurfaceElement& element, float distance, float nA, float nR)
    {
        if (!(distance <= best))
            return;
        best = distance;
        found = true;
        result.m_data.m_value = element.m_data.m_value;
        result.m_data.m_marker = element.m_data.m_marker;
        result.m_data.m_flag = element.m_data.m_flag;
        result.m_data.m_pending = element.m_data.m_pending;
        normalAxial = nA;
        normalRadial = nR;
    };
    // Lines at axial positions carry boundaries at radii, and the other way.
    VisitNeighbourNails(field.GetFieldX(), axial,
                        [&](const qvvSurfaceElement& element, float at) {
                            take(element, std::fabs(radius - at), element.m_data.m_normalX,
                                 element.m_data.m_normalZ);
                        });
    // These nails run along the axis, so the height is an axial position and the normal's parts
    // swap roles: m_normalZ is the axial one and m_normalX the radial one.
    VisitNeighbourNails(field.GetFieldY(), radius,
                        [&](const qvvSurfaceElement& element, float at) {
                            take(element, std::fabs(axial - at), element.m_data.m_normalZ,
                                 element.m_data.m_normalX);
                        });
    if (!found)
        return false;
    Point normal;
    // The radial part is spread over y and z in the direction of the point: with y = 3, z = 4 and
    // radius 5, a radial part of 1 becomes (0.6, 0.8). Near the axis that division has no usable
    // direction, so the normal points along the axis with the sign of its axial part.
    if (radius <= kOnAxis)
        normal = Point(normalAxial >= 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
    else
        normal =
            Point(normalAxial, normalRadial * turned.y / radius, normalRadial * turned.z / radius);
    normal = qvvTurningTransformations::Transform_From_TurningAxisIsX_System(normal, axis);
    result.m_data.m_normalX = normal.x;
    result.m_data.m_normalY = normal.y;
    result.m_data.m_normalZ = normal.z;
    return true;
}

// The spindle mode of the engine with the workpiece's own spindle flags.
bool Turns(const qvvTurningSpindleState& state, const qvvExtFieldWorkpiece& workpiece)
{
    const qvvTurningSpindleState& own = workpiece.GetTurningSpindleState();
    // Mode 1 turns whatever the flags say, mode 2 needs just one of the two flags, and any other
    // mode counts as not turning.
    return state.m_mode == 1 || (state.m_mode == 2 && (own.m_initialised || own.m_atEnd));
}

// Tells the workpiece kinds apart.
class WorkpieceDispatcher : public qvvWorkpieceVisitor
{
public:
    WorkpieceDispatcher(const qvvTurningSpindleState& state,
                        qvVeskanVerifier::TurningRotaryAxis axis, const Point& point,
                        qvvSurfaceSelection::Result& result)
        : m_state(state), m_axis(axis), m_point(point), m_result(result)
    {
    }

    void Visit(qvvExtFieldWorkpiece& workpiece) override
    {
        // One view keeps no rotational field: it is searched as it is.
        if (workpiece.HasThreeViews() && Turns(m_state, workpiece))
            m_found = SelectInRotationalField(workpiece, m_axis, m_point, m_result);
        else
            m_found = SelectInViews(workpiece, m_point, m_result);
    }
    void Visit(qvvFieldWorkpiece& workpiece) override
    {
        m_found = SelectInHeightField(workpiece, m_point, m_result);
    }

    bool Found() const { return m_found; }

private:
    // The state and the result are held by reference, so a dispatcher must not outlive the call
    // that created it.
    const qvvTurningSpindleState& m_state;
    qvVeskanVerifier::TurningRotaryAxis m_axis;
    Point m_point;
    qvvSurfaceSelection::Result& m_result;
    // Stays false until a Visit has run, so an Accept that calls neither of them reads as nothing
    // found.
    bool m_found = false;
};

} // namespace

bool qvvSurfaceSelection::SelectClosestPoint(qvvWorkpiece& workpiece,
                                             const qvvTurningSpindleState& state,
                                             qvVeskanVerifier::TurningRotaryAxis axis,
                                             const cadcam::qvTPoint3d<float>& point, Result& result)
{
    // Reset before the dispatch because a search that fails may write little or nothing, and a
    // reused record would otherwise keep the data of an earlier selection.
    result = Result();
    WorkpieceDispatcher dispatcher(state, axis, point, result);
    workpiece.Accept(dispatcher);
    return dispatcher.Found();
}

} // namespace Verifier
