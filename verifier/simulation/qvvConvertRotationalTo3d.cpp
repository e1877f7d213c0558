/*
 * Cuts from a 3d nail set the part of space that a rotational profile leaves empty, as if that
 * empty part were revolved about the axis. For nails perpendicular to the axis, the profile's
 * radial gaps are computed per axial position and turned into nail intervals with the circle
 * equation. For nails parallel to the axis, the profile's outline is first sorted into bins by
 * radius, then a nail looks up its own radius and walks the crossings found. Both routes run in
 * parallel loops whose exceptions are held back and rethrown after the threads have joined. The
 * result tells whether the adapter reported a change.
 */
#include "verifier/simulation/qvvConvertRotationalTo3d.h"

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvExceptionCatcher.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvParallelLoopErrors.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Verifier
{
namespace qvvConvertRotationalTo3d
{

namespace
{

const char* const kScalingMismatchText =
    "Rotational-scaling does not match underlying x-scaling of dexel-field in "
    "SubtractInvertedRotational_From3d_YorZNails!";
const char* const kUnevenNailText =
    "Warning: Ortho-element in turning-buffer with uneven intersections!";
const char* const kSourceName = "qvVerifierCore/inc/qvvConvertRotationalTo3d";
constexpr int kUnevenNailLine = 111;

// Two axial scalings are the same grid within this slack.
constexpr float kScalingTolerance = 1e-6f;
// A radius at most this reaches no nail; squared distances get this slack.
constexpr double kReachTolerance = 1e-6;
// Profile segments and crossings are compared with this slack.
constexpr float kProfileTolerance = 1e-6f;
// Crossings of a nail are searched this share of a radial step around it.
constexpr float kBinSearchShare = 0.1f;
// The walk along a nail starts this many axial steps before the field.
constexpr float kWalkStartSteps = 1.5f;
// Tangent lines of a boundary edge meet only below this cosine limit.
constexpr float kCornerNormalLimit = 1.0f;

// The counts must be equal because an adapter's axial index is used directly as a nail index in
// the field. Origin and step may differ by rounding.
bool SameScaling(const qvVeskanVerifier::FieldCoordinateScaling& a,
                 const qvVeskanVerifier::FieldCoordinateScaling& b)
{
    return a.m_count == b.m_count && std::fabs(a.m_origin - b.m_origin) <= kScalingTolerance &&
           std::fabs(a.m_step - b.m_step) <= kScalingTolerance;
}

float Coordinate(const qvVeskanVerifier::FieldCoordinateScaling& s, int32_t index)
{
    return static_cast<float>(index) * s.m_step + s.m_origin;
}

// Leaves the normal behind: the 3d normals are computed separately for the nail at hand and passed
// beside this data.
qvvNailElementData DataOf(const qvvVertexData& data)
{
    qvvNailElementData result;
    result.m_value = data.m_value;
    result.m_flag = data.m_flag;
    return result;
}

// ---------------------------------------------------------------------------
// Nails perpendicular to the axis

// The removed radial intervals of an axial nail within [rmin, rmax], as
// (entry, exit) pairs. False when the nail is full or uneven (nothing to do).
bool InvertNail(const qvvSurfaceElementList& nail, float rmin, float rmax, qvvNailVector& removed)
{
    // The caller reuses one vector for many nails, so the pairs of the previous nail have to go
    // first, also when this call returns false.
    removed.clear();
    const size_t n = nail.size();
    // The comparison is exact: a nail counts as full when its two elements sit precisely on the
    // range ends. One that stops slightly short still yields a thin pair.
    if (n == 2 && nail[0].m_height == rmin && nail[1].m_height == rmax)
        return false;
    // An odd number of elements cannot be split into entries and exits, so nothing is cut for this
    // axial position and the 3d nails there stay as they are.
    if (n % 2 == 1)
    {
        if (qvvIsDebugLogOn())
            qvvDebugLog(kSourceName, kUnevenNailLine, kUnevenNailText);
        return false;
    }
    // The range ends stand in as boundaries wherever the gap runs up to the end of the range and
    // the nail has no element of its own there.
    const qvvSurfaceElement lower(rmin, 0.0f, 0.0f, 1.0f, 0);
    const qvvSurfaceElement upper(rmax, 0.0f, 0.0f, -1.0f, 0);
    // A nail without material makes the whole radial range one removed pair.
    if (n == 0)
    {
        removed.push_back(lower);
        removed.push_back(upper);
        return true;
    }
    // The gaps are found by shifting the pairing by one element. With range 0 to 50, the nail 10,
    // 20, 30, 40 becomes 0, 10, 20, 30, 40, 50, which pairs as (0,10), (20,30), (40,50). The nail
    // 0, 20, 30, 40 loses its first element and becomes (20,30), (40,50). Either end adds or drops
    // exactly one element, so an even count stays even.
    size_t first = 0;
    if (nail[0].m_height != rmin)
        removed.push_back(lower);
    else
        first = 1;
    size_t last = n;
    if (nail[n - 1].m_height == rmax)
        last = n - 1;
    for (size_t k = first; k < last; ++k)
        removed.push_back(nail[k]);
    if (nail[n - 1].m_height != rmax)
        removed.push_back(upper);
    return !removed.empty();
}

// The point where radius r meets the nail line at distance y from the axis,
// and the 3d normal of a boundary there in (axial, grid radial, nail) order.
struct Reach
{
    bool m_reaches = false;
    float m_z = 0.0f;
    cadcam::qvTPoint3d<float> m_normal;
};

// Solves r² = y² + z² for the nail coordinate z, where r is the element's height plus the offset.
// The radial part of the normal is split along the two directions across the axis in the same
// proportion. For r = 5, y = 3 and a radial normal of 1 this gives z = 4 and a normal of (axial,
// 0.6, 0.8).
Reach ReachOf(const qvvSurfaceElement& element, float offset, float y)
{
    Reach reach;
    const double r = static_cast<double>(element.m_height) + static_cast<double>(offset);
    const double yy = static_cast<double>(y);
    // Written as a negation so that a NaN radius is rejected too. Passing the test means r is
    // positive and larger than |y|, which keeps the root real and the divisions by r defined.
    if (!(r > kReachTolerance && r * r - kReachTolerance > yy * yy))
        return reach;
    // The factored form loses less precision than r² - y² when the circle barely reaches the nail.
    const double z = std::sqrt((r - yy) * (r + yy));
    const double nRadial = element.m_data.m_normalZ;
    reach.m_reaches = true;
    reach.m_z = static_cast<float>(z);
    reach.m_normal.Set(element.m_data.m_normalX, static_cast<float>(nRadial * yy / r),
                       static_cast<float>(nRadial * z / r));
    return reach;
}

// The revolved shape is symmetric about the plane through the axis, so the boundary at -z has the
// same normal as the one at z with its nail component reversed.
cadcam::qvTPoint3d<float> NailNegated(const cadcam::qvTPoint3d<float>& n)
{
    return cadcam::qvTPoint3d<float>(n.x, n.y, -n.z);
}

// Subtracts the revolved removed pairs from the nail at (first, second),
// whose line lies at distance y from the axis.
template <class TAdapter>
bool SubtractRemovedPairs(TAdapter& adapter, int32_t first, int32_t second, float y,
                          const qvvNailVector& removed, float offset)
{
    // Reach positions are measured from the axis, while the adapter takes positions relative to
    // its nail origin, so the origin is subtracted from both interval ends.
    const float o = adapter.GetNailOrigin();
    bool changed = false;
    for (size_t k = 0; k + 1 < removed.size(); k += 2)
    {
        const qvvSurfaceElement& e1 = removed[k];
        const qvvSurfaceElement& e2 = removed[k + 1];
        // The outer radius decides first: if it does not reach the nail, the inner one cannot
        // either and the whole ring misses the nail.
        const Reach outer = ReachOf(e2, offset, y);
        if (!outer.m_reaches)
            continue;
        const Reach inner = ReachOf(e1, offset, y);
        const qvvNailElementData d1 = DataOf(e1.m_data);
        const qvvNailElementData d2 = DataOf(e2.m_data);
        if (inner.m_reaches)
        {
            // A ring crossed on both sides gives two intervals. At y = 12, radii 13 and 20 reach 5
            // and 16, so 5 to 16 and -16 to -5 are cut; with a nail origin of -20 these are passed
            // as 25 to 36 and 4 to 15. The results are joined with |= so that the second cut is
            // still made when the first has already changed something.
            changed |= adapter.SubtractInterval(first, second, inner.m_z - o, outer.m_z - o,
                                                inner.m_normal, outer.m_normal, d1, d2);
            // On the mirrored side the outer radius comes first along the nail, so the normals and
            // data change places together with the positions.
            changed |= adapter.SubtractInterval(first, second, -outer.m_z - o, -inner.m_z - o,
                                                NailNegated(outer.m_normal),
                                                NailNegated(inner.m_normal), d2, d1);
        }
        else
        {
            // The annulus reaches below the nail's distance: one interval
            // across the axis plane.
            changed |=
                adapter.SubtractInterval(first, second, -outer.m_z - o, outer.m_z - o,
                                         NailNegated(outer.m_normal), outer.m_normal, d2, d2);
        }
    }
    return changed;
}

// The two grid axes of a radial view's adapter: which is axial, which radial.
struct PlainRadialAxes
{
    typedef qvvListSurfaceNailSetAdapter Adapter;
    static const qvVeskanVerifier::FieldCoordinateScaling& AxialFull(const Adapter& a)
    {
        return a.GetContainer().m_x;
    }
    static int32_t AxialCount(const Adapter& a) { return a.GetContainer().m_x.m_count; }
    // The first axis of this adapter is not interleaved, so its local index already is the field's
    // nail index.
    static int32_t AxialIndex(const Adapter&, int32_t local) { return local; }
    static int32_t RadialCount(const Adapter& a) { return a.GetContainer().m_y.m_count; }
    static float RadialCoordinate(const Adapter& a, int32_t local)
    {
        // The radial rows are interleaved: a local row has to be turned into its base index before
        // the base scaling gives the right distance from the axis.
        const qvvListSurfaceInterleavedScaling& rows = a.GetContainer().m_y;
        return Coordinate(rows.m_baseScaling, rows.ToBaseIndex(local));
    }
    static bool Subtract(Adapter& a, int32_t axial, int32_t radial, float y,
                         const qvvNailVector& removed, float offset)
    {
        return SubtractRemovedPairs(a, axial, radial, y, removed, offset);
    }
};

// The counterpart for the exchanged adapter, where the axial axis is the interleaved one. The base
// scaling is compared with the field, the loop runs over the local count, and ToBaseIndex links
// the two.
struct ExchangedRadialAxes
{
    typedef qvvListSurfaceNailSetAdapterExchanged Adapter;
    static const qvVeskanVerifier::FieldCoordinateScaling& AxialFull(const Adapter& a)
    {
        return a.GetContainer().m_x.m_baseScaling;
    }
    static int32_t AxialCount(const Adapter& a) { return a.GetContainer().m_x.m_count; }
    static int32_t AxialIndex(const Adapter& a, int32_t local)
    {
        return a.GetContainer().m_x.ToBaseIndex(local);
    }
    static int32_t RadialCount(const Adapter& a) { return a.GetContainer().m_y.m_count; }
    static float RadialCoordinate(const Adapter& a, int32_t local)
    {
        return Coordinate(a.GetContainer().m_y, local);
    }
    static bool Subtract(Adapter& a, int32_t axial, int32_t radial, float y,
                         const qvvNailVector& removed, float offset)
    {
        return SubtractRemovedPairs(a, axial, radial, y, removed, offset);
    }
};

template <class TAxes>
bool SubtractRadialView(const qvvDexelField2d& field, typename TAxes::Adapter& adapter)
{
    const qvvDexelField1d& axialField = field.GetFieldX();
    // Checked before the first cut, so a mismatch leaves the adapter untouched.
    if (!SameScaling(TAxes::AxialFull(adapter), axialField.GetScaling()))
        throw misc::qvException(0, kScalingMismatchText, nullptr);

    const float rmin = axialField.GetRangeMinimum();
    const float rmax = axialField.GetRangeMaximum();
    const float offset = axialField.GetOffset();
    const int32_t axialCount = TAxes::AxialCount(adapter);
    const int32_t radialCount = TAxes::RadialCount(adapter);
    bool changed = false;
    qvvParallelLoopErrors errors;

#pragma omp parallel reduction(|| : changed)
    {
        // One buffer per thread, kept across iterations to save allocations. It must stay inside
        // the parallel region, since InvertNail rewrites it for every axial position.
        qvvNailVector removed;
#pragma omp for schedule(dynamic, 1)
        for (int32_t a = 0; a < axialCount; ++a)
        {
            // An exception must not leave an OpenMP loop body, so the work runs inside errors.Run.
            // A return in the lambda ends this axial position only and acts like a continue.
            errors.Run(
                [&]()
                {
                    const qvvSurfaceElementList* nail =
                        axialField.GetNail(TAxes::AxialIndex(adapter, a));
                    // The gaps depend on the axial position alone, so they are computed once here
                    // and then applied to all radial positions.
                    if (!InvertNail(*nail, rmin, rmax, removed))
                        return;
                    bool cellChanged = false;
                    for (int32_t i = 0; i < radialCount; ++i)
                        cellChanged |= TAxes::Subtract(
                            adapter, a, i, TAxes::RadialCoordinate(adapter, i), removed, offset);
                    if (cellChanged)
                        changed = true;
                });
        }
    }
    // Must come after the parallel region. By then other nails may already have been cut, so a
    // caller that catches the error cannot assume an unchanged adapter.
    errors.Rethrow();
    return changed;
}

// ---------------------------------------------------------------------------
// Nails parallel to the axis

// A straight piece of the profile's boundary, (axial, radial) end points,
// with the normal and data of its first point.
struct ProfileSegment
{
    float m_x1 = 0.0f;
    float m_r1 = 0.0f;
    float m_x2 = 0.0f;
    float m_r2 = 0.0f;
    float m_nAxial = 0.0f;
    float m_nRadial = 0.0f;
    qvvNailElementData m_data;
};

// A place where the profile's outline meets the radius of a nail. It either opens a stretch to be
// removed or, with m_closes set, ends one.
struct Crossing
{
    float m_position = 0.0f;
    float m_nAxial = 0.0f;
    float m_nRadial = 0.0f;
    qvvNailElementData m_data;
    bool m_closes = false;
};

void AppendSegment(std::vector<ProfileSegment>& bin, const qvvCellBoundaryPoint& from, float x2,
                   float r2)
{
    // The segment takes its normal and data from its starting point alone, so the order in which a
    // caller passes the two ends matters for them.
    ProfileSegment s;
    s.m_x1 = from.m_x;
    s.m_r1 = from.m_y;
    s.m_x2 = x2;
    s.m_r2 = r2;
    s.m_nAxial = from.m_nX;
    s.m_nRadial = from.m_nY;
    s.m_data = DataOf(from.m_data);
    bin.push_back(s);
}

typedef qvvDexelFieldEdgeExtractor2d<const qvvDexelField1d, const qvvDexelField1d> Extractor;

void FillBin(const Extractor& extractor, const qvvDexelField1d& axialField,
             const qvvDexelField1d& radialField, int32_t c, float cellDiagonal,
             Extractor::PointDeque& points, std::vector<ProfileSegment>& bin)
{
    // Cell -1 lies before the first axial nail, so outline that runs between the margin and the
    // first nail is picked up as well.
    for (int32_t i = -1; i < axialField.GetCount(); ++i)
    {
        extractor.ExtractCellEdges(axialField, radialField, i, c, points);
        qvvCellBoundaryPoint p;
        qvvCellBoundaryPoint q;
        // Popping until the deque is empty also leaves it ready for the next cell.
        while (Extractor::PopEdge(points, p, q))
        {
            cadcam::qvTPoint2d<float> meeting;
            bool meet = false;
            bool inside = false;
            // An edge carries a normal at both ends. If their tangent lines meet, the edge is
            // replaced by two segments that share the meeting point, which restores a corner that
            // a straight line from p to q would cut off. Each half keeps the normal of its own
            // end.
            IntersectLines2d(p, q, meeting, meet, inside, kCornerNormalLimit, cellDiagonal);
            if (!meet)
            {
                AppendSegment(bin, p, q.m_x, q.m_y);
                continue;
            }
            // Outside the cell's reach the meeting point is already the
            // midpoint of the two.
            AppendSegment(bin, p, meeting.x, meeting.y);
            AppendSegment(bin, q, meeting.x, meeting.y);
        }
    }
}

void CollectCrossings(const std::vector<ProfileSegment>& bin, float radius,
                      std::vector<Crossing>& crossings)
{
    for (const ProfileSegment& s : bin)
    {
        const float dr = s.m_r2 - s.m_r1;
        // A segment of nearly constant radius runs along the nail and has no single crossing; it
        // would also make the division by dr below blow up.
        if (!(std::fabs(dr) > kProfileTolerance))
            continue;
        const float low = std::min(s.m_r1, s.m_r2);
        const float high = std::max(s.m_r1, s.m_r2);
        // The slack at both ends keeps a radius that falls on a joint between two segments from
        // slipping through. Such a joint can then be reported by both segments.
        if (!(low - kProfileTolerance <= radius && radius <= high + kProfileTolerance))
            continue;
        const float dx = s.m_x2 - s.m_x1;
        Crossing c;
        // Linear interpolation along the segment: from (0, 10) to (4, 20), radius 15 is met at 0 +
        // 4 * 5 / 10 = 2.
        c.m_position = s.m_x1 + dx * (radius - s.m_r1) / dr;
        c.m_nAxial = s.m_nAxial;
        c.m_nRadial = s.m_nRadial;
        c.m_data = s.m_data;
        // Tells on which side of the segment the normal lies, seen along the nail. From (0, 10) to
        // (0, 20) a normal of (-1, 0) gives 10 * (0 + 10) = 100 and closes, while (1, 0) gives
        // -100 and opens. Swapping the end points flips dx and dr together and leaves the sign
        // alone, which matters because FillBin appends the second half of a corner in reverse.
        c.m_closes = dr * (dx * s.m_nRadial - dr * s.m_nAxial) >= 0.0f;
        crossings.push_back(c);
    }
}

// By position; positions chained within the tolerance form one group, which
// is ordered by the axial normal component. Sorting with the tolerance in the
// comparison itself would not be a strict weak order.
void SortCrossings(std::vector<Crossing>& crossings)
{
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.m_position < b.m_position; });
    size_t begin = 0;
    while (begin < crossings.size())
    {
        size_t end = begin + 1;
        while (end < crossings.size() &&
               crossings[end].m_position - crossings[end - 1].m_position <= kProfileTolerance)
            ++end;
        // At one position a closing crossing, whose normal points backwards, has to come before an
        // opening one. In the other order WalkNail would replace the pending start with the new
        // one and then close it at once, losing the stretch before this position.
        if (end - begin > 1)
            std::stable_sort(crossings.begin() + static_cast<ptrdiff_t>(begin),
                             crossings.begin() + static_cast<ptrdiff_t>(end),
                             [](const Crossing& a, const Crossing& b)
                             { return a.m_nAxial < b.m_nAxial; });
        begin = end;
    }
}

// The 3d normal of a boundary at the nail (y, z) in the adapter's order
// (row coordinate, column coordinate, axial).
cadcam::qvTPoint3d<float> ParallelNormal(const Crossing& c, float y, float z, float radius)
{
    // Splits the radial component over the two grid directions: y = 3, z = 4, radius 5 and a
    // radial normal of 1 give (0.6, 0.8, axial). The radius must not be zero; WalkNail checks that
    // before calling.
    return cadcam::qvTPoint3d<float>(c.m_nRadial * y / radius, c.m_nRadial * z / radius,
                                     c.m_nAxial);
}

// Cuts from the latest opening crossing to each closing one. The crossings have to be sorted and
// to end with a closing sentinel, otherwise a stretch still open at the end would not be cut.
bool WalkNail(qvvListSurfaceNailSetAdapterExchanged& adapter, int32_t row, int32_t column, float y,
              float z, float radius, const std::vector<Crossing>& crossings, const Crossing& start)
{
    const float o = adapter.GetNailOrigin();
    bool changed = false;
    // The walk begins as if a stretch were already open, so the space in front of the first
    // closing crossing is removed too.
    Crossing open = start;
    for (const Crossing& c : crossings)
    {
        if (!c.m_closes)
        {
            // Of several openings in a row the last one counts. A closing crossing does not reset
            // this value, so a duplicate closing at a joint just repeats nearly the same cut.
            open = c;
            continue;
        }
        // On the axis itself the radial direction is undefined, so these purely axial normals are
        // kept there.
        cadcam::qvTPoint3d<float> n0(0.0f, 0.0f, 1.0f);
        cadcam::qvTPoint3d<float> n1(0.0f, 0.0f, -1.0f);
        if (radius > kProfileTolerance)
        {
            n0 = ParallelNormal(open, y, z, radius);
            n1 = ParallelNormal(c, y, z, radius);
        }
        // The open or close decision comes from the side of the segment, and the stored normal can
        // disagree with it slightly. Clamping keeps the start normal from pointing backwards along
        // the nail and the end normal from pointing forwards.
        n0.z = std::max(n0.z, 0.0f);
        n1.z = std::min(n1.z, 0.0f);
        changed |= adapter.SubtractInterval(row, column, open.m_position - o, c.m_position - o, n0,
                                            n1, open.m_data, c.m_data);
    }
    return changed;
}

} // namespace

