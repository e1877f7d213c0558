/*
 * Tests the STL mesh writer from the outside: small meshes are built in memory, written to a
 * temporary folder, and the resulting bytes are compared with exact expectations. ClampToFloat is
 * checked by itself first, and the file tests then look for the same limits in ASCII and binary
 * output. The fixture supplies the mesh builders and the folder, while helpers from the testing
 * headers read the bytes back and pick out fields by offset. A last test drives both forms into
 * output failures and expects one particular exception.
 */
#include "foundation/geometry/qvMeshSTLWriter.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "testing/qvSTLBytes.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace test_mesh_stl_writer
{

namespace
{

using Point = cadcam::qvTPoint3d<float>;
using Mesh = cadcam::qvContainerMesh<float>;
using cadcam::WriteMeshSTL;

constexpr std::size_t kHeaderSize = qvtest::kSTLHeaderSize;
using Facet = qvtest::STLFacet;
using qvtest::FloatAt;
using qvtest::Uint32At;
// A using-declaration cannot rename a function, so this shorter name is a constant function
// pointer instead.
const auto FacetAt = qvtest::STLFacetAt;
// On Linux this device can be opened, but writes to it fail as if the disk were full, which
// reaches the failure path after a successful open.
const char kFullDevice[] = "/dev/full";

// Comparison is exact, with no tolerance, so expected values must be the very floats that were
// stored. Since 0 equals -0 here, the sign of a zero is not checked.
void ExpectPointEq(const Point& expected, const Point& actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

// Passes only if the action throws a qvException with both this code and this text. Any other
// exception type is not caught here and escapes to the test framework.
template <class F> void ExpectQvException(F&& action, uint32_t code, const std::string& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(code, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

bool HaveFullDevice()
{
    return std::filesystem::exists(kFullDevice);
}

std::string Blanks(std::size_t count)
{
    return std::string(count, ' ');
}

TEST(MeshSTLWriter, ClampToFloatBoundsTinyValuesAndRounds)
{
    // The limits are bracketed from both sides: 9e-38 becomes 0 while 1e-37 is kept, and
    // 3.0000001e38 comes down to 3e38. Values in between, such as 0.1, are just rounded to the
    // nearest float.
    const struct
    {
        double value;
        float result;
    } cases[] = {
        {-1e39, -3e38f}, {-3e38, -3e38f}, {3.0000001e38, 3e38f}, {1e300, 3e38f}, {9e-38, 0.0f},
        {-9e-38, 0.0f},  {1e-37, 1e-37f}, {0.1, 0.1f},           {-2.5, -2.5f},  {0.0, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.result, cadcam::ClampToFloat(c.value));
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(3e38f, cadcam::ClampToFloat(inf));
    EXPECT_EQ(-3e38f, cadcam::ClampToFloat(-inf));
}

class MeshSTLFiles : public ::testing::Test
{
protected:
    // Each triangle holds three zero-based indices into points; the fourth array entry is ignored.
    // Normals are matched by position, so there must be at least as many normals as triangles.
    static Mesh MakeMesh(const std::vector<Point>& points,
                         const std::vector<std::array<uint32_t, 4>>& triangles,
                         const std::vector<Point>& normals)
    {
        Mesh mesh(measures::qvUnitsFactory::METRIC);
        for (const auto& point : points)
            mesh.GetPointList()->push_back(point);
        for (std::size_t t = 0; t < triangles.size(); ++t)
            mesh.GetTriangleList()->push_back(cadcam::qvMeshTriangle<Point>(
                triangles[t][0], triangles[t][1], triangles[t][2], normals[t]));
        return mesh;
    }

    // One triangle whose values exercise every clamping rule. The stored
    // normal is not the triangle's own: it must be written as it is.
    static Mesh ClampingMesh()
    {
        // Infinities and the finite 3.4e38 should both end at the 3e38 limit, and 1e-38 at 0,
        // whereas 2e-37 is just large enough to survive. The second triangle reuses points 0 and
        // 1, starting from point 3, so a change in corner order would show.
        const float inf = std::numeric_limits<float>::infinity();
        return MakeMesh({{1.5f, -2.25f, 1e-38f},
                         {inf, 0.1f, 123456789.0f},
                         {-inf, -0.0f, 7},
                         {3.4e38f, -3.4e38f, 2e-37f}},
                        {{0, 1, 2, 0}, {3, 0, 1, 0}}, {{0, 0.6f, 0.8f}, {-1e-38f, 1, 0}});
    }

    qvtest::TempFolder m_folder;
};

TEST_F(MeshSTLFiles, AsciiTextUsesStoredNormalsClampedValuesAndCrLf)
{
    // Mixed case: the file is created under exactly this name.
    const misc::qvFileName name(m_folder.File("Stock_Mesh.STL"), false);
    WriteMeshSTL(name, ClampingMesh(), false);

    // Numbers carry six significant digits, so 123456789 appears as 1.23457e+08. The -0.0
    // coordinate must print as 0, without a sign.
    const std::string expected = "solid ascii\r\n"
                                 "  facet normal 0 0.6 0.8\r\n"
                                 "    outer loop\r\n"
                                 "      vertex 1.5 -2.25 0\r\n"
                                 "      vertex 3e+38 0.1 1.23457e+08\r\n"
                                 "      vertex -3e+38 0 7\r\n"
                                 "    endloop\r\n"
                                 "  endfacet\r\n"
                                 "  facet normal 0 1 0\r\n"
                                 "    outer loop\r\n"
                                 "      vertex 3e+38 -3e+38 2e-37\r\n"
                                 "      vertex 1.5 -2.25 0\r\n"
                                 "      vertex 3e+38 0.1 1.23457e+08\r\n"
                                 "    endloop\r\n"
                                 "  endfacet\r\n"
                                 "endsolid\r\n";
    EXPECT_EQ(expected, qvtest::ReadFileBytes(m_folder.File("Stock_Mesh.STL")));
    // Tells the two spellings apart only on a case-sensitive file system.
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("stock_mesh.stl")));
}

TEST_F(MeshSTLFiles, EmptyMeshGivesSolidAndEndsolid)
{
    const std::string path = m_folder.File("empty.stl");
    WriteMeshSTL(misc::qvFileName(path, false), Mesh(measures::qvUnitsFactory::METRIC), false);
    EXPECT_EQ("solid ascii\r\nendsolid\r\n", qvtest::ReadFileBytes(path));
}

TEST_F(MeshSTLFiles, BinaryFormHasItsHeaderAndClampedFloats)
{
    const std::string path = m_folder.File("mesh.stl");
    WriteMeshSTL(misc::qvFileName(path, false), ClampingMesh(), true);

    const std::string bytes = qvtest::ReadFileBytes(path);
    // 80 header bytes and a 4-byte count make 84, then 50 per facet: twelve 4-byte floats and a
    // 2-byte attribute. Two facets give 184. The assertion is fatal because the reads below depend
    // on these offsets.
    ASSERT_EQ(84u + 2 * 50, bytes.size());
    EXPECT_EQ("STL File" + Blanks(72), bytes.substr(0, kHeaderSize));
    EXPECT_EQ(2u, Uint32At(bytes, kHeaderSize));

    // Entry 0 is the normal and entries 1 to 3 are the corners, hence the c + 1 below. Unlike the
    // text form, 123456789.0f is expected at full float precision.
    const Point first[] = {
        {0, 0.6f, 0.8f}, {1.5f, -2.25f, 0}, {3e38f, 0.1f, 123456789.0f}, {-3e38f, 0, 7}};
    const Point second[] = {
        {0, 1, 0}, {3e38f, -3e38f, 2e-37f}, {1.5f, -2.25f, 0}, {3e38f, 0.1f, 123456789.0f}};
    const Point* expected[] = {first, second};
    for (std::size_t t = 0; t < 2; ++t)
    {
        SCOPED_TRACE(t);
        const Facet facet = FacetAt(bytes, t);
        ExpectPointEq(expected[t][0], facet.normal);
        for (std::size_t c = 0; c < 3; ++c)
            ExpectPointEq(expected[t][c + 1], facet.corners[c]);
        EXPECT_EQ(0u, facet.attribute);
    }
}

TEST_F(MeshSTLFiles, OpenAndWriteFailuresThrow2149InBothForms)
{
    const std::vector<Point> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The mesh is valid and needs no clamping, so the output path is the only cause of failure.
    const Mesh mesh = MakeMesh(points, {{0, 1, 2, 0}}, {{0, 0, 1}});
    const struct
    {
        std::string path;
        bool binary;
        bool needsFullDevice;
    } cases[] = {
        {m_folder.File("missing/mesh.stl"), false, false},
        {m_folder.File("missing/mesh.stl"), true, false},
        {kFullDevice, false, true},
        {kFullDevice, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path + (c.binary ? " binary" : " ascii"));
        // Where the device does not exist its two cases are passed over, and the missing-folder
        // cases still run.
        if (c.needsFullDevice && !HaveFullDevice())
            continue;
        ExpectQvException([&] { WriteMeshSTL(misc::qvFileName(c.path, false), mesh, c.binary); },
                          2149, "Unexpected end of output stream!");
    }
}

} // namespace

} // namespace test_mesh_stl_writer
