/*
 * Checks the height-field workpiece, which keeps a stock as a regular x/y grid of nodes that each
 * carry a height over a common base. The helpers build box, pyramid and mesh stocks, run the
 * workpiece through its public calls and read the nodes back, so results can be held against
 * figures worked out independently: a hand-written trapezoid sum, a flood fill, closed volume
 * formulas or a byte layout. A recording triangulator replaces the real one wherever only the
 * requested node ranges matter. The tests go from grid sizing through render blocks, chunk labels,
 * node values and the saved stream to rasterisation, cutting and interleaved structures. Grid
 * queries need a precision and a geometry first, and tests of change marks have to clear the marks
 * a new stock starts with.
 */
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include "foundation/geometry/qvTMesh.h"
#include "testing/qvMemoryStreams.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvBinStreams.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_height_field_stock
{

using namespace Verifier;

namespace
{

typedef std::array<uint32_t, 3> Corners;
typedef qvvNailVector Nodes;

const double kPi = 3.14159265358979323846;

// Turns a thrown qvException into its message, so refusals can be compared as plain strings. The
// code is written only when something was thrown, so a caller that wants to see an untouched code
// presets it. Other exception types pass through and end the test.
std::string ErrorText(const std::function<void()>& action, uint32_t* code = nullptr)
{
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        if (code != nullptr)
            *code = error.GetErrorCode();
        return error.GetErrorMessage();
    }
    return "(no error)";
}

// Matches a substring, so whatever stands before or after the text in a line makes no difference.
bool HasLineWith(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Meshes

qvvPoint3f Cross(const qvvPoint3f& a, const qvvPoint3f& b)
{
    return qvvPoint3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Unit normals of a convex solid's faces, turned away from its centroid.
std::vector<qvvPoint3f> OutwardNormals(const std::vector<qvvPoint3f>& points,
                                       const std::vector<Corners>& triangles)
{
    // The sum starts from the default-constructed point and therefore relies on that being the
    // origin.
    qvvPoint3f centre;
    for (const qvvPoint3f& p : points)
        centre = centre + p * (1.0f / static_cast<float>(points.size()));
    std::vector<qvvPoint3f> normals;
    for (const Corners& t : triangles)
    {
        const qvvPoint3f& a = points[t[0]];
        qvvPoint3f n = Cross(points[t[1]] - a, points[t[2]] - a);
        // A triangle without area has length 0 here and would get a normal that is not a number,
        // so the corner lists must not contain one.
        n = n * (1.0f / n.Length());
        // The product of two points is their dot product. A negative value means the normal looks
        // towards the centroid. For the box triangle {0, 1, 3} the cross product points up while
        // the face lies below the centroid, so it is turned down. The corner lists can thus mix
        // both windings.
        if (n * (a - centre) < 0.0f)
            n = -n;
        normals.push_back(n);
    }
    return normals;
}

// Builds the mesh type used for cutting tools and triangulator answers. Normals are paired with
// triangles by index, so a caller that passes its own needs at least one per triangle; an empty
// list asks for outward normals, which make sense only for a closed convex solid.
misc::qvAutoPointer<qvvVertexDataMesh> MakeVertexMesh(const std::vector<qvvPoint3f>& points,
                                                      const std::vector<Corners>& triangles,
                                                      std::vector<qvvPoint3f> normals = {})
{
    if (normals.empty())
        normals = OutwardNormals(points, triangles);
    misc::qvAutoPointer<qvvVertexDataMesh::PointList> list(new qvvVertexDataMesh::PointList());
    for (const qvvPoint3f& p : points)
    {
        qvvVertexDataPoint point;
        point.x = p.x;
        point.y = p.y;
        point.z = p.z;
        list->push_back(point);
    }
    misc::qvAutoPointer<qvvVertexDataMesh::TriangleList> faces(
        new qvvVertexDataMesh::TriangleList());
    for (size_t i = 0; i < triangles.size(); ++i)
        faces->push_back(
            qvvMeshTriangle(triangles[i][0], triangles[i][1], triangles[i][2], normals[i]));
    return misc::qvAutoPointer<qvvVertexDataMesh>(
        new qvvVertexDataMesh(list, faces, measures::qvUnitsFactory::METRIC));
}

// The counterpart of MakeVertexMesh for the mesh type that a stock geometry takes, with the same
// pairing of normals and triangles by index. Passing normals explicitly is how a test gets faces
// with unusable ones into a stock.
misc::qvAutoPointer<cadcam::qvTMesh<float>> MakeMesh(const std::vector<qvvPoint3f>& points,
                                                     const std::vector<Corners>& triangles,
                                                     std::vector<qvvPoint3f> normals = {})
{
    if (normals.empty())
        normals = OutwardNormals(points, triangles);
    typedef cadcam::qvTMesh<float> Mesh;
    misc::qvAutoPointer<Mesh::PointList> list(new Mesh::PointList(points.begin(), points.end()));
    misc::qvAutoPointer<Mesh::TriangleList> faces(new Mesh::TriangleList());
    for (size_t i = 0; i < triangles.size(); ++i)
        faces->push_back(cadcam::qvMeshTriangle<qvvPoint3f>(triangles[i][0], triangles[i][1],
                                                            triangles[i][2], normals[i]));
    return misc::qvAutoPointer<Mesh>(new Mesh(list, faces, measures::qvUnitsFactory::METRIC));
}

// The index bits choose the corner: bit 0 takes the high x, bit 1 the high y, bit 2 the high z.
// Corner 5 is binary 101 and so lies at (hi.x, lo.y, hi.z). kBoxTriangles depends on this
// numbering.
std::vector<qvvPoint3f> BoxCorners(const qvvPoint3f& lo, const qvvPoint3f& hi)
{
    std::vector<qvvPoint3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(
            qvvPoint3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
    return corners;
}

// Two triangles per face in the numbering of BoxCorners: bottom, top, then the four walls. The
// order matters, because one test takes the walls alone by starting at entry 4.
const std::vector<Corners> kBoxTriangles = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6},
                                            {0, 1, 5}, {0, 5, 4}, {2, 3, 7}, {2, 7, 6},
                                            {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};

// Square pyramid over [0, a]^2 at z = 0 with its apex at height h.
std::vector<qvvPoint3f> PyramidPoints(float a, float h)
{
    return {qvvPoint3f(0, 0, 0), qvvPoint3f(a, 0, 0), qvvPoint3f(a, a, 0), qvvPoint3f(0, a, 0),
            qvvPoint3f(a / 2, a / 2, h)};
}
// The first two triangles are the base, the other four the sides that meet at point 4, the apex.
const std::vector<Corners> kPyramidTriangles = {{0, 1, 2}, {0, 2, 3}, {0, 1, 4},
                                                {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};

// Workpieces

void SetBoxStock(qvvFieldWorkpiece& workpiece, const qvvPoint3f& lo, const qvvPoint3f& hi,
                 float precision)
{
    // Precision and geometry are both needed before the grid can be queried. The precision goes in
    // first, so it already applies when the geometry arrives.
    qvvGeometry geometry;
    geometry.SetBox(lo, hi);
    workpiece.SetPrecision(precision);
    workpiece.SetGeometry(geometry);
}

void SetMeshStock(qvvFieldWorkpiece& workpiece,
                  const misc::qvAutoPointer<cadcam::qvTMesh<float>>& mesh, float precision)
{
    qvvGeometry geometry;
    geometry.SetMesh(mesh);
    workpiece.SetPrecision(precision);
    workpiece.SetGeometry(geometry);
}

// Trapezoidal rule over the nodes, written out: nodes without material add
// nothing.
double TrapezoidVolume(const qvvFieldWorkpiece& workpiece)
{
    // Serves as an independent check on the workpiece's own volume, so it reads nothing but
    // heights, node counts and steps.
    const qvvHeightFieldGrid& grid = workpiece.GetGrid();
    const int32_t nx = grid.GetScalingX().m_count;
    const int32_t ny = grid.GetScalingY().m_count;
    double sum = 0.0;
    for (int32_t y = 0; y < ny; ++y)
        for (int32_t x = 0; x < nx; ++x)
        {
            const double h = grid.GetElement(x, y).m_height;
            // Inner nodes weigh 1, border nodes 0.5 and corner nodes 0.25, which adds up to (nx -
            // 1) * (ny - 1). With 11 x 11 nodes of step 1 and height 10 the weights give 100 and
            // the volume 1000.
            const double w =
                (x == 0 || x == nx - 1 ? 0.5 : 1.0) * (y == 0 || y == ny - 1 ? 0.5 : 1.0);
            // Nodes that no face covered can hold -2147483648. Adding even one of those would
            // swamp the sum.
            if (w * h > 0.0)
                sum += w * h;
        }
    return sum * grid.GetScalingX().m_step * grid.GetScalingY().m_step;
}

// Copies the heights in grid order, x running fastest, so that a state before a call can be
// compared with the one after it.
std::vector<float> Heights(const qvvFieldWorkpiece& workpiece)
{
    std::vector<float> heights;
    for (const qvvSurfaceElement& node : workpiece.GetGrid().GetElements())
        heights.push_back(node.m_height);
    return heights;
}

std::string Save(qvvFieldWorkpiece& workpiece)
{
    qvtest::MemoryOutput sink;
    {
        // The inner scope ends the output stream before the bytes are taken, so nothing it might
        // still hold back can be missing from the result.
        VerifierUtil::qvvBinOutputStream out(sink);
        workpiece.Serialize(out);
    }
    return sink.Bytes();
}

void Load(qvvFieldWorkpiece& workpiece, const std::string& bytes)
{
    // The stream takes over the input, so the pointer is empty after the move. An exception from
    // Deserialize leaves through here to the caller, which is what the refusal tests catch.
    std::unique_ptr<misc::qvBinInputStream> input(new qvtest::MemoryInput(bytes));
    VerifierUtil::qvvBinInputStream stream(std::move(input), "memory");
    workpiece.Deserialize(stream);
}

// Comparing bit patterns is stricter than comparing floats: 0 and -0 differ, and a value that is
// not a number equals itself. Copying the bytes avoids reading a float through a pointer of
// another type.
uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Overwrites four existing bytes, lowest first: 77 becomes 4D 00 00 00. The string is not
// extended, so at + 3 must lie inside it.
void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void PutFloat(std::string& bytes, size_t at, float value)
{
    PutU32(bytes, at, BitsOf(value));
}

// Offsets in a saved stream: the file header, the header text, 13 floats.
constexpr size_t kFileHeader = VerifierUtil::kBinFileHeaderSize;
// A four-byte length followed by the 25 characters of the header text, whose last character is a
// space.
constexpr size_t kHeaderText = 4 + 25;
// Six floats come before the precision: the low and the high corner of the box.
constexpr size_t kPrecisionAt = kFileHeader + kHeaderText + 6 * 4;
// The 13 floats are the two corners, the precision, the size and the origin, at 3 + 3 + 1 + 3 + 3.
// The node count follows them.
constexpr size_t kCountAt = kFileHeader + kHeaderText + 13 * 4;
constexpr size_t kRecordsAt = kCountAt + 4;
// Height, three normal parts and the value take 20 bytes, the flag 1 and the marker 4. The odd
// length means that the floats in most records are not aligned.
constexpr size_t kRecordBytes = 25;

// A triangulator that records what it is asked for and answers one
// triangle over the rectangle's corners in node units.
class RecordingTriangulator : public qvvTriangulator
{
public:
    // Answers the same rectangle, 0 to 4 by 0 to 2, for any workpiece. The scaling test counts on
    // those numbers: with steps of 0.5 they have to come back as 2 and 1.
    misc::qvAutoPointer<qvvVertexDataMesh>& BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                                      qvvWorkpiece&) override
    {
        ++m_wholeCalls;
        mesh = Triangle(0, 0, 4, 2);
        return mesh;
    }
    misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, qvvWorkpiece&, int32_t x0,
                     int32_t x1, int32_t y0, int32_t y1) override
    {
        // Records are kept as x0, x1, y0, y1, the order of the parameters, while Triangle takes
        // the two corners one after the other.
        m_patches.push_back({x0, x1, y0, y1});
        mesh = Triangle(x0, y0, x1, y1);
        return mesh;
    }
    const qvvTriangulationResult* TriangulatePatch(qvvBinarySTLWriter*, qvvWorkpiece&,
                                                   const float[3], const float scale[3], int32_t x0,
                                                   int32_t x1, int32_t y0, int32_t y1) override
    {
        // Keeps the scale besides the patch and hands out the address of a member, so a test can
        // check that the workpiece passes the same pointer on. The result stays with the
        // triangulator and lives no longer than it.
        m_patches.push_back({x0, x1, y0, y1});
        m_scale = {scale[0], scale[1], scale[2]};
        return &m_result;
    }

    // Point 1 carries the far x and point 2 the far y, so a test can read both ends of the
    // rectangle from fixed places. The normal is given because the centroid of a single triangle
    // lies in its own plane, which leaves OutwardNormals no side to turn it to.
    static misc::qvAutoPointer<qvvVertexDataMesh> Triangle(int32_t x0, int32_t y0, int32_t x1,
                                                           int32_t y1)
    {
        const float ax = static_cast<float>(x0);
        const float ay = static_cast<float>(y0);
        const float bx = static_cast<float>(x1);
        const float by = static_cast<float>(y1);
        return MakeVertexMesh({qvvPoint3f(ax, ay, 0), qvvPoint3f(bx, ay, 0), qvvPoint3f(bx, by, 1)},
                              {{0, 1, 2}}, {qvvPoint3f(0, 0, 1)});
    }

    int m_wholeCalls = 0;
    std::vector<std::array<int32_t, 4>> m_patches;
    std::array<float, 3> m_scale = {0, 0, 0};
    qvvTriangulationResult m_result;
};

} // namespace

// Grid and scalings

TEST(FieldWorkpieceGrid, NodeCountsFollowSizeAndPrecision)
{
    // The expected count is the whole number of precisions in the size plus 1, but at least 2.
    // Size 5.5 at precision 1 holds 5 whole steps, so there are 6 nodes and the step stretches to
    // 1.1. Size 10 at 0.25 gives 40 steps and 41 nodes. Size 0 still has 2 nodes, with a step of
    // 0.
    struct Case
    {
        float size;
        float precision;
        int32_t count;
    };
    // Below the precision there are still 2 nodes, 1 step of the size apart.
    const Case cases[] = {{0.3f, 1.0f, 2}, {1.0f, 1.0f, 2},    {5.0f, 1.0f, 6},
                          {5.5f, 1.0f, 6}, {10.0f, 0.25f, 41}, {0.0f, 1.0f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        qvvFieldWorkpiece workpiece;
        // Only x varies: the y size stays 5 and the base stays at 3, so the checks on the base
        // height and on the smaller step have a fixed partner.
        SetBoxStock(workpiece, qvvPoint3f(1, 2, 3), qvvPoint3f(1 + c.size, 7, 4), c.precision);
        qvVeskanVerifier::FieldCoordinateScaling x, y, z;
        workpiece.GetFieldScaling(x, y, z);
        EXPECT_EQ(c.count, x.m_count);
        EXPECT_FLOAT_EQ(c.size / static_cast<float>(c.count - 1), x.m_step);
        EXPECT_FLOAT_EQ(1.0f, x.m_origin);
        EXPECT_EQ(static_cast<size_t>(x.m_count) * y.m_count,
                  workpiece.GetGrid().GetElements().size());
        // Heights are stored in length units and not counted in nodes, so the z scaling has no
        // nodes and a neutral step of 1.
        EXPECT_EQ(0, z.m_count);
        EXPECT_EQ(1.0f, z.m_step);
        EXPECT_FLOAT_EQ(3.0f, workpiece.GetGrid().GetBaseHeight());
        // The effective precision is the smaller of the two steps and can differ from the one
        // requested: at size 0.3 and precision 1 the x step is 0.3 and the y step 1, which gives
        // 0.3.
        EXPECT_FLOAT_EQ(std::min(x.m_step, y.m_step), workpiece.GetPrecision());
    }
}

TEST(FieldWorkpieceGrid, RefusesWhatNeedsASetUp)
{
    qvvFieldWorkpiece workpiece;
    qvVeskanVerifier::FieldCoordinateScaling x, y, z;
    EXPECT_EQ("Can't return field-scaling for non-initialized workpiece!",
              ErrorText([&] { workpiece.GetFieldScaling(x, y, z); }));
    const uint8_t parts[4] = {1, 1, 1, 1};
    qvvWorkpiece::CuttingResults list;
    EXPECT_EQ(
        "Can't set cutting-result-callback for non-initialized workpiece!",
        ErrorText([&] { workpiece.SetCuttingResultCallback(parts, &list, nullptr, nullptr); }));
    // These two calls have no message about the set-up: the refusal comes from access to a null
    // pointer. The mesh in the second call is null as well, so its message does not tell which
    // pointer was met first.
    EXPECT_EQ("Accessing QV_NULL pointer", ErrorText([&] { workpiece.FlushRasterizerChanges(); }));
    EXPECT_EQ("Accessing QV_NULL pointer",
              ErrorText([&] { workpiece.CutWithMesh(misc::qvAutoPointer<qvvVertexDataMesh>()); }));
}

TEST(FieldWorkpieceGrid, CuttingResultCallbacksTakeOnlyTheXyzList)
{
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, qvvPoint3f(0, 0, 0), qvvPoint3f(4, 4, 1), 1.0f);
    qvvWorkpiece::CuttingResults xyz, other;
    // Parts 0 and 2 are switched on. After the accepted call their slots hold the list, and the
    // slots of parts 1 and 3 stay null.
    const uint8_t parts[4] = {1, 0, 1, 0};
    const std::string refused =
        "Cutting-result callback for ZXY- or YZX-coordinate-system can't be "
        "set for a height-field. Only XYZ possible.";
    EXPECT_EQ(refused,
              ErrorText([&] { workpiece.SetCuttingResultCallback(parts, &xyz, &other, nullptr); }));
    EXPECT_EQ(refused,
              ErrorText([&] { workpiece.SetCuttingResultCallback(parts, &xyz, nullptr, &other); }));
    // A refused call stores nothing.
    EXPECT_FALSE(workpiece.HasCuttingResultCallback());

    workpiece.SetCuttingResultCallback(parts, &xyz, nullptr, nullptr);
    EXPECT_TRUE(workpiece.HasCuttingResultCallback());
    const qvvCuttingResultCallbacks& callbacks = workpiece.GetCuttingResultCallbacks();
    EXPECT_EQ(&xyz, callbacks.m_lists[0]);
    EXPECT_EQ(nullptr, callbacks.m_lists[1]);
    EXPECT_EQ(&xyz, callbacks.m_lists[2]);
    EXPECT_EQ(nullptr, callbacks.m_lists[3]);

    // A new set-up forgets them.
    workpiece.Initialize();
    EXPECT_FALSE(workpiece.HasCuttingResultCallback());
}

TEST(FieldWorkpieceGrid, EstimatesNodeMemoryOfTheBoxOrTheConstraint)
{
    // No stock is set here: the estimate needs just a precision and a box. It follows the node
    // count rule of the grid at 32 bytes a node, so 11 x 11 nodes give 3872 bytes.
    qvvFieldWorkpiece workpiece;
    qvvFloatBox box;
    box.m_min.Set(0, 0, 0);
    box.m_max.Set(10, 10, 50);
    EXPECT_EQ(11u * 11u * 32u, workpiece.EstimateNailMemory(1.0f, box));
    EXPECT_EQ(2u * 2u * 32u, workpiece.EstimateNailMemory(100.0f, box));
    // 200 mm at 1/64: 12801^2 nodes, beyond 32 bits of bytes.
    box.m_max.Set(200, 200, 50);
    EXPECT_EQ(uint64_t(12801) * 12801 * 32, workpiece.EstimateNailMemory(0.015625f, box));
    // From here on the constraint box replaces the box passed in: 4 by 2 at precision 1 gives 5 x
    // 3 nodes, although the argument still spans 200 by 200.
    workpiece.SetConstraintBox(qvvPoint3f(0, 0, 0), qvvPoint3f(4, 2, 1));
    EXPECT_EQ(5u * 3u * 32u, workpiece.EstimateNailMemory(1.0f, box));
}

// Render blocks

namespace
{

// 11 x 6 nodes: edge 3, blocks 4 x 2, the last ones clipped to the grid.
class FieldBlocks : public ::testing::Test
{
protected:
    // Origin 0 and step 1 make world coordinates equal to node indices, so the tests can write
    // boxes directly in nodes. The 10 steps in x need four blocks of edge 3, the last one a single
    // step wide.
    void SetUp() override
    {
        SetBoxStock(m_workpiece, qvvPoint3f(0, 0, 0), qvvPoint3f(10, 5, 2), 1.0f);
    }

    // New blocks start out marked as changed, so a test that looks for marks must call this first.
    // Releasing the display lists is the call that clears them, and the collected ids are dropped.
    // A failed ASSERT returns from this helper but not from the test.
    void ClearMarks()
    {
        std::vector<int32_t> lists;
        m_workpiece.ReleaseDisplayLists(lists);
        ASSERT_FALSE(m_workpiece.HasRenderData(nullptr));
    }

    // Returns block indices in ascending order, x running fastest, so they can be compared
    // directly with lists built in the same order.
    std::vector<int> Marked() const
    {
        std::vector<int> marked;
        const qvvWorkpiece::RenderBlocks& blocks = *m_workpiece.GetSubVolumeList();
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].m_changed)
                marked.push_back(static_cast<int>(i));
        return marked;
    }

    qvvFieldWorkpiece m_workpiece;
};

