/*
 * Checks a mesh repair engine that closes open borders with vertical walls and merges two meshes.
 * Small analytic grids are built, repaired in place and then judged through coordinates: triangles
 * become corner triples, corner triples become directed edges, and edges and volumes show whether
 * the result is closed and faces outward. Tests on the debug fixture also compare the text and
 * order of the captured debug lines. The remaining tests cover the lowest z, null pointers and
 * lists, unit mismatches, and how merging shares and orders points.
 */
#include "verifier/engine/qvvMeshRepair.h"

#include "foundation/misc/qvException.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace test_engine_repair
{

namespace
{

typedef Verifier::qvvMeshRepair::Mesh Mesh;
typedef Verifier::qvvMeshRepair::MeshPointer MeshPointer;
typedef qvvtest::P3 P3;
// Coordinates in x, y, z order, which gives points both equality and the lexicographic order
// needed for map keys. The comparison is numeric, so -0.0f and 0.0f count as the same coordinate;
// the bowl's rim relies on that, since its heights come out as negative zero.
typedef std::tuple<float, float, float> Key;
typedef std::pair<Key, Key> DirectedEdge;

// With 8 cells over a width of 8 the spacing is exactly 1, so grid coordinates are whole numbers
// and can be compared without tolerance. The derived counts are 128 surface triangles and 32
// border edges, hence 64 wall triangles.
constexpr int kCells = 8;
constexpr float kHalfWidth = 4.0f;
// The grid's border has 4 * kCells edges, each giving two wall triangles.
constexpr unsigned int kGridTriangles = 2 * kCells * kCells;
constexpr unsigned int kGridPoints = (kCells + 1) * (kCells + 1);
constexpr unsigned int kBorderEdges = 4 * kCells;

Key KeyOf(const P3& p)
{
    return Key(p.x, p.y, p.z);
}

// A square grid over [-4, 4]^2 with heights z(x, y), triangles counter-clockwise
// seen from above.
misc::qvAutoPointer<qvvtest::FloatMesh> MakeGrid(const std::function<float(float, float)>& z)
{
    std::vector<P3> points;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
        {
            const float x = -kHalfWidth + 2 * kHalfWidth * i / kCells;
            const float y = -kHalfWidth + 2 * kHalfWidth * j / kCells;
            points.push_back(P3(x, y, z(x, y)));
        }
    std::vector<std::vector<uint32_t>> faces;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            // Corners of one cell: a and b on the lower row, c and d above them. For i = j = 0
            // they are 0, 1, 9 and 10, giving triangles (0, 1, 10) and (0, 10, 9). Both run along
            // the diagonal a-d, and VolumeAboveBase must use the same split.
            const uint32_t a = j * (kCells + 1) + i;
            const uint32_t b = a + 1;
            const uint32_t c = a + kCells + 1;
            const uint32_t d = c + 1;
            faces.push_back({a, b, d});
            faces.push_back({a, d, c});
        }
    return qvvtest::MakeMesh(points, faces);
}

// Height is exactly zero where |x| or |y| is 4, because one factor becomes 1 - 16/16, and lowest
// at the centre, where it is -2. That gives a flat rim with depth below it, so walls down to the
// lowest point have height 2.
float Bowl(float x, float y)
{
    return -2.0f * (1.0f - x * x / 16.0f) * (1.0f - y * y / 16.0f);
}

// The mirror image of Bowl: the rim stays at zero and the centre rises to 2, so the border itself
// is the lowest part.
float Dome(float x, float y)
{
    return -Bowl(x, y);
}

// Volume between the grid's flat triangles and the plane z = base: the area
// of each triangle seen from above times its mean height over the plane.
long double VolumeAboveBase(const std::function<float(float, float)>& z, float base)
{
    // Cell width, here 1, so each triangle covers an area of 1/2 seen from above. The sum is kept
    // in long double so that its rounding stays far below the tolerance used by the caller.
    const long double h = 2.0L * kHalfWidth / kCells;
    long double volume = 0;
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            const float x0 = -kHalfWidth + 2 * kHalfWidth * i / kCells;
            const float y0 = -kHalfWidth + 2 * kHalfWidth * j / kCells;
            const float x1 = -kHalfWidth + 2 * kHalfWidth * (i + 1) / kCells;
            const float y1 = -kHalfWidth + 2 * kHalfWidth * (j + 1) / kCells;
            const long double za = z(x0, y0) - base;
            const long double zb = z(x1, y0) - base;
            const long double zc = z(x0, y1) - base;
            const long double zd = z(x1, y1) - base;
            // Uses the triangles a-b-d and a-d-c of MakeGrid, so the result is the volume under
            // the flat facets and not under the smooth function. For Bowl over -2, the corner cell
            // at (-4, -4) has heights 2, 2, 2 and 1.6171875, which gives 5.6171875 / 3, about
            // 1.872.
            volume += h * h / 2 * (za + zb + zd) / 3 + h * h / 2 * (za + zd + zc) / 3;
        }
    return volume;
}

