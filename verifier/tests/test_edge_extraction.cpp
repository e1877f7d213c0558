#include "foundation/misc/qvException.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/workpiece/qvvDexelFieldEdgeExtractor2d.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace test_edge_extraction
{

using namespace Verifier;

namespace
{

constexpr float kHalfRoot2 = 0.70710678f;
constexpr float kTol = 1e-5f;

// One boundary of a hand-built nail: height and the two normal components
// the plane sees (across the nails, along them).
struct Boundary
{
    float height;
    float across;
    float along;
};

void FillNail(qvvSurfaceElementList& nail, const std::vector<Boundary>& boundaries)
{
    nail.clear();
    for (const Boundary& b : boundaries)
        nail.push_back(qvvSurfaceElement(b.height, b.across, 0.0f, b.along, 0));
}

// Field X: lines x = 0, 1, 2 (nails along y); field Y: lines y = 0, 1, 2
// (nails along x); steps 1, no offsets, all nails empty.
struct UnitPlane
{
    qvvDexelField2d field{qvvDexelField1d(qvvtest::MakeScaling(3, 1.0f, 0.0f), 0.0f, 0.0f, 0.0f),
                          qvvDexelField1d(qvvtest::MakeScaling(3, 1.0f, 0.0f), 0.0f, 0.0f, 0.0f)};
    UnitPlane()
    {
        for (int i = 0; i < 3; ++i)
        {
            field.GetFieldX().GetNail(i)->clear();
            field.GetFieldY().GetNail(i)->clear();
        }
    }
    qvvSurfaceElementList& X(int i) { return *field.GetFieldX().GetNail(i); }
    qvvSurfaceElementList& Y(int j) { return *field.GetFieldY().GetNail(j); }
};

typedef qvvDexelFieldEdgeExtractor2d<qvvDexelField1d, qvvDexelField1d> Extractor;
typedef qvvDexelFieldEdgeExtractor2d<qvvDexelField1d, qvvDexelField1d,
                                     qvvLabellingCellBoundaryPoint>
    LabellingExtractor;

struct Edge
{
    qvvCellBoundaryPoint first;
    qvvCellBoundaryPoint second;
};

std::vector<Edge> EdgesOf(UnitPlane& plane, int a, int b, size_t* pointCount = nullptr)
{
    Extractor extractor(&plane.field.GetFieldX(), &plane.field.GetFieldY(), nullptr, 0.0f);
    Extractor::PointDeque& points = extractor.GetPoints();
    extractor.ExtractCellEdges(plane.field.GetFieldX(), plane.field.GetFieldY(), a, b, points);
    if (pointCount != nullptr)
        *pointCount = points.size();
    std::vector<Edge> edges;
    Edge edge;
    while (Extractor::PopEdge(points, edge.first, edge.second))
        edges.push_back(edge);
    return edges;
}

void ExpectPoint(const qvvCellBoundaryPoint& p, float x, float y, float nX, float nY,
                 uint32_t enters, uint32_t horizontal)
{
    EXPECT_NEAR(p.m_x, x, kTol);
    EXPECT_NEAR(p.m_y, y, kTol);
    EXPECT_NEAR(p.m_nX, nX, kTol);
    EXPECT_NEAR(p.m_nY, nY, kTol);
    EXPECT_EQ(p.m_enters, enters);
    EXPECT_EQ(p.m_onHorizontalSide, horizontal);
}

} // namespace

// Material x - y > 0.5 cuts the lower right corner of cell (0, 0): it enters
// through the bottom at x = 0.5 and leaves through the right side at y = 0.5.
TEST(EdgeExtraction, OneStraightBoundaryGivesOneEdgeFromBottomToRight)
{
    UnitPlane plane;
    // Outward normal (-1, 1) / sqrt 2: on a Y nail (along x) "along" is x.
    FillNail(plane.Y(0), {{0.5f, kHalfRoot2, -kHalfRoot2}, {2.5f, 0.0f, 1.0f}});
    // On an X nail (along y) "along" is y.
    FillNail(plane.X(1), {{-1.0f, 0.0f, -1.0f}, {0.5f, -kHalfRoot2, kHalfRoot2}});

    size_t count = 0;
    const std::vector<Edge> edges = EdgesOf(plane, 0, 0, &count);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(edges.size(), 1u);
    ExpectPoint(edges[0].first, 0.5f, 0.0f, -kHalfRoot2, kHalfRoot2, 1, 1);
    ExpectPoint(edges[0].second, 1.0f, 0.5f, -kHalfRoot2, kHalfRoot2, 0, 0);
}

// A band 0.25 <= x <= 0.75 crosses bottom and top: the two edges are the
// band's sides, each joining points of equal x.
TEST(EdgeExtraction, TwoParallelBoundariesGiveTwoEdges)
{
    UnitPlane plane;
    for (int j : {0, 1})
        FillNail(plane.Y(j), {{0.25f, 0.0f, -1.0f}, {0.75f, 0.0f, 1.0f}});

    size_t count = 0;
    const std::vector<Edge> edges = EdgesOf(plane, 0, 0, &count);
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(edges.size(), 2u);
    for (const Edge& e : edges)
    {
        EXPECT_FLOAT_EQ(e.first.m_x, e.second.m_x);
        EXPECT_NE(e.first.m_y, e.second.m_y);
        EXPECT_FLOAT_EQ(e.first.m_nX, e.second.m_nX);
    }
    EXPECT_NE(edges[0].first.m_x, edges[1].first.m_x);
    // Walking along the top from right to left enters at 0.75.
    const qvvCellBoundaryPoint& top = edges[0].first.m_y == 1.0f ? edges[0].first : edges[0].second;
    EXPECT_EQ(top.m_enters, top.m_x == 0.75f ? 1u : 0u);
}

TEST(EdgeExtraction, OddCrossingsPairWhatTheyCanAndWarn)
{
    struct Case
    {
        const char* name;
        std::vector<Boundary> bottom;
        std::vector<Boundary> top;
        size_t points;
        size_t edges;
    };
    const std::vector<Case> cases = {
        {"one crossing", {{0.5f, 0.0f, -1.0f}}, {}, 1, 0},
        {"three crossings",
         {{0.25f, 0.0f, -1.0f}, {0.75f, 0.0f, 1.0f}},
         {{0.5f, 0.0f, -1.0f}},
         3,
         1},
    };
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cell (1, 2) of a plane with steps 0.5, origins 1: corner (1.5, 2).
        qvvDexelField1d fieldX(qvvtest::MakeScaling(4, 0.5f, 1.0f), 0.0f, 0.0f, 0.0f);
        qvvDexelField1d fieldY(qvvtest::MakeScaling(4, 0.5f, 1.0f), 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 4; ++i)
        {
            fieldX.GetNail(i)->clear();
            fieldY.GetNail(i)->clear();
        }
        std::vector<Boundary> bottom = c.bottom;
        std::vector<Boundary> top = c.top;
        for (Boundary& b : bottom)
            b.height = 1.5f + 0.5f * b.height;
        for (Boundary& b : top)
            b.height = 1.5f + 0.5f * b.height;
        FillNail(*fieldY.GetNail(2), bottom);
        FillNail(*fieldY.GetNail(3), top);

        qvvtest::DebugCapture capture;
        Extractor extractor(&fieldX, &fieldY, nullptr, 0.0f);
        Extractor::PointDeque points;
        extractor.ExtractCellEdges(fieldX, fieldY, 1, 2, points);
        EXPECT_EQ(points.size(), c.points == 1 ? 0u : c.points);
        size_t edges = 0;
        qvvCellBoundaryPoint first;
        qvvCellBoundaryPoint second;
        while (Extractor::PopEdge(points, first, second))
            ++edges;
        EXPECT_EQ(edges, c.edges);
        // A lone crossing is dropped; of three, one is left unpaired.
        EXPECT_EQ(points.size(), c.points == 1 ? 0u : c.points % 2);

        const std::string expected = "Warning: odd number of intersections (" +
                                     std::to_string(c.points) + ") for cell 1, 2 at 1.5, 2\n";
        const std::vector<std::string> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, 8), "ORIBEL: ");
        ASSERT_GE(lines[0].size(), expected.size());
        EXPECT_EQ(lines[0].substr(lines[0].size() - expected.size()), expected);
    }
}

