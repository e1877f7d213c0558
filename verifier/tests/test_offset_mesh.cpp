/*
 * Checks the rasterizer that grows every triangle of a mesh by its own radius r and answers, for a
 * nail at (x, y), the height intervals lying inside the grown solids. Meshes are built by
 * MakeMesh, wrapped in a rasterizer and read through Query; the results are compared with fixed
 * numbers, with a second rasterizer or with a slow long double distance oracle that samples the
 * nail. Later tests cover colour ids, merging of intervals, grid depth and error texts. The last
 * two go through the driver that writes the intervals into a list surface, which their fixture
 * sets up anew for each test.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvOffsetMesh.h"
#include "verifier/workpiece/qvvSolidRasterizationOffsettedMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace test_offset_mesh
{

namespace
{

using Verifier::qvvOffsetMesh;
typedef Verifier::qvvSolidRasterizationOffsettedMesh<float> Rasterizer;
typedef Rasterizer::NailClass Nail;
typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qvTPoint2d<float> P2;
typedef misc::qvAutoPointer<qvvOffsetMesh> MeshPointer;

// One triangle with its offset radius r and colour. The order a, b, c matters: it fixes the
// direction of the normal and so which side gets which colour id.
struct Tri
{
    P3 a, b, c;
    float r;
    int32_t colour;
};

// The cell size steers the depth of the rasterizer's grid, the tolerance the snapping of close
// interval ends. Triangles go in by vector order, and the union tests rely on that order to know
// which end is stored first.
MeshPointer MakeMesh(const std::vector<Tri>& triangles, float cellSize, float tolerance)
{
    MeshPointer mesh(new qvvOffsetMesh(cellSize, tolerance));
    for (const Tri& t : triangles)
        mesh->AddTriangle(t.a, t.b, t.c, t.r, t.colour);
    return mesh;
}

// Returns a copy, so the results of two rasterizers can be held and compared side by side.
std::vector<Nail> Query(const Rasterizer& rasterizer, float x, float y)
{
    return rasterizer.GetNailIntervals(P2(x, y))->GetIntervals();
}

// Both the code and the whole message must match exactly. An exception of a type other than
// qvException is not caught here and ends the calling test as a failure.
void ExpectError(const std::function<void()>& action, uint32_t code, const std::string& text)
{
    try
    {
        action();
        // Reached when the action returned normally. The failure is non-fatal, so the calling test
        // goes on with its next case.
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ(error.GetErrorCode(), code);
        EXPECT_EQ(error.GetErrorMessage(), text);
    }
}

// ---------------------------------------------------------------- the oracle

// Exact distance from a point to a triangle in long double: the plane when
// the foot lies inside, else the nearest of the three edges.
typedef long double LD;
// Vector of the oracle. Its wider type keeps rounding errors well below the millimetre-like
// tolerances used on the float results.
struct V
{
    LD x, y, z;
};
V Sub(V a, V b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V Add(V a, V b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V Mul(V a, LD s)
{
    return {a.x * s, a.y * s, a.z * s};
}
LD Dot(V a, V b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Widening a float is exact, so the oracle works on the very coordinates the rasterizer was given.
V ToV(const P3& p)
{
    return {p.x, p.y, p.z};
}

// Projects q on the line through a and b and clamps the parameter to 0..1. With a = (0,0,0), b =
// (4,0,0), q = (6,3,0) the quotient is 24 / 16 = 1.5, clamped to 1, which gives b.
V ClosestOnSegment(V q, V a, V b)
{
    const V d = Sub(b, a);
    const LD dd = Dot(d, d);
    // Two equal corners make a segment of length zero; dividing by dd would then yield NaN.
    if (dd == 0)
        return a;
    const LD t = std::min<LD>(1, std::max<LD>(0, Dot(Sub(q, a), d) / dd));
    return Add(a, Mul(d, t));
}

// Tries the perpendicular foot on the triangle's plane first and falls back to the borders, since
// the nearest point lies on an edge whenever the foot is outside.
V ClosestOnTriangle(V q, V a, V b, V c)
{
    const V n = Cross(Sub(b, a), Sub(c, a));
    const LD nn = Dot(n, n);
    // Collinear corners have no plane, so such a triangle is measured by its edges alone.
    if (nn > 0)
    {
        // n is not normalised, hence the division by its squared length. For a = (0,0,0), b =
        // (4,0,0), c = (0,4,0), n is (0,0,16); q = (1,1,3) gives 48 / 256 = 0.1875, times 16 is 3,
        // so the foot is (1,1,0).
        const V foot = Sub(q, Mul(n, Dot(Sub(q, a), n) / nn));
        // The foot is inside when it lies on the inner side of all three edges; zero counts, so a
        // foot on an edge is accepted. Swapping two corners flips n together with the cross
        // products, so the winding does not matter.
        if (Dot(Cross(Sub(b, a), Sub(foot, a)), n) >= 0 &&
            Dot(Cross(Sub(c, b), Sub(foot, b)), n) >= 0 &&
            Dot(Cross(Sub(a, c), Sub(foot, c)), n) >= 0)
            return foot;
    }
    // Squared distances are enough to choose the nearest. On a tie the earlier edge stays, which
    // leaves the distance the same.
    V best = ClosestOnSegment(q, a, b);
    for (const V& other : {ClosestOnSegment(q, b, c), ClosestOnSegment(q, c, a)})
        if (Dot(Sub(q, other), Sub(q, other)) < Dot(Sub(q, best), Sub(q, best)))
            best = other;
    return best;
}

LD Distance(V q, const Tri& t)
{
    const V d = Sub(q, ClosestOnTriangle(q, ToV(t.a), ToV(t.b), ToV(t.c)));
    return std::sqrt(Dot(d, d));
}

// The union of the solids: a point belongs to it when one triangle is at most r away. The border
// counts as inside, unlike in the rasterizer, which gives no interval for a nail that just
// touches.
bool InsideOracle(const std::vector<Tri>& triangles, LD x, LD y, LD z)
{
    for (const Tri& t : triangles)
        if (Distance({x, y, z}, t) <= t.r)
            return true;
    return false;
}

// Samples the nail at (x, y) with the given step and asks the oracle; every
// sample where it and the intervals disagree must lie within the step (plus
// the float error near tangent hits) of an end of ours or of the oracle's.
void ExpectMatchesOracle(const std::vector<Nail>& intervals, const std::vector<Tri>& triangles,
                         float x, float y)
{
    // Sampling is this fine because a disagreement can be placed no better than one step.
    const LD step = 0.002L;
    // 0.002 + 0.0015 = 0.0035 on either side of an end. A sliver shorter than about 0.007 may
    // therefore be lost without a failure.
    const LD tolerance = step + 0.0015L;
    // Starts reversed so that the first vertex sets both bounds. The list of triangles must not be
    // empty, or the sample count below would be meaningless.
    LD low = 1e30L;
    LD high = -1e30L;
    for (const Tri& t : triangles)
        for (const P3& p : {t.a, t.b, t.c})
        {
            // No point of a solid lies lower than its lowest vertex minus r. The extra half unit
            // puts samples clearly outside, so an interval that runs too far shows up.
            low = std::min<LD>(low, p.z - t.r - 0.5L);
            high = std::max<LD>(high, p.z + t.r + 0.5L);
        }
    std::vector<LD> ends;
    for (const Nail& n : intervals)
    {
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_LE(n.m_bottom.m_height, n.m_top.m_height);
        ends.push_back(n.m_bottom.m_height);
        ends.push_back(n.m_top.m_height);
    }
    // Stored intervals are disjoint.
    for (size_t i = 0; i < intervals.size(); ++i)
        for (size_t j = i + 1; j < intervals.size(); ++j)
            EXPECT_TRUE(intervals[i].m_top.m_height < intervals[j].m_bottom.m_height ||
                        intervals[j].m_top.m_height < intervals[i].m_bottom.m_height);

    // The 1 adds the sample at low itself. A level triangle at z = 2 with r = 0.75 spans 0.75 to
    // 3.25, which is 2.5 / 0.002 = 1250 steps and so about 1251 samples.
    const long count = static_cast<long>((high - low) / step) + 1;
    std::vector<char> oracle(static_cast<size_t>(count));
    for (long k = 0; k < count; ++k)
        oracle[static_cast<size_t>(k)] = InsideOracle(triangles, x, y, low + k * step);
    // A change between two neighbouring samples means an end of the oracle lies between them;
    // taking the middle is off by half a step at most.
    for (long k = 1; k < count; ++k)
        if (oracle[static_cast<size_t>(k)] != oracle[static_cast<size_t>(k - 1)])
            ends.push_back(low + (k - 0.5L) * step);

    int wrong = 0;
    for (long k = 0; k < count; ++k)
    {
        // Same expression as for the oracle's samples, so both answers belong to the same height.
        const LD z = low + k * step;
        bool ours = false;
        for (const Nail& n : intervals)
            ours = ours || (n.m_bottom.m_height <= z && z <= n.m_top.m_height);
        if (ours == (oracle[static_cast<size_t>(k)] != 0))
            continue;
        // With no end recorded on either side this stays huge, so a disagreement could not be
        // excused.
        LD nearest = 1e30L;
        for (LD e : ends)
            nearest = std::min(nearest, std::fabs(e - z));
        // The counter goes up only for real disagreements, and the first three are printed; a
        // wholly wrong interval would otherwise flood the log with hundreds of lines.
        if (nearest > tolerance && wrong++ < 3)
            ADD_FAILURE() << "at (" << x << ", " << y << ", " << double(z) << ") the oracle says "
                          << (ours ? "outside" : "inside");
    }
}

// The end's normal is the vector from the nearest triangle point to it, of
// length r; its weight the |cos| against the triangle's normal.
void ExpectEndNormal(const Nail::NailVertexClass& end, const Tri& t, float x, float y)
{
    // The normal is rebuilt from the end's height alone, so an end at a wrong height shows up here
    // as well.
    const V q{x, y, end.m_height};
    const V expected = Sub(q, ClosestOnTriangle(q, ToV(t.a), ToV(t.b), ToV(t.c)));
    // Normals have length r, so the allowed error grows with r; below r = 1 it stays at 0.002.
    const LD slack = 2e-3L * std::max<LD>(1, t.r);
    EXPECT_NEAR(double(end.m_normal[0]), double(expected.x), double(slack));
    EXPECT_NEAR(double(end.m_normal[1]), double(expected.y), double(slack));
    EXPECT_NEAR(double(end.m_normal[2]), double(expected.z), double(slack));
    // Needs a triangle with non-zero area, as the length of n is a divisor below.
    const V n = Cross(Sub(ToV(t.b), ToV(t.a)), Sub(ToV(t.c), ToV(t.a)));
    // One root divides by both lengths at once. The absolute value is needed because the top and
    // the bottom end lie on opposite sides of the triangle and give cosines of opposite sign.
    const LD cosine = std::fabs(Dot(expected, n)) / std::sqrt(Dot(expected, expected) * Dot(n, n));
    // Weights are filled in only with a non-zero merge tolerance, so callers must build their mesh
    // with one.
    EXPECT_NEAR(double(end.m_weight), double(cosine), 2e-3);
}

// ---------------------------------------------------------------- views

TEST(OffsetMeshViews, PermutationsAndTheViewError)
{
    const P3 p(1.0f, 2.0f, 3.0f);
    // Each view cycles the axes, keeping their handedness: view 1 reads (y, z, x), view 2 (z, x,
    // y).
    const struct
    {
        int32_t view;
        P3 expected;
    } cases[] = {{0, P3(1, 2, 3)}, {1, P3(2, 3, 1)}, {2, P3(3, 1, 2)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.view);
        const P3 q = Verifier::PermuteToPlane(p, c.view);
        EXPECT_EQ(q.x, c.expected.x);
        EXPECT_EQ(q.y, c.expected.y);
        EXPECT_EQ(q.z, c.expected.z);
    }
    // A valid mesh, so that a failing construction below can be blamed on the view number alone.
    const MeshPointer mesh = MakeMesh({{P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), 0.5f, 1}}, 0.1f, 0);
    // One below the range, one just above it and one far off. The helper and the constructor must
    // reject them with the same text.
    for (int32_t view : {-1, 3, 1000})
    {
        SCOPED_TRACE(view);
        ExpectError([&] { Verifier::PermuteToPlane(p, view); }, 0,
                    "Uncorrect plane number. Out of range 0..2");
        ExpectError([&] { Rasterizer rasterizer(mesh, view); }, 0,
                    "Uncorrect plane number. Out of range 0..2");
    }
}

// A view of a mesh answers as view 0 of the mesh with its coordinates cycled.
TEST(OffsetMeshViews, ViewsEqualViewZeroOfTheCycledMesh)
{
    // A fixed seed repeats the same triangles on each run, so a failure can be reproduced.
    std::mt19937 random(17);
    std::uniform_real_distribution<float> coordinate(0.0f, 8.0f);
    std::uniform_real_distribution<float> offset(0.3f, 1.5f);
    std::vector<Tri> triangles;
    for (int k = 0; k < 12; ++k)
        triangles.push_back({P3(coordinate(random), coordinate(random), coordinate(random)),
                             P3(coordinate(random), coordinate(random), coordinate(random)),
                             P3(coordinate(random), coordinate(random), coordinate(random)),
                             offset(random), k});
    // The tolerance is not zero here, so side ids and weights are computed and take part in the
    // comparison.
    const MeshPointer mesh = MakeMesh(triangles, 0.2f, 0.01f);
    for (int32_t view : {1, 2})
    {
        SCOPED_TRACE(view);
        std::vector<Tri> cycled = triangles;
        // The corners are rewritten in place through pointers. Cycling the axes is a rotation, so
        // the winding and with it the two side ids stay as they were.
        for (Tri& t : cycled)
            for (P3* p : {&t.a, &t.b, &t.c})
                *p = Verifier::PermuteToPlane(*p, view);
        const Rasterizer viewed(mesh, view);
        const Rasterizer plain(MakeMesh(cycled, 0.2f, 0.01f), 0);
        int hits = 0;
        for (float x = -1.0f; x < 9.0f; x += 0.37f)
            for (float y = -1.0f; y < 9.0f; y += 0.41f)
            {
                const std::vector<Nail> a = Query(viewed, x, y);
                const std::vector<Nail> b = Query(plain, x, y);
                // The loop below pairs intervals by index, so both rasterizers must also store
                // them in the same order.
                ASSERT_EQ(a.size(), b.size()) << x << " " << y;
                hits += static_cast<int>(a.size());
                for (size_t i = 0; i < a.size(); ++i)
                {
                    // Exact equality is meant: both sides should run the same float operations on
                    // the same numbers.
                    EXPECT_EQ(a[i].m_top.m_height, b[i].m_top.m_height);
                    EXPECT_EQ(a[i].m_bottom.m_height, b[i].m_bottom.m_height);
                    EXPECT_EQ(a[i].m_top.m_colorId, b[i].m_top.m_colorId);
                    EXPECT_EQ(a[i].m_bottom.m_weight, b[i].m_bottom.m_weight);
                }
            }
        // Without this the loops would also pass if both rasterizers returned nothing.
        EXPECT_GT(hits, 100);
    }
}

// ---------------------------------------------------------------- one triangle

TEST(OffsetMeshTriangle, HorizontalTriangleGivesTwoROverItsInterior)
{
    const float r = 0.75f;
    const std::vector<Tri> triangles = {{P3(0, 0, 2), P3(8, 0, 2), P3(0, 8, 2), r, 3}};
    const Rasterizer rasterizer(MakeMesh(triangles, 0.5f, 0.01f), 0);
    // All four points have x + y below 8 and positive coordinates, so each nail goes through both
    // faces; the last two run close to an edge.
    for (const P2& p : {P2(1, 1), P2(4, 3.5f), P2(0.1f, 7.8f), P2(2.5f, 0.01f)})
    {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
        const std::vector<Nail> nails = Query(rasterizer, p.x, p.y);
        ASSERT_EQ(nails.size(), 1u);
        const Nail& n = nails[0];
        // 2 + 0.75 = 2.75 at the top and 1.25 at the bottom.
        EXPECT_FLOAT_EQ(n.m_top.m_height, 2.0f + r);
        EXPECT_FLOAT_EQ(n.m_bottom.m_height, 2.0f - r);
        EXPECT_EQ(n.m_top.m_normal[0], 0.0f);
        EXPECT_EQ(n.m_top.m_normal[1], 0.0f);
        EXPECT_FLOAT_EQ(n.m_top.m_normal[2], r);
        EXPECT_FLOAT_EQ(n.m_bottom.m_normal[2], -r);
        // The hit normal is parallel to the triangle's normal, so the cosine is exactly 1.
        EXPECT_EQ(n.m_top.m_weight, 1.0f);
        EXPECT_EQ(n.m_bottom.m_weight, 1.0f);
        EXPECT_EQ(n.m_top.m_hit, 1);
        EXPECT_EQ(n.m_bottom.m_hit, 1);
        ExpectMatchesOracle(nails, triangles, p.x, p.y);
    }
}

// Named nails through the regions of a triangle's offset solid.
TEST(OffsetMeshTriangle, RegionsAgreeWithTheDistanceOracle)
{
    // Four shapes: level with a large radius, tilted, standing in the plane y = 0, and one whose
    // edge a-b is itself vertical, so that it runs along the nails.
    const Tri flat{P3(0, 0, 0), P3(20, 0, 0), P3(0, 20, 0), 5.0f, 1};
    const Tri tilted{P3(0, 0, 0), P3(10, 0, 5), P3(0, 10, 2), 1.0f, 1};
    const Tri upright{P3(0, 0, 0), P3(10, 0, 0), P3(3, 0, 6), 1.0f, 1};
    const Tri steepEdge{P3(0, 0, 0), P3(0, 0, 6), P3(5, 5, 3), 1.0f, 1};
    const struct
    {
        const char* name;
        Tri triangle;
        float x, y;
        // The nail at (-3, -4) is sqrt(9 + 16) = 5 from the vertex, equal to r, and must miss. At
        // (-2.9, -4) the distance is about 4.94, which must hit.
        bool hit;
    } cases[] = {
        // Exactly r from the vertex, in the vertex's own region: no material.
        {"grazes the vertex sphere", flat, -3.0f, -4.0f, false},
        {"inside the vertex sphere", flat, -2.9f, -4.0f, true},
        {"beyond the border of the grown box", flat, -5.0f, 5.0f, false},
        {"edge cylinder of a level edge", flat, 5.0f, -3.0f, true},
        {"edge cylinder of a sloping edge", tilted, 5.0f, -0.6f, true},
        {"face of a tilted triangle", tilted, 3.0f, 3.0f, true},
        {"across a face and its cylinder", tilted, 6.0f, 4.2f, true},
        {"vertex sphere of a tilted triangle", tilted, 10.6f, -0.3f, true},
        {"upright triangle: cylinders and spheres only", upright, 4.0f, 0.5f, true},
        {"upright triangle, in its plane", upright, 5.0f, 0.0f, true},
        {"upright triangle, off its end", upright, 10.8f, 0.2f, true},
        {"vertical edge: its caps lie in the spheres", steepEdge, 0.2f, -0.3f, true},
        {"vertical edge, on its axis", steepEdge, 0.0f, 0.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Tri> triangles = {c.triangle};
        const Rasterizer rasterizer(MakeMesh(triangles, 1.0f, 0.01f), 0);
        const std::vector<Nail> nails = Query(rasterizer, c.x, c.y);
        // A triangle grown by a ball is convex, so a nail cuts it in one interval or none.
        EXPECT_EQ(nails.size(), c.hit ? 1u : 0u);
        // On the grazing nail the oracle counts the single touching height as inside. That passes,
        // because its own ends lie within the tolerance.
        ExpectMatchesOracle(nails, triangles, c.x, c.y);
        for (const Nail& n : nails)
        {
            ExpectEndNormal(n.m_top, c.triangle, c.x, c.y);
            ExpectEndNormal(n.m_bottom, c.triangle, c.x, c.y);
        }
    }
    // The vertical triangle has no faces.
    const Rasterizer::TriagnleOffsetedClass standing(upright.a, upright.b, upright.c, 1.0f, 0);
    EXPECT_TRUE(standing.IsVertical());
}

TEST(OffsetMeshTriangle, RandomTrianglesAgreeWithTheDistanceOracle)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(0.0f, 6.0f);
    std::uniform_real_distribution<float> offset(0.3f, 1.5f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int hits = 0;
    for (int k = 0; k < 24; ++k)
    {
        Tri t{P3(coordinate(random), coordinate(random), coordinate(random)),
              P3(coordinate(random), coordinate(random), coordinate(random)),
              P3(coordinate(random), coordinate(random), coordinate(random)), offset(random), 2};
        // Some with a level edge or a vertical edge.
        if (k % 6 == 4)
            t.b.z = t.a.z;
        // Puts b straight above or below a, so the edge a-b has no extent in the nail plane. Over
        // 24 rounds this and the level edge come up four times each.
        if (k % 6 == 5)
            t.b = P3(t.a.x, t.a.y, t.b.z);
        SCOPED_TRACE(k);
        const std::vector<Tri> triangles = {t};
        const Rasterizer rasterizer(MakeMesh(triangles, 0.25f, 0.01f), 0);
        // Drawing nails from the triangle's own box makes many of the 24 * 30 = 720 hit, while its
        // corners still give misses.
        const cadcam::qv2dBoundingBox<float> box =
            Rasterizer::TriagnleOffsetedClass(t.a, t.b, t.c, t.r, 2).GetBox2d();
        for (int n = 0; n < 30; ++n)
        {
            const float x = box.m_min.x + unit(random) * (box.m_max.x - box.m_min.x);
            const float y = box.m_min.y + unit(random) * (box.m_max.y - box.m_min.y);
            const std::vector<Nail> nails = Query(rasterizer, x, y);
            // The grown triangle is convex, so two intervals would mean that its faces, cylinders
            // and spheres were not joined.
            ASSERT_LE(nails.size(), 1u);
            ExpectMatchesOracle(nails, triangles, x, y);
            for (const Nail& i : nails)
            {
                // Tangent hits have ill-conditioned normals.
                if (i.m_top.m_height - i.m_bottom.m_height < 0.05f)
                    continue;
                ExpectEndNormal(i.m_top, t, x, y);
                ExpectEndNormal(i.m_bottom, t, x, y);
                ++hits;
            }
        }
    }
    // Makes sure that enough nails got as far as the normal check, as misses and thin hits do not
    // count.
    EXPECT_GT(hits, 150);
}

TEST(OffsetMeshTriangle, NoMaterialWithoutAPositiveOffset)
{
    // NaN is listed as well because it compares false with everything: a test for r <= 0 would let
    // it through.
    for (float r : {0.0f, -1.0f, std::nanf("")})
    {
        SCOPED_TRACE(r);
        const Rasterizer rasterizer(
            MakeMesh({{P3(0, 0, 0), P3(4, 0, 1), P3(0, 4, 0), r, 1}}, 0.5f, 0.01f), 0);
        // One nail through the face and two through vertices, so neither faces nor spheres may add
        // material.
        for (const P2& p : {P2(1, 1), P2(0, 0), P2(4, 0)})
            EXPECT_TRUE(Query(rasterizer, p.x, p.y).empty());
        // The reach box must not take in an inner point of the triangle either, as there is
        // nothing to reach.
        EXPECT_FALSE(rasterizer.GetReachBox().ContainsStrictly(P2(1, 1)));
    }
}

// ---------------------------------------------------------------- colours

TEST(OffsetMeshColours, SideIdsOnlyWithAMergeTolerance)
{
    // With 21 the possible ids 21, 42 and 43 are all different, so a mix-up cannot pass unseen.
    const int32_t c = 21;
    const P3 a(0, 0, 1), b(6, 0, 1), d(0, 6, 1);
    // With a tolerance a colour c splits in two: 2c = 42 for the side the normal points to and 2c
    // + 1 = 43 for the other. Reversing the winding swaps them between top and bottom.
    const struct
    {
        const char* name;
        Tri triangle;
        float tolerance;
        int32_t top, bottom;
    } cases[] = {
        {"plain colours with tolerance 0", {a, b, d, 0.5f, c}, 0.0f, c, c},
        // Counter-clockwise seen from above: the normal points up.
        {"normal up", {a, b, d, 0.5f, c}, 0.01f, 2 * c, 2 * c + 1},
        {"normal down", {a, d, b, 0.5f, c}, 0.01f, 2 * c + 1, 2 * c},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        const std::vector<Tri> triangles = {k.triangle};
        const Rasterizer rasterizer(MakeMesh(triangles, 0.5f, k.tolerance), 0);
        // A face hit and a sphere hit.
        for (const P2& p : {P2(1, 1), P2(-0.2f, -0.2f)})
        {
            const std::vector<Nail> nails = Query(rasterizer, p.x, p.y);
            ASSERT_EQ(nails.size(), 1u);
            EXPECT_EQ(nails[0].m_top.m_colorId, k.top);
            EXPECT_EQ(nails[0].m_bottom.m_colorId, k.bottom);
        }
        // Without a tolerance no weight is computed.
        const std::vector<Nail> sphere = Query(rasterizer, -0.2f, -0.2f);
        // Reading element 0 relies on the loop above, which has already asserted one interval on
        // this same nail.
        if (k.tolerance == 0.0f)
        {
            EXPECT_EQ(sphere[0].m_top.m_weight, 0.0f);
        }
        else
        {
            // The vertex is sqrt(0.08) from the nail, so the hit lies sqrt(0.25 - 0.08), about
            // 0.41, above it. Divided by r = 0.5 that is a weight of about 0.82.
            EXPECT_GT(sphere[0].m_top.m_weight, 0.0f);
        }
    }
}

TEST(OffsetMeshColours, ColourRangeAndItsIds)
{
    const P3 a(0, 0, 0), b(1, 0, 0), d(0, 1, 0);
    ExpectError(
        [&] {
            // Mesh and rasterizer are both built inside the action, so the error may come from
            // either step.
            Rasterizer rasterizer(MakeMesh({{a, b, d, 0.5f, -1}}, 0.1f, 0), 0);
        },
        0, "Don`t use mesh color outside range 0..0x7FFF FFFF");
    // The largest colour: its ids are read as unsigned numbers.
    const Rasterizer::TriagnleOffsetedClass top(a, b, d, 0.5f, 0x7FFFFFFF);
    // 2 * 0x7FFFFFFF is 0xFFFFFFFE, and 1 more is 0xFFFFFFFF: both fit 32 bits but read as -2 and
    // -1 when taken as signed.
    EXPECT_EQ(static_cast<uint32_t>(top.GetOutsideColorId()), 0xFFFFFFFEu);
    EXPECT_EQ(static_cast<uint32_t>(top.GetInsideColorId()), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------- unions

TEST(OffsetMeshUnion, OverlappingSolidsGiveOneInterval)
{
    // A folded strip: neighbouring solids overlap along every nail.
    std::vector<Tri> triangles;
    for (int k = 0; k < 6; ++k)
    {
        const float x0 = float(k), x1 = float(k + 1);
        // Heights alternate between 0 and 0.8 from one fold to the next, so neighbouring strips
        // meet along a shared ridge or valley.
        const float z0 = (k % 2) * 0.8f, z1 = ((k + 1) % 2) * 0.8f;
        triangles.push_back({P3(x0, 0, z0), P3(x1, 0, z1), P3(x1, 3, z1), 0.6f, k});
        triangles.push_back({P3(x0, 0, z0), P3(x1, 3, z1), P3(x0, 3, z0), 0.6f, k});
    }
    // Tolerance 0 keeps ends from being snapped, so they can be held against the oracle directly.
    const Rasterizer rasterizer(MakeMesh(triangles, 0.3f, 0.0f), 0);
    for (float x = -0.5f; x <= 6.5f; x += 0.37f)
        for (float y = -0.5f; y <= 3.5f; y += 0.7f)
        {
            SCOPED_TRACE(testing::Message() << x << " " << y);
            const std::vector<Nail> nails = Query(rasterizer, x, y);
            ExpectMatchesOracle(nails, triangles, x, y);
            // Only nails strictly inside the strip must give a single interval; for those on or
            // beyond its border the oracle comparison decides.
            if (x > 0.0f && x < 6.0f && y > 0.0f && y < 3.0f)
            {
                EXPECT_EQ(nails.size(), 1u);
            }
        }
}

TEST(OffsetMeshUnion, IntervalsCloserThanTheJoinAreOne)
{
    const float r = 1.0f;
    const struct
    {
        const char* name;
        // The first solid ends at 1 and the second begins at secondZ - 1. For 2.0000005 the gap is
        // about 5e-7 and closes; for 2.000004 it is about 4e-6 and stays open.
        float secondZ;
        size_t count;
    } cases[] = {
        {"overlapping", 1.5f, 1},
        {"touching", 2.0f, 1},
        {"within 1e-6", 2.0000005f, 1},
        {"apart by 4e-6", 2.000004f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Rasterizer rasterizer(
            MakeMesh({{P3(0, 0, 0), P3(4, 0, 0), P3(0, 4, 0), r, 1},
                      {P3(0, 0, c.secondZ), P3(4, 0, c.secondZ), P3(0, 4, c.secondZ), r, 2}},
                     0.5f, 0.0f),
            0);
        const std::vector<Nail> nails = Query(rasterizer, 1.0f, 1.0f);
        ASSERT_EQ(nails.size(), c.count);
        if (c.count == 1)
        {
            // The joined interval takes its bottom from the first solid and its top from the
            // second, each with its own colour. With tolerance 0 these are the plain colours 1 and
            // 2.
            EXPECT_FLOAT_EQ(nails[0].m_bottom.m_height, -r);
            EXPECT_FLOAT_EQ(nails[0].m_top.m_height, c.secondZ + r);
            EXPECT_EQ(nails[0].m_bottom.m_colorId, 1);
            EXPECT_EQ(nails[0].m_top.m_colorId, 2);
        }
    }
}

// Ends closer than the merge tolerance take the end of the larger weight;
// equal weights keep the stored one.
TEST(OffsetMeshUnion, MergeToleranceSnapsEndsToTheHeavierOne)
{
    const Tri first{P3(0, 0, 0), P3(4, 0, 0), P3(0, 4, 0), 1.0f, 1};
    // Lifted by 0.004, so its ends are -0.996 and 1.004 against -1 and 1 of the first. The
    // tolerances below are chosen on either side of that distance.
    const Tri raised{P3(0, 0, 0.004f), P3(4, 0, 0.004f), P3(0, 4, 0.004f), 1.0f, 2};
    {
        SCOPED_TRACE("equal weights");
        const Rasterizer rasterizer(MakeMesh({first, raised}, 0.5f, 0.01f), 0);
        const std::vector<Nail> nails = Query(rasterizer, 1.0f, 1.0f);
        ASSERT_EQ(nails.size(), 1u);
        // A plain union would give 1.004. The tops are within 0.01 and both weigh 1, so the stored
        // end of the first triangle stays, with id 2 * 1 = 2.
        EXPECT_FLOAT_EQ(nails[0].m_top.m_height, 1.0f);
        EXPECT_EQ(nails[0].m_top.m_colorId, 2);
        EXPECT_FLOAT_EQ(nails[0].m_bottom.m_height, -1.0f);
        EXPECT_EQ(nails[0].m_bottom.m_colorId, 3);
    }
    {
        SCOPED_TRACE("tolerance below the distance");
        const Rasterizer rasterizer(MakeMesh({first, raised}, 0.5f, 0.001f), 0);
        const std::vector<Nail> nails = Query(rasterizer, 1.0f, 1.0f);
        ASSERT_EQ(nails.size(), 1u);
        // 0.001 is less than 0.004, so nothing snaps and the higher top wins, with id 2 * 2 = 4
        // from the second triangle.
        EXPECT_FLOAT_EQ(nails[0].m_top.m_height, 1.004f);
        EXPECT_EQ(nails[0].m_top.m_colorId, 4);
        EXPECT_FLOAT_EQ(nails[0].m_bottom.m_height, -1.0f);
    }
    {
        // The second solid's top at the nail is its vertex sphere (weight
        // below 1), the first one's is its face (weight 1): the face wins
        // although it was stored first.
        SCOPED_TRACE("heavier stored end");
        // Its nearest vertex is 0.05 from the nail, so its top is sqrt(1 - 0.0025), about 0.9987.
        // That is within 0.01 of the face at 1, and its weight is also about 0.9987.
        const Tri small{P3(1.05f, 1.0f, 0.0f), P3(3, 1, 0), P3(1.05f, 3, 0), 1.0f, 5};
        const Rasterizer rasterizer(MakeMesh({first, small}, 0.5f, 0.01f), 0);
        const std::vector<Nail> nails = Query(rasterizer, 1.0f, 1.0f);
        ASSERT_EQ(nails.size(), 1u);
        EXPECT_FLOAT_EQ(nails[0].m_top.m_height, 1.0f);
        EXPECT_EQ(nails[0].m_top.m_colorId, 2);
        EXPECT_EQ(nails[0].m_top.m_weight, 1.0f);
    }
}

// ---------------------------------------------------------------- grid

TEST(OffsetMeshGrid, DepthFollowsTheExtentOverTheCellSize)
{
    // The expected depths fit the base 4 logarithm of extent / cell, rounded and limited to 1..6:
    // 7.9 gives 1.49 and so 1, 8.1 gives 1.51 and so 2. A zero cell asks for the finest depth,
    // while 0 / 0 and a negative cell fall back to 1.
    const struct
    {
        float extent, cell;
        uint32_t depth;
    } cases[] = {{0, 1, 1},    {0.001f, 1, 1}, {1, 1, 1},     {7.9f, 1, 1}, {8.1f, 1, 2},
                 {16, 1, 2},   {31.9f, 1, 2},  {32.1f, 1, 3}, {100, 1, 3},  {4096, 1, 6},
                 {1e9f, 1, 6}, {10, 0, 6},     {10, -1, 1},   {0, 0, 1},    {2e3f, 1e-3f, 6}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.extent << " / " << c.cell);
        EXPECT_EQ(Rasterizer::ComputeOctreeDepth(c.extent, c.cell), c.depth);
    }
}

TEST(OffsetMeshGrid, NarrowAxisIsWidenedToTheCommonDepth)
{
    // x extent 1, y extent 100: depth 3; x doubles to 32 to ask for 3 too.
    const Rasterizer rasterizer(
        MakeMesh({{P3(2, 5, 0), P3(3, 5, 0), P3(2, 105, 1), 0.5f, 1}}, 1.0f, 0), 0);
    EXPECT_EQ(rasterizer.GetOctreeDepth(), 3u);
    const Rasterizer::Octree& octree = rasterizer.GetOctree();
    EXPECT_EQ(octree.GetMinimum().x, 2.0f);
    // The minimum stays and the extent doubles from 1 to 2, 4, 8, 16 and 32, so the maximum is 2 +
    // 32 = 34. The y and z ranges keep the vertex bounds, and r is not added to any of them.
    EXPECT_EQ(octree.GetMaximum().x, 34.0f);
    EXPECT_EQ(octree.GetMinimum().y, 5.0f);
    EXPECT_EQ(octree.GetMaximum().y, 105.0f);
    EXPECT_EQ(octree.GetMinimum().z, 0.0f);
    EXPECT_EQ(octree.GetMaximum().z, 1.0f);
}

TEST(OffsetMeshGrid, BoxErrors)
{
    const struct
    {
        const char* name;
        Tri triangle;
        float cell;
        std::string text;
    } cases[] = {
        {"all vertices on one nail, cell 0",
         {P3(1, 1, 0), P3(1, 1, 2), P3(1, 1, 3), 1, 0},
         0.0f,
         "Cannot create octree with zero dimension"},
        {"flat in x, negative cell",
         {P3(1, 0, 0), P3(1, 2, 0), P3(1, 0, 3), 1, 0},
         -0.5f,
         "Maximum x is less then minimum x!"},
        {"flat in y, negative cell",
         {P3(0, 1, 0), P3(2, 1, 0), P3(0, 1, 3), 1, 0},
         -0.5f,
         "Maximum y is less then minimum y!"},
        // Cell 0 asks for the finest grid, which doubling a flat axis cannot
        // reach: an error, not an endless loop.
        {"flat in x, cell 0",
         {P3(1, 0, 0), P3(1, 2, 0), P3(1, 0, 3), 1, 0},
         0.0f,
         "Cannot create octree with zero dimension"},
        {"flat in y, cell 0",
         {P3(0, 1, 0), P3(2, 1, 0), P3(0, 1, 3), 1, 0},
         0.0f,
         "Cannot create octree with zero dimension"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The mesh is built outside the action, so accepting such a cell or triangle is not an
        // error yet; the rasterizer's constructor has to raise it.
        const MeshPointer mesh = MakeMesh({c.triangle}, c.cell, 0);
        ExpectError([&] { Rasterizer rasterizer(mesh, 0); }, 0, c.text);
    }
    // A null mesh pointer must end in an exception too, not in a crash.
    ExpectError([] { Rasterizer rasterizer(MeshPointer(), 0); }, 0, "Accessing QV_NULL pointer");
}

// The answers do not depend on the grid, also beyond the vertex box, where
// the solid reaches up to r further than the border cells.
TEST(OffsetMeshGrid, AnswersDoNotDependOnTheGrid)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> coordinate(0.0f, 5.0f);
    std::vector<Tri> triangles;
    for (int k = 0; k < 10; ++k)
        triangles.push_back({P3(coordinate(random), coordinate(random), coordinate(random)),
                             P3(coordinate(random), coordinate(random), coordinate(random)),
                             P3(coordinate(random), coordinate(random), coordinate(random)), 1.5f,
                             k});
    // Extents of at most 5 over cell 100 ask for the coarsest depth, over cell 0.001 for the
    // finest.
    const Rasterizer coarse(MakeMesh(triangles, 100.0f, 0.01f), 0);
    const Rasterizer fine(MakeMesh(triangles, 0.001f, 0.01f), 0);
    // Were both depths equal, the comparison below would prove nothing about the grid.
    ASSERT_EQ(coarse.GetOctreeDepth(), 1u);
    ASSERT_EQ(fine.GetOctreeDepth(), 6u);
    int hits = 0;
    for (float x = -1.6f; x < 6.6f; x += 0.13f)
        for (float y = -1.6f; y < 6.6f; y += 0.29f)
        {
            const std::vector<Nail> a = Query(coarse, x, y);
            const std::vector<Nail> b = Query(fine, x, y);
            ASSERT_EQ(a.size(), b.size()) << x << " " << y;
            for (size_t i = 0; i < a.size(); ++i)
            {
                // Both grids must lead to the same triangle intersections and the same merge
                // results, so the heights are compared exactly.
                EXPECT_EQ(a[i].m_top.m_height, b[i].m_top.m_height);
                EXPECT_EQ(a[i].m_bottom.m_height, b[i].m_bottom.m_height);
            }
            hits += static_cast<int>(a.size());
        }
    EXPECT_GT(hits, 500);
    // More than a cell of the fine grid left of the vertex box, within r of
    // the vertex that bounds it.
    P3 leftmost = triangles[0].a;
    // Copies the vertex by value, because the list the inner loop walks over is a temporary.
    for (const Tri& t : triangles)
        for (const P3& p : {t.a, t.b, t.c})
            if (p.x < leftmost.x)
                leftmost = p;
    // 1.2 is less than r = 1.5, so the vertex sphere still reaches sqrt(2.25 - 1.44) = 0.9 above
    // and below the vertex on this nail.
    const float x = leftmost.x - 1.2f;
    EXPECT_EQ(Query(fine, x, leftmost.y).size(), 1u);
    ExpectMatchesOracle(Query(fine, x, leftmost.y), triangles, x, leftmost.y);
}

// ---------------------------------------------------------------- weights

// A hit whose normal is the zero vector cannot give a weight. It takes a
// vertical edge on which a sphere adds nothing in float: r = 1e-20.
TEST(OffsetMeshWeights, ZeroHitNormalThrows2189)
{
    // In float 1 + 1e-20 is 1 again, so the top hit coincides with the vertex at z = 1 and the
    // vector between them is zero.
    const float r = 1e-20f;
    const Tri t{P3(0, 0, 0), P3(0, 0, 1), P3(1, 0, 0), r, 1};
    const Rasterizer::TriagnleOffsetedClass triangle(t.a, t.b, t.c, t.r, t.colour);
    Nail nail;
    // False asks for normals and weights, and computing the weight is what has to normalise the
    // hit normal.
    ExpectError([&] { triangle.IntersectNail(P2(0, 0), nail, false); }, 2189,
                "Can't normalize null vector.");
    // Without the extras nothing is normalised.
    EXPECT_TRUE(triangle.IntersectNail(P2(0, 0), nail, true));
}

// ---------------------------------------------------------------- driver

class OffsetMeshDriver : public ::testing::Test
{
protected:
    // A 0..10 x 0..10 grid, step 1, heights from -5.
    void SetUp() override
    {
        // The origin at -5 matters for the tests: the surface stores heights relative to it, so a
        // height of -1 is stored as 4.
        const float extent[3] = {10.0f, 10.0f, 10.0f};
        const float origin[3] = {0.0f, 0.0f, -5.0f};
        m_surface.Initialize(extent, origin, 1.0f, 1.0f);
    }

    Verifier::qvvListSurface m_surface{2};
};

TEST_F(OffsetMeshDriver, NailsHoldTheQueriedIntervals)
{
    const std::vector<Tri> triangles = {{P3(2, 2, 1), P3(7, 2, 2), P3(2, 7, 1), 1.5f, 6},
                                        {P3(5, 5, -1), P3(8, 6, -1), P3(6, 8, -2), 0.7f, 9}};
    for (float tolerance : {0.0f, 0.01f})
    {
        SCOPED_TRACE(tolerance);
        // Empties the nails filled with the previous tolerance, so the element counts below belong
        // to one pass.
        m_surface.ResetToEmpty();
        const MeshPointer mesh = MakeMesh(triangles, 0.5f, tolerance);
        const Verifier::qvvListSurfaceView view(m_surface);
        Verifier::RasterizeOffsettedMeshIntoListSurface(view, mesh, 0);
        // The rasterizer is gone; the mesh is the caller's again.
        EXPECT_EQ(mesh.GetCount(), 1);

        // A second rasterizer on the same mesh supplies the expected intervals for each grid
        // point.
        const Rasterizer rasterizer(mesh, 0);
        int filled = 0;
        int beyondVertices = 0;
        // An extent of 10 with step 1 has 11 nails per axis, both borders included.
        for (int i = 0; i < 11; ++i)
            for (int j = 0; j < 11; ++j)
            {
                SCOPED_TRACE(testing::Message() << i << " " << j);
                std::vector<Nail> expected = Query(rasterizer, float(i), float(j));
                // The nail lists its elements by rising height, while the order of the queried
                // intervals is not relied on.
                std::sort(expected.begin(), expected.end(),
                          [](const Nail& a, const Nail& b)
                          { return a.m_bottom.m_height < b.m_bottom.m_height; });
                const Verifier::qvvSurfaceElementList* nail = m_surface.GetNail(i, j);
                ASSERT_NE(nail, nullptr);
                // Each interval becomes two neighbouring elements: its bottom at 2k and its top at
                // 2k + 1.
                ASSERT_EQ(nail->size(), 2 * expected.size());
                for (size_t k = 0; k < expected.size(); ++k)
                {
                    const Verifier::qvvSurfaceElement& from = (*nail)[2 * k];
                    const Verifier::qvvSurfaceElement& to = (*nail)[2 * k + 1];
                    EXPECT_FLOAT_EQ(from.m_height, expected[k].m_bottom.m_height + 5.0f);
                    EXPECT_FLOAT_EQ(to.m_height, expected[k].m_top.m_height + 5.0f);
                    EXPECT_EQ(from.m_data.m_normalZ, expected[k].m_bottom.m_normal[2]);
                    EXPECT_EQ(to.m_data.m_normalX, expected[k].m_top.m_normal[0]);
                    EXPECT_EQ(from.m_data.m_value, -1.0f);
                    EXPECT_EQ(to.m_data.m_value, -1.0f);
                    // The marker holds the colour id as a float, which is exact for the small ids
                    // used here.
                    EXPECT_EQ(from.m_data.m_marker, float(expected[k].m_bottom.m_colorId));
                    EXPECT_EQ(to.m_data.m_marker, float(expected[k].m_top.m_colorId));
                    EXPECT_EQ(from.m_data.m_flag, 0);
                    EXPECT_EQ(to.m_data.m_pending, 0);
                    if (tolerance == 0.0f)
                    {
                        // Without a tolerance the plain colours 6 and 9 arrive; with one the ids
                        // would be 12, 13, 18 and 19.
                        EXPECT_TRUE(to.m_data.m_marker == 6.0f || to.m_data.m_marker == 9.0f);
                    }
                }
                filled += expected.empty() ? 0 : 1;
                // The vertex box is 2..8 x 2..8.
                if (!expected.empty() && (i < 2 || j < 2))
                    ++beyondVertices;
            }
        EXPECT_GT(filled, 20);
        // Shows that the driver also visits nails outside the vertex box, where the first solid
        // still reaches up to 1.5 further.
        EXPECT_GT(beyondVertices, 3);
    }
}

// A view record older than the surface's grid: the nails beyond the grid
// cannot be had; those filled before stay.
TEST_F(OffsetMeshDriver, MissingNailIsAnError)
{
    // Must be taken before the surface is initialised again, so that it still describes 11 nails
    // along x.
    const Verifier::qvvListSurfaceView view(m_surface);
    // Shrinks x to the nails 0 to 3, while the mesh below spans 1 to 8 and so needs nails the grid
    // no longer has.
    const float extent[3] = {3.0f, 10.0f, 10.0f};
    const float origin[3] = {0.0f, 0.0f, -5.0f};
    m_surface.Initialize(extent, origin, 1.0f, 1.0f);
    const MeshPointer mesh = MakeMesh({{P3(1, 1, 0), P3(8, 1, 0), P3(1, 8, 0), 0.5f, 1}}, 0.5f, 0);
    ExpectError([&] { Verifier::RasterizeOffsettedMeshIntoListSurface(view, mesh, 0); }, 0,
                "Could not get dexel from dexelfield! Coordinates out of range!");
    // Nail (2, 2) lies inside the smaller grid and was filled before the error: one interval, two
    // elements. The driver does not undo its work on failure.
    ASSERT_NE(m_surface.GetNail(2, 2), nullptr);
    EXPECT_EQ(m_surface.GetNail(2, 2)->size(), 2u);
}

} // namespace

} // namespace test_offset_mesh