// Copies the corner coordinates out of the mesh, so a result taken before a repair can still be
// compared after the mesh has changed. Triangle order and corner order are kept.
std::vector<std::array<P3, 3>> Corners(const Mesh& mesh)
{
    std::vector<std::array<P3, 3>> corners;
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
        corners.push_back({mesh.GetTrianglePoint(t, 0), mesh.GetTrianglePoint(t, 1),
                           mesh.GetTrianglePoint(t, 2)});
    return corners;
}

// Directed edges by their corner coordinates, counted.
std::map<DirectedEdge, int> DirectedEdges(const std::vector<std::array<P3, 3>>& triangles)
{
    // Keys are coordinates and not point indices, so two triangles meet on an edge even if each
    // refers to its own copy of the points. In a closed, consistently oriented surface each
    // directed edge occurs once and its reverse occurs once.
    std::map<DirectedEdge, int> edges;
    for (const std::array<P3, 3>& t : triangles)
        for (int c = 0; c < 3; ++c)
            ++edges[DirectedEdge(KeyOf(t[c]), KeyOf(t[(c + 1) % 3]))];
    return edges;
}

// Signed volume of a closed triangle soup (divergence theorem, tetrahedra to
// the origin).
long double SignedVolume(const std::vector<std::array<P3, 3>>& triangles)
{
    long double volume = 0;
    for (const std::array<P3, 3>& t : triangles)
    {
        const long double ax = t[0].x, ay = t[0].y, az = t[0].z;
        const long double bx = t[1].x, by = t[1].y, bz = t[1].z;
        const long double cx = t[2].x, cy = t[2].y, cz = t[2].z;
        // One sixth of the determinant of the three corners. The sum is positive when triangles
        // run counter-clockwise seen from outside, so a surface turned inside out gives the
        // negated volume. The choice of origin cancels out only when the surface is closed.
        volume +=
            (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6;
    }
    return volume;
}

// Compares exactly and in storage order: units, point coordinates, vertex indices and stored
// normals. The same geometry with reordered points is therefore reported as different, which lets
// the tests detect an unwanted sort.
bool SameContents(const Mesh& a, const Mesh& b)
{
    if (a.GetNumberOfPoints() != b.GetNumberOfPoints() ||
        a.GetNumberOfTriangles() != b.GetNumberOfTriangles() || a.GetUnits() != b.GetUnits())
        return false;
    for (unsigned int p = 0; p < a.GetNumberOfPoints(); ++p)
        if (KeyOf((*a.GetPointList())[p]) != KeyOf((*b.GetPointList())[p]))
            return false;
    for (unsigned int t = 0; t < a.GetNumberOfTriangles(); ++t)
    {
        const cadcam::qvMeshTriangle<P3>& ta = (*a.GetTriangleList())[t];
        const cadcam::qvMeshTriangle<P3>& tb = (*b.GetTriangleList())[t];
        for (int c = 0; c < 3; ++c)
            if (ta.m_vertexIndex[c] != tb.m_vertexIndex[c])
                return false;
        if (KeyOf(ta.m_normal) != KeyOf(tb.m_normal))
            return false;
    }
    return true;
}

// The texts of the repair's debug lines, without their "ORIBEL: file (line):\t "
// head, which is checked here too.
std::vector<std::string> RepairMessages(const std::vector<std::string>& lines)
{
    std::vector<std::string> messages;
    const std::string head = "ORIBEL: qvvMeshRepair (";
    for (const std::string& line : lines)
    {
        // Non-fatal checks are needed because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(0u, line.find(head)) << line;
        const std::size_t tab = line.find("):\t ");
        EXPECT_NE(std::string::npos, tab) << line;
        EXPECT_EQ('\n', line.back());
        // The marker is four characters long, so the text starts at tab + 4; the length size - tab
        // - 5 also leaves out the final newline. A line without the marker is reported above and
        // not added to the result.
        if (tab != std::string::npos)
            messages.push_back(line.substr(tab + 4, line.size() - tab - 5));
    }
    return messages;
}

// The full sequence of lines for one CloseBorders call, in order. The number is the count of wall
// triangles generated, before those without height are dropped, and the space after the last full
// stop belongs to the text.
std::vector<std::string> ExpectedMessages(unsigned int added)
{
    return {"Retrieve the deepest z-value in the mesh", "Convert to Open Mesh", "GetCoarseBoundary",
            "Pull down the borders to the point of deepest to get closed sides",
            "Create additional " + std::to_string(added) + " triangles. "};
}

// Fixture for tests that read the debug lines. The capture is declared before the settings, so it
// is constructed first and destroyed last.
class MeshRepairDebug : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no message comparison runs with
        // debug output switched off. Clearing afterwards removes lines captured while the fixture
        // was being set up.
        ASSERT_TRUE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
        m_capture.Clear();
    }

    qvvtest::DebugCapture m_capture;
    qvvtest::ScopedDebugSettings m_settings{"[DebugEngine]\nShowDebugMessages=1\n"};
};

