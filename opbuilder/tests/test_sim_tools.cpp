/*
 * Feeds short simulation texts to GetOperationsFromSimStream and checks the tools, operation
 * numbers and errors that come out, then checks the converter that turns parsed profile points and
 * arcs into a contour. The tool tests go through ReadTool or ReadTools, which keep the tools of
 * the first operation, and through As, which narrows a tool to the class a test needs. A table
 * pairs the text of one block per typed tool with the class and numbers it must yield. The
 * converter tests build their profiles in memory, so a failure there points at the geometry and
 * not at the text reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/opbuilder/qvSimProfileConverter.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvTaperMill.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "outside/veskan/model/qvVeskanToolPathFormatSyntaxException.h"
#include "post/machine/qvVeskanException.h"
#include "testing/qvExpectError.h"

namespace test_sim_tools
{

using cadcam::qvEnrichedTool;

// Returns the first operation's tools by value, so they outlive the local operation list. The text
// must yield at least one operation, because front() on an empty list is undefined. Exceptions
// pass through unreported, which is why the error tests call this function and not ReadTool.
std::vector<qvEnrichedTool> ReadTools(const std::string& text)
{
    std::istringstream stream(text);
    const qvVeskOperationBuilder::OperationList ops =
        qvVeskOperationBuilder::GetOperationsFromSimStream(stream, nullptr);
    return ops.front().GetTools();
}

// Reads a text that must hold exactly one tool. A parse error is logged and thrown on, so the
// calling test stops there instead of going on with an empty tool.
qvEnrichedTool ReadTool(const std::string& text)
{
    std::vector<qvEnrichedTool> tools;
    try
    {
        tools = ReadTools(text);
    }
    catch (const misc::qvException& e)
    {
        ADD_FAILURE() << e.GetCompleteErrorMessage();
        throw;
    }
    // ASSERT_EQ would not compile here, since it returns without a value and this function has to
    // return one. The check therefore lets the function run on, and the next line has to cope with
    // an empty list itself.
    EXPECT_EQ(1u, tools.size());
    return tools.empty() ? qvEnrichedTool() : tools.front();
}

// Gives the tool as a T, or nullptr when the entry has no tool or the tool is of another class.
// Classes derived from T pass as well, so this is no check for the exact class. The pointer is
// borrowed: the qvEnrichedTool must stay alive while it is used.
template <class T> const T* As(const qvEnrichedTool& tool)
{
    if (tool.GetTool().IsNull())
        return nullptr;
    return dynamic_cast<const T*>(&*tool.GetTool());
}

// Slot and lollipop mills need an arbor inside their cutting radius.
const std::string kArbor = "#ARBOR X=3 Y=25\n#ARBOR X=3 Y=40\n";

// One typed tool: its block and the class and values it must give.
struct TypedCase
{
    // Goes into the text as the tool type and also builds the tool name, so type 4 is read from a
    // block named T4.
    int type;
    // Must be six numbers parted by blanks: the test pastes them into the #TOOLCHANGE line and
    // parses them a second time to learn the diameter, flute and shoulder to expect.
    const char* values; // c2 .. c7
    // First value of #TOOLPARAMS. Where a class has a corner radius type, the expected list holds
    // the same number again.
    int cornerType;
    // Holding a reference is enough, because the objects typeid refers to live until the program
    // ends.
    const std::type_info& type_info;
    // Pulls out the values particular to the class, in the same order as they stand in expected.
    std::function<std::vector<double>(const cadcam::qvTool&)> own;
    std::vector<double> expected;
};

// Wraps a function on a concrete class so that all rows of the table share one signature. The cast
// is to a reference, so a tool of another class throws std::bad_cast and fails the test instead of
// being read wrongly.
template <class T, class F> std::function<std::vector<double>(const cadcam::qvTool&)> Own(F f)
{
    return [f](const cadcam::qvTool& tool) { return f(dynamic_cast<const T&>(tool)); };
}

// Each row is written as a block, read back and compared in two parts: first the exact class and
// its particular values, then what the revolved tools have in common, such as diameter, flute
// length, name and number.
TEST(SimTools, TypedToolsTakeTheirValues)
{
    using namespace cadcam;
    // c2 diameter, c3 c4 c5 own values, c6 flute, c7 shoulder.
    const TypedCase cases[] = {
        {1,
         "10 0 118 60 25 40",
         0,
         typeid(qvCtrDrill),
         Own<qvCtrDrill>(
             [](const qvCtrDrill& t) {
                 // For a centre drill c4 is the tip angle and c5 the shoulder angle, so "10 0 118
                 // 60 25 40" gives 118 and 60.
                 return std::vector<double>{t.GetTipAngle(), t.GetShoulderAngle()};
             }),
         {118, 60}},
        {2,
         "10 0 90 0 25 40",
         0,
         typeid(qvSpotDrill),
         Own<qvSpotDrill>([](const qvSpotDrill& t)
                          { return std::vector<double>{t.GetTipAngle()}; }),
         {90}},
        {3,
         "10 0 118 0 25 40",
         0,
         typeid(qvDrill),
         Own<qvDrill>([](const qvDrill& t) { return std::vector<double>{t.GetTipAngle()}; }),
         {118}},
        {4,
         "10 0.5 118 0 25 40",
         1,
         typeid(qvTapRH),
         Own<qvTapRH>(
             [](const qvTapRH& t)
             {
                 // The list mixes two lines of the block: radius 0.5, angle 118 and tap parameter
                 // 0 are c3, c4 and c5, while the 1 is the corner type from #TOOLPARAMS. The casts
                 // to double let numbers and enumerations share one vector.
                 return std::vector<double>{t.GetCornerRadius(), double(t.GetCornerRadiusType()),
                                            t.GetTipAngle(), double(t.GetTapParameter())};
             }),
         {0.5, 1, 118, 0}},
        {5,
         "10 0.5 118 0 25 40",
         1,
         typeid(qvTapLH),
         Own<qvTapLH>(
             [](const qvTapLH& t)
             {
                 return std::vector<double>{t.GetCornerRadius(), double(t.GetCornerRadiusType()),
                                            t.GetTipAngle(), double(t.GetTapParameter())};
             }),
         {0.5, 1, 118, 0}},
        {6,
         "10 0 0 0 25 40",
         0,
         typeid(qvReamer),
         Own<qvReamer>([](const qvReamer&) { return std::vector<double>{}; }),
         {}},
        {7,
         "10 1 5 0 25 40",
         1,
         typeid(qvBoreBar),
         Own<qvBoreBar>(
             [](const qvBoreBar& t)
             {
                 return std::vector<double>{t.GetCornerRadius(), t.GetTaperAngle(),
                                            double(t.GetCornerRadiusType())};
             }),
         {1, 5, 1}},
        {8,
         "10 0 0 0 25 40",
         0,
         typeid(qvCntrBore),
         Own<qvCntrBore>([](const qvCntrBore&) { return std::vector<double>{}; }),
         {}},
        {9,
         "10 0 90 0 25 40",
         0,
         typeid(qvCSink),
         Own<qvCSink>(
             [](const qvCSink& t)
             {
                 return std::vector<double>{t.GetCornerRadius(), double(t.GetCornerRadiusType()),
                                            t.GetTipAngle()};
             }),
         {0, 0, 90}},
        {10,
         "10 0 0 0 25 40",
         0,
         typeid(qvEndMill),
         Own<qvEndMill>([](const qvEndMill&) { return std::vector<double>{}; }),
         {}},
        {11,
         "10 0 0 0 25 40",
         0,
         typeid(qvSpherMill),
         Own<qvSpherMill>([](const qvSpherMill&) { return std::vector<double>{}; }),
         {}},
        {12,
         "10 0 45 20 25 40",
         0,
         typeid(qvChamferMill),
         Own<qvChamferMill>(
             [](const qvChamferMill& t) {
                 // Here c5 is the outside diameter, 20, and c2 stays the diameter, 10, which the
                 // common check below compares.
                 return std::vector<double>{t.GetCornerRadius(), t.GetTaperAngle(),
                                            t.GetOutsideDiameter()};
             }),
         {0, 45, 20}},
        {13,
         "10 1 10 30 25 40",
         1,
         typeid(qvFaceMill),
         Own<qvFaceMill>(
             [](const qvFaceMill& t)
             {
                 // The order differs from that of the text: in "10 1 10 30 25 40" the taper angle
                 // 10 is c4 and the outside diameter 30 is c5, yet the outside diameter is listed
                 // first. The expected values follow the list, not the columns.
                 return std::vector<double>{t.GetCornerRadius(), t.GetOutsideDiameter(),
                                            t.GetTaperAngle(), double(t.GetCornerRadiusType())};
             }),
         {1, 30, 10, 1}},
        {14,
         "10 1 0 0 25 40",
         1,
         typeid(qvSlotMill),
         Own<qvSlotMill>(
             [](const qvSlotMill& t) {
                 return std::vector<double>{t.GetCornerRadius(), double(t.GetCornerRadiusType())};
             }),
         {1, 1}},
        {15,
         "10 2 0 0 25 40",
         0,
         typeid(qvRadMill),
         Own<qvRadMill>([](const qvRadMill& t)
                        { return std::vector<double>{t.GetCornerRadius()}; }),
         {2}},
        {16,
         "20 1 20 0 10 40",
         1,
         typeid(qvDoveMill),
         Own<qvDoveMill>(
             [](const qvDoveMill& t)
             {
                 return std::vector<double>{t.GetCornerRadius(), t.GetTaperAngle(),
                                            double(t.GetCornerRadiusType())};
             }),
         {1, 20, 1}},
        {17,
         "10 1 5 0 25 40",
         1,
         typeid(qvTaperMill),
         Own<qvTaperMill>(
             [](const qvTaperMill& t)
             {
                 return std::vector<double>{t.GetCornerRadius(), t.GetTaperAngle(),
                                            double(t.GetCornerRadiusType())};
             }),
         {1, 5, 1}},
        {18,
         "10 0 0 0 25 40",
         0,
         typeid(qvLolMill),
         Own<qvLolMill>([](const qvLolMill&) { return std::vector<double>{}; }),
         {}},
        {19,
         "10 2 0 0 25 40",
         0,
         typeid(qvBullMill),
         Own<qvBullMill>([](const qvBullMill& t)
                         { return std::vector<double>{t.GetCornerRadius()}; }),
         {2}},
        {20,
         "12 0.5 30 10 25 40",
         0,
         typeid(qvBarrelMill),
         Own<qvBarrelMill>(
             [](const qvBarrelMill& t) {
                 // The upper diameter comes from c5, the corner radius from c3 and the profile
                 // radius from c4, so "12 0.5 30 10" is expected as 10, 0.5, 30. The 12 in c2 is
                 // the plain diameter.
                 return std::vector<double>{t.GetUpperDiameter(), t.GetCornerRadius(),
                                            t.GetProfileRadius()};
             }),
         {10, 0.5, 30}},
        {21,
         "10 1 20 2 25 40",
         0,
         typeid(qvConvexTipMill),
         Own<qvConvexTipMill>(
             [](const qvConvexTipMill& t)
             {
                 // Columns c3, c4 and c5 in their own order: corner radius 1, convex tip radius
                 // 20, flatness radius 2.
                 return std::vector<double>{t.GetCornerRadius(), t.GetConvexTipRadius(),
                                            t.GetFlatnessRadius()};
             }),
         {1, 20, 2}},
    };
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        // For type 4 this gives "#TOOLCHANGE T4 4 0.01 10 0.5 118 0 25 40" and "#TOOLPARAMS 1 0 3
        // 7 0". The arbor lines go into every block, although only some types need them, so that
        // all rows can share one text.
        const std::string text = "#TOOLCHANGE T" + std::to_string(c.type) + " " +
                                 std::to_string(c.type) + " 0.01 " + c.values + "\n#TOOLPARAMS " +
                                 std::to_string(c.cornerType) +
                                 " 0 3 7 0\n#TOOLCOMMENT \"my\" tool\n" + kArbor;
        const qvEnrichedTool tool = ReadTool(text);
        // Fatal, because the following lines dereference the tool.
        ASSERT_FALSE(tool.GetTool().IsNull());
        // typeid compares the exact class, where a dynamic_cast would also accept a derived one.
        // It matters for close relatives such as the right-hand and left-hand tap, whose rows
        // expect the same values.
        EXPECT_EQ(c.type_info, typeid(*tool.GetTool()));
        // Vectors compare with plain ==, without tolerance. That holds because the table uses only
        // whole numbers and 0.5, which a double stores exactly.
        EXPECT_EQ(c.expected, c.own(*tool.GetTool()));
        const cadcam::qvRevolvedTool* revolved = As<cadcam::qvRevolvedTool>(tool);
        ASSERT_NE(nullptr, revolved);
        std::istringstream values(c.values);
        // The three own values are extracted only to move the stream on to the flute and shoulder;
        // their meaning depends on the type and is checked through c.own above.
        double d = 0, own3 = 0, own4 = 0, own5 = 0, flute = 0, shoulder = 0;
        values >> d >> own3 >> own4 >> own5 >> flute >> shoulder;
        EXPECT_DOUBLE_EQ(d, revolved->GetDiameter());
        EXPECT_DOUBLE_EQ(flute, revolved->GetFluteLength());
        // The slot mill has no shoulder of its own.
        if (c.type != 14)
        {
            EXPECT_DOUBLE_EQ(shoulder, revolved->GetShoulderLength());
        }
        EXPECT_EQ("T" + std::to_string(c.type), tool.GetName());
        // The text has "my" in quotation marks, so this also shows that the reader drops quotes
        // from the comment.
        EXPECT_EQ("my tool", tool.GetComment());
        // The tool number is the third value of #TOOLPARAMS; the fourth, 7, belongs to the
        // operation.
        EXPECT_EQ(3, tool.GetNumber());
        EXPECT_DOUBLE_EQ(0.01, tool.GetProfileTolerance());
        EXPECT_EQ(measures::qvUnitsFactory::METRIC, tool.GetTool()->GetUnits());
    }
}

// Shows which column sets the outside diameter of a type 18 tool: c5 wins when it is not zero,
// else c4 is taken, and with both zero the mill keeps the default its constructor works out. So "0
// 2 3" gives 3 and "0 2 0" gives 2.
TEST(SimTools, LollipopTakesItsOwnValueFromC5ThenC4)
{
    const struct
    {
        const char* c3to5;
        // 0.0 does not mean an outside diameter of zero; it marks the row that expects the
        // default.
        double outside;
    } cases[] = {{"0 0 0", 0.0}, {"0 2 0", 2.0}, {"0 0 3", 3.0}, {"0 2 3", 3.0}};
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    const std::vector<cadcam::qvTPoint2d<double>> arbor = {{3, 25}, {3, 40}};
    // Reference for the default outside diameter. Diameter 10, shoulder 40, flute 25 and the arbor
    // points have to match the text read below, or the two mills would not be comparable.
    const cadcam::qvLolMill plain(10, cadcam::qvHolderDefinition<double>(metric), 40, 25,
                                  cadcam::qvArborDefinition<double>(arbor.data(), 2, metric),
                                  metric);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.c3to5);
        const qvEnrichedTool tool = ReadTool(std::string("#TOOLCHANGE L 18 0 10 ") + c.c3to5 +
                                             " 25 40\n#TOOLPARAMS 0 0 1 1 0\n" + kArbor);
        const cadcam::qvLolMill* mill = As<cadcam::qvLolMill>(tool);
        ASSERT_NE(nullptr, mill);
        EXPECT_DOUBLE_EQ(c.outside == 0.0 ? plain.GetOutsideDiameter() : c.outside,
                         mill->GetOutsideDiameter());
    }
}

TEST(SimTools, TypeZeroCarriesOnlyTheTexts)
{
    const qvEnrichedTool tool =
        ReadTool("#TOOLCHANGE probe 0 0.02 0 0 0 0 0 0\n#TOOLPARAMS 0 0 12.9 4 0\n"
                 "#TOOLCOMMENT a \"b\"\n");
    EXPECT_TRUE(tool.GetTool().IsNull());
    EXPECT_EQ("probe", tool.GetName());
    EXPECT_EQ("a b", tool.GetComment());
    EXPECT_EQ(12, tool.GetNumber());
    EXPECT_DOUBLE_EQ(0.02, tool.GetProfileTolerance());
}

// A #TOOLCHANGE line alone is enough for a tool. The type still selects the class, and the number
// that #TOOLPARAMS would have set stays 0.
TEST(SimTools, BlockWithoutParamsTakesZeros)
{
    const qvEnrichedTool tool = ReadTool("#TOOLCHANGE T 10 0 10 0 0 0 25 40\n");
    EXPECT_NE(nullptr, As<cadcam::qvEndMill>(tool));
    EXPECT_EQ(0, tool.GetNumber());
}

// A second #TOOLCHANGE closes the block before it, and a second #AXISNAME begins a new operation.
// Tools keep the order of the text.
TEST(SimTools, BlocksCloseInOrderAndTheFirstNamesTheOperation)
{
    std::istringstream stream(
        "#AXISNAME\n#TOOLCHANGE A 10 0 10 0 0 0 25 40\n#TOOLPARAMS 0 0 1 7 0\n"
        "#TOOLCHANGE B 0 0 0 0 0 0 0 0\n#TOOLPARAMS 0 0 2 9 0\n"
        "#AXISNAME\n#M X=1\n");
    const qvVeskOperationBuilder::OperationList ops =
        qvVeskOperationBuilder::GetOperationsFromSimStream(stream, nullptr);
    ASSERT_EQ(2u, ops.size());
    ASSERT_EQ(2u, ops.front().GetTools().size());
    EXPECT_EQ("A", ops.front().GetTools()[0].GetName());
    EXPECT_EQ("B", ops.front().GetTools()[1].GetName());
    // The operation number is the fourth value of #TOOLPARAMS. Tool A says 7 and tool B says 9,
    // and the first one counts.
    EXPECT_EQ(7, ops.front().GetNumber());
    // The number carries into an operation that names none.
    EXPECT_TRUE(ops.back().GetTools().empty());
    EXPECT_EQ(7, ops.back().GetNumber());
}

// Covers a corner type out of range, a type 50 block without any geometry, and a lathe tool with
// an insert but no holder. ReadTools is called directly, since ReadTool would record each expected
// exception as a failure.
TEST(SimTools, ToolErrors)
{
    qvtest::ExpectError<exceptions::qvVeskanException>(
        [] { ReadTools("#TOOLCHANGE T 10 0 10 0 0 0 25 40\n#TOOLPARAMS 3 0 1 1 0\n"); }, 0,
        "Undefined CornerRadiusType");
    try
    {
        ReadTools("#TOOLCHANGE T 50 0 10 0 0 0 25 40\n#TOOLPARAMS 0 0 1 1 0\n");
        // Reached only if the call above returns. ADD_FAILURE does not end the test, but without
        // an exception the checks in the handler are skipped.
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const exceptions::qvVeskanException& e)
    {
        EXPECT_EQ(38u, e.GetErrorCode());
        EXPECT_EQ("Could not initialize tool (Nr. 50) ", e.GetErrorMessage());
        // Fatal, because both parts are indexed below. The message is the parts strung together:
        // "Could not initialize tool (Nr. " carries the error number 38, and "50) " follows with
        // number 0.
        ASSERT_EQ(2u, e.GetParts().size());
        EXPECT_EQ(38, e.GetParts()[0].number);
        EXPECT_EQ("Could not initialize tool (Nr. ", e.GetParts()[0].text);
        EXPECT_EQ(0, e.GetParts()[1].number);
        EXPECT_EQ("50) ", e.GetParts()[1].text);
    }
    // A lathe tool needs both solids.
    qvtest::ExpectError<misc::qvException>(
        []
        {
            // The type is 50 for lathe tools as well as for generic ones; the #LATHECUTTINGPART
            // line is what makes this a lathe tool.
            ReadTools("#TOOLCHANGE L 50 0 0 0 0 0 0 0\n#LATHECUTTINGPART\n#POINT X=0 Y=0\n"
                      "#POINT X=1 Y=0\n#POINT X=1 Y=1\n#ENDCONTOUR\n");
        },
        0, "Accessing QV_NULL pointer");
}

// The points of the arc at n + 1 equal steps.
std::vector<std::pair<double, double>> Sample(const cadcam::qv2dArc<double>& arc, int n)
{
    std::vector<std::pair<double, double>> points;
    const double cx = arc.GetCenter()->GetX(), cy = arc.GetCenter()->GetY();
    for (int i = 0; i <= n; ++i)
    {
        // Angles are in degrees, and the sweep is signed, positive for counterclockwise. The
        // product with i comes first and is a double, so i / n is never an integer division. n
        // must not be 0.
        const double a =
            (arc.GetStartAngle() + arc.GetSweepAngle() * i / n) * 3.14159265358979323846 / 180.0;
        points.emplace_back(cx + arc.GetRadius() * std::cos(a), cy + arc.GetRadius() * std::sin(a));
    }
    return points;
}

double Distance(std::pair<double, double> a, std::pair<double, double> b)
{
    return std::hypot(a.first - b.first, a.second - b.second);
}

// Three points fix the circle, and the middle point decides which way round the arc goes. From (0,
// 10) to (10, 0) the sweep is -90 through the upper right point at 45 degrees, but 270 through the
// lower right point at 315 degrees.
TEST(SimProfileConverter, ArcsRunFromStartThroughMiddleToEnd)
{
    const struct
    {
        const char* name;
        double s[2], e[2], m[2];
        double cx, cy, r, sweep;
    } cases[] = {
        {"upper half", {10, 0}, {-10, 0}, {0, 10}, 0, 0, 10, 180},
        {"lower half", {10, 0}, {-10, 0}, {0, -10}, 0, 0, 10, -180},
        {"long way", {0, 10}, {10, 0}, {7.0710678, -7.0710678}, 0, 0, 10, 270},
        {"short way", {0, 10}, {10, 0}, {7.0710678, 7.0710678}, 0, 0, 10, -90},
        {"quarter", {5, 0}, {7, 2}, {6.41421356, 0.58578644}, 5, 2, 2, 90},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvSimParserProfile profile;
        // The constructor takes start, end, then middle, unlike the order in which the points are
        // passed along the arc. Swapping the last two would describe another arc on the same
        // circle.
        profile.push_back(misc::qvAutoPointer<qvSimParserProfileInformationStructure>(
            new qvSimParserProfileArc(c.s[0], c.s[1], c.e[0], c.e[1], c.m[0], c.m[1])));
        opCollection::qvSimProfileConverter converter;
        const cadcam::qv2dContour<double> contour = converter.ToContour(profile);
        ASSERT_EQ(1u, contour.GetCount());
        const cadcam::qv2dArc<double>* arc =
            dynamic_cast<const cadcam::qv2dArc<double>*>(&*contour.GetElements().front());
        ASSERT_NE(nullptr, arc);
        // The tolerance allows for the table, which gives the middle points to seven or eight
        // decimals only.
        EXPECT_NEAR(c.cx, arc->GetCenter()->GetX(), 1e-6);
        EXPECT_NEAR(c.cy, arc->GetCenter()->GetY(), 1e-6);
        EXPECT_NEAR(c.r, arc->GetRadius(), 1e-6);
        EXPECT_NEAR(c.sweep, arc->GetSweepAngle(), 1e-5);
        // The steps must be fine enough for the 0.01 limit below. The longest case, 270 degrees at
        // radius 10, is about 47.1 long, so samples lie about 0.013 apart and the middle point is
        // at most about 0.0065 from one of them.
        const std::vector<std::pair<double, double>> points = Sample(*arc, 3600);
        // The end points are held far more tightly than the centre, as neighbouring contour
        // elements have to meet there.
        EXPECT_NEAR(0.0, Distance(points.front(), {c.s[0], c.s[1]}), 1e-9);
        EXPECT_NEAR(0.0, Distance(points.back(), {c.e[0], c.e[1]}), 1e-9);
        double nearest = 1e9;
        for (const auto& p : points)
            nearest = std::min(nearest, Distance(p, {c.m[0], c.m[1]}));
        EXPECT_LT(nearest, 0.01);
    }
}

// Covers arcs whose three points give no circle. Points on one line become a straight run, while
// points that coincide are refused, each kind with its own message.
TEST(SimProfileConverter, DegenerateArcs)
{
    // Converts the point (-1, 0) followed by an arc from (0, 0). The parameters name the middle
    // point first and the end point second, the reverse of the arc's constructor.
    const auto convert = [](double mx, double my, double ex, double ey)
    {
        qvSimParserProfile profile;
        profile.push_back(misc::qvAutoPointer<qvSimParserProfileInformationStructure>(
            new qvSimParserProfilePoint(-1, 0)));
        profile.push_back(misc::qvAutoPointer<qvSimParserProfileInformationStructure>(
            new qvSimParserProfileArc(0, 0, ex, ey, mx, my)));
        opCollection::qvSimProfileConverter converter;
        return converter.ToContour(profile);
    };
    // Three points on one line: one straight run from the point before.
    const cadcam::qv2dContour<double> line = convert(1, 0, 2, 0);
    ASSERT_EQ(1u, line.GetCount());
    const cadcam::qv2dPolyLine<double>* poly =
        dynamic_cast<const cadcam::qv2dPolyLine<double>*>(&*line.GetElements().front());
    ASSERT_NE(nullptr, poly);
    // The run starts at the lone point (-1, 0) and ends at the arc's end, x = 2, so the
    // straightened arc joined the points before it and did not open an element of its own.
    ASSERT_EQ(3u, poly->GetPointCount());
    EXPECT_EQ(2.0, poly->GetPoints().back()->GetX());
    qvtest::ExpectError<misc::qvException>([&] { convert(0, 0, 2, 0); }, 0,
                                           "Inner point is equal with start point or end point.");
    // Start and end are both (0, 0). Even with a distinct middle point this leaves two different
    // points, through which no single circle is fixed.
    qvtest::ExpectError<misc::qvException>([&] { convert(1, 1, 0, 0); }, 0,
                                           "Passed points does not define an circle.");
}

// Reads a type 50 tool whose cutting part is a line, an arc and a line. A point given twice ends
// one element and starts the next: (5, 0) closes the first line and begins the arc, and (7, 2)
// ends the arc and begins the last line. The #ARC line holds the arc's middle point.
TEST(SimTools, GenericToolFromAThreeElementProfile)
{
    const qvEnrichedTool tool =
        ReadTool("#TOOLCHANGE G 50 0 0 0 0 0 0 0\n#TOOLPARAMS 0 0 1 1 0\n#HOLDER X=10 Y=40\n"
                 "#HOLDER X=10 Y=60\n#CUTTINGPART\n#POINT X=0 Y=0\n#POINT X=5 Y=0\n"
                 "#POINT X=5 Y=0\n#ARC X=6.41421 Y=0.58579\n#POINT X=7 Y=2\n#POINT X=7 Y=2\n"
                 "#POINT X=7 Y=20\n#NONCUTTINGPART\n#POINT X=7 Y=20\n#POINT X=7 Y=40\n");
    const cadcam::qvGenericRevolvedTool* generic = As<cadcam::qvGenericRevolvedTool>(tool);
    ASSERT_NE(nullptr, generic);
    const cadcam::qvToolShaft::PartList& parts = *generic->GetShaft();
    ASSERT_EQ(2u, parts.size());
    EXPECT_NE(nullptr,
              dynamic_cast<const cadcam::qvCuttingPartDefinition<double>*>(&*parts.front()));
    EXPECT_NE(nullptr,
              dynamic_cast<const cadcam::qvNonCuttingPartDefinition<double>*>(&*parts.back()));
    const cadcam::qvRevolvedSolidDefinition<double>* solid =
        dynamic_cast<const cadcam::qvRevolvedSolidDefinition<double>*>(
            &*parts.front()->GetSolidDefinition());
    ASSERT_NE(nullptr, solid);
    const cadcam::qv2dContour<double>& contour = solid->GetContour();
    // Fatal, since the iterator below is dereferenced three times without a check for the end.
    ASSERT_EQ(3u, contour.GetCount());
    auto element = contour.GetElements().begin();
    const auto* first = dynamic_cast<const cadcam::qv2dPolyLine<double>*>(&**element++);
    const auto* arc = dynamic_cast<const cadcam::qv2dArc<double>*>(&**element++);
    const auto* last = dynamic_cast<const cadcam::qv2dPolyLine<double>*>(&**element);
    ASSERT_TRUE(first != nullptr && arc != nullptr && last != nullptr);
    EXPECT_EQ(2u, first->GetPointCount());
    EXPECT_EQ(5.0, first->GetEndPoint()->GetX());
    // The looser tolerance fits the text, where the middle point has only five decimals.
    EXPECT_NEAR(5.0, arc->GetCenter()->GetX(), 1e-4);
    EXPECT_NEAR(2.0, arc->GetCenter()->GetY(), 1e-4);
    EXPECT_NEAR(2.0, arc->GetRadius(), 1e-4);
    EXPECT_NEAR(90.0, arc->GetSweepAngle(), 1e-3);
    EXPECT_EQ(20.0, last->GetEndPoint()->GetY());
}

// Nine lines of text with one triangle. The count matters: the line number expected in the mesh
// test rests on it.
const char* const kTriangle =
    "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n"
    "   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid t\n";

// Z on the #LATHECUTTINGPART line becomes the base level of the contour set, and #EXTRUSIONVECTOR
// the direction of the solid. The holder names neither, so both must come out as zero and not be
// left over from the insert.
TEST(SimTools, LatheToolFromContours)
{
    const qvEnrichedTool tool =
        ReadTool("#TOOLCHANGE L 50 0 0 0 0 0 0 0\n#TOOLPARAMS 0 0 5 1 0\n#LATHECUTTINGPART Z=12\n"
                 "#POINT X=0 Y=0\n#POINT X=4 Y=0\n#POINT X=4 Y=4\n#POINT X=0 Y=4\n"
                 "#EXTRUSIONVECTOR X=0 Y=0 Z=1\n#LATHEHOLDER\n#POINT X=0 Y=4\n#POINT X=4 Y=4\n"
                 "#POINT X=4 Y=30\n#POINT X=0 Y=30\n#ENDCONTOUR\n");
    const cadcam::qvLatheTool* lathe = As<cadcam::qvLatheTool>(tool);
    ASSERT_NE(nullptr, lathe);
    const auto* insert = dynamic_cast<const cadcam::qvExtrudedSolidDefinition<double>*>(
        &*lathe->GetInsert().GetSolidDefinition());
    const auto* holder = dynamic_cast<const cadcam::qvExtrudedSolidDefinition<double>*>(
        &*lathe->GetHolder().GetSolidDefinition());
    ASSERT_TRUE(insert != nullptr && holder != nullptr);
    EXPECT_EQ(12.0, insert->GetContourSet().m_baseLevel);
    ASSERT_EQ(1u, insert->GetContourSet().m_contours.size());
    EXPECT_EQ(1.0, insert->GetExtrusionVector().GetZ());
    EXPECT_EQ(0.0, holder->GetExtrusionVector().GetZ());
    EXPECT_EQ(0.0, holder->GetContourSet().m_baseLevel);
    EXPECT_EQ(5, tool.GetNumber());
}

TEST(SimTools, LatheToolFromMeshesAndTheLinesAfterThem)
{
    std::istringstream stream(std::string("#TOOLCHANGE L 50 0 0 0 0 0 0 0\n#LATHECUTTINGPART\n"
                                          "#MESH\n") +
                              kTriangle + kTriangle + "#LATHEHOLDER Z=2\n#MESH\n" + kTriangle +
                              "#M X=1\n#M Y\n");
    try
    {
        qvVeskOperationBuilder::GetOperationsFromSimStream(stream, nullptr);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const exceptions::qvVeskanToolPathFormatSyntaxException& e)
    {
        // The mesh lines count: the faulty move is line 34 of the text.
        EXPECT_EQ(34u, e.GetLine());
    }
    // The same tool without the faulty move. The valid "#M X=1" stays in to show that a mesh ends
    // where the next # line starts.
    const qvEnrichedTool tool =
        ReadTool(std::string("#TOOLCHANGE L 50 0 0 0 0 0 0 0\n#LATHECUTTINGPART\n#MESH\n") +
                 kTriangle + kTriangle + "#LATHEHOLDER Z=2\n#MESH\n" + kTriangle + "#M X=1\n");
    const cadcam::qvLatheTool* lathe = As<cadcam::qvLatheTool>(tool);
    ASSERT_NE(nullptr, lathe);
    const auto* insert = dynamic_cast<const cadcam::qvMeshSolidDefinition<double>*>(
        &*lathe->GetInsert().GetSolidDefinition());
    const auto* holder = dynamic_cast<const cadcam::qvMeshSolidDefinition<double>*>(
        &*lathe->GetHolder().GetSolidDefinition());
    ASSERT_TRUE(insert != nullptr && holder != nullptr);
    // Two solids after one another make one mesh of two triangles.
    EXPECT_EQ(2u, insert->GetMesh().GetNumberOfTriangles());
    EXPECT_EQ(1u, holder->GetMesh().GetNumberOfTriangles());
}

} // namespace test_sim_tools
