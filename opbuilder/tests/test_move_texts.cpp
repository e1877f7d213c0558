/*
 * Checks the texts that show a posted move as columns separated by a mark, and the copying of tool
 * descriptors. Column formatting is tested first, then the text with the tip position for 3 to 6
 * axes, then the text whose position is computed from the machine position, tool length and
 * machine definition. For the last, the tests work out the position with their own vector code,
 * split the text at the marks and compare numbers, since the final decimal may differ by rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/tools/qvMills.h"
#include "opbuilder/qvMoveTexts.h"
#include "opbuilder/qvVeskanToolDescriptor.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"

namespace test_move_texts
{

using P = post::qvPostedPoint;
const post::qvPostedMove::Types kContour = post::qvPostedMove::CONTOUR;
const P kUp(0.0, 0.0, 1.0);
const P kMachine(1.0, 2.0, 3.0);

TEST(MoveTexts, ColumnsAreRightAlignedAndNeverCut)
{
    struct Case
    {
        double value;
        int width, precision;
        const char* text;
    };
    // With precision 0 the fraction is dropped, 7.9 giving 7, while other precisions round:
    // 123456.75 becomes 123456.8. That text has eight characters in a column of width 4 and is
    // kept whole.
    const Case cases[] = {
        {12.5, 8, 5, "12.50000"},  {3.0, 4, 0, "   3"},           {7.9, 4, 0, "   7"},
        {-1.25, 8, 2, "   -1.25"}, {123456.75, 4, 1, "123456.8"}, {0.0, 8, 5, " 0.00000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatMoveColumn(c.value, c.width, c.precision), c.text);
    }
}

TEST(MoveTexts, TheTipTextOfEveryKind)
{
    // The tip (10, 20, 30) differs from kMachine, so printing the machine position by mistake
    // would show.
    const post::qvPosted3axMove three(kMachine, P(10, 20, 30), kUp, 100.0, false, kContour);
    const post::qvPosted4axMove four(kMachine, P(10, 20, 30), kUp, -90.0, 100.0, false, kContour);
    const post::qvPosted5axMove five(kMachine, P(10, 20, 30), kUp, 45.0, 0.0, 0, 100.0, false,
                                     kContour);
    const post::qvPosted6axMove six(kMachine, P(1, 2, 3), kUp, 1.0, 2.0, 3.0, 0, 100.0, false,
                                    kContour);
    // Each row refers to its move through the base class, so one call serves the four kinds and
    // nothing is sliced. The moves must outlive the table.
    struct Case
    {
        const char* name;
        int number;
        const post::qvPostedMove& move;
        const char* text;
    };
    // The 3-axis text ends with a mark because no rotary column follows Z; the others end with
    // their last angle. The 6-axis angles are one character narrower, so 1.0 has no leading space
    // there.
    const Case cases[] = {
        {"3 axes end after Z", 12, three, "  12<EOC>10.00000<EOC>20.00000<EOC>30.00000<EOC>"},
        {"4 axes", 2, four, "   2<EOC>10.00000<EOC>20.00000<EOC>30.00000<EOC>-90.00000"},
        {"5 axes", 1, five,
         "   1<EOC>10.00000<EOC>20.00000<EOC>30.00000<EOC>45.00000<EOC> 0.00000"},
        {"6 axes, width 7", 3, six,
         "   3<EOC> 1.00000<EOC> 2.00000<EOC> 3.00000<EOC>1.00000<EOC>2.00000<EOC>3.00000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MoveTextWithTip(c.number, c.move), c.text);
    }
    EXPECT_EQ(RotaryColumns(three, 5), "");
    // The second argument sets the decimals while the width stays 8: 45.0 gets four spaces in
    // front and 0.0 gets five.
    EXPECT_EQ(RotaryColumns(five, 1), "    45.0<EOC>     0.0");
}

std::vector<std::string> Columns(const std::string& text)
{
    // A mark at the end yields an empty last column, which is how the 3-axis form is recognised:
    // "a<EOC>" gives "a" and "".
    std::vector<std::string> columns;
    const std::string mark = "<EOC>";
    std::string::size_type start = 0;
    for (;;)
    {
        const std::string::size_type end = text.find(mark, start);
        // When no mark is left, end is npos and the count is huge; substr limits it to the rest of
        // the string, so the last column needs no special case.
        columns.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return columns;
        start = end + mark.size();
    }
}

// Number and rotary columns exact, the position within the last decimal.
void ExpectToolLengthText(const std::string& text, const char* number, const P& tip,
                          const std::vector<std::string>& rotary)
{
    const std::vector<std::string> columns = Columns(text);
    // The number and three coordinates make four columns, followed by the angles or by one empty
    // column: 5 for a 3-axis move, 6 for two angles. The assertion also guards the indexing below.
    ASSERT_EQ(columns.size(), 4 + (rotary.empty() ? 1 : rotary.size()));
    EXPECT_EQ(columns[0], number);
    const double expected[3] = {tip.x, tip.y, tip.z};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GE(columns[static_cast<size_t>(i + 1)].size(), 8u);
        // Printing five decimals is off by at most 5e-6; the slightly wider limit leaves room for
        // rounding in the computation.
        EXPECT_NEAR(std::stod(columns[static_cast<size_t>(i + 1)]), expected[i], 6e-6);
    }
    if (rotary.empty())
    {
        EXPECT_EQ(columns[4], "");
    }
    for (size_t i = 0; i < rotary.size(); ++i)
        EXPECT_EQ(columns[4 + i], rotary[i]);
}

post::qvMachDef::MatrixPointer Translation(const P& t)
{
    post::qvMachDef::MatrixPointer m(new post::qvMachDef::Matrix());
    // The shift is written into an identity matrix, so the holder transform moves the tool without
    // turning it.
    m->SetIdentity();
    (*m)(0, 3) = t.x;
    (*m)(1, 3) = t.y;
    (*m)(2, 3) = t.z;
    return m;
}

// A head standing at M with a tool of length L along the spindle s and the
// holder offset h has its tip at M - L s + h.
TEST(MoveTexts, TheToolLengthTextOfAThreeAxisMachine)
{
    const P h(2.0, -1.0, -150.0);
    struct Case
    {
        P spindle;
        double length;
    };
    // The first case ends at (102.25, 199.5, -463.25), as z is -300.75 - 12.5 - 150. The second
    // moves the length to x, and the zero length leaves just the holder offset.
    const Case cases[] = {{P(0, 0, 1), 12.5}, {P(1, 0, 0), 7.0}, {P(0, 0, 1), 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const misc::qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef(
            measures::qvUnitsFactory::METRIC, c.spindle, P(-1000, -1000, -1000),
            P(1000, 1000, 1000), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
            post::qvMachDef::MatrixPointer(), Translation(h), true));
        // The stored tip (9, 9, 9) takes no part in the expected position, so a text that printed
        // it would fail.
        const post::qvPosted3axMove move(P(100.25, 200.5, -300.75), P(9, 9, 9), kUp, 100.0, false,
                                         kContour);
        const P expected = move.GetMachinePosition() - c.spindle * c.length + h;
        ExpectToolLengthText(MoveTextWithToolLength(7, move, machine, c.length), "   7", expected,
                             {});
    }
}

P Sub(const P& a, const P& b)
{
    return P(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Right-handed turn by degrees about the line through c along the unit k.
P Turn(const P& v, const P& k, const P& c, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    // The turn is computed relative to a point on the axis line, and c is added back at the end.
    // The part of r along k is kept by the turn, which requires k to have length 1.
    const P r = Sub(v, c);
    const double along = k.x * r.x + k.y * r.y + k.z * r.z;
    const P cross(k.y * r.z - k.z * r.y, k.z * r.x - k.x * r.z, k.x * r.y - k.y * r.x);
    const double co = std::cos(a), si = std::sin(a);
    return P(c.x + r.x * co + cross.x * si + k.x * along * (1 - co),
             c.y + r.y * co + cross.y * si + k.y * along * (1 - co),
             c.z + r.z * co + cross.z * si + k.z * along * (1 - co));
}

// A table-table machine: the first rotary C turns the part, the second A
// carries C. The head at M touches the table point T when
// M = A(C(T)) + L s - h, so T = C^-1(A^-1(M - L s + h)).
TEST(MoveTexts, TheToolLengthTextOfAFiveAxisTableMachine)
{
    const P kC(0, 0, 1), pC(402, 398, -750), kA(1, 0, 0), pA(150, 400, -700), h(0, 0, -160);
    // The angle limits are both minima and then both maxima: C runs from -360 to 360 and A from
    // -135 to 115.
    const misc::qvAutoPointer<post::qvMachDef> machine(new post::qv5axMachDef(
        3, measures::qvUnitsFactory::METRIC, kUp, kC, kA, pC, pA, -360, -135, 360, 115,
        P(-2000, -2000, -2000), P(2000, 2000, 2000), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1),
        post::qvMachDef::MatrixPointer(), Translation(h), true));
    struct Case
    {
        double c, a, length;
        std::vector<std::string> rotary;
    };
    // Zero angles check the offsets alone; the other rows turn both axes, so the order and the
    // sign of the turns matter.
    const Case cases[] = {
        {0.0, 0.0, 0.0, {" 0.00000", " 0.00000"}},
        {30.0, -20.0, 12.0, {"30.00000", "-20.00000"}},
        {-135.5, 47.25, 5.5, {"-135.50000", "47.25000"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.c);
        const post::qvPosted5axMove move(P(310.5, 420.25, -280.0), P(9, 9, 9), kUp, c.c, c.a, 0,
                                         100.0, false, kContour);
        // The spindle and the holder offset both lie along z, so M - L s + h changes z alone: for
        // length 12 it is -280 - 12 - 160 = -452.
        const P head(310.5, 420.25, -280.0 - c.length - 160.0);
        // The outer turn A is undone first and C second, each by the negated angle about its own
        // point. The axes and points differ, so the reverse order would land elsewhere.
        const P table = Turn(Turn(head, kA, pA, -c.a), kC, pC, -c.c);
        ExpectToolLengthText(MoveTextWithToolLength(12, move, machine, c.length), "  12", table,
                             c.rotary);
    }
}

TEST(MoveTexts, TheToolLengthTextNeedsAMachine)
{
    // Without a machine there is no spindle or holder offset to compute with, so the call must
    // throw.
    const post::qvPosted3axMove move(kMachine, P(10, 20, 30), kUp, 100.0, false, kContour);
    qvtest::ExpectError<post::qvPostException>(
        [&] { MoveTextWithToolLength(1, move, misc::qvAutoPointer<post::qvMachDef>(), 5.0); }, 5085,
        "DISPLAY_ABSOLUTE_WITH_TLC used with null machine definition.");
}

TEST(ToolDescriptor, CopiesShareTheToolAndCopyTheRest)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    const misc::qvAutoPointer<const cadcam::qvTool> tool(
        new cadcam::qvEndMill(10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, metric), 30.0,
                              20.0, cadcam::qvArborDefinition<double>(8.0, 10.0, metric), metric));
    const qvVeskanToolDescriptor source(tool, "rougher", 4, 0.01);
    qvVeskanToolDescriptor copy(source);
    // Equal pointers show that the copy refers to the same tool object instead of a duplicate.
    EXPECT_EQ(copy.GetCoreTool().GetPointer(), tool.GetPointer());
    // The copy is changed before the source is checked, which shows that comment, number and
    // tolerance are held separately.
    copy.SetComment("finisher");
    copy.SetNumber(5);
    copy.SetProfileTolerance(0.02);
    EXPECT_EQ(source.GetComment(), "rougher");
    EXPECT_EQ(source.GetNumber(), 4);
    EXPECT_EQ(source.GetProfileTolerance(), 0.01);

    // The target starts with a null tool and other values, so the checks pass only if the
    // assignment replaces them.
    qvVeskanToolDescriptor assigned(misc::qvAutoPointer<const cadcam::qvTool>(), "", 0, 0.0);
    assigned = copy;
    EXPECT_EQ(assigned.GetCoreTool().GetPointer(), tool.GetPointer());
    EXPECT_EQ(assigned.GetComment(), "finisher");
    EXPECT_EQ(assigned.GetNumber(), 5);
}

} // namespace test_move_texts
