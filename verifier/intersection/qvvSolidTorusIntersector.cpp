/*
 * Cuts a height field with a tool that has a flat bottom disc and a rounded corner, a torus of
 * tube radius r around it. Each move is cut column by column, by one of three methods chosen by
 * its direction, and the tool at rest is stamped separately at the joints. The sweeps fill the
 * start and end side buffers with the y-sets they cover, and Stamp then fills just what neither
 * adjoining sweep covers. All z values refer to the centre of the tube, so the lowest point of the
 * tool lies r below them. An inclined move also leaves its sampled contour behind, which
 * ChangeOrientation uses again.
 */
#include "verifier/intersection/qvvSolidTorusIntersector.h"

#include "verifier/intersection/qvvBorderShapes.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Verifier
{

namespace
{

typedef SI::qvvSIExtendedInterval<float> Interval;
typedef SI::qvvPoint2f Point2;
typedef SI::qvvPoint3f Point3;

// A height and normal that are the same all along one column.
struct qvvColumnHeight
{
    float m_height;
    float m_normal[3];

    float Height(float, float) const { return m_height; }
    void Normal(float n[3]) const
    {
        n[0] = m_normal[0];
        n[1] = m_normal[1];
        n[2] = m_normal[2];
    }
};

// A set may have a hole, left by a complement for instance. Each piece is filled by itself so that
// the cells in the hole stay untouched.
template <class Evaluator>
void FillPieces(qvvHeightFieldView& view, int32_t column, float x, const Interval& set,
                Evaluator& evaluator, const qvvCellWindow& window)
{
    set.ForEachPiece([&](float a, float b)
                     { view.FillColumn(column, x, a, b, evaluator, window); });
}

} // namespace

// The base is built first, so its radius can be used here. A radius of 10 with a corner radius of
// 3 leaves a flat disc of radius 7; equal radii leave none, and the tool is a ball.
qvvSolidTorusIntersector::qvvSolidTorusIntersector(qvvFieldWorkpiece& workpiece,
                                                   const FieldInterleaving& interleaving,
                                                   float diameter, float cornerRadius, float third,
                                                   float distToTip)
    : qvvSolidJointIntersector(workpiece, interleaving, diameter, cornerRadius, third, distToTip),
      m_flatRadius(GetRadius() - cornerRadius), m_flatRadius2(m_flatRadius * m_flatRadius)
{
}

// Lifts both ends from the tool's bottom to the tube centre. With r = 3 a bottom at z = 5 becomes
// 8, and the cutting methods get back to 5 by subtracting r.
void qvvSolidTorusIntersector::AdjustMoveEnds(float start[3], float end[3])
{
    start[2] += GetCornerRadius();
    end[2] += GetCornerRadius();
}

// The base calls this only for moves with a horizontal part, so the last branch is left with moves
// purely along y. An inclined move goes to CutInclined whatever its direction in the plane.
void qvvSolidTorusIntersector::CutSweep(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    if (g.m_d[2] != 0.0f)
        CutInclined(view, g);
    else if (g.m_d[0] != 0.0f)
        CutHorizontal(view, g);
    else
        CutAlongY(view, g);
}

// Rebuilds the last move's end side after x and y have changed places. The buffer holds y-sets for
// each column of the old view, which mean nothing in the new one, so the shape is made again with
// both coordinates exchanged.
void qvvSolidTorusIntersector::ChangeOrientation(bool swapped, const qvvMoveGeometry& g)
{
    // A vertical move leaves no y-sets behind, only open or closed flags that are the same on both
    // sides, so they hold for either orientation.
    if (g.m_horizontalLength == 0.0f)
        return;
    const qvvHeightFieldView& view = GetView(swapped, AreNailGroupsEnabled());
    Buffer& endSide = m_buffers.PreviousEndSide();
    const Point2 end(g.m_end[1], g.m_end[0]);
    if (g.m_d[2] != 0.0f)
    {
        // m_contour still comes from the last inclined cut, so g has to be that same move. Only
        // the outline depends on the exchanged direction and is built anew.
        m_outline.Build(m_contour, g.m_ey, g.m_ex, GetRadius(), g.m_d[2] >= 0.0f ? 1.0f : -1.0f);
        const SI::qvvBordersTorusConnection border(end, Point2(g.m_d[1], g.m_d[0]), g.m_slope,
                                                   false, &m_outline);
        FillBuffer(view, endSide, border);
    }
    else
    {
        // An end side faces back along the move, hence the negated direction, as in CutHorizontal.
        const SI::qvvBordersLineSegment border(end, Point2(-g.m_ey, -g.m_ex), GetRadius());
        FillBuffer(view, endSide, border);
    }
}

// Finds the columns that the two end sides span together: 10 to 20 and 15 to 30 give 10 to 30. An
// empty side is left out, since its m_first would otherwise pull the range towards a column it
// does not cover.
void qvvSolidTorusIntersector::SweepColumns(const qvvHeightFieldView& view, int32_t& first,
                                            int32_t& last)
{
    const Buffer& a = m_buffers.StartSide();
    const Buffer& b = m_buffers.EndSide();
    first = std::min(a.m_first, b.m_first);
    last = std::max(LastColumn(a), LastColumn(b));
    if (a.m_count == 0)
        first = b.m_first, last = LastColumn(b);
    else if (b.m_count == 0)
        first = a.m_first, last = LastColumn(a);
    view.ClampColumns(first, last);
}

// Along y the height and normal depend on x alone, so each column is filled as one run of rows
// with a constant height.
void qvvSolidTorusIntersector::CutAlongY(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    const float R = GetRadius();
    const float r = GetCornerRadius();
    const float R0 = m_flatRadius;
    const float x0 = g.m_start[0];
    const bool forward = g.m_d[1] >= 0.0f;
    // q is the end with the smaller y and p the one with the larger, so the row range is ascending
    // for either direction.
    const float* q = forward ? g.m_start : g.m_end;
    const float* p = forward ? g.m_end : g.m_start;

    int32_t i0 = view.CeilColumn(x0 - R);
    int32_t e0 = view.FloorColumn(x0 + R);
    view.ClampColumns(i0, e0);

    CoverColumns(i0, e0);
    Buffer& startSide = m_buffers.StartSide();
    Buffer& endSide = m_buffers.EndSide();
    // Each end side is a half-line towards the other end. Moving from y = 0 to 50, the start side
    // is 0 and above and the end side 50 and below; the sweep is what they share. They are not cut
    // off at the far end, so a short move also keeps the joint stamps out of that direction.
    for (int32_t column = i0; column <= e0; ++column)
    {
        if (forward)
        {
            startSide.At(column).Set(g.m_start[1], FLT_MAX);
            endSide.At(column).Set(-FLT_MAX, g.m_end[1]);
        }
        else
        {
            startSide.At(column).Set(-FLT_MAX, g.m_start[1]);
            endSide.At(column).Set(g.m_end[1], FLT_MAX);
        }
    }

    qvvCellWindow window = qvvCellWindow::Unbounded(false);
    window.m_firstColumn = i0;
    window.m_lastColumn = e0;
    window.m_firstRow = view.CeilRow(q[1]);
    window.m_lastRow = view.FloorRow(p[1]);
    view.ClampRows(window.m_firstRow, window.m_lastRow);
    int32_t first = i0, last = e0;
    // Remembered because narrowing to groups can widen the rows beyond the move.
    const int32_t firstRow = window.m_firstRow, lastRow = window.m_lastRow;
    view.NarrowToGroups(window, first, last, g.m_start[2] - r);
    // The group window covers whole groups: keep the move's rows.
    window.m_firstRow = std::max(window.m_firstRow, firstRow);
    window.m_lastRow = std::min(window.m_lastRow, lastRow);

    // Left ring, right ring, then the flat columns between them.
    const int32_t leftLast = std::min(view.FloorColumn(x0 - R0), last);
    const int32_t rightFirst = std::max(view.CeilColumn(x0 + R0), first);
    // A column lying exactly on a rim belongs to a ring, not to the flat part. With x0 = 0, a
    // column step of 1, R = 10 and R0 = 7, the rings are -10 to -7 and 7 to 10, and the flat
    // columns -6 to 6.
    const int32_t flatFirst = std::max(leftLast + 1, first);
    const int32_t flatLast = std::min(rightFirst - 1, last);
    const auto ring = [&](int32_t from, int32_t to, float rim)
    {
        for (int32_t column = from; column <= to; ++column)
        {
            const float k = rim - view.ColumnX(column);
            // With r = 5 and k = 3 the tube reaches 4 below its centre. The minimum keeps rounding
            // at the outer edge from putting a negative number under the root.
            const float depth = std::sqrt(r * r - std::min(k * k, r * r));
            // The normal points from the surface to the tube's centre line and is not scaled to
            // unit length. At the outer edge depth is 0, and the lower limit keeps the normal from
            // becoming horizontal.
            qvvColumnHeight h{g.m_start[2] - depth, {k, 0.0f, std::max(depth, SI::kNormalMinZ)}};
            view.FillRows(column, view.ColumnX(column), window.m_firstRow, window.m_lastRow, h);
        }
    };
    ring(first, leftLast, x0 - R0);
    ring(rightFirst, last, x0 + R0);
    qvvColumnHeight flat{g.m_start[2] - r, {0.0f, 0.0f, 1.0f}};
    for (int32_t column = flatFirst; column <= flatLast; ++column)
        view.FillRows(column, view.ColumnX(column), window.m_firstRow, window.m_lastRow, flat);
}

void qvvSolidTorusIntersector::CutHorizontal(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    const float R = GetRadius();
    const float r = GetCornerRadius();
    const float R0 = m_flatRadius;
    const Point2 e(g.m_ex, g.m_ey);
    // The normal to the move is turned so that its y part is not negative: e = (-0.6, 0.8) gives
    // (0.8, 0.6). The minus band therefore lies on the side of smaller y.
    const Point2 n = g.m_ex >= 0.0f ? Point2(-g.m_ey, g.m_ex) : Point2(g.m_ey, -g.m_ex);
    // Only the outer half of each tube shapes the surface, as the inner half lies above the flat
    // disc. With R0 = 7 and r = 3 the band is centred at 8.5 with a half width of 1.5, so it runs
    // from 7 to 10.
    const float Rm = R0 + r / 2.0f;
    const Point2 s(g.m_start[0], g.m_start[1]);
    const Point2 d(g.m_d[0], g.m_d[1]);

    const Point2 minusStart(s.x - Rm * n.x, s.y - Rm * n.y);
    const Point2 plusStart(s.x + Rm * n.x, s.y + Rm * n.y);
    const SI::qvvBordersLineSegments minusBand(
        minusStart, Point2(minusStart.x + d.x, minusStart.y + d.y), e, r / 2.0f);
    const SI::qvvBordersLineSegments plusBand(
        plusStart, Point2(plusStart.x + d.x, plusStart.y + d.y), e, r / 2.0f);
    // With R0 = 0 the two tube bands meet on the move line, which often runs
    // through nails: the widened flat band keeps those.
    const SI::qvvBordersLineSegments flatBand(s, Point2(g.m_end[0], g.m_end[1]), e,
                                              R0 + SI::kTorusBandSeam);
    int32_t bands[3][2];
    view.GetColumnRange(minusBand.GetXRange(), bands[0][0], bands[0][1]);
    view.GetColumnRange(plusBand.GetXRange(), bands[1][0], bands[1][1]);
    view.GetColumnRange(flatBand.GetXRange(), bands[2][0], bands[2][1]);

    // These buffers serve twice: they bound the sweep below, and the base then hands them to the
    // stamps at the joints before and after this move.
    FillBuffer(view, m_buffers.StartSide(), SI::qvvBordersLineSegment(s, e, R));
    FillBuffer(view, m_buffers.EndSide(),
               SI::qvvBordersLineSegment(Point2(g.m_end[0], g.m_end[1]), Point2(-e.x, -e.y), R));

    int32_t first, last;
    SweepColumns(view, first, last);
    qvvCellWindow window = qvvCellWindow::Unbounded(false);
    window.m_firstColumn = first;
    window.m_lastColumn = last;
    view.GetStripRowRange(R, g.m_ex, g.m_ey, g.m_start, g.m_end, window.m_firstRow,
                          window.m_lastRow);
    view.NarrowToGroups(window, first, last, g.m_start[2] - r);

    const float midX = d.x / 2.0f, midY = d.y / 2.0f;
    qvvTubeHeight minusTube{s.x - R0 * n.x + midX,
                            s.y - R0 * n.y + midY,
                            g.m_start[2],
                            g.m_ex,
                            g.m_ey,
                            r,
                            r * r,
                            0.0f,
                            1.0f,
                            {0.0f, 0.0f, -1.0f},
                            0.0f,
                            0.0f,
                            0.0f};
    // The tubes differ only in where their centre line lies, R0 to either side of the move line.
    qvvTubeHeight plusTube = minusTube;
    plusTube.m_px = s.x + R0 * n.x + midX;
    plusTube.m_py = s.y + R0 * n.y + midY;
    qvvFlatHeight flat{g.m_start[2] - r};

    const Buffer& startSide = m_buffers.StartSide();
    const Buffer& endSide = m_buffers.EndSide();
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        // Starts with all y and is cut back by each end side that has a set for this column. A
        // side without one sets no limit here; the band still does.
        Interval u;
        u.SetWhole();
        if (startSide.Holds(column))
            u.Intersect(startSide.At(column));
        if (endSide.Holds(column))
            u.Intersect(endSide.At(column));
        for (int band = 0; band < 3; ++band)
        {
            // Skips a band that does not reach this column before its y range is asked for.
            if (column < bands[band][0] || column > bands[band][1])
                continue;
            const SI::qvvBordersLineSegments& border =
                band == 0 ? minusBand : (band == 1 ? plusBand : flatBand);
            Interval y(border.GetYRange(x));
            y.Intersect(u);
            float a, b;
            // False means that nothing of the band is left between the two ends in this column.
            if (!y.LowerPiece(a, b))
                continue;
            if (band == 2)
                view.FillColumn(column, x, a, b, flat, window);
            else
                view.FillColumn(column, x, a, b, band == 0 ? minusTube : plusTube, window);
        }
    }
}

