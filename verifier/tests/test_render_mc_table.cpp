/*
 * Checks the 256 triangle lists of qvvDexelCaseTable, where an entry is picked by the
 * inside/outside bits of a cube's eight corners and names triangles as triples of cube edge
 * numbers, ended by -1. The helpers turn edge numbers back into geometry by placing each vertex at
 * its edge's midpoint, using their own corner and edge lists. The tests move from structure (edges
 * used, counts, padding) to winding, and then to entries 15 and 240, whose quad diagonal can be
 * switched through SetFlatQuadDiagonal. That switch changes the table object, so each test that
 * reads entries through an object builds its own.
 */
#include "verifier/render/qvvDexelCaseTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test_render_mc_table
{

using Verifier::qvvDexelCaseTable;

namespace
{

typedef std::array<double, 3> Vec;
typedef std::array<int, 3> Tri;

// Corner positions and edge corners written out here, not read from the
// table class, so the checks do not lean on what they check.
const int kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// The corner order within a pair matters, since CubeNumbering compares it as well. Each edge runs
// towards the higher coordinate, which is why edge 2 is {3, 2} and edge 6 is {7, 6}.
const int kEdges[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                           {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

Vec Corner(int c)
{
    return {double(kCorners[c][0]), double(kCorners[c][1]), double(kCorners[c][2])};
}

// Places a vertex halfway along its edge; edge 0 gives (0.5, 0, 0). The coordinates are 0, 0.5 or
// 1, which doubles hold exactly, so later tests may compare normal components with 0.0 directly.
Vec Midpoint(int edge)
{
    const Vec a = Corner(kEdges[edge][0]);
    const Vec b = Corner(kEdges[edge][1]);
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

Vec Sub(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Takes the cross product of the two sides leaving the first vertex, so swapping two vertices
// flips the sign. Its length is twice the triangle's area. For (0, 3, 8) it gives (0.25, 0.25,
// 0.25), pointing away from corner 0.
Vec FaceNormal(const Tri& t)
{
    const Vec p0 = Midpoint(t[0]);
    return Cross(Sub(Midpoint(t[1]), p0), Sub(Midpoint(t[2]), p0));
}

// Bit n of the index belongs to corner n: index 5 is binary 101, so corners 0 and 2 are inside.
bool Inside(uint32_t cubeIndex, int corner)
{
    return ((cubeIndex >> corner) & 1u) != 0;
}

// The triangles of an entry, read up to the first -1.
std::vector<Tri> Triangles(const int32_t* entry)
{
    std::vector<Tri> result;
    // Only the first value of a triple is tested for the end mark. The slot limit comes first in
    // the condition, so an entry with every slot filled is not read past its end.
    for (int t = 0; t < qvvDexelCaseTable::kMaxTriangles && entry[3 * t] != -1; ++t)
        result.push_back({entry[3 * t], entry[3 * t + 1], entry[3 * t + 2]});
    return result;
}

// The cube faces an edge lies on, as (axis, side) pairs.
std::set<std::pair<int, int>> FacesOf(int edge)
{
    std::set<std::pair<int, int>> faces;
    // An edge's two corners differ along one axis and agree on the other two, so the set gets two
    // faces. Edge 0, from (0,0,0) to (1,0,0), yields (1, 0) and (2, 0), the faces y = 0 and z = 0.
    for (int axis = 0; axis < 3; ++axis)
        if (kCorners[kEdges[edge][0]][axis] == kCorners[kEdges[edge][1]][axis])
            faces.insert({axis, kCorners[kEdges[edge][0]][axis]});
    return faces;
}

// Tells segments lying on the cube's surface from those crossing its inside. Edges 8 and 10 lie on
// x = 0, y = 0 and on x = 1, y = 1, so the result is false and the segment is interior.
bool ShareFace(int e1, int e2)
{
    const std::set<std::pair<int, int>> a = FacesOf(e1);
    for (const auto& face : FacesOf(e2))
        if (a.count(face) != 0)
            return true;
    return false;
}

// The gradient of the trilinear blend of the inside corners (1 inside, 0
// outside) at p: it points into the material.
Vec IndicatorGradient(uint32_t cubeIndex, const Vec& p)
{
    Vec g = {0, 0, 0};
    for (int c = 0; c < 8; ++c)
    {
        if (!Inside(cubeIndex, c))
            continue;
        // A corner's blend weight is w[0] * w[1] * w[2]. Its derivative along one axis replaces
        // that axis's factor by the +1 or -1 in s, which gives the sums below. With only corner 0
        // inside, the cube's centre gives (-0.25, -0.25, -0.25), pointing at that corner.
        const double w[3] = {kCorners[c][0] ? p[0] : 1 - p[0], kCorners[c][1] ? p[1] : 1 - p[1],
                             kCorners[c][2] ? p[2] : 1 - p[2]};
        const double s[3] = {kCorners[c][0] ? 1.0 : -1.0, kCorners[c][1] ? 1.0 : -1.0,
                             kCorners[c][2] ? 1.0 : -1.0};
        g[0] += s[0] * w[1] * w[2];
        g[1] += s[1] * w[0] * w[2];
        g[2] += s[2] * w[0] * w[1];
    }
    return g;
}

} // namespace

TEST(DexelCaseTable, EdgesWithAVertexAreExactlyTheEdgesWhoseCornersDiffer)
{
    const qvvDexelCaseTable table;
    for (uint32_t index = 0; index < 256; ++index)
    {
        SCOPED_TRACE("cube index " + std::to_string(index));
        std::set<int> expected;
        // A vertex belongs on an edge with one end inside and one outside. Index 1 gives edges 0,
        // 3 and 8; indices 0 and 255 give none, so their entries must be all padding.
        for (int e = 0; e < 12; ++e)
            if (Inside(index, kEdges[e][0]) != Inside(index, kEdges[e][1]))
                expected.insert(e);
        const int32_t* entry = table.GetEntry(index);
        std::set<int> used;
        bool ended = false;
        for (int t = 0; t < qvvDexelCaseTable::kMaxTriangles; ++t)
        {
            // The flag stays set once a triple starts with -1, so a stray edge number anywhere
            // later in the entry fails, even within that same triple.
            if (entry[3 * t] == -1)
                ended = true;
            for (int k = 0; k < 3; ++k)
            {
                const int32_t e = entry[3 * t + k];
                if (ended)
                    EXPECT_EQ(-1, e) << "padding after the end, triangle " << t;
                else
                {
                    ASSERT_GE(e, 0);
                    ASSERT_LT(e, 12);
                    used.insert(e);
                }
            }
        }
        // Equality of the sets catches both a crossed edge left without a vertex and a vertex on
        // an edge that the surface does not cross.
        EXPECT_EQ(expected, used);
        // The entries use at most five of the six triangle slots.
        EXPECT_EQ(-1, entry[15]);
    }
}

TEST(DexelCaseTable, TriangleCountsOverAllEntries)
{
    const qvvDexelCaseTable table;
    std::map<int, int> histogram;
    int total = 0;
    for (uint32_t index = 0; index < 256; ++index)
    {
        // The class's own count is compared with one made by scanning for -1, so the two cannot
        // drift apart unnoticed.
        const int count = table.GetTriangleCount(index);
        EXPECT_EQ(int(Triangles(table.GetEntry(index)).size()), count) << index;
        ++histogram[count];
        total += count;
    }
    EXPECT_EQ(0, table.GetTriangleCount(0));
    EXPECT_EQ(0, table.GetTriangleCount(255));
    EXPECT_EQ(758, total);
    // The histogram pins the whole distribution: its counts add up to 256 entries, and 16 + 100 +
    // 333 + 304 + 5 gives the 758 triangles above. A changed entry can keep the total and still
    // fail here.
    EXPECT_EQ((std::map<int, int>{{0, 2}, {1, 16}, {2, 50}, {3, 111}, {4, 76}, {5, 1}}), histogram);
    // Only the low eight bits select the entry.
    EXPECT_EQ(table.GetEntry(1), table.GetEntry(257));
}

TEST(DexelCaseTable, AnIsolatedCornerIsWrappedWithNormalsPointingOutOfTheMaterial)
{
    const qvvDexelCaseTable table;
    const int32_t* one = table.GetEntry(1);
    // The fourth value is included so that the end mark is checked too. Entry 254 has the same
    // three edges in reverse order, because inside and outside trade places.
    EXPECT_EQ((std::vector<int32_t>{0, 3, 8, -1}), std::vector<int32_t>(one, one + 4));
    const int32_t* other = table.GetEntry(254);
    EXPECT_EQ((std::vector<int32_t>{0, 8, 3, -1}), std::vector<int32_t>(other, other + 4));

    for (int corner = 0; corner < 8; ++corner)
    {
        for (bool cornerInside : {true, false})
        {
            // One bit set makes the corner the only inside one; the complement within eight bits
            // makes it the only outside one. Corner 3 gives 8 and 247.
            const uint32_t index = cornerInside ? (1u << corner) : (0xFFu & ~(1u << corner));
            SCOPED_TRACE("cube index " + std::to_string(index));
            const std::vector<Tri> triangles = Triangles(table.GetEntry(index));
            ASSERT_EQ(1u, triangles.size());
            const Tri& t = triangles[0];
            const Vec centroid = {(Midpoint(t[0])[0] + Midpoint(t[1])[0] + Midpoint(t[2])[0]) / 3,
                                  (Midpoint(t[0])[1] + Midpoint(t[1])[1] + Midpoint(t[2])[1]) / 3,
                                  (Midpoint(t[0])[2] + Midpoint(t[1])[2] + Midpoint(t[2])[2]) / 3};
            // Away from an inside corner, towards an outside one.
            const Vec outward =
                cornerInside ? Sub(centroid, Corner(corner)) : Sub(Corner(corner), centroid);
            // For index 1 the centroid is (1/6, 1/6, 1/6) and the normal (0.25, 0.25, 0.25), so
            // the product is 0.125. A reversed triangle would give -0.125.
            EXPECT_GT(Dot(FaceNormal(t), outward), 0.0);
        }
    }
}

// Within an entry, a segment between two edges that share no cube face runs
// through the cube's inside and must be used once in each direction; and
// every triangle faces away from the material as the trilinear blend of its
// corners sees it (entry 89 once had (0, 4, 5) wound against its neighbour
// (0, 10, 5), a hole under back-face culling).
TEST(DexelCaseTable, TrianglesOfAnEntryAreWoundConsistently)
{
    const qvvDexelCaseTable table;
    // Offending entries are collected and reported after the loop, so one run lists them all; the
    // second set also records the triangle's position in its entry.
    std::set<uint32_t> badSegments;
    std::set<std::pair<uint32_t, int>> inward;
    for (uint32_t index = 0; index < 256; ++index)
    {
        const std::vector<Tri> triangles = Triangles(table.GetEntry(index));
        // Counts each triangle side by direction. Two neighbours wound alike run along their
        // common side in opposite directions, as (2, 10, 0) and (0, 10, 5) do with 10-0 and 0-10.
        std::map<std::pair<int, int>, int> directed;
        for (const Tri& t : triangles)
            for (int k = 0; k < 3; ++k)
                ++directed[{t[k], t[(k + 1) % 3]}];
        for (const auto& segment : directed)
        {
            const int u = segment.first.first;
            const int v = segment.first.second;
            // A segment on a cube face borders the neighbouring cube, so its opposite direction
            // need not occur within this entry.
            if (ShareFace(u, v))
                continue;
            // Looking up with find leaves the map unchanged while it is being walked; operator[]
            // would add a zero count for a missing direction.
            const auto back = directed.find({v, u});
            if (segment.second != 1 || back == directed.end() || back->second != 1)
                badSegments.insert(index);
        }
        for (std::size_t i = 0; i < triangles.size(); ++i)
        {
            const Tri& t = triangles[i];
            Vec centroid = {0, 0, 0};
            for (int k = 0; k < 3; ++k)
                for (int a = 0; a < 3; ++a)
                    centroid[a] += Midpoint(t[k])[a] / 3;
            // The gradient points into the material, so a correct normal gives a negative product.
            // Zero counts as a failure too, which also catches a triangle without area.
            if (Dot(FaceNormal(t), IndicatorGradient(index, centroid)) >= 0.0)
                inward.insert({index, int(i)});
        }
    }
    EXPECT_TRUE(badSegments.empty()) << ::testing::PrintToString(badSegments);
    EXPECT_TRUE(inward.empty()) << ::testing::PrintToString(inward);
}

// Pins entries value by value where a face has diagonally opposite inside corners, so that more
// than one surface would fit. In entry 5, corners 0 and 2 are inside, and segments 0-1 and 2-3 cut
// off the outside corners 1 and 3, leaving the inside ones joined across the bottom face. Another
// choice in one entry could stop matching the cube next to it.
TEST(DexelCaseTable, EntriesWithAmbiguousFacesAreTakenAsTheyStand)
{
    struct Case
    {
        uint32_t index;
        std::vector<int32_t> values;
    };
    const Case cases[] = {
        {5, {0, 1, 8, 1, 10, 8, 2, 3, 8, 2, 8, 10}},
        {10, {1, 2, 9, 2, 11, 9, 3, 0, 9, 3, 9, 11}},
        {21, {0, 1, 4, 10, 7, 4, 1, 10, 4, 10, 2, 7, 2, 3, 7}},
        {89, {2, 10, 0, 0, 10, 5, 0, 5, 4, 11, 7, 6}},
        {129, {0, 3, 8, 7, 11, 6, 8, 3, 7, 7, 3, 11}},
        {165, {4, 7, 8, 1, 9, 0, 6, 5, 10, 3, 11, 2}},
    };
    const qvvDexelCaseTable table;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("cube index " + std::to_string(c.index));
        std::vector<int32_t> expected = c.values;
        // Pads the listed values with -1 to the full entry length, so the comparison covers the
        // unused slots. Vector equality includes the size, so kValuesPerEntry must also be 18.
        expected.resize(qvvDexelCaseTable::kValuesPerEntry, -1);
        const int32_t* entry = table.GetEntry(c.index);
        EXPECT_EQ(expected, std::vector<int32_t>(entry, entry + 18));
    }
}

TEST(DexelCaseTable, FlatQuadDiagonalFollowsTheHeightDifferences)
{
    const float missing = qvvDexelCaseTable::kMissingHeight;
    struct Case
    {
        const char* name;
        float h[4];
        bool along8To10;
    };
    // The expected diagonal joins the pair with the smaller height difference, h0-h2 for 8-10 and
    // h1-h3 for 9-11, and a tie goes to 9-11. In the last case 0.5 is compared with 2, giving
    // 8-10. With one nail missing, the diagonal is the one that does not touch it.
    const Case cases[] = {
        {"h2 far from h0", {0.0f, 0.0f, 2.0f, 0.5f}, false},
        {"h3 far from h1", {0.0f, 0.0f, 0.5f, 2.0f}, true},
        {"equal differences", {0.0f, 1.0f, 1.0f, 0.0f}, false},
        {"all equal", {3.0f, 3.0f, 3.0f, 3.0f}, false},
        {"nail 3 without element", {0.0f, 0.0f, 0.0f, missing}, true},
        {"nail 2 without element", {0.0f, 0.0f, missing, 0.0f}, false},
        {"negative heights", {-5.0f, -1.0f, -4.5f, -3.0f}, true},
    };
    // Each list holds two triangles and the end mark, hence the seven values compared below. The
    // top lists wind the other way from the bottom ones, since the material lies on the other
    // side.
    const std::vector<int32_t> bottom9To11 = {8, 9, 11, 9, 10, 11, -1};
    const std::vector<int32_t> bottom8To10 = {8, 9, 10, 10, 11, 8, -1};
    const std::vector<int32_t> top9To11 = {8, 11, 9, 9, 11, 10, -1};
    const std::vector<int32_t> top8To10 = {8, 10, 9, 10, 8, 11, -1};

    qvvDexelCaseTable table;
    // Before the first cube: split along 9-11.
    EXPECT_FALSE(table.IsSplitAlong8To10());
    EXPECT_EQ(bottom9To11, std::vector<int32_t>(table.GetEntry(15), table.GetEntry(15) + 7));
    EXPECT_EQ(top9To11, std::vector<int32_t>(table.GetEntry(240), table.GetEntry(240) + 7));

    // Run the cases forwards and backwards so every switch happens both ways.
    std::vector<const Case*> order;
    for (const Case& c : cases)
        order.push_back(&c);
    // The last case is applied twice in a row at the turn, which also checks that setting the same
    // diagonal again changes nothing.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
        order.push_back(&*it);
    for (const Case* c : order)
    {
        SCOPED_TRACE(c->name);
        // The static decision and the state stored by the setter are checked separately, and then
        // the entries themselves, so a flag that disagrees with the table contents is noticed.
        EXPECT_EQ(c->along8To10,
                  qvvDexelCaseTable::SplitsAlong8To10(c->h[0], c->h[1], c->h[2], c->h[3]));
        table.SetFlatQuadDiagonal(c->h[0], c->h[1], c->h[2], c->h[3]);
        EXPECT_EQ(c->along8To10, table.IsSplitAlong8To10());
        EXPECT_EQ(c->along8To10 ? bottom8To10 : bottom9To11,
                  std::vector<int32_t>(table.GetEntry(15), table.GetEntry(15) + 7));
        EXPECT_EQ(c->along8To10 ? top8To10 : top9To11,
                  std::vector<int32_t>(table.GetEntry(240), table.GetEntry(240) + 7));
        EXPECT_EQ(2, table.GetTriangleCount(15));
        EXPECT_EQ(2, table.GetTriangleCount(240));
    }

    // The rewrite belongs to one copy; the initial table and others keep 9-11.
    table.SetFlatQuadDiagonal(0.0f, 0.0f, 0.5f, 2.0f);
    // The backward run ends with a case that selects 9-11, so the call above first moves the table
    // to 8-10. Without it, a rewrite shared between objects would go unseen here.
    const qvvDexelCaseTable other;
    EXPECT_EQ(bottom9To11, std::vector<int32_t>(other.GetEntry(15), other.GetEntry(15) + 7));
    const int32_t* initial = qvvDexelCaseTable::GetInitialTable()[240];
    EXPECT_EQ(top9To11, std::vector<int32_t>(initial, initial + 7));
}

TEST(DexelCaseTable, FlatQuadsFaceUpOverMaterialAndDownUnderIt)
{
    qvvDexelCaseTable table;
    // The order matters: the false pass relies on the new table's initial 9-11 split, and only the
    // true pass calls the setter.
    for (bool along8To10 : {false, true})
    {
        SCOPED_TRACE(along8To10 ? "along 8-10" : "along 9-11");
        if (along8To10)
            table.SetFlatQuadDiagonal(0.0f, 0.0f, 0.5f, 2.0f);
        for (uint32_t index : {15u, 240u})
        {
            const std::vector<Tri> triangles = Triangles(table.GetEntry(index));
            ASSERT_EQ(2u, triangles.size());
            double area = 0.0;
            std::map<std::pair<int, int>, int> directed;
            for (const Tri& t : triangles)
            {
                const Vec n = FaceNormal(t);
                // Material below (15) gives +z, material above (240) -z.
                EXPECT_EQ(index == 15 ? 1.0 : -1.0, std::copysign(1.0, n[2])) << index;
                EXPECT_EQ(0.0, n[0]);
                EXPECT_EQ(0.0, n[1]);
                // The normal's length is twice the area, so each half of the quad adds 0.5 and the
                // sum is the full unit square. A gap, an overlap or a triangle without area would
                // change the sum.
                area += std::fabs(n[2]) / 2;
                for (int k = 0; k < 3; ++k)
                    ++directed[{t[k], t[(k + 1) % 3]}];
            }
            EXPECT_DOUBLE_EQ(1.0, area) << index;
            // The two triangles share the chosen diagonal, once each way.
            const std::pair<int, int> diagonal =
                along8To10 ? std::make_pair(8, 10) : std::make_pair(9, 11);
            // A direction that is absent reads as 0 through operator[], so a wrong diagonal shows
            // up as a failed count.
            EXPECT_EQ(1, directed[diagonal]);
            EXPECT_EQ(1, directed[std::make_pair(diagonal.second, diagonal.first)]);
        }
    }
}

TEST(DexelCaseTable, CubeNumbering)
{
    for (int e = 0; e < 12; ++e)
    {
        // Starting from -1, which is no valid corner or offset, exposes an output that the call
        // leaves unset.
        int a = -1, b = -1;
        qvvDexelCaseTable::GetEdgeCorners(e, a, b);
        EXPECT_EQ(kEdges[e][0], a) << e;
        EXPECT_EQ(kEdges[e][1], b) << e;
    }
    for (int c = 0; c < 8; ++c)
    {
        int dx = -1, dy = -1, dz = -1;
        qvvDexelCaseTable::GetCornerOffset(c, dx, dy, dz);
        EXPECT_EQ(kCorners[c][0], dx) << c;
        EXPECT_EQ(kCorners[c][1], dy) << c;
        EXPECT_EQ(kCorners[c][2], dz) << c;
    }
    int a = 0, b = 0;
    // Edge numbers end at 11 and corner numbers at 7, so 12 and 8 are the first values past the
    // end.
    EXPECT_THROW(qvvDexelCaseTable::GetEdgeCorners(12, a, b), std::out_of_range);
    EXPECT_THROW(qvvDexelCaseTable::GetEdgeCorners(-1, a, b), std::out_of_range);
    EXPECT_THROW(qvvDexelCaseTable::GetCornerOffset(8, a, b, a), std::out_of_range);
}

} // namespace test_render_mc_table
