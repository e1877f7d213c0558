/*
 * Splits a closed polyline at its self-contacts and walks the pieces into separate closed
 * contours. Resolve copies and cleans the points, FindIntersections turns them into vertices and
 * edges, ExtractContour consumes edges one contour at a time, and SeparateTouchingPoints finally
 * shifts coincident corners. The graph lives in members that BuildGraph resets, so one object can
 * serve several calls, but only one at a time. Vertices are addressed by index and edges by list
 * iterator plus a unique id, and whatever erases a vertex must renumber the indices.
 */
#include "foundation/geometry/qv2dSelfintersectionResolver.h"

#include "foundation/geometry/qvLineCircleHelpers.h"
#include "foundation/geometry/qvPolygonTolerances.h"
#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cadcam
{

namespace
{

const char* const kOpenPolyLine = "Can't process open polyLine.";
const char* const kCantResolve = "Can't resolve self-intersection.";
const char* const kCantDeleteTouched = "Can't delete touched lines.";
const char* const kAngleCosError = "qv2dSelfintersectionResolver::GetAngleCos error";

typedef misc::qvAutoPointer<qv2dPoint<double>> PointPtr;

// Segment kinds of the contact classification.
constexpr int kCrossing = 1;
constexpr int kTouching = 2;
// A result equal to none of the three kinds is treated as no contact.
constexpr int kOverlapping = 3;

double Dot(const qv2dPoint<double>& a, const qv2dPoint<double>& b)
{
    return a.GetX() * b.GetX() + a.GetY() * b.GetY();
}

// Exact comparison is enough for walked contours, because points that meet there are copies of one
// vertex position.
bool SameCoordinates(const qv2dPoint<double>& a, const qv2dPoint<double>& b)
{
    return a.GetX() == b.GetX() && a.GetY() == b.GetY();
}

// Takes the root so that callers can compare the result with an unsquared tolerance.
double SegmentDistance(const qv2dPoint<double>& start, const qv2dPoint<double>& end,
                       const qv2dPoint<double>& point)
{
    return std::sqrt(qv2dLine<double>(start, end).GetSquaredSegmentDistance(point));
}

} // namespace

void qv2dSelfintersectionResolver::Resolve(const qv2dPolyLine<double>& polyline,
                                           std::vector<qv2dPolyLine<double>>& out,
                                           double separation, bool firstOnly)
{
    if (!polyline.IsClosed())
        throw misc::qvException(0, kOpenPolyLine, nullptr);
    // Our own points: the caller's polyline is never changed.
    qv2dPolyLine<double> working;
    working.CopyPoints(polyline);
    DeleteTouchedLines(working);
    // The closing point repeats the first, so a triangle has four points; anything shorter
    // encloses no area and yields no output.
    if (working.GetPointCount() < 4)
        return;
    // Without contact the cleaned copy is the result, and separation is not applied to it.
    if (!FindIntersections(working))
    {
        out.push_back(working);
        return;
    }
    // Pruning can consume the whole graph when no closed loop is left in it.
    if (m_vertices.empty())
        return;
    // Polylines the caller already had in out lie before this index and are not shifted by the
    // separation step.
    const size_t first = out.size();
    while (!m_edges.empty())
    {
        out.push_back(ExtractContour());
        // An empty contour means the walk reached a dead end. That is an error if out holds
        // nothing else; otherwise the edges still left are dropped.
        if (out.back().GetPointCount() == 0)
        {
            out.pop_back();
            if (out.empty())
                throw misc::qvException(0, kCantResolve, nullptr);
            break;
        }
        if (firstOnly)
            break;
    }
    if (separation != 0)
        SeparateTouchingPoints(out, first, separation);
}

qv2dPolyLine<double>
qv2dSelfintersectionResolver::ResolveOuterContour(const qv2dPolyLine<double>& polyline,
                                                  double separation)
{
    std::vector<qv2dPolyLine<double>> out;
    // With firstOnly set, Resolve stops after the contour that starts at the leftmost vertex of
    // the whole graph, which is the outer one.
    Resolve(polyline, out, separation, true);
    if (out.empty())
        return qv2dPolyLine<double>();
    return out.front();
}

// Arriving at c = (1,0) from a = (0,0), going on to (2,0) ranks 0, turning left to (1,1) ranks -1
// and turning right to (1,-1) ranks 1. Turning back approaches 2 from the right side and -2 from
// the left, so the rank falls steadily from sharpest right to sharpest left.
double qv2dSelfintersectionResolver::GetAngleCos(const qv2dPoint<double>& a,
                                                 const qv2dPoint<double>& c,
                                                 const qv2dPoint<double>& b)
{
    if (c.Distance(b) < kResolverVertexDistance)
        throw misc::qvException(0, kAngleCosError, nullptr);
    // A walk starts heading in +x, so that the first turn keeps the outside right.
    qv2dPoint<double> incoming =
        a.Distance(c) < kResolverVertexDistance ? qv2dPoint<double>(1, 0) : c - a;
    const qv2dPoint<double> outgoing = b - c;
    const double lengths = outgoing.Length() * incoming.Length();
    const double cosine = Dot(outgoing, incoming) / lengths;
    const double cross =
        (incoming.GetX() * outgoing.GetY() - incoming.GetY() * outgoing.GetX()) / lengths;
    // The sine of the turn picks the side. A slightly negative value still counts as straight on,
    // so rounding does not flip the formula there; both formulas give 0 for an exactly straight
    // path.
    return cross >= -kResolverTurnTolerance ? cosine - 1 : 1 - cosine;
}

// Scans the corners and steps back after each removal, since taking one out can turn its neighbour
// into a new spike. What shrinks below three points comes back as an empty polyline.
void qv2dSelfintersectionResolver::DeleteTouchedLines(qv2dPolyLine<double>& polyline)
{
    std::vector<PointPtr> points(polyline.GetPoints().cbegin(), polyline.GetPoints().cend());
    if (points.size() < 3)
    {
        polyline = qv2dPolyLine<double>();
        return;
    }
    size_t centre = 0;
    while (centre < points.size())
    {
        const size_t last = points.size() - 1;
        // The first and the closing point are the same corner, so both get the same neighbours:
        // the last point before the closing one, and the second point.
        const size_t before = centre == 0 ? last - 1 : centre - 1;
        // The closing point repeats the first, so the second point follows it.
        const size_t after = centre == last ? 1 : centre + 1;
        const qv2dPoint<double>& c = *points[centre];
        const qv2dPoint<double> toBefore = *points[before] - c;
        const qv2dPoint<double> toAfter = *points[after] - c;
        // The length tests come first so that a zero vector is never normalized. With neighbours
        // (0,0) and (2,0) around (5,0), both directions are (-1,0) and their product is 1, so the
        // corner is removed; a path running straight through gives -1 and stays.
        const bool remove = toBefore.Length() <= kResolverSpikeTolerance ||
                            toAfter.Length() <= kResolverSpikeTolerance ||
                            std::fabs(Dot(toBefore.GetNormalized(), toAfter.GetNormalized()) - 1) <=
                                kResolverSpikeTolerance;
        if (!remove)
        {
            ++centre;
            continue;
        }
        // The closing point cannot be taken out alone without opening the ring.
        if (centre == last)
            throw misc::qvException(0, kCantDeleteTouched, nullptr);
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(centre));
        // Removing the first point leaves the old closing point without a partner: p0 p1 p2 p3 p0
        // becomes p1 p2 p3, and then a copy of p1 closes it again.
        if (centre == 0)
        {
            points.pop_back();
            if (!points.empty())
                points.push_back(PointPtr(new qv2dPoint<double>(*points.front())));
        }
        if (points.size() < 3)
        {
            polyline = qv2dPolyLine<double>();
            return;
        }
        // The predecessor may have become a spike; a removed first point
        // hands over to the new first point.
        if (centre > 0)
            --centre;
    }
    // AppendPoint keeps points at any distance, so the corners that survived the scan all arrive
    // in the new polyline.
    qv2dPolyLine<double> cleaned;
    for (const PointPtr& point : points)
        cleaned.AppendPoint(point);
    if (!SameCoordinates(*points.front(), *points.back()))
        cleaned.Close();
    polyline = cleaned;
}

