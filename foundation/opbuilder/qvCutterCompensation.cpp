/*
 * Offsets lists of CNC moves sideways in XY, takes their z from the source moves, and fits lead
 * moves to the offset profile. SplitCompensationMoves cuts a list into lead, profile and lead
 * where FindCompensationLoop sees the path meet itself. CompensateMovePart turns one part into a
 * polyline, splits it at its loops, offsets the pieces and rebuilds the moves from the resulting
 * points. TrimPartJunction works on two neighbouring parts and shortens one where they cross or
 * touch. The move type is the state these steps share: trimming marks moves as dropped instead of
 * erasing them, so indices stay valid while a part is being walked.
 */
#include "foundation/opbuilder/qvCutterCompensation.h"

#include "foundation/cadcam/qv2dPolygonOffseter.h"
#include "foundation/cadcam/qvBoxGrid.h"
#include "foundation/geometry/qv2dGeometryPolygonizer.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qvGeometryTolerances.h"
#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/opbuilder/qvMoveCopy.h"

#include <algorithm>
#include <cmath>

namespace cadcam
{

namespace
{

typedef misc::qvAutoPointer<qv2dPoint<double>> PointPtr;
typedef misc::qvAutoPointer<qv2dLine<double>> LinePtr;

// Absolute distance up to which two points count as the same place, or a point counts as lying on
// a segment. It does not scale with the coordinates or with the caller's tolerance.
constexpr double kCoincidence = 1e-12;

// Segments with their boxes: pairs whose boxes lie apart by more than the
// tolerance cannot meet, so most pairs of a long path skip the exact test.
class SegmentTable
{
public:
    // The box is taken from the end points once, here, so a line must not be moved after it was
    // added. Both vectors grow together, which keeps index i valid for the line and its box.
    void Add(const LinePtr& line)
    {
        const qv2dPoint<double>& a = *line->GetStartPoint();
        const qv2dPoint<double>& b = *line->GetEndPoint();
        m_lines.push_back(line);
        m_boxes.push_back({std::min(a.GetX(), b.GetX()), std::min(a.GetY(), b.GetY()),
                           std::max(a.GetX(), b.GetX()), std::max(a.GetY(), b.GetY())});
    }

    void Reserve(std::size_t count)
    {
        m_lines.reserve(count);
        m_boxes.reserve(count);
    }
    std::size_t Size() const { return m_lines.size(); }
    const qv2dLine<double>& Line(std::size_t i) const { return *m_lines[i]; }

    // Accepts a tolerance of either sign, and the fixed part keeps the margin above zero for a
    // tolerance of 0. For 0.001 the margin is 0.002000001.
    static double Margin(double tol) { return 2.0 * std::fabs(tol) + kBoxMargin; }

    // False proves that the pair is apart; true merely sends it on to the exact test. The test is
    // written as a negation, so a NaN bound also leads to the exact test instead of being ruled
    // out.
    bool MayMeet(std::size_t i, std::size_t j, double tol) const
    {
        const double margin = Margin(tol);
        const qvBoxGrid::Box& a = m_boxes[i];
        const qvBoxGrid::Box& b = m_boxes[j];
        return !(a.minX > b.maxX + margin || b.minX > a.maxX + margin || a.minY > b.maxY + margin ||
                 b.minY > a.maxY + margin);
    }

    // Returns 0 for pairs ruled out by their boxes. The callers treat 1 as a crossing and 2 as a
    // touch. The intersection point goes to m_scratch and is not handed out; the trims need that
    // point and call ClassifySegmentIntersection with a point of their own.
    int Classify(std::size_t i, std::size_t j, double tol) const
    {
        if (!MayMeet(i, j, tol))
            return 0;
        return ClassifySegmentIntersection(*m_lines[i], *m_lines[j], m_scratch, tol);
    }

    // A grid over the boxes; its queries hold every j that MayMeet i with the
    // tolerance.
    qvBoxGrid MakeGrid() const { return qvBoxGrid(m_boxes); }
    // The result also holds i itself and lower indices, so callers skip what they do not want.
    // They rely on ascending order: LaterSearch bisects the list, and FindCompensationLoop stops
    // at the first index that is too near.
    void MayMeetCandidates(const qvBoxGrid& grid, std::size_t i, double tol,
                           std::vector<std::size_t>& ids) const
    {
        const qvBoxGrid::Box& b = m_boxes[i];
        // Widened past the margin, so that rounding of the test never loses
        // a pair; the exact test follows at every use.
        const double scale = std::max(std::max(std::fabs(b.minX), std::fabs(b.maxX)),
                                      std::max(std::fabs(b.minY), std::fabs(b.maxY)));
        // With a tolerance of 0.0002 and coordinates up to 1000, Margin gives 0.000400001, and w
        // becomes 0.000800002 plus about 0.000000001 for rounding.
        const double w = 2.0 * Margin(tol) + kGridRounding * (1.0 + scale);
        grid.Query({b.minX - w, b.minY - w, b.maxX + w, b.maxY + w}, ids);
    }

private:
    static constexpr double kBoxMargin = 1e-9;
    static constexpr double kGridRounding = 1e-12;