// Follows one repair from start to finish: messages, untouched surface, wall geometry, open edges,
// and finally the volume. The volume check depends on the edge checks, because a signed volume has
// meaning only for a closed surface.
TEST_F(MeshRepairDebug, BowlGetsWallsDownToItsDeepestPointAndCloses)
{
    misc::qvAutoPointer<qvvtest::FloatMesh> bowl = MakeGrid(Bowl);
    // Another holder of the same mesh sees the walls.
    const MeshPointer holder(bowl);
    // Must be taken before CloseBorders, which changes the mesh in place.
    const std::vector<std::array<P3, 3>> surface = Corners(*bowl);

    Verifier::qvvMeshRepair repair;
    EXPECT_FLOAT_EQ(-2.0f, repair.GetDeepestZ(bowl));
    repair.CloseBorders(bowl);

    // Exactly five lines are expected although GetDeepestZ was also called directly before, so
    // that direct call must not log anything.
    EXPECT_EQ(ExpectedMessages(2 * kBorderEdges), RepairMessages(m_capture.Lines()));
    // 128 surface triangles plus 64 wall triangles make 192. This is fatal because the loops below
    // index the repaired triangles up to these counts.
    ASSERT_EQ(kGridTriangles + 2 * kBorderEdges, holder->GetNumberOfTriangles());
    // The walls end at the old lowest point, so adding them must not lower the result.
    EXPECT_FLOAT_EQ(-2.0f, repair.GetDeepestZ(holder));

    // The walls are expected after the original triangles, so indices 0 to 127 can be compared one
    // to one and the walls start at 128.
    const std::vector<std::array<P3, 3>> repaired = Corners(*holder);
    // The surface keeps its triangles, corner for corner.
    for (unsigned int t = 0; t < kGridTriangles; ++t)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(KeyOf(surface[t][c]), KeyOf(repaired[t][c])) << t;
    // Walls stand on the border, vertical, from the rim (z = 0) to z = -2,
    // with the unnormalised normal of their corner order.
    for (unsigned int t = kGridTriangles; t < repaired.size(); ++t)
    {
        SCOPED_TRACE(t);
        for (const P3& p : repaired[t])
        {
            EXPECT_TRUE(p.z == 0.0f || p.z == -2.0f);
            EXPECT_TRUE(std::fabs(p.x) == kHalfWidth || std::fabs(p.y) == kHalfWidth);
        }
        // The stored normal must equal the cross product without scaling. A wall triangle spans a
        // border edge of length 1 and a height of 2, so its normal has length 2 and a normalised
        // one would fail.
        const P3 n = holder->GetTriangleNormal(t);
        const P3 geometric = qvvtest::Cross(qvvtest::Sub(repaired[t][1], repaired[t][0]),
                                            qvvtest::Sub(repaired[t][2], repaired[t][0]));
        EXPECT_NEAR(0.0f, n.z, 1e-6f);
        EXPECT_NEAR(geometric.x, n.x, 1e-5f);
        EXPECT_NEAR(geometric.y, n.y, 1e-5f);
        // Outward: away from the bowl's axis.
        const float cx = (repaired[t][0].x + repaired[t][1].x + repaired[t][2].x) / 3;
        // Tests the direction with the dot product of normal and centroid. For a wall at x = 4 the
        // normal is (2, 0, 0) and the centroid has x = 4, giving 8; a wall with reversed corners
        // would give -8.
        const float cy = (repaired[t][0].y + repaired[t][1].y + repaired[t][2].y) / 3;
        EXPECT_GT(n.x * cx + n.y * cy, 0.0f);
    }

    // Every edge is met twice in opposite directions but the bottom ones,
    // which run once around the square at z = -2.
    std::map<DirectedEdge, int> edges = DirectedEdges(repaired);
    // Collects edges that have no opposite partner. A count of 1 for each directed edge also rules
    // out doubled walls and neighbours with conflicting orientation.
    std::vector<DirectedEdge> open;
    for (const auto& edge : edges)
    {
        SCOPED_TRACE(::testing::PrintToString(edge.first));
        EXPECT_EQ(1, edge.second);
        const auto twin = edges.find(DirectedEdge(edge.first.second, edge.first.first));
        if (twin == edges.end())
            open.push_back(edge.first);
        else
            EXPECT_EQ(1, twin->second);
    }
    // One open edge per border edge, 32 in total: the rim is now joined to the walls, and
    // neighbouring walls are joined along their vertical sides.
    ASSERT_EQ(kBorderEdges, open.size());
    std::vector<std::array<P3, 3>> closed = repaired;
    for (const DirectedEdge& edge : open)
    {
        EXPECT_EQ(-2.0f, std::get<2>(edge.first));
        EXPECT_EQ(-2.0f, std::get<2>(edge.second));
        const P3 p(std::get<0>(edge.first), std::get<1>(edge.first), std::get<2>(edge.first));
        const P3 q(std::get<0>(edge.second), std::get<1>(edge.second), std::get<2>(edge.second));
        // Each open edge p-q gets a bottom triangle that runs q-p, the opposite way, as a closed
        // surface requires. The sides to the centre pair up only if the open edges form a loop.
        // The centre coincides with the bowl's lowest point, but the edges leaving it end at
        // different points, so none are counted twice.
        closed.push_back({q, p, P3(0.0f, 0.0f, -2.0f)});
    }
    // With the bottom laid on, the surface is closed.
    for (const auto& edge : DirectedEdges(closed))
    {
        SCOPED_TRACE(::testing::PrintToString(edge.first));
        EXPECT_EQ(1, edge.second);
        const auto twin =
            DirectedEdges(closed).count(DirectedEdge(edge.first.second, edge.first.first));
        EXPECT_EQ(1u, twin);
    }
    const long double expected = VolumeAboveBase(Bowl, -2.0f);
    // Since the expected volume is positive, this fails both for a wrong shape and for triangles
    // facing inward. The tolerance is relative, to allow for the float coordinates.
    EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(SignedVolume(closed)),
                1e-5 * static_cast<double>(expected));
    // The bottom lies in z = -2, so the open mesh alone gives the same volume
    // measured from that plane.
    long double fromBase = 0;
    for (const std::array<P3, 3>& t : repaired)
    {
        const P3 g = qvvtest::Cross(qvvtest::Sub(t[1], t[0]), qvvtest::Sub(t[2], t[0]));
        const long double mean = (t[0].z + t[1].z + t[2].z) / 3.0L + 2.0L;
        // Half of g.z is the signed area seen from above, and mean is the height over z = -2.
        // Vertical walls have g.z = 0 and add nothing, so the total comes from the surface alone.
        fromBase += g.z / 2.0L * mean;
    }
    EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(fromBase),
                1e-5 * static_cast<double>(expected));
}

