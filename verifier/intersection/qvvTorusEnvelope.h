#pragma once

#include "verifier/intersection/qvvIntersectionTolerances.h"
#include "verifier/intersection/qvvTorusContour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// Heights of the bottom of a bull-nose tool: a flat disc of radius R0 at the
// tip and the lower half of a torus whose tube (radius r) runs on the circle
// of radius R0. All heights are in view space; z of a given point is the
// height of the tube's centre circle.
namespace Verifier
{

// Horizontal distance, as the move geometry computes it (0 for 0, 0).
inline float TorusHypot(float dx, float dy)
{
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    const float big = std::max(ax, ay), small = std::min(ax, ay);
    if (big == 0.0f)
        return 0.0f;
    const float q = small / big;
    return big * std::sqrt(1.0f + q * q);
}

// The tool bottom at rest.
struct qvvTorusAtRestHeight
{
    float m_cx, m_cy, m_cz;
    float m_r0;
    float m_r, m_r2;
    float m_dx, m_dy, m_rho, m_h;

    float Height(float x, float y)
    {
        m_dx = x - m_cx;
        m_dy = y - m_cy;
        m_rho = TorusHypot(m_dx, m_dy);
        const float t = m_rho - m_r0;
        if (t < 0.0f)
        {
            m_h = m_r;
            return m_cz - m_r;
        }
        if (t > m_r)
        {
            m_h = 0.0f;
            return m_cz;
        }
        m_h = std::sqrt(m_r2 - t * t);
        return m_cz - m_h;
    }
    // Towards the tube's centre circle; straight up on the axis, where the
    // direction is not defined (R0 = 0).
    void Normal(float n[3]) const
    {
        if (m_rho > 0.0f)
        {
            const float k = (m_r0 - m_rho) / m_rho;
            n[0] = k * m_dx;
            n[1] = k * m_dy;
        }
        else
        {
            n[0] = 0.0f;
            n[1] = 0.0f;
        }
        n[2] = std::max(m_h, SI::kNormalMinZ);
    }
};

// The lower envelope of the torus across an inclined move: pairs (lateral,
// height), laterals descending from the outer radius to 0, heights relative
// to the centre circle at the lateral's foot on the move line; one normal
// per pair (x along the move, y lateral, z up).
class qvvTorusEnvelopeProfile
{
public:
    typedef std::pair<float, float> Sample;

    // From the sampled contour (x along, y across, z below the centre
    // circle) of a move with slope s.
    void Build(const std::vector<SI::qvvContourPoint>& points,
               const std::vector<SI::qvvContourPoint>& normals, float slope)
    {
        m_samples.clear();
        m_normals = normals;
        if (points.empty())
            return;
        const bool ascending = points.back().y >= points.front().y;
        for (const SI::qvvContourPoint& p : points)
            m_samples.push_back(Sample(ascending ? -p.y : p.y, p.z - std::fabs(slope * p.x)));
        if (ascending)
            for (SI::qvvContourPoint& n : m_normals)
                n.y = -n.y;
    }

    // The segment (k, k + 1) for a lateral v >= 0: k + 1 is the first sample
    // whose lateral lies below v, kept within the profile.
    int32_t FindSegment(float v) const
    {
        const auto it = std::partition_point(m_samples.begin(), m_samples.end(),
                                             [v](const Sample& s) { return !(s.first < v); });
        const int32_t j = static_cast<int32_t>(it - m_samples.begin());
        const int32_t n = static_cast<int32_t>(m_samples.size());
        return std::max(0, std::min(j - 1, n - 2));
    }

    size_t Size() const { return m_samples.size(); }
    const Sample& At(size_t k) const { return m_samples[k]; }
    const SI::qvvContourPoint& NormalAt(size_t k) const { return m_normals[k]; }

private:
    std::vector<Sample> m_samples;
    std::vector<SI::qvvContourPoint> m_normals;
};

// The lower envelope of the torus swept along an inclined straight move.
struct qvvInclinedTorusHeight
{
    float m_sx, m_sy, m_sz;
    float m_slope;
    float m_ex, m_ey;
    const qvvTorusEnvelopeProfile* m_profile;
    int32_t m_k;
    float m_sigma;
    float m_t;

    float Height(float x, float y)
    {
        const float dx = x - m_sx, dy = y - m_sy;
        const float h = m_ex * dy - m_ey * dx;
        const float l = m_ex * dx + m_ey * dy;
        const qvvTorusEnvelopeProfile& p = *m_profile;
        if (p.Size() < 2)
        {
            m_k = -1;
            return SI::kNoHit;
        }
        m_sigma = h >= 0.0f ? 1.0f : -1.0f;
        m_k = p.FindSegment(std::fabs(h));
        const qvvTorusEnvelopeProfile::Sample& a = p.At(static_cast<size_t>(m_k));
        const qvvTorusEnvelopeProfile::Sample& b = p.At(static_cast<size_t>(m_k) + 1);
        const float span = m_sigma * b.first - m_sigma * a.first;
        const float t = span != 0.0f ? (h - m_sigma * a.first) / span : 0.0f;
        // Beyond the outermost sample the nearly vertical last segment would
        // run far below the tube: the profile ends there.
        m_t = std::min(std::max(t, 0.0f), 1.0f);
        return a.second + m_t * (b.second - a.second) + m_sz + m_slope * l;
    }
    void Normal(float n[3]) const
    {
        if (m_k < 0)
        {
            n[0] = 0.0f;
            n[1] = 0.0f;
            n[2] = 1.0f;
            return;
        }
        const SI::qvvContourPoint& a = m_profile->NormalAt(static_cast<size_t>(m_k));
        const SI::qvvContourPoint& b = m_profile->NormalAt(static_cast<size_t>(m_k) + 1);
        const float nx = (1.0f - m_t) * a.x + m_t * b.x;
        const float ny = m_sigma * ((1.0f - m_t) * a.y + m_t * b.y);
        const float nz = (1.0f - m_t) * a.z + m_t * b.z;
        n[0] = m_ex * nx - m_ey * ny;
        n[1] = m_ey * nx + m_ex * ny;
        n[2] = std::max(nz, SI::kNormalMinZ);
    }
};

} // namespace Verifier
