/*
 * Computes the silhouette curve of a torus moved along a direction and answers which outline edges
 * lie at a given x. The sampler evaluates a quarter of the curve by recursive halving, with a
 * normal for each point. The outline rotates such a quarter into place, mirrors it to a half turn
 * and splits the points into chains that run one way in x. Queries then need just a binary search
 * per chain, which works only because Build keeps the chains monotone and alternating in
 * direction.
 */
#include "verifier/intersection/qvvTorusContour.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace SI
{

namespace
{

const double kHalfPi = 1.5707963267948966;
const float kPiFloat = 3.1415927f;

float Distance2(const qvvContourPoint& a, const qvvContourPoint& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// ---------------------------------------------------------------- outline

void qvvContourOutline::Append(const qvvPoint2f& p)
{
    m_points.push_back(p);
    m_minX = std::min(m_minX, p.x);
    m_maxX = std::max(m_maxX, p.x);
}

// Closes the current chain when x turns round. Vertical edges never end a chain. With x values 0,
// 2, 5, 3 the turn shows at index 3: chain (0, 2) is stored and the next one starts at 2, so both
// share the turning point.
bool qvvContourOutline::CheckDirectionChange(const qvvPoint2f& prev, const qvvPoint2f& cur,
                                             int32_t& state, int32_t index, int32_t& chainStart)
{
    const float dx = cur.x - prev.x;
    if (dx == 0.0f)
        return false;
    const int32_t newState = dx > 0.0f ? 1 : -1;
    if (newState == state)
        return false;
    state = newState;
    if (index == 1)
    {
        // The first edge decides the first chain's direction.
        m_firstChainIncreasing = !m_firstChainIncreasing;
        return false;
    }
    m_chains.push_back(Chain(chainStart, index - 1));
    chainStart = index - 1;
    return true;
}

void qvvContourOutline::Build(const std::vector<qvvContourPoint>& halfContour, float cosA,
                              float sinA, float radius, float sign)
{
    m_points.clear();
    m_chains.clear();
    const float f = sign * radius;
    const auto rotate = [cosA, sinA](float x, float y)
    { return qvvPoint2f(cosA * x - sinA * y, sinA * x + cosA * y); };

    const qvvPoint2f p0(-sinA * f, cosA * f);
    // Expected direction of the first edge, from the rotation and the sign. If the sampled edge
    // disagrees, CheckDirectionChange flips it without closing a chain.
    int32_t state = cosA * sign >= 0.0f ? 1 : -1;
    m_firstChainIncreasing = (state == 1);
    m_minX = m_maxX = p0.x;
    int32_t chainStart = 0;
    m_points.push_back(p0);

    qvvPoint2f prev = p0;
    const auto visit = [&](const qvvPoint2f& c)
    {
        Append(c);
        CheckDirectionChange(prev, c, state, static_cast<int32_t>(m_points.size()) - 1, chainStart);
        prev = c;
    };
    // The first contour point is P0 (and, mirrored, Q); the last is visited
    // once, where the two halves meet.
    const int32_t n = static_cast<int32_t>(halfContour.size());
    for (int32_t i = 1; i < n; ++i)
        visit(rotate(halfContour[i].x, halfContour[i].y));
    // Walks back over the same points with y negated. Four input points give p0, three points, two
    // mirrored ones and -p0, seven in all. The counter is signed, so fewer than two points simply
    // skip both loops.
    for (int32_t i = n - 2; i >= 1; --i)
        visit(rotate(halfContour[i].x, -halfContour[i].y));
    visit(-p0);

    const int32_t last = static_cast<int32_t>(m_points.size()) - 1;
    // No turn follows the last chain, so it has to be stored here.
    if (chainStart < last)
        m_chains.push_back(Chain(chainStart, last));
}

void qvvContourOutline::CollectCrossingSegments(float x, std::vector<Edge>& edges) const
{
    edges.clear();
    if (m_points.empty())
        return;
    // An x slightly outside the outline is moved to its extreme point and still finds an edge.
    x = std::min(std::max(x, m_minX), m_maxX);
    bool increasing = m_firstChainIncreasing;
    for (const Chain& chain : m_chains)
    {
        const auto begin = m_points.begin() + chain.first;
        const auto end = m_points.begin() + chain.second + 1;
        const qvvPoint2f& first = *begin;
        const qvvPoint2f& last = m_points[static_cast<size_t>(chain.second)];
        const bool spans =
            increasing ? (first.x <= x && x <= last.x) : (first.x >= x && x >= last.x);
        if (spans)
        {
            // Finds the first point strictly beyond x. The chain's first point is not beyond it,
            // so it - 1 exists. For x values 0, 2, 5, a query at 2 gives the edge from 2 to 5; a
            // query at 5 runs to the end and gives the last point twice.
            const auto it =
                increasing ? std::upper_bound(begin, end, x,
                                              [](float v, const qvvPoint2f& p) { return v < p.x; })
                           : std::upper_bound(begin, end, x,
                                              [](float v, const qvvPoint2f& p) { return p.x < v; });
            if (it == end)
                edges.push_back(Edge(last, last));
            else
                edges.push_back(Edge(*(it - 1), *it));
        }
        increasing = !increasing;
    }
}

// ---------------------------------------------------------------- sampler

void qvvTorusContourSampler::Init(float a, float r, float distanceTolerance, float angleTolerance)
{
    m_a = a;
    m_r = r;
    m_distanceTolerance = distanceTolerance;
    m_angleTolerance = angleTolerance;
}

// Starts from the tube centre at angle phi and adds an offset of length m_r, split into an outward
// and a downward part. With m_a 10, m_r 2, direction (3, 0, 4) and phi 0, q is 5 and D is 11.6, so
// the point is (11.6, 0, -1.2). Its offset (1.6, 0, -1.2) is perpendicular to the direction, as a
// silhouette requires.
qvvContourPoint qvvTorusContourSampler::ContourPoint(float phi) const
{
    const float c = std::cos(phi);
    const float b = std::abs(m_d.x * c);
    const float q = std::sqrt(b * b + m_dz2);
    // A horizontal move at the top of the outline: the limit of the
    // inclined case, the outer rim.
    if (q == 0.0f)
        return qvvContourPoint(0.0f, -std::sin(phi) * (m_a + m_r), 0.0f);
    const float D = m_absDz * m_r / q + m_a;
    return qvvContourPoint(c * D, -std::sin(phi) * D, -b * m_r / q);
}

// A negative multiple of the gradient of the torus equation, so it points into the tube. It is not
// of unit length.
qvvContourPoint qvvTorusContourSampler::ContourNormal(const qvvContourPoint& p) const
{
    const float g = p.x * p.x + p.y * p.y + p.z * p.z - m_a * m_a - m_r * m_r;
    return qvvContourPoint(-p.x * g, -p.y * g, -(g + 2.0f * m_a * m_a) * p.z);
}

// Adds the points strictly between the two ends, in order of angle. The midpoint is stored even
// when no further split is needed. Halving stops once either the angle step or the distance is
// below its tolerance.
void qvvTorusContourSampler::Subdivide(float phiA, const qvvContourPoint& pa, float phiB,
                                       const qvvContourPoint& pb,
                                       std::vector<qvvContourPoint>& points,
                                       std::vector<qvvContourPoint>& normals) const
{
    const float phiM = (phiA + phiB) * 0.5f;
    // Single precision cannot split further: stop even with zero tolerances.
    if (phiM == phiA || phiM == phiB)
        return;
    const qvvContourPoint pm = ContourPoint(phiM);
    const float tolerance2 = m_distanceTolerance * m_distanceTolerance;
    if (std::abs(phiA - phiM) >= m_angleTolerance && !(Distance2(pa, pm) < tolerance2))
        Subdivide(phiA, pa, phiM, pm, points, normals);
    points.push_back(pm);
    normals.push_back(ContourNormal(pm));
    if (std::abs(phiM - phiB) >= m_angleTolerance && !(Distance2(pm, pb) < tolerance2))
        Subdivide(phiM, pm, phiB, pb, points, normals);
}

void qvvTorusContourSampler::Sample(std::vector<qvvContourPoint>& points,
                                    std::vector<qvvContourPoint>& normals, const qvvContourPoint& d)
{
    // ContourPoint reads these members, so they must be set before the first evaluation below.
    m_d = d;
    m_absDx = std::abs(d.x);
    m_absDz = std::abs(d.z);
    m_dx2 = d.x * d.x;
    m_dz2 = d.z * d.z;
    m_dzOverDx = d.x != 0.0f ? d.z / d.x : 0.0f;

    const float phi0 = d.z >= 0.0f ? static_cast<float>(-kHalfPi) : static_cast<float>(kHalfPi);
    const float phi1 = d.z >= 0.0f ? 0.0f : kPiFloat;
    const qvvContourPoint p0 = ContourPoint(phi0);
    const qvvContourPoint p1 = ContourPoint(phi1);

    points.clear();
    normals.clear();
    points.push_back(p0);
    normals.push_back(ContourNormal(p0));
    // The ends are added around this call, which keeps points and normals in step and in order. A
    // quarter turn halves to about 0.785, so an angle tolerance of 1 gives three points.
    Subdivide(phi0, p0, phi1, p1, points, normals);
    points.push_back(p1);
    normals.push_back(ContourNormal(p1));
}

} // namespace SI
} // namespace Verifier
