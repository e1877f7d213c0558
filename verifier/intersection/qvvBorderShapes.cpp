/*
 * Bounds flat shapes column by column: GetXRange gives the span of x a shape covers, and GetYRange
 * gives the y values it allows at one x. Where a shape has no border on one side of the column,
 * the interval runs out to kInfinity on that side, so a result can be a half line or the whole
 * column. Constructors work out slopes, signs and axis choices once, and the queries read them.
 * The half ellipse and the torus connection can also return an interval with a gap, or the outside
 * of their outline.
 */
#include "verifier/intersection/qvvBorderShapes.h"

#include "verifier/util/qvvDebugLog.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace SI
{

namespace
{

const float kInfinity = qvvScalarIntervalF::kLargest;

qvvScalarIntervalF MakeInterval(float a, float b)
{
    qvvScalarIntervalF s;
    s.Set(a, b);
    return s;
}

qvvScalarIntervalF Whole()
{
    qvvScalarIntervalF s;
    s.SetWhole();
    return s;
}

} // namespace

// ---------------------------------------------------------------- line segment

qvvBordersLineSegment::qvvBordersLineSegment(const qvvPoint2f& p, const qvvPoint2f& q,
                                             const qvvPoint2f& inner)
    : m_midpoint((p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f), m_normal(q.y - p.y, -(q.x - p.x))
{
    // The normal must point to the side of inner, since its y sign later decides between below and
    // above. For p (0,0), q (4,2), inner (0,3) the normal (2,-4) gives -12 and flips to (-2,4), so
    // the region lies above.
    if (m_normal.Dot(inner - p) < 0.0f)
        m_normal = -m_normal;
    m_vertical = (p.x == q.x);
    m_regionBelow = (m_normal.y <= 0.0f);
    m_xMin = std::min(p.x, q.x);
    m_xMax = std::max(p.x, q.x);
    if (!m_vertical)
        m_slope = (p.y - q.y) / (p.x - q.x);
}

qvvBordersLineSegment::qvvBordersLineSegment(const qvvPoint2f& centre, const qvvPoint2f& normal,
                                             float halfLength)
    : m_midpoint(centre), m_normal(normal)
{
    // The normal must have unit length, or the ends would not lie halfLength from the centre.
    const qvvPoint2f tangent(-normal.y, normal.x);
    const float x0 = centre.x - tangent.x * halfLength;
    const float x1 = centre.x + tangent.x * halfLength;
    m_vertical = (normal.y == 0.0f);
    m_regionBelow = (normal.y <= 0.0f);
    m_xMin = std::min(x0, x1);
    m_xMax = std::max(x0, x1);
    if (!m_vertical)
        m_slope = tangent.y / tangent.x;
}

qvvScalarIntervalF qvvBordersLineSegment::GetXRange() const
{
    return MakeInterval(m_xMin, m_xMax);
}

// Treats the segment as an endless line and returns the half column on the normal's side. x is not
// checked against GetXRange, and a vertical segment sets no bound.
qvvScalarIntervalF qvvBordersLineSegment::GetYRange(float x) const
{
    if (m_vertical)
        return Whole();
    const float y = (x - m_midpoint.x) * m_slope + m_midpoint.y;
    return m_regionBelow ? MakeInterval(-kInfinity, y) : MakeInterval(y, kInfinity);
}

// ---------------------------------------------------------------- strip

qvvBordersLineSegments::qvvBordersLineSegments(const qvvPoint2f& p, const qvvPoint2f& q,
                                               const qvvPoint2f& direction, float halfWidth)
    : m_direction(direction), m_p(p), m_q(q), m_halfWidth(halfWidth)
{
    // ux == 0 divides here; GetYRange never reads the results then.
    if (direction.x != 0.0f)
    {
        m_slope = direction.y / direction.x;
        m_halfHeight = std::abs(halfWidth / direction.x);
    }
}

qvvScalarIntervalF qvvBordersLineSegments::GetXRange() const
{
    // The square ends lean out sideways by this much. With direction (0.6, 0.8) and half width 3
    // it is 2.4. The direction must run from p to q, as its x sign tells which of them is on the
    // left.
    const float e = std::abs(m_direction.y) * m_halfWidth;
    return m_direction.x >= 0.0f ? MakeInterval(m_p.x - e, m_q.x + e)
                                 : MakeInterval(m_q.x - e, m_p.x + e);
}

qvvScalarIntervalF qvvBordersLineSegments::GetYRange(float x) const
{
    if (m_direction.x == 0.0f)
        return Whole();
    // Bounds by the two long sides alone, without cutting at the ends. For direction (0.6, 0.8)
    // and half width 3 the half height is 3 / 0.6 = 5.
    const float yc = (x - m_p.x) * m_slope + m_p.y;
    return MakeInterval(yc - m_halfHeight, yc + m_halfHeight);
}

// ---------------------------------------------------------------- disc

qvvBordersSphere::qvvBordersSphere(const qvvPoint3f& centre, float r, float r2)
    : m_centre(centre), m_r(r), m_r2(r2)
{
}

// ---------------------------------------------------------------- half disc

qvvBordersHalfSphere::qvvBordersHalfSphere(const qvvPoint3f& centre, float r, float r2,
                                           const qvvPoint2f& direction)
    : m_centre(centre), m_r(r), m_r2(r2), m_direction(direction)
{
}

qvvScalarIntervalF qvvBordersHalfSphere::GetXRange() const
{
    const float e = std::abs(m_direction.y) * m_r;
    return m_direction.x >= 0.0f ? MakeInterval(m_centre.x - e, m_centre.x + m_r)
                                 : MakeInterval(m_centre.x - m_r, m_centre.x + e);
}

qvvScalarIntervalF qvvBordersHalfSphere::GetYRange(float x) const
{
    const float u = x - m_centre.x;
    if (m_r2 < u * u)
        return qvvScalarIntervalF();
    const float k = std::sqrt(m_r2 - u * u);
    // A crossing of the circle is a bound if it lies on the half that the direction points to;
    // otherwise that side stays open. With r 5, direction (0,1) and u 3, k is 4, so the range runs
    // from -kInfinity to centre.y + 4.
    const float lower = u * m_direction.x - k * m_direction.y >= 0.0f ? m_centre.y - k : -kInfinity;
    const float upper = u * m_direction.x + k * m_direction.y >= 0.0f ? m_centre.y + k : kInfinity;
    return MakeInterval(lower, upper);
}

// ---------------------------------------------------------------- half ellipse

qvvBordersHalfEllipse::qvvBordersHalfEllipse(const qvvPoint3f& v, const qvvPoint2f& h, float a,
                                             float b, float R, const qvvPoint2f& C, bool isStart)
    : m_v(v), m_h(h), m_sigma(a >= 0.0f ? 1 : -1), m_centre(C), m_isStart(isStart),
      m_A(std::abs(b * R)), m_R(R)
{
    m_A2 = m_A * m_A;
    m_R2 = m_R * m_R;
    // Later divisions use the component of h belonging to the larger one of v, which keeps them
    // away from small divisors when h runs along v.
    m_alongY = std::abs(v.y) >= std::abs(v.x);
    // A move without horizontal extent has no cap to bound; t stays 0.
    if (m_alongY ? h.y != 0.0f : h.x != 0.0f)
        m_t = m_alongY ? h.x / -h.y : h.y / -h.x;
    m_t2 = m_t * m_t;
    // A cap bulging away from the tube adds its inside; one bulging into the tube cuts its inside
    // out. Sigma -1 at the start and +1 at the end are the bulging-out cases.
    m_keepInside = ((m_sigma == -1) == isStart);
    m_upwards = ((h.y >= 0.0f) == isStart);
    m_diameterHalfWidth = std::abs(R * h.y);
}

qvvScalarIntervalF qvvBordersHalfEllipse::GetXRange() const
{
    float p0 = 0.0f, q0 = 0.0f;
    if (!m_alongY)
        q0 = static_cast<float>(m_sigma) * std::sqrt(m_A2 + m_t2 * m_R2);
    else
    {
        const float s = m_t >= 0.0f ? static_cast<float>(-m_sigma) : static_cast<float>(m_sigma);
        p0 = s * std::sqrt(m_t2 * m_A2 + m_R2);
    }
    // X is the extreme point of the curved half; the other end of the range comes from the
    // diameter. For a centre at x 0, v along h = (0.6, 0.8), A 2, R 5 and sigma 1, X is about 4.18
    // and e is 4, giving -4 to 4.18.
    const float X = m_centre.x + m_h.y * p0 + m_h.x * q0;
    const float e = m_diameterHalfWidth;
    const float d = X - m_centre.x;
    if (std::abs(d) <= e)
        return MakeInterval(m_centre.x - e, m_centre.x + e);
    return d >= 0.0f ? MakeInterval(m_centre.x - e, X) : MakeInterval(X, m_centre.x + e);
}

bool qvvBordersHalfEllipse::IsOnTubeSide(float u) const
{
    if (m_alongY)
    {
        if (m_t == 0.0f)
            return std::abs(u) <= m_R;
        // Turns u into the position along h where the column meets the axis of the move, so its
        // sign tells the tube side for both axis choices.
        u = -u / m_t;
    }
    return (u >= 0.0f && m_isStart) || (u <= 0.0f && !m_isStart);
}

void qvvBordersHalfEllipse::SetHalfLine(float y, qvvScalarIntervalF& range) const
{
    if (m_upwards)
        range.Set(y, kInfinity);
    else
        range.Set(-kInfinity, y);
}

void qvvBordersHalfEllipse::GetYRangeFlat(float u, qvvScalarIntervalF& range) const
{
    float w = u;
    if (!m_alongY)
    {
        if (m_t == 0.0f)
            return;
        // Solves 0 = u + t * p for the place where the column meets the diameter, which is all
        // that is left of the ellipse when A is 0.
        w = -u / m_t;
    }
    if (std::abs(w) > m_R)
        return;
    SetHalfLine(m_centre.y - m_h.x * w, range);
}

void qvvBordersHalfEllipse::GetYRangeCurved(float u, qvvScalarIntervalF& range) const
{
    // Along y the roles of A and R exchange: the column is solved for q.
    const float major2 = m_alongY ? m_R2 : m_A2; // the axis not solved for
    const float solved2 = m_alongY ? m_A2 : m_R2;
    const float denominator = major2 + solved2 * m_t2;
    // Discriminant of the column put into p²/R² + q²/A² = 1. With h (1,0), t 0, A 2, R 5 and u
    // 1.2, D is 256 and the denominator 4, so p is -4 and 4.
    const float D = solved2 * (m_t2 * u * u * solved2 - denominator * (u * u - major2));
    if (D < 0.0f || denominator <= 0.0f)
        return;
    const float f = -m_t * u * solved2 / denominator;
    const float l = std::sqrt(D) / denominator;

    float y[2];
    bool counts[2];
    for (int i = 0; i < 2; ++i)
    {
        const float s = i == 0 ? f - l : f + l;
        // Local (p, q): p across the move, q along h.
        const float p = m_alongY ? u + m_t * s : s;
        const float q = m_alongY ? s : u + m_t * p;
        y[i] = m_centre.y - m_h.x * p + m_h.y * q;
        // The column is cut with the full ellipse, so crossings on the half opposite to sigma must
        // be dropped.
        counts[i] = static_cast<float>(m_sigma) * q >= 0.0f;
    }
    if (counts[0] && counts[1] && y[0] != y[1])
    {
        const float yLow = std::min(y[0], y[1]);
        const float yHigh = std::max(y[0], y[1]);
        if (m_keepInside)
            range.Set(yLow, yHigh);
        else
            range.SetWithGap(-kInfinity, yLow, yHigh, kInfinity);
        return;
    }
    // With one crossing on the arc, the column leaves through the diameter into the tube, hence a
    // half line. With none, the caller's range stays as it was.
    if (counts[0] || counts[1])
        SetHalfLine(counts[0] ? y[0] : y[1], range);
}

qvvScalarIntervalF qvvBordersHalfEllipse::GetYRange(float x) const
{
    const float s = m_alongY ? m_h.y : m_h.x;
    const float u = s != 0.0f ? (x - m_centre.x) / s : 0.0f;
    qvvScalarIntervalF range;
    // Must come before the curve is tried: both helpers leave the range alone on a miss, so this
    // is then the answer.
    if (IsOnTubeSide(u))
        range.SetWhole();
    // With A 0 and the move along y, D would be 0 even for u beyond R, and a miss would pass as a
    // hit.
    if (m_A == 0.0f)
        GetYRangeFlat(u, range);
    else
        GetYRangeCurved(u, range);
    return range;
}

// ---------------------------------------------------------------- torus connection

qvvBordersTorusConnection::qvvBordersTorusConnection(const qvvPoint2f& offset, const qvvPoint2f& d,
                                                     float slope, bool isStart,
                                                     const qvvContourOutline* outline)
    : m_offset(offset), m_outline(outline)
{
    m_complementWhenParityMatches = ((slope >= 0.0f) != isStart);
    m_facesPositiveX = ((d.x >= 0.0f) == isStart);
    m_facesNegativeX = ((d.x <= 0.0f) == isStart);
    m_parityCounts = ((d.y >= 0.0f) == (slope >= 0.0f));
}

qvvScalarIntervalF qvvBordersTorusConnection::GetXRange() const
{
    return MakeInterval(m_outline->GetMinX() + m_offset.x, m_outline->GetMaxX() + m_offset.x);
}

qvvExtendedIntervalF qvvBordersTorusConnection::GetYRange(float x) const
{
    const float xl = x - m_offset.x;
    // The lists are members reused between calls, so two calls on the same object must not
    // overlap.
    m_crossings.clear();
    m_edges.clear();
    m_outline->CollectCrossingSegments(xl, m_edges);
    for (const qvvContourOutline::Edge& e : m_edges)
    {
        const qvvPoint2f& a = e.first;
        const qvvPoint2f& b = e.second;
        // An edge upright in x has no slope to interpolate with, so its first end gives the
        // height.
        const float y = b.x == a.x ? a.y : a.y + (b.y - a.y) / (b.x - a.x) * (xl - a.x);
        m_crossings.push_back(y + m_offset.y);
    }

    qvvExtendedIntervalF range;
    const size_t n = m_crossings.size();
    if (n == 0)
    {
        if (qvvIsDebugLogOn())
            qvvDebugLogAlways("qvVerifierCore/src/qvvSIBordersTorusConnection", 73,
                              "No intersection in torus-connection where expected!");
    }
    else if (n == 1)
        range.Set(m_crossings[0], kInfinity);
    else
    {
        // Pairing crossings into inside and outside pieces needs them in rising order. An odd last
        // one opens upwards: 1, 4, 9 give 1 to 4 and 9 to kInfinity.
        std::sort(m_crossings.begin(), m_crossings.end());
        if (n == 2)
            range.Set(m_crossings[0], m_crossings[1]);
        else if (n == 3)
        {
            range.min = m_crossings[0];
            range.gapMin = m_crossings[1];
            range.gapMax = m_crossings[2];
            range.max = kInfinity;
        }
        else
            range.SetFromSortedValues(m_crossings.begin(), m_crossings.end());
    }

    const bool odd = m_parityCounts && (n % 2 == 1);
    // The range so far assumes the column starts outside at the bottom; this picks the other side
    // where needed. One crossing at 7 with both flags true turns 7 to kInfinity into everything
    // below 7.
    if (odd == m_complementWhenParityMatches)
        range.Complement();
    return range;
}

} // namespace SI
} // namespace Verifier
