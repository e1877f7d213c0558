/*
 * Feeds hand-built STL bytes to the mesh loader and checks the meshes, errors and cached results
 * that come back. The Put functions and BinarySTL build the bytes, ExpectFacets compares a mesh
 * with the facets it came from, and Catch turns an exception into a value that can be examined.
 * The tests go from reading a plain stream, through the cache that shares one mesh per file, to
 * opening a file by name. MeshCache sets up a folder of files and counts loads in two places, so
 * that a load tried and a load finished can be told apart.
 */
#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/post/qvSTLParserException.h"
#include "post/machine/qvGeometryMeshLoader.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvVeskinMachDef.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_mesh_loading
{

namespace
{

using measures::qvUnitsFactory;
using Point = cadcam::qvTPoint3d<float>;

struct Facet
{
    // Kept apart from the corners, so a facet can carry a normal that its corners would not give.
    Point normal;
    std::array<Point, 3> corners;
};

// Shifting gives the low byte first on a host of either byte order: 3 becomes 03 00 00 00.
void PutUint32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutFloat(std::string& bytes, float value)
{
    // Copies the bits instead of converting the value, so -0 keeps its sign and neighbouring
    // floats stay distinct. 1.0f has the bits 0x3F800000 and is written as 00 00 80 3F.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutUint32(bytes, bits);
}

void PutPoint(std::string& bytes, const Point& p)
{
    PutFloat(bytes, p.x);
    PutFloat(bytes, p.y);
    PutFloat(bytes, p.z);
}

// The standard layout, little-endian: 80 header bytes that do not start with
// "solid", the count, 50 bytes a facet with a non-zero attribute that the
// reader must skip.
std::string BinarySTL(const std::vector<Facet>& facets, uint32_t count)
{
    std::string bytes = "binary part";
    bytes.resize(80, ' ');
    // The count comes from the caller, not from the facets, so that a test can write one that
    // doesn't fit.
    PutUint32(bytes, count);
    for (const Facet& facet : facets)
    {
        PutPoint(bytes, facet.normal);
        for (const Point& corner : facet.corners)
            PutPoint(bytes, corner);
        // The length is given because the second byte is zero, at which a plain literal would end.
        // Normal, corners and attribute make 12 + 36 + 2 = 50 bytes.
        bytes += std::string("\x07\x00", 2);
    }
    return bytes;
}

std::string BinarySTL(const std::vector<Facet>& facets)
{
    return BinarySTL(facets, static_cast<uint32_t>(facets.size()));
}

// Two triangles sharing the edge (1, 0, 0)-(0, 1, 0).
const std::vector<Facet> kSquare = {
    {Point(0, 0, 1), {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)}},
    {Point(0, 0, -1), {Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)}},
};

const char kAsciiTriangle[] = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                              "vertex 2 0 0\nvertex 0 2 0\nendloop\nendfacet\nendsolid t\n";