// Compares each pair of segments once and splits the graph at every contact. Returns false, with
// the graph unsplit, when there is none.
bool qv2dSelfintersectionResolver::FindIntersections(const qv2dPolyLine<double>& polyline)
{
    BuildGraph(polyline);
    std::vector<qv2dLine<double>> segments;
    const auto& points = polyline.GetPoints();
    for (auto it = points.cbegin(); std::next(it) != points.cend(); ++it)
        segments.emplace_back(*it, *std::next(it));

    std::vector<Overlap> overlaps;
    bool contact = false;
    const size_t count = segments.size();
    const PointPtr meeting(new qv2dPoint<double>());
    for (size_t i = 0; i + 1 < count; ++i)
    {
        for (size_t j = i + 1; j < count; ++j)
        {
            // Neighbouring segments share an end, the last and the first included, so a touch
            // between them is no self-contact.
            const bool adjacent = j == i + 1 || (i == 0 && j == count - 1);
            const int kind = ClassifySegmentIntersection(segments[i], segments[j], meeting,
                                                         kResolverContactTolerance);
            if (kind == kCrossing || (kind == kTouching && !adjacent))
            {
                AddIntersectionPoint(*meeting);
                contact = true;
            }
            else if (kind == kOverlapping)
            {
                // Neighbours that overlap fold back on themselves, which the earlier cleanup
                // should have removed; a remaining one cannot be resolved.
                if (adjacent)
                    throw misc::qvException(0, kCantResolve, nullptr);
                AddOverlap(segments[i], segments[j], overlaps);
                contact = true;
            }
        }
    }
    if (!contact)
        return false;
    // Marking has to wait until all contacts are split, because splitting replaces edges by new
    // ones with new ids. Pruning comes afterwards and leaves the ids alone.
    MarkOverlapEdges(overlaps);
    RemoveDanglingVertices();
    return true;
}