    std::vector<LinePtr> m_lines;
    std::vector<qvBoxGrid::Box> m_boxes;
    PointPtr m_scratch = PointPtr(new qv2dPoint<double>());
};

// Entry i of the table is element i of the polyline. The intersection tests work on straight
// segments, so an element of another kind ends the call with an exception.
SegmentTable PolylineSegments(const qv2dPolyLine<double>& polyline)
{
    SegmentTable table;
    table.Reserve(polyline.GetCount());
    for (const auto& element : polyline.GetElements())
    {
        LinePtr line = misc::DynamicPointerCast<qv2dLine<double>>(element);
        if (line.IsNull())
            misc::ThrowNullPointerAccess();
        table.Add(line);
    }
    return table;
}

// Whether element b meets element a as the later-intersection walk counts it.
bool MeetsLater(const SegmentTable& table, std::size_t a, std::size_t b, double tol)
{
    const std::size_t count = table.Size();
    // The box test must be at least as wide as the end point test below, which uses kCoincidence
    // even when tol is smaller. LaterSearch::Find queries its grid with the same maximum; changing
    // one without the other could make the two searches differ.
    if (!table.MayMeet(a, b, std::max(std::fabs(tol), kCoincidence)))
        return false;
    const qv2dLine<double>& lineA = table.Line(a);
    const qv2dLine<double>& lineB = table.Line(b);
    const int r = table.Classify(a, b, tol);
    // A real crossing counts even between neighbours; the exclusion below applies to touches,
    // which neighbours have at their common point anyway.
    bool found = r == 1;
    // The next element and the closing pair of an outline share a point.
    const bool excluded = b == a + 1 || (b + 1 == count && a == 0);
    if (r == 2 && !excluded)
        found = true;
    // Catches an end point of b that lies on a although the classification with tol reported no
    // contact.
    if (!found && !excluded)
        found = lineA.GetSegmentDistance(*lineB.GetStartPoint()) <= kCoincidence ||
                lineA.GetSegmentDistance(*lineB.GetEndPoint()) <= kCoincidence;
    return found;
}

// On entry b is the first index to test, on return the first element that meets a. Without a hit b
// ends at the segment count, or keeps its value if it was already beyond that.
void FindLater(const SegmentTable& table, std::size_t a, std::size_t& b, bool& found, double tol)
{
    const std::size_t count = table.Size();
    found = false;
    for (; b < count; ++b)
        if ((found = MeetsLater(table, a, b, tol)))
            return;
}

// FindLater over the elements whose boxes share grid cells with a's: the same
// first element, without walking all the others.
class LaterSearch
{
public:
    // The table is held by reference and the grid is built from its boxes once, so the table must
    // outlive the search and must not change during it.
    LaterSearch(const SegmentTable& table, double tol)
        : m_table(table), m_grid(table.MakeGrid()), m_tol(tol)
    {
    }