// Compares exactly, without a tolerance. 0 and -0 count as equal here, so a test that cares about
// the sign of a zero must look at something else as well.
bool SamePoint(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The facets as the file holds them, in order, each corner where it was.
void ExpectFacets(const std::vector<Facet>& facets, const cadcam::qvTMesh<float>& mesh)
{
    // Stops before the loop asks the mesh for triangles it doesn't have. It leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(facets.size(), mesh.GetNumberOfTriangles());
    for (unsigned int t = 0; t < facets.size(); ++t)
    {
        SCOPED_TRACE(t);
        // The normal must be the stored one. The corners of the second facet of kSquare run so
        // that their cross product points to +z, but the facet says -z, so a computed normal would
        // fail here.
        EXPECT_TRUE(SamePoint(facets[t].normal, mesh.GetTriangleNormal(t)));
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_TRUE(SamePoint(facets[t].corners[c], mesh.GetTrianglePoint(t, c)));
    }
}

struct Caught
{
    // Tells "nothing thrown" from an exception whose code is 0.
    bool thrown = false;
    uint32_t code = 0;
    std::string text;
    misc::qvException::ExceptionStack history;
    bool stlClass = false;
};

// Runs the action and copies out what is needed from the exception, which ends with its handler.
// Only misc::qvException and classes derived from it are caught; anything else passes through and
// fails the test.
template <class F> Caught Catch(F&& action)
{
    Caught caught;
    try
    {
        action();
    }
    catch (const misc::qvException& e)
    {
        caught.thrown = true;
        caught.code = e.GetErrorCode();
        caught.text = e.GetErrorMessage();
        caught.history = e.GetExceptionStack();
        // The cast on a pointer gives null for another class instead of throwing. It sees the real
        // class because the exception is caught by reference.
        caught.stlClass = dynamic_cast<const cadcam::qvSTLParserException*>(&e) != nullptr;
    }
    return caught;
}

// The texts are compared whole, so these must match the loader's messages to the letter, spelling
// included.
const char kInvalidFormat[] = "Invalid .stl file format !";
const char kUnexpectedEnd[] = "Unexpected end of input stream occured when reading .stl file";

struct BinaryCase
{
    const char* name;
    std::string bytes;
    // 0: read; else the code of the first history entry under 3501.
    uint32_t cause;
    std::string causeText;
    // The triangles expected after a good read; the cases that fail have 0 here.
    unsigned int triangles;
};

// Facets with equal corners span no area. One has all three corners equal and the other just two,
// and neither may end up in the mesh.
const Facet kCollapsed = {Point(0, 0, 1), {Point(2, 2, 2), Point(2, 2, 2), Point(2, 2, 2)}};
const Facet kTwoCornersEqual = {Point(0, 0, 1), {Point(2, 2, 2), Point(2, 2, 2), Point(3, 2, 2)}};
// 1e30 is a finite float, well below the largest one of about 3.4e38, so the refusal doesn't
// depend on a corner being infinite in the file.
const Facet kFarCorner = {Point(0, 0, 1), {Point(0, 0, 0), Point(1, 0, 0), Point(0, 1e30f, 1e30f)}};

std::vector<BinaryCase> BinaryCases()
{
    // 184 bytes: 80 of header, 4 of count and two facets of 50. A count of 3 would need 234. The
    // cut at 82 leaves half of the count, and the cut by one byte takes only the end of the last
    // attribute, which is still an error. Of the three facets in the coinciding case, one remains.
    const std::string square = BinarySTL(kSquare);
    return {
        {"two facets", square, 0, "", 2},
        {"bytes after the last facet", square + "trailing bytes", 0, "", 2},
        {"a count of zero", BinarySTL({}, 0), 3511,
         "Invalid number of triangles found in .stl file!", 0},
        {"a count of zero before facets", BinarySTL(kSquare, 0), 3511,
         "Invalid number of triangles found in .stl file!", 0},
        {"a count beyond the facets", BinarySTL(kSquare, 3), 2148, kUnexpectedEnd, 0},
        {"a facet cut short", square.substr(0, square.size() - 1), 2148, kUnexpectedEnd, 0},
        {"no count", square.substr(0, 82), 2148, kUnexpectedEnd, 0},
        {"the largest count in a header alone", BinarySTL({}, 0xFFFFFFFFu), 2148, kUnexpectedEnd,
         0},
        {"coinciding corners are dropped", BinarySTL({kSquare[0], kCollapsed, kTwoCornersEqual}), 0,
         "", 1},
        {"a corner beyond the coordinate limit", BinarySTL({kFarCorner}), 3514,
         "Operation failed because meshes have infinity points", 0},
    };
}

TEST(BinarySTL, ReadsTheStandardLayoutAndReportsBadDataAs3501)
{
    for (const BinaryCase& c : BinaryCases())
    {
        // The size known, as from a file, and not known, as from another
        // stream: either way a bad count ends in 3501 and never in an
        // allocation the data cannot fill.
        for (const bool sized : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (sized ? ", size known" : ", size unknown"));
            // A fresh input and mesh for each pass, since reading uses up the input and the mesh
            // must start empty for the checks on its size.
            qvtest::MemoryInput input(c.bytes);
            cadcam::qvTMesh<float> mesh(qvUnitsFactory::METRIC);
            const uint64_t size =
                sized ? c.bytes.size() : veskan::qvGeometryMeshLoader::kUnknownSize;
            const Caught caught =
                Catch([&] { veskan::qvGeometryMeshLoader::ReadBinarySTL(input, mesh, size); });
            if (c.cause == 0)
            {
                EXPECT_FALSE(caught.thrown) << caught.code << " " << caught.text;
                EXPECT_EQ(c.triangles, mesh.GetNumberOfTriangles());
                continue;
            }
            // The history is indexed below, so the test must not go on without an exception and at
            // least one entry.
            ASSERT_TRUE(caught.thrown);
            EXPECT_TRUE(caught.stlClass);
            EXPECT_EQ(3501u, caught.code);
            EXPECT_EQ(kInvalidFormat, caught.text);
            ASSERT_FALSE(caught.history.empty());
            // The outer code is the same for each failure; the first history entry says what was
            // wrong.
            EXPECT_EQ(c.cause, caught.history[0].first);
            EXPECT_EQ(c.causeText, caught.history[0].second);
            // A failed read leaves the mesh empty, even where whole facets came before the fault,
            // as with a count of 3 over two facets.
            EXPECT_EQ(0u, mesh.GetNumberOfTriangles());
        }
    }
}

