/*
 * Drives the binary STL writer through a real file and then judges the bytes on disk. The fixture
 * gives a test its own folder and path; triangles go in through AddTriangle, Close or the
 * destructor puts the final count behind the header, and only then is the file read back. Most
 * checks compare header, count and facets byte for byte or float for float, while the last test
 * lets OpenMesh parse the file. The failure tests need a path that cannot be opened and a device
 * that refuses data, and skip the latter where it does not exist.
 */
#include "verifier/util/qvvBinarySTLWriter.h"

#include "foundation/cadcam/qvOpenMeshTraits.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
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

namespace test_stl_export
{

namespace
{

using Point = cadcam::qvTPoint3d<float>;
using Mesh = cadcam::qvContainerMesh<float, Point, Point>;
using Verifier::qvvBinarySTLWriter;

constexpr std::size_t kHeaderSize = qvtest::kSTLHeaderSize;
using Facet = qvtest::STLFacet;
using qvtest::FloatAt;
using qvtest::Uint32At;
// A using-declaration cannot give a function a shorter name, so a constant stands in for it.
const auto FacetAt = qvtest::STLFacetAt;
// Applies to normals only, which go through a square root and a division; corners are compared
// exactly.
constexpr float kNormalTolerance = 1e-6f;
// On Linux this device opens normally but fails writes with "no space left", which gives a write
// error without filling a disk.
const char kFullDevice[] = "/dev/full";

void ExpectPointNear(const Point& expected, const Point& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectPointEq(const Point& expected, const Point& actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
}

// The action must throw a qvException with exactly this code and text. Returning normally is
// recorded as a failure, and an exception of another type is not caught here, so the test
// framework reports it.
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

class StlExportWriter : public ::testing::Test
{
protected:
    // Must stay declared before m_path, whose initializer calls File on it. The framework builds a
    // new fixture object for each test, so tests do not see one another's files.
    qvtest::TempFolder m_folder;
    std::string m_path = m_folder.File("stock.stl");
};

TEST_F(StlExportWriter, EmptyFileIsTheHeaderAndAZeroCount)
{
    qvvBinarySTLWriter writer(m_path);
    EXPECT_EQ(0, writer.Close());
    const std::string bytes = qvtest::ReadFileBytes(m_path);
    ASSERT_EQ(84u, bytes.size());
    // The text has 21 characters, so 59 blanks fill the header to 80 bytes; the 4-byte count
    // brings the file to 84.
    EXPECT_EQ("QVOribel_actual_stock" + Blanks(59), bytes.substr(0, kHeaderSize));
    EXPECT_EQ(std::string(4, '\0'), bytes.substr(kHeaderSize));
}

// Each triangle goes into one file; the skipped ones leave no trace, the
// others follow in call order. Normals are worked out by hand.
TEST_F(StlExportWriter, FacetsAreWrittenOrSkippedByTheirCorners)
{
    // The tilted case has edges (-1, 1, 0) and (-1, 0, 1), whose cross product is (1, 1, 1) with
    // length sqrt(3).
    const float r3 = 1.0f / std::sqrt(3.0f);
    // With the two low corners set to height 0, the edges are (1, 0, 0) and (0, 1, 5). Their cross
    // product is (0, -5, 1), of length sqrt(26).
    const float r26 = 1.0f / std::sqrt(26.0f);
    // The height cases pin down a rule: a z of -950000 is written as 0, while -9e5 itself is kept.
    // If this holds for three corners the facet is dropped, even though (0, 0, 0), (1, 0, 0), (0,
    // 1, 0) would still span a triangle. The degeneracy test has to look at the corners after this
    // replacement, as the last case shows.
    const struct
    {
        const char* name;
        Point a, b, c;
        // When false, the normal and the expected corners below are left empty and are not read.
        bool written;
        Point normal;
        Point ta, tb, tc; // corners as they must appear in the file
    } cases[] = {
        {"counter-clockwise in xy",
         {0, 0, 0},
         {2, 0, 0},
         {0, 3, 0},
         true,
         {0, 0, 1},
         {0, 0, 0},
         {2, 0, 0},
         {0, 3, 0}},
        {"clockwise",
         {0, 0, 1},
         {0, 3, 1},
         {2, 0, 1},
         true,
         {0, 0, -1},
         {0, 0, 1},
         {0, 3, 1},
         {2, 0, 1}},
        {"tilted",
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1},
         true,
         {r3, r3, r3},
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1}},
        {"two equal corners", {1, 2, 3}, {1, 2, 3}, {4, 5, 6}, false, {}, {}, {}, {}},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, false, {}, {}, {}, {}},
        {"no corner has a height",
         {0, 0, -1e6f},
         {1, 0, -2e6f},
         {0, 1, -9.5e5f},
         false,
         {},
         {},
         {},
         {}},
        {"two corners without height",
         {0, 0, -1e6f},
         {1, 0, -950000.0f},
         {0, 1, 5},
         true,
         {0, -5 * r26, r26},
         {0, 0, 0},
         {1, 0, 0},
         {0, 1, 5}},
        {"exactly -9e5 keeps its height",
         {0, 0, -9e5f},
         {1, 0, -9e5f},
         {0, 1, -9e5f},
         true,
         {0, 0, 1},
         {0, 0, -9e5f},
         {1, 0, -9e5f},
         {0, 1, -9e5f}},
        // Not degenerate as given, but A and B meet once their heights go.
        {"collapses without heights",
         {0, 0, -1e6f},
         {0, 0, -2e6f},
         {1, 0, 0},
         false,
         {},
         {},
         {},
         {}},
    };

