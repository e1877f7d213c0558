/*
 * Tests the height-field grid's node storage and the triangle rasterizer that writes into it. The
 * expected values come from an independent oracle in double precision: InsideMargin decides
 * whether a node is covered and PlaneHeight gives the height it should get. Most rasterizer tests
 * share the RasterizerGrid fixture, where a triangle is sent either to the grid's elements or,
 * once SetDepthCallback is given a VisitRecorder, to a per-node visit counter. The callback stays
 * in force until it is reset to null, so a test that uses both targets has to switch between them.
 * Error cases check the exact message and then that the grid, the change range and the boxes are
 * as they were.
 */
#include "verifier/workpiece/qvvHeightFieldGrid.h"
#include "verifier/workpiece/qvvTriangleRasterizer.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "verifier/tests/qvvTestFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace test_height_rasterizer
{

namespace
{

using Verifier::qvvChangedBox;
using Verifier::qvvHeightFieldGrid;
using Verifier::qvvNailVector;
using Verifier::qvvSurfaceElement;
using Verifier::qvvTriangleRasterizer;
using Verifier::qvvVertexData;
typedef qvvTriangleRasterizer::Point Point;
typedef qvvHeightFieldGrid::Scaling Scaling;

// Negative counts and counts whose product is too large are expected to give this same text.
const char* const kNegativeText = "Cannot initialize height-field with negative element-number!";

using qvvtest::MakeScaling;

// Runs f and returns the message of the exception it throws. The fallback text equals no expected
// message, so a call that does not throw fails the caller's comparison and shows why. Exceptions
// not derived from qvException pass through and fail the test on their own.
template <class F> std::string ThrownText(F&& f)
{
    try
    {
        f();
    }
    catch (const misc::qvException& e)
    {
        return e.GetErrorMessage();
    }
    return "(nothing thrown)";
}

TEST(HeightFieldGrid, InitFillsDefaultNodesRowByRow)
{
    const qvvHeightFieldGrid empty;
    // A default-constructed grid has no nodes but steps of 1, not 0.
    EXPECT_TRUE(empty.GetElements().empty());
    EXPECT_EQ(0, empty.GetScalingX().m_count);
    EXPECT_EQ(1.0f, empty.GetScalingX().m_step);
    EXPECT_EQ(1.0f, empty.GetScalingY().m_step);
    EXPECT_EQ(0.0f, empty.GetBaseHeight());

    qvvHeightFieldGrid grid(MakeScaling(3, 0.5f, 1), MakeScaling(2, 0.25f, -1), 7.5f);
    ASSERT_EQ(6u, grid.GetElements().size());
    EXPECT_EQ(7.5f, grid.GetBaseHeight());
    for (const qvvSurfaceElement& e : grid.GetElements())
    {
        // This is exactly -2^31, a power of two that float holds without rounding, so exact
        // comparison is right here.
        EXPECT_EQ(-2147483648.0f, e.m_height);
        EXPECT_EQ(0.0f, e.m_data.m_normalX);
        EXPECT_EQ(0.0f, e.m_data.m_normalY);
        EXPECT_EQ(1.0f, e.m_data.m_normalZ);
        EXPECT_EQ(-1.0f, e.m_data.m_value);
        EXPECT_EQ(-2147483648.0f, e.m_data.m_marker);
        EXPECT_EQ(-1, e.m_id);
    }
    // Nodes are stored row by row at column + row * columns, so (2, 1) in a grid of 3 columns is
    // element 5, the last of the six.
    grid.GetElement(2, 1).m_height = 5;
    EXPECT_EQ(5.0f, grid.GetElements()[2 + 1 * 3].m_height);
}

TEST(HeightFieldGrid, BadCountsAreRefusedBeforeAnythingChanges)
{
    // In the last case 70000 * 70000 is 4,900,000,000, which wraps to 605,032,704 in 32 bits. A
    // check of the sign of a 32-bit product alone would let it through, as it would let (-2) *
    // (-3) = 6 through.
    const struct
    {
        const char* name;
        int32_t x;
        int32_t y;
    } cases[] = {
        {"negative x", -1, 5},
        {"negative y", 4, -3},
        // Two negative counts multiply to a positive one.
        {"both negative", -2, -3},
        // Wraps to a positive int32 product.
        {"beyond int32", 70000, 70000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a valid 2 by 3 grid with one marked node, so a refused Init that
        // had already touched a scaling or the storage would show up below.
        qvvHeightFieldGrid grid(MakeScaling(2, 1, 0), MakeScaling(3, 2, 0), 0);
        grid.GetElement(1, 2).m_height = 4;
        EXPECT_EQ(kNegativeText,
                  ThrownText([&] { grid.Init(MakeScaling(c.x, 1, 0), MakeScaling(c.y, 1, 0)); }));
        EXPECT_EQ(2, grid.GetScalingX().m_count);
        EXPECT_EQ(3, grid.GetScalingY().m_count);
        EXPECT_EQ(2.0f, grid.GetScalingY().m_step);
        ASSERT_EQ(6u, grid.GetElements().size());
        EXPECT_EQ(4.0f, grid.GetElement(1, 2).m_height);
    }
    // The constructor has to refuse a bad count with the same message as Init.
    EXPECT_EQ(kNegativeText,
              ThrownText(
                  [] { qvvHeightFieldGrid grid(MakeScaling(-1, 1, 0), MakeScaling(1, 1, 0), 0); }));
}

TEST(HeightFieldGrid, InitTakesTheFillElement)
{
    qvvHeightFieldGrid grid;
    qvvSurfaceElement fill = qvvHeightFieldGrid::DefaultElement();
    // Differs from the default element in one field, so the check below tells the passed fill from
    // the built-in one.
    fill.m_data.m_pending = 1;
    grid.Init(MakeScaling(4, 1, 0), MakeScaling(5, 1, 0), fill);
    ASSERT_EQ(20u, grid.GetElements().size());
    EXPECT_EQ(1, grid.GetElement(3, 4).m_data.m_pending);
    EXPECT_EQ(4, grid.GetScalingX().m_count);
}

// A grid of more than a few megabytes lives on large pages whose small pages
// were touched beforehand on all threads: every node must still hold the fill.
TEST(HeightFieldGrid, ALargeGridHoldsTheFillInEveryNodeOnAlignedStorage)
{
    qvvSurfaceElement fill = qvvHeightFieldGrid::DefaultElement();
    fill.m_height = 3.25f;
    fill.m_id = 17;
    qvvHeightFieldGrid grid;
    grid.Init(MakeScaling(700, 0.1f, 0), MakeScaling(500, 0.1f, 0), fill);
    const qvvNailVector& nodes = grid.GetElements();
    ASSERT_EQ(350000u, nodes.size());
    // Guards the premise of the test: if the grid fell below the allocator's threshold, the checks
    // below would no longer exercise the large-block path.
    ASSERT_GE(nodes.size() * sizeof(qvvSurfaceElement),
              Verifier::qvvLargeBlockAllocator<qvvSurfaceElement>::kLargeBlockBytes);
    // uintptr_t(2) << 20 is 2 MiB, so the address of the first node must be a multiple of that.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(nodes.data()) % (uintptr_t(2) << 20));
    // Bad nodes are counted and checked once, so a broken fill gives one failure instead of up to
    // 350000.
    size_t wrong = 0;
    for (const qvvSurfaceElement& e : nodes)
        wrong += (e.m_height != 3.25f || e.m_id != 17 || e.m_data.m_normalZ != 1.0f) ? 1 : 0;
    EXPECT_EQ(0u, wrong);
}

// Intervals are closed: 0..2 and 2..3 share only the point 2 and still overlap, and the single
// point 1..1 overlaps itself.
TEST(IntervalsOverlap, TouchingAndContainedIntervalsOverlap)
{
    const struct
    {
        float a, b, c, d;
        bool expected;
    } cases[] = {
        {0, 1, 2, 3, false}, {0, 2, 2, 3, true},     {0, 5, 2, 3, true},
        {2, 3, 0, 5, true},  {3, 4, 0, 2.9f, false}, {1, 1, 1, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        EXPECT_EQ(c.expected, Verifier::IntervalsOverlap(c.a, c.b, c.c, c.d));
        // Swapping the two intervals must not change the answer.
        EXPECT_EQ(c.expected, Verifier::IntervalsOverlap(c.c, c.d, c.a, c.b));
    }
}

// Records the nodes the rasterizer hands to a depth target.
class VisitRecorder : public Verifier::detail::qvvRasterizerDepth
{
public:
    // One counter per node, laid out row by row like the grid's elements, so an index into one
    // fits the other.
    VisitRecorder(int32_t nx, int32_t ny) : m_nx(nx), m_visits(static_cast<size_t>(nx) * ny, 0) {}

    // Accepts every position, so this target never turns a node away and the counts show what the
    // rasterizer itself chose.
    bool IsInsideGrid(int, int, int, int) const override { return true; }
    int AddDepth(float x, float y, float height, const qvvVertexData& data) override
    {
        const int column = static_cast<int>(x);
        const int row = static_cast<int>(y);
        // Node positions arrive as floats but must be whole numbers. The casts above would hide a
        // fraction, so it is checked here.
        EXPECT_EQ(x, static_cast<float>(column));
        EXPECT_EQ(y, static_cast<float>(row));
        // at() throws for an index past the last node, so a stray node fails the test instead of
        // writing outside the vector.
        ++m_visits.at(static_cast<size_t>(column + row * m_nx));
        m_lastHeight = height;
        m_lastData = data;
        return 1;
    }
    int SetMinDepth(int, int) override { return 1; }
    int SetMaxDepth(int, int) override { return 1; }

    int Visits(int column, int row) const
    {
        return m_visits[static_cast<size_t>(column + row * m_nx)];
    }
    int Total() const
    {
        int total = 0;
        for (int v : m_visits)
            total += v;
        return total;
    }
    // Resets the counters only; m_lastHeight and m_lastData keep the values of the last node
    // received.
    void Clear() { std::fill(m_visits.begin(), m_visits.end(), 0); }

    // Overwritten by each AddDepth call, so after a triangle it holds the height of the node
    // handed over last.
    float m_lastHeight = 0.0f;
    qvvVertexData m_lastData;

private:
    int32_t m_nx;
    std::vector<int> m_visits;
};

// The vertices may run clockwise or counter-clockwise; InsideMargin and PlaneHeight give the same
// result for both.
struct Triangle
{
    Point a, b, c;
};

// Signed perpendicular distance of (x, y) from the line a-b, positive on
// the left; the oracle's own point-in-triangle test.
double EdgeDistance(const Point& a, const Point& b, double x, double y)
{
    const double ex = static_cast<double>(b.x) - a.x;
    const double ey = static_cast<double>(b.y) - a.y;
    // Dividing by the edge length turns the cross product into a distance in world units, which is
    // what kEdgeMargin is compared with. The two points must differ in x or y, or the length is
    // zero.
    return (ex * (y - a.y) - ey * (x - a.x)) / std::sqrt(ex * ex + ey * ey);
}

// The smallest signed distance to the three edges: positive inside.
double InsideMargin(const Triangle& t, double x, double y)
{
    const double area =
        (static_cast<double>(t.b.x) - t.a.x) * (static_cast<double>(t.c.y) - t.a.y) -
        (static_cast<double>(t.c.x) - t.a.x) * (static_cast<double>(t.b.y) - t.a.y);
    // The area term is negative for a clockwise triangle, whose inner points lie to the right of
    // each edge. Flipping the sign makes the margin positive inside for both directions.
    const double sign = area > 0 ? 1.0 : -1.0;
    return std::min({sign * EdgeDistance(t.a, t.b, x, y), sign * EdgeDistance(t.b, t.c, x, y),
                     sign * EdgeDistance(t.c, t.a, x, y)});
}

// The plane through the three vertices at (x, y), by Cramer's rule.
double PlaneHeight(const Triangle& t, double x, double y)
{
    const double x1 = t.b.x - static_cast<double>(t.a.x), y1 = t.b.y - static_cast<double>(t.a.y),
                 z1 = t.b.z - static_cast<double>(t.a.z);
    const double x2 = t.c.x - static_cast<double>(t.a.x), y2 = t.c.y - static_cast<double>(t.a.y),
                 z2 = t.c.z - static_cast<double>(t.a.z);
    // Twice the signed area in the x-y plane. It must not be zero, so these helpers are only for
    // triangles that have an area.
    const double det = x1 * y2 - x2 * y1;
    const double u = ((x - t.a.x) * y2 - x2 * (y - t.a.y)) / det;
    const double v = (x1 * (y - t.a.y) - (x - t.a.x) * y1) / det;
    // u and v are the weights of b and c: at b they are 1 and 0, which gives a.z + z1 = b.z.
    return t.a.z + u * z1 + v * z2;
}

// A rasterizer over a grid whose nodes lie at origin + node * step, with
// steps that differ per axis, so the world-to-grid mapping is part of the
// proof.
class RasterizerGrid : public ::testing::Test
{
protected:
    static constexpr int32_t kNx = 23;
    static constexpr int32_t kNy = 17;
    static constexpr float kOriginX = -3.0f;
    static constexpr float kOriginY = 10.0f;
    // Both steps and both origins are exact in binary floating point, so node positions such as 10
    // + 1.25 * 3 = 13.75 carry no rounding into the oracle.
    static constexpr float kStepX = 0.5f;
    static constexpr float kStepY = 1.25f;
    // Nodes closer to an edge than this (world units) are not judged.
    static constexpr double kEdgeMargin = 0.01;

    // The far corner is the last node, not one step past it: 23 columns span 22 steps, so x ends
    // at -3 + 0.5 * 22 = 8, and y ends at 10 + 1.25 * 16 = 30.
    RasterizerGrid()
        : m_grid(MakeScaling(kNx, kStepX, kOriginX), MakeScaling(kNy, kStepY, kOriginY), 0),
          m_rasterizer(kNx, kNy, 50.0f, Point(kOriginX, kOriginY, 0),
                       Point(kOriginX + kStepX * (kNx - 1), kOriginY + kStepY * (kNy - 1), 50),
                       &m_grid.GetElements(), 0),
          m_recorder(kNx, kNy)
    {
    }

    double NodeX(int column) const { return kOriginX + static_cast<double>(kStepX) * column; }
    double NodeY(int row) const { return kOriginY + static_cast<double>(kStepY) * row; }

    void SetAllHeights(float height)
    {
        for (qvvSurfaceElement& e : m_grid.GetElements())
            e.m_height = height;
    }

    // Random triangles, some reaching past every border of the grid.
    std::vector<Triangle> RandomTriangles(int count, unsigned seed)
    {
        // A fixed seed gives the same triangles on every run of a given build, so a failure can be
        // repeated.
        std::mt19937 generator(seed);
        // Draws x from -6 to 11.5 while the nodes lie from -3 to 8, so vertices fall beyond the
        // left and right borders as well as inside. The y range does the same for the rows.
        std::uniform_real_distribution<float> x(kOriginX - 3, kOriginX + kStepX * kNx + 3);
        std::uniform_real_distribution<float> y(kOriginY - 4, kOriginY + kStepY * kNy + 4);
        std::uniform_real_distribution<float> z(0, 10);
        std::vector<Triangle> triangles;
        while (static_cast<int>(triangles.size()) < count)
        {
            Triangle t{Point(x(generator), y(generator), z(generator)),
                       Point(x(generator), y(generator), z(generator)),
                       Point(x(generator), y(generator), z(generator))};
            const double area = std::fabs((static_cast<double>(t.b.x) - t.a.x) * (t.c.y - t.a.y) -
                                          (static_cast<double>(t.c.x) - t.a.x) * (t.b.y - t.a.y));
            // The value is twice the area, so triangles of half a square unit or less are drawn
            // again. This keeps the oracle's divisions well away from zero.
            if (area > 1.0)
                triangles.push_back(t);
        }
        return triangles;
    }

    // Must be declared before m_rasterizer, which is given the address of this grid's element
    // vector while it is being constructed.
    qvvHeightFieldGrid m_grid;
    qvvTriangleRasterizer m_rasterizer;
    VisitRecorder m_recorder;
};

TEST_F(RasterizerGrid, CoveredNodesAreVisitedOnceAtThePlaneHeight)
{
    qvvVertexData data;
    data.m_value = 7;
    // The value must reach the nodes as given, while the marker must be replaced by -2^31; 3 makes
    // a copied marker visible.
    data.m_marker = 3;
    data.m_normalZ = -1;
    int judgedInside = 0;
    int judgedOutside = 0;
    for (const Triangle& t : RandomTriangles(60, 11))
    {
        SCOPED_TRACE(::testing::Message() << "(" << t.a.x << "," << t.a.y << ") (" << t.b.x << ","
                                          << t.b.y << ") (" << t.c.x << "," << t.c.y << ")");
        m_recorder.Clear();
        m_rasterizer.SetDepthCallback(&m_recorder);
        m_rasterizer.RasterizeTriangle(t.a, t.b, t.c, data);
        // While a callback is set the elements are not written, so it has to be removed before the
        // second pass fills the grid.
        m_rasterizer.SetDepthCallback(nullptr);

        // Vertex heights lie between 0 and 10, so a node that no longer holds -1000 must have been
        // written.
        SetAllHeights(-1000);
        m_rasterizer.RasterizeTriangle(t.a, t.b, t.c, data);
        for (int row = 0; row < kNy; ++row)
            for (int column = 0; column < kNx; ++column)
            {
                const double margin = InsideMargin(t, NodeX(column), NodeY(row));
                const qvvSurfaceElement& e = m_grid.GetElement(column, row);
                const int visits = m_recorder.Visits(column, row);
                ASSERT_LE(visits, 1) << column << " " << row;
                // Mode 3 writes exactly the visited nodes.
                EXPECT_EQ(visits == 1, e.m_height != -1000.0f) << column << " " << row;
                // Nodes within 0.01 of an edge may fall on either side through rounding, so
                // neither branch judges them. The checks above still apply to them.
                if (margin > kEdgeMargin)
                {
                    ++judgedInside;
                    EXPECT_EQ(1, visits) << column << " " << row;
                    EXPECT_NEAR(PlaneHeight(t, NodeX(column), NodeY(row)), e.m_height, 2e-3)
                        << column << " " << row;
                    EXPECT_EQ(7.0f, e.m_data.m_value);
                    EXPECT_EQ(-2147483648.0f, e.m_data.m_marker);
                    EXPECT_EQ(-1.0f, e.m_data.m_normalZ);
                }
                else if (margin < -kEdgeMargin)
                {
                    ++judgedOutside;
                    EXPECT_EQ(0, visits) << column << " " << row;
                }
            }
    }
    // The table really exercised both sides.
    EXPECT_GT(judgedInside, 1000);
    EXPECT_GT(judgedOutside, 1000);
}

TEST_F(RasterizerGrid, RowThroughTheMiddleVertexIsFilledOnce)
{
    // Grid coordinates: vertices on nodes, the middle one on row 6 exactly.
    const struct
    {
        const char* name;
        Point p, q, r;
    } cases[] = {
        {"middle left", Point(10, 1, 0), Point(2, 6, 0), Point(14, 14, 0)},
        {"middle right", Point(3, 2, 0), Point(19, 6, 0), Point(8, 15, 0)},
        {"middle on a node column", Point(4, 0, 0), Point(12, 6, 0), Point(4, 12, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_recorder.Clear();
        m_rasterizer.SetDepthCallback(&m_recorder);
        // Takes grid coordinates, where one unit is one node, so the fixture's origin and steps
        // play no part here.
        m_rasterizer.RasterizeGridTriangle(c.p, c.q, c.r, qvvVertexData());
        int rowSix = 0;
        for (int column = 0; column < kNx; ++column)
        {
            // The row through the middle vertex belongs to both the upper and the lower part of
            // the triangle, and filling it from both would give a count of 2.
            EXPECT_LE(m_recorder.Visits(column, 6), 1) << column;
            rowSix += m_recorder.Visits(column, 6);
        }
        // In the first case the long edge crosses row 6 at x = 10 + 4 * 5 / 13, about 11.5, so
        // columns 2 to 11 are covered, ten nodes.
        EXPECT_GT(rowSix, 5);
        // The middle vertex itself is a node of the triangle.
        EXPECT_EQ(1, m_recorder.Visits(static_cast<int>(c.q.x), 6));
    }
}

TEST_F(RasterizerGrid, TrianglesWithoutAreaOrOutsideWriteNothing)
{
    // The last columns and rows are 22 and 16, so 22.2 and 16.1 lie just past them. The far case
    // has coordinates no int can hold, so converting them before limiting them to the grid would
    // be undefined behaviour.
    const struct
    {
        const char* name;
        Point p, q, r;
    } cases[] = {
        {"three y within 1e-6", Point(1, 3, 1), Point(9, 3.0000005f, 1), Point(5, 3, 1)},
        {"middle vertex on the long edge", Point(0, 0, 1), Point(5, 5.0004f, 1), Point(10, 10, 1)},
        {"middle vertex 0.0009 off the long edge", Point(0, 0, 1), Point(5.0009f, 5, 1),
         Point(10, 10, 1)},
        // Just left of column 0: truncation toward zero would reach column 0.
        {"left of the grid", Point(-3, 2, 1), Point(-0.5f, 5, 1), Point(-2, 9, 1)},
        {"below the grid", Point(2, -3, 1), Point(9, -0.3f, 1), Point(5, -0.1f, 1)},
        {"right of the grid", Point(22.2f, 2, 1), Point(30, 5, 1), Point(25, 9, 1)},
        {"above the grid", Point(2, 16.1f, 1), Point(9, 20, 1), Point(5, 18, 1)},
        {"far away", Point(-1e30f, -1e30f, 1), Point(-2e30f, -1e30f, 1), Point(-1e30f, -3e30f, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_recorder.Clear();
        m_rasterizer.SetDepthCallback(&m_recorder);
        m_rasterizer.RasterizeGridTriangle(c.p, c.q, c.r, qvvVertexData());
        m_rasterizer.SetDepthCallback(nullptr);
        SetAllHeights(0);
        // The triangles are at height 1 over a grid at 0, and this mode stores the height whatever
        // the node held, so a single visited node would show.
        m_rasterizer.SetMode(qvvTriangleRasterizer::MODE_SET);
        m_rasterizer.RasterizeGridTriangle(c.p, c.q, c.r, qvvVertexData());
        EXPECT_EQ(0, m_recorder.Total());
        for (const qvvSurfaceElement& e : m_grid.GetElements())
            ASSERT_EQ(0.0f, e.m_height);
        // The rasterizer lives on through all cases, so this and the box count also prove that no
        // earlier case left a change behind.
        EXPECT_FALSE(m_rasterizer.HasChanged());
        // Only the initial box over the whole grid.
        ASSERT_EQ(1u, m_rasterizer.GetBorderBoxes()->size());
        EXPECT_EQ(22.0f, m_rasterizer.GetBorderBoxes()->front().m_x1);
        EXPECT_EQ(16.0f, m_rasterizer.GetBorderBoxes()->front().m_y1);
    }
}

TEST_F(RasterizerGrid, LowerNeverRaisesAndUpperNeverLowers)
{
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> height(0, 10);
    qvvVertexData data;
    data.m_normalX = 0;
    data.m_normalY = 0;
    data.m_normalZ = -2;
    data.m_value = 4;
    const float tolerance = 0.5f;
    // In mode 1 the tolerance decides which lowered nodes are counted, not which are written.
    m_rasterizer.SetTolerance(tolerance);
    for (int32_t mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        for (qvvSurfaceElement& e : m_grid.GetElements())
            e.m_height = height(generator);
        m_rasterizer.SetMode(mode);
        // Heights are not reset between triangles, so each one meets the surface left by those
        // before it. That is why the snapshot is taken anew inside the loop.
        for (const Triangle& t : RandomTriangles(30, 100 + mode))
        {
            std::vector<float> before;
            for (const qvvSurfaceElement& e : m_grid.GetElements())
                before.push_back(e.m_height);

            // A dry run counts what the real run will do and writes nothing.
            m_rasterizer.SetChangedCount(0);
            m_rasterizer.SetDryRun(true);
            m_rasterizer.RasterizeTriangle(t.a, t.b, t.c, data);
            m_rasterizer.SetDryRun(false);
            const int32_t dryCount = m_rasterizer.GetChangedCount();
            for (size_t i = 0; i < before.size(); ++i)
                ASSERT_EQ(before[i], m_grid.GetElements()[i].m_height);

            m_rasterizer.SetChangedCount(0);
            m_rasterizer.RasterizeTriangle(t.a, t.b, t.c, data);
            EXPECT_EQ(dryCount, m_rasterizer.GetChangedCount());

            int32_t expectedCount = 0;
            for (int row = 0; row < kNy; ++row)
                for (int column = 0; column < kNx; ++column)
                {
                    const size_t i = static_cast<size_t>(column + row * kNx);
                    const qvvSurfaceElement& e = m_grid.GetElements()[i];
                    if (mode == 1)
                        ASSERT_LE(e.m_height, before[i]);
                    else
                        ASSERT_GE(e.m_height, before[i]);
                    // A covered node may rightly keep its height when the plane lies on the wrong
                    // side of it, so only changed nodes are checked further.
                    if (e.m_height == before[i])
                        continue;
                    // A changed node lies on the triangle and took its data.
                    EXPECT_NEAR(PlaneHeight(t, NodeX(column), NodeY(row)), e.m_height, 2e-3);
                    EXPECT_EQ(4.0f, e.m_data.m_value);
                    // Mode 1 stores the normal as given. Mode 2 scales it to unit length and
                    // reverses it, so (0, 0, -2) ends as (0, 0, 1).
                    EXPECT_EQ(mode == 1 ? -2.0f : 1.0f, e.m_data.m_normalZ);
                    // With tolerance 0.5, lowering 8.0 to 7.7 changes the node but is not counted,
                    // since 7.5 is not above 7.7; lowering it to 7.2 is counted. Mode 2 counts
                    // each raised node.
                    if (mode == 2 || before[i] - tolerance > e.m_height)
                        ++expectedCount;
                }
            EXPECT_EQ(expectedCount, m_rasterizer.GetChangedCount());
        }
    }
}

TEST_F(RasterizerGrid, NodesTheRuleMustChangeDoChange)
{
    // Over a flat grid at 5, a triangle from z 0 to 10 crosses it: mode 1
    // must bring every inner node above the plane down, mode 2 every node
    // below it up.
    const Triangle t{Point(-2, 11, 0), Point(7, 12, 10), Point(1, 28, 4)};
    for (int32_t mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        // Mode 2 must start from the flat surface again, not from what mode 1 left.
        SetAllHeights(5);
        m_rasterizer.SetMode(mode);
        qvvVertexData data;
        data.m_normalZ = -1;
        m_rasterizer.RasterizeTriangle(t.a, t.b, t.c, data);
        int changed = 0;
        for (int row = 0; row < kNy; ++row)
            for (int column = 0; column < kNx; ++column)
            {
                if (InsideMargin(t, NodeX(column), NodeY(row)) <= kEdgeMargin)
                    continue;
                const double plane = PlaneHeight(t, NodeX(column), NodeY(row));
                const float h = m_grid.GetElement(column, row).m_height;
                // Where the plane is within 0.01 of the flat height, rounding could decide either
                // way, so those nodes are left out.
                if ((mode == 1 && plane < 4.99) || (mode == 2 && plane > 5.01))
                {
                    EXPECT_NEAR(plane, h, 2e-3) << column << " " << row;
                    ++changed;
                }
                else if ((mode == 1 && plane > 5.01) || (mode == 2 && plane < 4.99))
                {
                    EXPECT_EQ(5.0f, h) << column << " " << row;
                }
            }
        EXPECT_GT(changed, 10);
    }
}

TEST_F(RasterizerGrid, ZeroNormalInModeTwoThrowsBeforeAnyChange)
{
    SetAllHeights(0);
    // Removes the box added at construction, so an empty list afterwards proves that the failed
    // call added none.
    m_rasterizer.GetBorderBoxes()->clear();
    m_rasterizer.SetMode(qvvTriangleRasterizer::MODE_UPPER);
    qvvVertexData zero;
    zero.m_normalX = zero.m_normalY = zero.m_normalZ = 0;
    try
    {
        m_rasterizer.RasterizeGridTriangle(Point(1, 1, 5), Point(15, 2, 5), Point(6, 12, 5), zero);
        // Reached only if the call returns. ADD_FAILURE does not end the test, so the state checks
        // below still run.
        ADD_FAILURE() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(2189u, e.GetErrorCode());
        EXPECT_EQ("Can't normalize null vector.", e.GetErrorMessage());
    }
    for (const qvvSurfaceElement& e : m_grid.GetElements())
        ASSERT_EQ(0.0f, e.m_height);
    EXPECT_FALSE(m_rasterizer.HasChanged());
    EXPECT_TRUE(m_rasterizer.GetBorderBoxes()->empty());
    EXPECT_EQ(0, m_rasterizer.GetChangedCount());

    // A dry run normalises nothing, so it counts without failing.
    m_rasterizer.SetDryRun(true);
    m_rasterizer.RasterizeGridTriangle(Point(1, 1, 5), Point(15, 2, 5), Point(6, 12, 5), zero);
    EXPECT_GT(m_rasterizer.GetChangedCount(), 0);
}

TEST_F(RasterizerGrid, NonFiniteVerticesAreRefusedBeforeAnyChange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Covers each coordinate and both kinds of non-finite value, including a bad z alone, which
    // would not disturb the outline of the triangle.
    const Point bad[] = {Point(nan, 1, 1), Point(1, inf, 1), Point(1, 1, -inf), Point(1, 1, nan)};
    SetAllHeights(0);
    m_rasterizer.GetBorderBoxes()->clear();
    for (const Point& b : bad)
    {
        SCOPED_TRACE(::testing::Message() << b.x << " " << b.y << " " << b.z);
        EXPECT_EQ("Cannot rasterize a triangle with a non-finite coordinate!",
                  ThrownText(
                      [&] {
                          m_rasterizer.RasterizeTriangle(Point(-2, 11, 1), Point(7, 12, 1), b,
                                                         qvvVertexData());
                      }));
    }
    for (const qvvSurfaceElement& e : m_grid.GetElements())
        ASSERT_EQ(0.0f, e.m_height);
    EXPECT_FALSE(m_rasterizer.HasChanged());
    EXPECT_TRUE(m_rasterizer.GetBorderBoxes()->empty());
}

TEST_F(RasterizerGrid, ChangeRecordsBoundTheVisitedNodes)
{
    // First box: the whole grid, from construction.
    ASSERT_EQ(1u, m_rasterizer.GetBorderBoxes()->size());
    const qvvChangedBox& initial = m_rasterizer.GetBorderBoxes()->front();
    EXPECT_EQ(0.0f, initial.m_x0);
    EXPECT_EQ(0.0f, initial.m_y0);
    EXPECT_EQ(kNx - 1.0f, initial.m_x1);
    EXPECT_EQ(kNy - 1.0f, initial.m_y1);
    EXPECT_FALSE(m_rasterizer.HasChanged());
    // A first column greater than the last marks an empty range, the state before anything has
    // changed.
    EXPECT_GT(m_rasterizer.GetChangedFirstColumn(), m_rasterizer.GetChangedLastColumn());

    const struct
    {
        const char* name;
        Point p, q, r;
        bool endRowsEmpty;
    } cases[] = {
        {"plain", Point(2.5f, 1.5f, 0), Point(18.2f, 4.1f, 0), Point(9.7f, 13.3f, 0), false},
        {"past the borders", Point(-5, -2, 0), Point(30, 3, 0), Point(10, 25, 0), false},
        // A sliver whose first and last rows reach no node, its inner rows do.
        {"sliver", Point(0.3f, 0.5f, 0), Point(0.6f, 0.5f, 0), Point(4.5f, 9.5f, 0), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The world box runs from 0 to 22 and 0 to 16, the node indices themselves, so world and
        // grid coordinates agree. A new rasterizer per case starts with an empty change range, and
        // it can do without elements because the recorder takes the nodes.
        qvvTriangleRasterizer rasterizer(kNx, kNy, 1, Point(0, 0, 0),
                                         Point(kNx - 1.0f, kNy - 1.0f, 1), nullptr, 0);
        rasterizer.GetBorderBoxes()->clear();
        rasterizer.SetDepthCallback(&m_recorder);
        m_recorder.Clear();
        rasterizer.RasterizeTriangle(c.p, c.q, c.r, qvvVertexData());

        // The ranges start reversed, so the first visited node sets all four limits. If no node is
        // visited, x1 stays below x0 and the assertion after the loops stops the test.
        int x0 = kNx, x1 = -1, y0 = kNy, y1 = -1;
        for (int row = 0; row < kNy; ++row)
            for (int column = 0; column < kNx; ++column)
                if (m_recorder.Visits(column, row) > 0)
                {
                    x0 = std::min(x0, column);
                    x1 = std::max(x1, column);
                    y0 = std::min(y0, row);
                    y1 = std::max(y1, row);
                }
        ASSERT_GE(x1, x0);
        // On row 1 the sliver spans x from about 0.53 to 0.82 and on row 9 from about 4.27 to
        // 4.28, with no whole number in between. Row 4 spans about 1.93 to 2.12 and so holds
        // column 2.
        if (c.endRowsEmpty)
        {
            // The premise of the case: rows 1 and 9 have no node.
            for (int column = 0; column < kNx; ++column)
            {
                ASSERT_EQ(0, m_recorder.Visits(column, 1));
                ASSERT_EQ(0, m_recorder.Visits(column, 9));
            }
        }
        EXPECT_TRUE(rasterizer.HasChanged());
        EXPECT_EQ(x0, rasterizer.GetChangedFirstColumn());
        EXPECT_EQ(x1, rasterizer.GetChangedLastColumn());
        // The limits must come from visited nodes, not from the triangle's extent: for the sliver
        // that extent would wrongly add rows 1 and 9.
        EXPECT_EQ(y0, rasterizer.GetChangedFirstRow());
        EXPECT_EQ(y1, rasterizer.GetChangedLastRow());
        ASSERT_EQ(1u, rasterizer.GetBorderBoxes()->size());
        const qvvChangedBox& box = rasterizer.GetBorderBoxes()->front();
        EXPECT_EQ(static_cast<float>(x0), box.m_x0);
        EXPECT_EQ(static_cast<float>(x1), box.m_x1);
        EXPECT_EQ(static_cast<float>(y0), box.m_y0);
        EXPECT_EQ(static_cast<float>(y1), box.m_y1);
        // All vertices lie at height 0, so the box has no extent in z.
        EXPECT_EQ(0.0f, box.m_z0);
        EXPECT_EQ(0.0f, box.m_z1);
    }
}

TEST_F(RasterizerGrid, DepthCallbackTakesTheNodesInsteadOfTheElements)
{
    // The grid lies far above the triangle, so in the lowering mode each covered node would drop
    // if the elements were written.
    SetAllHeights(100);
    m_rasterizer.SetMode(qvvTriangleRasterizer::MODE_LOWER);
    m_rasterizer.SetDepthCallback(&m_recorder);
    qvvVertexData data;
    data.m_marker = 12;
    data.m_value = 3;
    m_rasterizer.RasterizeGridTriangle(Point(4, 4, 2.5f), Point(14, 5, 1), Point(8, 12, 6), data);
    EXPECT_GT(m_recorder.Total(), 20);
    // The recorder returns 1 for each node, yet the changed count stays 0.
    EXPECT_EQ(0, m_rasterizer.GetChangedCount());
    for (const qvvSurfaceElement& e : m_grid.GetElements())
        ASSERT_EQ(100.0f, e.m_height);
    // The marker 12 is replaced before the data reaches the callback, just as it is for grid
    // elements.
    EXPECT_EQ(-2147483648.0f, m_recorder.m_lastData.m_marker);
    EXPECT_EQ(3.0f, m_recorder.m_lastData.m_value);
    // Rows run downwards, so the last node handed over is the lowest
    // vertex, node (4, 4).
    EXPECT_EQ(1, m_recorder.Visits(4, 4));
    EXPECT_NEAR(2.5, m_recorder.m_lastHeight, 1e-5);
}

TEST(TriangleRasterizer, RefusesCountsItCannotHold)
{
    // A 3 by 4 rasterizer needs 12 elements, so 11 is one too few.
    qvvNailVector elements(11);
    EXPECT_EQ("Cannot create a triangle rasterizer for a negative node count!",
              ThrownText(
                  [&] { qvvTriangleRasterizer r(-1, 4, 1, Point(), Point(1, 1, 1), nullptr, 0); }));
    EXPECT_EQ(
        "The height-field grid holds fewer elements than the rasterizer's nodes!",
        ThrownText([&]
                   { qvvTriangleRasterizer r(3, 4, 1, Point(), Point(1, 1, 1), &elements, 0); }));

    // The grid shrinking under a live rasterizer is caught before a write.
    elements.resize(12);
    qvvTriangleRasterizer rasterizer(3, 4, 1, Point(), Point(2, 3, 1), &elements, 1);
    // The last constructor argument selects the mode by sign here: 1 gives MODE_UPPER, and -1
    // below gives MODE_LOWER.
    EXPECT_EQ(qvvTriangleRasterizer::MODE_UPPER, rasterizer.GetMode());
    // The rasterizer refers to this vector instead of copying it, so the size has to be checked
    // again on each triangle, not just at construction.
    elements.resize(6);
    EXPECT_EQ("The height-field grid holds fewer elements than the rasterizer's nodes!",
              ThrownText(
                  [&]
                  {
                      rasterizer.RasterizeTriangle(Point(0, 0, 1), Point(2, 0, 1), Point(0, 3, 1),
                                                   qvvVertexData());
                  }));

    // Without elements and without a depth target there is nowhere to write.
    qvvTriangleRasterizer nowhere(3, 4, 1, Point(), Point(2, 3, 1), nullptr, -1);
    EXPECT_EQ(qvvTriangleRasterizer::MODE_LOWER, nowhere.GetMode());
    EXPECT_EQ("Accessing QV_NULL pointer",
              ThrownText(
                  [&] {
                      nowhere.RasterizeTriangle(Point(0, 0, 1), Point(2, 0, 1), Point(0, 3, 1),
                                                qvvVertexData());
                  }));
}

} // namespace

} // namespace test_height_rasterizer