TEST(BinarySTL, KeepsCornersNormalsAndOrderAndWeldsEqualCorners)
{
    qvtest::MemoryInput input(BinarySTL(kSquare) + "tail");
    cadcam::qvTMesh<float> mesh(qvUnitsFactory::INCH);
    // No size is passed here, so the end of the data can only be noticed by the count or by
    // running out of bytes.
    veskan::qvGeometryMeshLoader::ReadBinarySTL(input, mesh);
    ExpectFacets(kSquare, mesh);
    // Six corners, two of them on the shared edge in both facets, leave four points.
    EXPECT_EQ(4u, mesh.GetNumberOfPoints());
    // The mesh keeps the units it was made with, and the corners above are unchanged, so reading
    // converts nothing.
    EXPECT_EQ(qvUnitsFactory::INCH, mesh.GetUnits());
    // Nothing after the last facet is read.
    EXPECT_EQ(4u, input.Left());
}

// Equal corners weld, corners one step apart or differing in the sign of a
// zero give the vertices the build lists give, in the same order.
TEST(BinarySTL, WeldsAndOrdersVerticesAsTheBuildListsDo)
{
    // The next float above 1, about 1.00000012. Welding with a tolerance would join it to 1, while
    // welding equal values must not.
    const float up = std::nextafter(1.0f, 2.0f);
    std::vector<Facet> facets;
    for (int t = 0; t < 3000; ++t)
    {
        // Facets of a strip, every third one moved by a step or mirrored to -0.
        const float x = 0.25f * static_cast<float>(t / 2);
        const float step = t % 3 == 0 ? up : 1.0f;
        const float zero = t % 5 == 0 ? -0.0f : 0.0f;
        facets.push_back({Point(0, 0, static_cast<float>(t)),
                          {Point(x, zero, 0.5f), Point(x + 0.25f, step, 0.5f),
                           Point(x, 1.0f, t % 2 == 0 ? 0.5f : -0.5f)}});
    }
    // Has two equal corners and must be dropped on both sides, which is why 3,001 facets give
    // 3,000 triangles.
    facets.push_back({Point(0, 0, 1), {Point(2, 2, 2), Point(2, 2, 2), Point(3, 2, 2)}});

    // The build lists serve as the reference: the same facets go through them and through the
    // reader, and the results are compared index by index.
    const cadcam::MeshBuildLists<float> lists = cadcam::CreateMeshBuildLists<float>();
    for (const Facet& facet : facets)
        cadcam::AddMeshTriangle(lists, facet.corners[0], facet.corners[1], facet.corners[2],
                                facet.normal);
    cadcam::qvTMesh<float> expected(qvUnitsFactory::METRIC);
    cadcam::FillMeshFromBuildLists(expected, lists);
    ASSERT_EQ(3000u, expected.GetNumberOfTriangles());
    // 3,000 triangles have 9,000 corners, so fewer than 6,000 points shows that welding did take
    // place and the comparison isn't between two unwelded meshes.
    ASSERT_LT(expected.GetNumberOfPoints(), 6000u);

    const std::string bytes = BinarySTL(facets);
    for (const bool sized : {true, false})
    {
        SCOPED_TRACE(sized ? "size known" : "size unknown");
        qvtest::MemoryInput input(bytes);
        cadcam::qvTMesh<float> mesh(qvUnitsFactory::METRIC);
        veskan::qvGeometryMeshLoader::ReadBinarySTL(
            input, mesh, sized ? bytes.size() : veskan::qvGeometryMeshLoader::kUnknownSize);
        const std::vector<Point>& points = *mesh.GetPointList();
        const std::vector<Point>& expectedPoints = *expected.GetPointList();
        // SamePoint doesn't see the sign of a zero, so the number of points and the vertex indices
        // have to show whether 0 and -0 were welded alike.
        ASSERT_EQ(expectedPoints.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            ASSERT_TRUE(SamePoint(expectedPoints[i], points[i])) << i;
        const auto& triangles = *mesh.GetTriangleList();
        const auto& expectedTriangles = *expected.GetTriangleList();
        ASSERT_EQ(expectedTriangles.size(), triangles.size());
        for (std::size_t t = 0; t < triangles.size(); ++t)
            for (unsigned int c = 0; c < 3; ++c)
                ASSERT_EQ(expectedTriangles[t].m_vertexIndex[c], triangles[t].m_vertexIndex[c])
                    << t << " " << c;
        // Leaves out the last facet, the one dropped for its equal corners.
        ExpectFacets(std::vector<Facet>(facets.begin(), facets.end() - 1), mesh);
    }
}

TEST(BinarySTL, AHugeCountInAHeaderOnlyFileIsRefusedBeforeReading)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("huge.stl");
    // 4,000,000,000 facets would take 200 GB, while the file has 84 bytes.
    const std::string bytes = BinarySTL({}, 4000000000u);
    qvtest::WriteFileBytes(path, bytes);
    // Binary mode keeps the bytes untranslated, so the position checked at the end is a true byte
    // offset.
    std::ifstream file(path, std::ios::binary);
    misc::qvStdInputStream stream(file);
    cadcam::qvTMesh<float> mesh(qvUnitsFactory::METRIC);
    // The size is passed on, which lets the loader compare the count with the bytes there are
    // before it reads a facet.
    const Caught caught =
        Catch([&] { veskan::qvGeometryMeshLoader::ReadBinarySTL(stream, mesh, bytes.size()); });
    EXPECT_EQ(3501u, caught.code);
    ASSERT_EQ(1u, caught.history.size());
    EXPECT_EQ(2148u, caught.history[0].first);
    // Refused on the count: the stream stands right after the header.
    EXPECT_EQ(84, file.tellg());
}