// The z range is a fixed 0 to 1. Tests in which height matters replace it afterwards.
qvvFloatBox WorldBox(float x0, float y0, float x1, float y1)
{
    qvvFloatBox box;
    box.m_min.Set(x0, y0, 0);
    box.m_max.Set(x1, y1, 1);
    return box;
}

} // namespace

TEST_F(FieldBlocks, CoverTheGridWithSharedBorders)
{
    EXPECT_EQ(3, m_workpiece.GetBlockEdge());
    ASSERT_EQ(4, m_workpiece.GetBlocksX());
    ASSERT_EQ(2, m_workpiece.GetBlocksY());
    const qvvWorkpiece::RenderBlocks& blocks = *m_workpiece.GetSubVolumeList();
    ASSERT_EQ(8u, blocks.size());
    // The last column of a block is the first of the next one, so neighbouring blocks both draw
    // from the shared nodes and their surfaces meet without a gap.
    const int32_t columns[4][2] = {{0, 3}, {3, 6}, {6, 9}, {9, 10}};
    const int32_t rows[2][2] = {{0, 3}, {3, 5}};
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 4; ++bx)
        {
            const qvvOpenGLRenderSubVolume& block = blocks[bx + 4 * by];
            SCOPED_TRACE(bx + 4 * by);
            EXPECT_EQ(columns[bx][0], block.m_firstColumn);
            EXPECT_EQ(columns[bx][1], block.m_lastColumn);
            EXPECT_EQ(rows[by][0], block.m_firstRow);
            EXPECT_EQ(rows[by][1], block.m_lastRow);
            // A block without a display list holds -1, and a new block is due for drawing.
            EXPECT_EQ(-1, block.m_displayList);
            EXPECT_EQ(1, block.m_changed);
        }
}