    // Same contract for b and found as FindLater. Starting at the entry value of b also skips a
    // itself, as long as the caller passes a b greater than a.
    void Find(std::size_t a, std::size_t& b, bool& found)
    {
        found = false;
        m_table.MayMeetCandidates(m_grid, a, std::max(std::fabs(m_tol), kCoincidence), m_ids);
        for (auto it = std::lower_bound(m_ids.begin(), m_ids.end(), b); it != m_ids.end(); ++it)
            if (MeetsLater(m_table, a, *it, m_tol))
            {
                b = *it;
                found = true;
                return;
            }
        // Matches the end value of the plain walk: the segment count, or b when it started beyond
        // it.
        b = std::max(b, m_table.Size());
    }

private:
    const SegmentTable& m_table;
    const qvBoxGrid m_grid;
    const double m_tol;
    std::vector<std::size_t> m_ids;
};

// Both ends are inclusive, so from must not exceed to. AddPoint refuses a point within the
// duplicate distance of the last one, so joints are stored once: segments 2 to 4 hand over six
// points and leave four.
void AppendPiece(const SegmentTable& table, std::size_t from, std::size_t to,
                 std::vector<qv2dPolyLine<double>>& pieces)
{
    qv2dPolyLine<double> piece;
    for (std::size_t i = from; i <= to; ++i)
    {
        const qv2dLine<double>& line = table.Line(i);
        piece.AddPoint(line.GetStartPoint());
        piece.AddPoint(line.GetEndPoint());
    }
    pieces.push_back(piece);
}

// Gives the copy points of its own, so that changing a point in one polyline does not reach the
// other.
qv2dPolyLine<double> DeepCopy(const qv2dPolyLine<double>& source)
{
    qv2dPolyLine<double> copy;
    for (const auto& point : source.GetPoints())
        copy.AppendPoint(PointPtr(new qv2dPoint<double>(*point)));
    return copy;
}

qv2dPoint<double> XY(const misc::qvAutoPointer<qvCNCMove>& move)
{
    const qvTPoint3d<double>& p = move->GetPosition();
    return qv2dPoint<double>(p.x, p.y);
}

double XYDistance(const qv2dPoint<double>& a, const qv2dPoint<double>& b)
{
    return std::hypot(a.GetX() - b.GetX(), a.GetY() - b.GetY());
}

// Keeps z, so snapping a lead onto the profile does not alter its depth.
void SetXY(const misc::qvAutoPointer<qvCNCMove>& move, const qv2dPoint<double>& point)
{
    const qvTPoint3d<double> p = move->GetPosition();
    move->SetPosition(qvTPoint3d<double>(point.GetX(), point.GetY(), p.z));
}

// The result is a new qv3axMove whatever the dynamic type of the source, and the source keeps its
// position.
misc::qvAutoPointer<qvCNCMove> CopyAt(const qvCNCMove& source, double x, double y, double z)
{
    misc::qvAutoPointer<qvCNCMove> move(new qv3axMove(source));
    move->SetPosition(qvTPoint3d<double>(x, y, z));
    return move;
}

// Distance to the infinite line through a and b; a line without length
// measures to its point.
double LineDistance(const qv2dPoint<double>& a, const qv2dPoint<double>& b,
                    const qv2dPoint<double>& point)
{
    const double dx = b.GetX() - a.GetX();
    const double dy = b.GetY() - a.GetY();
    const double length = std::hypot(dx, dy);
    if (length == 0.0)
        return XYDistance(a, point);
    // The cross product is the parallelogram's area, and dividing by the base gives the height.
    // For a (0,0), b (4,0) and point (1,3) this is 12 / 4 = 3.
    return std::fabs(dx * (point.GetY() - a.GetY()) - dy * (point.GetX() - a.GetX())) / length;
}

// Positive when b points counterclockwise from a, zero when they are parallel or one has no
// length. The trims compare the signs of two such products to tell the sides of a chord apart.
double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

LinePtr MoveSegment(const misc::qvAutoPointer<qvCNCMove>& from,
                    const misc::qvAutoPointer<qvCNCMove>& to)
{
    return LinePtr(new qv2dLine<double>(XY(from), XY(to)));
}

// A list of n moves gives n - 1 segments, and none for fewer than two moves. The lines hold copies
// of the positions, so a later SetXY on a move does not show in the table.
SegmentTable MoveSegments(const qvCompensationMoves& moves)
{
    // Entry i joins moves i and i+1.
    SegmentTable table;
    table.Reserve(moves.size());
    for (std::size_t i = 1; i < moves.size(); ++i)
        table.Add(MoveSegment(moves[i - 1], moves[i]));
    return table;
}

double Distance3d(const misc::qvAutoPointer<qvCNCMove>& a, const misc::qvAutoPointer<qvCNCMove>& b)
{
    const qvTPoint3d<double>& p = a->GetPosition();
    const qvTPoint3d<double>& q = b->GetPosition();
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                     (p.z - q.z) * (p.z - q.z));
}

// Lets the move at a junction stand in the lead with the lead type while the original keeps its
// own type in the profile.
misc::qvAutoPointer<qvCNCMove> LeadCopy(const misc::qvAutoPointer<qvCNCMove>& move)
{
    // The plain visit, not the move's own dispatch: always a plain move.
    qvMoveCopy copier;
    copier.Visit(*move);
    copier.m_result->SetMoveType(kCompensationLead);
    return copier.m_result;
}

// Trims ignore a segment when either of its moves fails this test. That is how moves dropped by an
// earlier pass stay out of the later ones without being erased.
bool Usable(const misc::qvAutoPointer<qvCNCMove>& move)
{
    const int type = move->GetMoveType();
    return type != kCompensationDropped && type != kCompensationUnmarked;
}

// Both ends are inclusive, and a range with from above to marks nothing. The indices are unsigned,
// so callers must not pass a to computed as 0 - 1: it would wrap and mark everything from from
// onwards.
void Drop(qvCompensationMoves& moves, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i <= to && i < moves.size(); ++i)
        moves[i]->SetMoveType(kCompensationDropped);
}

// The trim of a piece; whole gets the offset of the untrimmed piece when
// that offset ended the trim at once; result is then only filled when
// copyWhole is set.
void TrimPiece(const qv2dPolyLine<double>& piece, qv2dPolyLine<double>& result, double distance,
               bool leftFlag, misc::qvAutoPointer<qv2dContour<double>>& whole, bool copyWhole)
{
    // Two points or fewer leave nothing to trim; whole stays unset, so the caller has to run the
    // offset itself.
    if (piece.GetPointCount() < 3)
    {
        result = DeepCopy(piece);
        return;
    }
    const qv2dPolygonOffseter<double> offseter(1, 1, leftFlag ? 0 : 1);
    // Most pieces offset whole: the piece itself goes first, so that no copy
    // of it is held while the offset runs.
    const misc::qvAutoPointer<qv2dContour<double>> untrimmed = offseter.Offset(piece, distance);
    if (!untrimmed->IsEmpty())
    {
        whole = untrimmed;
        if (copyWhole)
            result = DeepCopy(piece);
        return;
    }
    result = DeepCopy(piece);
    // The number of elements the previous attempt gave, with 1 standing in for an empty offset. A
    // shortened piece is accepted once its offset is not empty and has no more elements than this.
    std::size_t count = 1;
    // The full piece has just given an empty offset, so the attempts start with one point less.
    result.RemovePoint(std::prev(result.GetPoints().end()));
    while (result.GetPointCount() > 1)
    {
        const misc::qvAutoPointer<qv2dContour<double>> offset = offseter.Offset(result, distance);
        if (!offset->IsEmpty() && offset->GetCount() <= count)
            break;
        // For a piece of 10 points whose attempts with 9, 8 and 7 points give 0, 3 and 3 elements,
        // count goes 1, 1, 3 and the loop stops with 7 points. As 2 * 7 is not below 10, the
        // trimmed piece is kept; stopping at 4 points would restore all 10.
        count = offset->IsEmpty() ? 1 : offset->GetCount();
        result.RemovePoint(std::prev(result.GetPoints().end()));
    }
    // A piece that lost more than half of its points is offset whole.
    if (2 * result.GetPointCount() < piece.GetPointCount())
        result = DeepCopy(piece);
}

