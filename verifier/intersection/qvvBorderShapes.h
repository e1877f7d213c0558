#pragma once

#include "verifier/intersection/qvvSIExtendedInterval.h"
#include "verifier/intersection/qvvScalarInterval.h"
#include "verifier/intersection/qvvTorusContour.h"

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"

#include <cmath>
#include <vector>

// Borders of the analytic 3-axis intersectors: 2d outlines in the plane of a
// view (x is the column coordinate, y runs along a column). A border tells
// over which x it is defined and which y-set of the column at x lies inside
// its region. Borders are locals of one cut, destroyed by their own type.
namespace Verifier
{
namespace SI
{

typedef cadcam::qvTPoint2d<float> qvvPoint2f;
typedef cadcam::qvTPoint3d<float> qvvPoint3f;

template <class I> class qvvBordersBase
{
public:
    typedef I Interval;

    // The x over which the border is defined.
    virtual qvvScalarInterval<float> GetXRange() const = 0;
    // The y-set of the region on the column at x.
    virtual I GetYRange(float x) const = 0;

protected:
    qvvBordersBase() = default;
    qvvBordersBase(const qvvBordersBase&) = default;
    qvvBordersBase& operator=(const qvvBordersBase&) = default;
    ~qvvBordersBase() = default;
};

// A border that closes a region at one end in x.
template <class I> class qvvBordersEndingBase : public qvvBordersBase<I>
{
public:
    // The region lies on the border's +x (-x) side; both may hold.
    virtual bool FacesPositiveX() const = 0;
    virtual bool FacesNegativeX() const = 0;

protected:
    qvvBordersEndingBase() = default;
    qvvBordersEndingBase(const qvvBordersEndingBase&) = default;
    qvvBordersEndingBase& operator=(const qvvBordersEndingBase&) = default;
    ~qvvBordersEndingBase() = default;
};

typedef qvvScalarInterval<float> qvvScalarIntervalF;
typedef qvvSIExtendedInterval<float> qvvExtendedIntervalF;

// A straight segment; the region is the half-plane on the normal's side.
class qvvBordersLineSegment final : public qvvBordersEndingBase<qvvScalarIntervalF>
{
public:
    // From p to q; inner is any point on the region's side.
    qvvBordersLineSegment(const qvvPoint2f& p, const qvvPoint2f& q, const qvvPoint2f& inner);
    // Centred at centre across the unit normal (pointing into the region).
    qvvBordersLineSegment(const qvvPoint2f& centre, const qvvPoint2f& normal, float halfLength);

    qvvScalarIntervalF GetXRange() const override;
    // A vertical segment gives the whole line.
    qvvScalarIntervalF GetYRange(float x) const override;
    bool FacesPositiveX() const override { return m_normal.x >= 0.0f; }
    bool FacesNegativeX() const override { return m_normal.x <= 0.0f; }

    const qvvPoint2f& GetNormal() const { return m_normal; }

private:
    qvvPoint2f m_midpoint;
    qvvPoint2f m_normal;
    bool m_vertical = false;
    bool m_regionBelow = false;
    float m_xMin = 0.0f;
    float m_xMax = 0.0f;
    float m_slope = 0.0f;
};

// A strip of half width w about the line through p along the unit direction,
// defined from p to q (widened by the slant of its ends).
class qvvBordersLineSegments final : public qvvBordersBase<qvvScalarIntervalF>
{
public:
    qvvBordersLineSegments(const qvvPoint2f& p, const qvvPoint2f& q, const qvvPoint2f& direction,
                           float halfWidth);

    qvvScalarIntervalF GetXRange() const override;
    // A strip along y gives the whole line.
    qvvScalarIntervalF GetYRange(float x) const override;

private:
    qvvPoint2f m_direction;
    qvvPoint2f m_p;
    qvvPoint2f m_q;
    float m_halfWidth = 0.0f;
    float m_slope = 0.0f;
    float m_halfHeight = 0.0f;
};

// A disc.
class qvvBordersSphere final : public qvvBordersBase<qvvScalarIntervalF>
{
public:
    // r2 is taken as given.
    qvvBordersSphere(const qvvPoint3f& centre, float r, float r2);

