/*
 * Turns three views of nail lines into a profile field of axial position against radius.
 * UnifyRotational_With_OrthoDexels works across the axis and gives each axial nail its radius
 * intervals; Reconstruct_ParallelDexels works along the axis and gives each radius level its axial
 * intervals. The second step reads the axial nails to decide where a level is inside material, so
 * the axial field has to be filled before it runs. Both rely on FindRotationalNormal, which walks
 * the cell edges around one element and returns a point and normal fit for the section through the
 * axis. The neighbour list is scratch storage shared between that search and the edge extractor,
 * and each thread owns one.
 */
#include "verifier/workpiece/qvvConvert3dToRotationalFull.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"
#include "foundation/misc/qvcadcamException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvParallelLoopErrors.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace Verifier
{

namespace
{

constexpr const char* kMissingNailText =
    "Could not get dexel from dexelfield! Coordinates out of range!";

} // namespace

// The view stores only the adapter's address, so the adapter must outlive it. The running scaling
// belongs to the direction the nail index steps through, the fixed scaling to the direction held
// at fixedIndex.
qvvRotationalRowView::qvvRotationalRowView(const qvvListSurfaceView& adapter, bool swapped,
                                           bool runsAlongX, int32_t fixedIndex)
    : m_adapter(&adapter), m_scaling(runsAlongX ? adapter.GetXScaling() : adapter.GetYScaling()),
      m_fixedScaling(runsAlongX ? adapter.GetYScaling() : adapter.GetXScaling()),
      m_offset(adapter.GetZOffset()), m_fixedIndex(fixedIndex), m_swapped(swapped),
      m_runsAlongX(runsAlongX)
{
}

const qvvSurfaceElementList* qvvRotationalRowView::GetNail(int32_t k) const
{
    return m_runsAlongX ? m_adapter->GetNail(k, m_fixedIndex) : m_adapter->GetNail(m_fixedIndex, k);
}

// Throws when the adapter has no nail at the index, so callers can dereference the result without
// a check of their own.
qvvSurfaceElementList* qvvRotationalRowView::GetNailForWrite(int32_t k) const
{
    qvvSurfaceElementList* nail = m_runsAlongX ? m_adapter->GetNailForWrite(k, m_fixedIndex)
                                               : m_adapter->GetNailForWrite(m_fixedIndex, k);
    if (nail == nullptr)
        throw misc::qvException(0, kMissingNailText, nullptr);
    return nail;
}

float qvvRotationalRowView::NormalAlongRunning(const qvvVertexData& data) const
{
    // Along the adapter's X: normal x of a direct adapter, normal y of a
    // swapped one.
    return m_runsAlongX != m_swapped ? data.m_normalX : data.m_normalY;
}

// The counterpart of NormalAlongRunning: the same condition with the two components exchanged, so
// that between them the two methods deliver both in-plane components exactly once. Change the
// condition in both or in neither.
float qvvRotationalRowView::NormalAlongFixed(const qvvVertexData& data) const
{
    return m_runsAlongX != m_swapped ? data.m_normalY : data.m_normalX;
}

namespace qvvConvert3dToRotational
{

namespace
{

// Heights and radii this close to 0 are on the axis or the axis plane.
constexpr float kOnAxis = 1e-6f;
// A normal leaving the meridian plane by less than this still lies in it.
constexpr float kMeridianPlaneTolerance = 1e-4f;
// Squared lengths of normals and cross products below this are zero.
constexpr float kZeroSquaredLength = 1e-12f;
// Positions and normal components compared with this slack.
constexpr float kPointTolerance = 1e-6f;
// The neighbour tolerance is this share of the larger row length.
constexpr float kNeighbourToleranceFactor = 1e-5f;
// A nail crossing the axis plane starts this far outside its own line.
constexpr float kCrossingRadiusSlack = 1e-4f;
// The axis fill reaches this far beyond half a step.
constexpr float kAxisFillSlack = 1e-4f;
// The boundary of a radial level is searched this far in cell diagonals.
constexpr float kMatchReachFactor = 1.41421f;
// Relative length of a boundary interval that would be empty.
constexpr float kEmptyIntervalFactor = 1e-6f;
// The radial field's tolerance is this share of the largest coordinate.
constexpr float kRadialToleranceFactor = 1e-5f;
// The parallel nails are cut into this many parts whatever the thread count.
constexpr int32_t kParallelParts = 30;
constexpr size_t kCandidateBuckets = 11;
// An entry counts as having no corner only when both of its corner coordinates equal this value;
// FindRotationalNormal tests for exactly that.
constexpr float kNoCorner = 3e38f;
constexpr float kSqrt2 = 1.41421356f;
constexpr float kNoMarker = -2147483648.0f;

const char* const kAxialCountText = "Dexelfield and rotational-field have different numbers of "
                                    "X-nails in UnifyRotational_With_OrthoDexels!";
const char* const kParallelCountText = "Ortho-Dexelfield and rotational-field have different "
                                       "numbers of X-nails in Reconstruct_ParallelDexels!";

// Within the normal search the components are (row, running, height) of the section being
// examined, not fixed machine axes, so the same physical direction can sit in different components
// for different row views.
struct Vector3
{
    float x;
    float y;
    float z;
};

inline float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vector3 Scaled(const Vector3& a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}

inline float Length(const Vector3& a)
{
    return std::sqrt(Dot(a, a));
}

inline Vector3 FromArray(const float a[3])
{
    return {a[0], a[1], a[2]};
}

inline void ToArray(const Vector3& v, float a[3])
{
    a[0] = v.x;
    a[1] = v.y;
    a[2] = v.z;
}

[[noreturn]] void ThrowNullVector()
{
    throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
}

// The negated comparison also rejects a NaN length, which a plain test for zero would let through
// into the division.
Vector3 Normalized(const Vector3& v)
{
    const float length = Length(v);
    if (!(length > 0.0f))
        ThrowNullVector();
    return Scaled(v, 1.0f / length);
}

// The axis direction in the (row, running, height) frame; modes other than row and running fall to
// the height direction, and RadialPart must drop the same component that is set here.
Vector3 AxisVector(int32_t axisMode)
{
    switch (axisMode)
    {
    case AXIS_MODE_ROW:
        return {1.0f, 0.0f, 0.0f};
    case AXIS_MODE_RUNNING:
        return {0.0f, 1.0f, 0.0f};
    default:
        return {0.0f, 0.0f, 1.0f};
    }
}

// The point with its axis component set to 0, and its length.
Vector3 RadialPart(const Vector3& p, int32_t axisMode, float& radius)
{
    Vector3 r = p;
    switch (axisMode)
    {
    case AXIS_MODE_ROW:
        r.x = 0.0f;
        radius = Radius(r.y, r.z);
        break;
    case AXIS_MODE_RUNNING:
        r.y = 0.0f;
        radius = Radius(r.x, r.z);
        break;
    default:
        r.z = 0.0f;
        radius = Radius(r.x, r.y);
        break;
    }
    return r;
}

// Works for indices outside the field too: FillRadialLevel asks for index -1 and for the index one
// past the last nail to get the outer edges of its border cells.
inline float Coordinate(const qvVeskanVerifier::FieldCoordinateScaling& s, int32_t index)
{
    return static_cast<float>(index) * s.m_step + s.m_origin;
}

// The normal of a crossing in the frame (row, running, height) of the cross
// section: a crossing of the first row view runs along the height, one of
// the second along the running axis.
Vector3 FrameNormal(const qvvRotationalNeighbourList& list, const qvvCellBoundaryPoint& point)
{
    const qvvVertexData& d = point.m_data;
    // Nails of the second view point along the running axis, so their own normal z is the running
    // component, while the direction in which that view steps from nail to nail is the height.
    if (point.m_onHorizontalSide != 0)
        return {list.m_second->NormalAlongFixed(d), d.m_normalZ,
                list.m_second->NormalAlongRunning(d)};
    return {list.m_first->NormalAlongFixed(d), list.m_first->NormalAlongRunning(d), d.m_normalZ};
}

// The extractor hands back bare crossings with no link to the element they came from, so the
// queried element is recognised by position and normal. The normal is compared as well because two
// elements may lie at the same place with different normals. The element sits on a nail of the
// first view, which rules out crossings on horizontal sides.
bool IsQueryPoint(const qvvRotationalNeighbourList& list, const qvvCellBoundaryPoint& point)
{
    if (point.m_onHorizontalSide != 0)
        return false;
    if (std::fabs(point.m_x - list.m_queryX) > kPointTolerance ||
        std::fabs(point.m_y - list.m_queryY) > kPointTolerance)
        return false;
    const qvvVertexData& a = point.m_data;
    const qvvVertexData& b = list.m_queryData;
    return std::fabs(a.m_normalX - b.m_normalX) <= kPointTolerance &&
           std::fabs(a.m_normalY - b.m_normalY) <= kPointTolerance &&
           std::fabs(a.m_normalZ - b.m_normalZ) <= kPointTolerance;
}

// A point compared against the current result of the normal search.
struct ComparedPoint
{
    Vector3 radialVector;
    float radius;
    Vector3 normal;
    float position;
};

} // namespace

bool PopRotationalPointPair(std::deque<qvvCellBoundaryPoint>& points, qvvCellBoundaryPoint& first,
                            qvvCellBoundaryPoint& second)
{
    return qvvRotationalReadExtractor::PopEdge(points, first, second);
}

// Records an edge only if one of its ends is the queried element; the other end becomes the
// neighbour. Both ends are tested, so an edge whose two ends match yields two entries. Without a
// corner the corner coordinates keep their initial values.
void CollectEdgeNeighbours(qvvRotationalNeighbourList& list, const qvvCellBoundaryPoint& p,
                           const qvvCellBoundaryPoint& q, const cadcam::qvTPoint2d<float>& corner,
                           bool cornerFound)
{
    const qvvCellBoundaryPoint* ends[2] = {&p, &q};
    for (int k = 0; k < 2; ++k)
    {
        if (!IsQueryPoint(list, *ends[k]))
            continue;
        const qvvCellBoundaryPoint& far = *ends[1 - k];
        qvvRotationalNeighbour entry;
        if (cornerFound)
        {
            entry.m_cornerX = corner.x;
            entry.m_cornerY = corner.y;
        }
        entry.m_farX = far.m_x;
        entry.m_farY = far.m_y;
        ToArray(FrameNormal(list, far), entry.m_farNormal);
        entry.m_farOnHorizontalSide = far.m_onHorizontalSide != 0;
        list.m_entries.push_back(entry);
    }
}

// The list is reached through the extractor's data pointer, so the extractor must have been
// constructed with a qvvRotationalNeighbourList, as UnifyAxialLine and CollectPart do. A corner is
// recorded whenever the two tangent lines meet; the inside flag does not influence it.
template <class TRowView>
void MakeCellEdge(qvvDexelFieldEdgeExtractor2d<TRowView, TRowView>& extractor,
                  const qvvCellBoundaryPoint& p, const qvvCellBoundaryPoint& q)
{
    qvvRotationalNeighbourList& list =
        *static_cast<qvvRotationalNeighbourList*>(extractor.GetData());
    cadcam::qvTPoint2d<float> corner(0.0f, 0.0f);
    bool meet = false;
    bool inside = false;
    IntersectLines2d(p, q, corner, meet, inside, extractor.GetValue(), extractor.GetCellDiagonal());
    CollectEdgeNeighbours(list, p, q, corner, meet);
}

// The extractor's point queue is reused from cell to cell. Popping until no pair is left means the
// next cell does not pick up pairs from this one.
template <class TRowView>
void CollectCellEdges(qvvDexelFieldEdgeExtractor2d<TRowView, TRowView>& extractor, int32_t a,
                      int32_t b)
{
    std::deque<qvvCellBoundaryPoint>& points = extractor.GetPoints();
    extractor.ExtractCellEdges(*extractor.GetFieldX(), *extractor.GetFieldY(), a, b, points);
    qvvCellBoundaryPoint first;
    qvvCellBoundaryPoint second;
    while (PopRotationalPointPair(points, first, second))
        MakeCellEdge(extractor, first, second);
}

// Starts from the element's own point and normal, then lets each neighbouring edge replace them if
// its point is better under a chosen criterion: crit1 prefers a smaller position, crit2 a larger
// position, crit3 a smaller radius, crit4 a larger radius. At least one must be set. The accepted
// normal is turned into the plane through axis and point where possible, and m_valid tells whether
// that plane holds it.
template <class TRowView>
void FindRotationalNormal(RotationalNormalResult& result, int32_t axisMode,
                          const qvvSurfaceElement& element, int32_t nailIndex, TRowView& first,
                          TRowView& second, qvvRotationalNeighbourList& neighbours,
                          qvvDexelFieldEdgeExtractor2d<TRowView, TRowView>& extractor, bool crit1,
                          bool crit2, bool crit3, bool crit4)
{
    if (!crit1 && !crit2 && !crit3 && !crit4)
        throw misc::qvException(0,
                                "Criterium for better normal missing in "
                                "qvvConvert3dToRotational::FindRotationalNormal!",
                                nullptr);
    const qvVeskanVerifier::FieldCoordinateScaling& runScaling = first.GetScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& secondScaling = second.GetScaling();
    // Scales with the rows so that corner comparisons keep the same relative slack: with row
    // lengths of 200 and 80 the tolerance is 0.002.
    const float t =
        kNeighbourToleranceFactor * std::max(runScaling.m_length, secondScaling.m_length);

    const qvvVertexData& data = element.m_data;
    const Vector3 raw = {first.NormalAlongFixed(data), first.NormalAlongRunning(data),
                         data.m_normalZ};
    const float length2 = Dot(raw, raw);
    // Checked before the square root and division below; the negated form also stops a NaN length.
    if (!(length2 > kZeroSquaredLength))
        throw misc::qvException(
            0, "Zero length normal encountered in qvvConvert3dToRotational::FindRotationalNormal!",
            nullptr);
    const Vector3 n = Scaled(raw, 1.0f / std::sqrt(length2));

    const float rowCoordinate = Coordinate(first.GetFixedScaling(), first.GetFixedIndex());
    const float running = Coordinate(runScaling, nailIndex);
    const float height = element.m_height + first.GetOffset();
    const Vector3 point = {rowCoordinate, running, height};
    float ownRadius = 0.0f;
    const Vector3 ownRadial = RadialPart(point, axisMode, ownRadius);
    ToArray(ownRadial, result.m_radialVector);
    result.m_radius = ownRadius;
    result.m_position = height;
    // On the axis no radial direction exists and the division by ownRadius below would fail, so
    // the search ends with a fixed downward normal. This happens before the neighbour list is
    // touched, which therefore still holds the entries of an earlier element.
    if (ownRadius <= kOnAxis)
    {
        ToArray(Vector3{0.0f, 0.0f, -1.0f}, result.m_normal);
        result.m_valid = true;
        return;
    }
    const Vector3 axis = AxisVector(axisMode);
    const Vector3 ownUnit = Scaled(ownRadial, 1.0f / ownRadius);
    // Axis cross radial direction is the tangential direction, so w measures how far the normal
    // leaves the meridian plane. With the axis along height and the point at (3, 4), the
    // tangential direction is (-0.8, 0.6, 0); a normal of (0.6, 0.8, 0) gives w = 0 and is valid
    // at once.
    const float w = Dot(Cross(axis, ownUnit), n);
    result.m_valid = std::fabs(w) <= kMeridianPlaneTolerance;
    ToArray(n, result.m_normal);

    // The edges of the cells on both sides of the nail, in the one or two
    // rows of cells around the element.
    neighbours.m_queryX = running;
    neighbours.m_queryY = height;
    neighbours.m_queryData = data;
    neighbours.m_first = &first;
    neighbours.m_second = &second;
    // The list is reused for element after element, so entries of the previous one have to go
    // before new ones are gathered.
    neighbours.m_entries.clear();
    const float cell = std::floor((height - secondScaling.m_origin) / secondScaling.m_step);
    // Clamped first because converting a float outside the int32 range is undefined behaviour.
    const int32_t r0 = static_cast<int32_t>(std::max(std::min(cell, 2e9f), -2e9f));
    int32_t rows[2] = {r0, r0};
    int32_t rowCount = 1;
    // An element lying on a grid line of the second view borders two rows of cells, and its edge
    // may be in either. With origin 0 and step 1, a height just above 3 gives r0 = 3 and rows 2
    // and 3; a height just below 3 gives r0 = 2 and the same two rows.
    if (std::fabs(height - Coordinate(secondScaling, r0)) <= kPointTolerance)
    {
        rows[0] = r0 - 1;
        rows[1] = r0;
        rowCount = 2;
    }
    else if (std::fabs(height - Coordinate(secondScaling, r0 + 1)) <= kPointTolerance)
    {
        rows[1] = r0 + 1;
        rowCount = 2;
    }
    for (int32_t k = 0; k < rowCount; ++k)
    {
        // Cell nailIndex - 1 has the element's nail as its right side and cell nailIndex has it as
        // its left side.
        CollectCellEdges(extractor, nailIndex - 1, rows[k]);
        CollectCellEdges(extractor, nailIndex, rows[k]);
    }

    // Each entry is compared with the result left by the entries before it, not with the element
    // itself, so the order of the entries can matter when several are accepted.
    for (const qvvRotationalNeighbour& entry : neighbours.m_entries)
    {
        const Vector3 m = Normalized(FromArray(entry.m_farNormal));
        float farRadius = 0.0f;
        const Vector3 farRadial =
            RadialPart(Vector3{rowCoordinate, entry.m_farX, entry.m_farY}, axisMode, farRadius);
        Vector3 farUnit = {0.0f, 0.0f, 0.0f};
        // farUnit stays zero here, which makes the product below zero, so the entry is handled
        // like one whose normal leans to the other side.
        if (farRadius <= kOnAxis)
            QVV_DEBUG_LOG("WARNING: secondDist=0, not handled yet!");
        else
            farUnit = Scaled(farRadial, 1.0f / farRadius);
        // True when both normals leave the meridian plane to the same side. Then the plane does
        // not separate them, and no normal between the two lies in it. If w is zero the result is
        // false.
        const bool same = Dot(Cross(axis, farUnit), m) * w > kPointTolerance;
        const bool hasCorner = entry.m_cornerX != kNoCorner || entry.m_cornerY != kNoCorner;

        ComparedPoint compared;
        float tolerance = 0.0f;
        if (same || !hasCorner)
        {
            // Only the radius criteria can select the far point. With position criteria alone the
            // element's own point is compared, which crit1 accepts as a tie and crit2 rejects as
            // long as the result still holds that point.
            const bool useFar =
                (crit3 && farRadius < ownRadius) || (crit4 && farRadius > ownRadius);
            if (useFar)
                compared = {farRadial, farRadius, m, entry.m_farY};
            else
                compared = {ownRadial, ownRadius, n, height};
        }
        else
        {
            float cornerRadius = 0.0f;
            const Vector3 cornerRadial = RadialPart(
                Vector3{rowCoordinate, entry.m_cornerX, entry.m_cornerY}, axisMode, cornerRadius);
            // The corner takes the place of the neighbour, so it carries the neighbour's normal.
            // As a computed intersection it is less exact than a stored element, hence the
            // tolerance.
            compared = {cornerRadial, cornerRadius, m, entry.m_cornerY};
            tolerance = t;
        }

        // The smaller-value criteria accept equality and the larger-value ones do not, apart from
        // the tolerance. With a current position of 5 and a tolerance of 0.002, crit1 accepts a
        // corner at 5.001 and crit2 one at 4.999.
        const bool accepted = (crit1 && compared.position <= result.m_position + tolerance) ||
                              (crit2 && compared.position > result.m_position - tolerance) ||
                              (crit3 && compared.radius <= result.m_radius + tolerance) ||
                              (crit4 && compared.radius > result.m_radius - tolerance);
        if (!accepted)
            continue;
        if (same)
        {
            // Two normals on the same side cannot be combined into one in the meridian plane.
            // Under position criteria the entry is dropped; under radius criteria its point is
            // still taken, but marked invalid. UnifyAxialLine, which searches by radius, uses such
            // a point without reading m_valid.
            if (!crit3 && !crit4)
                continue;
            ToArray(compared.normal, result.m_normal);
            result.m_valid = false;
        }
        else
        {
            // The direction in which the plane of both normals meets the
            // meridian plane. When the two normals span the meridian plane
            // itself (a face meeting a mantle in a section through the axis)
            // or the compared point lies on the axis there is no such
            // direction: the element's own normal stays.
            const Vector3 c = Cross(n, m);
            Vector3 k = {0.0f, 0.0f, 0.0f};
            if (Dot(c, c) > kZeroSquaredLength && compared.radius > kOnAxis)
            {
                const Vector3 rho = Scaled(compared.radialVector, 1.0f / compared.radius);
                // The inner product is the normal of the meridian plane, c the direction of the
                // edge between both faces; k is perpendicular to both. With the axis along height,
                // rho = (1, 0, 0), n = (0.6, 0.8, 0) and m = (0.6, -0.8, 0), c is (0, 0, -0.96)
                // and k becomes (0.96, 0, 0), normalized (1, 0, 0): the direction midway between
                // the two normals.
                k = Cross(Cross(rho, axis), c);
            }
            if (Dot(k, k) > kZeroSquaredLength)
            {
                k = Normalized(k);
                // The cross products leave the sign of k open. Up to a common positive factor f1
                // is the share of m in k and f2 the share of n, so the larger share decides and k
                // is flipped if that share is negative. For the normals (0.6, 0.8, 0) and (0.6,
                // -0.8, 0) both are 0.768 and k stays.
                const float f1 = Dot(Cross(c, n), k);
                const float f2 = Dot(Cross(m, c), k);
                const float decisive = std::fabs(f1) > std::fabs(f2) ? f1 : f2;
                if (decisive < 0.0f)
                    k = Scaled(k, -1.0f);
                ToArray(k, result.m_normal);
            }
            else
                ToArray(n, result.m_normal);
            result.m_valid = true;
        }
        // The accepted point becomes the one the next entry has to beat, so these fields must be
        // updated together with the normal.
        ToArray(compared.radialVector, result.m_radialVector);
        result.m_radius = compared.radius;
        result.m_position = compared.position;
    }
}

// The template body lives in this file, so other files can use it only for the row view types
// instantiated here.
template void
FindRotationalNormal<qvvRotationalRowView>(RotationalNormalResult&, int32_t,
                                           const qvvSurfaceElement&, int32_t, qvvRotationalRowView&,
                                           qvvRotationalRowView&, qvvRotationalNeighbourList&,
                                           qvvRotationalWriteExtractor&, bool, bool, bool, bool);
template void FindRotationalNormal<const qvvRotationalRowView>(
    RotationalNormalResult&, int32_t, const qvvSurfaceElement&, int32_t,
    const qvvRotationalRowView&, const qvvRotationalRowView&, qvvRotationalNeighbourList&,
    qvvRotationalReadExtractor&, bool, bool, bool, bool);

namespace
{

// One end of a radial interval of the axial field.
struct RadialEnd
{
    float radius;
    Vector3 normal;
    Vector3 radialVector;
    // Points into the nail's element rather than copying it, so the nail must not change before
    // ProfileData has read it.
    const qvvVertexData* data;
};

RadialEnd EndOf(const RotationalNormalResult& r, const qvvSurfaceElement& e)
{
    return {r.m_radius, FromArray(r.m_normal), FromArray(r.m_radialVector), &e.m_data};
}

// The profile normal (axial, 0, radial) of an end; entries point inward,
// exits outward.
qvvVertexData ProfileData(const RadialEnd& end, bool entry)
{
    const float length = Length(end.radialVector);
    float nRadial = length > 0.0f ? Dot(end.normal, end.radialVector) / length : 0.0f;
    const float nAxial = end.normal.x;
    // An entry must point towards the axis and an exit away from it; a normal leaning the wrong
    // way loses its radial part. An entry with axial 0.8 and radial 0.3 becomes (0.8, 0),
    // normalized (1, 0). If the axial part is zero as well, the radial part is set to -1 or 1 so
    // that the normal does not vanish.
    if (entry && nRadial >= 0.0f)
        nRadial = nAxial == 0.0f ? -1.0f : 0.0f;
    else if (!entry && nRadial <= 0.0f)
        nRadial = nAxial == 0.0f ? 1.0f : 0.0f;
    const float r = Radius(nAxial, nRadial);
    if (!(r > 0.0f))
        ThrowNullVector();
    // Copies the element's data first so that its value, marker and flags survive; only the normal
    // is replaced.
    qvvVertexData data = *end.data;
    data.m_normalX = nAxial / r;
    data.m_normalY = 0.0f;
    data.m_normalZ = nRadial / r;
    return data;
}

// Elements alternate between entry and exit, so an odd number of them below the height means
// inside. The nail must be sorted by height. For elements at 2 and 5, height 3 has one below and
// is inside; height 2 itself has none below and is outside, while height 5 has one and is still
// inside.
bool InsideMaterial(const qvvSurfaceElementList& nail, float height)
{
    const auto it = std::lower_bound(nail.begin(), nail.end(),
                                     qvvSurfaceElement(height, 0.0f, 0.0f, 1.0f, 1), LessByHeight);
    return ((it - nail.begin()) & 1) != 0;
}

// Data for a boundary that no element supplied, such as a cell edge or the axis fill. The normal
// lies along the nail: -1 for an entry, 1 for an exit.
qvvVertexData PlainData(float normalZ, float marker)
{
    qvvVertexData data;
    data.m_normalX = 0.0f;
    data.m_normalY = 0.0f;
    data.m_normalZ = normalZ;
    data.m_value = -1.0f;
    data.m_marker = marker;
    data.m_flag = 0;
    data.m_pending = 0;
    return data;
}

// Converts one slice across the axis: each material interval on the slice's nails is expressed as
// a range of radii and added to axial nail i. Several nails of the slice contribute to the same
// target.
template <class TOrientation>
void UnifyAxialLine(const qvvListSurfaceView& a, const qvvListSurfaceView& b,
                    qvvDexelField1d& axial, int32_t i, qvvRotationalNeighbourList& neighbours)
{
    qvvSurfaceElementList* target = axial.GetNail(i);
    const float axialOffset = axial.GetOffset();
    // Both views are cut at the same axial index i: the first steps through a's Y at X index i,
    // the second through b's X at Y index i. Together they form the grid whose cells
    // FindRotationalNormal walks.
    qvvRotationalRowView firstRow(a, TOrientation::kSwapped, false, i);
    qvvRotationalRowView secondRow(b, TOrientation::kSwapped, true, i);
    qvvRotationalWriteExtractor extractor(&firstRow, &secondRow, &neighbours, 1.0f);
    const qvVeskanVerifier::FieldCoordinateScaling& ys = a.GetYScaling();
    const float zOffset = a.GetZOffset();

    for (int32_t j = 0; j < ys.m_count; ++j)
    {
        const float y = Coordinate(ys, j);
        const qvvSurfaceElementList& nail = *firstRow.GetNailForWrite(j);
        // Elements are taken as entry and exit pairs; an unpaired last element is left out.
        for (size_t k = 0; k + 1 < nail.size(); k += 2)
        {
            const qvvSurfaceElement& e0 = nail[k];
            const qvvSurfaceElement& e1 = nail[k + 1];
            // These decide which way the search looks. Above the axis plane the lower element is
            // the end nearer the axis and a smaller radius is wanted; at or below the plane it is
            // the farther end and a larger one is wanted. For the upper element the choice is
            // mirrored.
            const bool low0 = e0.m_height + zOffset <= kOnAxis;
            const bool high1 = e1.m_height + zOffset >= -kOnAxis;
            RotationalNormalResult r0;
            RotationalNormalResult r1;
            FindRotationalNormal(r0, AXIS_MODE_ROW, e0, j, firstRow, secondRow, neighbours,
                                 extractor, false, false, !low0, low0);
            FindRotationalNormal(r1, AXIS_MODE_ROW, e1, j, firstRow, secondRow, neighbours,
                                 extractor, false, false, !high1, high1);

            RadialEnd from;
            RadialEnd to;
            if (r0.m_radialVector[2] >= -kOnAxis)
            {
                // Above the axis plane the radius grows with the height.
                from = EndOf(r0, e0);
                to = EndOf(r1, e1);
            }
            else if (r1.m_radialVector[2] <= kOnAxis)
            {
                // Wholly below the axis plane the upper element is nearer the axis, so the two
                // ends swap roles.
                from = EndOf(r1, e1);
                to = EndOf(r0, e0);
            }
            else
            {
                // The nail crosses the axis plane: the material reaches its
                // own line.
                const float start = std::fabs(y) + kCrossingRadiusSlack;
                // The nearest point to the axis is where the nail crosses the plane, at radius
                // |y|. The vectors are not unit length, but ProfileData normalizes them to (0, 0,
                // -1). For y = 3 and ends at heights -4 and 6 the radii are 5 and about 6.71, so
                // without neighbour corrections the interval runs from 3.0001 to 6.71.
                from = {start, Vector3{0.0f, -start, 0.0f}, Vector3{0.0f, start, 0.0f}, &e0.m_data};
                to = r0.m_radius > r1.m_radius ? EndOf(r0, e0) : EndOf(r1, e1);
            }
            target->AddInterval(from.radius - axialOffset, to.radius - axialOffset,
                                ProfileData(from, true), ProfileData(to, false));
        }
    }

    // The axis itself: the nail lines through it must hold material there.
    const float u = (0.0f - ys.m_origin) / ys.m_step;
    bool anyRow = false;
    bool covered = true;
    for (const float c : {std::floor(u), std::ceil(u)})
    {
        if (!(c >= 0.0f && c < static_cast<float>(ys.m_count)))
            continue;
        anyRow = true;
        const qvvSurfaceElementList& nail = *firstRow.GetNailForWrite(static_cast<int32_t>(c));
        // Nail heights are stored relative to the view's offset, so -zOffset is height 0, the axis
        // plane.
        if (!InsideMaterial(nail, -zOffset))
            covered = false;
    }
    // Without a nail line near the axis nothing shows material there.
    if (anyRow && covered)
        target->AddInterval(0.0f - axialOffset, ys.m_step / 2.0f + kAxisFillSlack - axialOffset,
                            PlainData(-1.0f, kNoMarker), PlainData(1.0f, kNoMarker));
    extractor.GetPoints().clear();
    extractor.GetPoints().shrink_to_fit();
}

} // namespace

// Each loop pass writes only to its own axial nail, which is why the threads need no lock. The
// neighbour list is created inside the parallel region so that each thread has its own.
template <class TOrientation>
void UnifyRotational_With_OrthoDexels(const qvvListSurfaceView& first,
                                      const qvvListSurfaceView& second, qvvDexelField2d& field)
{
    qvvDexelField1d& axial = field.GetFieldX();
    const int32_t count = first.GetXScaling().m_count;
    // Row i of the view is written to axial nail i without any resampling, so the two must have
    // the same number of positions.
    if (count != axial.GetCount())
        throw misc::qvException(0, kAxialCountText, nullptr);
    qvvParallelLoopErrors errors;
#pragma omp parallel
    {
        qvvRotationalNeighbourList neighbours;
#pragma omp for schedule(dynamic, 1)
        for (int32_t i = 0; i < count; ++i)
            errors.Run([&]()
                       { UnifyAxialLine<TOrientation>(first, second, axial, i, neighbours); });
    }
    errors.Rethrow();
}

template void UnifyRotational_With_OrthoDexels<DirectOrientation>(const qvvListSurfaceView&,
                                                                  const qvvListSurfaceView&,
                                                                  qvvDexelField2d&);
template void UnifyRotational_With_OrthoDexels<SwappedOrientation>(const qvvListSurfaceView&,
                                                                   const qvvListSurfaceView&,
                                                                   qvvDexelField2d&);

// Parallel reconstruction.

namespace
{

// Positions (axial, radius) and profile normals of the merges.
struct Vector2
{
    float a;
    float r;
};

inline float Dot2(const Vector2& u, const Vector2& v)
{
    return u.a * v.a + u.r * v.r;
}

inline Vector2 NormalOf(const qvvCollectedPoint& p)
{
    return {p.m_nAxial, p.m_nRadial};
}

inline Vector2 Difference(const qvvCollectedPoint& p, const qvvCollectedPoint& q)
{
    return {p.m_axial - q.m_axial, p.m_radius - q.m_radius};
}

// Whether c replaces s as the candidate of a slot; the exit and the entry
// merge differ only where both normals are radial.
bool Replaces(const qvvCollectedPoint& c, float y, const qvvCollectedPoint& s, bool exit)
{
    const Vector2 sc = Difference(s, c);
    const Vector2 cs = Difference(c, s);
    // a is the signed distance of s from the tangent line of c; b is the same offset measured
    // along the normal of s. If either is near zero, one point lies on the other's tangent line
    // and the crossing test below is skipped.
    const float a = Dot2(NormalOf(c), sc);
    const float b = Dot2(NormalOf(s), sc);
    if (std::fabs(a) > kPointTolerance && std::fabs(b) > kPointTolerance)
    {
        Vector2 tc = {-c.m_nRadial, c.m_nAxial};
        Vector2 ts = {s.m_nRadial, -s.m_nAxial};
        // Orients both tangents together so that the one at c heads towards s. Only then does a
        // negative u or v mean that the lines meet behind a point.
        if (Dot2(tc, sc) < 0.0f)
        {
            tc = {-tc.a, -tc.r};
            ts = {-ts.a, -ts.r};
        }
        // Where c's tangent line reaches s's, and s's reaches c's.
        const float u = -Dot2(NormalOf(s), cs) / Dot2(NormalOf(s), tc);
        const float v = -Dot2(NormalOf(c), sc) / Dot2(NormalOf(c), ts);
        if (u < -kPointTolerance || v < -kPointTolerance)
        {
            const float back = Dot2(NormalOf(s), cs);
            // Both points lie on the same side of each other's tangent line, so neither is clearly
            // the outer one; the stored candidate stays.
            if ((a < 0.0f) == (back < 0.0f))
            {
                QVV_DEBUG_LOG(
                    "Unexpected branch in projected-point decisions in qvvConvert3dToRotational!");
                return false;
            }
            // With a negative, s lies behind the tangent line of c while c is not behind that of
            // s, so c is the outer point and takes the slot.
            return a < 0.0f;
        }
    }
    const bool cRadial = std::fabs(c.m_nAxial) <= kPointTolerance;
    const bool sRadial = std::fabs(s.m_nAxial) <= kPointTolerance;
    if (cRadial && sRadial)
        return exit ? s.m_axial < c.m_axial : s.m_axial > c.m_axial;
    // A radial normal means the tangent runs parallel to the axis and gives no usable crossing
    // with a radius level, so a candidate with an axial part is preferred whichever of the two
    // arrived first.
    if (cRadial)
        return false;
    if (sRadial)
        return true;
    // Otherwise the point nearer the level wins, and a tie keeps the stored one.
    return std::fabs(c.m_radius - y) < std::fabs(s.m_radius - y);
}

// The first candidate is taken as it is; the present flag guards the slot's contents, which must
// not be read while it is false.
void Merge(const qvvCollectedPoint& c, float y, qvvCollectedPoint& slot, bool& present, bool exit)
{
    if (!present)
    {
        slot = c;
        present = true;
        return;
    }
    if (Replaces(c, y, slot, exit))
        slot = c;
}

bool IsExitSlot(int32_t slot)
{
    return slot == CollectedPointSlots::EXIT_BELOW || slot == CollectedPointSlots::EXIT_ABOVE;
}

void MergeInto(CollectedPointSlots& slots, int32_t slot, const qvvCollectedPoint& c, float y)
{
    Merge(c, y, slots.m_points[slot], slots.m_present[slot], IsExitSlot(slot));
}

qvvVertexData DataOf(const qvvCollectedPoint& p)
{
    qvvVertexData data;
    data.m_normalX = p.m_elementNormal[0];
    data.m_normalY = p.m_elementNormal[1];
    data.m_normalZ = p.m_elementNormal[2];
    data.m_value = p.m_value;
    data.m_marker = p.m_marker;
    data.m_flag = p.m_flag1;
    data.m_pending = p.m_flag2;
    return data;
}

// The inverse of DataOf. A member added to one must be added to the other, or it is lost on the
// way through the candidate slots.
void SetAttributes(qvvCollectedPoint& p, const qvvVertexData& data)
{
    p.m_elementNormal[0] = data.m_normalX;
    p.m_elementNormal[1] = data.m_normalY;
    p.m_elementNormal[2] = data.m_normalZ;
    p.m_value = data.m_value;
    p.m_marker = data.m_marker;
    p.m_flag1 = data.m_flag;
    p.m_flag2 = data.m_pending;
}

inline int32_t FloorIndex(float value)
{
    const float f = std::floor(value);
    return static_cast<int32_t>(std::max(std::min(f, 2e9f), -2e9f));
}

inline int32_t CeilIndex(float value)
{
    const float f = std::ceil(value);
    return static_cast<int32_t>(std::max(std::min(f, 2e9f), -2e9f));
}

// The profile point of a normal-search result, with the element's data.
bool MakeParallelPoint(const RotationalNormalResult& r, const qvvSurfaceElement& element,
                       qvvCollectedPoint& point)
{
    // The search ran with the axis along the height, so component 2 is the axial one. For a point
    // on the axis the radial share is set to 0, as the division by its radius is not possible.
    const float nAxial = r.m_normal[2];
    const float nRadial = r.m_radius > kOnAxis
                              ? Dot(FromArray(r.m_normal), FromArray(r.m_radialVector)) / r.m_radius
                              : 0.0f;
    const float length = Radius(nAxial, nRadial);
    if (!(length > 0.0f))
        ThrowNullVector();
    point.m_axial = r.m_position;
    point.m_radius = r.m_radius;
    point.m_nAxial = nAxial / length;
    point.m_nRadial = nRadial / length;
    // The element's own normal is stored beside the profile normal; matching uses the profile
    // normal, while DataOf gives back the element's.
    SetAttributes(point, element.m_data);
    return true;
}

// Merges a point into the keys of the radius levels within d of it.
void SortIntoLevels(const qvvCollectedPoint& point, bool exit, float d,
                    const qvVeskanVerifier::FieldCoordinateScaling& as,
                    const qvVeskanVerifier::FieldCoordinateScaling& bs, qvvCandidateMap& map)
{
    const int32_t a = FloorIndex((point.m_axial - as.m_origin) / as.m_step);
    const int32_t mid = FloorIndex((point.m_radius - bs.m_origin) / bs.m_step);
    const int32_t lowest = CeilIndex((point.m_radius - d - bs.m_origin) / bs.m_step);
    const int32_t highest = FloorIndex((point.m_radius + d - bs.m_origin) / bs.m_step);
    const int32_t above = exit ? CollectedPointSlots::EXIT_ABOVE : CollectedPointSlots::ENTRY_ABOVE;
    const int32_t below = exit ? CollectedPointSlots::EXIT_BELOW : CollectedPointSlots::ENTRY_BELOW;
    // The slot names say where the point lies as seen from the level. With origin 0, step 1, d =
    // 1.5 and radius 5.3, the levels 4 to 6 are reached: the point is above levels 4 and 5 and
    // below level 6. Keys beyond the field's range may be created, but FillRadialLevel does not
    // look them up.
    for (int32_t k = lowest; k <= highest; ++k)
        MergeInto(map[qvvCandidateKey(a, k)], k <= mid ? above : below, point, Coordinate(bs, k));
}

// Of two results the valid ones; both valid: the smaller position for an
// entry, the larger for an exit, the second on a tie.
const RotationalNormalResult* Pick(const RotationalNormalResult& first,
                                   const RotationalNormalResult& second, bool exit)
{
    // Returns null when neither result is valid, which CollectPart takes as no candidate for this
    // element.
    if (!first.m_valid)
        return second.m_valid ? &second : nullptr;
    if (!second.m_valid)
        return &first;
    if (exit)
        return first.m_position > second.m_position ? &first : &second;
    return first.m_position < second.m_position ? &first : &second;
}

// Each element of a parallel nail is examined in two sections, along its row with the main view
// and along its column with the side view, because an edge may show up in only one of them. Both
// searches share one neighbour list, which is possible because they run one after the other and
// their results do not refer to it.
void CollectPart(const qvvListSurfaceView& parallel, const qvvListSurfaceView& main,
                 const qvvListSurfaceView& side, const qvvDexelField2d& field, float d,
                 int32_t rowBegin, int32_t rowEnd, qvvCandidateMap& map,
                 qvvRotationalNeighbourList& neighbours)
{
    const qvVeskanVerifier::FieldCoordinateScaling& as = field.GetFieldX().GetScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& bs = field.GetFieldY().GetScaling();
    const int32_t columns = parallel.GetYScaling().m_count;
    for (int32_t i = rowBegin; i < rowEnd; ++i)
    {
        // The section through the row and the axis, with the main view ...
        const qvvRotationalRowView rowP(parallel, false, false, i);
        const qvvRotationalRowView rowM(main, false, true, i);
        qvvRotationalReadExtractor alongRow(&rowP, &rowM, &neighbours, 1.0f);
        for (int32_t j = 0; j < columns; ++j)
        {
            const qvvSurfaceElementList& nail = GetAdapterNail(parallel, i, j);
            if (nail.size() < 2)
                continue;
            // ... and the one through the column, with the side view.
            const qvvRotationalRowView columnP(parallel, false, true, j);
            const qvvRotationalRowView columnS(side, false, false, j);
            qvvRotationalReadExtractor alongColumn(&columnP, &columnS, &neighbours, 1.0f);
            for (size_t k = 0; k + 1 < nail.size(); k += 2)
            {
                for (int end = 0; end < 2; ++end)
                {
                    const bool exit = end == 1;
                    const qvvSurfaceElement& e = nail[k + static_cast<size_t>(end)];
                    RotationalNormalResult r1;
                    RotationalNormalResult r2;
                    // An entry looks for a smaller position and an exit for a larger one, so a
                    // corner can only extend the material interval, apart from the tolerance. The
                    // running index is j along the row and i along the column.
                    FindRotationalNormal(r1, AXIS_MODE_HEIGHT, e, j, rowP, rowM, neighbours,
                                         alongRow, !exit, exit, false, false);
                    FindRotationalNormal(r2, AXIS_MODE_HEIGHT, e, i, columnP, columnS, neighbours,
                                         alongColumn, !exit, exit, false, false);
                    const RotationalNormalResult* pick = Pick(r1, r2, exit);
                    if (pick == nullptr)
                        continue;
                    qvvCollectedPoint point;
                    MakeParallelPoint(*pick, e, point);
                    SortIntoLevels(point, exit, d, as, bs, map);
                }
            }
        }
    }
}

// Walks the cells between neighbouring axial nails at one radius and adds an axial interval for
// each cell that holds material. It writes only to radial nail j and otherwise reads, so levels
// can run in parallel.
void FillRadialLevel(qvvDexelField2d& field, float d, const qvvCandidateMap& map, int32_t j,
                     float t)
{
    const qvvDexelField1d& axial = field.GetFieldX();
    const qvvDexelField1d& radial = field.GetFieldY();
    const qvVeskanVerifier::FieldCoordinateScaling& as = axial.GetScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& bs = radial.GetScaling();
    qvvSurfaceElementList* target = field.GetFieldY().GetNail(j);
    const float y = Coordinate(bs, j);
    const float h = y - axial.GetOffset();
    // Starts at -1 and ends at the last nail so that the border cells, with a nail on one side
    // only, are handled too. The missing side counts as outside, which gives material at the first
    // or last nail a boundary.
    for (int32_t i = -1; i < as.m_count; ++i)
    {
        const qvvSurfaceElementList* lo = i >= 0 ? axial.GetNail(i) : nullptr;
        const qvvSurfaceElementList* hi = i + 1 < as.m_count ? axial.GetNail(i + 1) : nullptr;
        const float xLo = Coordinate(as, i);
        const float xHi = Coordinate(as, i + 1);
        const bool insideLo = lo != nullptr && InsideMaterial(*lo, h);
        const bool insideHi = hi != nullptr && InsideMaterial(*hi, h);
        if (insideLo && insideHi)
        {
            target->AddInterval(xLo - radial.GetOffset(), xHi - radial.GetOffset(),
                                PlainData(-1.0f, 0.0f), PlainData(1.0f, 0.0f));
            continue;
        }
        // Both sides are outside here, since the case of both inside has already continued;
        // nothing is added for the cell.
        if (insideLo == insideHi)
            continue;
        // Inside on the left only means that the material ends within this cell; inside on the
        // right only means that it begins here.
        const bool exitKind = insideLo;
        // A local copy, because the map is shared by all threads and the orthogonal points
        // appended below belong to this cell alone.
        CollectedPointSlots slots;
        const auto found = map.find(qvvCandidateKey(i, j));
        if (found != map.end())
            slots = found->second;
        if (lo != nullptr)
            AppendOrthogonalPointsFor(y, xLo, exitKind, d, insideLo, *lo, axial, t, slots);
        if (hi != nullptr)
            AppendOrthogonalPointsFor(y, xHi, exitKind, d, insideHi, *hi, axial, t, slots);
        Match_Interpolate_Unify_CollectedPoints(y, xLo, xHi, d, exitKind, slots, *target, radial,
                                                t);
    }
}

} // namespace

// Entry point for an exit slot. It differs from MergeEntryCandidate only where both normals are
// radial: here the larger axial position is kept, there the smaller.
void MergeExitCandidate(const qvvCollectedPoint& candidate, float y, qvvCollectedPoint& slot,
                        bool& present)
{
    Merge(candidate, y, slot, present, true);
}

void MergeEntryCandidate(const qvvCollectedPoint& candidate, float y, qvvCollectedPoint& slot,
                         bool& present)
{
    Merge(candidate, y, slot, present, false);
}

// Finds where the line from p1 to p2 crosses level y. f is the weight of p2: 0 yields p1, 1 yields
// p2. Points within the tolerance of the level are used directly, which also avoids dividing by a
// tiny radius difference when both are close to it.
qvvCollectedPoint& InterpolateParallelPoints(qvvCollectedPoint& out, const qvvCollectedPoint& p1,
                                             const qvvCollectedPoint& p2, float y, bool entryKind,
                                             float tolerance)
{
    const bool near1 = std::fabs(p1.m_radius - y) <= tolerance;
    const bool near2 = std::fabs(p2.m_radius - y) <= tolerance;
    float f = 0.0f;
    if (near1 && near2)
        // An entry keeps the smaller axial position, an exit the larger.
        f = (p2.m_axial > p1.m_axial) == entryKind ? 0.0f : 1.0f;
    else if (near1)
        f = 0.0f;
    else if (near2)
        f = 1.0f;
    else
    {
        // Both points on the same side would turn the interpolation into an extrapolation, so this
        // is an error.
        if ((p1.m_radius - y) * (p2.m_radius - y) >= 0.0f)
            throw misc::qvException(0,
                                    "p1 and p2 do not intersect with y in "
                                    "qvvConvert3dToRotational::InterpolateParallelPoints",
                                    nullptr);
        // Radii 4 and 6 with y = 4.5 give f = 0.25; axial positions 10 and 12 then give 10.5.
        f = (y - p1.m_radius) / (p2.m_radius - p1.m_radius);
    }
    const qvvCollectedPoint& source = f < 0.5f ? p1 : p2;
    // Built in a separate object, so out may be the same object as p1 or p2. Value, marker and
    // flags cannot be blended and come from the nearer point.
    qvvCollectedPoint result = source;
    result.m_axial = p1.m_axial + (p2.m_axial - p1.m_axial) * f;
    result.m_radius = y;
    result.m_nAxial = (1.0f - f) * p1.m_nAxial + f * p2.m_nAxial;
    result.m_nRadial = (1.0f - f) * p1.m_nRadial + f * p2.m_nRadial;
    out = result;
    return out;
}

// Adds the part of a cell that holds material: from the left edge to x for an exit, from x to the
// right edge for an entry. The other end lies on the cell edge and gets plain data, since it is no
// real surface.
void AddBoundaryInterval(float x, float nAxial, float nRadial, const qvvCollectedPoint& attributes,
                         float xLo, float xHi, bool exitKind, qvvSurfaceElementList& target,
                         const qvvDexelField1d& radialField)
{
    const float offset = radialField.GetOffset();
    qvvVertexData boundary = DataOf(attributes);
    // Nails of the radial field run along the axis, so the axial component goes into normal z and
    // the radial one into normal x, the reverse of the axial field.
    boundary.m_normalX = nRadial;
    boundary.m_normalY = 0.0f;
    boundary.m_normalZ = nAxial;
    float lower = 0.0f;
    float upper = 0.0f;
    qvvVertexData lowerData;
    qvvVertexData upperData;
    if (exitKind)
    {
        lower = xLo - offset;
        upper = x - offset;
        lowerData = PlainData(-1.0f, 0.0f);
        upperData = boundary;
    }
    else
    {
        lower = x - offset;
        upper = xHi - offset;
        lowerData = boundary;
        upperData = PlainData(1.0f, 0.0f);
    }
    // A boundary on the cell edge would leave an empty interval and its data would be lost. The
    // boundary end is moved out a little while the cell edge stays: an exit with both ends at 10
    // ends at about 10.00001.
    if (!(upper > lower))
    {
        if (exitKind)
            upper = lower + std::fabs(lower) * kEmptyIntervalFactor;
        else
            lower = upper - std::fabs(upper) * kEmptyIntervalFactor;
    }
    target.AddInterval(lower, upper, lowerData, upperData);
}

// Adds the elements of one axial nail that lie directly above and below the level, if they are
// within d plus t of it. The caller must have determined the inside flag for the same nail and
// level, because the parity checks throw when it disagrees with the elements found.
void AppendOrthogonalPointsFor(float y, float x, bool exitKind, float d, bool inside,
                               const qvvSurfaceElementList& nail, const qvvDexelField1d& axialField,
                               float t, CollectedPointSlots& slots)
{
    const float offset = axialField.GetOffset();
    const float h = y - offset;
    const auto it = std::lower_bound(nail.begin(), nail.end(),
                                     qvvSurfaceElement(h, 0.0f, 0.0f, 1.0f, 1), LessByHeight);
    const auto makePoint = [&](const qvvSurfaceElement& e)
    {
        qvvCollectedPoint point;
        point.m_axial = x;
        point.m_radius = e.m_height + offset;
        // Reads the layout that ProfileData wrote: axial component in normal x, radial component
        // in normal z.
        point.m_nAxial = e.m_data.m_normalX;
        point.m_nRadial = e.m_data.m_normalZ;
        if (point.m_nAxial == 0.0f && point.m_nRadial == 0.0f)
            throw misc::qvException(
                0, "Encountered zero normal in qvvConvert3dToRotational::AppendOrthogonalPointsFor",
                nullptr);
        SetAttributes(point, e.m_data);
        return point;
    };
    if (it != nail.end())
    {
        const bool isExit = ((it - nail.begin()) & 1) != 0;
        // From inside the material the next element above has to be an exit, from outside an
        // entry.
        if (isExit != inside)
            throw misc::qvException(0,
                                    "Collecting ortho-points encounters unexpected "
                                    "normal-orientation while collecting above y!",
                                    nullptr);
        if (it->m_height <= h + d + t)
            MergeInto(slots,
                      exitKind ? CollectedPointSlots::EXIT_ABOVE : CollectedPointSlots::ENTRY_ABOVE,
                      makePoint(*it), y);
    }
    if (it != nail.begin())
    {
        const auto below = it - 1;
        // Inside material the last boundary below is an entry.
        const bool isEntry = ((below - nail.begin()) & 1) == 0;
        if (isEntry != inside)
            throw misc::qvException(0,
                                    "Collecting ortho-points encounters unexpected "
                                    "normal-orientation while collecting below y!",
                                    nullptr);
        if (below->m_height >= h - d - t)
            MergeInto(slots,
                      exitKind ? CollectedPointSlots::EXIT_BELOW : CollectedPointSlots::ENTRY_BELOW,
                      makePoint(*below), y);
    }
}

void Match_Interpolate_Unify_CollectedPoints(float y, float xLo, float xHi, float d, bool exitKind,
                                             const CollectedPointSlots& slots,
                                             qvvSurfaceElementList& target,
                                             const qvvDexelField1d& radialField, float t)
{
    const int32_t belowSlot =
        exitKind ? CollectedPointSlots::EXIT_BELOW : CollectedPointSlots::ENTRY_BELOW;
    const int32_t aboveSlot =
        exitKind ? CollectedPointSlots::EXIT_ABOVE : CollectedPointSlots::ENTRY_ABOVE;
    const bool hasBelow = slots.m_present[belowSlot];
    const bool hasAbove = slots.m_present[aboveSlot];
    // With no candidate on either side the cell stays empty, although one of its edges is inside
    // material.
    if (!hasBelow && !hasAbove)
        return;
    qvvCollectedPoint boundary;
    float x = 0.0f;
    if (hasBelow && hasAbove)
    {
        const qvvCollectedPoint& below = slots.m_points[belowSlot];
        const qvvCollectedPoint& above = slots.m_points[aboveSlot];
        // Limits how far away a corner is accepted. With d = 1.5 and a cell width of 1 it is 3
        // times 1.41421, about 4.24.
        const float reach = std::max(2.0f * d, xHi - xLo) * kMatchReachFactor;
        cadcam::qvTPoint2d<float> meeting(0.0f, 0.0f);
        bool meet = false;
        bool inside = false;
        IntersectLines2d(cadcam::qvTPoint2d<float>(below.m_axial, below.m_radius),
                         cadcam::qvTPoint2d<float>(below.m_nAxial, below.m_nRadial), DataOf(below),
                         cadcam::qvTPoint2d<float>(above.m_axial, above.m_radius),
                         cadcam::qvTPoint2d<float>(above.m_nAxial, above.m_nRadial), DataOf(above),
                         meeting, meet, inside, 1.0f, reach);
        if (meet)
        {
            // The corner splits the profile into two straight stretches, and only one of them
            // crosses the level. With the corner at radius 4.5, the points at 4 and 6 and y = 5,
            // it is the stretch from the upper point to the corner. The corner is a copy of that
            // point, so the blended normal is the one of that stretch.
            const bool underLevel = meeting.y <= y + kPointTolerance;
            qvvCollectedPoint corner = underLevel ? above : below;
            corner.m_axial = meeting.x;
            corner.m_radius = meeting.y;
            InterpolateParallelPoints(boundary, underLevel ? above : below, corner, y, !exitKind,
                                      t);
        }
        else
            InterpolateParallelPoints(boundary, below, above, y, !exitKind, t);
        x = boundary.m_axial;
    }
    else
    {
        const qvvCollectedPoint& p =
            hasBelow ? slots.m_points[belowSlot] : slots.m_points[aboveSlot];
        if (std::fabs(p.m_nAxial) <= kPointTolerance)
            QVV_DEBUG_LOG("zero normal.x in Match_Interpolate_Unify_CollectedPoints!");
        // Where the tangent line crosses the level.
        x = p.m_axial + (p.m_radius - y) * p.m_nRadial / p.m_nAxial;
        // A tangent lying on the level gives no crossing: the point itself.
        if (std::isnan(x))
            x = p.m_axial;
        // Keeps the boundary inside its cell; an infinite x from a tangent parallel to the axis
        // ends on one of the cell edges.
        x = std::min(std::max(x, xLo), xHi);
        boundary = p;
    }
    AddBoundaryInterval(x, boundary.m_nAxial, boundary.m_nRadial, boundary, xLo, xHi, exitKind,
                        target, radialField);
}

void CollectParallelPoints(const qvvListSurfaceView& parallel, const qvvListSurfaceView& main,
                           const qvvListSurfaceView& side, qvvDexelField2d& field, float d,
                           qvvCandidateMap& map)
{
    const int32_t rows = parallel.GetXScaling().m_count;
    // Returns before the map is cleared, so with no rows its contents stay as they were.
    if (rows < 1)
        return;
    map.clear();
    // One map per part lets the threads collect without locks.
    std::vector<qvvCandidateMap> parts(kParallelParts, qvvCandidateMap(kCandidateBuckets));
    const int32_t perPart = rows / kParallelParts;
    const qvvDexelField2d& readField = field;
    qvvParallelLoopErrors errors;
#pragma omp parallel
    {
        qvvRotationalNeighbourList neighbours;
#pragma omp for schedule(dynamic, 1)
        for (int32_t k = 0; k < kParallelParts; ++k)
        {
            const int32_t begin = k * perPart;
            // The last part also takes the remainder. With 100 rows each part has 3 and the last
            // one rows 87 to 99; with fewer than 30 rows perPart is 0 and the last part takes them
            // all.
            const int32_t end = k == kParallelParts - 1 ? rows : (k + 1) * perPart;
            errors.Run(
                [&]() {
                    CollectPart(parallel, main, side, readField, d, begin, end, parts[k],
                                neighbours);
                });
        }
    }
    errors.Rethrow();

    const qvVeskanVerifier::FieldCoordinateScaling& bs = field.GetFieldY().GetScaling();
    // Merged in part order on a single thread, so the sequence in which candidates meet in a slot
    // does not depend on thread scheduling.
    for (const qvvCandidateMap& part : parts)
        for (const auto& keyed : part)
        {
            CollectedPointSlots& slots = map[keyed.first];
            const float y = Coordinate(bs, keyed.first.second);
            for (int32_t s = 0; s < CollectedPointSlots::SLOT_COUNT; ++s)
                if (keyed.second.m_present[s])
                    MergeInto(slots, s, keyed.second.m_points[s], y);
        }
}

void FillRadialField(qvvDexelField2d& field, float d, const qvvCandidateMap& map)
{
    const qvVeskanVerifier::FieldCoordinateScaling& as = field.GetFieldX().GetScaling();
    const qvVeskanVerifier::FieldCoordinateScaling& bs = field.GetFieldY().GetScaling();
    const float extent =
        std::max(std::max(std::fabs(static_cast<float>(as.m_count) * as.m_step + as.m_origin),
                          std::fabs(as.m_origin)),
                 std::max(std::fabs(static_cast<float>(bs.m_count) * bs.m_step + bs.m_origin),
                          std::fabs(bs.m_origin)));
    // Grows with the coordinates because float rounding does: with a largest absolute coordinate
    // of 100, t is 0.001.
    const float t = kRadialToleranceFactor * extent;
    const int32_t levels = bs.m_count;
    qvvParallelLoopErrors errors;
#pragma omp parallel for schedule(dynamic, 1)
    for (int32_t j = 0; j < levels; ++j)
        errors.Run([&]() { FillRadialLevel(field, d, map, j, t); });
    errors.Rethrow();
}

// Expects the axial field to be complete already, since each level is filled by testing its nails.
// Candidates are collected from all parallel nails first and only then matched per level, because
// one point can serve several levels.
void Reconstruct_ParallelDexels(const qvvListSurfaceView& parallel, const qvvListSurfaceView& main,
                                const qvvListSurfaceView& side, qvvDexelField2d& field,
                                std::vector<qvvCollectedPoint>& debugPoints)
{
    const int32_t count = field.GetFieldX().GetCount();
    // The axial nails, the X positions of the main view and the Y positions of the side view share
    // one index, so all three counts must agree.
    if (count != main.GetXScaling().m_count || count != side.GetYScaling().m_count)
        throw misc::qvException(0, kParallelCountText, nullptr);
    debugPoints.clear();
    // The diagonal of a square cell with the larger step: the reach within which a point counts
    // for a level. A step of 0.5 gives about 0.707.
    const float d = kSqrt2 * std::max(parallel.GetXScaling().m_step, parallel.GetYScaling().m_step);
    qvvCandidateMap map(kCandidateBuckets);
    CollectParallelPoints(parallel, main, side, field, d, map);
    // The points are copied out before the levels add their orthogonal points, so the list holds
    // merged parallel candidates only; with the switch off it stays empty.
    if (qvvEngineDebug::GetInstance()->RotationalConversionView)
    {
        const int32_t order[CollectedPointSlots::SLOT_COUNT] = {
            CollectedPointSlots::EXIT_ABOVE, CollectedPointSlots::ENTRY_ABOVE,
            CollectedPointSlots::EXIT_BELOW, CollectedPointSlots::ENTRY_BELOW};
        for (const auto& keyed : map)
            for (const int32_t s : order)
                if (keyed.second.m_present[s])
                    debugPoints.push_back(keyed.second.m_points[s]);
    }
    FillRadialField(field, d, map);
}

} // namespace qvvConvert3dToRotational
} // namespace Verifier