TEST_F(FieldBlocks, ReleasingListsAppendsEveryBlockAndClearsTheMarks)
{
    (*m_workpiece.GetSubVolumeList())[2].m_displayList = 7;
    // The entry 42 represents ids the caller has gathered earlier. It must stay in front, since
    // the call appends to the list and does not replace it.
    std::vector<int32_t> lists = {42};
    m_workpiece.ReleaseDisplayLists(lists);
    // Block 2 is the third of the eight entries appended after the 42, so its 7 stands at index 3.
    // Blocks without a list add their -1 too, so a caller has to expect -1 among the ids.
    const std::vector<int32_t> expected = {42, -1, -1, 7, -1, -1, -1, -1, -1};
    EXPECT_EQ(expected, lists);
    EXPECT_FALSE(m_workpiece.HasRenderData(nullptr));
    EXPECT_EQ(-1, (*m_workpiece.GetSubVolumeList())[2].m_displayList);
}

TEST_F(FieldBlocks, ABoxMarksExactlyTheBlocksHoldingItsNodes)
{
    // Every node rectangle of the grid against the blocks whose (shared
    // border) node ranges meet it.
    const qvvWorkpiece::RenderBlocks blocks = *m_workpiece.GetSubVolumeList();
    // The upper row y1 advances in steps of two, which keeps the run at 66 x 12 = 792 rectangles.
    for (int x0 = 0; x0 <= 10; ++x0)
        for (int x1 = x0; x1 <= 10; ++x1)
            for (int y0 = 0; y0 <= 5; ++y0)
                for (int y1 = y0; y1 <= 5; y1 += 2)
                {
                    // Marks add up from one call to the next, so without clearing, the blocks of
                    // earlier rectangles would show up here.
                    ClearMarks();
                    m_workpiece.MarkChangedBox(WorldBox(x0, y0, x1, y1), false);
                    // Both ranges are closed, so touching is enough: a box from column 3 to column
                    // 3 meets block 0, which ends there, and block 1, which starts there.
                    std::vector<int> expected;
                    for (size_t i = 0; i < blocks.size(); ++i)
                        if (blocks[i].m_firstColumn <= x1 && x0 <= blocks[i].m_lastColumn &&
                            blocks[i].m_firstRow <= y1 && y0 <= blocks[i].m_lastRow)
                            expected.push_back(static_cast<int>(i));
                    ASSERT_EQ(expected, Marked()) << x0 << " " << y0 << " " << x1 << " " << y1;
                }
}

TEST_F(FieldBlocks, ARectangleStartingOnABorderAlsoMarksTheBlockBefore)
{
    ClearMarks();
    // Node column 6 is the border of blocks 1 and 2, row 3 that of both rows.
    m_workpiece.MarkChangedBox(WorldBox(6, 3, 7, 4), false);
    EXPECT_EQ((std::vector<int>{1, 2, 5, 6}), Marked());
    // Marking also takes away the untouched state that the blocks of a fresh box stock have.
    for (int i : Marked())
        EXPECT_EQ(0, (*m_workpiece.GetSubVolumeList())[i].m_untouched);

    // Boxes outside the grid mark nothing, but still widen the volume's
    // region (no exception from the update).
    ClearMarks();
    m_workpiece.MarkChangedBox(WorldBox(-5, -5, -1, -1), false);
    m_workpiece.MarkChangedBox(WorldBox(20, 0, 30, 5), false);
    EXPECT_TRUE(Marked().empty());
}

TEST_F(FieldBlocks, BlockMeshesComeInLengthUnits)
{
    // The workpiece takes over the triangulator. The raw pointer is kept to read the records and
    // is valid as long as the workpiece holds that triangulator.
    RecordingTriangulator* triangulator = new RecordingTriangulator();
    m_workpiece.SetTriangulator(misc::qvAutoPointer<qvvTriangulator>(triangulator));

    // Index = block count: beyond the last block.
    EXPECT_TRUE(m_workpiece.TriangulateSubvolumeToMesh(8).IsNull());
    // An index of -1 asks for the whole field, so -2 is the first refused value on the negative
    // side. The empty record list checked next shows that the index is refused before the
    // triangulator is asked.
    EXPECT_TRUE(m_workpiece.TriangulateSubvolumeToMesh(-2).IsNull());
    EXPECT_TRUE(triangulator->m_patches.empty());
    // For the same bad index the mesh call answers null while this one throws, so callers have to
    // treat the two differently.
    EXPECT_EQ("Oribel : Invalid subvolume",
              ErrorText([&] { m_workpiece.TriangulateSubvolume(nullptr, qvvPoint3f(), 8); }));

    misc::qvAutoPointer<qvvVertexDataMesh> mesh = m_workpiece.TriangulateSubvolumeToMesh(7);
    ASSERT_FALSE(mesh.IsNull());
    ASSERT_EQ(1u, triangulator->m_patches.size());
    // Index 7 is 3 + 4 * 1: the fourth block column, nodes 9 to 10, in the second block row, nodes
    // 3 to 5.
    EXPECT_EQ((std::array<int32_t, 4>{9, 10, 3, 5}), triangulator->m_patches[0]);
    // Steps are 1 here: a workpiece of other steps scales below.
    EXPECT_FLOAT_EQ(10.0f, (*mesh->GetPointList())[1].x);

    // Index 5 is 1 + 4 * 1, which gives columns 3 to 6 and rows 3 to 5. The returned pointer is
    // the triangulator's own result, passed on unchanged.
    EXPECT_EQ(&triangulator->m_result, m_workpiece.TriangulateSubvolume(nullptr, qvvPoint3f(), 5));
    EXPECT_EQ((std::array<int32_t, 4>{3, 6, 3, 5}), triangulator->m_patches.back());
}

