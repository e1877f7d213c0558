#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "verifier/intersection/qvvSpanList.h"
#include "verifier/intersection/qvvTDimensionalContainer2d.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Verifier
{
namespace SI
{

typedef cadcam::qvTPoint2d<float> qvvPoint2f;

// Overflow-safe length of (a, b): the larger magnitude times sqrt(1 + q^2).
float SafeHypot(float a, float b);
// d made a unit vector with SafeHypot; a zero d throws qvcadcamException 2189.
qvvPoint2f NormalizedOrThrow(const qvvPoint2f& d);
// Both components within 1e-6 of 0.
bool IsZero2d(const qvvPoint2f& d);

namespace FaceScanning
{

// One piece of the x-y outline of a swept face. A segment reaches the rows r
// with lowest < r <= highest and clips a row's span list at the row's y.
class qvvSegment
{
public:
    explicit qvvSegment(const qvvFieldScanContainer* container, bool inverted = false)
        : m_container(container), m_inverted(inverted)
    {
    }
    virtual ~qvvSegment() = default;

    virtual void ScanRow(qvvSpanList& spans, float y, int32_t row) = 0;
    // Scans as if the inverted flag were toggled.
    virtual void ScanRowInverted(qvvSpanList& spans, float y, int32_t row);
    virtual void SetInverted(bool inverted) { m_inverted = inverted; }
    virtual std::string ToString() const = 0;

    void SetRowRange(int32_t lowest, int32_t highest)
    {
        m_lowestRow = lowest;
        m_highestRow = highest;
    }
    void SetRowRangeEnlarged(float yMin, float yMax);
    void SetRowRangeShrunk(float yMin, float yMax);
    int32_t GetColumnLow(float x) const { return m_container->m_x.GetLowIndex(x); }
    int32_t GetColumnHigh(float x) const { return m_container->m_x.GetHighIndex(x); }

    int32_t GetLowestRow() const { return m_lowestRow; }
    int32_t GetHighestRow() const { return m_highestRow; }
    bool IsRangeEmpty() const { return m_lowestRow >= m_highestRow; }
    bool ContainsRow(int32_t row) const { return m_lowestRow < row && row <= m_highestRow; }
    bool IsInverted() const { return m_inverted; }
    const qvvFieldScanContainer* GetContainer() const { return m_container; }

protected:
    const qvvFieldScanContainer* m_container;
    int32_t m_lowestRow = INT32_MAX;
    int32_t m_highestRow = INT32_MIN;
    bool m_inverted;
};

// A straight edge of an outline.
class qvvLineSegment : public qvvSegment
{
public:
    explicit qvvLineSegment(const qvvFieldScanContainer* container, bool inverted = false)
        : qvvSegment(container, inverted)
    {
    }

    // The region lies on the side of `inside`.
    void SetWithInsidePoint(const qvvPoint2f& a, const qvvPoint2f& b, const qvvPoint2f& inside);
    // The region lies to the right of a -> b; shrink narrows the row range
    // instead of widening it.
    void SetRightSideInside(const qvvPoint2f& a, const qvvPoint2f& b, bool shrink);

    void ScanRow(qvvSpanList& spans, float y, int32_t row) override;
    void ScanRowInverted(qvvSpanList& spans, float y, int32_t row) override;
    std::string ToString() const override;

    const qvvPoint2f& GetNormal() const { return m_normal; }
    bool IsHorizontal() const { return m_horizontal; }
    bool FaceBegins() const { return m_faceBegins; }

private:
    void SetGeometry(const qvvPoint2f& a, const qvvPoint2f& b, bool negateNormal);
    void Clip(qvvSpanList& spans, float x, bool asLeftBound) const;

    qvvPoint2f m_low;
    qvvPoint2f m_high;
    qvvPoint2f m_normal;
    bool m_horizontal = false;
    bool m_faceBegins = false;
    float m_inverseSlope = 0.0f;
};

// Up to two row crossings of an ellipse and whether each counts.
struct qvvRowHits
{
    float x1 = 0.0f;
    float x2 = 0.0f;
    bool valid1 = false;
    bool valid2 = false;
};

// An arc of the ellipse c + s (u.y, -u.x) + t u with s^2/a^2 + t^2/b^2 = 1,
// running clockwise from `from` to `to` (both relative to the centre).
class qvvEllipseSegment : public qvvSegment
{
public:
    explicit qvvEllipseSegment(const qvvFieldScanContainer* container, bool inverted = false)
        : qvvSegment(container, inverted)
    {
    }

    void SetArc(const qvvPoint2f& centre, float major, float minor,
                const qvvPoint2f& minorDirection, const qvvPoint2f& from, const qvvPoint2f& to);
    void SetFlatArc(const qvvPoint2f& centre, float major, const qvvPoint2f& minorDirection,
                    const qvvPoint2f& from, const qvvPoint2f& to);
    // The half on the side of +minorDirection.
    void SetHalf(const qvvPoint2f& centre, float major, float minor,
                 const qvvPoint2f& minorDirection);
    void SetFull(const qvvPoint2f& centre, float major, float minor,
                 const qvvPoint2f& minorDirection);

    // p relative to the centre.
    bool IsOnArc(const qvvPoint2f& p) const;
    qvvRowHits GetRowHits(float y) const;

    void ScanRow(qvvSpanList& spans, float y, int32_t row) override;
    void ScanRowInverted(qvvSpanList& spans, float y, int32_t row) override;
    std::string ToString() const override;

    const qvvPoint2f& GetCentre() const { return m_centre; }
    const qvvPoint2f& GetMinorDirection() const { return m_minorDirection; }
    float GetMajor() const { return m_major; }
    float GetMinor() const { return m_minor; }
    const qvvPoint2f& GetFrom() const { return m_from; }
    const qvvPoint2f& GetTo() const { return m_to; }
    bool IsFull() const { return m_full; }

private:
    void UpdateRowRange();
    void Scan(qvvSpanList& spans, float y, bool inverted) const;

    qvvPoint2f m_minorDirection{0.0f, 1.0f};
    qvvPoint2f m_centre;
    float m_minor = 0.0f;
    float m_minorSquared = 0.0f;
    float m_major = 0.0f;
    float m_majorSquared = 0.0f;
    bool m_xDominant = false;
    float m_ratio = 0.0f;
    float m_ratioSquared = 0.0f;
    qvvPoint2f m_from;
    qvvPoint2f m_to;
    bool m_full = false;
};

// The two points, relative to the centre, where the tangent of the ellipse
// (major a, minor b, minor direction u) is parallel to p, ordered so that
// (second - first) . (p.y, -p.x) >= 0. A null p throws 2189.
void GetEllipseTangentPoints(const qvvPoint2f& p, float a, float b, const qvvPoint2f& u,
                             qvvPoint2f& first, qvvPoint2f& second);

// The outline of one visible piece of a cone side: two side lines, two end
// arcs (or, for degenerate ends, two end lines).
class qvvConeSideSegments : public qvvSegment
{
public:
    explicit qvvConeSideSegments(const qvvFieldScanContainer* container, bool inverted = false);

    void ResetRanges();
    // Refuses (false, nothing changed) when (q1 - p1) x (p2 - q2) > 1e-5.
    bool SetSideLines(const qvvPoint2f& p1, const qvvPoint2f& q1, const qvvPoint2f& p2,
                      const qvvPoint2f& q2);
    void UpdateRowRange();

    void ScanRow(qvvSpanList& spans, float y, int32_t row) override;
    std::string ToString() const override { return std::string(); }

    qvvLineSegment& SideLine1() { return m_sideLine1; }
    qvvLineSegment& SideLine2() { return m_sideLine2; }
    qvvEllipseSegment& EndArc1() { return m_endArc1; }
    qvvEllipseSegment& EndArc2() { return m_endArc2; }
    qvvLineSegment& EndLine1() { return m_endLine1; }
    qvvLineSegment& EndLine2() { return m_endLine2; }
    void SetEndLines(bool endLines) { m_endLines = endLines; }
    bool HasEndLines() const { return m_endLines; }

private:
    void ScanParts(qvvSpanList& spans, float y, int32_t row);

    qvvLineSegment m_sideLine1;
    qvvLineSegment m_sideLine2;
    qvvEllipseSegment m_endArc1;
    qvvEllipseSegment m_endArc2;
    qvvLineSegment m_endLine1;
    qvvLineSegment m_endLine2;
    bool m_endLines = false;
    // Work list of the inverted scan, reused across rows.
    qvvSpanList m_region;
};

// The segments of one outline taking part in a scan; it points into the
// outline that owns it, so a copy starts empty and is rebuilt by its owner.
class qvvSegmentCollection
{
public:
    qvvSegmentCollection() = default;
    qvvSegmentCollection(const qvvSegmentCollection&) {}
    qvvSegmentCollection& operator=(const qvvSegmentCollection&)
    {
        Clear();
        return *this;
    }
    virtual ~qvvSegmentCollection() = default;

    void Add(qvvSegment* segment);
    void Clear();
    void UpdateRowRange();

    int32_t GetLowestRow() const { return m_lowestRow; }
    int32_t GetHighestRow() const { return m_highestRow; }
    bool IsRangeEmpty() const { return m_lowestRow >= m_highestRow; }
    const std::vector<qvvSegment*>& GetSegments() const { return m_segments; }

private:
    int32_t m_lowestRow = INT32_MAX;
    int32_t m_highestRow = INT32_MIN;
    std::vector<qvvSegment*> m_segments;
};

} // namespace FaceScanning
} // namespace SI
} // namespace Verifier