void AppendOffsetPoints(std::vector<qv2dPoint<double>>& points, const qv2dContour<double>& offset,
                        double tolerance)
{
    // The chain's points only: its segments would be built and never read.
    // A point joins as a polyline's AddPoint takes it: not within the
    // duplicate distance of the last one.
    std::vector<PointPtr> chain;
    chain.reserve(offset.GetCount() + 1);
    qv2dPolyLine<double> element;
    for (const auto& geometry : offset.GetElements())
    {
        PolygonizeGeometry(*geometry, element, tolerance);
        for (const auto& point : element.GetPoints())
        {
            if (point.IsNull())
                misc::ThrowNullPointerAccess();
            if (chain.empty() || !(chain.back()->Distance(*point) < kDuplicatePoint2d))
                chain.push_back(point);
        }
    }
    // A chain of fewer than two points has no segment and adds nothing.
    if (chain.size() < 2)
        return;
    // Points are stored as start and end of each chain segment, so inner points appear twice: A,
    // B, C becomes A, B, B, C. CompensateMovePart skips the repeats by their distance.
    points.reserve(points.size() + 2 * (chain.size() - 1));
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
    {
        points.push_back(*chain[i]);
        points.push_back(*chain[i + 1]);
    }
}

// Cuts the lead back to where it first meets the profile, then settles a remaining touch either by
// dropping the beginning of the profile or by snapping the lead's end onto it. Both lists need at
// least two moves, because the loops start at np - 1 with unsigned indices; TrimPartJunction sees
// to that.
void TrimLeadIn(qvCompensationMoves& lead, qvCompensationMoves& profile, double tol)
{
    const std::size_t np = lead.size();
    const std::size_t nc = profile.size();
    auto leadUsable = [&](std::size_t k) { return Usable(lead[k - 1]) && Usable(lead[k]); };
    auto profileUsable = [&](std::size_t k)
    { return Usable(profile[k]) && Usable(profile[k + 1]); };
    PointPtr touch(new qv2dPoint<double>());
    const SegmentTable profileSegments = MoveSegments(profile);

    // Walks from the profile end of the lead back to its start, without stopping at a hit. A
    // contact found on an earlier segment therefore drops more of the lead, and the contact
    // nearest the lead's start decides.
    for (std::size_t I = np - 1; I >= 1; --I)
    {
        if (!leadUsable(I))
            continue;
        const LinePtr S = MoveSegment(lead[I - 1], lead[I]);
        for (std::size_t L = 0; L + 1 < nc; ++L)
        {
            if (!profileUsable(L))
                continue;
            const int r = ClassifySegmentIntersection(*S, profileSegments.Line(L), touch,
                                                      kCompensationSegmentTolerance);
            if (r == 1)
            {
                // A crossing drops the end move of the crossing segment too, so the lead then ends
                // at move I - 1; the crossing point itself is not used here.
                Drop(lead, I, np - 1);
                break;
            }
            if (r == 2)
            {
                const bool atEnd = touch->Distance(*S->GetEndPoint()) <= kCoincidence;
                Drop(lead, atEnd ? I + 1 : I, np - 1);
                if (atEnd)
                    break;
            }
        }
    }

    // K is the end move of the last lead segment that survived; 0 means none did, and the profile
    // is left as it is.
    std::size_t K = np - 1;
    while (K >= 1 && !leadUsable(K))
        --K;
    if (K == 0)
        return;
    const LinePtr S = MoveSegment(lead[K - 1], lead[K]);

    // The first usable profile segment, or -1 while none was seen; v is the profile segment that
    // the lead touches.
    long out = -1;
    std::size_t v = 0;
    bool touched = false;
    for (; v + 1 < nc; ++v)
    {
        if (!profileUsable(v))
            continue;
        if (out < 0)
            out = static_cast<long>(v);
        if (ClassifySegmentIntersection(*S, profileSegments.Line(v), touch,
                                        kCompensationSegmentTolerance) == 2)
        {
            touched = true;
            break;
        }
    }
    if (!touched)
        return;

    const qv2dPoint<double> outPoint = XY(profile[out]);
    const double sx = S->GetEndPoint()->GetX() - S->GetStartPoint()->GetX();
    const double sy = S->GetEndPoint()->GetY() - S->GetStartPoint()->GetY();
    const double d2x = touch->GetX() - outPoint.GetX();
    const double d2y = touch->GetY() - outPoint.GetY();
    // Compares each profile move between the start and the touch with the lead's direction,
    // relative to the chord from outPoint to touch. With outPoint (0,0), touch (4,0) and a profile
    // move at (2,1), p is -4. A lead coming down with direction (0,-1) gives q = 4: the signs
    // differ, and the profile's beginning is dropped. A lead going up gives -4 and the profile
    // stays.
    for (std::size_t j = static_cast<std::size_t>(out) + 1; j < v; ++j)
    {
        const qv2dPoint<double> pj = XY(profile[j]);
        double p = Cross(pj.GetX() - touch->GetX(), pj.GetY() - touch->GetY(), d2x, d2y);
        double q = Cross(sx, sy, d2x, d2y);
        // p and q are cross products, so tol is measured against an area here, not a distance. A
        // value near zero has no reliable sign and must not trigger the drop.
        if (std::fabs(p) < tol)
            p = 0.0;
        if (std::fabs(q) < tol)
            q = 0.0;
        if (p != 0.0 && q != 0.0 && (p > 0.0) != (q > 0.0))
        {
            Drop(profile, static_cast<std::size_t>(out), v + 1);
            return;
        }
    }
    SetXY(lead[K], *touch);
}

