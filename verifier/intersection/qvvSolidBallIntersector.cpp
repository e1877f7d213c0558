/*
 * Cuts what a moving ball sweeps out of a height field. The move ends are first raised to the
 * ball's centre, so all heights below count from the centre path. Each sweep lowers the nails
 * under the tube about that path and leaves, per column, the y borders of its two ends in the
 * start and end buffers. Stamp then takes such buffers for a joint and cuts the sphere just where
 * they leave it uncovered, so the buffers must be filled before the joint that reads them is
 * stamped.
 */
#include "verifier/intersection/qvvSolidBallIntersector.h"

#include "verifier/intersection/qvvBorderShapes.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvSIExtendedInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Verifier
{

namespace
{

typedef SI::qvvScalarInterval<float> Interval;
typedef SI::qvvSIExtendedInterval<float> ExtendedInterval;
typedef SI::qvvPoint2f Point2;
typedef SI::qvvPoint3f Point3;

// Lower side of a tube along the view's y axis at one column: its depth below
// the axis is constant, and so is its normal.
struct qvvColumnTubeHeight
{
    // A point of the axis, the axis's slope dz/dy, and the vertical distance from the axis down to
    // the surface.
    float m_lowY, m_lowZ, m_k, m_depth;
    float m_normal[3];

    float Height(float, float y) const { return m_lowZ + m_k * (y - m_lowY) - m_depth; }
    void Normal(float n[3]) const
    {
        n[0] = m_normal[0];
        n[1] = m_normal[1];
        n[2] = m_normal[2];
    }
};

} // namespace

qvvSolidBallIntersector::qvvSolidBallIntersector(qvvFieldWorkpiece& workpiece,
                                                 const FieldInterleaving& interleaving,
                                                 float diameter, float second, float third,
                                                 float distToTip)
    : qvvSolidJointIntersector(workpiece, interleaving, diameter, second, third, distToTip)
{
}

void qvvSolidBallIntersector::AdjustMoveEnds(float start[3], float end[3])
{
    // Both ends rise by the same radius, so the slope of the move is unchanged.
    start[2] += GetRadius();
    end[2] += GetRadius();
}

void qvvSolidBallIntersector::CutSweep(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    // CutTubeAlongY relies on x staying constant along the path, hence the exact test: the
    // slightest x component goes to CutTube.
    if (g.m_d[0] != 0.0f)
        CutTube(view, g);
    else
        CutTubeAlongY(view, g);
}

void qvvSolidBallIntersector::CutTube(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    const float r = GetRadius();
    const Point2 e(g.m_ex, g.m_ey);
    // Seen from above, the tube is a band reaching r to each side of the path, closed by the
    // half-ellipses of its two end planes.
    const SI::qvvBordersLineSegments strip(Point2(g.m_start[0], g.m_start[1]),
                                           Point2(g.m_end[0], g.m_end[1]), e, r);
    const Point3 v(g.m_unit[0], g.m_unit[1], g.m_unit[2]);
    const SI::qvvBordersHalfEllipse startCap(v, e, g.m_slope, g.m_sine, r,
                                             Point2(g.m_start[0], g.m_start[1]), true);
    const SI::qvvBordersHalfEllipse endCap(v, e, g.m_slope, g.m_sine, r,
                                           Point2(g.m_end[0], g.m_end[1]), false);
    // The caps go into the shared buffers rather than locals because a joint needs the same
    // borders again.
    Buffer& startSide = m_buffers.StartSide();
    Buffer& endSide = m_buffers.EndSide();
    FillBuffer(view, startSide, startCap);
    FillBuffer(view, endSide, endCap);

    int32_t s0, s1;
    view.GetColumnRange(strip.GetXRange(), s0, s1);
    int32_t first = std::min(s0, startSide.m_first);
    int32_t last = std::max(s1, startSide.m_first + startSide.m_count - 1);
    // An empty buffer's first column means nothing, so the range just computed from it is dropped
    // in favour of the strip's.
    if (startSide.m_count == 0)
        first = s0, last = s1;
    if (endSide.m_count > 0)
    {
        first = std::min(first, endSide.m_first);
        last = std::max(last, endSide.m_first + endSide.m_count - 1);
    }
    view.ClampColumns(first, last);
    qvvCellWindow window;
    window.m_firstColumn = first;
    window.m_lastColumn = last;
    view.GetStripRowRange(r, g.m_ex, g.m_ey, g.m_start, g.m_end, window.m_firstRow,
                          window.m_lastRow);
    // No point of the tube lies deeper than r below the lower centre, which makes this a valid
    // lower bound for the narrowing.
    view.NarrowToGroups(window, first, last, std::min(g.m_start[2], g.m_end[2]) - r);

    qvvTubeHeight tube{g.m_start[0], g.m_start[1],
                       g.m_start[2], g.m_ex,
                       g.m_ey,       r,
                       GetRadius2(), g.m_sine,
                       g.m_cosine,   {g.m_planeNormal[0], g.m_planeNormal[1], g.m_planeNormal[2]},
                       0.0f,         0.0f,
                       0.0f};
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        // At most one of the two caps has a gap (one keeps its inside), so
        // the scalar intersection is exact here.
        Interval set;
        // Starting from the whole line, each border narrows the set just in the columns it spans;
        // elsewhere it must not take part.
        set.SetWhole();
        if (column >= s0 && column <= s1)
            set.Intersect(strip.GetYRange(x));
        if (startSide.Holds(column))
            set.Intersect(startSide.At(column));
        if (endSide.Holds(column))
            set.Intersect(endSide.At(column));
        FillBothPieces(view, column, x, set, tube, window);
    }
}