// A crossing exactly on a corner belongs to the cell that has the corner as
// its lower bound; a crossing without an in-plane normal is left out.
TEST(EdgeExtraction, CornerCrossingsAndFlatNormals)
{
    struct Case
    {
        const char* name;
        Boundary crossing;
        int cell;
        size_t points;
    };
    const std::vector<Case> cases = {
        {"at x1 of cell 0", {1.0f, 0.0f, -1.0f}, 0, 0},
        {"at x0 of cell 1", {1.0f, 0.0f, -1.0f}, 1, 1},
        {"at x0 of cell 0", {0.0f, 0.0f, -1.0f}, 0, 1},
        {"inside, normal perpendicular to the plane", {0.5f, 0.0f, 0.0f}, 0, 0},
        {"inside, tiny normal", {0.5f, 1e-7f, -1e-7f}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UnitPlane plane;
        FillNail(plane.Y(0), {c.crossing});
        Extractor::PointDeque points;
        CollectCellBoundary(plane.field.GetFieldX(), plane.field.GetFieldY(), c.cell, 0, points);
        ASSERT_EQ(points.size(), c.points);
        if (c.points == 1)
        {
            EXPECT_FLOAT_EQ(points[0].m_x, c.crossing.height);
            EXPECT_FLOAT_EQ(points[0].m_nX, -1.0f);
        }
    }
}

// The walk is counter-clockwise: bottom ascending, right ascending, top and
// left descending, and the enter flag counts in the direction of the walk.
// Border cells walk only the sides whose lines exist.
TEST(EdgeExtraction, WalkOrderAndBorderCells)
{
    UnitPlane plane;
    // A square of material [0.2, 0.8] x [0.2, 0.8] seen from lines outside it
    // would give nothing, so take the diamond around (1, 1) of radius 0.5,
    // which crosses each line through (1, 1) twice.
    FillNail(plane.Y(1), {{0.5f, 0.0f, -1.0f}, {1.5f, 0.0f, 1.0f}});
    FillNail(plane.X(1), {{0.5f, 0.0f, -1.0f}, {1.5f, 0.0f, 1.0f}});

    Extractor::PointDeque points;
    CollectCellBoundary(plane.field.GetFieldX(), plane.field.GetFieldY(), 0, 0, points);
    // Right side x = 1 from below enters at y = 0.5; top y = 1 from the right
    // leaves at x = 0.5.
    ASSERT_EQ(points.size(), 2u);
    ExpectPoint(points[0], 1.0f, 0.5f, 0.0f, -1.0f, 1, 0);
    ExpectPoint(points[1], 0.5f, 1.0f, -1.0f, 0.0f, 0, 1);

    points.clear();
    CollectCellBoundary(plane.field.GetFieldX(), plane.field.GetFieldY(), 1, 1, points);
    // Left side x = 1 walked downward enters at y = 1.5; bottom y = 1 leaves
    // at x = 1.5.
    ASSERT_EQ(points.size(), 2u);
    ExpectPoint(points[0], 1.5f, 1.0f, 1.0f, 0.0f, 0, 1);
    ExpectPoint(points[1], 1.0f, 1.5f, 0.0f, 1.0f, 1, 0);

    struct Border
    {
        int a;
        int b;
        size_t points;
    };
    // Cell (-1, 1): only the right side x = 0 exists besides y = 1, 2, whose
    // crossings lie at x >= 0.5; cell (2, 0): the right side x = 3 is missing.
    for (const Border& c : {Border{-1, 1, 0}, Border{2, 0, 0}, Border{1, -1, 0}, Border{0, 2, 0}})
    {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        points.clear();
        EXPECT_NO_THROW(CollectCellBoundary(plane.field.GetFieldX(), plane.field.GetFieldY(), c.a,
                                            c.b, points));
        EXPECT_EQ(points.size(), c.points);
    }
    FillNail(plane.X(0), {{-0.5f, 0.0f, -1.0f}, {1.25f, 0.0f, 1.0f}});
    points.clear();
    CollectCellBoundary(plane.field.GetFieldX(), plane.field.GetFieldY(), -1, 1, points);
    ASSERT_EQ(points.size(), 1u);
    ExpectPoint(points[0], 0.0f, 1.25f, 0.0f, 1.0f, 0, 0);
}

TEST(EdgeExtraction, LabellingPointsKnowTheirElementAndCellDiagonal)
{
    UnitPlane plane;
    FillNail(plane.Y(0), {{0.5f, kHalfRoot2, -kHalfRoot2}, {2.5f, 0.0f, 1.0f}});
    FillNail(plane.X(1), {{-1.0f, 0.0f, -1.0f}, {0.5f, -kHalfRoot2, kHalfRoot2}});
    LabellingExtractor extractor(&plane.field.GetFieldX(), &plane.field.GetFieldY(), nullptr, 2.0f);
    LabellingExtractor::PointDeque points;
    extractor.ExtractCellEdges(plane.field.GetFieldX(), plane.field.GetFieldY(), 0, 0, points);
    qvvLabellingCellBoundaryPoint first;
    qvvLabellingCellBoundaryPoint second;
    ASSERT_TRUE(LabellingExtractor::PopEdge(points, first, second));
    EXPECT_EQ(first.m_nail, &plane.Y(0));
    EXPECT_EQ(first.m_element, &plane.Y(0)[0]);
    EXPECT_EQ(second.m_nail, &plane.X(1));
    EXPECT_EQ(second.m_element, &plane.X(1)[1]);

    struct Diagonal
    {
        float stepX;
        float stepY;
        float expected;
    };
    for (const Diagonal& d :
         {Diagonal{3.0f, 4.0f, 5.0f}, Diagonal{-4.0f, 3.0f, 5.0f}, Diagonal{0.0f, 0.0f, 0.0f},
          Diagonal{0.0f, 2.0f, 2.0f}, Diagonal{3e30f, 4e30f, 5e30f}})
        EXPECT_FLOAT_EQ(Extractor::CellDiagonal(d.stepX, d.stepY), d.expected);
}

// A plane y = const through a three-view stock: rows of the XYZ view (lines
// at x, nails along z) and columns of the YZX view (lines at z, nails along
// x). The diamond |x - 2| + |z - 2| <= 1.5 has the normal (+-1, +-1) / sqrt 2
// of its quadrant at every crossing; the column reads its plane components
// from view components z and y.
TEST(EdgeExtraction, ViewPairOfListSurfacesSeesTheDiamond)
{
    const float extent[3] = {4.0f, 4.0f, 4.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    qvvListSurface xyz(2);
    qvvListSurface yzx(0);
    xyz.Initialize(extent, origin, 1.0f, 1.0f);
    yzx.Initialize(extent, origin, 1.0f, 1.0f);
    const int fixedY = 2;
    for (int k = 0; k <= 4; ++k)
    {
        const float half = 1.5f - std::fabs(static_cast<float>(k) - 2.0f);
        if (half <= 0.0f)
            continue;
        const float low = 2.0f - half;
        const float high = 2.0f + half;
        const float side = static_cast<float>(k) < 2.0f ? -kHalfRoot2 : kHalfRoot2;
        const float across = k == 2 ? 0.0f : side;
        // XYZ nail (x = k, y = 2) along z: view normal (x, y, z) = world.
        FillNail(*xyz.GetNailForWrite(k, fixedY),
                 {{low, across, -kHalfRoot2}, {high, across, kHalfRoot2}});
        // YZX nail (y = 2, z = k) along x: view normal (y, z, x) of world.
        qvvSurfaceElementList& nail = *yzx.GetNailForWrite(fixedY, k);
        nail.clear();
        nail.push_back(qvvSurfaceElement(low, 0.0f, across, -kHalfRoot2, 0));
        nail.push_back(qvvSurfaceElement(high, 0.0f, across, kHalfRoot2, 0));
    }
    qvvListSurfaceView first(xyz);
    qvvListSurfaceView second(yzx);
    qvvListSurfaceLine row(first, qvvListSurfaceLine::ROW, fixedY);
    qvvListSurfaceLine column(second, qvvListSurfaceLine::COLUMN, fixedY);

    auto countEdges = [](auto& extractor, auto& x, auto& y)
    {
        typedef typename std::remove_reference<decltype(extractor)>::type E;
        size_t edges = 0;
        for (int a = 0; a < 4; ++a)
        {
            for (int b = 0; b < 4; ++b)
            {
                typename E::PointDeque points;
                extractor.ExtractCellEdges(x, y, a, b, points);
                qvvCellBoundaryPoint p;
                qvvCellBoundaryPoint q;
                while (E::PopEdge(points, p, q))
                {
                    ++edges;
                    for (const qvvCellBoundaryPoint* point : {&p, &q})
                    {
                        const float dx = point->m_x - 2.0f;
                        const float dz = point->m_y - 2.0f;
                        EXPECT_NEAR(std::fabs(dx) + std::fabs(dz), 1.5f, kTol);
                        if (std::fabs(dx) > kTol && std::fabs(dz) > kTol)
                        {
                            EXPECT_NEAR(point->m_nX, dx > 0 ? kHalfRoot2 : -kHalfRoot2, kTol);
                            EXPECT_NEAR(point->m_nY, dz > 0 ? kHalfRoot2 : -kHalfRoot2, kTol);
                        }
                    }
                }
            }
        }
        return edges;
    };

    // Read only first: the shared nails stay shared.
    const size_t privateNails = qvvtest::CountPrivateNails(yzx);
    typedef qvvDexelFieldEdgeExtractor2d<const qvvListSurfaceLine, const qvvListSurfaceLine>
        ReadExtractor;
    const qvvListSurfaceLine& readRow = row;
    const qvvListSurfaceLine& readColumn = column;
    ReadExtractor reader(&readRow, &readColumn, nullptr, 1.0f);
    // Each side of the diamond crosses three cells.
    EXPECT_EQ(countEdges(reader, readRow, readColumn), 12u);
    EXPECT_EQ(qvvtest::CountPrivateNails(yzx), privateNails);

    typedef qvvDexelFieldEdgeExtractor2d<qvvListSurfaceLine, qvvListSurfaceLine> PairExtractor;
    PairExtractor extractor(&row, &column, nullptr, 1.0f);
    EXPECT_EQ(countEdges(extractor, row, column), 12u);

    // A column outside the surface: the writing access refuses it, the
    // reading one sees no material.
    qvvListSurfaceLine outside(second, qvvListSurfaceLine::COLUMN, 7);
    PairExtractor::PointDeque points;
    try
    {
        extractor.ExtractCellEdges(row, outside, 0, 0, points);
        FAIL() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(),
                  "Could not get dexel from dexelfield! Coordinates out of range!");
    }
    const qvvListSurfaceLine& readOutside = outside;
    ReadExtractor::PointDeque readPoints;
    reader.ExtractCellEdges(readRow, readOutside, 0, 0, readPoints);
    EXPECT_TRUE(readPoints.empty());
}

} // namespace test_edge_extraction
