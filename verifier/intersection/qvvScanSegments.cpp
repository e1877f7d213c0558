/*
 * Turns the outline of a flat region into column limits, one scan row at a time. A segment is
 * first given its geometry, from which it derives the rows it can touch; scanning a row then finds
 * where the outline crosses it and clips or cuts the span list passed in. Clips from several
 * segments add up in the same list, which is how separate lines and arcs enclose a region.
 * Inversion swaps the side that is kept. The composite and the collection merge the row ranges of
 * their parts, so those ranges must be set before merging.
 */
#include "verifier/intersection/qvvScanSegments.h"

#include "foundation/misc/qvcadcamException.h"
#include "verifier/intersection/qvvIntersectionTolerances.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Verifier
{
namespace SI
{

// Divides by the larger component so that no input is squared directly, which could overflow or
// vanish in a float. For (3,4), q is 0.75, the root of 1.5625 is 1.25 and the result is 5.
float SafeHypot(float a, float b)
{
    float big = std::fabs(a);
    float small = std::fabs(b);
    if (small > big)
        std::swap(big, small);
    if (big == 0.0f)
        return 0.0f;
    const float q = small / big;
    return big * std::sqrt(1.0f + q * q);
}

qvvPoint2f NormalizedOrThrow(const qvvPoint2f& d)
{
    const float length = SafeHypot(d.x, d.y);
    // Only an exact zero length throws. A vector as short as (1e-30, 0) still becomes (1, 0),
    // because SafeHypot does not square it.
    if (length == 0.0f)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return qvvPoint2f(d.x / length, d.y / length);
}

bool IsZero2d(const qvvPoint2f& d)
{
    // Tests the components one by one, so the tolerance is a square around zero, edges included.
    // Applied to a difference, it serves as the test for equal points.
    return std::fabs(d.x) <= kDirectionZero && std::fabs(d.y) <= kDirectionZero;
}

namespace FaceScanning
{

namespace
{

bool SameWithin(const qvvPoint2f& a, const qvvPoint2f& b)
{
    return IsZero2d(a - b);
}

void WritePoint(std::ostringstream& out, const qvvPoint2f& p)
{
    out << "[" << p.x << "," << p.y << "]";
}

} // namespace

// ---------------------------------------------------------------- segment

void qvvSegment::ScanRowInverted(qvvSpanList& spans, float y, int32_t row)
{
    // ScanRow reads the flag, so it is flipped for this one call and then put back; the segment is
    // briefly changed even though the caller sees no difference afterwards.
    m_inverted = !m_inverted;
    ScanRow(spans, y, row);
    m_inverted = !m_inverted;
}

void qvvSegment::SetRowRangeEnlarged(float yMin, float yMax)
{
    const auto& rows = m_container->m_y;
    // The range is half open: m_lowestRow is the row before the first one and m_highestRow is the
    // last one. The corrections below follow from that, as one tests the row itself and the other
    // the row after it.
    m_lowestRow = rows.GetLowIndex(yMin);
    m_highestRow = rows.GetHighIndex(yMax);
    // The rounded division can place a row beyond an end that the row's own
    // coordinate, which the scan uses, does not pass. Such a row at a shared
    // end would then be left by both neighbouring segments and lose its bound
    // (and all its nails); a row whose coordinate lies in the extent is taken in.
    const float low = yMin - rows.GetEnlargement();
    const float high = yMax + rows.GetEnlargement();
    // With row coordinates equal to their indices, no enlargement and an extent of 2.5 to 6, a
    // lowest row of 3 becomes 2 and a highest row of 5 becomes 6. The limit values are skipped
    // because stepping past them would overflow.
    if (m_lowestRow != INT32_MIN && m_lowestRow != INT32_MAX &&
        rows.GetCoordinate(m_lowestRow) > low)
        --m_lowestRow;
    if (m_highestRow != INT32_MIN && m_highestRow != INT32_MAX &&
        rows.GetCoordinate(m_highestRow + 1) <= high)
        ++m_highestRow;
}

// Uses the two index functions the other way round from the enlarged range, which pulls both ends
// inwards.
void qvvSegment::SetRowRangeShrunk(float yMin, float yMax)
{
    m_lowestRow = m_container->m_y.GetHighIndex(yMin);
    m_highestRow = m_container->m_y.GetLowIndex(yMax);
}

// ---------------------------------------------------------------- line

void qvvLineSegment::SetGeometry(const qvvPoint2f& a, const qvvPoint2f& b, bool negateNormal)
{
    // A horizontal line has no single crossing with a row, so its slope is left unset and both
    // scan methods return before reading it.
    m_horizontal = (a.y == b.y);
    if (!m_horizontal)
        m_inverseSlope = (a.x - b.x) / (a.y - b.y);
    // Points to the right of the direction from a to b: for (0,0) to (0,1) it is (1,0).
    m_normal = qvvPoint2f(b.y - a.y, -(b.x - a.x));
    if (negateNormal)
        m_normal = -m_normal;
    // An inside towards larger x means the face starts at this line, which makes it a left bound.
    m_faceBegins = m_normal.x >= 0.0f;
    // Ordering the ends by y lets the scan test a row against them directly. The slope is the same
    // for either order.
    if (a.y <= b.y)
    {
        m_low = a;
        m_high = b;
    }
    else
    {
        m_low = b;
        m_high = a;
    }
}

void qvvLineSegment::SetWithInsidePoint(const qvvPoint2f& a, const qvvPoint2f& b,
                                        const qvvPoint2f& inside)
{
    const qvvPoint2f normal(b.y - a.y, -(b.x - a.x));
    // The normal is turned round when the given point lies on its far side, so the order of a and
    // b does not matter here. A point exactly on the line leaves the right side as the inside.
    SetGeometry(a, b, normal.Dot(inside - a) < 0.0f);
    SetRowRangeEnlarged(m_low.y, m_high.y);
}

// Here the order of a and b decides which side is kept; swapping them turns the bound round.
void qvvLineSegment::SetRightSideInside(const qvvPoint2f& a, const qvvPoint2f& b, bool shrink)
{
    SetGeometry(a, b, false);
    if (shrink)
        SetRowRangeShrunk(m_low.y, m_high.y);
    else
        SetRowRangeEnlarged(m_low.y, m_high.y);
}

void qvvLineSegment::Clip(qvvSpanList& spans, float x, bool asLeftBound) const
{
    if (asLeftBound)
        spans.ClipLeft(GetColumnLow(x));
    else
        spans.ClipRight(GetColumnHigh(x));
}

void qvvLineSegment::ScanRow(qvvSpanList& spans, float y, int32_t)
{
    // An enlarged range can include rows just past the ends, and on those the line must not bound
    // anything.
    if (m_horizontal || !(m_low.y <= y && y <= m_high.y))
        return;
    // Measured from the lower end: from (2,0) to (6,8) the inverse slope is 0.5, so row 4 crosses
    // at x = 4.
    const float x = (y - m_low.y) * m_inverseSlope + m_low.x;
    Clip(spans, x, m_faceBegins != m_inverted);
}

void qvvLineSegment::ScanRowInverted(qvvSpanList& spans, float y, int32_t)
{
    if (m_horizontal)
        return;
    // Unlike ScanRow, this does not compare y with the ends, so for rows beyond them x is
    // continued along the line.
    const float x = (y - m_low.y) * m_inverseSlope + m_low.x;
    Clip(spans, x, m_faceBegins == m_inverted);
}

std::string qvvLineSegment::ToString() const
{
    std::ostringstream out;
    out << "Line: ";
    WritePoint(out, m_low);
    out << " to ";
    WritePoint(out, m_high);
    out << " faceBegins: " << (m_faceBegins ? 1 : 0);
    return out.str();
}

// ---------------------------------------------------------------- ellipse

void GetEllipseTangentPoints(const qvvPoint2f& p, float a, float b, const qvvPoint2f& u,
                             qvvPoint2f& first, qvvPoint2f& second)
{
    const bool aZero = std::fabs(a) <= kDirectionZero;
    const bool bZero = std::fabs(b) <= kDirectionZero;
    const qvvPoint2f majorDirection(u.y, -u.x);
    if (aZero && bZero)
    {
        first = second = qvvPoint2f();
    }
    else if (aZero)
    {
        // The ellipse has shrunk to a stretch along u. Its two ends serve as the tangent points
        // unless p runs along that stretch.
        if (std::fabs(p.Cross(u)) <= kDirectionZero)
            first = second = qvvPoint2f();
        else
        {
            first = b * u;
            second = -first;
        }
    }
    else if (bZero)
    {
        if (std::fabs(p.Dot(u)) <= kDirectionZero)
            first = second = qvvPoint2f();
        else
        {
            first = a * majorDirection;
            second = -first;
        }
    }
    else
    {
        const float o = p.Dot(majorDirection);
        const float t = p.Dot(u);
        // Scaling by the half axes turns the ellipse into a unit circle, where the tangent point
        // is at a right angle to the direction; s and tt scale it back. With a = 2, b = 1, u =
        // (0,1) and p = (1,0), fe is (1,0) and the points are (0,1) and (0,-1).
        const qvvPoint2f fe = NormalizedOrThrow(qvvPoint2f(o / a, t / b));
        const float s = -a * fe.y;
        const float tt = b * fe.x;
        first = qvvPoint2f(s * u.y + tt * u.x, tt * u.y - s * u.x);
        second = -first;
    }
    // Fixes the order: the second point lies to the right of p.
    if ((second - first).Dot(qvvPoint2f(p.y, -p.x)) < 0.0f)
        std::swap(first, second);
}

void qvvEllipseSegment::SetArc(const qvvPoint2f& centre, float major, float minor,
                               const qvvPoint2f& minorDirection, const qvvPoint2f& from,
                               const qvvPoint2f& to)
{
    m_centre = centre;
    m_major = major;
    m_majorSquared = major * major;
    m_minor = minor;
    m_minorSquared = minor * minor;
    // A circle may come without a usable minor direction; any axis would do, and this one keeps
    // the divisions below away from zero.
    m_minorDirection = IsZero2d(minorDirection) ? qvvPoint2f(0.0f, 1.0f) : minorDirection;
    const qvvPoint2f& u = m_minorDirection;
    // Dividing by the larger component keeps the ratio within -1 and 1. For u = (0.6, 0.8) it is
    // 0.75.
    m_xDominant = std::fabs(u.y) <= std::fabs(u.x);
    m_ratio = m_xDominant ? u.y / u.x : u.x / u.y;
    m_ratioSquared = m_ratio * m_ratio;
    // Both ends are relative to the centre, unlike the centre itself, and the arc runs clockwise
    // between them.
    m_from = from;
    m_to = to;
    m_full = false;
    UpdateRowRange();
}

void qvvEllipseSegment::SetFlatArc(const qvvPoint2f& centre, float major,
                                   const qvvPoint2f& minorDirection, const qvvPoint2f& from,
                                   const qvvPoint2f& to)
{
    SetArc(centre, major, 0.0f, minorDirection, from, to);
}

void qvvEllipseSegment::SetHalf(const qvvPoint2f& centre, float major, float minor,
                                const qvvPoint2f& minorDirection)
{
    const qvvPoint2f u = IsZero2d(minorDirection) ? qvvPoint2f(0.0f, 1.0f) : minorDirection;
    // Starts at the end of the major axis from which a clockwise half turn passes over the minor
    // direction. For u = (0,1) and major 2 it runs from (-2,0) over the top to (2,0).
    const qvvPoint2f from = major * qvvPoint2f(-u.y, u.x);
    SetArc(centre, major, minor, minorDirection, from, -from);
}

void qvvEllipseSegment::SetFull(const qvvPoint2f& centre, float major, float minor,
                                const qvvPoint2f& minorDirection)
{
    SetHalf(centre, major, minor, minorDirection);
    // SetHalf clears the flag and sets the rows of the half alone, so the flag is set after it and
    // the range worked out again.
    m_full = true;
    UpdateRowRange();
}

void qvvEllipseSegment::UpdateRowRange()
{
    if (std::fabs(m_major) <= kDirectionZero)
    {
        SetRowRange(0, 0);
        return;
    }
    qvvPoint2f lowest, highest;
    GetEllipseTangentPoints(qvvPoint2f(1.0f, 0.0f), m_major, m_minor, m_minorDirection, lowest,
                            highest);
    // For p = (1,0) the point to the right is the lower one, so the two arrive in reverse order
    // and are put right here.
    if (highest.y < lowest.y)
        std::swap(lowest, highest);
    float low, high;
    if (m_full)
    {
        low = lowest.y;
        high = highest.y;
    }
    else
    {
        low = std::min(m_from.y, m_to.y);
        high = std::max(m_from.y, m_to.y);
        // An extreme widens the range only if the arc passes through it. A half over the top with
        // major 2, minor 1 and centre height 10 covers 10 to 11, not 9 to 11.
        if (IsOnArc(lowest))
            low = std::min(low, lowest.y);
        if (IsOnArc(highest))
            high = std::max(high, highest.y);
    }
    SetRowRangeEnlarged(m_centre.y + low, m_centre.y + high);
}

bool qvvEllipseSegment::IsOnArc(const qvvPoint2f& p) const
{
    // Equal ends stand for a single point here, as a full ellipse is marked by m_full.
    if (SameWithin(m_to, m_from))
        return SameWithin(p, m_from);
    const float fromP = m_from.Cross(p);
    const float toP = m_to.Cross(p);
    // Above a half turn one passed test is enough, below it both are needed. Both ends count as on
    // the arc.
    if (m_from.Cross(m_to) > 0.0f)
        return fromP <= 0.0f || toP >= 0.0f;
    return fromP <= 0.0f && toP >= 0.0f;
}

qvvRowHits qvvEllipseSegment::GetRowHits(float y) const
{
    qvvRowHits hits;
    if (std::fabs(m_major) <= kDirectionZero)
        return hits;
    const qvvPoint2f& u = m_minorDirection;
    const float dy = y - m_centre.y;
    const float a2 = m_majorSquared;
    const float b2 = m_minorSquared;
    const float r = m_ratio;
    const float r2 = m_ratioSquared;
    float s1, s2, t1, t2;
    bool beyond;
    // s runs along the major axis and t along the minor one. The row equation gives one as f plus
    // r times the other, and putting that into the ellipse equation leaves a quadratic; the branch
    // picks the form that divides by the larger component of u.
    if (m_xDominant)
    {
        const float f = dy / -u.x;
        const float denominator = r2 * b2 + a2;
        float d = b2 * (r2 * f * f * b2 - denominator * (f * f - a2));
        beyond = d < 0.0f;
        d = std::sqrt(std::max(0.0f, d));
        t1 = (-r * f * b2 - d) / denominator;
        t2 = (-r * f * b2 + d) / denominator;
        s1 = f + r * t1;
        s2 = f + r * t2;
    }
    else
    {
        const float f = dy / u.y;
        const float denominator = b2 + r2 * a2;
        // A flat arc along the rows has no single crossing.
        if (!(denominator > 0.0f))
            return hits;
        // With u = (0,1), half axes 5 and 3 and dy = 1.8, f is 1.8 and r is 0, so d is 1296, its
        // root 36, and s is -4 and 4.
        float d = a2 * (r2 * f * f * a2 - denominator * (f * f - b2));
        beyond = d < 0.0f;
        d = std::sqrt(std::max(0.0f, d));
        s1 = (-r * f * a2 - d) / denominator;
        s2 = (-r * f * a2 + d) / denominator;
        t1 = f + r * s1;
        t2 = f + r * s2;
    }
    float x1 = s1 * u.y + t1 * u.x;
    float x2 = s2 * u.y + t2 * u.x;
    // From here on x1 is the left crossing and x2 the right one; valid1 and valid2 tell which of
    // them bounds the row.
    if (x2 < x1)
        std::swap(x1, x2);
    // Crossings closer together than this are treated as one touching point. The limit shrinks
    // with the minor axis so that a thin ellipse is not taken for a touch across its whole height.
    const float tangentRow = std::min(m_minor * kEllipseTangentRowFactor, kEllipseTangentRow);
    if (m_full)
    {
        // A row just beyond the ellipse meets it at the nearest x.
        hits.valid1 = hits.valid2 = true;
    }
    else if (beyond)
    {
        // Beyond the ellipse an arc bounds nothing: an arc that ends in a
        // side line (a swept rim) would otherwise cut the row down to one
        // column although the swept region continues there.
    }
    else if (std::fabs(x2 - x1) <= tangentRow)
    {
        const qvvPoint2f p(x1, dy);
        if (SameWithin(p, m_from))
        {
            // A clockwise arc that starts at the top goes off to the right and so bounds the right
            // side; one that starts at the bottom goes left.
            hits.valid2 = m_from.y >= 0.0f;
            hits.valid1 = !hits.valid2;
        }
        else if (SameWithin(p, m_to))
        {
            // At its final end the sides are reversed: the arc reaches the top from the left and
            // the bottom from the right.
            hits.valid2 = m_to.y < 0.0f;
            hits.valid1 = !hits.valid2;
        }
        else
        {
            // A row at (or, by the enlargement, just beyond) the ellipse's
            // extreme counts only when that extreme lies on the arc; else it
            // would narrow the row to one column although the arc ends below.
            hits.valid1 = hits.valid2 = IsOnArc(p);
        }
    }
    else
    {
        hits.valid1 = IsOnArc(qvvPoint2f(x1, dy));
        hits.valid2 = IsOnArc(qvvPoint2f(x2, dy));
    }
    hits.x1 = m_centre.x + x1;
    hits.x2 = m_centre.x + x2;
    return hits;
}

void qvvEllipseSegment::Scan(qvvSpanList& spans, float y, bool inverted) const
{
    const qvvRowHits hits = GetRowHits(y);
    if (hits.valid1 && hits.valid2)
    {
        // Inverted, the ellipse is a hole, so the columns between the crossings go and both outer
        // parts stay.
        if (inverted)
            spans.RemoveRange(GetColumnHigh(hits.x1), GetColumnLow(hits.x2));
        else
        {
            spans.ClipRight(GetColumnHigh(hits.x2));
            spans.ClipLeft(GetColumnLow(hits.x1));
        }
    }
    else if (hits.valid1)
    {
        // Only the left crossing is on the arc. The inside lies to its right, so the normal case
        // cuts off what is left of it and the inverted case what is right of it.
        if (inverted)
            spans.ClipRight(GetColumnHigh(hits.x1));
        else
            spans.ClipLeft(GetColumnLow(hits.x1));
    }
    else if (hits.valid2)
    {
        if (inverted)
            spans.ClipLeft(GetColumnLow(hits.x2));
        else
            spans.ClipRight(GetColumnHigh(hits.x2));
    }
}

void qvvEllipseSegment::ScanRow(qvvSpanList& spans, float y, int32_t)
{
    Scan(spans, y, m_inverted);
}

void qvvEllipseSegment::ScanRowInverted(qvvSpanList& spans, float y, int32_t)
{
    // Passes the opposite sense as an argument, so m_inverted itself is not touched.
    Scan(spans, y, !m_inverted);
}

std::string qvvEllipseSegment::ToString() const
{
    std::ostringstream out;
    if (m_full)
        out << "Full Ellipse";
    out << "Ellipse: ";
    WritePoint(out, m_from);
    out << " to ";
    WritePoint(out, m_to);
    out << " inverted: " << (m_inverted ? 1 : 0) << " major: " << m_major << " minor: " << m_minor;
    return out.str();
}

// ---------------------------------------------------------------- cone side

qvvConeSideSegments::qvvConeSideSegments(const qvvFieldScanContainer* container, bool inverted)
    : qvvSegment(container, inverted), m_sideLine1(container), m_sideLine2(container),
      m_endArc1(container), m_endArc2(container), m_endLine1(container), m_endLine2(container)
{
}

void qvvConeSideSegments::ResetRanges()
{
    // Empties the ranges of the parts and goes back to end arcs. The piece's own range is left as
    // it is, and UpdateRowRange would merge new parts into it.
    m_sideLine1.SetRowRange(0, 0);
    m_sideLine2.SetRowRange(0, 0);
    m_endArc1.SetRowRange(0, 0);
    m_endArc2.SetRowRange(0, 0);
    m_endLine1.SetRowRange(0, 0);
    m_endLine2.SetRowRange(0, 0);
    m_endLines = false;
}

bool qvvConeSideSegments::SetSideLines(const qvvPoint2f& p1, const qvvPoint2f& q1,
                                       const qvvPoint2f& p2, const qvvPoint2f& q2)
{
    // Refuses sides that draw together from p1 towards q1, before either line is changed. With p1
    // (0,0), q1 (0,4) and p2 (3,4), a q2 of (3,0) is parallel and gives 0, while (5,0) gives 8.
    if ((q1 - p1).Cross(p2 - q2) > kConeSideCross)
        return false;
    m_sideLine1.SetRightSideInside(p1, q1, false);
    m_sideLine2.SetRightSideInside(p2, q2, false);
    return true;
}

void qvvConeSideSegments::UpdateRowRange()
{
    const qvvSegment* parts[4] = {
        m_endLines ? static_cast<const qvvSegment*>(&m_endLine1) : &m_endArc1,
        m_endLines ? static_cast<const qvvSegment*>(&m_endLine2) : &m_endArc2, &m_sideLine1,
        &m_sideLine2};
    for (const qvvSegment* part : parts)
    {
        if (part->IsRangeEmpty())
            continue;
        // The first usable part is copied, not merged, since the numbers of an empty range such as
        // 0 and 0 would otherwise drag in rows that no part touches.
        if (IsRangeEmpty())
            SetRowRange(part->GetLowestRow(), part->GetHighestRow());
        else
            SetRowRange(std::min(m_lowestRow, part->GetLowestRow()),
                        std::max(m_highestRow, part->GetHighestRow()));
    }
}

void qvvConeSideSegments::ScanParts(qvvSpanList& spans, float y, int32_t row)
{
    qvvSegment* parts[4] = {&m_sideLine1, &m_sideLine2,
                            m_endLines ? static_cast<qvvSegment*>(&m_endLine1) : &m_endArc1,
                            m_endLines ? static_cast<qvvSegment*>(&m_endLine2) : &m_endArc2};
    // Clips add up, so what remains lies on the inner side of all parts that contain the row. The
    // choice between end lines and end arcs must match the one in UpdateRowRange.
    for (qvvSegment* part : parts)
        if (part->ContainsRow(row))
            part->ScanRow(spans, y, row);
}

void qvvConeSideSegments::ScanRow(qvvSpanList& spans, float y, int32_t row)
{
    if (!m_inverted)
    {
        ScanParts(spans, y, row);
        return;
    }
    // Inverted, the piece is a hole: its own region is computed on a work
    // list and taken out of the row. A row the piece does not bound on both
    // sides holds none of it and removes nothing.
    m_region.Reset();
    ScanParts(m_region, y, row);
    if (m_region.IsUnbounded())
        return;
    for (const qvvSpanList::Span& span : m_region.GetSpans())
        spans.RemoveRange(span.begin, span.end);
}

// ---------------------------------------------------------------- collection

void qvvSegmentCollection::Add(qvvSegment* segment)
{
    // A segment without rows is still kept, because its range may be set later; UpdateRowRange
    // then picks it up. The collection stores the bare pointer, so the segment has to outlive its
    // use here.
    m_segments.push_back(segment);
    if (segment->IsRangeEmpty())
        return;
    if (IsRangeEmpty())
    {
        m_lowestRow = segment->GetLowestRow();
        m_highestRow = segment->GetHighestRow();
        return;
    }
    m_lowestRow = std::min(m_lowestRow, segment->GetLowestRow());
    m_highestRow = std::max(m_highestRow, segment->GetHighestRow());
}

void qvvSegmentCollection::Clear()
{
    // Forgets the pointers without deleting the segments.
    m_segments.clear();
    m_lowestRow = INT32_MAX;
    m_highestRow = INT32_MIN;
}

void qvvSegmentCollection::UpdateRowRange()
{
    // These reversed limits give way to any real row in the min and max below, so no special case
    // is needed for the first segment. If no segment has rows, they remain as the empty range.
    m_lowestRow = INT32_MAX;
    m_highestRow = INT32_MIN;
    for (const qvvSegment* segment : m_segments)
    {
        if (segment->IsRangeEmpty())
            continue;
        m_lowestRow = std::min(m_lowestRow, segment->GetLowestRow());
        m_highestRow = std::max(m_highestRow, segment->GetHighestRow());
    }
}

} // namespace FaceScanning
} // namespace SI
} // namespace Verifier