TEST(FieldWorkpieceMeshes, ScaleNodeUnitsAndFindTheBlockUnderAPoint)
{
    qvvFieldWorkpiece workpiece;
    // 21 x 11 nodes of 0.5: edge 4, blocks 5 x 3.
    SetBoxStock(workpiece, qvvPoint3f(100, 50, 0), qvvPoint3f(110, 55, 2), 0.5f);
    // Without a triangulator the mesh call again answers null and the other one throws, even for
    // -1, which would otherwise be a valid index.
    EXPECT_TRUE(workpiece.TriangulateSubvolumeToMesh(0).IsNull());
    EXPECT_EQ("Oribel : No triangulator",
              ErrorText([&] { workpiece.TriangulateSubvolume(nullptr, qvvPoint3f(), -1); }));

    RecordingTriangulator* triangulator = new RecordingTriangulator();
    workpiece.SetTriangulator(misc::qvAutoPointer<qvvTriangulator>(triangulator));
    ASSERT_EQ(4, workpiece.GetBlockEdge());
    ASSERT_EQ(5, workpiece.GetBlocksX());

    misc::qvAutoPointer<qvvVertexDataMesh> whole = workpiece.TriangulateSubvolumeToMesh(-1);
    ASSERT_FALSE(whole.IsNull());
    EXPECT_EQ(1, triangulator->m_wholeCalls);
    // The mesh is scaled by the steps but not moved to the origin: node 4 times 0.5 gives 2,
    // although the stock starts at x = 100.
    EXPECT_FLOAT_EQ(2.0f, (*whole->GetPointList())[1].x);
    EXPECT_FLOAT_EQ(1.0f, (*whole->GetPointList())[2].y);

    triangulator->m_patches.clear();
    workpiece.TriangulateSubvolume(nullptr, qvvPoint3f(), 1);
    // Here the steps go to the triangulator as a scale. The z factor stays 1 because heights are
    // already lengths.
    EXPECT_FLOAT_EQ(0.5f, triangulator->m_scale[0]);
    EXPECT_FLOAT_EQ(0.5f, triangulator->m_scale[1]);
    EXPECT_FLOAT_EQ(1.0f, triangulator->m_scale[2]);

    // For (103.2, 52.6) the nodes are 6.4 and 5.2, so the block is 1 both ways and covers nodes 4
    // to 8. At x = 110 the node is 20 and 20 / 4 gives 5, one beyond the last block column 4, so
    // the index has to be held at 4, nodes 16 to 20.
    struct Case
    {
        float x;
        float y;
        std::array<int32_t, 4> patch;
    };
    // Node (x - 100) * 2, block node / 4; the far border is in the last block.
    const Case cases[] = {{100.0f, 50.0f, {0, 4, 0, 4}},
                          {103.2f, 52.6f, {4, 8, 4, 8}},
                          {110.0f, 55.0f, {16, 20, 8, 10}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        triangulator->m_patches.clear();
        misc::qvAutoPointer<qvvVertexDataMesh> mesh =
            workpiece.GetSubVolumeMeshAt(qvvPoint3f(c.x, c.y, 1));
        ASSERT_FALSE(mesh.IsNull());
        ASSERT_EQ(1u, triangulator->m_patches.size());
        EXPECT_EQ(c.patch, triangulator->m_patches[0]);
        // In world units.
        EXPECT_FLOAT_EQ(100.0f + c.patch[0] * 0.5f, (*mesh->GetPointList())[0].x);
    }

    // Outside the field there is no block to ask for.
    triangulator->m_patches.clear();
    // The last point is there because comparisons with a value that is not a number are false, so
    // a check that looks only for too small or too large would let it through.
    const qvvPoint3f outside[] = {qvvPoint3f(99.9f, 52, 0), qvvPoint3f(111, 52, 0),
                                  qvvPoint3f(105, 49, 0), qvvPoint3f(105, 56, 0),
                                  qvvPoint3f(std::nanf(""), 52, 0)};
    for (const qvvPoint3f& point : outside)
        EXPECT_TRUE(workpiece.GetSubVolumeMeshAt(point).IsNull());
    EXPECT_TRUE(triangulator->m_patches.empty());
}

// Chunks

namespace
{

// The labelling as first described: labels rewritten in every node at each
// contact, the survivor's place in the label list giving its number.
std::vector<float> ReferenceLabels(const std::vector<float>& heights, int nx, int ny, int& count)
{
    // A marker of -1 means no label yet, and nodes without material keep it to the end.
    std::vector<float> marker(heights.size(), -1.0f);
    std::vector<float> labels;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
        {
            const int i = x + y * nx;
            if (!(heights[i] > 0.0f))
                continue;
            if (marker[i] < 0.0f)
            {
                // The list stays in ascending order, so its last entry plus 1 is free. If the last
                // label was merged away its number is used again, which does no harm because no
                // node carries it any more.
                marker[i] = labels.empty() ? 1.0f : labels.back() + 1.0f;
                labels.push_back(marker[i]);
            }
            const float a = marker[i];
            // Looking right and down is enough: contacts to the left and above were handled when
            // the scan stood on those nodes.
            const int neighbours[2] = {x + 1 < nx ? i + 1 : -1, y + 1 < ny ? i + nx : -1};
            for (int n : neighbours)
            {
                if (n < 0 || !(heights[n] > 0.0f))
                    continue;
                const float b = marker[n];
                if (b != -1.0f && b != a)
                {
                    // The label of the current node survives, not the smaller one, and the final
                    // numbering depends on that. In the two-island test the upper right part first
                    // gets 2; at node (2, 1), which carries 1, it is met on the right, so its
                    // nodes turn to 1 and label 2 is dropped. The next island then gets 2.
                    for (float& m : marker)
                        if (m == b)
                            m = a;
                    labels.erase(std::find(labels.begin(), labels.end(), b));
                }
                marker[n] = a;
            }
        }
    // Merging leaves gaps, so the place in the list becomes the final number: labels 1 and 3 end
    // up as 1 and 2.
    std::map<float, float> number;
    for (size_t i = 0; i < labels.size(); ++i)
        number[labels[i]] = static_cast<float>(i + 1);
    for (float& m : marker)
        if (m > 0.0f)
            m = number[m];
    count = static_cast<int>(labels.size());
    return marker;
}

// Components by flood fill: nodes of one component share an id.
std::vector<int> FloodFill(const std::vector<float>& heights, int nx, int ny, int& count)
{
    // Works on a different principle from the labelling, so a shared mistake is unlikely. Its ids
    // follow the order in which components are found and need not equal the labels.
    std::vector<int> id(heights.size(), -1);
    count = 0;
    for (int start = 0; start < nx * ny; ++start)
    {
        if (!(heights[start] > 0.0f) || id[start] >= 0)
            continue;
        std::vector<int> stack = {start};
        id[start] = count;
        while (!stack.empty())
        {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % nx;
            const int y = i / nx;
            // Four neighbours and no diagonals, the same idea of contact as in the labelling.
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next)
            {
                if (n[0] < 0 || n[0] >= nx || n[1] < 0 || n[1] >= ny)
                    continue;
                const int j = n[0] + n[1] * nx;
                if (heights[j] > 0.0f && id[j] < 0)
                {
                    // The id is set when a node is pushed and not when it is popped, so no node
                    // gets onto the stack twice.
                    id[j] = count;
                    stack.push_back(j);
                }
            }
        }
        ++count;
    }
    return id;
}

// Changes the heights and nothing else. Markers of an earlier labelling stay in the nodes, so
// LabelChunks has to run again before anything that goes by chunk number. A size mismatch returns
// from this helper but not from the calling test.
void SetHeights(qvvFieldWorkpiece& workpiece, const std::vector<float>& heights)
{
    Nodes& nodes = workpiece.GetGrid().GetElements();
    ASSERT_EQ(nodes.size(), heights.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].m_height = heights[i];
}

std::vector<float> Markers(const qvvFieldWorkpiece& workpiece)
{
    std::vector<float> markers;
    for (const qvvSurfaceElement& node : workpiece.GetGrid().GetElements())
        markers.push_back(node.m_data.m_marker);
    return markers;
}

} // namespace