// Points closer than the vertex distance share one vertex, so the closing point leads back to the
// first vertex and a place passed twice becomes a junction. The id counter is deliberately not
// reset here, as ids must stay unique.
void qv2dSelfintersectionResolver::BuildGraph(const qv2dPolyLine<double>& polyline)
{
    m_vertices.clear();
    m_edges.clear();
    m_overlapEdges.clear();
    const auto& points = polyline.GetPoints();
    if (points.empty())
        return;
    uint32_t previous = GetVertexIndex(*points.front());
    for (auto it = std::next(points.cbegin()); it != points.cend(); ++it)
    {
        const uint32_t current = GetVertexIndex(**it);
        // Two successive points merged into one vertex would otherwise give an edge from the
        // vertex to itself.
        if (current != previous)
            AddEdge(previous, current);
        previous = current;
    }
}

// Returns the first vertex near the position, or adds one. Adding may reallocate m_vertices, so
// references into it must not be held across a call.
uint32_t qv2dSelfintersectionResolver::GetVertexIndex(const qv2dPoint<double>& position)
{
    for (size_t i = 0; i < m_vertices.size(); ++i)
    {
        if (m_vertices[i].m_position.Distance(position) < kResolverVertexDistance)
            return static_cast<uint32_t>(i);
    }
    m_vertices.push_back(Vertex{{}, qv2dPoint<double>(position.GetX(), position.GetY())});
    return static_cast<uint32_t>(m_vertices.size() - 1);
}