// Counts the files the reader loads, through the loader's observer and
// through the virtual load itself.
class CountingObserver : public veskan::qvMeshLoadObserver
{
public:
    void OnMeshesLoaded(int count) override { m_loaded += count; }
    int m_loaded = 0;
};

class CountingLoader : public veskan::qvGeometryMeshLoader
{
public:
    CountingLoader(qvIMachineStream* stream, veskan::qvMeshLoadObserver* observer)
        : veskan::qvGeometryMeshLoader(stream, observer)
    {
    }
    // Notes the path before calling the real load, so an attempt that throws is recorded too. The
    // observer's count, in contrast, stays at 0 when the load fails.
    void LoadGeometryMesh(qvIMachineStream* stream, const std::string& element,
                          const std::string& object, const std::string& path, Units units,
                          cadcam::qvTMesh<float>& mesh) override
    {
        m_paths.push_back(path);
        veskan::qvGeometryMeshLoader::LoadGeometryMesh(stream, element, object, path, units, mesh);
    }
    std::vector<std::string> m_paths;
};

// A machine folder whose files carry capitals, read through the lower-case
// names the reader builds from the machine stream.
class MeshCache : public ::testing::Test
{
protected:
    // The loader is given pointers to the stream and the observer, so both are declared before it
    // and outlive it. The folder comes first because the stream's path is made from it.
    MeshCache()
        : m_stream(m_folder.File("Mill/Mill5X.mdf")), m_loader(&m_stream, &m_observer),
          m_machine(qvUnitsFactory::INCH, false)
    {
        // Has to exist before the files can be written into it.
        std::filesystem::create_directory(m_folder.File("Mill"));
        qvtest::WriteFileBytes(m_folder.File("Mill/Head.STL"), BinarySTL(kSquare));
        qvtest::WriteFileBytes(m_folder.File("Mill/Table.stl"), kAsciiTriangle);
        // A binary file with a count of zero, which the loader refuses. It serves as the file that
        // exists but can't be loaded.
        qvtest::WriteFileBytes(m_folder.File("Mill/Empty.stl"), BinarySTL({}, 0));
    }