// For the adapter whose radial axis is interleaved. Throws qvException if the axial scalings
// differ.
bool SubtractInvertedRotational_From3d_YorZNails(const qvvDexelField2d& field,
                                                 qvvListSurfaceNailSetAdapter& adapter)
{
    return SubtractRadialView<PlainRadialAxes>(field, adapter);
}

// For the adapter whose axial axis is interleaved; the cutting itself is the same, with the index
// mapping supplied by the other axes type.
bool SubtractInvertedRotational_From3d_YorZNails(const qvvDexelField2d& field,
                                                 qvvListSurfaceNailSetAdapterExchanged& adapter)
{
    return SubtractRadialView<ExchangedRadialAxes>(field, adapter);
}

// Works in two passes: the first collects the outline segments of each radial cell, the second
// cuts the nails with them. The axial positions come from the outline itself, so here the axial
// scalings need not match.
bool SubtractInvertedRotational_From3d_XNails(const qvvDexelField2d& field,
                                              qvvListSurfaceNailSetAdapterExchanged& adapter)
{
    const qvvDexelField1d& axialField = field.GetFieldX();
    const qvvDexelField1d& radialField = field.GetFieldY();
    const qvVeskanVerifier::FieldCoordinateScaling& radial = radialField.GetScaling();
    const int32_t radialCount = radialField.GetCount();
    const float cellDiagonal =
        Extractor::CellDiagonal(axialField.GetScaling().m_step, radial.m_step);
    // Sized before the threads start, with one extra bin for cell -1. Cell c fills bin c + 1 and
    // no other, so the threads need no lock.
    std::vector<std::vector<ProfileSegment>> bins(static_cast<size_t>(radialCount) + 1);
    qvvParallelLoopErrors errors;

#pragma omp parallel
    {
        // Extractor and deque belong to one thread, because the deque is filled and emptied for
        // every cell.
        const Extractor extractor(&axialField, &radialField, nullptr, 0.0f);
        Extractor::PointDeque points;
#pragma omp for schedule(dynamic, 1)
        for (int32_t c = -1; c < radialCount; ++c)
        {
            errors.Run(
                [&]()
                {
                    FillBin(extractor, axialField, radialField, c, cellDiagonal, points,
                            bins[static_cast<size_t>(c + 1)]);
                });
        }
    }
    // A failure in the first pass has to surface here, before incomplete bins are used for
    // cutting.
    errors.Rethrow();

    const qvvListSurfaceInterleavedScaling& rows = adapter.GetContainer().m_x;
    const qvVeskanVerifier::FieldCoordinateScaling& columns = adapter.GetContainer().m_y;
    const float tolerance = kBinSearchShare * radial.m_step;
    // The nails of the radial field run along the axis, so its range gives the axial ends of the
    // walk. Starting ahead of the field lets the cut cover the strip before its first position.
    Crossing start;
    start.m_position = radialField.GetRangeMinimum() + radialField.GetOffset() -
                       kWalkStartSteps * axialField.GetScaling().m_step;
    start.m_nAxial = 1.0f;
    // Closes whatever is still open at the axial end of the field. A nail without crossings is
    // therefore cut from the start to here in one piece.
    Crossing sentinel;
    sentinel.m_position = radialField.GetRangeMaximum() + radialField.GetOffset();
    sentinel.m_nAxial = -1.0f;
    sentinel.m_closes = true;
    const int64_t binCount = static_cast<int64_t>(bins.size());
    bool changed = false;

#pragma omp parallel reduction(|| : changed)
    {
        std::vector<Crossing> crossings;
#pragma omp for schedule(dynamic, 1)
        for (int32_t r = 0; r < rows.m_count; ++r)
        {
            errors.Run(
                [&]()
                {
                    const float y = Coordinate(rows.m_baseScaling, rows.ToBaseIndex(r));
                    bool rowChanged = false;
                    for (int32_t j = 0; j < columns.m_count; ++j)
                    {
                        const float z = Coordinate(columns, j);
                        const float radius = std::hypot(y, z);
                        crossings.clear();
                        // A radius between radial nails k and k + 1 belongs to bin k + 1. Near a
                        // cell border the two lookups differ: with origin 0.25, step 0.5 and
                        // radius 1.26 the quotients are 2.12 and 1.92, giving bins 3 and 2.
                        // Widening to 64 bits before adding 1 rules out an overflow there.
                        const int64_t above =
                            int64_t(qvvFloorToIndex((radius + tolerance - radial.m_origin) /
                                                    radial.m_step)) +
                            1;
                        const int64_t below =
                            int64_t(qvvFloorToIndex((radius - tolerance - radial.m_origin) /
                                                    radial.m_step)) +
                            1;
                        // Radii beyond the field meet no profile bin.
                        if (above >= 0 && above < binCount)
                            CollectCrossings(bins[static_cast<size_t>(above)], radius, crossings);
                        // Skipped when both lookups name the same bin, as its segments would
                        // otherwise be collected twice.
                        if (below != above && below >= 0 && below < binCount)
                            CollectCrossings(bins[static_cast<size_t>(below)], radius, crossings);
                        SortCrossings(crossings);
                        // Added after sorting so that it stays last, even if a crossing lies at or
                        // slightly behind the end of the range.
                        crossings.push_back(sentinel);
                        rowChanged |= WalkNail(adapter, r, j, y, z, radius, crossings, start);
                    }
                    // Here changed is the thread's own copy; the reduction joins the copies when
                    // the region ends.
                    if (rowChanged)
                        changed = true;
                });
        }
    }
    errors.Rethrow();
    return changed;
}

} // namespace qvvConvertRotationalTo3d
} // namespace Verifier
