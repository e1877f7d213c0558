#include "verifier/intersection/qvvSolidCylinderIntersector.h"

#include "verifier/intersection/qvvBorderShapes.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Verifier
{

namespace
{

typedef SI::qvvScalarInterval<float> Interval;
typedef SI::qvvPoint2f Point2;
typedef SI::qvvPoint3f Point3;

// Local normal of a rim point at offset c (across) and depth m, shared by the
// inclined strip and the strip along y.
void RimLocalNormal(float c, float m, float sine, float n[3])
{
    if (c == 0.0f || sine == 0.0f)
    {
        n[0] = 0.0f;
        n[1] = 0.0f;
        n[2] = 1.0f;
        return;
    }
    n[0] = c < 0.0f ? 1.0f : -1.0f;
    n[1] = 0.0f;
    n[2] = m / (2.0f * std::fabs(c * sine));
}

// A plane z = (d - nx x - ny y) / nz.
struct qvvPlaneHeight
{
    float m_n[3];
    float m_d;

    float Height(float x, float y) const { return (m_d - m_n[0] * x - m_n[1] * y) / m_n[2]; }
    void Normal(float n[3]) const
    {
        n[0] = m_n[0];
        n[1] = m_n[1];
        n[2] = m_n[2];
    }
};

// A line of constant slope k along y from (v, z0), one normal per column.
struct qvvColumnSlopeHeight
{
    float m_v, m_z0, m_k;
    float m_normal[3];

    float Height(float, float y) const { return m_z0 + m_k * (y - m_v); }
    void Normal(float n[3]) const
    {
        n[0] = m_normal[0];
        n[1] = m_normal[1];
        n[2] = m_normal[2];
    }
};

Interval WholeLine()
{
    Interval i;
    i.SetWhole();
    return i;
}

} // namespace

float qvvSweptRimHeight::Height(float x, float y)
{
    const float dx = x - m_sx;
    const float dy = y - m_sy;
    const float a = m_ex * dx + m_ey * dy;
    m_ox = dx - m_ex * a;
    m_oy = dy - m_ey * a;
    const float f = std::fmin(m_ox * m_ox + m_oy * m_oy, m_r2);
    m_m = m_r * std::sqrt(1.0f - f / m_r2);
    return m_sz + (a * static_cast<float>(m_sign) - m_m) * m_slope;
}

void qvvSweptRimHeight::Normal(float n[3]) const
{
    const float c = m_ey * m_ox - m_ex * m_oy;
    float l[3];
    RimLocalNormal(c, m_m, m_sine, l);
    const float e = l[1] * m_cosine - m_sine * l[2];
    n[0] = m_ey * l[0] + m_ex * e;
    n[1] = m_ey * e - m_ex * l[0];
    n[2] = m_sine * l[1] + m_cosine * l[2];
}

qvvSolidCylinderIntersector::qvvSolidCylinderIntersector(qvvFieldWorkpiece& workpiece,
                                                         const FieldInterleaving& interleaving,
                                                         float diameter, float second, float height,
                                                         float distToTip)
    : qvvSolidIntersector(workpiece, interleaving, diameter, second, height, distToTip)
{
}

void qvvSolidCylinderIntersector::CutMove(bool swapped, bool nailGroups, qvvMoveGeometry& g)
{
    qvvHeightFieldView& view = GetView(swapped, nailGroups);
    UseCurrentCutMarker();
    if (g.m_horizontalLength != 0.0f)
    {
        if (g.m_d[0] == 0.0f)
            CutStripAlongY(view, g);
        else if (g.m_d[2] == 0.0f)
            CutHorizontalStrip(view, g);
        else
            CutInclinedStrip(view, g);
    }
    UsePreviousCutMarker();
    if (g.m_d[2] >= 0.0f && (m_endDiscPending || !HasPendingMove()))
        CutDisc(view, g.m_start[0], g.m_start[1], g.m_start[2]);
    m_endDiscPending = g.m_d[2] <= 0.0f;
}

void qvvSolidCylinderIntersector::StampPendingEnd(bool nailGroups)
{
    if (!m_endDiscPending)
        return;
    const qvvMoveGeometry& g = GetMoveGeometry();
    CutDisc(GetView(WasLastSwapped(), nailGroups), g.m_end[0], g.m_end[1], g.m_end[2]);
}

void qvvSolidCylinderIntersector::CutDisc(qvvHeightFieldView& view, float cx, float cy, float z)
{
    const float r = GetRadius();
    const SI::qvvBordersSphere disc(Point3(cx, cy, z), r, GetRadius2());
    int32_t first, last;
    view.GetColumnRange(disc.GetXRange(), first, last);
    view.ClampColumns(first, last);
    qvvCellWindow window;
    window.m_firstColumn = first;
    window.m_lastColumn = last;
    window.m_firstRow = view.CeilRow(cy - r);
    window.m_lastRow = view.FloorRow(cy + r);
    view.NarrowToGroups(window, first, last, z);
    qvvFlatHeight flat{z};
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        const Interval set = disc.GetYRange(x);
        float a, b;
        if (set.LowerPiece(a, b))
            view.FillColumn(column, x, a, b, flat, window);
    }
}