// Cuts a sloping move. The curve along which the torus touches the swept surface is sampled first;
// the height profile and the outline of the curved ends are both built from it, so the sampling
// has to come before them.
void qvvSolidTorusIntersector::CutInclined(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    const float R = GetRadius();
    const float r = GetCornerRadius();
    const Point2 e(g.m_ex, g.m_ey);
    const Point2 s(g.m_start[0], g.m_start[1]);
    const Point2 end(g.m_end[0], g.m_end[1]);
    const Point2 d(g.m_d[0], g.m_d[1]);
    const SI::qvvBordersLineSegments band(s, end, e, R);

    // The sampling step follows the finer of the two grid steps, so a finer field gets a denser
    // contour.
    SI::qvvTorusContourSampler sampler;
    sampler.Init(m_flatRadius, r,
                 SI::kTorusContourCells * std::min(view.GetColumnStep(), view.GetRowStep()),
                 SI::kTorusContourAngle);
    sampler.Sample(m_contour, m_contourNormals,
                   SI::qvvContourPoint(g.m_horizontalLength, 0.0f, g.m_d[2]));
    m_profile.Build(m_contour, m_contourNormals, g.m_slope);
    m_outline.Build(m_contour, g.m_ex, g.m_ey, R, g.m_slope >= 0.0f ? 1.0f : -1.0f);
    qvvInclinedTorusHeight height{g.m_start[0], g.m_start[1], g.m_start[2], g.m_slope,
                                  g.m_ex,       g.m_ey,       &m_profile,   0,
                                  1.0f,         0.0f};
    {
        // Both ends use the same outline; the flag tells the start from the end.
        const SI::qvvBordersTorusConnection startBorder(s, d, g.m_slope, true, &m_outline);
        const SI::qvvBordersTorusConnection endBorder(end, d, g.m_slope, false, &m_outline);
        FillBuffer(view, m_buffers.StartSide(), startBorder);
        FillBuffer(view, m_buffers.EndSide(), endBorder);
    }

    int32_t first, last;
    SweepColumns(view, first, last);
    qvvCellWindow window = qvvCellWindow::Unbounded(false);
    window.m_firstColumn = first;
    window.m_lastColumn = last;
    view.GetStripRowRange(R, g.m_ex, g.m_ey, g.m_start, g.m_end, window.m_firstRow,
                          window.m_lastRow);
    // Groups are judged by the deepest point of the whole move: from z = 20 down to 5 with r = 3
    // that is 2.
    view.NarrowToGroups(window, first, last, g.LowerEnd()[2] - r);

    const Buffer& startSide = m_buffers.StartSide();
    const Buffer& endSide = m_buffers.EndSide();
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        Interval set;
        set.SetWhole();
        if (startSide.Holds(column))
            set = startSide.At(column);
        if (endSide.Holds(column))
            set.Intersect(endSide.At(column));
        // The end sides are curved here and can leave a column's set in more than one piece, so
        // FillPieces is used where CutHorizontal takes a single piece.
        set.Intersect(Interval(band.GetYRange(x)));
        FillPieces(view, column, x, set, height, window);
    }
}

