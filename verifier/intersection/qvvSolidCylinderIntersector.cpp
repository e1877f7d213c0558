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

// How many columns ahead a strip asks for its nails.
const int32_t kPrefetchColumns = 4;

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

// A plane z = (d - nx x - ny y) / nz. A level plane gives its height as it
// is: the quotient may round off it, and the joints rely on a level strip
// lying exactly at its move's height.
struct qvvPlaneHeight
{
    float m_n[3];
    float m_d;
    bool m_level;
    float m_z;

    float Height(float x, float y) const
    {
        return m_level ? m_z : (m_d - m_n[0] * x - m_n[1] * y) / m_n[2];
    }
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

// The rows of each column that the cut of a region lowers, computed exactly
// as that cut computes them: a joint may then leave out what an earlier
// region of the chain lowered, nail for nail.

// The flat disc.
class qvvDiscRows
{
public:
    qvvDiscRows(const qvvHeightFieldView& view, const float p[3], float r, float r2)
        : m_view(view), m_disc(Point3(p[0], p[1], p[2]), r, r2)
    {
        view.GetColumnRange(m_disc.GetXRange(), m_first, m_last);
        view.ClampColumns(m_first, m_last);
        m_firstRow = view.CeilRow(p[1] - r);
        m_lastRow = view.FloorRow(p[1] + r);
    }

    int32_t FirstColumn() const { return m_first; }
    int32_t LastColumn() const { return m_last; }
    int32_t FirstRow() const { return m_firstRow; }
    int32_t LastRow() const { return m_lastRow; }

    bool Rows(int32_t column, float x, int32_t& first, int32_t& last) const
    {
        if (column < m_first || column > m_last)
            return false;
        float a, b;
        if (!m_disc.GetYRange(x).LowerPiece(a, b))
            return false;
        first = std::max(m_view.CeilRow(a), m_firstRow);
        last = std::min(m_view.FloorRow(b), m_lastRow);
        m_view.ClampRows(first, last);
        return first <= last;
    }

private:
    const qvvHeightFieldView& m_view;
    SI::qvvBordersSphere m_disc;
    int32_t m_first, m_last, m_firstRow, m_lastRow;
};

// Corners of the rectangle a level move sweeps with the disc's diameter
// across it.
struct qvvRectangleCorners
{
    float m_p[4][3];

    qvvRectangleCorners(const qvvMoveGeometry& g, float r)
    {
        const float perp[3] = {
            r * (g.m_unit[1] * g.m_planeNormal[2] - g.m_unit[2] * g.m_planeNormal[1]),
            r * (g.m_unit[2] * g.m_planeNormal[0] - g.m_unit[0] * g.m_planeNormal[2]),
            r * (g.m_unit[0] * g.m_planeNormal[1] - g.m_unit[1] * g.m_planeNormal[0])};
        for (int i = 0; i < 3; ++i)
        {
            m_p[0][i] = g.m_start[i] + perp[i];
            m_p[1][i] = g.m_end[i] + perp[i];
            m_p[2][i] = g.m_end[i] - perp[i];
            m_p[3][i] = g.m_start[i] - perp[i];
        }
    }
    Point2 P2(int i) const { return Point2(m_p[i][0], m_p[i][1]); }
};

// The rectangle of a level move off the view's y axis.
class qvvRectangleRows
{
public:
    qvvRectangleRows(const qvvHeightFieldView& view, const qvvMoveGeometry& g, float r)
        : qvvRectangleRows(view, g, qvvRectangleCorners(g, r))
    {
    }

    int32_t FirstColumn() const { return m_first; }
    int32_t LastColumn() const { return m_last; }
    const qvvPlaneHeight& Plane() const { return m_plane; }