// For both shapes the lowest z equals the border height, so the generated walls would be flat
// slivers. They must not reach the mesh, and the points, indices and normals must stay as they
// were.
TEST_F(MeshRepairDebug, SurfacesWithoutDepthBelowTheirBorderStayUnchanged)
{
    const struct
    {
        const char* name;
        std::function<float(float, float)> z;
    } cases[] = {
        {"flat", [](float, float) { return 1.0f; }},
        // The rim is the lowest z: every wall has no height.
        {"cap", Dome},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_capture.Clear();
        const misc::qvAutoPointer<qvvtest::FloatMesh> mesh = MakeGrid(c.z);
        const Mesh before(*mesh);
        Verifier::qvvMeshRepair repair;
        repair.CloseBorders(mesh);
        EXPECT_TRUE(SameContents(before, *mesh));
        // Dropped walls are counted all the same.
        EXPECT_EQ(ExpectedMessages(2 * kBorderEdges), RepairMessages(m_capture.Lines()));
    }
}

// Triangles that repeat a corner have no area and must not produce border edges. They still stay
// in the mesh, because the contents are compared in full.
TEST_F(MeshRepairDebug, MeshesWithoutFacesGetNoWalls)
{
    // The third point lies at z = -3, below the other two, so a wall on the edge between those
    // would have height. In the first case the zero count thus cannot be explained by walls being
    // dropped as flat.
    const std::vector<P3> points = {P3(0, 0, 0), P3(4, 0, 0), P3(0, 4, -3)};
    const struct
    {
        const char* name;
        std::vector<std::vector<uint32_t>> faces;
    } cases[] = {
        {"every triangle repeats a corner", {{0, 0, 1}, {1, 2, 2}, {2, 0, 2}}},
        {"no triangles", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_capture.Clear();
        const misc::qvAutoPointer<qvvtest::FloatMesh> mesh = qvvtest::MakeMesh(points, c.faces);
        const Mesh before(*mesh);
        Verifier::qvvMeshRepair().CloseBorders(mesh);
        EXPECT_TRUE(SameContents(before, *mesh));
        EXPECT_EQ(ExpectedMessages(0), RepairMessages(m_capture.Lines()));
    }
}

TEST(MeshRepair, DebugLinesOnlyWithDebugMessages)
{
    qvvtest::DebugCapture capture;
    // This test runs without the fixture and needs the flag to be off, whichever tests ran before
    // it. With the flag on, the empty capture expected below would prove nothing.
    ASSERT_FALSE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
    const misc::qvAutoPointer<qvvtest::FloatMesh> bowl = MakeGrid(Bowl);
    Verifier::qvvMeshRepair().CloseBorders(bowl);
    EXPECT_EQ(kGridTriangles + 2 * kBorderEdges, bowl->GetNumberOfTriangles());
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(MeshRepair, DeepestZIsTheLowestTriangleCorner)
{
    // The unused point far below does not count.
    const std::vector<P3> points = {P3(0, 0, 5), P3(1, 0, -1.5f), P3(0, 1, 2), P3(0, 0, -100)};
    // The lowest z is taken over corners that triangles refer to, so the point at -100 is ignored
    // and -1.5 is returned. Without triangles the result is 3e38 and no exception, so callers must
    // not take the value for a real height.
    Verifier::qvvMeshRepair repair;
    EXPECT_EQ(-1.5f, repair.GetDeepestZ(qvvtest::MakeMesh(points, {{0, 1, 2}})));
    EXPECT_EQ(3e38f, repair.GetDeepestZ(qvvtest::MakeMesh(points, {})));
}

TEST(MeshRepair, MissingMeshOrContainersThrowNullAccess)
{
    // These meshes exist but hold a null list, which differs from an empty one: here a null list
    // must raise an exception, while MergeWithAnEmptySide expects a mesh without points to be
    // accepted.
    const MeshPointer noTriangles(
        new Mesh(misc::qvAutoPointer<Mesh::PointList>(new Mesh::PointList()),
                 misc::qvAutoPointer<Mesh::TriangleList>(), measures::qvUnitsFactory::METRIC));
    const MeshPointer noPoints(
        new Mesh(misc::qvAutoPointer<Mesh::PointList>(),
                 misc::qvAutoPointer<Mesh::TriangleList>(
                     new Mesh::TriangleList(1, cadcam::qvMeshTriangle<P3>(0, 1, 2, P3()))),
                 measures::qvUnitsFactory::METRIC));
    // Has the same units as noPoints, so the merge of the two cannot fail because of a unit
    // mismatch.
    const MeshPointer plain(new Mesh(measures::qvUnitsFactory::METRIC));
    Verifier::qvvMeshRepair repair;
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"CloseBorders, empty pointer", [&] { repair.CloseBorders(MeshPointer()); }},
        {"CloseBorders, no triangle list", [&] { repair.CloseBorders(noTriangles); }},
        {"CloseBorders, no point list", [&] { repair.CloseBorders(noPoints); }},
        {"GetDeepestZ, empty pointer", [&] { repair.GetDeepestZ(MeshPointer()); }},
        {"GetDeepestZ, no triangle list", [&] { repair.GetDeepestZ(noTriangles); }},
        {"MergeMeshes, empty mesh", [&] { repair.MergeMeshes(MeshPointer(), plain); }},
        {"MergeMeshes, empty other", [&] { repair.MergeMeshes(plain, MeshPointer()); }},
        {"MergeMeshes, other without points", [&] { repair.MergeMeshes(plain, noPoints); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.call();
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            // Code and text together identify the null access; the unit mismatch of MergeMeshes
            // carries code 3512 instead. An exception of another type is not caught here and fails
            // the test through gtest.
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
        }
    }
}

// Builds a mesh and sets its units afterwards, since MakeMesh receives just points and faces.
// Metric is the default, so tests that do not care about units get meshes that can be merged.
MeshPointer Triangles(const std::vector<P3>& points,
                      const std::vector<std::vector<uint32_t>>& faces,
                      measures::qvUnitsFactory::Units units = measures::qvUnitsFactory::METRIC)
{
    const misc::qvAutoPointer<qvvtest::FloatMesh> mesh = qvvtest::MakeMesh(points, faces);
    mesh->SetUnits(units, true);
    return mesh;
}

// The second case shows that units are compared even if the other mesh is empty: an empty metric
// mesh merges without effect, but an empty inch mesh is refused. The target must be unchanged
// after the exception.
TEST(MeshRepair, MergeRefusesDifferentUnitsAndLeavesTheMeshAlone)
{
    const MeshPointer metric = Triangles({P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)}, {{0, 1, 2}});
    const struct
    {
        const char* name;
        MeshPointer other;
    } cases[] = {
        {"inch triangle", Triangles({P3(0, 0, 0), P3(1, 0, 1), P3(0, 1, 1)}, {{0, 1, 2}},
                                    measures::qvUnitsFactory::INCH)},
        {"empty inch mesh", MeshPointer(new Mesh(measures::qvUnitsFactory::INCH))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Mesh before(*metric);
        try
        {
            Verifier::qvvMeshRepair().MergeMeshes(metric, c.other);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(3512u, e.GetErrorCode());
            EXPECT_EQ("Could not merge two meshes with different units type", e.GetErrorMessage());
        }
        EXPECT_TRUE(SameContents(before, *metric));
    }
}

TEST(MeshRepair, MergeSharesPointsOfExactlyEqualCoordinates)
{
    // The next float above 1, that is 1 + 2^-23. It shows that points are joined on exact equality
    // and not within a tolerance.
    const float nudged = std::nextafter(1.0f, 2.0f);
    const struct
    {
        const char* name;
        std::vector<P3> mine;
        std::vector<P3> others;
        // Expected number of points after the merge: 3 + 3 minus the shared ones, so one shared
        // corner gives 5 and two give 4.
        unsigned int points;
    } cases[] = {
        {"one shared corner",
         {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)},
         {P3(1, 0, 0), P3(2, 0, 0), P3(1, 1, 1)},
         5},
        {"a corner one bit apart",
         {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0)},
         {P3(nudged, 0, 0), P3(2, 0, 0), P3(1, 1, 1)},
         6},
        // Shared corners far apart in the two unsorted lists are still found.
        {"two shared corners out of order",
         {P3(5, 0, 0), P3(0, 0, 0), P3(1, 3, 0)},
         {P3(0, 0, 0), P3(9, 9, 9), P3(5, 0, 0)},
         4},
        {"same triangle",
         {P3(3, 2, 1), P3(1, 2, 3), P3(2, 3, 1)},
         {P3(2, 3, 1), P3(3, 2, 1), P3(1, 2, 3)},
         3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const MeshPointer mesh = Triangles(c.mine, {{0, 1, 2}});
        // The other triangle uses its points in reverse order, so an index copied without
        // remapping shows up. In the out-of-order case the sorted points are (0,0,0), (1,3,0),
        // (5,0,0), (9,9,9), and the two triangles become (2, 0, 1) and (2, 3, 0).
        const MeshPointer other = Triangles(c.others, {{2, 1, 0}});
        const std::vector<std::array<P3, 3>> expected = {{c.mine[0], c.mine[1], c.mine[2]},
                                                         {c.others[2], c.others[1], c.others[0]}};
        const P3 otherNormal = other->GetTriangleNormal(0);

        Verifier::qvvMeshRepair().MergeMeshes(mesh, other);

        EXPECT_EQ(c.points, mesh->GetNumberOfPoints());
        ASSERT_EQ(2u, mesh->GetNumberOfTriangles());
        // Compares coordinates, because sorting the points changes the indices. The mesh's own
        // triangle must come first and the added one second, each with its corner order kept,
        // since reversing it would flip the face.
        const std::vector<std::array<P3, 3>> merged = Corners(*mesh);
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(KeyOf(expected[t][k]), KeyOf(merged[t][k])) << t << " " << k;
        EXPECT_EQ(KeyOf(otherNormal), KeyOf(mesh->GetTriangleNormal(1)));
        const Mesh::PointList& points = *mesh->GetPointList();
        // The merged list is ordered by x, then y, then z, whatever the order of the inputs.
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                                   [](const P3& a, const P3& b) { return KeyOf(a) < KeyOf(b); }));
        // The other mesh is read only.
        EXPECT_EQ(3u, other->GetNumberOfPoints());
    }
}

