#include <gtest/gtest.h>

#include <string>

#include "foundation/tools/qvMills.h"
#include "opbuilder/qvMoveTexts.h"
#include "opbuilder/qvVeskanToolDescriptor.h"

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
    const post::qvPosted3axMove three(kMachine, P(10, 20, 30), kUp, 100.0, false, kContour);
    const post::qvPosted4axMove four(kMachine, P(10, 20, 30), kUp, -90.0, 100.0, false, kContour);
    const post::qvPosted5axMove five(kMachine, P(10, 20, 30), kUp, 45.0, 0.0, 0, 100.0, false,
                                     kContour);
    const post::qvPosted6axMove six(kMachine, P(1, 2, 3), kUp, 1.0, 2.0, 3.0, 0, 100.0, false,
                                    kContour);
    struct Case
    {
        const char* name;
        int number;
        const post::qvPostedMove& move;
        const char* text;
    };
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
    EXPECT_EQ(RotaryColumns(five, 1), "    45.0<EOC>     0.0");
}

TEST(ToolDescriptor, CopiesShareTheToolAndCopyTheRest)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    const misc::qvAutoPointer<const cadcam::qvTool> tool(
        new cadcam::qvEndMill(10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, metric), 30.0,
                              20.0, cadcam::qvArborDefinition<double>(8.0, 10.0, metric), metric));
    const qvVeskanToolDescriptor source(tool, "rougher", 4, 0.01);
    qvVeskanToolDescriptor copy(source);
    EXPECT_EQ(copy.GetCoreTool().GetPointer(), tool.GetPointer());
    copy.SetComment("finisher");
    copy.SetNumber(5);
    copy.SetProfileTolerance(0.02);
    EXPECT_EQ(source.GetComment(), "rougher");
    EXPECT_EQ(source.GetNumber(), 4);
    EXPECT_EQ(source.GetProfileTolerance(), 0.01);

    qvVeskanToolDescriptor assigned(misc::qvAutoPointer<const cadcam::qvTool>(), "", 0, 0.0);
    assigned = copy;
    EXPECT_EQ(assigned.GetCoreTool().GetPointer(), tool.GetPointer());
    EXPECT_EQ(assigned.GetComment(), "finisher");
    EXPECT_EQ(assigned.GetNumber(), 5);
}

} // namespace test_move_texts