TEST(FieldWorkpieceChunks, TwoIslandsAndADiagonalContact)
{
    qvvFieldWorkpiece workpiece;
    // 5 x 4 nodes.
    SetBoxStock(workpiece, qvvPoint3f(0, 0, 0), qvvPoint3f(4, 3, 1), 1.0f);
    // Rows 0 and 1 one island, row 2 no material, row 3 two more islands.
    const std::vector<float> heights = {1, 1, 0, 1, 1, //
                                        1, 1, 1, 1, 0, //
                                        0, 0, 0, 0, 0, //
                                        2, 2, 0, 0, 2};
    SetHeights(workpiece, heights);
    // The two raised parts of row 0 are joined through row 1, so they count as one chunk. The two
    // parts of row 3 remain separate.
    EXPECT_EQ(3, workpiece.LabelChunks());
    const std::vector<float> expected = {1,  1,  -1, 1,  1,  //
                                         1,  1,  1,  1,  -1, //
                                         -1, -1, -1, -1, -1, //
                                         2,  2,  -1, -1, 3};
    EXPECT_EQ(expected, Markers(workpiece));

    // Diagonal neighbours only: four chunks.
    SetHeights(workpiece, {1, 0, 1, 0, 1, //
                           0, 1, 0, 1, 0, //
                           0, 0, 0, 0, 0, //
                           0, 0, 0, 0, 0});
    // Three nodes in row 0 and two in row 1 have material and none of them share a side, so there
    // are five labels.
    EXPECT_EQ(5, workpiece.LabelChunks());

    // Keeping chunk 2 clears the others and every node without material.
    SetHeights(workpiece, heights);
    ASSERT_EQ(3, workpiece.LabelChunks());
    // All nodes but the two kept ones are counted: 9 with material in other chunks and 9 that had
    // none, 18 of 20.
    EXPECT_EQ(18u, workpiece.DeleteOrKeepChunkElements(2, true));
    for (size_t i = 0; i < heights.size(); ++i)
    {
        // Nodes 15 and 16 are (0, 3) and (1, 3): row 3 times 5 columns, plus x.
        const bool kept = i == 15 || i == 16;
        EXPECT_EQ(kept ? 2.0f : 0.0f, workpiece.GetGrid().GetElements()[i].m_height) << i;
        EXPECT_EQ(kept ? 2.0f : -1.0f, workpiece.GetGrid().GetElements()[i].m_data.m_marker) << i;
    }
    // Deleting chunk 2 clears its two nodes only.
    SetHeights(workpiece, heights);
    ASSERT_EQ(3, workpiece.LabelChunks());
    // When deleting, nodes outside the chunk are neither changed nor counted. Node 19 belongs to
    // chunk 3 and keeps its height.
    EXPECT_EQ(2u, workpiece.DeleteOrKeepChunkElements(2, false));
    EXPECT_EQ(0.0f, workpiece.GetGrid().GetElements()[15].m_height);
    EXPECT_EQ(2.0f, workpiece.GetGrid().GetElements()[19].m_height);
}

TEST(FieldWorkpieceChunks, LabelsAgreeWithFloodFillAndTheFirstNumbering)
{
    // The fixed seed makes the grids repeat from run to run, so a failing round can be found again
    // by its trace.
    std::mt19937 random(7);
    struct Case
    {
        float sizeX;
        float sizeY;
        double density;
    };
    // Two of the cases are long and narrow, once in each direction, to expose any mix-up of the x
    // and y counts.
    const Case cases[] = {{9, 9, 0.3}, {9, 9, 0.55}, {30, 7, 0.5}, {7, 30, 0.6}, {40, 40, 0.45}};
    for (const Case& c : cases)
    {
        qvvFieldWorkpiece workpiece;
        SetBoxStock(workpiece, qvvPoint3f(0, 0, 0), qvvPoint3f(c.sizeX, c.sizeY, 1), 1.0f);
        const int nx = workpiece.GetXScaling().m_count;
        const int ny = workpiece.GetYScaling().m_count;
        std::bernoulli_distribution material(c.density);
        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE(testing::Message() << nx << "x" << ny << " round " << round);
            std::vector<float> heights(static_cast<size_t>(nx * ny));
            // Empty nodes are 0 in odd rounds and the -2147483648 of uncovered nodes in even ones,
            // since the labelling has to take both as no material.
            for (float& h : heights)
                h = material(random) ? 1.0f : (round % 2 ? 0.0f : -2147483648.0f);
            SetHeights(workpiece, heights);
            const int count = workpiece.LabelChunks();
            const std::vector<float> markers = Markers(workpiece);

            int components = 0;
            const std::vector<int> ids = FloodFill(heights, nx, ny, components);
            ASSERT_EQ(components, count);
            // One label per component and one component per label.
            std::map<int, float> labelOf;
            std::map<float, int> componentOf;
            for (size_t i = 0; i < heights.size(); ++i)
            {
                if (ids[i] < 0)
                {
                    ASSERT_EQ(-1.0f, markers[i]);
                    continue;
                }
                ASSERT_GE(markers[i], 1.0f);
                ASSERT_LE(markers[i], static_cast<float>(count));
                // emplace keeps the first pair stored under a key and returns it, so the next line
                // compares with the label first seen for this component. The second map does the
                // same the other way round; together they rule out split as well as merged
                // components.
                const auto label = labelOf.emplace(ids[i], markers[i]).first;
                ASSERT_EQ(label->second, markers[i]);
                const auto component = componentOf.emplace(markers[i], ids[i]).first;
                ASSERT_EQ(component->second, ids[i]);
            }

            int referenceCount = 0;
            // This call also fills referenceCount, so it has to come before the check that reads
            // it. The flood fill proves the grouping; this comparison fixes the numbering too.
            ASSERT_EQ(ReferenceLabels(heights, nx, ny, referenceCount), markers);
            ASSERT_EQ(referenceCount, count);
        }
    }
}

TEST(FieldWorkpieceChunks, AnEmptyGridHasNoChunks)
{
    qvvFieldWorkpiece workpiece;
    // A workpiece without a set-up answers 0 here and does not throw, unlike the calls in
    // RefusesWhatNeedsASetUp.
    EXPECT_EQ(0, workpiece.LabelChunks());
}

// Node values

TEST(FieldWorkpieceValues, DeviationExtentCountsSetMarkersBelowTheSize)
{
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, qvvPoint3f(0, 0, 0), qvvPoint3f(3, 3, 5), 1.0f);
    // Both start at 9 so that a call that left them alone would show. A fresh stock has to report
    // 0 for both.
    float low = 9, high = 9;
    workpiece.GetDeviationExtent(low, high);
    EXPECT_EQ(0.0f, low);
    EXPECT_EQ(0.0f, high);

    Nodes& nodes = workpiece.GetGrid().GetElements();
    nodes[1].m_data.m_marker = -0.5f;
    nodes[6].m_data.m_marker = 0.25f;
    nodes[7].m_data.m_marker = 2.0f;
    // At or above the size z a marker is no deviation.
    nodes[8].m_data.m_marker = 5.0f;
    // The marker 5 of node 8 equals the z size, so it is left out and the high end comes from node
    // 7.
    workpiece.GetDeviationExtent(low, high);
    EXPECT_EQ(-0.5f, low);
    EXPECT_EQ(2.0f, high);

    // The value ends up in the markers. ResetSurfaceMoves has to leave those at 3.5 and put
    // m_value back to -1, also in node 0, where 4 was set in between.
    workpiece.SetAllNailValues(3.5f);
    nodes[0].m_data.m_value = 4.0f;
    workpiece.ResetSurfaceMoves();
    for (const qvvSurfaceElement& node : nodes)
    {
        EXPECT_EQ(3.5f, node.m_data.m_marker);
        EXPECT_EQ(-1.0f, node.m_data.m_value);
    }
}

TEST(FieldWorkpieceValues, MaxDistanceFromPlaneInsideTheContours)
{
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, qvvPoint3f(0, 0, 2), qvvPoint3f(4, 4, 12), 1.0f);
    // One node stands higher, one inside the contour but not beyond the
    // plane.
    workpiece.GetGrid().GetElement(1, 1).m_height = 11.0f;
    workpiece.GetGrid().GetElement(2, 2).m_height = 1.0f;
    // The plane z = 4; node tops on the side the direction points to count.
    const qvvPoint3f up(0, 0, 1);
    // Heights count from the base at z = 2, so the node of height 11 has its top at 13 and lies 13
    // - 4 = 9 from the plane, the largest distance inside the square.
    const qvvPoint3f planePoint(0, 0, 4);
    // The contour repeats its first point to close itself, and its sides run at half steps, so no
    // node lies on the border and the result does not depend on how border nodes are counted.
    qvvContours square = {{qvvPoint3f(0.5f, 0.5f, 4), qvvPoint3f(2.5f, 0.5f, 4),
                           qvvPoint3f(2.5f, 2.5f, 4), qvvPoint3f(0.5f, 2.5f, 4),
                           qvvPoint3f(0.5f, 0.5f, 4)}};
    // Nodes (1..2, 1..2) are inside: tops at 13, 12, 12 and 3.
    EXPECT_FLOAT_EQ(9.0f, workpiece.GetMaxDistanceFromPlane(planePoint, up, square));

    qvvContours far = {{qvvPoint3f(20, 20, 4), qvvPoint3f(21, 20, 4), qvvPoint3f(21, 21, 4),
                        qvvPoint3f(20, 20, 4)}};
    // With no node inside the contour the result is this large negative number, so callers have to
    // check for it before using it as a distance.
    EXPECT_EQ(-3e38f, workpiece.GetMaxDistanceFromPlane(planePoint, up, far));
}

// Stream