TEST(MeshRepair, MergeWithAnEmptySide)
{
    // Deliberately unsorted: the point with x = 5 comes first. If a merge with an empty side
    // sorted the points, SameContents would fail.
    const std::vector<P3> points = {P3(5, 0, 0), P3(0, 0, 0), P3(0, 1, 0)};
    {
        SCOPED_TRACE("empty mesh takes a copy of the other, in its order");
        const MeshPointer mesh(new Mesh(measures::qvUnitsFactory::INCH));
        const MeshPointer other = Triangles(points, {{0, 1, 2}}, measures::qvUnitsFactory::INCH);
        Verifier::qvvMeshRepair().MergeMeshes(mesh, other);
        EXPECT_TRUE(SameContents(*other, *mesh));
        // A copy: later changes of the other do not reach it.
        (*other->GetPointList())[0].x = 7;
        // The first point was 5 when merged, and changing the source to 7 must not show here, so
        // the two meshes may not share a point list.
        EXPECT_EQ(5.0f, (*mesh->GetPointList())[0].x);
    }
    {
        // Nothing is added, and the mesh must also keep its unsorted point order, unlike after a
        // merge of two filled meshes.
        SCOPED_TRACE("other without points");
        const MeshPointer mesh = Triangles(points, {{0, 1, 2}});
        const Mesh before(*mesh);
        Verifier::qvvMeshRepair().MergeMeshes(
            mesh, MeshPointer(new Mesh(measures::qvUnitsFactory::METRIC)));
        EXPECT_TRUE(SameContents(before, *mesh));
    }
}

} // namespace

} // namespace test_engine_repair