    // Adds no separator, so the stream's directory has to end in one.
    std::string Geometry(const std::string& name) { return m_stream.GetDirectory() + name; }

    // Asks the way the reader would: the short name goes along with the full path, and the machine
    // supplies the units, here INCH.
    veskan::qvGeometryMeshLoader::MeshPointer Get(const std::string& name, bool load = true)
    {
        return m_loader.GetCachedMesh(load, "geometry", name, Geometry(name), m_machine);
    }

    qvtest::TempFolder m_folder;
    qvIMachineStream m_stream;
    CountingObserver m_observer;
    CountingLoader m_loader;
    veskan::qvVeskinMachDef m_machine;
};

TEST_F(MeshCache, ReadsAFileOnceAndSharesItsMesh)
{
    const veskan::qvGeometryMeshLoader::MeshPointer first = Get("head.stl");
    const veskan::qvGeometryMeshLoader::MeshPointer second = Get("head.stl");
    // Comparing addresses shows that the mesh is shared, not an equal copy.
    EXPECT_EQ(first.GetPointer(), second.GetPointer());
    ExpectFacets(kSquare, *first);
    // The machine's units, the coordinates as in the file.
    EXPECT_EQ(qvUnitsFactory::INCH, first->GetUnits());
    // Two requests, one load: the second was answered from the cache and didn't reach
    // LoadGeometryMesh.
    EXPECT_EQ(1, m_observer.m_loaded);
    ASSERT_EQ(1u, m_loader.m_paths.size());
    EXPECT_EQ(Geometry("head.stl"), m_loader.m_paths[0]);

    // An ASCII file goes through the text reader.
    const veskan::qvGeometryMeshLoader::MeshPointer table = Get("table.stl");
    EXPECT_NE(first.GetPointer(), table.GetPointer());
    ExpectFacets({{Point(0, 0, 1), {Point(0, 0, 0), Point(2, 0, 0), Point(0, 2, 0)}}}, *table);
    EXPECT_EQ(2, m_observer.m_loaded);
    EXPECT_EQ(2u, m_loader.GetMeshCache().size());
}

TEST_F(MeshCache, AMeshScaledSinceIsReadAgainForTheNextMachine)
{
    const veskan::qvGeometryMeshLoader::MeshPointer first = Get("head.stl");
    // The first machine goes metric, and its shared mesh with it.
    first->SetUnits(qvUnitsFactory::METRIC);
    // The second corner of the first facet lies at x = 1, so after the change from inch to metric
    // it must be at 25.4. This proves that the cached mesh really was changed before it is asked
    // for again.
    ASSERT_EQ(25.4f, first->GetTrianglePoint(0, 1).x);
    const veskan::qvGeometryMeshLoader::MeshPointer again = Get("head.stl");
    // The test still holds the first mesh, so the new one can't have taken over its address, and
    // different addresses do mean different meshes.
    EXPECT_NE(first.GetPointer(), again.GetPointer());
    ExpectFacets(kSquare, *again);
    EXPECT_EQ(qvUnitsFactory::INCH, again->GetUnits());
    // The second load is the reading again. Without it the next machine would get corners scaled
    // by 25.4.
    EXPECT_EQ(2, m_observer.m_loaded);
    // The new mesh is the one shared from now on.
    EXPECT_EQ(again.GetPointer(), Get("head.stl").GetPointer());
}