// The counterpart of TrimLeadIn for the far end: the lead is walked forwards and the profile
// backwards, so the profile's end is tried first. Unlike there, a crossing moves the start of the
// lead segment to the crossing point instead of giving up the segment. Both lists need at least
// two moves.
void TrimLeadOut(qvCompensationMoves& profile, qvCompensationMoves& lead, double tol)
{
    const std::size_t np = profile.size();
    const std::size_t nc = lead.size();
    auto profileUsable = [&](std::size_t k)
    { return Usable(profile[k - 1]) && Usable(profile[k]); };
    auto leadUsable = [&](std::size_t k) { return Usable(lead[k]) && Usable(lead[k + 1]); };
    PointPtr touch(new qv2dPoint<double>());
    const SegmentTable profileSegments = MoveSegments(profile);

    for (std::size_t u = 0; u + 1 < nc; ++u)
    {
        if (!leadUsable(u))
            continue;
        // A crossing moves the segment's start onto the profile and examines
        // the shorter segment again; each pass shortens it, the bound only
        // guards against rounding that would not.
        for (std::size_t pass = 0; pass <= 2 * np; ++pass)
        {
            // Has to be rebuilt in each pass, because a crossing has moved lead[u] and the old
            // line would still report it.
            const LinePtr U = MoveSegment(lead[u], lead[u + 1]);
            bool again = false;
            for (std::size_t k = np - 1; k >= 1; --k)
            {
                if (!profileUsable(k))
                    continue;
                const int r = ClassifySegmentIntersection(*U, profileSegments.Line(k - 1), touch,
                                                          kCompensationSegmentTolerance);
                if (r == 1)
                {
                    SetXY(lead[u], *touch);
                    // The guard matters: with u equal to 0, u - 1 would wrap and Drop would mark
                    // the whole lead.
                    if (u > 0)
                        Drop(lead, 0, u - 1);
                    again = true;
                    break;
                }
                if (r == 2)
                {
                    const bool atEnd = touch->Distance(*U->GetEndPoint()) <= kCoincidence;
                    // The first lead move to keep: the segment's end when the touch is there,
                    // otherwise its start.
                    const std::size_t i = atEnd ? u + 1 : u;
                    if (i > 0)
                        Drop(lead, 0, i - 1);
                    if (atEnd)
                        break;
                }
            }
            if (!again)
                break;
        }
    }

    std::size_t u = 0;
    while (u + 1 < nc && !leadUsable(u))
        ++u;
    if (u + 1 >= nc)
        return;
    const LinePtr U = MoveSegment(lead[u], lead[u + 1]);

    // Here out is the end move of the last usable profile segment, and v becomes the end move of
    // the touched one, so table entry v - 1 belongs to it.
    long out = -1;
    std::size_t v = 0;
    bool touched = false;
    for (std::size_t k = np - 1; k >= 1; --k)
    {
        if (!profileUsable(k))
            continue;
        if (out < 0)
            out = static_cast<long>(k);
        if (ClassifySegmentIntersection(*U, profileSegments.Line(k - 1), touch,
                                        kCompensationSegmentTolerance) == 2)
        {
            v = k;
            touched = true;
            break;
        }
    }
    if (!touched)
        return;

    const qv2dPoint<double> outPoint = XY(profile[out]);
    const double ux = U->GetEndPoint()->GetX() - U->GetStartPoint()->GetX();
    const double uy = U->GetEndPoint()->GetY() - U->GetStartPoint()->GetY();
    const double d2x = touch->GetX() - outPoint.GetX();
    const double d2y = touch->GetY() - outPoint.GetY();
    // Same side test as in TrimLeadIn with p built the other way round, since the lead now leaves
    // the profile. For outPoint (0,0), touch (4,0) and a move at (2,1), p is 4; a lead leaving
    // with direction (0,1) gives q = -4 and the tail of the profile is dropped. At j = out p is
    // zero, so that move cannot cause a drop.
    for (long j = out; j >= static_cast<long>(v); --j)
    {
        const qv2dPoint<double> pj = XY(profile[j]);
        double p = Cross(touch->GetX() - pj.GetX(), touch->GetY() - pj.GetY(), d2x, d2y);
        double q = Cross(ux, uy, d2x, d2y);
        if (std::fabs(p) < tol)
            p = 0.0;
        if (std::fabs(q) < tol)
            q = 0.0;
        if (p != 0.0 && q != 0.0 && (p > 0.0) != (q > 0.0))
        {
            // Goes down to v - 1, the start move of the touched segment. The index is signed so
            // that the loop can end below zero.
            for (long i = out; i >= static_cast<long>(v) - 1 && i >= 0; --i)
                profile[i]->SetMoveType(kCompensationDropped);
            return;
        }
    }
    SetXY(lead[u], *touch);
}

} // namespace

// Builds a new table in each call, while SplitPolylineAtLoops keeps one for all its searches. An a
// beyond the last element throws. b should enter greater than a, since an element would be found
// to meet itself.
void FindLaterIntersection(const qv2dPolyLine<double>& polyline, std::size_t a, std::size_t& b,
                           bool& found, double tol)
{
    const SegmentTable table = PolylineSegments(polyline);
    if (a >= table.Size())
        misc::ThrowNullPointerAccess();
    FindLater(table, a, b, found, tol);
}