// Cuts the tool at rest where neither neighbouring sweep reaches. If the last move ran up to y =
// 50 and the next goes straight on, their sides cover 50 and below and 50 and above, so nothing is
// left. If the next move turns back, both cover 50 and below, and the half disc beyond 50 is
// stamped.
void qvvSolidTorusIntersector::Stamp(qvvHeightFieldView& view, const float p[3],
                                     const Buffer& before, const Buffer& after)
{
    const float R = GetRadius();
    const float r = GetCornerRadius();
    const Point3 centre(p[0], p[1], p[2]);
    // Only the outlines in the plane are used: the inner circle bounds the flat disc, the outer
    // one the whole tool.
    const SI::qvvBordersSphere inner(centre, m_flatRadius, m_flatRadius2);
    const SI::qvvBordersSphere outer(centre, R, GetRadius2());
    int32_t first, last;
    const qvvCellWindow window =
        StampWindow(view, outer.GetXRange(), p, R, p[2] - r, before, after, first, last);

    qvvFlatHeight flat{p[2] - r};
    qvvTorusAtRestHeight torus{p[0], p[1], p[2], m_flatRadius, r, r * r, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        Interval w;
        w.SetWhole();
        // A buffer without a set for this column takes nothing away; columns ruled out by a closed
        // side are already gone from the window.
        if (before.Holds(column))
        {
            w = before.At(column);
            w.Complement();
        }
        if (after.Holds(column))
        {
            Interval notAfter(after.At(column));
            notAfter.Complement();
            w.Intersect(notAfter);
        }
        const Interval innerY(inner.GetYRange(x));
        Interval flatSet(innerY);
        flatSet.Intersect(w);
        FillPieces(view, column, x, flatSet, flat, window);

        // The ring is the outer circle without the inner one, usually two pieces. Through the
        // centre with R = 10 and R0 = 7 these are -10 to -7 and 7 to 10, measured from p.
        Interval ring(outer.GetYRange(x));
        Interval outsideInner(innerY);
        outsideInner.Complement();
        ring.Intersect(outsideInner);
        ring.Intersect(w);
        FillPieces(view, column, x, ring, torus, window);
    }
}

} // namespace Verifier