void qvvSolidCylinderIntersector::CutHorizontalStrip(qvvHeightFieldView& view,
                                                     const qvvMoveGeometry& g)
{
    const float r = GetRadius();
    // unit x normal of the move plane; level, so the plane normal is +z.
    const float perp[3] = {
        r * (g.m_unit[1] * g.m_planeNormal[2] - g.m_unit[2] * g.m_planeNormal[1]),
        r * (g.m_unit[2] * g.m_planeNormal[0] - g.m_unit[0] * g.m_planeNormal[2]),
        r * (g.m_unit[0] * g.m_planeNormal[1] - g.m_unit[1] * g.m_planeNormal[0])};
    float p[4][3];
    for (int i = 0; i < 3; ++i)
    {
        p[0][i] = g.m_start[i] + perp[i];
        p[1][i] = g.m_end[i] + perp[i];
        p[2][i] = g.m_end[i] - perp[i];
        p[3][i] = g.m_start[i] - perp[i];
    }
    const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    qvvPlaneHeight plane;
    plane.m_n[0] = u[1] * v[2] - u[2] * v[1];
    plane.m_n[1] = u[2] * v[0] - u[0] * v[2];
    plane.m_n[2] = u[0] * v[1] - u[1] * v[0];
    if (plane.m_n[2] == 0.0f)
        return;
    if (plane.m_n[2] < 0.0f)
        for (float& c : plane.m_n)
            c = -c;
    plane.m_d = plane.m_n[0] * p[0][0] + plane.m_n[1] * p[0][1] + plane.m_n[2] * p[0][2];

    auto P2 = [&p](int i) { return Point2(p[i][0], p[i][1]); };
    const SI::qvvBordersLineSegment sides[4] = {SI::qvvBordersLineSegment(P2(0), P2(1), P2(2)),
                                                SI::qvvBordersLineSegment(P2(1), P2(2), P2(3)),
                                                SI::qvvBordersLineSegment(P2(2), P2(3), P2(0)),
                                                SI::qvvBordersLineSegment(P2(3), P2(0), P2(1))};
    int32_t firstOf[4], lastOf[4];
    int32_t first = INT32_MAX, last = INT32_MIN;
    for (int i = 0; i < 4; ++i)
    {
        view.GetColumnRange(sides[i].GetXRange(), firstOf[i], lastOf[i]);
        first = std::min(first, firstOf[i]);
        last = std::max(last, lastOf[i]);
    }
    view.ClampColumns(first, last);
    first = std::max(first, g.m_window.m_firstColumn);
    last = std::min(last, g.m_window.m_lastColumn);
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        Interval set = WholeLine();
        for (int i = 0; i < 4; ++i)
            if (column >= firstOf[i] && column <= lastOf[i])
                set.Intersect(sides[i].GetYRange(x));
        float a, b;
        if (set.min == -FLT_MAX || set.max == FLT_MAX || !set.LowerPiece(a, b))
            continue;
        view.FillColumn(column, x, a, b, plane, g.m_window);
    }
}