void qvvSolidBallIntersector::CutTubeAlongY(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    const float r = GetRadius();
    const bool forward = g.m_d[1] >= 0.0f;
    // Ordered by y, not by height or time. Going backwards flips the slope: a move from y = 10 to
    // y = 0 that rises by 5 has slope 0.5 but k = -0.5.
    const float* low = forward ? g.m_start : g.m_end;
    const float* high = forward ? g.m_end : g.m_start;
    const float k = forward ? g.m_slope : -g.m_slope;
    const float c = k >= 0.0f ? 1.0f : -1.0f;
    // The end planes stand square to the path, so on a slope the bottom of the tube is shifted
    // along y by up to l, towards the rising side. With r = 5, sine 0.6 and k > 0, the shift is 3
    // at q = 0 and 2.4 at q = 3.
    const float l = std::fabs(r * g.m_sine);
    const float sx = g.m_start[0];
    int32_t first = view.CeilColumn(sx - r);
    int32_t last = view.FloorColumn(sx + r);
    view.ClampColumns(first, last);
    CoverColumns(first, last);
    Buffer& startSide = m_buffers.StartSide();
    Buffer& endSide = m_buffers.EndSide();
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        const float q = x - sx;
        // The clamp keeps rounding at the rim, where |q| is about r, from giving the root of a
        // negative number.
        const float X = std::sqrt(std::max(0.0f, 1.0f - q * q / GetRadius2()));
        const float Y = X * l;
        const float a = low[1] + c * Y;
        const float b = high[1] + c * Y;
        // Each border is open on the tube's side, so its complement in Stamp is the part beyond
        // that end. On a backward move the low end is where the move finishes, hence the exchange.
        Interval from, to;
        from.Set(a, FLT_MAX);
        to.Set(-FLT_MAX, b);
        startSide.At(column) = forward ? from : to;
        endSide.At(column) = forward ? to : from;
        qvvColumnTubeHeight tube;
        tube.m_lowY = low[1];
        tube.m_lowZ = low[2];
        tube.m_k = k;
        // The depth square to the axis is r X; dividing by the cosine makes it vertical. For r =
        // 5, q = 3 and cosine 0.8 that is 4 / 0.8 = 5.
        tube.m_depth = r * X / g.m_cosine;
        // The normal points from the surface up to the axis and is not scaled to unit length.
        const float rx = r * X;
        tube.m_normal[0] = rx * g.m_planeNormal[0] - q;
        tube.m_normal[1] = rx * g.m_planeNormal[1];
        tube.m_normal[2] = rx * g.m_planeNormal[2];
        view.FillRows(column, x, view.CeilRow(a), view.FloorRow(b), tube);
    }
}

// A column that a buffer does not hold is not restricted by it, so with two empty buffers the
// whole lower half of the sphere is cut.
void qvvSolidBallIntersector::Stamp(qvvHeightFieldView& view, const float centre[3],
                                    const Buffer& A, const Buffer& B)
{
    const float r = GetRadius();
    const SI::qvvBordersSphere disc(Point3(centre[0], centre[1], centre[2]), r, GetRadius2());
    int32_t first, last;
    const qvvCellWindow window =
        StampWindow(view, disc.GetXRange(), centre, r, centre[2] - r, A, B, first, last);

    // Height stores the normal of the point it was last asked for, so this object must stay
    // mutable and be shared by reference with the lambda.
    qvvSphereHeight sphere{centre[0], centre[1], centre[2], GetRadius2(), {0.0f, 0.0f, 1.0f}};
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        // Two complements may leave two gaps: the extended set keeps every
        // piece between them.
        ExtendedInterval set;
        set.SetWhole();
        if (A.Holds(column))
        {
            // A level move up y into a joint at y = 9, followed by a climb with r = 5 and sine
            // 0.6, gives the centre column A up to 9 and B from 12 on. The complements leave 9 to
            // 12, the gap under the bend. Had both moves been level, nothing but the border itself
            // could remain.
            ExtendedInterval notA(A.At(column));
            notA.Complement();
            set.Intersect(notA);
        }
        if (B.Holds(column))
        {
            ExtendedInterval notB(B.At(column));
            notB.Complement();
            set.Intersect(notB);
        }
        // The complements reach out to infinity; the disc bounds them before any piece is turned
        // into rows.
        set.Intersect(ExtendedInterval(disc.GetYRange(x)));
        set.ForEachPiece([&](float a, float b)
                         { view.FillColumn(column, x, a, b, sphere, window); });
    }
}

} // namespace Verifier
