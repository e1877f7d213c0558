/*
 * Runs tool definition lines of a CL file as text and checks the qvCLToolRecord they build, then
 * reads the same kind of record from binary bytes. Most tests create a fresh ToolLines, feed it
 * lines in file order and inspect the record through Record(). Order matters throughout: QV_POINT
 * values wait in the record until a later tool line or Complete() moves them into the part or
 * contour defined last, and holder, arbor and part lines are refused once a tool exists. Refusal
 * tests compare error code and text, and also check that the refused line left the record as it
 * was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvWireTool.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/tests/cl_tool_lines.h"
#include "testing/qvBinaryToolRecordWriters.h"
#include "testing/qvExpectError.h"
#include "testing/qvMemoryStreams.h"

namespace test_cl_tools_from_cl
{

using cl_tool_lines::Points;
using cl_tool_lines::PolyLinePoints;
using cl_tool_lines::ProfileOf;
using cl_tool_lines::ToolLines;

// Marks a value that a tool kind does not report. NaN is unequal even to itself, so fields holding
// it must be compared through ExpectSame; a plain EXPECT_EQ would fail although both sides are
// NaN.
const double kNone = std::numeric_limits<double>::quiet_NaN();
// A neck thin enough for every APT row.
const char* const kArbor = "QV_TOOL_ARB_DEF 4 0 4 10";
// Goes with code 25013, raised when a line's values do not split into x, y pairs.
const char* const kPairs = "Invalid number of pairs";
// Goes with code 25035: points are waiting, but the part or contour they would go to already has a
// profile.
const char* const kAlreadyDefined = "Contour points already defined";
// Goes with code 25036: points are waiting and no part can take them, or a lathe line comes before
// a lathe part was opened.
const char* const kNoDestination = "Missing destination for provided profile points";

// Runs one line and requires the parser's own exception type with this code and text. Errors
// raised by Complete() or by the foundation classes do not fit here, so those tests call
// qvtest::ExpectError directly.
void ExpectCLError(ToolLines& lines, const std::string& line, uint32_t code, const char* text)
{
    qvtest::ExpectError<qvCimCLParserException>([&] { lines.Run(line); }, code, text);
}

// What the typed tool classes report, read back through their own getters.
struct ToolValues
{
    // Stays empty when ReadBack recognises no class, so an unexpected tool type shows up as a
    // mismatch in kind.
    std::string kind;
    double diameter = kNone;
    double flute = kNone;
    double shoulder = kNone;
    double cornerRadius = kNone;
    // -1 means that no corner type was read for this kind of tool, as with drills, end mills and
    // bull mills.
    int cornerType = -1;
    double angle = kNone;
};

// Collects the three common lengths first, then tries the concrete classes in turn; the first cast
// that succeeds names the kind and adds the values that class offers. Fields without a getter here
// keep their defaults, which the expectation tables rely on.
ToolValues ReadBack(const cadcam::qvTool& tool)
{
    ToolValues v;
    const auto* typed = dynamic_cast<const cadcam::qvTypedRevolvedTool*>(&tool);
    // A tool that is not a typed revolved tool comes back with all defaults: empty kind, NaN
    // values and corner type -1.
    if (typed == nullptr)
        return v;
    v.diameter = typed->GetDiameter();
    v.flute = typed->GetFluteLength();
    v.shoulder = typed->GetShoulderLength();
    if (const auto* t = dynamic_cast<const cadcam::qvDoveMill*>(&tool))
    {
        v.kind = "dove";
        v.cornerRadius = t->GetCornerRadius();
        v.cornerType = t->GetCornerRadiusType();
        v.angle = t->GetTaperAngle();
    }
    else if (const auto* t = dynamic_cast<const cadcam::qvTaperMill*>(&tool))
    {
        v.kind = "taper";
        v.cornerRadius = t->GetCornerRadius();
        v.cornerType = t->GetCornerRadiusType();
        v.angle = t->GetTaperAngle();
    }
    else if (const auto* t = dynamic_cast<const cadcam::qvDrill*>(&tool))
    {
        v.kind = "drill";
        v.angle = t->GetTipAngle();
    }
    else if (const auto* t = dynamic_cast<const cadcam::qvSlotMill*>(&tool))
    {
        v.kind = "slot";
        v.cornerRadius = t->GetCornerRadius();
        v.cornerType = t->GetCornerRadiusType();
    }
    else if (const auto* t = dynamic_cast<const cadcam::qvBullMill*>(&tool))
    {
        v.kind = "bull";
        v.cornerRadius = t->GetCornerRadius();
    }
    else if (dynamic_cast<const cadcam::qvEndMill*>(&tool) != nullptr)
        v.kind = "end";
    else if (dynamic_cast<const cadcam::qvLolMill*>(&tool) != nullptr)
        v.kind = "lollipop";
    else if (dynamic_cast<const cadcam::qvSpherMill*>(&tool) != nullptr)
        v.kind = "spherical";
    return v;
}

// Treats an expected NaN as "must be absent" and otherwise compares with the few-ULP tolerance of
// EXPECT_DOUBLE_EQ. The text in what names the field, because the row trace alone does not tell
// which value failed.
void ExpectSame(double actual, double expected, const char* what)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what;
    else
        EXPECT_DOUBLE_EQ(actual, expected) << what;
}

// The rows fix the order of the rules. A taper angle T gives a dove mill for K=1 and a taper mill
// for K=0; without it a point angle P gives a drill. After that the corner radius R decides: 0
// gives slot or end mill, exactly D/2 gives lollipop or spherical mill, anything else gives slot
// or bull mill, with K=1 choosing the first of each pair.
TEST(ClToolsFromCl, AptValuesChooseTheToolByTheFirstMatchingRule)
{
    struct Row
    {
        const char* values;
        // Filled by position: kind, diameter, flute, shoulder, corner radius, corner type, angle.
        // Reordering the fields of ToolValues would silently shift the numbers in the rows, since
        // most of them are doubles.
        ToolValues expected;
    };
    // D L S R P T K; a slot mill's shoulder is its flute length. Slot and
    // lollipop mills need an arbor, so every row has one.
    const std::vector<Row> rows = {
        {"10 20 30 2 0 5 1", {"dove", 10, 20, 30, 2, 1, 5}},
        {"10 20 30 2 0 5 0", {"taper", 10, 20, 30, 2, 1, 5}},
        // The taper angle wins over a point angle, whatever the flag.
        {"10 20 30 2 118 5 0", {"taper", 10, 20, 30, 2, 1, 5}},
        // The dove mill itself turns a rounded corner of radius 0 into a sharp one.
        {"10 20 30 0 118 5 1", {"dove", 10, 20, 30, 0, 0, 5}},
        {"10 20 30 2 118 0 0", {"drill", 10, 20, 30, kNone, -1, 118}},
        {"10 20 30 2 118 0 1", {"drill", 10, 20, 30, kNone, -1, 118}},
        {"10 20 30 0 0 0 1", {"slot", 10, 20, 20, 0, 0, kNone}},
        {"10 20 30 0 0 0 0", {"end", 10, 20, 30, kNone, -1, kNone}},
        {"10 20 30 5 0 0 1", {"lollipop", 10, 20, 30, kNone, -1, kNone}},
        {"10 20 30 5 0 0 0", {"spherical", 10, 20, 30, kNone, -1, kNone}},
        // L - 2R below 0.001: rounded over the whole flute.
        {"10 4 30 2 0 0 1", {"slot", 10, 4, 4, 2, 2, kNone}},
        // The slot mill makes a full round of half its flute length.
        {"10 4.0005 30 2 0 0 1", {"slot", 10, 4.0005, 4.0005, 4.0005 / 2, 2, kNone}},
        {"10 4.002 30 2 0 0 1", {"slot", 10, 4.002, 4.002, 2, 1, kNone}},
        {"10 20 30 2 0 0 1", {"slot", 10, 20, 20, 2, 1, kNone}},
        {"10 20 30 2 0 0 0", {"bull", 10, 20, 30, 2, -1, kNone}},
        // Half the diameter compares exactly.
        {"10 20 30 4.999999 0 0 0", {"bull", 10, 20, 30, 4.999999, -1, kNone}},
        {"12 25 40 3 0 0 0", {"bull", 12, 25, 40, 3, -1, kNone}},
    };
    // The three rows around L=4 and R=2 probe the full-round limit. L - 2R is 0 for 4 and 0.0005
    // for 4.0005, both below 0.001, so the corner type is 2; for 4.002 it is 0.002, so the type is
    // 1 and the radius stays 2.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.values);
        ToolLines lines;
        // The arbor has to come before the APT line, because that line creates the tool and an
        // arbor line after it is refused.
        lines.Run(kArbor);
        lines.Run(std::string("QV_TOOL_DEF_APT ") + row.values);
        // The fatal form is needed, as the next line dereferences the tool.
        ASSERT_FALSE(lines.Record().GetTool().IsNull());
        const ToolValues v = ReadBack(*lines.Record().GetTool());
        EXPECT_EQ(v.kind, row.expected.kind);
        ExpectSame(v.diameter, row.expected.diameter, "diameter");
        ExpectSame(v.flute, row.expected.flute, "flute length");
        ExpectSame(v.shoulder, row.expected.shoulder, "shoulder length");
        ExpectSame(v.cornerRadius, row.expected.cornerRadius, "corner radius");
        EXPECT_EQ(v.cornerType, row.expected.cornerType);
        ExpectSame(v.angle, row.expected.angle, "angle");
    }
}

TEST(ClToolsFromCl, AptToolTakesTheRecordsHolderArborAndUnits)
{
    // The unit is given to the record, not to the lines. The numbers must come through
    // unconverted: the holder's 2 becomes 1 only because part lines carry diameters and profiles
    // hold radii.
    ToolLines lines(measures::qvUnitsFactory::INCH);
    lines.RunAll({"QV_TOOL_HLD_DEF 2 0 2 3", "QV_TOOL_ARB_DEF 1 0 1 0.5",
                  "QV_TOOL_DEF_APT 0.5 1 1.5 0 0 0 0"});
    const cadcam::qvTool& tool = *lines.Record().GetTool();
    EXPECT_EQ(tool.GetUnits(), measures::qvUnitsFactory::INCH);
    EXPECT_EQ(ProfileOf(tool.GetHolder()), (Points{{1, 0}, {1, 3}}));
    EXPECT_EQ(ProfileOf(tool.GetArbor()), (Points{{0.5, 0}, {0.5, 0.5}}));
}

// A second APT line is accepted although a tool exists, unlike holder, arbor and part lines. Its
// radius 4 is exactly half of diameter 8 and the last value is 0, which makes the new tool
// spherical.
TEST(ClToolsFromCl, AptReplacesTheToolButARefusedOneLeavesItAsItWas)
{
    ToolLines lines;
    lines.Run("QV_TOOL_DEF_APT 10 20 30 0 0 0 0");
    lines.Run("QV_TOOL_DEF_APT 8 20 30 4 0 0 0");
    // The raw pointer is kept to compare identity afterwards. An equal but newly built tool would
    // not pass, so the refused line must not have touched the stored one.
    const cadcam::qvTool* sphere = lines.Record().GetTool().GetPointer();
    EXPECT_EQ(ReadBack(*sphere).kind, "spherical");
    EXPECT_EQ(ReadBack(*sphere).diameter, 8.0);

    // The foundation's own error ends the line.
    qvtest::ExpectError<qvcadcamException>([&] { lines.Run("QV_TOOL_DEF_APT -10 20 30 0 0 0 0"); },
                                           2185, "Invalid shoulder diameter");
    EXPECT_EQ(lines.Record().GetTool().GetPointer(), sphere);
}

// Checks the same six values under each keyword. Where x is a diameter, 20, 20 and 7 become 10, 10
// and 3.5; a contour keeps 20, 20 and 7. The heights 0, 50 and 60 stay the same in both cases.
TEST(ClToolsFromCl, PartLinesHalveTheirDiametersAndContoursDoNot)
{
    struct Row
    {
        const char* keyword;
        bool halved;
    };
    const std::vector<Row> rows = {{"QV_TOOL_HLD_DEF", true},
                                   {"QV_TOOL_ARB_DEF", true},
                                   {"QV_TOOL_NON_CUT_PART_DEF", true},
                                   {"QV_TOOL_CUT_PART_DEF", true},
                                   {"QV_CONTOUR", false}};
    const std::vector<double> values = {20, 0, 20, 50, 7, 60};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.keyword);
        ToolLines lines;
        // QV_CONTOUR needs an open lathe part, otherwise it fails for lack of a destination. The
        // other four keywords are not affected by it, so one setup serves all rows.
        lines.Run("QV_LATHE_TOOL_CUT_PART_DEF 0");
        std::string line = row.keyword;
        for (double v : values)
            line += " " + std::to_string(v);
        lines.Run(line);

        Points expected;
        // Walks the flat list two at a time, x at i and y at i + 1, so values must hold an even
        // count.
        for (size_t i = 0; i < values.size(); i += 2)
            expected.emplace_back(row.halved ? values[i] / 2 : values[i], values[i + 1]);

        // Each keyword stores its profile in a different place, so the result is fetched by
        // keyword. For parts and contours the newest entry is the last one.
        const qvCLToolRecord& record = lines.Record();
        Points actual;
        if (row.keyword == std::string("QV_TOOL_HLD_DEF"))
            actual = ProfileOf(*record.GetHolder());
        else if (row.keyword == std::string("QV_TOOL_ARB_DEF"))
            actual = ProfileOf(*record.GetArbor());
        else if (row.keyword == std::string("QV_CONTOUR"))
            actual = PolyLinePoints(record.GetLatheCuttingPart().contours.back());
        else
            actual = ProfileOf(*record.GetParts().back());
        EXPECT_EQ(actual, expected);
    }
}

// Besides the error, a refused line must leave no trace: no replaced holder or arbor, no empty
// part appended, no counter raised.
TEST(ClToolsFromCl, OddValueCountsAreRefusedAndChangeNothing)
{
    const char* const lines[] = {"QV_TOOL_HLD_DEF 20 0 20", "QV_TOOL_ARB_DEF 1",
                                 "QV_TOOL_NON_CUT_PART_DEF 1 2 3", "QV_TOOL_CUT_PART_DEF 9",
                                 "QV_CONTOUR 0 0 1"};
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        ToolLines tool;
        // With a lathe part open, QV_CONTOUR gets as far as the pair check. Without it the
        // expected code would be 25036 instead of 25013.
        tool.Run("QV_LATHE_TOOL_CUT_PART_DEF 0");
        const cadcam::qvHolderDefinition<double>* holder = tool.Record().GetHolder().GetPointer();
        const cadcam::qvArborDefinition<double>* arbor = tool.Record().GetArbor().GetPointer();
        ExpectCLError(tool, line, 25013, kPairs);
        EXPECT_EQ(tool.Record().GetHolder().GetPointer(), holder);
        EXPECT_EQ(tool.Record().GetArbor().GetPointer(), arbor);
        EXPECT_TRUE(tool.Record().GetParts().empty());
        EXPECT_EQ(tool.Record().GetCuttingPartCount(), 0);
        EXPECT_EQ(tool.Record().GetNonCuttingPartCount(), 0);
        EXPECT_TRUE(tool.Record().GetLatheCuttingPart().contours.empty());
    }
}

// The counters are kept per kind while GetParts() holds both kinds in one list, so the order along
// the tool has to be read from the type of each element.
TEST(ClToolsFromCl, PartsCountByKindInTheOrderDefined)
{
    ToolLines lines;
    lines.RunAll({"QV_TOOL_CUT_PART_DEF 0 0 10 0 10 20", "QV_TOOL_NON_CUT_PART_DEF 8 20 8 35",
                  "QV_TOOL_CUT_PART_DEF 6 35 6 40"});
    EXPECT_EQ(lines.Record().GetCuttingPartCount(), 2);
    EXPECT_EQ(lines.Record().GetNonCuttingPartCount(), 1);
    std::vector<bool> cutting;
    for (const qvCLToolRecord::PartPointer& part : lines.Record().GetParts())
        cutting.push_back(dynamic_cast<const cadcam::qvCuttingPartDefinition<double>*>(
                              part.GetPointer()) != nullptr);
    EXPECT_EQ(cutting, (std::vector<bool>{true, false, true}));
}

// A tool from an APT line and one from a wire line must both close the record to further parts.
// The last row has an odd value count as well, and the expected code 25024 rather than 25013 shows
// which check comes first.
TEST(ClToolsFromCl, PartsAfterTheToolExistsAreRefused)
{
    struct Row
    {
        const char* line;
        uint32_t code;
        const char* text;
    };
    const std::vector<Row> rows = {
        {"QV_TOOL_HLD_DEF 20 0 20 50", 25018, "Holder is defined after tool creation"},
        {"QV_TOOL_ARB_DEF 12 0 12 10", 25019, "Arbor is defined after tool creation"},
        {"QV_TOOL_NON_CUT_PART_DEF 8 0 8 10", 25023,
         "Non-cutting part is defined after tool creation"},
        {"QV_TOOL_CUT_PART_DEF 10 0 10 20", 25024, "Cutting part is defined after tool creation"},
        // Checked before the pairs.
        {"QV_TOOL_CUT_PART_DEF 10", 25024, "Cutting part is defined after tool creation"},
    };
    const char* const builders[] = {"QV_TOOL_DEF_APT 10 20 30 0 0 0 0", "QV_WIRE_DEFINITION 0.3"};
    for (const char* builder : builders)
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(builder) + " / " + row.line);
            ToolLines lines;
            lines.Run(builder);
            // Taken after the builder line, so the comparison covers just what the refused line
            // did.
            const cadcam::qvHolderDefinition<double>* holder =
                lines.Record().GetHolder().GetPointer();
            const cadcam::qvArborDefinition<double>* arbor = lines.Record().GetArbor().GetPointer();
            ExpectCLError(lines, row.line, row.code, row.text);
            EXPECT_EQ(lines.Record().GetHolder().GetPointer(), holder);
            EXPECT_EQ(lines.Record().GetArbor().GetPointer(), arbor);
            EXPECT_TRUE(lines.Record().GetParts().empty());
            EXPECT_EQ(lines.Record().GetCuttingPartCount(), 0);
            EXPECT_EQ(lines.Record().GetNonCuttingPartCount(), 0);
        }
}

// Each row defines an empty part, queues two points and then runs some other tool line. Points are
// given with diameters like the values of a part line, so 40 must arrive as 20 while the heights
// stay.
TEST(ClToolsFromCl, PendingPointsFillTheEmptyPartDefinedLast)
{
    struct Row
    {
        const char* part;
        const char* next;
    };
    // Every tool line places the points before it does its own work.
    const std::vector<Row> rows = {
        {"QV_TOOL_HLD_DEF", "QV_TOOL_DEF_APT 10 20 30 0 0 0 0"},
        {"QV_TOOL_ARB_DEF", "QV_TOOL_HLD_DEF 60 0 60 40"},
        {"QV_TOOL_NON_CUT_PART_DEF", "QV_TOOL_ARB_DEF"},
        {"QV_TOOL_CUT_PART_DEF", "QV_TOOL_NON_CUT_PART_DEF"},
        {"QV_TOOL_CUT_PART_DEF", "QV_TOOL_CUT_PART_DEF"},
        {"QV_TOOL_HLD_DEF", "QV_LATHE_TOOL_CUT_PART_DEF 0"},
        {"QV_TOOL_HLD_DEF", "QV_LATHE_TOOL_HOLDER_PART_DEF 0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.part) + " / " + row.next);
        ToolLines lines;
        lines.RunAll({row.part, "QV_POINT 40 0", "QV_POINT 40 30"});
        const qvCLToolRecord& record = lines.Record();
        const std::string part = row.part;
        // The target is fetched before the next line runs, because that line may append a part of
        // its own and back() would then name the wrong one. The cast of the arbor pointer gives
        // the conditional a common base type; holder and arbor pointers do not convert to each
        // other.
        const cadcam::qvToolPartDefinition<double>* target =
            part == "QV_TOOL_HLD_DEF"   ? record.GetHolder().GetPointer()
            : part == "QV_TOOL_ARB_DEF" ? static_cast<const cadcam::qvToolPartDefinition<double>*>(
                                              record.GetArbor().GetPointer())
                                        : record.GetParts().back().GetPointer();
        // Points wait until the next tool line.
        EXPECT_TRUE(ProfileOf(*target).empty());
        EXPECT_EQ(record.GetPendingPoints(), (std::vector<double>{40, 0, 40, 30}));

        lines.Run(row.next);
        EXPECT_EQ(ProfileOf(*target), (Points{{20, 0}, {20, 30}}));
        EXPECT_TRUE(record.GetPendingPoints().empty());
    }
}

// Points are not placed by each line that follows them. The vector line and the wire line leave
// them alone, even though the wire line creates a tool.
TEST(ClToolsFromCl, PendingPointsWaitPastPointVectorAndWireLines)
{
    ToolLines lines;
    lines.RunAll({"QV_TOOL_HLD_DEF", "QV_POINT 1 2", "QV_POINT 3 2", "QV_LATHE_TOOL_CUT_PART_DEF 0",
                  "QV_POINT 3 4"});
    // The lathe line placed the first pairs; the last waits for the next tool line.
    EXPECT_EQ(ProfileOf(*lines.Record().GetHolder()), (Points{{0.5, 2}, {1.5, 2}}));
    // The vector line is accepted here because the lathe part opened above is still current.
    lines.RunAll({"QV_EXTRUSION_VECTOR 0 0 1", "QV_WIRE_DEFINITION 0.3"});
    EXPECT_EQ(lines.Record().GetPendingPoints(), (std::vector<double>{3, 4}));
}

// The holder got its profile from its own line, so the waiting point may not extend it. The APT
// line has to fail before building anything: no tool appears, the holder keeps its two points and
// the waiting point stays queued.
TEST(ClToolsFromCl, PointsIntoAPartThatHasAProfileAreRefused)
{
    ToolLines lines;
    lines.RunAll({"QV_TOOL_HLD_DEF 20 0 20 50", "QV_POINT 40 60"});
    const cadcam::qvHolderDefinition<double>* holder = lines.Record().GetHolder().GetPointer();
    ExpectCLError(lines, "QV_TOOL_DEF_APT 10 20 30 0 0 0 0", 25035, kAlreadyDefined);
    EXPECT_EQ(lines.Record().GetHolder().GetPointer(), holder);
    EXPECT_EQ(ProfileOf(*holder), (Points{{10, 0}, {10, 50}}));
    EXPECT_EQ(lines.Record().GetPendingPoints(), (std::vector<double>{40, 60}));
    EXPECT_TRUE(lines.Record().GetTool().IsNull());
}

// Once points are placed, their part no longer counts as the one defined last. The distinction
// shows in the code: 25036 for no destination, as against 25035 for a part that is already filled.
TEST(ClToolsFromCl, PlacedPointsEndTheirPartsTurn)
{
    // The holder took its points at the APT line; a third point has nowhere to go.
    ToolLines lines;
    lines.RunAll({"QV_TOOL_HLD_DEF", "QV_POINT 40 0", "QV_POINT 40 30",
                  "QV_TOOL_DEF_APT 10 20 30 0 0 0 0", "QV_POINT 40 60"});
    EXPECT_EQ(ProfileOf(*lines.Record().GetHolder()), (Points{{20, 0}, {20, 30}}));
    // Were the holder still the destination, this would be 25035, since it has a profile by now.
    qvtest::ExpectError<qvCimCLParserException>([&] { lines.Record().Complete(); }, 25036,
                                                kNoDestination);
    EXPECT_EQ(ProfileOf(*lines.Record().GetHolder()), (Points{{20, 0}, {20, 30}}));

    // When the line that placed them defined a part with a profile, that part
    // is the one the third point meets.
    ToolLines next;
    // The arbor line first places the two points in the holder and then becomes the last part
    // itself. Its own profile is what makes the third point fail with 25035.
    next.RunAll({"QV_TOOL_HLD_DEF", "QV_POINT 40 0", "QV_POINT 40 30", "QV_TOOL_ARB_DEF 24 0 24 10",
                 "QV_POINT 40 60"});
    EXPECT_EQ(ProfileOf(*next.Record().GetHolder()), (Points{{20, 0}, {20, 30}}));
    ExpectCLError(next, "QV_TOOL_DEF_APT 10 20 30 0 0 0 0", 25035, kAlreadyDefined);
    EXPECT_EQ(ProfileOf(*next.Record().GetArbor()), (Points{{12, 0}, {12, 10}}));
}

// Placing comes before a line's own work, so a failure there must prevent that work too. That is
// why even lines which would define a suitable part, such as an empty QV_TOOL_ARB_DEF, are
// refused: the part would come after the points.
TEST(ClToolsFromCl, PointsWithoutDestinationAreRefusedAtTheNextToolLine)
{
    const char* const nextLines[] = {"QV_TOOL_DEF_APT 10 20 30 0 0 0 0",
                                     "QV_TOOL_HLD_DEF 20 0 20 50",
                                     "QV_TOOL_ARB_DEF",
                                     "QV_TOOL_NON_CUT_PART_DEF",
                                     "QV_TOOL_CUT_PART_DEF",
                                     "QV_LATHE_TOOL_CUT_PART_DEF 0",
                                     "QV_LATHE_TOOL_HOLDER_PART_DEF 0",
                                     "QV_CONTOUR 0 0 1 1"};
    for (const char* next : nextLines)
    {
        SCOPED_TRACE(next);
        ToolLines lines;
        lines.RunAll({"QV_POINT 1 2", "QV_POINT 3 4"});
        ExpectCLError(lines, next, 25036, kNoDestination);
        EXPECT_EQ(lines.Record().GetPendingPoints(), (std::vector<double>{1, 2, 3, 4}));
        EXPECT_TRUE(lines.Record().GetTool().IsNull());
        EXPECT_TRUE(lines.Record().GetParts().empty());
        // Two of the lines open a lathe part; a null pointer shows that they stopped before doing
        // so.
        EXPECT_EQ(lines.Record().GetCurrentLathePart(), nullptr);
    }
    // Complete() places points as well, so leftovers at the end of a definition are reported and
    // not dropped.
    ToolLines lines;
    lines.Run("QV_POINT 1 2");
    qvtest::ExpectError<qvCimCLParserException>([&] { lines.Record().Complete(); }, 25036,
                                                kNoDestination);
}

// No points are waiting here. The same code 25036 is used because the contour or vector itself has
// no lathe part to go to, and this holds for a QV_CONTOUR without values too.
TEST(ClToolsFromCl, LatheProfilesWithoutALathePartHaveNoDestination)
{
    const char* const lines[] = {"QV_CONTOUR 0 0 1 1", "QV_CONTOUR", "QV_EXTRUSION_VECTOR 0 0 1"};
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        ToolLines tool;
        ExpectCLError(tool, line, 25036, kNoDestination);
        EXPECT_TRUE(tool.Record().GetLatheCuttingPart().contours.empty());
        EXPECT_TRUE(tool.Record().GetLatheHolderPart().contours.empty());
    }
}

// Values on a QV_CONTOUR line are kept, but points queued for an empty contour are halved like
// those of a revolved part: 4 stays 4, while 20 becomes 10. The holder line that follows triggers
// the placing.
TEST(ClToolsFromCl, PendingPointsFillTheEmptyLastLatheContourHalved)
{
    ToolLines lines;
    lines.RunAll({"QV_LATHE_TOOL_CUT_PART_DEF 0", "QV_CONTOUR 0 0 4 0", "QV_CONTOUR",
                  "QV_POINT 20 0", "QV_POINT 20 5", "QV_LATHE_TOOL_HOLDER_PART_DEF 1"});
    const auto& contours = lines.Record().GetLatheCuttingPart().contours;
    // Fatal, because both contours are indexed next.
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(PolyLinePoints(contours[0]), (Points{{0, 0}, {4, 0}}));
    EXPECT_EQ(PolyLinePoints(contours[1]), (Points{{10, 0}, {10, 5}}));
    EXPECT_TRUE(lines.Record().GetPendingPoints().empty());

    // The holder part is current now, without contours.
    lines.Run("QV_POINT 1 1");
    // Points go to the current lathe part alone, so the cutting part's contours are no candidates.
    // The first refusal leaves the point waiting, which makes the second line fail in the same
    // way.
    ExpectCLError(lines, "QV_CONTOUR", 25036, kNoDestination);
    ExpectCLError(lines, "QV_LATHE_TOOL_CUT_PART_DEF 0", 25036, kNoDestination);
}

// The count of one contour shows that the refused QV_CONTOUR did not append its own empty contour,
// which would have given the point a destination.
TEST(ClToolsFromCl, PointsOntoALatheContourThatHasPointsAreRefused)
{
    ToolLines lines;
    lines.RunAll({"QV_LATHE_TOOL_CUT_PART_DEF 0", "QV_CONTOUR 0 0 4 0", "QV_POINT 1 2"});
    ExpectCLError(lines, "QV_CONTOUR", 25035, kAlreadyDefined);
    EXPECT_EQ(lines.Record().GetLatheCuttingPart().contours.size(), 1u);
    EXPECT_EQ(lines.Record().GetPendingPoints(), (std::vector<double>{1, 2}));
}

// Complete() builds a tool from parts or from a lathe part. A holder and arbor are not enough, and
// a record whose tool came from an APT line is refused as well, with that tool left in place.
TEST(ClToolsFromCl, CompletionWithoutPartsOrLathePartIsIncomplete)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"QV_TOOL_HLD_DEF 20 0 20 50", "QV_TOOL_ARB_DEF 12 0 12 10"},
        {"QV_TOOL_DEF_APT 10 20 30 0 0 0 0"},
    };
    for (const auto& setup : cases)
    {
        // front() on an empty vector is undefined, so the case without lines gets a label of its
        // own.
        SCOPED_TRACE(setup.empty() ? std::string("nothing") : setup.front());
        ToolLines lines;
        lines.RunAll(setup);
        const cadcam::qvTool* before = lines.Record().GetTool().GetPointer();
        qvtest::ExpectError<qvCimCLParserException>([&] { lines.Record().Complete(); }, 25029,
                                                    "Incomplete tool definition");
        EXPECT_EQ(lines.Record().GetTool().GetPointer(), before);
    }
}

TEST(ClToolsFromCl, PartsCompleteAGenericRevolvedTool)
{
    ToolLines lines;
    // The empty neck part receives its three points when the lathe line at the end runs, so
    // nothing is waiting by the time of Complete().
    lines.RunAll({"QV_TOOL_HLD_DEF 60 0 60 40", "QV_TOOL_ARB_DEF 24 0 24 10",
                  "QV_TOOL_CUT_PART_DEF 0 0 10 0 10 20", "QV_TOOL_NON_CUT_PART_DEF", "QV_POINT 0 0",
                  "QV_POINT 8 0", "QV_POINT 8 15",
                  // A lathe part does not matter once parts exist.
                  "QV_LATHE_TOOL_CUT_PART_DEF 0"});
    // With both parts and a lathe part present, the parts win and the result is a revolved tool.
    lines.Record().Complete();
    const auto* tool =
        dynamic_cast<const cadcam::qvGenericRevolvedTool*>(lines.Record().GetTool().GetPointer());
    ASSERT_NE(tool, nullptr);
    // A 10 mm cutter 20 long under a neck 15 long, on an arbor 10 high.
    EXPECT_DOUBLE_EQ(tool->GetDiameter(), 10);
    EXPECT_DOUBLE_EQ(tool->GetFluteLength(), 20);
    // Cutting part and neck add up: 20 + 15 = 35. The arbor's 10 on top gives the 45 checked next.
    EXPECT_DOUBLE_EQ(tool->GetShoulderLength(), 35);
    EXPECT_DOUBLE_EQ(tool->GetShoulderAndArborHeight(), 45);
    EXPECT_EQ(ProfileOf(tool->GetHolder()), (Points{{30, 0}, {30, 40}}));
    EXPECT_EQ(tool->GetUnits(), measures::qvUnitsFactory::METRIC);
}

// The box of a contour's points, x halved when the points were.
cadcam::qv2dBoundingBox<double> BoxOf(const std::vector<double>& values, double xScale)
{
    // Starts as a box of zero size on the first point, so values must hold at least one pair.
    // Starting from zeros would wrongly pull the origin into a contour that lies away from it.
    cadcam::qv2dBoundingBox<double> box(cadcam::qvTPoint2d<double>(values[0] * xScale, values[1]),
                                        cadcam::qvTPoint2d<double>(values[0] * xScale, values[1]));
    // The first pair is already in the box, hence the start at 2. Reading i + 1 requires an even
    // count.
    for (size_t i = 2; i < values.size(); i += 2)
    {
        box.m_min.x = std::min(box.m_min.x, values[i] * xScale);
        box.m_max.x = std::max(box.m_max.x, values[i] * xScale);
        box.m_min.y = std::min(box.m_min.y, values[i + 1]);
        box.m_max.y = std::max(box.m_max.y, values[i + 1]);
    }
    return box;
}

// Compares the four limits one by one, so a failure names the side that is off.
void ExpectBox(const cadcam::qv2dBoundingBox<double>& actual,
               const cadcam::qv2dBoundingBox<double>& expected)
{
    EXPECT_DOUBLE_EQ(actual.m_min.x, expected.m_min.x);
    EXPECT_DOUBLE_EQ(actual.m_min.y, expected.m_min.y);
    EXPECT_DOUBLE_EQ(actual.m_max.x, expected.m_max.x);
    EXPECT_DOUBLE_EQ(actual.m_max.y, expected.m_max.y);
}

// Gives access to the extruded solid of a lathe insert or holder. Another kind of solid ends the
// test with an exception, which avoids a null dereference in the caller.
const cadcam::qvExtrudedSolidDefinition<double>&
ExtrudedOf(const cadcam::qvToolPartDefinition<double>& part)
{
    const auto* solid = dynamic_cast<const cadcam::qvExtrudedSolidDefinition<double>*>(
        part.GetSolidDefinition().GetPointer());
    if (solid == nullptr)
        throw std::logic_error("not an extruded solid");
    return *solid;
}

// Covers both ways to give a contour: the insert's values stand on the QV_CONTOUR line, the
// holder's come as points. It also mixes labelled values such as X=0 or W=0 with plain ones, which
// must be read alike.
TEST(ClToolsFromCl, LathePartsCompleteALatheToolOfExtrudedContours)
{
    // A closed outline: the sixth point repeats the first, and the stored polyline must keep all
    // 12 / 2 = 6 of them. Its box runs from 0 to 10 in x and from 0 to 6 in y.
    const std::vector<double> insert = {0, 0, 10, 0, 10, 4, 2, 6, 0, 6, 0, 0};
    // As points these are halved in x, so 0 to 20 becomes 0 to 10 in the expected box while y
    // stays 6 to 30.
    const std::vector<double> holderPoints = {20, 6, 20, 30, 0, 30};
    ToolLines lines(measures::qvUnitsFactory::INCH);
    std::string contour = "QV_CONTOUR";
    for (double v : insert)
        contour += " " + std::to_string(v);
    lines.RunAll({"QV_LATHE_TOOL_CUT_PART_DEF W=0", contour, "QV_EXTRUSION_VECTOR X=0 Y=0 Z=3",
                  "QV_LATHE_TOOL_HOLDER_PART_DEF 1", "QV_CONTOUR", "QV_EXTRUSION_VECTOR 0 0 5"});
    // The points come after the holder's vector line and no tool line follows, so they are still
    // waiting when Complete() is called.
    for (size_t i = 0; i < holderPoints.size(); i += 2)
        lines.Run("QV_POINT " + std::to_string(holderPoints[i]) + " " +
                  std::to_string(holderPoints[i + 1]));
    lines.Record().Complete();

    const auto* tool =
        dynamic_cast<const cadcam::qvLatheTool*>(lines.Record().GetTool().GetPointer());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetUnits(), measures::qvUnitsFactory::INCH);

    const cadcam::qvExtrudedSolidDefinition<double>& cutting = ExtrudedOf(tool->GetInsert());
    ExpectBox(cutting.GetBoundingRectangle(), BoxOf(insert, 1.0));
    // The height is the length of the extrusion vector, here (0, 0, 3).
    EXPECT_DOUBLE_EQ(cutting.GetHeight(), 3.0);
    EXPECT_EQ(cutting.GetExtrusionVector().GetZ(), 3.0);
    ASSERT_EQ(cutting.GetContourSet().m_contours.size(), 1u);
    EXPECT_EQ(PolyLinePoints(cutting.GetContourSet().m_contours[0]).size(), insert.size() / 2);

    // The holder's points were placed, halved, by the completion.
    const cadcam::qvExtrudedSolidDefinition<double>& holder = ExtrudedOf(tool->GetHolder());
    ExpectBox(holder.GetBoundingRectangle(), BoxOf(holderPoints, 0.5));
    EXPECT_DOUBLE_EQ(holder.GetHeight(), 5.0);
}

// No holder line is given at all. Completion must still supply a holder with an extruded solid, so
// that callers can ask for its contours and get an empty set.
TEST(ClToolsFromCl, ALatheToolWithoutHolderContoursHasAnEmptyHolder)
{
    ToolLines lines;
    lines.RunAll({"QV_LATHE_TOOL_CUT_PART_DEF 0", "QV_CONTOUR 0 0 4 0 4 2 0 0",
                  "QV_EXTRUSION_VECTOR 0 0 1"});
    lines.Record().Complete();
    const auto* tool =
        dynamic_cast<const cadcam::qvLatheTool*>(lines.Record().GetTool().GetPointer());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(ExtrudedOf(tool->GetHolder()).GetContourSet().m_contours.empty());
    ExpectBox(ExtrudedOf(tool->GetInsert()).GetBoundingRectangle(),
              BoxOf({0, 0, 4, 0, 4, 2, 0, 0}, 1.0));
}

// A single value is the diameter; the length follows as 10 * 0.25 = 2.5. The getters are compared
// as floats, so the expected values are float literals.
TEST(ClToolsFromCl, AWireWithoutLengthIsTenDiametersLong)
{
    ToolLines lines;
    lines.Run("QV_WIRE_DEFINITION 0.25");
    const auto* wire =
        dynamic_cast<const cadcam::qvWireTool*>(lines.Record().GetTool().GetPointer());
    ASSERT_NE(wire, nullptr);
    EXPECT_FLOAT_EQ(wire->GetFirstValue(), 0.25f);
    EXPECT_FLOAT_EQ(wire->GetSecondValue(), 2.5f);
    // The wire line sets the compensation to 0; a record without one reports -1.
    EXPECT_EQ(lines.Record().GetLengthCompensation(), 0.0);
}

// Reset() splits the state in two. Tool, id, number, compensation, tolerance and lathe parts
// return to their starting values, while name, comment, holder, revolved parts and waiting points
// survive into the next definition.
TEST(ClToolsFromCl, ResetKeepsTheDefinitionsAndClearsTheTool)
{
    ToolLines lines;
    // Holder and cutting part must precede the APT line, which creates the tool. The point comes
    // last, since a tool line after it would try to place it.
    lines.RunAll({"QV_TOOL_HLD_DEF 20 0 20 50", "QV_TOOL_CUT_PART_DEF 0 0 10 0 10 20",
                  "QV_LATHE_TOOL_CUT_PART_DEF 0", "QV_CONTOUR 0 0 1 1",
                  "QV_TOOL_DEF_APT 10 20 30 0 0 0 0", "QV_POINT 1 2"});
    qvCLToolRecord& record = lines.Record();
    record.SetToolId("7");
    record.SetToolName("mill");
    record.SetToolNumber(7);
    record.SetToolComment("c");
    record.SetLengthCompensation(5.0);
    record.SetProfileChordalTolerance(0.01);
    const cadcam::qvHolderDefinition<double>* holder = record.GetHolder().GetPointer();

    record.Reset();
    EXPECT_EQ(record.GetToolId(), "0");
    EXPECT_EQ(record.GetToolNumber(), -1);
    EXPECT_TRUE(record.GetTool().IsNull());
    EXPECT_EQ(record.GetLengthCompensation(), -1.0);
    EXPECT_EQ(record.GetProfileChordalTolerance(), -1.0);
    EXPECT_EQ(record.GetCurrentLathePart(), nullptr);
    EXPECT_TRUE(record.GetLatheCuttingPart().contours.empty());
    EXPECT_EQ(record.GetToolName(), "mill");
    EXPECT_EQ(record.GetToolComment(), "c");
    // Same pointer, so the holder was kept and not rebuilt.
    EXPECT_EQ(record.GetHolder().GetPointer(), holder);
    EXPECT_EQ(record.GetParts().size(), 1u);
    EXPECT_EQ(record.GetCuttingPartCount(), 1);
    EXPECT_EQ(record.GetPendingPoints(), (std::vector<double>{1, 2}));
}

// The tool record of the binary tool-path file: number, tool record,
// comment in 16-bit units, length compensation, tolerance.
std::string BinaryRecord(int32_t number, const cadcam::qvTool& tool, const std::string& comment,
                         double compensation, double tolerance)
{
    qvtest::MemoryOutput out;
    misc::qvBOBasicTypes basic(out, false);
    basic << number;
    qvtest::WriteBinaryToolRecord(out, tool);
    // The length prefix counts characters, not bytes, although each character takes two bytes.
    basic << static_cast<uint32_t>(comment.size());
    // Going through unsigned char avoids sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9 and not 0xFFE9.
    for (char c : comment)
        basic << static_cast<uint16_t>(static_cast<unsigned char>(c));
    basic << compensation;
    basic << tolerance;
    return out.Bytes();
}

// Nothing may be left in the input afterwards. A reader that stopped early or late would misplace
// whatever follows the record in the file.
TEST(ClToolsFromCl, ReadsItsRecordFromTheBinaryToolPathFile)
{
    // The constructor takes the shoulder length, 30, before the flute length, 20. Distinct numbers
    // are used so that swapping them would show in the checks below.
    const cadcam::qvEndMill mill(
        10.0, cadcam::qvHolderDefinition<double>(measures::qvUnitsFactory::METRIC), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(measures::qvUnitsFactory::METRIC),
        measures::qvUnitsFactory::METRIC);
    qvtest::MemoryInput in(BinaryRecord(12, mill, "end mill 10", 2.5, 0.02));
    qvCLToolRecord record;
    record.ReadFromStream(in);
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(record.GetToolNumber(), 12);
    EXPECT_EQ(record.GetToolComment(), "end mill 10");
    EXPECT_EQ(record.GetLengthCompensation(), 2.5);
    EXPECT_EQ(record.GetProfileChordalTolerance(), 0.02);
    ASSERT_FALSE(record.GetTool().IsNull());
    const ToolValues v = ReadBack(*record.GetTool());
    EXPECT_EQ(v.kind, "end");
    EXPECT_EQ(v.diameter, 10.0);
    EXPECT_EQ(v.flute, 20.0);
    EXPECT_EQ(v.shoulder, 30.0);
}

// Reading must be all or nothing. In the later cuts the number 12 can already be read, and in the
// last one the compensation 2.5 too, yet none of it may reach the record.
TEST(ClToolsFromCl, AShortBinaryRecordThrowsAndLeavesTheRecord)
{
    const cadcam::qvEndMill mill(
        10.0, cadcam::qvHolderDefinition<double>(measures::qvUnitsFactory::METRIC), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(measures::qvUnitsFactory::METRIC),
        measures::qvUnitsFactory::METRIC);
    // With a one-letter comment the part after the tool is 4 + 2 + 8 + 8 = 22 bytes. Cutting 20
    // from the end therefore splits the comment's length, and cutting 1 splits the tolerance.
    const std::string whole = BinaryRecord(12, mill, "c", 2.5, 0.02);
    // Cut inside the number, the tool, the comment and the last double.
    const size_t cuts[] = {2, 20, whole.size() - 20, whole.size() - 1};
    for (size_t cut : cuts)
    {
        SCOPED_TRACE(cut);
        qvtest::MemoryInput in(whole.substr(0, cut));
        qvCLToolRecord record;
        // A number other than 12 is set first, so that a partly stored record can be told from an
        // untouched one.
        record.SetToolNumber(3);
        EXPECT_THROW(record.ReadFromStream(in), misc::qvException);
        EXPECT_EQ(record.GetToolNumber(), 3);
        EXPECT_TRUE(record.GetTool().IsNull());
        EXPECT_EQ(record.GetLengthCompensation(), -1.0);
    }
}

} // namespace test_cl_tools_from_cl