    bool Rows(int32_t column, float x, int32_t& first, int32_t& last) const
    {
        if (column < m_first || column > m_last)
            return false;
        Interval set = WholeLine();
        for (int i = 0; i < 4; ++i)
            if (column >= m_firstOf[i] && column <= m_lastOf[i])
                set.Intersect(m_sides[i].GetYRange(x));
        float a, b;
        if (set.min == -FLT_MAX || set.max == FLT_MAX || !set.LowerPiece(a, b))
            return false;
        first = std::max(m_view.CeilRow(a), m_window.m_firstRow);
        last = std::min(m_view.FloorRow(b), m_window.m_lastRow);
        m_view.ClampRows(first, last);
        return first <= last;
    }

private:
    qvvRectangleRows(const qvvHeightFieldView& view, const qvvMoveGeometry& g,
                     const qvvRectangleCorners& c)
        : m_view(view),
          m_window(g.m_window), m_sides{SI::qvvBordersLineSegment(c.P2(0), c.P2(1), c.P2(2)),
                                        SI::qvvBordersLineSegment(c.P2(1), c.P2(2), c.P2(3)),
                                        SI::qvvBordersLineSegment(c.P2(2), c.P2(3), c.P2(0)),
                                        SI::qvvBordersLineSegment(c.P2(3), c.P2(0), c.P2(1))}
    {
        const float u[3] = {c.m_p[1][0] - c.m_p[0][0], c.m_p[1][1] - c.m_p[0][1],
                            c.m_p[1][2] - c.m_p[0][2]};
        const float v[3] = {c.m_p[2][0] - c.m_p[0][0], c.m_p[2][1] - c.m_p[0][1],
                            c.m_p[2][2] - c.m_p[0][2]};
        m_plane.m_n[0] = u[1] * v[2] - u[2] * v[1];
        m_plane.m_n[1] = u[2] * v[0] - u[0] * v[2];
        m_plane.m_n[2] = u[0] * v[1] - u[1] * v[0];
        if (m_plane.m_n[2] == 0.0f)
        {
            // Degenerate: nothing is cut.
            m_first = 0;
            m_last = -1;
            return;
        }
        if (m_plane.m_n[2] < 0.0f)
            for (float& k : m_plane.m_n)
                k = -k;
        m_plane.m_d = m_plane.m_n[0] * c.m_p[0][0] + m_plane.m_n[1] * c.m_p[0][1] +
                      m_plane.m_n[2] * c.m_p[0][2];
        m_plane.m_level = m_plane.m_n[0] == 0.0f && m_plane.m_n[1] == 0.0f;
        m_plane.m_z = c.m_p[0][2];

        m_first = INT32_MAX;
        m_last = INT32_MIN;
        for (int i = 0; i < 4; ++i)
        {
            view.GetColumnRange(m_sides[i].GetXRange(), m_firstOf[i], m_lastOf[i]);
            m_first = std::min(m_first, m_firstOf[i]);
            m_last = std::max(m_last, m_lastOf[i]);
        }
        view.ClampColumns(m_first, m_last);
        m_first = std::max(m_first, m_window.m_firstColumn);
        m_last = std::min(m_last, m_window.m_lastColumn);
    }

    const qvvHeightFieldView& m_view;
    qvvCellWindow m_window;
    SI::qvvBordersLineSegment m_sides[4];
    int32_t m_firstOf[4] = {0, 0, 0, 0};
    int32_t m_lastOf[4] = {-1, -1, -1, -1};
    int32_t m_first = 0;
    int32_t m_last = -1;
    qvvPlaneHeight m_plane{{0.0f, 0.0f, 1.0f}, 0.0f, false, 0.0f};
};

// The strip of a move along the view's y axis: in each column the rows from
// the start disc's rim to the end disc's rim on the side the strip's lowest
// surface comes from.
class qvvStripAlongYRows
{
public:
    qvvStripAlongYRows(const qvvHeightFieldView& view, const qvvMoveGeometry& g, float r, float r2)
        : m_view(view), m_r2(r2), m_sx(g.m_start[0])
    {
        const bool forward = g.m_d[1] >= 0.0f;
        const float* low = forward ? g.m_start : g.m_end;
        const float* high = forward ? g.m_end : g.m_start;
        m_y0 = low[1];
        m_z0 = low[2];
        m_y1 = high[1];
        m_k = forward ? g.m_slope : -g.m_slope;
        m_sigma = forward ? (m_k >= 0.0f ? 1.0f : -1.0f) : (m_k > 0.0f ? 1.0f : -1.0f);
        m_first = view.CeilColumn(m_sx - r);
        m_last = view.FloorColumn(m_sx + r);
        view.ClampColumns(m_first, m_last);
    }

    int32_t FirstColumn() const { return m_first; }
    int32_t LastColumn() const { return m_last; }
    float Z0() const { return m_z0; }
    float K() const { return m_k; }

    // The column's offset q from the axis, half chord w, the y v where its
    // rows start (the heights count from there) and the rows, not clamped.
    void Span(float x, float& q, float& w, float& v, int32_t& first, int32_t& last) const
    {
        q = x - m_sx;
        w = std::sqrt(std::max(0.0f, m_r2 - q * q));
        v = m_y0 + m_sigma * w;
        first = m_view.CeilRow(v);
        last = m_view.FloorRow(m_y1 + m_sigma * w);
    }

private:
    const qvvHeightFieldView& m_view;
    float m_r2, m_sx;
    float m_y0 = 0.0f, m_z0 = 0.0f, m_y1 = 0.0f, m_k = 0.0f, m_sigma = 1.0f;
    int32_t m_first = 0, m_last = -1;
};

// A move with a horizontal part and no rise: its strip lies at its height.
bool IsLevelStrip(const qvvMoveGeometry& g)
{
    return g.m_d[2] == 0.0f && g.m_horizontalLength != 0.0f;
}

bool SamePoint(const float a[3], const float b[3])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Row spans of one column with rows taken out; each removal adds at most one
// span.
struct qvvRowSpans
{
    static const int kMost = 4;
    int32_t m_from[kMost];
    int32_t m_to[kMost];
    int m_count = 0;