void qv2dSelfintersectionResolver::AddEdge(uint32_t a, uint32_t b)
{
    // An edge exists at most once, in either direction.
    if (m_vertices[a].m_adjacency.count(b) != 0)
        return;
    const EdgeRef edge = m_edges.insert(m_edges.end(), Edge{a, b, m_nextEdgeId++});
    m_vertices[a].m_adjacency[b] = edge;
    m_vertices[b].m_adjacency[a] = edge;
}

// Detaches the edge from both ends before erasing it, since the adjacency maps hold iterators to
// it. The vertices stay, possibly without edges.
void qv2dSelfintersectionResolver::RemoveEdge(EdgeRef edge)
{
    for (const uint32_t end : {edge->m_a, edge->m_b})
    {
        auto& adjacency = m_vertices[end].m_adjacency;
        for (auto it = adjacency.begin(); it != adjacency.end(); ++it)
        {
            if (it->second == edge)
            {
                adjacency.erase(it);
                break;
            }
        }
    }
    m_edges.erase(edge);
}

// Splits every edge that passes through the point: (0,0)-(10,0) with the point (4,0) becomes
// (0,0)-(4,0) and (10,0)-(4,0). An edge that already ends there is replaced by an equal one with a
// new id.
void qv2dSelfintersectionResolver::AddIntersectionPoint(const qv2dPoint<double>& point)
{
    GetVertexIndex(point);
    std::vector<std::pair<qv2dPoint<double>, qv2dPoint<double>>> pieces;
    for (auto it = m_edges.begin(); it != m_edges.end();)
    {
        // The iterator moves on first, because RemoveEdge invalidates the one it erases.
        const auto current = it++;
        const qv2dPoint<double>& a = m_vertices[current->m_a].m_position;
        const qv2dPoint<double>& b = m_vertices[current->m_b].m_position;
        if (SegmentDistance(a, b, point) <= kResolverContactTolerance)
        {
            pieces.emplace_back(a, point);
            pieces.emplace_back(b, point);
            RemoveEdge(current);
        }
    }
    // The pieces are added after the scan: appended during it, they would be met again, lie on the
    // point and be split endlessly. They hold copies of the positions, not references to vertices.
    for (const auto& piece : pieces)
    {
        const uint32_t v = GetVertexIndex(piece.first);
        const uint32_t w = GetVertexIndex(piece.second);
        // A piece whose ends fall on the same vertex has no length and is left out.
        if (v != w)
            AddEdge(v, w);
    }
}

// Projects the four ends onto the first segment's direction; the shared stretch lies between the
// two middle positions. For a first segment from 0 to 10 and a second from 4 to 15 the order is 0,
// 4, 10, 15, and the overlap runs from 4 to 10.
void qv2dSelfintersectionResolver::AddOverlap(const qv2dLine<double>& first,
                                              const qv2dLine<double>& second,
                                              std::vector<Overlap>& overlaps) const
{
    const qv2dPoint<double>& s = *first.GetStartPoint();
    const qv2dPoint<double>& e = *first.GetEndPoint();
    const qv2dPoint<double> direction = e - s;
    const double length = direction.Length();
    const auto position = [&](const qv2dPoint<double>& p)
    { return Dot(p - s, direction) / length; };
    const qv2dPoint<double>& s2 = *second.GetStartPoint();
    const qv2dPoint<double>& e2 = *second.GetEndPoint();
    const double ts2 = position(s2);
    const double te2 = position(e2);
    // Unique keys: an end at the position of an earlier one is dropped.
    std::map<double, qv2dPoint<double>> ordered;
    ordered.emplace(0.0, s);
    ordered.emplace(length, e);
    ordered.emplace(ts2, s2);
    ordered.emplace(te2, e2);
    auto from = ordered.begin();
    // Three positions mean the segments share an end. If the smallest is 0, as in 0, 4, 10, the
    // overlap starts there and is 0 to 4; with the second segment from 4 to 10 the first entry
    // must be skipped to get 4 to 10.
    if (ordered.size() == 4 || (ordered.size() == 3 && std::min(ts2, te2) != 0))
        ++from;
    // Two positions only: the same segment twice, which overlaps as a whole.
    const auto to = std::next(from);
    overlaps.push_back(Overlap{from->second, to->second});
}