    {
        qvvBinarySTLWriter writer(m_path);
        for (const auto& c : cases)
            writer.AddTriangle(c.a, c.b, c.c);
        EXPECT_EQ(0, writer.Close());
    }

    const std::string bytes = qvtest::ReadFileBytes(m_path);
    std::size_t written = 0;
    for (const auto& c : cases)
        written += c.written ? 1 : 0;
    // Five of the nine cases are written, so 84 + 250 = 334 bytes. This is fatal on failure
    // because the facets are read from fixed offsets below.
    ASSERT_EQ(84 + 50 * written, bytes.size());
    EXPECT_EQ(written, Uint32At(bytes, kHeaderSize));

    std::size_t index = 0;
    for (const auto& c : cases)
    {
        if (!c.written)
            continue;
        SCOPED_TRACE(c.name);
        // The index advances only for written cases, so a skipped triangle that left a facet
        // behind would shift the ones after it.
        const Facet facet = FacetAt(bytes, index++);
        ExpectPointNear(c.normal, facet.normal, kNormalTolerance);
        ExpectPointEq(c.ta, facet.corners[0]);
        ExpectPointEq(c.tb, facet.corners[1]);
        ExpectPointEq(c.tc, facet.corners[2]);
        EXPECT_EQ(0u, facet.attribute);
    }
}

TEST_F(StlExportWriter, ReleasingTheLastPointerPatchesTheCount)
{
    misc::qvAutoPointer<qvvBinarySTLWriter> writer(new qvvBinarySTLWriter(m_path));
    {
        misc::qvAutoPointer<qvvBinarySTLWriter> sharer = writer;
        for (int i = 0; i < 3; ++i)
            sharer->AddTriangle(Point(0, 0, float(i)), Point(1, 0, float(i)),
                                Point(0, 1, float(i)));
    }
    // The inner sharer is gone but this pointer still owned the writer. Dropping it runs the
    // destructor, which has to finish the file without a call to Close.
    writer = misc::qvAutoPointer<qvvBinarySTLWriter>();

    const std::string bytes = qvtest::ReadFileBytes(m_path);
    ASSERT_EQ(84u + 3 * 50, bytes.size());
    EXPECT_EQ(3u, Uint32At(bytes, kHeaderSize));
}