    // Inline: the discs of the flat mill ask once per column.
    qvvScalarIntervalF GetXRange() const override
    {
        qvvScalarIntervalF s;
        s.Set(m_centre.x - m_r, m_centre.x + m_r);
        return s;
    }
    qvvScalarIntervalF GetYRange(float x) const override
    {
        const float u = x - m_centre.x;
        const float s = u * u;
        qvvScalarIntervalF range;
        if (m_r2 < s)
            return range;
        const float k = std::sqrt(m_r2 - s);
        range.Set(m_centre.y - k, m_centre.y + k);
        return range;
    }

private:
    qvvPoint3f m_centre;
    float m_r = 0.0f;
    float m_r2 = 0.0f;
};

// The half of a disc on the side of a direction. A chord end behind the
// diameter line becomes infinity, so the back of the column is not limited.
class qvvBordersHalfSphere final : public qvvBordersEndingBase<qvvScalarIntervalF>
{
public:
    qvvBordersHalfSphere(const qvvPoint3f& centre, float r, float r2, const qvvPoint2f& direction);

    qvvScalarIntervalF GetXRange() const override;
    qvvScalarIntervalF GetYRange(float x) const override;
    bool FacesPositiveX() const override { return m_direction.x >= 0.0f; }
    bool FacesNegativeX() const override { return m_direction.x <= 0.0f; }

private:
    qvvPoint3f m_centre;
    float m_r = 0.0f;
    float m_r2 = 0.0f;
    qvvPoint2f m_direction;
};

// The grid-plane projection of the half of the circle (radius R) that ends
// the tube of a slanted move: an ellipse about C with semi-axis R across the
// move and A along it. The region is the tube's side of the half-ellipse.
class qvvBordersHalfEllipse final : public qvvBordersEndingBase<qvvScalarIntervalF>
{
public:
    // v: move direction (x, y used); h: its horizontal unit direction; the
    // sign of a chooses the kept half; A = |b R|; isStart for the start cap.
    qvvBordersHalfEllipse(const qvvPoint3f& v, const qvvPoint2f& h, float a, float b, float R,
                          const qvvPoint2f& C, bool isStart);

    qvvScalarIntervalF GetXRange() const override;
    qvvScalarIntervalF GetYRange(float x) const override;
    bool FacesPositiveX() const override { return m_h.x == 0.0f || ((m_h.x > 0.0f) == m_isStart); }
    bool FacesNegativeX() const override { return m_h.x == 0.0f || ((m_h.x < 0.0f) == m_isStart); }

private:
    bool IsOnTubeSide(float u) const;
    void GetYRangeFlat(float u, qvvScalarIntervalF& range) const;
    void GetYRangeCurved(float u, qvvScalarIntervalF& range) const;
    void SetHalfLine(float y, qvvScalarIntervalF& range) const;

    qvvPoint3f m_v;
    qvvPoint2f m_h;
    int m_sigma = 1;
    qvvPoint2f m_centre;
    bool m_isStart = true;
    float m_A = 0.0f;
    float m_A2 = 0.0f;
    float m_R = 0.0f;
    float m_R2 = 0.0f;
    bool m_alongY = false;
    float m_t = 0.0f;
    float m_t2 = 0.0f;
    bool m_keepInside = false;
    bool m_upwards = false;
    float m_diameterHalfWidth = 0.0f;
};

// The inside of the torus contour placed at a move end, found by the
// crossings of the column with the contour outline.
class qvvBordersTorusConnection final : public qvvBordersEndingBase<qvvExtendedIntervalF>
{
public:
    // offset: the move end; d: the move's horizontal direction (signs only);
    // slope: its rise per horizontal length (sign only). The outline is not
    // owned and must outlive the border.
    qvvBordersTorusConnection(const qvvPoint2f& offset, const qvvPoint2f& d, float slope,
                              bool isStart, const qvvContourOutline* outline);

    qvvScalarIntervalF GetXRange() const override;
    // A column that misses the outline gives the empty set (and a debug
    // line) before the complement rule.
    qvvExtendedIntervalF GetYRange(float x) const override;
    bool FacesPositiveX() const override { return m_facesPositiveX; }
    bool FacesNegativeX() const override { return m_facesNegativeX; }

private:
    qvvPoint2f m_offset;
    const qvvContourOutline* m_outline = nullptr;
    bool m_complementWhenParityMatches = false;
    bool m_facesPositiveX = false;
    bool m_facesNegativeX = false;
    bool m_parityCounts = false;
    mutable std::vector<float> m_crossings;
    mutable std::vector<qvvContourOutline::Edge> m_edges;
};

} // namespace SI
} // namespace Verifier