// Coinciding stretches are stored as a single edge, so each overlap leaves a record for every edge
// lying on it. An edge on two overlaps gets two records.
void qv2dSelfintersectionResolver::MarkOverlapEdges(const std::vector<Overlap>& overlaps)
{
    for (const Overlap& overlap : overlaps)
    {
        for (const Edge& edge : m_edges)
        {
            if (SegmentDistance(overlap.m_start, overlap.m_end, m_vertices[edge.m_a].m_position) <=
                    kResolverContactTolerance &&
                SegmentDistance(overlap.m_start, overlap.m_end, m_vertices[edge.m_b].m_position) <=
                    kResolverContactTolerance)
                m_overlapEdges.push_back(edge.m_id);
        }
    }
}

// Peels off vertices with fewer than two edges, as no closed walk can pass them. The search
// restarts after each removal because the neighbour may now dangle too, so a whole open chain
// disappears.
void qv2dSelfintersectionResolver::RemoveDanglingVertices()
{
    for (;;)
    {
        const auto dangling =
            std::find_if(m_vertices.begin(), m_vertices.end(),
                         [](const Vertex& v) { return v.m_adjacency.size() <= 1; });
        if (dangling == m_vertices.end())
            return;
        // RemoveEdge takes the iterator by value, which matters here: the map entry it is read
        // from is erased inside the call.
        while (!dangling->m_adjacency.empty())
            RemoveEdge(dangling->m_adjacency.begin()->second);
        const uint32_t erased = static_cast<uint32_t>(dangling - m_vertices.begin());
        m_vertices.erase(dangling);
        // Erasing from the vector shifts the later vertices down: after removing 3, index 5
        // becomes 4 and 2 stays. Index 3 itself occurs nowhere any more, since its edges went
        // first. List iterators are unaffected by the change.
        const auto renumber = [erased](uint32_t n) { return n > erased ? n - 1 : n; };
        for (Vertex& vertex : m_vertices)
        {
            std::map<uint32_t, EdgeRef> adjacency;
            for (const auto& entry : vertex.m_adjacency)
                adjacency.emplace(renumber(entry.first), entry.second);
            vertex.m_adjacency.swap(adjacency);
        }
        for (Edge& edge : m_edges)
        {
            edge.m_a = renumber(edge.m_a);
            edge.m_b = renumber(edge.m_b);
        }
    }
}

// Starts at the leftmost vertex that still has edges and follows ChooseNextVertex until the walk
// is back at its start. Edges are used up on the way, so the next call finds the next contour; a
// dead end returns an empty polyline, and the edges already used stay removed.
qv2dPolyLine<double> qv2dSelfintersectionResolver::ExtractContour()
{
    size_t leftmost = m_vertices.size();
    for (size_t i = 0; i < m_vertices.size(); ++i)
    {
        if (m_vertices[i].m_adjacency.empty())
            continue;
        if (leftmost == m_vertices.size() ||
            m_vertices[i].m_position.GetX() < m_vertices[leftmost].m_position.GetX())
            leftmost = i;
    }
    if (leftmost == m_vertices.size())
        return qv2dPolyLine<double>();
    const qv2dPoint<double> startPosition = m_vertices[leftmost].m_position;
    uint32_t current = GetVertexIndex(startPosition);

    qv2dPolyLine<double> walked;
    walked.AddPoint(startPosition);
    // A single point is its own start and end, hence the minimum count. The walk ends at the first
    // return to the start; other loops through that vertex are left for later calls.
    while (walked.GetPointCount() < 3 ||
           !SameCoordinates(*walked.GetStartPoint(), *walked.GetEndPoint()))
    {
        uint32_t next = 0;
        if (!ChooseNextVertex(current, walked, next))
            return qv2dPolyLine<double>();
        walked.AddPoint(m_vertices[next].m_position);
        const EdgeRef edge = m_vertices[current].m_adjacency.at(next);
        // An edge on an overlap is walked twice: each record spares it once.
        const auto record = std::find(m_overlapEdges.begin(), m_overlapEdges.end(), edge->m_id);
        if (record != m_overlapEdges.end())
            m_overlapEdges.erase(record);
        else
            RemoveEdge(edge);
        current = next;
    }
    qv2dPolyLine<double> result;
    result.CopyPoints(walked);
    return result;
}