namespace
{

// Holds a workpiece with distinct values in its nodes, the bytes saved from it, and a target of
// another size to load into. The bytes are taken once in SetUp, so a test that compares them with
// m_saved must not change its nodes.
class FieldStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetBoxStock(m_saved, qvvPoint3f(-1, 2, 3), qvvPoint3f(4, 5, 7), 0.5f);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> any(-10.0f, 10.0f);
        for (qvvSurfaceElement& node : m_saved.GetGrid().GetElements())
        {
            node.m_height = any(random);
            node.m_data.m_normalX = any(random);
            node.m_data.m_normalY = any(random);
            node.m_data.m_normalZ = any(random);
            node.m_data.m_value = any(random);
            node.m_data.m_marker = any(random);
            node.m_data.m_flag = static_cast<uint8_t>(random());
            // Pending state and id are not part of the stream. Both are set away from the values
            // expected after a load, so a load that brought them along would be noticed.
            node.m_data.m_pending =
                qvvHeightFieldGrid::DefaultElement().m_data.m_pending == 0 ? 1 : 0;
            node.m_id = 99;
        }
        m_bytes = Save(m_saved);

        // The target: another stock with cuts of its own.
        SetBoxStock(m_target, qvvPoint3f(0, 0, 0), qvvPoint3f(3, 3, 1), 1.0f);
        m_target.GetGrid().GetElement(1, 1).m_height = 0.25f;
    }

    // A snapshot for finding out whether a refused load changed anything. Heights and markers are
    // kept as bits, so the comparison of the nodes is exact.
    struct State
    {
        std::vector<uint32_t> nodes;
        float precision;
        std::vector<float> box;
        int32_t countX;
        int32_t countY;
        float volume;
    };

    // Takes height and marker from the nodes, not their other fields. They are copied before the
    // volume is asked for, so a volume query that altered the nodes would show up in the next
    // snapshot.
    static State StateOf(qvvFieldWorkpiece& workpiece)
    {
        State state;
        for (const qvvSurfaceElement& node : workpiece.GetGrid().GetElements())
        {
            state.nodes.push_back(BitsOf(node.m_height));
            state.nodes.push_back(BitsOf(node.m_data.m_marker));
        }
        state.precision = workpiece.GetRequestedPrecision();
        for (int i = 0; i < 3; ++i)
        {
            state.box.push_back(workpiece.GetSize()[i]);
            state.box.push_back(workpiece.GetOrigin()[i]);
        }
        state.countX = workpiece.GetXScaling().m_count;
        state.countY = workpiece.GetYScaling().m_count;
        state.volume = workpiece.GetVolume();
        return state;
    }

    static void ExpectSame(const State& a, const State& b)
    {
        EXPECT_EQ(a.nodes, b.nodes);
        EXPECT_EQ(a.precision, b.precision);
        EXPECT_EQ(a.box, b.box);
        EXPECT_EQ(a.countX, b.countX);
        EXPECT_EQ(a.countY, b.countY);
        EXPECT_EQ(a.volume, b.volume);
    }

    qvvFieldWorkpiece m_saved;
    qvvFieldWorkpiece m_target;
    std::string m_bytes;
};

} // namespace

TEST_F(FieldStream, HasTheHeaderTheBoxAndOneRecordPerNode)
{
    const size_t nodes = m_saved.GetGrid().GetElements().size();
    ASSERT_EQ(11u * 7u, nodes);
    // The equality also shows that nothing follows the last record.
    ASSERT_EQ(kRecordsAt + nodes * kRecordBytes, m_bytes.size());
    // The length is given because the text contains zero bytes, at which a string built from the
    // bare literal would end.
    EXPECT_EQ(std::string("\x19\0\0\0Verifier field-workpiece ", 29),
              m_bytes.substr(kFileHeader, 29));
    // The low corner, the high corner, the precision, then size and origin. The size is the
    // difference of the corners: 4 - (-1) = 5, 5 - 2 = 3 and 7 - 3 = 4.
    const float fields[13] = {-1, 2, 3, 4, 5, 7, 0.5f, 5, 3, 4, -1, 2, 3};
    for (int i = 0; i < 13; ++i)
    {
        float value = 0;
        // The value is copied out because its place in the buffer need not be aligned for a float.
        std::memcpy(&value, m_bytes.data() + kFileHeader + kHeaderText + 4 * i, 4);
        EXPECT_EQ(fields[i], value) << i;
    }
    uint32_t count = 0;
    std::memcpy(&count, m_bytes.data() + kCountAt, 4);
    EXPECT_EQ(nodes, count);

    // A record: height, normal, value, the flag byte, then the marker.
    const qvvSurfaceElement& node = m_saved.GetGrid().GetElements()[1];
    const char* record = m_bytes.data() + kRecordsAt + kRecordBytes;
    const float expected[5] = {node.m_height, node.m_data.m_normalX, node.m_data.m_normalY,
                               node.m_data.m_normalZ, node.m_data.m_value};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, std::memcmp(record + 4 * i, &expected[i], 4)) << i;
    // The flag byte follows five floats, at 20, and pushes the marker to the odd offset 21.
    EXPECT_EQ(static_cast<char>(node.m_data.m_flag), record[20]);
    EXPECT_EQ(0, std::memcmp(record + 21, &node.m_data.m_marker, 4));
}

TEST_F(FieldStream, RoundTripIsBitExact)
{
    // The target has 4 x 4 nodes before the load and must take on the 11 x 7 of the stream, not
    // just new node values.
    Load(m_target, m_bytes);
    const Nodes& saved = m_saved.GetGrid().GetElements();
    const Nodes& loaded = m_target.GetGrid().GetElements();
    ASSERT_EQ(saved.size(), loaded.size());
    for (size_t i = 0; i < saved.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(BitsOf(saved[i].m_height), BitsOf(loaded[i].m_height));
        EXPECT_EQ(BitsOf(saved[i].m_data.m_normalX), BitsOf(loaded[i].m_data.m_normalX));
        EXPECT_EQ(BitsOf(saved[i].m_data.m_normalY), BitsOf(loaded[i].m_data.m_normalY));
        EXPECT_EQ(BitsOf(saved[i].m_data.m_normalZ), BitsOf(loaded[i].m_data.m_normalZ));
        EXPECT_EQ(BitsOf(saved[i].m_data.m_value), BitsOf(loaded[i].m_data.m_value));
        EXPECT_EQ(BitsOf(saved[i].m_data.m_marker), BitsOf(loaded[i].m_data.m_marker));
        EXPECT_EQ(saved[i].m_data.m_flag, loaded[i].m_data.m_flag);
        // Not saved: the grid's defaults.
        EXPECT_EQ(qvvHeightFieldGrid::DefaultElement().m_data.m_pending,
                  loaded[i].m_data.m_pending);
        EXPECT_EQ(-1, loaded[i].m_id);
    }
    EXPECT_EQ(0.5f, m_target.GetRequestedPrecision());
    EXPECT_EQ(11, m_target.GetXScaling().m_count);
    EXPECT_EQ(-1.0f, m_target.GetOrigin()[0]);
    EXPECT_TRUE(m_target.IsInitialized());
    EXPECT_TRUE(m_target.HasRenderData(nullptr));
    // Saving the loaded field again covers the whole stream at once, including box and header
    // fields that are not compared one by one above.
    EXPECT_EQ(m_bytes, Save(m_target));
}

TEST_F(FieldStream, ALoadedFieldKeepsItsCutsThroughVolumeQueries)
{
    qvvFieldWorkpiece stock;
    SetBoxStock(stock, qvvPoint3f(0, 0, 0), qvvPoint3f(4, 4, 2), 1.0f);
    stock.GetGrid().GetElement(2, 2).m_height = 0.5f;
    stock.GetGrid().GetElement(3, 1).m_height = 0.0f;
    const std::string bytes = Save(stock);

    // The target's own geometry is another box: a volume query that rebuilt
    // it would lose the loaded cuts.
    Load(m_target, bytes);
    // The full box holds 4 * 4 * 2 = 32. Both changed nodes are inner ones of weight 1 and lose
    // 1.5 and 2, so 28.5 is expected.
    const double expected = TrapezoidVolume(stock);
    EXPECT_NEAR(expected, m_target.GetVolume(), 1e-4);
    EXPECT_NEAR(expected, m_target.ComputeVolume(), 1e-4);
    EXPECT_EQ(0.5f, m_target.GetGrid().GetElement(2, 2).m_height);
    EXPECT_EQ(0.0f, m_target.GetGrid().GetElement(3, 1).m_height);
}