// Appends the polyline's segments to pieces in path order, with simple loops as pieces of their
// own. With 8 segments and one loop from 2 to 5 the pieces are 0 to 1, 2 to 5 and 6 to 7. Existing
// entries of pieces are kept.
void SplitPolylineAtLoops(const qv2dPolyLine<double>& polyline,
                          std::vector<qv2dPolyLine<double>>& pieces, double tol)
{
    if (polyline.GetPointCount() < 4)
    {
        pieces.push_back(polyline);
        return;
    }
    const SegmentTable table = PolylineSegments(polyline);
    LaterSearch search(table, tol);
    const std::size_t count = table.Size();
    const std::size_t last = count - 1;
    std::size_t d = 0;
    // c is the first segment not yet handed to a piece, d the segment tried as the start of a
    // loop; c never passes d at the top of the loop.
    std::size_t c = 0;
    while (d != count && d != last)
    {
        std::size_t e = d + 1;
        bool h = false;
        search.Find(d, e, h);
        if (h)
        {
            // The loop d .. e is simple only when nothing inside it closes a
            // smaller loop before e.
            for (std::size_t g = d + 1; g < e; ++g)
            {
                std::size_t k = g + 1;
                bool f = false;
                search.Find(g, k, f);
                // Segment d + 1 meeting e as well is the same closure seen from the next segment,
                // not a second loop.
                if (!f || (g == d + 1 && k == e))
                    continue;
                // A smaller loop closes inside, so d is not taken as a start now; the walk moves
                // on and reaches the inner loop first. The first inner segment with a meeting of
                // its own decides, whichever way it goes.
                if (k < e)
                    h = false;
                break;
            }
        }
        if (h)
        {
            if (c != d)
            {
                AppendPiece(table, c, d - 1, pieces);
                c = d;
            }
            // The loop runs to the end of the path. With c equal to d, the final append below
            // writes it, so appending it here would give it twice.
            if (e == last)
                break;
            AppendPiece(table, d, e, pieces);
            // Together with the increment below this continues after the loop, at e + 1, which is
            // also the new c.
            d = e;
            c = e + 1;
        }
        ++d;
    }
    if (c != count)
        AppendPiece(table, c, last, pieces);
}

// Always fills result, with a copy of the piece when nothing had to be trimmed, and discards the
// offset computed on the way.
void TrimPieceForOffset(const qv2dPolyLine<double>& piece, qv2dPolyLine<double>& result,
                        double distance, bool leftFlag)
{
    misc::qvAutoPointer<qv2dContour<double>> whole;
    TrimPiece(piece, result, distance, leftFlag, whole, true);
}

void OffsetPieceToPoints(std::vector<qv2dPoint<double>>& points, int side,
                         const qv2dPolyLine<double>& piece, double distance, double tolerance)
{
    // A single point has no direction to offset in and is passed on unchanged; CompensateMovePart
    // then shifts it.
    if (piece.GetPointCount() == 1)
    {
        points.push_back(*piece.GetPoints().front());
        return;
    }
    const qv2dPolygonOffseter<double> offseter(1, 1, side == 1 ? 1 : 0);
    AppendOffsetPoints(points, *offseter.Offset(piece, distance), tolerance);
}

// Looks for the moves whose XY distance to an offset point is off, within tol, and reports their
// heights. The search starts at index and never goes back, so successive points of one path find
// their sources in order. It returns false, with z1 and z2 untouched, solely for an index past the
// end.
bool FindOffsetSourceMoves(const qvCompensationMoves& part, std::size_t& index,
                           const qv2dPoint<double>& point, double off, double tol, double& z1,
                           double& z2)
{
    const std::size_t n = part.size();
    // An index at the end has no move to take z from.
    if (index >= n)
        return false;
    double best = tol;
    std::size_t bestIndex = 0;
    std::size_t first = n;
    std::size_t last = n;
    for (std::size_t i = index; i < n; ++i)
    {
        const double d = std::fabs(off - XYDistance(XY(part[i]), point));
        if (d < best)
        {
            best = d;
            bestIndex = i;
        }
        if (d < tol)
        {
            // With misses of 0.02, 0.001 and 0.0011 and a tol of 0.05, the second move replaces
            // the first as the better match. The third extends the run, because it differs from
            // the best by 0.0001, less than a fifth of 0.001.
            if (first == n || i == bestIndex)
            {
                first = i;
                last = i;
            }
            else if (i == last + 1 && best / 5.0 > std::fabs(d - best))
                last = i;
            else
                break;
        }
        // The first run of matching moves is enough; a later part of the path at the same distance
        // must not be taken.
        if (d >= tol && first < n)
            break;
    }
    if (first == n)
    {
        // No move matches, as can happen for points inside a corner arc or a shortened corner: the
        // height of the current move is used and index stays.
        z1 = z2 = part[index]->GetPosition().z;
        return true;
    }
    index = first;
    z1 = part[first]->GetPosition().z;
    z2 = part[last]->GetPosition().z;
    // A height step between the matches moves index on to the end of the step, so the next search
    // starts there.
    if (std::fabs(z2 - z1) > tol)
        index = last;
    return true;
}