bool qv2dSelfintersectionResolver::ChooseNextVertex(uint32_t current,
                                                    const qv2dPolyLine<double>& walked,
                                                    uint32_t& next) const
{
    const auto& adjacency = m_vertices[current].m_adjacency;
    if (adjacency.empty())
        return false;
    // The only edge left is taken without ranking, even if it leads straight back.
    if (adjacency.size() == 1)
    {
        next = adjacency.begin()->first;
        return true;
    }
    const auto& points = walked.GetPoints();
    const qv2dPoint<double>& c = *points.back();
    // At the first step there is no previous point, and passing c for it makes GetAngleCos assume
    // a heading of +x. From a leftmost vertex this picks the lowest edge, which sends the walk
    // counterclockwise.
    const qv2dPoint<double>& a = points.size() > 1 ? **std::prev(points.cend(), 2) : c;
    // Lies below every rank, the lowest of which is -2.
    constexpr double kNoCandidate = -1e308;
    double best = kNoCandidate;
    for (const auto& entry : adjacency)
    {
        const qv2dPoint<double>& b = m_vertices[entry.first].m_position;
        const double value = GetAngleCos(a, c, b);
        // Going straight back to where the walk came from is no way on.
        if (value > best && (points.size() < 2 || !SameCoordinates(b, a)))
        {
            best = value;
            next = entry.first;
        }
    }
    if (best == kNoCandidate)
        throw misc::qvException(0, kCantResolve, nullptr);
    return true;
}

// Visits each pair of points at equal coordinates and shifts both, each towards the inside of its
// own corner. One successful move is enough to part them; if neither succeeds, the contours cannot
// be separated.
void qv2dSelfintersectionResolver::SeparateTouchingPoints(std::vector<qv2dPolyLine<double>>& out,
                                                          size_t first, double separation)
{
    for (size_t p = first; p < out.size(); ++p)
    {
        const auto& pPoints = out[p].GetPoints();
        for (auto s = pPoints.cbegin(); s != pPoints.cend(); ++s)
        {
            for (size_t q = p; q < out.size(); ++q)
            {
                // The closing point repeats the first; its other coincidences
                // are met with s at the other point.
                if (q == p && s == pPoints.cbegin())
                    continue;
                const auto& qPoints = out[q].GetPoints();
                // Within one polyline only later points are compared, so a pair is not met twice.
                // Shifting changes coordinates in place, which keeps these list iterators valid.
                for (auto t = q == p ? std::next(s) : qPoints.cbegin(); t != qPoints.cend(); ++t)
                {
                    if (!SameCoordinates(**s, **t))
                        continue;
                    const bool sMoved = ShiftVertex(out[p], s, separation);
                    const bool tMoved = ShiftVertex(out[q], t, separation);
                    if (!sMoved && !tMoved)
                        throw misc::qvException(0, kCantResolve, nullptr);
                }
            }
        }
    }
    // Points moved in place leave their polylines' boxes stale: the polylines
    // are rebuilt over the same points.
    for (size_t p = first; p < out.size(); ++p)
    {
        qv2dPolyLine<double> rebuilt;
        for (const PointPtr& point : out[p].GetPoints())
            rebuilt.AppendPoint(point);
        out[p] = rebuilt;
    }
}