TEST_F(FieldStream, RefusedStreamsLeaveTheFieldAsItWas)
{
    const State before = StateOf(m_target);
    const size_t nodes = m_saved.GetGrid().GetElements().size();
    struct Case
    {
        const char* name;
        std::function<void(std::string&)> damage;
        std::string text;
        uint32_t code;
    };
    // Content that does not fit is refused with code 0 and a fixed text. Input that ends too early
    // gives code 2018, and its text is left open by an empty string. The last case ends two bytes
    // into the precision, before the box fields are complete.
    const Case cases[] = {
        {"count 0", [](std::string& b) { PutU32(b, kCountAt, 0); }, "Load File corrupt.", 0},
        {"count one less", [&](std::string& b) { PutU32(b, kCountAt, nodes - 1); },
         "Cannot deserialize FieldWorkpiece: Different nailcount.", 0},
        {"count one more", [&](std::string& b) { PutU32(b, kCountAt, nodes + 1); },
         "Cannot deserialize FieldWorkpiece: Different nailcount.", 0},
        {"wrong header", [](std::string& b) { b[kFileHeader + 4] = 'v'; },
         "qvvFieldWorkpiece::Deserialize found wrong static header", 0},
        {"last record short", [](std::string& b) { b.resize(b.size() - 1); }, "", 2018},
        {"records missing", [](std::string& b) { b.resize(kRecordsAt + 3 * kRecordBytes); }, "",
         2018},
        {"cut in the box", [](std::string& b) { b.resize(kPrecisionAt + 2); }, "", 2018},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = m_bytes;
        c.damage(bytes);
        // Preset to a value that no case expects, so a load that went through without an error
        // fails the check on the code as well.
        uint32_t code = 99;
        const std::string text = ErrorText([&] { Load(m_target, bytes); }, &code);
        if (!c.text.empty())
            EXPECT_EQ(c.text, text);
        else
            EXPECT_NE("(no error)", text);
        EXPECT_EQ(c.code, code);
        // All cases load into the same target, so the stream has to be checked in full before any
        // of the field is replaced. A partial load would show here and in the cases after it.
        ExpectSame(before, StateOf(m_target));
    }

    // Precisions and sizes no grid can be built from.
    const float bad[] = {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 1e-30f};
    // The value 1e-30 is positive and finite, but a side of 5 would need 5e30 steps, far beyond a
    // 32-bit node count. The messages are not fixed, just the refusal and the unchanged field.
    for (float precision : bad)
    {
        SCOPED_TRACE(precision);
        std::string bytes = m_bytes;
        PutFloat(bytes, kPrecisionAt, precision);
        EXPECT_NE("(no error)", ErrorText([&] { Load(m_target, bytes); }));
        ExpectSame(before, StateOf(m_target));
    }
    std::string huge = m_bytes;
    // The float after the precision is the x size. At 3e38 it is still finite, but divided by the
    // precision 0.5 it no longer fits into a float.
    PutFloat(huge, kPrecisionAt + 4, 3e38f);
    EXPECT_NE("(no error)", ErrorText([&] { Load(m_target, huge); }));
    ExpectSame(before, StateOf(m_target));
}

// Rasterisation

TEST(FieldRasterisation, BoxStocksFillEveryNode)
{
    qvvFieldWorkpiece box;
    SetBoxStock(box, qvvPoint3f(1, 1, 1), qvvPoint3f(6, 4, 3.5f), 0.5f);
    // Heights are measured from the base, so the top at 3.5 over a base of 1 gives 2.5.
    for (const qvvSurfaceElement& node : box.GetGrid().GetElements())
        ASSERT_EQ(2.5f, node.m_height);
    EXPECT_NEAR(5.0 * 3.0 * 2.5, box.GetVolume(), 1e-4);
    for (const qvvOpenGLRenderSubVolume& block : *box.GetSubVolumeList())
        EXPECT_EQ(1, block.m_untouched);
    EXPECT_TRUE(box.GetHeightRasterizer()->GetBorderBoxes()->empty());

    // A mesh of the box corners is filled as a box; the log line only with
    // debug output on.
    const std::vector<qvvPoint3f> corners = BoxCorners(qvvPoint3f(1, 1, 1), qvvPoint3f(6, 4, 3.5f));
    for (bool debug : {false, true})
    {
        SCOPED_TRACE(debug);
        // The settings hold for one pass of the loop and are in place before the mesh is set. The
        // pass without debug output expects the same heights and no such line.
        std::unique_ptr<qvvtest::ScopedDebugSettings> settings(
            debug ? new qvvtest::ScopedDebugSettings("[DebugEngine]\nShowDebugMessages=1\n")
                  : nullptr);
        qvvtest::DebugCapture capture;
        qvvFieldWorkpiece mesh;
        SetMeshStock(mesh, MakeMesh(corners, kBoxTriangles), 0.5f);
        EXPECT_EQ(Heights(box), Heights(mesh));
        EXPECT_EQ(debug, HasLineWith(capture.Lines(), "Box assumed !!"));
    }
}

TEST(FieldRasterisation, CylinderStocksMatchTheirClosedForms)
{
    struct Case
    {
        const char* name;
        qvvPoint3f axis;
        double volume;
    };
    // A horizontal cylinder has material from its upper half down to the box floor, since a node
    // knows one height and cannot show the hollow below the circle. Its cross-section is 2r * r
    // plus half a disc: 32 + 25.1 = 57.1, times 6 about 343. Upright the volume is about 302.
    const float r = 4.0f;
    const float length = 6.0f;
    // Vertical: a disc of material; horizontal: the material below the
    // circle's upper half reaches the box floor.
    const Case cases[] = {
        {"vertical", qvvPoint3f(0, 0, 1), kPi * r * r * length},
        {"along x", qvvPoint3f(1, 0, 0), length * (2.0 * r * r + kPi * r * r / 2.0)},
        {"along y", qvvPoint3f(0, 1, 0), length * (2.0 * r * r + kPi * r * r / 2.0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts high enough for the first precision to pass. After that, each finer grid has to
        // come closer than the one before.
        double previous = 1e30;
        for (float precision : {0.4f, 0.2f, 0.1f})
        {
            SCOPED_TRACE(precision);
            qvvGeometry geometry;
            geometry.SetCylinder(length, r, qvvPoint3f(10, 20, 30), c.axis);
            qvvFieldWorkpiece workpiece;
            workpiece.SetPrecision(precision);
            workpiece.SetGeometry(geometry);
            // The bound below is 24 times the precision: 9.6 at 0.4 and 2.4 at 0.1.
            const double error = std::fabs(workpiece.GetVolume() - c.volume);
            // The rim is sampled once per step: well within a strip of a
            // fraction of a step around it.
            EXPECT_LT(error, r * length * precision);
            EXPECT_LT(error, previous);
            previous = error;
            EXPECT_NEAR(TrapezoidVolume(workpiece), workpiece.GetVolume(), 1e-3 * c.volume);
        }
    }

    // Nodes whose line misses the vertical cylinder keep no material; those
    // inside carry the cap.
    qvvGeometry geometry;
    geometry.SetCylinder(length, r, qvvPoint3f(0, 0, 0), qvvPoint3f(0, 0, 1));
    qvvFieldWorkpiece workpiece;
    workpiece.SetPrecision(1.0f);
    workpiece.SetGeometry(geometry);
    // Radius 4 at precision 1 puts the axis on node (4, 4), and the corner node lies 5.7 away from
    // it, outside the disc. Such a node gets height 0, while nodes that no face of a mesh stock
    // covers keep -2147483648.
    EXPECT_EQ(0.0f, workpiece.GetGrid().GetElement(0, 0).m_height);
    EXPECT_EQ(length, workpiece.GetGrid().GetElement(4, 4).m_height);
    EXPECT_EQ(-1.0f, workpiece.GetGrid().GetElement(4, 4).m_data.m_value);
}

TEST(FieldRasterisation, MeshStocksConvergeToTheirVolume)
{
    const float a = 10.0f;
    const float h = 6.0f;
    // A third of base times height: 10 * 10 * 6 / 3 = 200.
    const double exact = a * a * h / 3.0;
    double previous = 1e30;
    for (float precision : {1.0f, 0.5f, 0.25f, 0.125f})
    {
        SCOPED_TRACE(precision);
        qvvFieldWorkpiece workpiece;
        SetMeshStock(workpiece, MakeMesh(PyramidPoints(a, h), kPyramidTriangles), precision);
        // The bound below is 3 times the precision squared, from 3 at precision 1 down to about
        // 0.05 at 0.125.
        const double error = std::fabs(workpiece.GetVolume() - exact);
        // Second order: the kinks along the edges are met by whole cells.
        EXPECT_LT(error, 0.05 * a * h * precision * precision);
        EXPECT_LT(error, previous);
        previous = error;
        // The apex node lies on the tip.
        const int32_t middle = (workpiece.GetXScaling().m_count - 1) / 2;
        // The side of 10 gives 10, 20, 40 and 80 steps, all even, so the middle node lies exactly
        // at (5, 5). With an odd number of steps the tip would fall between nodes and this check
        // would fail.
        EXPECT_NEAR(h, workpiece.GetGrid().GetElement(middle, middle).m_height, 1e-4);
        // Raised faces point up.
        EXPECT_GT(workpiece.GetGrid().GetElement(middle / 2, middle).m_data.m_normalZ, 0.0f);
    }
}

TEST(FieldRasterisation, VerticalFacesAloneLeaveTheDefaults)
{
    // Four walls of a box without top or bottom.
    const std::vector<Corners> walls(kBoxTriangles.begin() + 4, kBoxTriangles.end());
    // All eight box corners are present, yet the nodes stay unset, so corner points alone do not
    // lead to the box filling seen in BoxStocksFillEveryNode.
    qvvFieldWorkpiece workpiece;
    SetMeshStock(workpiece, MakeMesh(BoxCorners(qvvPoint3f(0, 0, 0), qvvPoint3f(4, 3, 2)), walls),
                 1.0f);
    for (const qvvSurfaceElement& node : workpiece.GetGrid().GetElements())
        ASSERT_EQ(-2147483648.0f, node.m_height);
    // The unset nodes have to count as empty. Their large negative heights must not get into the
    // sum.
    EXPECT_EQ(0.0f, workpiece.GetVolume());
}

TEST(FieldRasterisation, AStockTriangleTheRasterizerCannotTakeIsSkipped)
{
    const std::vector<qvvPoint3f> points = PyramidPoints(10, 6);
    qvvFieldWorkpiece plain;
    SetMeshStock(plain, MakeMesh(points, kPyramidTriangles), 0.5f);

    // The same pyramid with a first face of no usable normal: without the
    // skip the fill would stop there and leave every node unset.
    std::vector<Corners> triangles = kPyramidTriangles;
    // Normals are computed for the six good faces first. Each extra face then goes to the front
    // together with its normal, which keeps the two lists paired: face 0 has the zero normal and
    // face 1 the one that is not a number.
    std::vector<qvvPoint3f> normals = OutwardNormals(points, triangles);
    triangles.insert(triangles.begin(), Corners{0, 1, 4});
    normals.insert(normals.begin(), qvvPoint3f(std::nanf(""), 0, 1));
    triangles.insert(triangles.begin(), Corners{1, 2, 4});
    normals.insert(normals.begin(), qvvPoint3f(0, 0, 0));
    qvvFieldWorkpiece damaged;
    SetMeshStock(damaged, MakeMesh(points, triangles, normals), 0.5f);
    // The added faces repeat two sides that are still in the list with proper normals, so skipping
    // them loses no surface and the heights have to match exactly.
    EXPECT_EQ(Heights(plain), Heights(damaged));
}

namespace
{

// A 10 x 10 x 10 box stock at precision 1.
class FieldCuts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetBoxStock(m_workpiece, qvvPoint3f(0, 0, 0), qvvPoint3f(10, 10, 10), 1.0f);
    }

    // Gives a closed box with outward normals. Its bottom face looks down, which is the normal
    // that CutWithMesh leaves in the lowered nodes.
    static misc::qvAutoPointer<qvvVertexDataMesh> Box(const qvvPoint3f& lo, const qvvPoint3f& hi)
    {
        return MakeVertexMesh(BoxCorners(lo, hi), kBoxTriangles);
    }

    qvvFieldWorkpiece m_workpiece;
};

} // namespace

