#include "verifier/intersection/qvvSolidBallIntersector.h"

#include "verifier/intersection/qvvBorders.h"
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

int32_t BufferCapacity(const qvvHeightFieldView& view, float diameter)
{
    const float step = std::min(view.GetColumnStep(), view.GetRowStep());
    return static_cast<int32_t>(diameter / step) + 3;
}

} // namespace

qvvSolidBallIntersector::qvvSolidBallIntersector(qvvFieldWorkpiece& workpiece,
                                                 const FieldInterleaving& interleaving,
                                                 float diameter, float second, float third,
                                                 float distToTip)
    : qvvSolidIntersector(workpiece, interleaving, diameter, second, third, distToTip)
{
    m_buffers.Allocate(BufferCapacity(GetViewByIndex(0), diameter));
}

void qvvSolidBallIntersector::AdjustMoveEnds(float start[3], float end[3])
{
    start[2] += GetRadius();
    end[2] += GetRadius();
}

void qvvSolidBallIntersector::CutMove(bool swapped, bool nailGroups, qvvMoveGeometry& g)
{
    qvvHeightFieldView& view = GetView(swapped, nailGroups);
    UseCurrentCutMarker();
    if (g.m_horizontalLength == 0.0f)
        ResetBuffersForVerticalMove(g);
    else if (g.m_d[0] != 0.0f)
        CutTube(view, g);
    else
        CutTubeAlongY(view, g);
    UsePreviousCutMarker();
    StampSphere(view, g.m_start, m_buffers.PreviousEndSide(), m_buffers.StartSide());
    m_buffers.Flip();
}

void qvvSolidBallIntersector::StampPendingEnd(bool nailGroups)
{
    m_buffers.StartSide().Reset();
    StampSphere(GetView(WasLastSwapped(), nailGroups), GetMoveGeometry().m_end,
                m_buffers.PreviousEndSide(), m_buffers.StartSide());
    m_buffers.ResetAll();
}

void qvvSolidBallIntersector::ResetBuffersForVerticalMove(const qvvMoveGeometry& g)
{
    Buffer& start = m_buffers.StartSide();
    Buffer& end = m_buffers.EndSide();
    start.Reset();
    end.Reset();
    start.m_openBefore = start.m_openAfter = g.m_d[2] >= 0.0f;
    end.m_openBefore = end.m_openAfter = g.m_d[2] < 0.0f;
}

template <class Border>
void qvvSolidBallIntersector::FillBorderBuffer(qvvHeightFieldView& view, Buffer& buffer,
                                               const Border& border)
{
    int32_t first, last;
    view.GetColumnRange(border.GetXRange(), first, last);
    buffer.m_first = first;
    buffer.m_count = last >= first ? last - first + 1 : 0;
    buffer.m_openBefore = border.FacesPositiveX();
    buffer.m_openAfter = border.FacesNegativeX();
    int32_t from = std::max(first, 0);
    int32_t to = std::min(last, view.GetColumnCount() - 1);
    if (to >= from && to - first + 1 > static_cast<int32_t>(buffer.m_columns.size()))
        buffer.m_columns.resize(static_cast<size_t>(to - first + 1));
    for (int32_t column = from; column <= to; ++column)
        buffer.At(column) = border.GetYRange(view.ColumnX(column));
}

void qvvSolidBallIntersector::CutTube(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    const float r = GetRadius();
    const Point2 e(g.m_ex, g.m_ey);
    const SI::qvvBordersLineSegments strip(Point2(g.m_start[0], g.m_start[1]),
                                           Point2(g.m_end[0], g.m_end[1]), e, r);
    const Point3 v(g.m_unit[0], g.m_unit[1], g.m_unit[2]);
    const SI::qvvBordersHalfEllipse startCap(v, e, g.m_slope, g.m_sine, r,
                                             Point2(g.m_start[0], g.m_start[1]), true);
    const SI::qvvBordersHalfEllipse endCap(v, e, g.m_slope, g.m_sine, r,
                                           Point2(g.m_end[0], g.m_end[1]), false);
    Buffer& startSide = m_buffers.StartSide();
    Buffer& endSide = m_buffers.EndSide();
    FillBorderBuffer(view, startSide, startCap);
    FillBorderBuffer(view, endSide, endCap);

    int32_t s0, s1;
    view.GetColumnRange(strip.GetXRange(), s0, s1);
    int32_t first = std::min(s0, startSide.m_first);
    int32_t last = std::max(s1, startSide.m_first + startSide.m_count - 1);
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
        set.SetWhole();
        if (column >= s0 && column <= s1)
            set.Intersect(strip.GetYRange(x));
        if (startSide.Holds(column))
            set.Intersect(startSide.At(column));
        if (endSide.Holds(column))
            set.Intersect(endSide.At(column));
        float a, b;
        if (set.LowerPiece(a, b))
            view.FillColumn(column, x, a, b, tube, window);
        if (set.UpperPiece(a, b))
            view.FillColumn(column, x, a, b, tube, window);
    }
}

