#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Verifier
{
namespace SI
{

typedef cadcam::qvTPoint2d<float> qvvPoint2f;
typedef cadcam::qvTPoint3d<float> qvvContourPoint;

// The torus silhouette of an inclined move turned into the grid plane: one
// polyline from P0 over the front of the contour to -P0, split into chains
// that run alternately towards +x and -x.
class qvvContourOutline
{
public:
    typedef std::pair<int32_t, int32_t> Chain;
    typedef std::pair<qvvPoint2f, qvvPoint2f> Edge;

    // halfContour: the sampled contour in the move's frame (x along the move,
    // y across); (cosA, sinA) turns it into the grid plane; radius and sign
    // (of the move's rise) place its two ends.
    void Build(const std::vector<qvvContourPoint>& halfContour, float cosA, float sinA,
               float radius, float sign);

    // The edge of every chain that spans x (clamped into the outline's x
    // range); a chain whose last point lies at x gives the edge (last, last).
    void CollectCrossingSegments(float x, std::vector<Edge>& edges) const;

    const std::vector<qvvPoint2f>& GetPoints() const { return m_points; }
    const std::vector<Chain>& GetChains() const { return m_chains; }
    bool IsFirstChainIncreasing() const { return m_firstChainIncreasing; }
    float GetMinX() const { return m_minX; }
    float GetMaxX() const { return m_maxX; }

private:
    void Append(const qvvPoint2f& p);
    // Closes the running chain when the edge ending at point `index` turns
    // back in x; returns true when it did.
    bool CheckDirectionChange(const qvvPoint2f& prev, const qvvPoint2f& cur, int32_t& state,
                              int32_t index, int32_t& chainStart);

    std::vector<qvvPoint2f> m_points;
    std::vector<Chain> m_chains;
    bool m_firstChainIncreasing = true;
    float m_minX = 0.0f;
    float m_maxX = 0.0f;
};

// Samples the lower silhouette of a torus (tube circle of radius r at
// distance a from the axis) seen along a move d = (horizontal length, 0,
// rise): a quarter from the top of the outline to the move's axis, refined
// until the chords are shorter than the distance tolerance or the angle step
// falls below the angle tolerance.
class qvvTorusContourSampler
{
public:
    void Init(float a, float r, float distanceTolerance, float angleTolerance);
    void Sample(std::vector<qvvContourPoint>& points, std::vector<qvvContourPoint>& normals,
                const qvvContourPoint& d);

    qvvContourPoint ContourPoint(float phi) const;
    // The negated gradient of the torus' implicit equation (not normalised).
    qvvContourPoint ContourNormal(const qvvContourPoint& p) const;

private:
    void Subdivide(float phiA, const qvvContourPoint& pa, float phiB, const qvvContourPoint& pb,
                   std::vector<qvvContourPoint>& points,
                   std::vector<qvvContourPoint>& normals) const;

    float m_a = 0.0f;
    float m_r = 0.0f;
    qvvContourPoint m_d;
    float m_angleTolerance = 0.0f;
    float m_distanceTolerance = 0.0f;
    float m_absDx = 0.0f;
    float m_absDz = 0.0f;
    float m_dx2 = 0.0f;
    float m_dz2 = 0.0f;
    float m_dzOverDx = 0.0f;
};

} // namespace SI
} // namespace Verifier
