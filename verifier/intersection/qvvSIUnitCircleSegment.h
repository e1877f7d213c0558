#pragma once

#include "verifier/intersection/qvvScanSegments.h"

namespace Verifier
{
namespace SI
{

// Angle tests on the unit circle; arcs run clockwise from start to end.
// Start included, end excluded.
bool IsOnUnitArc(const qvvPoint2f& p, const qvvPoint2f& start, const qvvPoint2f& end);
// Both ends excluded.
bool IsStrictlyInside(const qvvPoint2f& p, const qvvPoint2f& start, const qvvPoint2f& end);
// |p x q| <= t and p . q > 1e-6.
bool IsSameDirection(const qvvPoint2f& p, const qvvPoint2f& q, float t);

// An arc of rim angles, as unit vectors (cos, sin), running clockwise from
// start to end.
class qvvSIUnitCircleSegment
{
public:
    // The empty arc, or the full circle.
    explicit qvvSIUnitCircleSegment(bool full = false)
        : m_full(full), m_empty(!full), m_reflex(full)
    {
    }

    void Set(const qvvPoint2f& start, const qvvPoint2f& end);
    void SetEmpty();
    void SetFull();

    // Up to two arcs; the second is empty unless the first is not.
    void Intersect(const qvvSIUnitCircleSegment& other, qvvSIUnitCircleSegment& result1,
                   qvvSIUnitCircleSegment& result2) const;
    // Up to three arcs in the front places. Three arcs meet in at most three
    // pieces; a fourth one only arises from ends within the tolerances and is
    // handed back through result4 when asked for, else reported.
    void Intersect3(const qvvSIUnitCircleSegment& second, const qvvSIUnitCircleSegment& third,
                    qvvSIUnitCircleSegment& result1, qvvSIUnitCircleSegment& result2,
                    qvvSIUnitCircleSegment& result3,
                    qvvSIUnitCircleSegment* result4 = nullptr) const;
    void Complement(qvvSIUnitCircleSegment& result) const;

    const qvvPoint2f& GetStart() const { return m_start; }
    const qvvPoint2f& GetEnd() const { return m_end; }
    bool IsFull() const { return m_full; }
    bool IsEmpty() const { return m_empty; }
    bool IsReflex() const { return m_reflex; }

protected:
    qvvPoint2f m_start{0.0f, 1.0f};
    qvvPoint2f m_end{0.0f, 1.0f};
    bool m_full;
    bool m_empty;
    bool m_reflex;
};

// An arc never longer than a half turn: every setter clamps it.
class qvvSIHalfCircleSegment : public qvvSIUnitCircleSegment
{
public:
    qvvSIHalfCircleSegment() = default;
    explicit qvvSIHalfCircleSegment(const qvvSIUnitCircleSegment& arc);

    void Set(const qvvPoint2f& start, const qvvPoint2f& end);
    void SetEmpty();
    void IntersectFirst(const qvvSIUnitCircleSegment& other, qvvSIHalfCircleSegment& result) const;
    // Turns both ends by r as x' = x r1 + y r0, y' = y r1 - x r0.
    void RotateArc(const qvvPoint2f& r);
    // Splits at d and -d into up to three half-circle pieces, non-empty ones
    // first. A zero d throws 2189.
    void SplitAtDirection(const qvvPoint2f& d, qvvSIHalfCircleSegment& result1,
                          qvvSIHalfCircleSegment& result2, qvvSIHalfCircleSegment& result3) const;
    void Swap(qvvSIHalfCircleSegment& other);

    bool IsClamped() const { return m_clamped; }

private:
    void Clamp();

    bool m_clamped = false;
};

} // namespace SI
} // namespace Verifier