void qvvSolidBallIntersector::CutTubeAlongY(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    const float r = GetRadius();
    const bool forward = g.m_d[1] >= 0.0f;
    const float* low = forward ? g.m_start : g.m_end;
    const float* high = forward ? g.m_end : g.m_start;
    const float k = forward ? g.m_slope : -g.m_slope;
    const float c = k >= 0.0f ? 1.0f : -1.0f;
    const float l = std::fabs(r * g.m_sine);
    const float sx = g.m_start[0];
    int32_t first = view.CeilColumn(sx - r);
    int32_t last = view.FloorColumn(sx + r);
    view.ClampColumns(first, last);
    Buffer& startSide = m_buffers.StartSide();
    Buffer& endSide = m_buffers.EndSide();
    for (Buffer* b : {&startSide, &endSide})
    {
        b->Reset();
        b->m_first = first;
        b->m_count = last >= first ? last - first + 1 : 0;
        if (b->m_count > static_cast<int32_t>(b->m_columns.size()))
            b->m_columns.resize(static_cast<size_t>(b->m_count));
    }
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        const float q = x - sx;
        const float X = std::sqrt(std::max(0.0f, 1.0f - q * q / GetRadius2()));
        const float Y = X * l;
        const float a = low[1] + c * Y;
        const float b = high[1] + c * Y;
        Interval from, to;
        from.Set(a, FLT_MAX);
        to.Set(-FLT_MAX, b);
        startSide.At(column) = forward ? from : to;
        endSide.At(column) = forward ? to : from;
        qvvColumnTubeHeight tube;
        tube.m_lowY = low[1];
        tube.m_lowZ = low[2];
        tube.m_k = k;
        tube.m_depth = r * X / g.m_cosine;
        const float rx = r * X;
        tube.m_normal[0] = rx * g.m_planeNormal[0] - q;
        tube.m_normal[1] = rx * g.m_planeNormal[1];
        tube.m_normal[2] = rx * g.m_planeNormal[2];
        view.FillRows(column, x, view.CeilRow(a), view.FloorRow(b), tube);
    }
}

void qvvSolidBallIntersector::StampSphere(qvvHeightFieldView& view, const float centre[3],
                                          const Buffer& A, const Buffer& B)
{
    const float r = GetRadius();
    const SI::qvvBordersSphere disc(Point3(centre[0], centre[1], centre[2]), r, GetRadius2());
    int32_t first, last;
    view.GetColumnRange(disc.GetXRange(), first, last);
    view.ClampColumns(first, last);
    for (const Buffer* b : {&A, &B})
    {
        if (!b->m_openBefore)
            first = std::max(first, b->m_first);
        if (!b->m_openAfter)
            last = std::min(last, b->m_first + b->m_count - 1);
    }
    qvvCellWindow window;
    window.m_firstColumn = first;
    window.m_lastColumn = last;
    window.m_firstRow = view.CeilRow(centre[1] - r);
    window.m_lastRow = view.FloorRow(centre[1] + r);
    view.NarrowToGroups(window, first, last, centre[2] - r);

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
        set.Intersect(ExtendedInterval(disc.GetYRange(x)));
        set.ForEachPiece([&](float a, float b)
                         { view.FillColumn(column, x, a, b, sphere, window); });
    }
}

} // namespace Verifier