void qvvSolidCylinderIntersector::CutInclinedStrip(qvvHeightFieldView& view,
                                                   const qvvMoveGeometry& g)
{
    const float r = GetRadius();
    const float* lower = g.LowerEnd();
    const float* upper = g.HigherEnd();
    const float sign = g.m_slope >= 0.0f ? 1.0f : -1.0f;
    const Point2 direction(sign * g.m_ex, sign * g.m_ey);
    const SI::qvvBordersLineSegments strip(Point2(g.m_start[0], g.m_start[1]),
                                           Point2(g.m_end[0], g.m_end[1]), Point2(g.m_ex, g.m_ey),
                                           r);
    const SI::qvvBordersHalfSphere A(Point3(lower[0], lower[1], lower[2]), r, GetRadius2(),
                                     direction);
    const SI::qvvBordersHalfSphere B(Point3(upper[0], upper[1], upper[2]), r, GetRadius2(),
                                     direction);
    int32_t s0, s1, a0, a1, b0, b1;
    view.GetColumnRange(strip.GetXRange(), s0, s1);
    view.GetColumnRange(A.GetXRange(), a0, a1);
    view.GetColumnRange(B.GetXRange(), b0, b1);
    int32_t first, last;
    if (lower[0] >= upper[0])
    {
        first = std::min(s0, b0);
        last = s1;
    }
    else
    {
        first = s0;
        last = std::max(s1, b1);
    }
    view.ClampColumns(first, last);
    qvvCellWindow window;
    window.m_firstColumn = first;
    window.m_lastColumn = last;
    view.GetStripRowRange(r, g.m_ex, g.m_ey, g.m_start, g.m_end, window.m_firstRow,
                          window.m_lastRow);
    view.NarrowToGroups(window, first, last, std::min(g.m_start[2], g.m_end[2]));

    qvvSweptRimHeight rim{g.m_start[0],
                          g.m_start[1],
                          g.m_start[2],
                          g.m_ex,
                          g.m_ey,
                          r,
                          GetRadius2(),
                          std::fabs(g.m_slope),
                          g.m_d[2] >= 0.0f ? 1 : -1,
                          g.m_sine,
                          g.m_cosine,
                          0.0f,
                          0.0f,
                          0.0f};
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        Interval set = WholeLine();
        if (column >= s0 && column <= s1)
            set = strip.GetYRange(x);
        if (column >= a0 && column <= a1)
        {
            Interval notA = A.GetYRange(x);
            notA.Complement();
            set.Intersect(notA);
        }
        if (column >= b0 && column <= b1)
            set.Intersect(B.GetYRange(x));
        FillBothPieces(view, column, x, set, rim, window);
    }
}

void qvvSolidCylinderIntersector::CutStripAlongY(qvvHeightFieldView& view, const qvvMoveGeometry& g)
{
    const float r = GetRadius();
    const bool forward = g.m_d[1] >= 0.0f;
    const float* low = forward ? g.m_start : g.m_end;
    const float* high = forward ? g.m_end : g.m_start;
    const float y0 = low[1];
    const float z0 = low[2];
    const float y1 = high[1];
    const float k = forward ? g.m_slope : -g.m_slope;
    const float sigma = forward ? (k >= 0.0f ? 1.0f : -1.0f) : (k > 0.0f ? 1.0f : -1.0f);
    const float sx = g.m_start[0];
    int32_t first = view.CeilColumn(sx - r);
    int32_t last = view.FloorColumn(sx + r);
    view.ClampColumns(first, last);
    const float absSine = std::fabs(g.m_sine);
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        const float q = x - sx;
        const float w = std::sqrt(std::max(0.0f, GetRadius2() - q * q));
        qvvColumnSlopeHeight line;
        line.m_v = y0 + sigma * w;
        line.m_z0 = z0;
        line.m_k = k;
        float l[3];
        RimLocalNormal(q, w, g.m_sine, l);
        line.m_normal[0] = l[0];
        line.m_normal[1] = -l[2] * absSine * k;
        line.m_normal[2] = l[2] * g.m_cosine;
        view.FillRows(column, x, view.CeilRow(line.m_v), view.FloorRow(y1 + sigma * w), line);
    }
}

} // namespace Verifier