TEST_F(FieldCuts, CutWithMeshLowersTheNodesUnderIt)
{
    EXPECT_NEAR(1000.0, m_workpiece.ComputeVolume(), 1e-3);
    std::vector<int32_t> lists;
    // The blocks are requested and their marks released before the cut, so render data found
    // afterwards can only come from the cut.
    m_workpiece.GetRenderSubVolumes();
    m_workpiece.ReleaseDisplayLists(lists);

    EXPECT_TRUE(m_workpiece.CutWithMesh(Box(qvvPoint3f(2, 2, 6), qvvPoint3f(5, 5, 12))));
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 10; ++x)
        {
            // Nodes on the border of the mesh count as under it, so columns and rows 2 to 5 make 4
            // x 4 = 16 nodes.
            const bool under = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            const qvvSurfaceElement& node = m_workpiece.GetGrid().GetElement(x, y);
            ASSERT_EQ(under ? 6.0f : 10.0f, node.m_height) << x << " " << y;
            if (under)
            {
                EXPECT_EQ(-1.0f, node.m_data.m_normalZ);
                EXPECT_EQ(-2147483648.0f, node.m_data.m_marker);
            }
        }
    // The changes are marked at once, and the volume follows them.
    EXPECT_TRUE(m_workpiece.HasRenderData(nullptr));
    // CutWithMesh passes its changes on by itself. CutWithUpperFaces leaves them in this list
    // until a flush.
    EXPECT_TRUE(m_workpiece.GetHeightRasterizer()->GetBorderBoxes()->empty());
    EXPECT_NEAR(TrapezoidVolume(m_workpiece), m_workpiece.ComputeVolume(), 1e-3);
    // The 16 inner nodes each drop from 10 to 6 and stand for an area of 1, so 64 goes and 936
    // remains.
    EXPECT_NEAR(1000.0 - 16 * 4, m_workpiece.GetVolume(), 1e-3);

    // Nothing left to lower: no node drops again.
    EXPECT_FALSE(m_workpiece.CutWithMesh(Box(qvvPoint3f(2, 2, 6), qvvPoint3f(5, 5, 12))));
}

TEST_F(FieldCuts, PenetrationTestsWriteNothing)
{
    const std::vector<float> before = Heights(m_workpiece);
    struct Case
    {
        float bottom;
        float tolerance;
        bool penetrates;
    };
    // The stock ends at z = 10. A mesh that just touches it does not penetrate, and one that
    // reaches 0.2 deep is still within a tolerance of 0.5, while 0.5 deep at tolerance 0 or 7 deep
    // at 0.5 counts.
    const Case cases[] = {{11.0f, 0.0f, false},
                          {10.0f, 0.0f, false},
                          {9.5f, 0.0f, true},
                          {9.8f, 0.5f, false},
                          {3.0f, 0.5f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bottom);
        // The tolerance stays in the workpiece from one case to the next, so it is set afresh in
        // each.
        m_workpiece.SetTolerance(c.tolerance);
        EXPECT_EQ(c.penetrates, m_workpiece.TestMeshPenetration(
                                    Box(qvvPoint3f(1, 1, c.bottom), qvvPoint3f(4, 4, 15))));
        EXPECT_EQ(before, Heights(m_workpiece));
        // The dry run has to be off again after the test. Left on, it would keep later cuts on the
        // same workpiece from writing heights.
        EXPECT_FALSE(m_workpiece.GetHeightRasterizer()->IsDryRun());
    }
}

TEST_F(FieldCuts, UpperFacesLowerToTheTopOfTheMesh)
{
    m_workpiece.GetRenderSubVolumes();
    // The nodes come down to the top of the mesh at 8, not to its bottom at 3 as CutWithMesh would
    // take them.
    EXPECT_TRUE(m_workpiece.CutWithUpperFaces(Box(qvvPoint3f(2, 3, 3), qvvPoint3f(6, 5, 8))));
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 10; ++x)
        {
            const bool under = x >= 2 && x <= 6 && y >= 3 && y <= 5;
            ASSERT_EQ(under ? 8.0f : 10.0f, m_workpiece.GetGrid().GetElement(x, y).m_height)
                << x << " " << y;
        }
    // The changes wait in the rasterizer until they are flushed.
    ASSERT_FALSE(m_workpiece.GetHeightRasterizer()->GetBorderBoxes()->empty());
    // The reference points into the rasterizer's list, which the flush below empties, so it must
    // not be used after that.
    const qvvChangedBox& changed = m_workpiece.GetHeightRasterizer()->GetBorderBoxes()->front();
    EXPECT_EQ(2.0f, changed.m_x0);
    EXPECT_EQ(6.0f, changed.m_x1);
    m_workpiece.FlushRasterizerChanges();
    EXPECT_TRUE(m_workpiece.GetHeightRasterizer()->GetBorderBoxes()->empty());
    // The volume is compared after the flush, once the workpiece has been told of the changed
    // nodes: 5 x 3 nodes lowered by 2 leave 970.
    EXPECT_NEAR(TrapezoidVolume(m_workpiece), m_workpiece.ComputeVolume(), 1e-3);
}

// Cutting structures

TEST(FieldStructures, NailGroupsTellBoxesAboveTheMaterial)
{
    qvvFieldWorkpiece workpiece;
    SetBoxStock(workpiece, qvvPoint3f(0, 0, 100), qvvPoint3f(30, 30, 110), 1.0f);
    // Asks for three interleaved structures. Their nail groups are then active and those of the
    // single-core structure are off, which the mode flags below confirm.
    workpiece.SetInterleaving(FieldInterleaving(3, 0), true);
    ASSERT_EQ(3u, workpiece.GetIntersectionStructures().GetInterleaved().size());
    EXPECT_EQ(
        0,
        workpiece.GetIntersectionStructures().GetSingleCore()->GetNailGroupField().GetModeFlag());
    for (qvvIntersectionStructure* structure :
         workpiece.GetIntersectionStructures().GetInterleaved())
        EXPECT_EQ(1, structure->GetNailGroupField().GetModeFlag());

    // World heights: the material top is at 110.
    const qvvFloatBox above = WorldBox(2, 2, 8, 8);
    // The stock has its base at 100, so heights and world z differ by 100. A box starting at 111
    // clears the top at 110, one starting at 109 reaches 1 into the material. Comparing with bare
    // heights of 10 would call both of them clear.
    qvvFloatBox high = above;
    high.m_min.z = 111;
    high.m_max.z = 120;
    qvvFloatBox low = above;
    low.m_min.z = 109;
    low.m_max.z = 120;
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_TRUE(workpiece.TestBoxAgainstNailGroups(high, FieldInterleaving(3, k)));
        EXPECT_FALSE(workpiece.TestBoxAgainstNailGroups(low, FieldInterleaving(3, k)));
    }
    // Part 1 exists among the three structures, so it is the count of 4 that does not match and is
    // refused.
    EXPECT_EQ(
        "Interleaving does not match interleaved-intersection-structure. Could not get "
        "interleaved structure!",
        ErrorText([&] { workpiece.TestBoxAgainstNailGroups(high, FieldInterleaving(4, 1)); }));

    // Back to one thread: no interleaved structures, single-core groups on.
    workpiece.SetInterleaving(FieldInterleaving(1, 0), true);
    EXPECT_TRUE(workpiece.GetIntersectionStructures().GetInterleaved().empty());
    EXPECT_EQ(
        1,
        workpiece.GetIntersectionStructures().GetSingleCore()->GetNailGroupField().GetModeFlag());
    // The default interleaving leads to the single-core structure, the one left once the
    // interleaved ones are gone.
    EXPECT_TRUE(workpiece.TestBoxAgainstNailGroups(high, FieldInterleaving()));
    workpiece.SetSingleCore(false);
    EXPECT_EQ(
        0,
        workpiece.GetIntersectionStructures().GetSingleCore()->GetNailGroupField().GetModeFlag());
}

} // namespace test_height_field_stock