    qvvRowSpans(int32_t from, int32_t to) : m_count(1)
    {
        m_from[0] = from;
        m_to[0] = to;
    }
    // Full: the rows stay (cutting them again is harmless).
    void Remove(int32_t from, int32_t to)
    {
        if (m_count == kMost)
            return;
        int32_t f[kMost] = {0, 0, 0, 0}, t[kMost] = {0, 0, 0, 0};
        int n = 0;
        for (int i = 0; i < m_count; ++i)
        {
            if (to < m_from[i] || from > m_to[i])
            {
                f[n] = m_from[i];
                t[n++] = m_to[i];
                continue;
            }
            if (m_from[i] < from)
            {
                f[n] = m_from[i];
                t[n++] = from - 1;
            }
            if (to < m_to[i])
            {
                f[n] = to + 1;
                t[n++] = m_to[i];
            }
        }
        for (int i = 0; i < kMost; ++i)
        {
            m_from[i] = f[i];
            m_to[i] = t[i];
        }
        m_count = n;
    }
};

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
    // Room for the columns of a disc, so that no move allocates.
    const qvvHeightFieldView& view = GetViewByIndex(0);
    const float step = std::min(view.GetColumnStep(), view.GetRowStep());
    const size_t columns = static_cast<size_t>(diameter / step) + 3;
    for (RowRecord* record :
         {&m_stripAtStart, &m_stripAtEnd, &m_disc, &m_lastStripAtEnd, &m_lastDisc})
    {
        record->m_from.resize(columns);
        record->m_to.resize(columns);
    }
}

void qvvSolidCylinderIntersector::RowRecord::Open(const qvvHeightFieldView& view, const float p[3],
                                                  float r)
{
    int32_t last;
    m_first = view.CeilColumn(p[0] - r);
    last = view.FloorColumn(p[0] + r);
    view.ClampColumns(m_first, last);
    m_count = std::max(last - m_first + 1, 0);
    if (static_cast<size_t>(m_count) > m_from.size())
    {
        m_from.resize(static_cast<size_t>(m_count));
        m_to.resize(static_cast<size_t>(m_count));
    }
    std::fill(m_from.begin(), m_from.begin() + m_count, 0);
    std::fill(m_to.begin(), m_to.begin() + m_count, -1);
}

void qvvSolidCylinderIntersector::CutMove(bool swapped, bool nailGroups, qvvMoveGeometry& g)
{
    const int32_t viewIndex = (swapped ? 1 : 0) + (nailGroups ? 2 : 0);
    qvvHeightFieldView& view = GetView(swapped, nailGroups);
    const bool level = IsLevelStrip(g);
    m_stripAtStart.Clear();
    m_stripAtEnd.Clear();
    if (level)
    {
        m_stripAtStart.Open(view, g.m_start, GetRadius());
        m_stripAtEnd.Open(view, g.m_end, GetRadius());
    }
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
    m_disc.Clear();
    if (g.m_d[2] >= 0.0f && (m_endDiscPending || !HasPendingMove()))
    {
        // A flat bottom lowers a nail to the least height of the tip over the
        // stretch of the path within R of it, so at a joint P of level moves
        // the start disc is the end disc of the move before, at the same
        // height. Its rows that lie in this move's level strip (just cut),
        // in the level strip of the move before (which ends at P) or in that
        // move's start disc (cut in full or itself so) were lowered to P's
        // height already: the records hold the rows those cuts lowered, in
        // the same view. LowerNail only lowers, so cutting them again would
        // change no height, marker or record: leaving them out gives the
        // nails of the full disc. A view change, a rising or descending
        // neighbour and a broken chain cut it all.
        const bool follows = HasPendingMove() && m_lastView == viewIndex &&
                             m_lastStripAtEnd.m_count > 0 && SamePoint(m_lastEnd, g.m_start);
        const RowRecord* lowered[3] = {level ? &m_stripAtStart : nullptr,
                                       follows ? &m_lastStripAtEnd : nullptr,
                                       follows && m_lastDisc.m_count > 0 ? &m_lastDisc : nullptr};
        CutDisc(view, g.m_start, lowered, &m_disc);
    }
    m_endDiscPending = g.m_d[2] <= 0.0f;
    std::swap(m_lastStripAtEnd, m_stripAtEnd);
    std::swap(m_lastDisc, m_disc);
    m_lastView = viewIndex;
    std::copy(g.m_end, g.m_end + 3, m_lastEnd);
}