TEST_F(StlExportWriter, SecondCloseReturnsZeroAndUseAfterCloseThrows)
{
    qvvBinarySTLWriter writer(m_path);
    writer.AddTriangle(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
    EXPECT_EQ(0, writer.Close());
    // Kept to prove that neither the second Close nor the refused triangle alters the file.
    const std::string closed = qvtest::ReadFileBytes(m_path);
    ASSERT_EQ(134u, closed.size());

    EXPECT_EQ(0, writer.Close());
    // The triangle is a proper one, so the exception can only come from the closed state and not
    // from the corners.
    ExpectQvException([&] { writer.AddTriangle(Point(0, 0, 0), Point(2, 0, 0), Point(0, 2, 0)); },
                      0, "STL writer used after Close");
    EXPECT_EQ(closed, qvtest::ReadFileBytes(m_path));
}

TEST_F(StlExportWriter, OpenAndWriteFailuresThrowTheirTexts)
{
    // The folder "missing" is not created, so the open inside the constructor fails.
    ExpectQvException([&] { qvvBinarySTLWriter writer(m_folder.File("missing/stock.stl")); }, 0,
                      "Failed to open file");

    if (!HaveFullDevice())
        GTEST_SKIP() << "no " << kFullDevice;
    // The writer is destroyed with its file still open after the failure:
    // that must neither throw nor leak.
    ExpectQvException(
        [&]
        {
            qvvBinarySTLWriter writer(kFullDevice);
            // 100000 facets of 50 bytes are 5 million bytes, far more than output buffering holds
            // back, so the error shows up inside AddTriangle.
            for (int i = 0; i < 100000; ++i)
                writer.AddTriangle(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
        },
        0, "File write failed");
}

// The empty file is only flushed by Close, whose seek is the first call to
// see the full device.
TEST_F(StlExportWriter, CloseOnAFullDeviceThrowsAndTheDestructorDoesNot)
{
    if (!HaveFullDevice())
        GTEST_SKIP() << "no " << kFullDevice;
    // Declared outside the lambda so that its destructor runs after the failed Close. An exception
    // leaving it would end the test program.
    qvvBinarySTLWriter writer(kFullDevice);
    ExpectQvException([&] { writer.Close(); }, 0, "File seek failed");
}

TEST_F(StlExportWriter, OpenMeshReadsBackTheSameTriangles)
{
    // A tetrahedron with outward corners, away from the origin.
    const Point p[] = {{10, 20, 30}, {12, 20, 30}, {10, 23, 30}, {10, 20, 35}};
    // Face {0, 2, 1} has edges (0, 3, 0) and (2, 0, 0) and the cross product (0, 0, -6), pointing
    // down and away from the fourth corner.
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    {
        qvvBinarySTLWriter writer(m_path);
        for (const auto& f : faces)
            writer.AddTriangle(p[f[0]], p[f[1]], p[f[2]]);
        ASSERT_EQ(0, writer.Close());
    }

    qvOpenTriMesh read;
    // Asks the reader for the normals stored in the file, which are compared below.
    OpenMesh::IO::Options options = OpenMesh::IO::Options::FaceNormal;
    ASSERT_TRUE(OpenMesh::IO::read_mesh(read, m_path, options));
    ASSERT_EQ(4u, read.n_faces());
    EXPECT_EQ(4u, read.n_vertices()); // shared corners weld

    // A written face can be matched only once. With four faces read and each needing its own
    // match, none can be missing or doubled.
    std::vector<bool> found(4, false);
    for (const auto face : read.faces())
    {
        std::vector<Point> corners;
        for (const auto v : read.fv_range(face))
        {
            const auto q = read.point(v);
            corners.emplace_back(q[0], q[1], q[2]);
        }
        ASSERT_EQ(3u, corners.size());
        bool matched = false;
        for (int f = 0; f < 4 && !matched; ++f)
        {
            // The reader may start the face at any corner, never reverse it.
            for (int shift = 0; shift < 3 && !matched; ++shift)
            {
                bool same = true;
                for (int k = 0; k < 3; ++k)
                {
                    // A shift of 1 compares against corners 1, 2, 0. The order still runs forward,
                    // so a reversed face matches at no shift.
                    const Point& e = p[faces[f][(k + shift) % 3]];
                    same =
                        same && e.x == corners[k].x && e.y == corners[k].y && e.z == corners[k].z;
                }
                if (same && !found[f])
                {
                    // Setting matched also ends both search loops through their conditions.
                    found[f] = matched = true;
                    // The stored normal against one worked out in double.
                    const Point& a = p[faces[f][0]];
                    const Point& b = p[faces[f][1]];
                    const Point& c = p[faces[f][2]];
                    const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
                    const double w[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
                    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                         u[0] * w[1] - u[1] * w[0]};
                    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                    const auto stored = read.normal(face);
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(n[k] / length, stored[k], kNormalTolerance);
                }
            }
        }
        EXPECT_TRUE(matched) << "a face that was not written";
    }
}

} // namespace

} // namespace test_stl_export