// Tries the middle direction between the neighbours, then one leaning to the previous point, then
// one leaning to the next. When all three fail, the vertex is back at its old place.
bool qv2dSelfintersectionResolver::ShiftVertex(qv2dPolyLine<double>& polyline, PointPosition vertex,
                                               double separation)
{
    static const double kWeights[3][2] = {{1, 1}, {2, 1}, {1, 2}};
    const auto& points = polyline.GetPoints();
    const qvTPoint2d<double> saved = (*vertex)->GetCoordinates();
    for (const auto& weights : kWeights)
    {
        if (TryShiftVertex(polyline, vertex, separation, weights[0], weights[1]))
            return true;
        (*vertex)->SetCoordinates(saved);
        // The trial also moved the matching first or closing point, so that one is put back too;
        // otherwise the ring would open.
        if (vertex == points.cbegin())
            points.back()->SetCoordinates(saved);
        else if (vertex == std::prev(points.cend()))
            points.front()->SetCoordinates(saved);
    }
    return false;
}

bool qv2dSelfintersectionResolver::TryShiftVertex(qv2dPolyLine<double>& polyline,
                                                  PointPosition vertex, double separation,
                                                  double wPrev, double wNext)
{
    const auto& points = polyline.GetPoints();
    const bool isFirst = vertex == points.cbegin();
    const bool isLast = vertex == std::prev(points.cend());
    // The first and closing points stand for one corner, so the neighbour search skips over the
    // repeated point.
    const PointPosition previous = isFirst ? std::prev(points.cend(), 2) : std::prev(vertex);
    const PointPosition next = isLast ? std::next(points.cbegin()) : std::next(vertex);
    qv2dPoint<double>& moved = **vertex;
    const qv2dPoint<double> uPrev = (**previous - moved).GetNormalized();
    const qv2dPoint<double> uNext = (**next - moved).GetNormalized();
    qv2dPoint<double> shift;
    // When the path runs straight through, the two unit vectors cancel out and their sum gives no
    // usable direction. For a way on along (1,0) the shift points to (0,-1).
    if ((uPrev + uNext).Length() < kResolverStraightTolerance)
    {
        // Straight through: to the right of the way on.
        shift = qv2dPoint<double>(uNext.GetY(), -uNext.GetX());
        shift.Normalize();
        shift *= separation;
    }
    else
        shift = separation * (wPrev * uPrev + wNext * uNext).GetNormalized();
    moved += shift;
    // The twin point has to follow before the check, which reads the segments from the polyline's
    // points.
    if (isFirst)
        points.back()->SetCoordinates(moved.GetCoordinates());
    else if (isLast)
        points.front()->SetCoordinates(moved.GetCoordinates());
    return IsShiftValid(polyline, previous, vertex, next);
}

bool qv2dSelfintersectionResolver::IsShiftValid(const qv2dPolyLine<double>& polyline,
                                                PointPosition previous, PointPosition moved,
                                                PointPosition next) const
{
    const qv2dLine<double> incoming(*previous, *moved);
    const qv2dLine<double> outgoing(*moved, *next);
    const PointPtr meeting(new qv2dPoint<double>());
    const auto& points = polyline.GetPoints();
    for (auto it = points.cbegin(); std::next(it) != points.cend(); ++it)
    {
        const qv2dLine<double> segment(*it, *std::next(it));
        // Only crossings count: the loop also meets the two moved segments themselves and their
        // neighbours, which coincide or share an end with them.
        if (ClassifySegmentIntersection(incoming, segment, meeting, 0) == kCrossing ||
            ClassifySegmentIntersection(outgoing, segment, meeting, 0) == kCrossing)
            return false;
    }
    return true;
}

} // namespace cadcam