// Once per chain: the end disc is cut in full.
void qvvSolidCylinderIntersector::StampPendingEnd(bool nailGroups)
{
    if (!m_endDiscPending)
        return;
    const qvvMoveGeometry& g = GetMoveGeometry();
    CutDisc(GetView(WasLastSwapped(), nailGroups), g.m_end);
}

void qvvSolidCylinderIntersector::CutDisc(qvvHeightFieldView& view, const float p[3],
                                          const RowRecord* const lowered[3], RowRecord* record)
{
    const float r = GetRadius();
    const qvvDiscRows disc(view, p, r, GetRadius2());
    int32_t first = disc.FirstColumn();
    int32_t last = disc.LastColumn();
    if (record != nullptr)
        record->Open(view, p, r);
    qvvCellWindow window;
    window.m_firstColumn = first;
    window.m_lastColumn = last;
    window.m_firstRow = disc.FirstRow();
    window.m_lastRow = disc.LastRow();
    view.NarrowToGroups(window, first, last, p[2]);

    qvvFlatHeight flat{p[2]};
    for (int32_t column = first; column <= last; ++column)
    {
        const float x = view.ColumnX(column);
        int32_t a, b;
        if (!disc.Rows(column, x, a, b))
            continue;
        if (record != nullptr)
            record->Set(column, a, b);
        qvvRowSpans spans(std::max(a, window.m_firstRow), std::min(b, window.m_lastRow));
        for (int i = 0; i < 3 && lowered != nullptr && spans.m_count > 0; ++i)
            if (lowered[i] != nullptr && lowered[i]->Get(column, a, b))
                spans.Remove(a, b);
        for (int i = 0; i < spans.m_count; ++i)
            view.FillRows(column, x, spans.m_from[i], spans.m_to[i], flat);
    }
}

void qvvSolidCylinderIntersector::CutHorizontalStrip(qvvHeightFieldView& view,
                                                     const qvvMoveGeometry& g)
{
    const qvvRectangleRows rectangle(view, g, GetRadius());
    qvvPlaneHeight plane = rectangle.Plane();
    auto prefetch = [&view, &rectangle](int32_t column)
    {
        int32_t a, b;
        if (rectangle.Rows(column, view.ColumnX(column), a, b))
            view.PrefetchRows(column, a, b);
    };
    for (int32_t k = 0; k < kPrefetchColumns; ++k)
        prefetch(rectangle.FirstColumn() + k);
    for (int32_t column = rectangle.FirstColumn(); column <= rectangle.LastColumn(); ++column)
    {
        prefetch(column + kPrefetchColumns);
        const float x = view.ColumnX(column);
        int32_t a, b;
        if (!rectangle.Rows(column, x, a, b))
            continue;
        RecordStripRows(column, a, b);
        view.FillRows(column, x, a, b, plane);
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
    const qvvStripAlongYRows strip(view, g, GetRadius(), GetRadius2());
    const float absSine = std::fabs(g.m_sine);
    auto prefetch = [&view, &strip](int32_t column)
    {
        if (column > strip.LastColumn())
            return;
        float q, w, v;
        int32_t a, b;
        strip.Span(view.ColumnX(column), q, w, v, a, b);
        view.PrefetchRows(column, a, b);
    };
    for (int32_t k = 0; k < kPrefetchColumns; ++k)
        prefetch(strip.FirstColumn() + k);
    for (int32_t column = strip.FirstColumn(); column <= strip.LastColumn(); ++column)
    {
        prefetch(column + kPrefetchColumns);
        const float x = view.ColumnX(column);
        float q, w;
        qvvColumnSlopeHeight line;
        int32_t a, b;
        strip.Span(x, q, w, line.m_v, a, b);
        view.ClampRows(a, b);
        RecordStripRows(column, a, b);
        line.m_z0 = strip.Z0();
        line.m_k = strip.K();
        float l[3];
        RimLocalNormal(q, w, g.m_sine, l);
        line.m_normal[0] = l[0];
        line.m_normal[1] = -l[2] * absSine * line.m_k;
        line.m_normal[2] = l[2] * g.m_cosine;
        view.FillRows(column, x, a, b, line);
    }
}

} // namespace Verifier