// Replaces a part by its offset moves; state carries the type of the part handled before and is
// updated for the next one, so parts have to be passed in path order. A part with fewer than two
// moves leaves both unchanged.
void CompensateMovePart(qvCompensationMoves& part, int mode, int side, double value, double tol,
                        int& state)
{
    const std::size_t n = part.size();
    if (n < 2)
        return;
    // The pointer keeps the first move alive after part is replaced below; it serves as the
    // template for the new moves and supplies the final state.
    const misc::qvAutoPointer<qvCNCMove> W = part.front();
    const int t = W->GetMoveType();
    if (t != kCompensationLead && t != kCompensationProfile)
    {
        // A part that is not offset just passes its type on, but an unmarked one that follows a
        // lead becomes a lead through its first move.
        if (t == kCompensationUnmarked && state == kCompensationLead)
            W->SetMoveType(kCompensationLead);
        state = W->GetMoveType();
        return;
    }

    const double off = value * kCompensationOffsetFactor;
    std::size_t start = 0;
    std::size_t end = n;
    if (t == kCompensationLead && mode == 1)
    {
        // The free end move of a lead stays off the offset path.
        if (state != kCompensationProfile)
            start = 1;
        else
            end = n - 1;
    }

    qv2dPolyLine<double> path;
    for (std::size_t i = start; i < end; ++i)
        path.AddPoint(XY(part[i]));
    std::vector<qv2dPolyLine<double>> pieces;
    SplitPolylineAtLoops(path, pieces, tol / 1000.0);
    // The pieces hold the points; the path's own segments are not needed
    // while the pieces are offset.
    path = qv2dPolyLine<double>();
    std::vector<qv2dPoint<double>> points;
    for (const auto& piece : pieces)
    {
        qv2dPolyLine<double> trimmed;
        misc::qvAutoPointer<qv2dContour<double>> whole;
        // The trim's offset of an untrimmed piece is the one asked for on
        // either side; the offset is the costly step.
        const bool eitherSide = side == 0 || side == 1;
        TrimPiece(piece, trimmed, off, side == 0, whole, !eitherSide);
        if (!whole.IsNull() && eitherSide)
            AppendOffsetPoints(points, *whole, tol);
        else
            OffsetPieceToPoints(points, side, trimmed, off, tol);
    }

    // A lone point comes from a path that shrank to one XY position, as real offsets add points in
    // pairs.
    if (points.size() == 1)
    {
        qv2dPoint<double>& p = points.front();
        for (std::size_t i = 1; i <= n; ++i)
        {
            const qv2dPoint<double> A = XY(part[n - i]);
            const double L = XYDistance(A, p);
            if (L == 0.0)
                continue;
            // Shifts the point by off towards the nearest move from the end with another XY,
            // stopping at that move when it is closer than off. With A (10,0), p (0,0) and off 3,
            // f is 0.7 and p becomes (3,0).
            const double f = std::max(0.0, (L - off) / L);
            p = qv2dPoint<double>(A.GetX() + (p.GetX() - A.GetX()) * f,
                                  A.GetY() + (p.GetY() - A.GetY()) * f);
            // Moves from A up to the last but one follow to the new position; when A is the last
            // move itself, none is changed.
            for (std::size_t j = n - i; j + 2 <= n; ++j)
                SetXY(part[j], p);
            break;
        }
    }

    qvCompensationMoves rebuilt;
    rebuilt.reserve(points.size());
    std::size_t Q = start;
    for (std::size_t k = 0; k < points.size(); ++k)
    {
        const qv2dPoint<double>& p = points[k];
        double z1 = 0.0;
        double z2 = 0.0;
        // Runs before the duplicate check so that Q also advances for points that are then
        // skipped.
        FindOffsetSourceMoves(part, Q, p, off, tol, z1, z2);
        if (k > 0 && XYDistance(p, points[k - 1]) < tol / 1000.0)
            continue;
        rebuilt.push_back(CopyAt(*W, p.GetX(), p.GetY(), z1));
        // The source changes height at this corner, so a second move at the same XY keeps the
        // vertical step.
        if (std::fabs(z1 - z2) > tol)
            rebuilt.push_back(CopyAt(*W, p.GetX(), p.GetY(), z2));
        if (k > 0 && Q > 1)
        {
            const qv2dPoint<double> C = XY(part[Q - 1]);
            const qv2dPoint<double>& previous = points[k - 1];
            // A source move in the middle of a straight run leaves no corner in the offset, and
            // its height would be lost. For source points (0,0), (5,0), (10,0) and an offset line
            // from (0,2) to (10,2), the middle one is projected to (5,2) and inserted there with
            // its own z.
            if (LineDistance(XY(part[Q]), XY(part[Q - 2]), C) <= kCoincidence &&
                std::fabs(XYDistance(previous, C) - off) > kCoincidence)
            {
                const qv2dLine<double> G(p, previous);
                const qv2dPoint<double> F = G.GetProjection(C);
                if (XYDistance(F, previous) < G.GetLength())
                    rebuilt.insert(rebuilt.end() - 1,
                                   CopyAt(*W, F.GetX(), F.GetY(), part[Q - 1]->GetPosition().z));
            }
        }
        // Further source moves at the same XY are vertical steps: each is repeated at the offset
        // point with its own z, and Q passes them so that the next search does not return to them.
        while (Q + 1 < n && XYDistance(XY(part[Q + 1]), XY(part[Q])) <= kCoincidence)
        {
            rebuilt.push_back(CopyAt(*W, p.GetX(), p.GetY(), part[Q + 1]->GetPosition().z));
            ++Q;
        }
    }
    part = rebuilt;
    state = W->GetMoveType();
}

