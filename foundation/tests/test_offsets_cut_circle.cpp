/*
 * Checks a visitor that cuts lines and arcs with a disc and keeps what lies outside it. An element
 * accepts the visitor, which then holds a state and the surviving pieces; the tables reuse one
 * visitor, so a visit must replace the results of the one before. State 0 goes with an element
 * left whole outside, 1 with a crossing, and 2 with an element wholly inside, which leaves no
 * pieces.
 */
#include "test_cutters_helpers.h"

#include "foundation/cadcam/qv2dCutCircleVisitor.h"

#include <cmath>

namespace cutters_test
{
namespace test_offsets_cut_circle
{

using intersect::qv2dCutCircleVisitor;

misc::qvAutoPointer<qv2dPoint<double>> MakePoint(double x, double y)
{
    return misc::qvAutoPointer<qv2dPoint<double>>(new qv2dPoint<double>(x, y));
}

class CutCircleTest : public ::testing::Test
{
protected:
    qv2dCutCircleVisitor<double> m_visitor{MakePoint(0, 0), 1.0};

    std::vector<misc::qvAutoPointer<cadcam::qv2dGeometry<double>>> Pieces() const
    {
        const auto& elements = m_visitor.GetPieces().GetElements();
        return {elements.begin(), elements.end()};
    }
};

struct LineCase
{
    const char* name;
    double x0, y0, x1, y1;
    int state;
    std::vector<std::vector<double>> pieces; // x0, y0, x1, y1 each
};

TEST_F(CutCircleTest, Lines)
{
    // On y = 0 the disc's edge is at x = -1 and x = 1, so the line from -2 to 2 leaves -2..-1 and
    // 1..2, in the direction of travel.
    const std::vector<LineCase> cases = {
        {"through", -2, 0, 2, 0, 1, {{-2, 0, -1, 0}, {1, 0, 2, 0}}},
        {"inside", -0.5, 0, 0.5, 0, 2, {}},
        {"outside", -2, 2, 2, 2, 0, {{-2, 2, 2, 2}}},
        {"from inside out", 0, 0, 3, 0, 1, {{1, 0, 3, 0}}},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv2dLine<double> line = MakeLine(c.x0, c.y0, c.x1, c.y1);
        line.AcceptVisitor(m_visitor);
        EXPECT_EQ(c.state, m_visitor.GetState());
        const auto pieces = Pieces();
        ASSERT_EQ(c.pieces.size(), pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            EXPECT_NEAR(c.pieces[i][0], pieces[i]->GetStartPoint()->GetX(), 1e-12);
            EXPECT_NEAR(c.pieces[i][1], pieces[i]->GetStartPoint()->GetY(), 1e-12);
            EXPECT_NEAR(c.pieces[i][2], pieces[i]->GetEndPoint()->GetX(), 1e-12);
            EXPECT_NEAR(c.pieces[i][3], pieces[i]->GetEndPoint()->GetY(), 1e-12);
        }
    }
}

TEST_F(CutCircleTest, TinyLinePieceIsDroppedButStateStays)
{
    // The part outside is 5e-13 long, too short to be kept. State 1 therefore does not promise
    // that there is a piece to read.
    const qv2dLine<double> line = MakeLine(0, 0, 1 + 5e-13, 0);
    line.AcceptVisitor(m_visitor);
    EXPECT_EQ(1, m_visitor.GetState());
    EXPECT_TRUE(m_visitor.GetPieces().IsEmpty());
}

struct ArcCase
{
    const char* name;
    double cx, cy, radius, start, sweep;
    int state;
    std::vector<std::pair<double, double>> pieces; // start, sweep
};

TEST_F(CutCircleTest, Arcs)
{
    // Angles are in degrees and a negative sweep is clockwise. The circle about (1, 0) meets the
    // disc's edge at 120 and 240 and lies inside between them, so 90 to 270 keeps 90..120 and
    // 240..270. The clockwise half from 90 to -90 misses that range and comes back whole, yet with
    // state 1.
    const std::vector<ArcCase> cases = {
        {"left half of a crossing circle", 1, 0, 1, 90, 180, 1, {{90, 30}, {240, 30}}},
        {"clockwise half away from the disc", 1, 0, 1, 90, -180, 1, {{90, -180}}},
        {"clockwise half through the disc, end piece first",
         1,
         0,
         1,
         270,
         -180,
         1,
         {{120, -30}, {270, -30}}},
        {"small circle about the centre", 0, 0, 0.5, 0, 360, 2, {}},
        {"far away", 10, 0, 3, 0, 90, 0, {{0, 90}}},
        {"disc inside the arc's circle", 0, 0, 3, 0, 90, 0, {{0, 90}}},
        {"end inside", 1, 0, 1, 180, 90, 1, {{240, 30}}},
        {"start inside", 1, 0, 1, 90, 90, 1, {{90, 30}}},
        {"arc inside the lens", 1, 0, 1, 150, 60, 2, {}},
    };
    for (const ArcCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qv2dArc<double> arc = MakeArc(c.cx, c.cy, c.radius, c.start, c.sweep);
        arc.AcceptVisitor(m_visitor);
        EXPECT_EQ(c.state, m_visitor.GetState());
        const auto pieces = Pieces();
        ASSERT_EQ(c.pieces.size(), pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            const auto piece = misc::DynamicPointerCast<qv2dArc<double>>(pieces[i]);
            ASSERT_FALSE(piece.IsNull());
            EXPECT_NEAR(c.pieces[i].first, piece->GetStartAngle(), 1e-9);
            EXPECT_NEAR(c.pieces[i].second, piece->GetSweepAngle(), 1e-9);
            // The piece has a centre object of its own, so changing that point cannot shift the
            // source arc.
            EXPECT_NE(arc.GetCenter().GetPointer(), piece->GetCenter().GetPointer());
        }
    }
}

TEST_F(CutCircleTest, SurvivingPiecesStayOutsideTheDisc)
{
    // About 120 degrees of this circle lie in the disc, so a sweep of 250 leaves something outside
    // from any start. A correctly cut piece does not cross the edge, so its midpoint shows which
    // side it is on.
    for (double start = 0; start < 360; start += 17)
    {
        const qv2dArc<double> arc = MakeArc(0.8, 0.3, 1.1, start, 250);
        arc.AcceptVisitor(m_visitor);
        for (const auto& element : Pieces())
        {
            const auto piece = misc::DynamicPointerCast<qv2dArc<double>>(element);
            const qv2dPoint<double> mid = piece->GetMidPoint();
            EXPECT_GE(std::hypot(mid.GetX(), mid.GetY()), 1 - 1e-9) << "start " << start;
        }
    }
}

TEST(CutCircleVisitorTest, ErrorsAndBox)
{
    qv2dCutCircleVisitor<double> visitor(MakePoint(2, 3), 0.5);
    const cadcam::qv2dBoundingBox<double> box = visitor.GetBoundingBox();
    EXPECT_DOUBLE_EQ(1.5, box.m_min.x);
    EXPECT_DOUBLE_EQ(2.5, box.m_min.y);
    EXPECT_DOUBLE_EQ(2.5, box.m_max.x);
    EXPECT_DOUBLE_EQ(3.5, box.m_max.y);
    const qv2dPoint<double> point(0, 0);
    EXPECT_EQ("0 Not implemented", ExceptionText([&] { point.AcceptVisitor(visitor); }));

    // A null centre is accepted at construction; the visit and the bounding box are what throw.
    // After the failed visit the state is 3, a value none of the completed visits above gives.
    qv2dCutCircleVisitor<double> empty(misc::qvAutoPointer<qv2dPoint<double>>(), 1.0);
    const qv2dLine<double> line = MakeLine(0, 0, 1, 0);
    EXPECT_EQ("0 Accessing QV_NULL pointer", ExceptionText([&] { line.AcceptVisitor(empty); }));
    EXPECT_EQ(3, empty.GetState());
    EXPECT_EQ("0 Accessing QV_NULL pointer", ExceptionText([&] { empty.GetBoundingBox(); }));
}

} // namespace test_offsets_cut_circle
} // namespace cutters_test