TEST_F(MeshCache, WithoutLoadingOrWithoutAFileGivesAnEmptyMeshInTheMachinesUnits)
{
    // One file exists but loading is turned off; the other is asked for but doesn't exist. Both
    // must give an empty mesh, not null and not an exception.
    for (const auto& [name, load] :
         {std::pair<const char*, bool>{"head.stl", false}, {"missing.stl", true}})
    {
        SCOPED_TRACE(name);
        const veskan::qvGeometryMeshLoader::MeshPointer mesh = Get(name, load);
        ASSERT_FALSE(mesh.IsNull());
        EXPECT_EQ(0u, mesh->GetNumberOfTriangles());
        EXPECT_EQ(qvUnitsFactory::INCH, mesh->GetUnits());
        // A new mesh each time: nothing of it is kept.
        EXPECT_NE(mesh.GetPointer(), Get(name, load).GetPointer());
    }
    // Neither case came as far as LoadGeometryMesh, and the empty meshes stayed out of the cache,
    // where they would hide a file loaded later.
    EXPECT_TRUE(m_loader.m_paths.empty());
    EXPECT_TRUE(m_loader.GetMeshCache().empty());
}

TEST_F(MeshCache, AFailedLoadIsNotCached)
{
    // The second attempt must fail just like the first. A cache entry left behind would answer it
    // with an empty mesh instead.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        const Caught caught = Catch([&] { Get("empty.stl"); });
        EXPECT_EQ(3501u, caught.code);
        ASSERT_EQ(1u, caught.history.size());
        EXPECT_EQ(3511u, caught.history[0].first);
    }
    // Two attempts, no finished load: each request went to the file again.
    EXPECT_EQ(2u, m_loader.m_paths.size());
    EXPECT_TRUE(m_loader.GetMeshCache().empty());
    EXPECT_EQ(0, m_observer.m_loaded);
}

// A set that asks for binary STL to be read through to the end.
class ToTheEndStream : public qvIMachineStream
{
public:
    using qvIMachineStream::qvIMachineStream;
    // The one difference from the plain stream; the rest of the loading stays as in the other
    // tests.
    bool ReadSTLToEnd() override { return true; }
};

TEST_F(MeshCache, ReadingToTheEndGivesTheSameMesh)
{
    // One byte beyond the last facet, so there is something left to read through. head.stl ends
    // exactly at its last facet and covers the other case.
    qvtest::WriteFileBytes(m_folder.File("Mill/Tail.stl"), BinarySTL(kSquare) + "x");
    // Opened on the same path as the fixture's stream, so the paths made by Geometry fit this
    // loader too.
    ToTheEndStream stream(m_folder.File("Mill/Mill5X.mdf"));
    veskan::qvGeometryMeshLoader loader(&stream, nullptr);
    for (const char* name : {"head.stl", "tail.stl"})
    {
        SCOPED_TRACE(name);
        const veskan::qvGeometryMeshLoader::MeshPointer mesh =
            loader.GetCachedMesh(true, "geometry", name, Geometry(name), m_machine);
        ExpectFacets(kSquare, *mesh);
    }
}

TEST(STLFileByName, AMissingFileIs3500)
{
    qvtest::TempFolder folder;
    cadcam::qvTMesh<float> mesh(qvUnitsFactory::METRIC);
    const Caught caught =
        Catch([&] { veskan::qvGeometryMeshLoader::ReadSTLFile(folder.File("none.stl"), mesh); });
    EXPECT_TRUE(caught.stlClass);
    // A missing file has a code of its own, apart from the 3501 for bad content. Through the
    // cache, a missing file gives an empty mesh instead.
    EXPECT_EQ(3500u, caught.code);
    EXPECT_EQ("File not found !", caught.text);
}

TEST(STLFileByName, ReadsBinaryAndAsciiByContentUnderTheRealName)
{
    qvtest::TempFolder folder;
    // Both files have the same extension, so only the content can tell the binary one from the
    // text. Both are asked for in another case than they were written in: part.stl for Part.STL
    // and TEXT.stl for Text.STL.
    qvtest::WriteFileBytes(folder.File("Part.STL"), BinarySTL(kSquare));
    qvtest::WriteFileBytes(folder.File("Text.STL"), kAsciiTriangle);
    cadcam::qvTMesh<float> binary(qvUnitsFactory::METRIC);
    veskan::qvGeometryMeshLoader::ReadSTLFile(folder.File("part.stl"), binary);
    ExpectFacets(kSquare, binary);
    cadcam::qvTMesh<float> text(qvUnitsFactory::METRIC);
    veskan::qvGeometryMeshLoader::ReadSTLFile(folder.File("TEXT.stl"), text);
    EXPECT_EQ(1u, text.GetNumberOfTriangles());
}

} // namespace

} // namespace test_mesh_loading