// Finds the indices of the first and last profile move from the places where the path meets
// itself. Fewer than four moves return false and leave both untouched; otherwise the result is
// true even without a meeting, with first 0 and second n - 1, so callers must check the values.
bool FindCompensationLoop(const qvCompensationMoves& moves, int& first, int& second)
{
    const std::size_t n = moves.size();
    if (n < 4)
        return false;
    const double tol = kCompensationSegmentTolerance;
    // Entry i - 1 of the table is segment i (moves i - 1 to i).
    const SegmentTable segments = MoveSegments(moves);

    // Only pairs whose boxes share grid cells can meet; the candidates come in
    // index order and are walked in the order of the full search.
    const qvBoxGrid grid = segments.MakeGrid();
    std::vector<std::size_t> ids;

    first = 0;
    bool done = false;
    for (std::size_t l = 1; l < n && !done; ++l)
    {
        segments.MayMeetCandidates(grid, l - 1, tol, ids);
        // Highest index first, so the start of the path is paired with the latest segment it
        // meets.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        {
            const std::size_t m = *it + 1;
            // Reached the segment itself or its neighbour, which share a point by construction;
            // the remaining candidates are lower still.
            if (m <= l + 1)
                break;
            const int r = segments.Classify(l - 1, m - 1, tol);
            if (r == 1)
            {
                first = static_cast<int>(l);
                done = true;
                break;
            }
            if (r == 2)
            {
                // Moves of the lead that coincide with the profile's return
                // point belong to the lead.
                std::size_t i = l;
                // If moves 1 and 5 of 0 to 6 coincide and segment 1 touches segment 6 there, i
                // steps over move 1 and first becomes 2. The search below then steps back over
                // move 5 and sets second to 4.
                while (i < m - 1 && Distance3d(moves[i], moves[m - 1]) <= tol)
                    ++i;
                if (i < m - 1)
                {
                    first = static_cast<int>(i);
                    done = true;
                }
                break;
            }
        }
    }

    second = static_cast<int>(n - 1);
    done = false;
    // The same search from the other end: segments backwards, partners in ascending order, so the
    // end of the path is paired with the earliest segment it meets.
    for (std::size_t f = n - 1; f >= 1 && !done; --f)
    {
        segments.MayMeetCandidates(grid, f - 1, tol, ids);
        for (const std::size_t j : ids)
        {
            const std::size_t a = j + 1;
            if (a + 1 >= f)
                break;
            const int r = segments.Classify(f - 1, a - 1, tol);
            if (r == 1)
            {
                second = static_cast<int>(f);
                done = true;
                break;
            }
            if (r == 2)
            {
                for (std::size_t i = f - 1; i > a; --i)
                {
                    if (Distance3d(moves[i], moves[a]) > tol)
                    {
                        second = static_cast<int>(i);
                        done = true;
                        break;
                    }
                }
                break;
            }
        }
    }
    return true;
}

// Returns false without touching parts or move types when no profile with a lead before it was
// found; a first of 0 covers both no meeting and too few moves. With 10 moves, first 3 and second
// 7, the parts get 4, 5 and 3 moves, since the moves at both junctions are added to the leads as
// copies.
bool SplitCompensationMoves(std::vector<qvCompensationMoves>& parts,
                            const qvCompensationMoves& moves)
{
    if (moves.empty())
        return false;
    int first = 0;
    int second = 0;
    FindCompensationLoop(moves, first, second);
    if (first >= second || first <= 0)
        return false;
    // Moves are appended to whatever the first three parts already hold, so the caller should pass
    // them empty.
    if (parts.size() < 3)
        parts.resize(3);
    for (std::size_t i = 0; i < moves.size(); ++i)
    {
        const misc::qvAutoPointer<qvCNCMove>& move = moves[i];
        const int index = static_cast<int>(i);
        if (index < first)
        {
            move->SetMoveType(kCompensationLead);
            parts[0].push_back(move);
        }
        else if (index <= second)
            parts[1].push_back(move);
        else
        {
            move->SetMoveType(kCompensationLead);
            parts[2].push_back(move);
        }
        if (index == first)
            parts[0].push_back(LeadCopy(move));
        // Comes before the moves after second, so the last part starts at the profile's end. When
        // second is the last move, this copy is all that part gets.
        if (index == second)
            parts[2].push_back(LeadCopy(move));
    }
    return true;
}

// Brings two consecutive parts together; currentIsProfile selects which of them is the lead. The
// size check guarantees both trims the two moves they need.
void TrimPartJunction(qvCompensationMoves& previous, qvCompensationMoves& current,
                      bool currentIsProfile, double tol)
{
    const std::size_t np = previous.size();
    const std::size_t nc = current.size();
    if (np < 2 || nc < 2)
    {
        // A lead of one move has no segment to trim; a copy of the profile's first move, typed as
        // lead, gives it one that ends on the profile.
        if (np == 1 && nc >= 2 && currentIsProfile &&
            previous.front()->GetMoveType() == kCompensationLead)
        {
            misc::qvAutoPointer<qvCNCMove> move(new qv3axMove(*current.front()));
            move->SetMoveType(kCompensationLead);
            previous.push_back(move);
        }
        return;
    }
    // A gap in XY after a profile means that current does not continue it, so its first move is
    // marked as a lead before the trim.
    if (previous.front()->GetMoveType() == kCompensationProfile &&
        current.front()->GetMoveType() != kCompensationLead &&
        XYDistance(XY(previous.back()), XY(current.front())) > kCoincidence)
        current.front()->SetMoveType(kCompensationLead);
    if (currentIsProfile)
        TrimLeadIn(previous, current, tol);
    else
        TrimLeadOut(previous, current, tol);
}

} // namespace cadcam
