/*
 * Exercises the construction, validation, unit conversion, copying and visitor dispatch of
 * revolved tools. Small helpers turn point lists into metric holders and arbors, two concrete test
 * classes make the tool bases instantiable, and CatchFrom turns a throw into a value whose code,
 * text and causes can be compared. Construction failures usually arrive wrapped: the outer code
 * names the class that failed, and FirstCause gives the underlying check. Checks called directly
 * on a tool or a shoulder definition report their own code instead. The tests share only
 * constants, so they can run in any order.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvTypedRevolvedTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_tools_revolved
{

using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using cadcam::qvArborDefinition;
using cadcam::qvExtrudedSolidDefinition;
using cadcam::qvHolderDefinition;
using cadcam::qvMeshSolidDefinition;
using cadcam::qvRevolvedSolidDefinition;
using cadcam::qvRevolvedTool;
using cadcam::qvTPoint2d;
using cadcam::qvTypedRevolvedTool;
using measures::qvUnitsFactory;

namespace
{

const qvUnitsFactory::Units kMetric = qvUnitsFactory::METRIC;
const qvUnitsFactory::Units kInchUnits = qvUnitsFactory::INCH;
// Millimetres per inch. Expected lengths after a switch from metric to inch are written as the
// metric value divided by this.
constexpr double kInch = 25.4;

typedef std::vector<qvTPoint2d<double>> Points;

// Points are added in the order given and no closing point is appended. The order matters, since
// the crossing check draws its closing lines from the first and last points to the axis.
qv2dPolyLine<double> MakePolyLine(const Points& points)
{
    qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AddPoint(qv2dPoint<double>(p.x, p.y));
    return polyline;
}

// The solid is built in metric whatever units the tool is later given, so coordinates in the tests
// are millimetres.
qvHolderDefinition<double> Holder(const Points& points)
{
    return qvHolderDefinition<double>(
        qvRevolvedSolidDefinition<double>(MakePolyLine(points), kMetric));
}

qvArborDefinition<double> Arbor(const Points& points)
{
    return qvArborDefinition<double>(
        qvRevolvedSolidDefinition<double>(MakePolyLine(points), kMetric));
}

// Both default profiles are rectangles that begin and end on the axis x = 0, so they pass the
// checks. Their heights, 30 for the holder and 10 for the arbor, reappear as expected values in
// later tests; changing them breaks those numbers.
const Points kHolderProfile = {{0, 0}, {20, 0}, {20, 30}, {0, 30}};
const Points kArborProfile = {{0, 0}, {3, 0}, {3, 10}, {0, 10}};

// The smallest complete revolved tool.
class TestRevolvedTool : public qvRevolvedTool
{
public:
    TestRevolvedTool(const qvHolderDefinition<double>& holder,
                     const qvArborDefinition<double>& arbor, qvUnitsFactory::Units units = kMetric)
        : qvRevolvedTool(holder, arbor, units)
    {
    }
    // Fixed zeros are enough: the tests using this class check parts, units and visitor branches,
    // and never read these four values.
    double GetShoulderLength() const override { return 0; }
    double GetShoulderAndArborHeight() const override { return 0; }
    double GetFluteLength() const override { return 0; }
    double GetDiameter() const override { return 0; }
};

// Concrete typed tool with a fixed valid holder. The first constructor passes no shoulder, so the
// base supplies a default one; the second passes an explicit shoulder. The two routes fail
// differently on bad input, so the tests choose between them deliberately.
class TestTypedTool : public qvTypedRevolvedTool
{
public:
    TestTypedTool(double diameter, double fluteLength, double shoulderLength,
                  const qvArborDefinition<double>& arbor = Arbor(kArborProfile))
        : qvTypedRevolvedTool(diameter, Holder(kHolderProfile), fluteLength, arbor, shoulderLength,
                              kMetric)
    {
    }
    TestTypedTool(double diameter, double fluteLength, double shoulderLength,
                  const qvShoulderDefinitionExtender& shoulder)
        : qvTypedRevolvedTool(diameter, Holder(kHolderProfile), fluteLength, Arbor(kArborProfile),
                              shoulderLength, shoulder, kMetric)
    {
    }
    // Defaulted, so copying runs the base class's own copy operations, which CopiesKeepEveryValue
    // then checks.
    TestTypedTool(const TestTypedTool& other) = default;
    TestTypedTool& operator=(const TestTypedTool& other) = default;

    // Forwards to the inherited SetUnits from inside the class, so the tests can convert a typed
    // tool without depending on that method's access level.
    void SetUnitsForTest(qvUnitsFactory::Units units) { SetUnits(units); }
};

// Runs the action and returns the exception it threw; fails when none.
misc::qvException CatchFrom(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const misc::qvException& error)
    {
        // The error is returned by value, so it outlives the handler. Exceptions of unrelated
        // types are not caught here and reach the test framework.
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    // ADD_FAILURE does not stop the test, so a value is still needed. Code 0 with empty text makes
    // the caller's comparisons with nonzero codes fail as well.
    return misc::qvException(0, "", nullptr);
}

// Code of the first entry in the exception's history, or 0 when the history is empty. The case
// tables also use 0 for "accepted", but they branch on it before calling this, so the two meanings
// don't mix.
uint32_t FirstCause(const misc::qvException& error)
{
    return error.GetExceptionStack().empty() ? 0 : error.GetExceptionStack().front().first;
}

// Reads back the profile of the holder (true) or the arbor (false) as plain points. The part must
// have been built from a revolved solid, because the downcast is not checked.
std::vector<qvTPoint2d<double>> ProfilePoints(const qvRevolvedTool& tool, bool holder)
{
    const auto& solid =
        holder ? tool.GetHolder().GetSolidDefinition() : tool.GetArbor().GetSolidDefinition();
    std::vector<qvTPoint2d<double>> points;
    // Held in a local so that the polyline stays alive while the loop walks its points.
    const qv2dPolyLine<double> profile =
        static_cast<const qvRevolvedSolidDefinition<double>&>(*solid).GetPolyLine();
    for (const auto& p : profile.GetPoints())
        points.emplace_back(p->GetX(), p->GetY());
    return points;
}

} // namespace

// Each case puts one profile into one part and expects either acceptance or a 2106 failure with
// the listed cause: 2209 for a holder left of the axis, 2208 for such an arbor, 2243 for a
// crossing with a closing line. An x of -5e-7 is tolerated, -0.5 is not.
TEST(RevolvedTool, HolderAndArborProfilesAreChecked)
{
    struct Case
    {
        const char* name;
        bool inHolder;
        Points profile;
        uint32_t cause; // 0: accepted
    };
    // Worked crossings: in the open holder case the closing line at y = 5 runs from x = 4 to 0 and
    // meets the x = 1 segment at (1, 5). In the missed crossing case the profile cuts itself at
    // (2, 2), but the closing lines at y = 0 and y = 2 run left from x = 2 and x = 1 and touch
    // nothing else.
    const std::vector<Case> cases = {
        {"holder left of axis", true, {{0, 0}, {-0.5, 5}, {4, 10}}, 2209},
        {"arbor left of axis", false, {{0, 0}, {-0.5, 5}, {4, 10}}, 2208},
        {"holder within axis tolerance", true, {{0, 0}, {-5e-7, 5}, {4, 10}}, 0},
        // A horizontal end running toward the axis lies on its closing line.
        {"horizontal start toward the axis from the left",
         true,
         {{-5e-7, 0}, {4, 0}, {4, 10}},
         2243},
        // The closing line from (4, 5) to the axis crosses (1, 10)-(1, 0).
        {"open holder crossed by its closing line", true, {{4, 5}, {4, 10}, {1, 10}, {1, 0}}, 2243},
        {"open arbor crossed by its closing line", false, {{4, 5}, {4, 10}, {1, 10}, {1, 0}}, 2243},
        // Only the closing lines are tested, not the profile against itself.
        {"crossing missed by the closing lines", true, {{2, 0}, {2, 5}, {4, 5}, {4, 2}, {1, 2}}, 0},
        // Beginning and ending on the axis exempts a profile from the crossing test.
        {"crossing but closed by the axis",
         true,
         {{0, 0}, {3, 0}, {3, 4}, {2, 4}, {2, -1}, {0, -1}},
         0},
        {"going down, off the start height", true, {{1, 5}, {1, 2}, {3, 1}}, 0},
        {"empty profile", true, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The part not under test gets its valid default profile, so a failure can come only from
        // the case's own profile.
        const auto holder = c.inHolder ? Holder(c.profile) : Holder(kHolderProfile);
        const auto arbor = c.inHolder ? Arbor(kArborProfile) : Arbor(c.profile);
        if (c.cause == 0)
        {
            EXPECT_NO_THROW(TestRevolvedTool(holder, arbor));
            continue;
        }
        const misc::qvException error = CatchFrom([&] { TestRevolvedTool tool(holder, arbor); });
        EXPECT_EQ(error.GetErrorCode(), 2106u);
        EXPECT_EQ(error.GetErrorMessage(), "Couldn't construct a qvRevolvedTool object");
        EXPECT_EQ(FirstCause(error), c.cause);
    }
}

// The outer exception carries the general construction message, so the text saying which part is
// wrong must survive in the history, as the second half of a code and text pair.
TEST(RevolvedTool, CauseTextsStandInTheHistory)
{
    const misc::qvException holderError = CatchFrom(
        [] {
            TestRevolvedTool tool(Holder({{0, 0}, {-1, 3}}), Arbor(kArborProfile));
        });
    ASSERT_EQ(holderError.GetExceptionStack().size(), 1u);
    EXPECT_EQ(holderError.GetExceptionStack()[0].second,
              "Holder profile must have only positive X values");
    const misc::qvException arborError = CatchFrom(
        [] {
            TestRevolvedTool tool(Holder(kHolderProfile), Arbor({{0, 0}, {-1, 3}}));
        });
    EXPECT_EQ(arborError.GetExceptionStack().at(0).second,
              "Arbor profile must have only positive X values");
}

// Both profiles are invalid here. Seeing 2209 and not 2208 fixes the order of the checks.
TEST(RevolvedTool, HolderIsCheckedBeforeArbor)
{
    const misc::qvException error = CatchFrom(
        [] {
            TestRevolvedTool tool(Holder({{0, 0}, {-1, 3}}), Arbor({{0, 0}, {-1, 3}}));
        });
    EXPECT_EQ(FirstCause(error), 2209u);
}

TEST(RevolvedTool, NonRevolvedPartsPassUnchecked)
{
    // Extruded and mesh solids have no revolved profile to test. Each is tried once as holder and
    // once as arbor, so neither part may assume a revolved solid.
    qvExtrudedSolidDefinition<double> extruded(kMetric);
    qvMeshSolidDefinition<double> mesh(kMetric);
    EXPECT_NO_THROW(
        TestRevolvedTool(qvHolderDefinition<double>(extruded), qvArborDefinition<double>(mesh)));
    EXPECT_NO_THROW(
        TestRevolvedTool(qvHolderDefinition<double>(mesh), qvArborDefinition<double>(extruded)));
}

TEST(RevolvedTool, UnknownUnitsAreReportedAsConstructionFailure)
{
    const misc::qvException error = CatchFrom(
        []
        {
            // 7 is not a known unit value. The cast forces it through the type system, and the
            // resulting 2141 must appear as a cause under 2106, unlike in a shoulder definition,
            // where 2141 is thrown directly.
            TestRevolvedTool tool(Holder(kHolderProfile), Arbor(kArborProfile),
                                  static_cast<qvUnitsFactory::Units>(7));
        });
    EXPECT_EQ(error.GetErrorCode(), 2106u);
    EXPECT_EQ(FirstCause(error), 2141u);
}

// Compares the addresses of the solids: differing pointers prove that the tool owns its own parts,
// so changing or converting one tool cannot alter another or the definitions it was built from.
TEST(RevolvedTool, PartsAreDeepCopiesInConstructionCopyAndAssignment)
{
    const auto holder = Holder(kHolderProfile);
    const auto arbor = Arbor(kArborProfile);
    TestRevolvedTool tool(holder, arbor);
    EXPECT_NE(tool.GetHolder().GetSolidDefinition().GetPointer(),
              holder.GetSolidDefinition().GetPointer());
    EXPECT_NE(tool.GetArbor().GetSolidDefinition().GetPointer(),
              arbor.GetSolidDefinition().GetPointer());

    TestRevolvedTool copy(tool);
    EXPECT_NE(copy.GetHolder().GetSolidDefinition().GetPointer(),
              tool.GetHolder().GetSolidDefinition().GetPointer());
    EXPECT_EQ(ProfilePoints(copy, true).size(), 4u);
    EXPECT_DOUBLE_EQ(copy.GetArbor().GetHeight(), 10);

    // Starts with other profiles and other units, so the checks below can pass only if assignment
    // replaced them.
    TestRevolvedTool assigned(Holder({{0, 0}, {1, 1}}), Arbor({{0, 0}, {1, 1}}), kInchUnits);
    assigned = tool;
    EXPECT_EQ(assigned.GetUnits(), kMetric);
    EXPECT_DOUBLE_EQ(assigned.GetHolder().GetHeight(), 30);
    EXPECT_NE(assigned.GetArbor().GetSolidDefinition().GetPointer(),
              tool.GetArbor().GetSolidDefinition().GetPointer());
}

TEST(RevolvedTool, MetricToInchDividesEveryPartLength)
{
    TestRevolvedTool tool(Holder({{0, 0}, {25.4, 0}, {25.4, 50.8}}),
                          Arbor({{0, 0}, {12.7, 0}, {12.7, 76.2}}));
    tool.SetUnits(kInchUnits);
    EXPECT_EQ(tool.GetUnits(), kInchUnits);
    EXPECT_EQ(tool.GetHolder().GetUnits(), kInchUnits);
    EXPECT_EQ(tool.GetArbor().GetUnits(), kInchUnits);
    const auto holder = ProfilePoints(tool, true);
    const auto arbor = ProfilePoints(tool, false);
    ASSERT_EQ(holder.size(), 3u);
    ASSERT_EQ(arbor.size(), 3u);
    EXPECT_DOUBLE_EQ(holder[1].x, 1);
    EXPECT_DOUBLE_EQ(holder[2].y, 2);
    EXPECT_DOUBLE_EQ(arbor[1].x, 0.5);
    EXPECT_DOUBLE_EQ(arbor[2].y, 3);
}

namespace
{

// A tool that (wrongly) presents itself as the abstract kind.
class AbstractKindTool : public TestRevolvedTool
{
public:
    AbstractKindTool() : TestRevolvedTool(Holder(kHolderProfile), Arbor(kArborProfile)) {}
    void AcceptVisitor(cadcam::qvToolBranchVisitor& visitor) const override
    {
        // The cast selects the Visit overload for the abstract base, which the branch visitor is
        // expected to refuse.
        visitor.Visit(static_cast<const cadcam::qvTool&>(*this));
    }
    using TestRevolvedTool::AcceptVisitor;
};

// Records which visit a tool calls.
class RecordingToolVisitor : public cadcam::qvToolVisitor
{
public:
    std::string m_visited;
// Each expansion overrides one Visit overload and appends the type's name as text. Appending, not
// assigning, means a second visit would show up as a longer string. Because of override, an entry
// without a matching overload in the base fails to compile.
#define QV_RECORD_VISIT(Type)                                                                      \
    void Visit(const cadcam::Type&) override                                                       \
    {                                                                                              \
        m_visited += #Type;                                                                        \
    }
    QV_RECORD_VISIT(qvWireTool)
    QV_RECORD_VISIT(qvLatheTool)
    QV_RECORD_VISIT(qvGenericRevolvedTool)
    QV_RECORD_VISIT(qvConvexTipMill)
    QV_RECORD_VISIT(qvBarrelMill)
    QV_RECORD_VISIT(qvTapRH)
    QV_RECORD_VISIT(qvTapLH)
    QV_RECORD_VISIT(qvTaperMill)
    QV_RECORD_VISIT(qvSpotDrill)
    QV_RECORD_VISIT(qvSpherMill)
    QV_RECORD_VISIT(qvSlotMill)
    QV_RECORD_VISIT(qvReamer)
    QV_RECORD_VISIT(qvRadMill)
    QV_RECORD_VISIT(qvLolMill)
    QV_RECORD_VISIT(qvFaceMill)
    QV_RECORD_VISIT(qvEndMill)
    QV_RECORD_VISIT(qvDrill)
    QV_RECORD_VISIT(qvDoveMill)
    QV_RECORD_VISIT(qvCtrDrill)
    QV_RECORD_VISIT(qvCSink)
    QV_RECORD_VISIT(qvCntrBore)
    QV_RECORD_VISIT(qvChamferMill)
    QV_RECORD_VISIT(qvBullMill)
    QV_RECORD_VISIT(qvBoreBar)
    QV_RECORD_VISIT(qvRevolvedTool)
#undef QV_RECORD_VISIT
};

} // namespace

// Neither test class overrides AcceptVisitor, so both must land in the general qvRevolvedTool
// visit.
TEST(ToolBranches, RevolvedToolsAnswerTheRevolvedBranch)
{
    const TestRevolvedTool revolved(Holder(kHolderProfile), Arbor(kArborProfile));
    const TestTypedTool typed(10, 20, 40);
    for (const cadcam::qvTool* tool : {static_cast<const cadcam::qvTool*>(&revolved),
                                       static_cast<const cadcam::qvTool*>(&typed)})
    {
        EXPECT_TRUE(cadcam::IsRevolvedTool(*tool));
        EXPECT_FALSE(cadcam::IsLatheTool(*tool));
        EXPECT_FALSE(cadcam::IsWireTool(*tool));
        // A new visitor for each tool, since the recorded text accumulates.
        RecordingToolVisitor visitor;
        tool->AcceptVisitor(visitor);
        EXPECT_EQ(visitor.m_visited, "qvRevolvedTool");
    }
}

TEST(ToolBranches, QuestionerResetsFlagsAndRefusesTheAbstractKind)
{
    // All three start as true so that the reset done by the questioner's constructor is visible.
    bool revolved = true, lathe = true, wire = true;
    qvToolQuestioner questioner(revolved, lathe, wire);
    EXPECT_FALSE(revolved);
    EXPECT_FALSE(lathe);
    EXPECT_FALSE(wire);

    const misc::qvException error = CatchFrom([] { cadcam::IsRevolvedTool(AbstractKindTool()); });
    EXPECT_EQ(error.GetErrorCode(), 0u);
    // The message is the telling check: code 0 is also what CatchFrom returns when nothing was
    // thrown.
    EXPECT_EQ(error.GetErrorMessage(), "Unable to visit abstract class");
}

// Without an explicit shoulder, the tool's diameter 10 becomes the shoulder diameter and the flute
// length 20 its base length. Such a shoulder does not count as the tool's own.
TEST(TypedRevolvedTool, DefaultShoulderContinuesTheCuttingDiameter)
{
    const TestTypedTool tool(10, 20, 40);
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 10);
    EXPECT_DOUBLE_EQ(tool.GetRadius(), 5);
    EXPECT_DOUBLE_EQ(tool.GetFluteLength(), 20);
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 40);
    EXPECT_DOUBLE_EQ(tool.GetShoulderDefinition().GetShoulderDiameter(), 10);
    EXPECT_DOUBLE_EQ(tool.GetShoulderDefinition().GetShoulderBaseLength(), 20);
    EXPECT_EQ(tool.GetShoulderDefinition().GetUnits(), kMetric);
    EXPECT_FALSE(tool.HasOwnShoulderDefinition());
    // Arbor profile of height 10 on a shoulder of 40.
    EXPECT_DOUBLE_EQ(tool.GetShoulderAndArborHeight(), 50);
}

// Diameter is checked first, then flute length, then the shoulder base, which must lie between
// flute and shoulder length, ends included. The case with diameter -1 and flute 50 breaks two
// rules and must report 2105, the earlier one.
TEST(TypedRevolvedTool, BasicValuesAreCheckedInOrderAndWrapped)
{
    typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
    struct Case
    {
        const char* name;
        double diameter, flute, shoulder;
        double shoulderDiameter, baseLength;
        uint32_t cause;
    };
    const std::vector<Case> cases = {
        {"negative diameter", -1, 20, 40, 12, 30, 2105},
        {"zero diameter", 0, 20, 40, 12, 30, 2105},
        {"zero flute", 10, 0, 40, 12, 30, 2103},
        {"flute beyond shoulder", 10, 40.00001, 40, 12, 40, 2103},
        {"diameter before flute", -1, 50, 40, 12, 30, 2105},
        {"base below flute", 10, 20, 40, 12, 15, 2187},
        {"base above shoulder", 10, 20, 40, 12, 45, 2187},
        {"base at flute and shoulder ends", 10, 20, 40, 12, 20, 0},
        {"base at the shoulder", 10, 20, 40, 12, 40, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An explicit valid shoulder is built outside CatchFrom. With the default one, a zero
        // flute would already fail in the shoulder definition and never reach the wrapped checks.
        const Shoulder shoulder(c.shoulderDiameter, c.baseLength, kMetric);
        if (c.cause == 0)
        {
            EXPECT_NO_THROW(TestTypedTool(c.diameter, c.flute, c.shoulder, shoulder));
            continue;
        }
        const misc::qvException error =
            CatchFrom([&] { TestTypedTool tool(c.diameter, c.flute, c.shoulder, shoulder); });
        EXPECT_EQ(error.GetErrorCode(), 2158u);
        EXPECT_EQ(error.GetErrorMessage(), "Couldn't construct a qvTypedRevolvedTool object");
        EXPECT_EQ(FirstCause(error), c.cause);
    }
}

TEST(TypedRevolvedTool, LengthChecksHonourTheirTolerance)
{
    TestTypedTool tool(10, 20, 40);
    // Each check compares the argument with the length the tool already holds: a flute against the
    // shoulder of 40, a shoulder against the flute of 20. An excess of 5e-7 passes and 1e-5 does
    // not. Called directly, the checks throw their own codes without the 2158 wrapper.
    EXPECT_NO_THROW(tool.ValidateFluteLength(40.0000005));
    EXPECT_EQ(CatchFrom([&] { tool.ValidateFluteLength(40.00001); }).GetErrorCode(), 2103u);
    EXPECT_NO_THROW(tool.ValidateShoulderLength(20 - 5e-7));
    const misc::qvException shortShoulder = CatchFrom([&] { tool.ValidateShoulderLength(19.9); });
    EXPECT_EQ(shortShoulder.GetErrorCode(), 2107u);
    EXPECT_EQ(shortShoulder.GetErrorMessage(), "Invalid shoulder length");
    EXPECT_EQ(CatchFrom([&] { tool.ValidateDiameter(0); }).GetErrorMessage(),
              "Invalid tool diameter");

    // The default shoulder begins at the flute end, so a flute within the
    // tolerance above the shoulder still lies outside the base range.
    const misc::qvException error = CatchFrom([] { TestTypedTool t(10, 40.0000005, 40); });
    EXPECT_EQ(error.GetErrorCode(), 2158u);
    // 2187 and not 2103 shows that the flute check let the extra 5e-7 through while the base
    // length check, which is stricter, did not.
    EXPECT_EQ(FirstCause(error), 2187u);
}

// The default shoulder is derived from the tool's diameter and flute length, and its own checks
// fail before the tool's wrapping applies. Hence the shoulder codes 2185 and 2186 arrive directly,
// with an empty history in the diameter case.
TEST(TypedRevolvedTool, TinyDefaultShoulderValuesFailUnwrapped)
{
    const misc::qvException diameter = CatchFrom([] { TestTypedTool t(1e-13, 20, 40); });
    EXPECT_EQ(diameter.GetErrorCode(), 2185u);
    EXPECT_EQ(diameter.GetErrorMessage(), "Invalid shoulder diameter");
    EXPECT_TRUE(diameter.GetExceptionStack().empty());
    const misc::qvException flute = CatchFrom([] { TestTypedTool t(10, 0, 40); });
    EXPECT_EQ(flute.GetErrorCode(), 2186u);
    EXPECT_EQ(flute.GetErrorMessage(), "Invalid shoulder base length");
}

TEST(TypedRevolvedTool, InvalidArborFailsAsRevolvedConstruction)
{
    const misc::qvException error = CatchFrom(
        [] {
            TestTypedTool t(10, 20, 40, Arbor({{0, 0}, {-2, 4}}));
        });
    // The failure belongs to the revolved base, so it keeps the base's code 2106 and is not
    // wrapped again as 2158.
    EXPECT_EQ(error.GetErrorCode(), 2106u);
    EXPECT_EQ(FirstCause(error), 2208u);
}

TEST(TypedRevolvedTool, OwnShoulderNeedsBothDiameterAndHeightToDiffer)
{
    typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
    struct Case
    {
        double shoulderDiameter, baseLength;
        bool own;
    };
    // The tool has diameter 10 and flute 20. A base of 20 or a diameter of 10 matches the tool and
    // rules out an own shoulder, and a difference of 1e-13 counts as equal. The last case shows
    // that a narrower shoulder qualifies too.
    const std::vector<Case> cases = {
        {12, 30, true}, {12, 20, false}, {10, 30, false}, {10 + 1e-13, 30, false}, {8, 40, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.shoulderDiameter << " / " << c.baseLength);
        const TestTypedTool tool(10, 20, 40, Shoulder(c.shoulderDiameter, c.baseLength, kMetric));
        EXPECT_EQ(tool.HasOwnShoulderDefinition(), c.own);
    }
}

// The shoulder definition holds its own units and lengths and must be converted along with the
// tool: 38.1 becomes 1.5 and 76.2 becomes 3. The combined height is then 4 plus 10 / 25.4, about
// 4.394.
TEST(TypedRevolvedTool, MetricToInchDividesEveryLength)
{
    typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
    TestTypedTool tool(25.4, 50.8, 101.6, Shoulder(38.1, 76.2, kMetric));
    tool.SetUnitsForTest(kInchUnits);
    EXPECT_DOUBLE_EQ(tool.GetDiameter(), 1);
    EXPECT_DOUBLE_EQ(tool.GetFluteLength(), 2);
    EXPECT_DOUBLE_EQ(tool.GetShoulderLength(), 4);
    EXPECT_DOUBLE_EQ(tool.GetShoulderDefinition().GetShoulderDiameter(), 1.5);
    EXPECT_DOUBLE_EQ(tool.GetShoulderDefinition().GetShoulderBaseLength(), 3);
    EXPECT_EQ(tool.GetShoulderDefinition().GetUnits(), kInchUnits);
    EXPECT_DOUBLE_EQ(tool.GetArbor().GetHeight(), 10 / kInch);
    EXPECT_DOUBLE_EQ(tool.GetShoulderAndArborHeight(), 4 + 10 / kInch);
}

TEST(TypedRevolvedTool, CopiesKeepEveryValue)
{
    typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
    TestTypedTool source(10, 20, 40, Shoulder(12, 30, kMetric));
    // Converting before copying makes the values differ from those given to the constructor, so a
    // copy that lost the units or converted twice would be noticed.
    source.SetUnitsForTest(kInchUnits);
    const TestTypedTool copy(source);
    TestTypedTool assigned(4, 5, 6);
    assigned = source;
    // The cast gives both list entries the same pointer type, which the braced list needs for
    // deduction.
    for (const TestTypedTool* tool : {&copy, static_cast<const TestTypedTool*>(&assigned)})
    {
        EXPECT_EQ(tool->GetUnits(), kInchUnits);
        EXPECT_DOUBLE_EQ(tool->GetDiameter(), 10 / kInch);
        EXPECT_DOUBLE_EQ(tool->GetFluteLength(), 20 / kInch);
        EXPECT_DOUBLE_EQ(tool->GetShoulderLength(), 40 / kInch);
        EXPECT_EQ(tool->GetShoulderDefinition().GetUnits(), kInchUnits);
        EXPECT_DOUBLE_EQ(tool->GetShoulderDefinition().GetShoulderDiameter(), 12 / kInch);
        EXPECT_DOUBLE_EQ(tool->GetShoulderDefinition().GetShoulderBaseLength(), 30 / kInch);
        EXPECT_TRUE(tool->HasOwnShoulderDefinition());
    }
}

// A shoulder definition validates itself on construction and throws its own code unwrapped. A
// diameter of 1e-12 is still treated as zero, although it is positive.
TEST(ShoulderDefinition, ValuesAndUnitsAreChecked)
{
    typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;
    struct Case
    {
        const char* name;
        std::function<void()> action;
        uint32_t code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"zero diameter", [] { Shoulder(0, 5, kMetric); }, 2185, "Invalid shoulder diameter"},
        {"tiny diameter", [] { Shoulder(1e-12, 5, kMetric); }, 2185, "Invalid shoulder diameter"},
        {"negative base", [] { Shoulder(5, -1, kMetric); }, 2186, "Invalid shoulder base length"},
        {"unknown units", [] { Shoulder(5, 5, static_cast<qvUnitsFactory::Units>(0)); }, 2141,
         "Unknown Units"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const misc::qvException error = CatchFrom(c.action);
        EXPECT_EQ(error.GetErrorCode(), c.code);
        EXPECT_EQ(error.GetErrorMessage(), c.text);
    }
}

// A rejected value must leave the old one in place, so 6 and 8 are read back after both failed
// calls. Valid values then replace them, and the unit switch divides both lengths by 25.4.
TEST(ShoulderDefinition, SettersCheckBeforeStoring)
{
    qvTypedRevolvedTool::qvShoulderDefinitionExtender shoulder(6, 8, kMetric);
    EXPECT_EQ(CatchFrom([&] { shoulder.SetShoulderDiameter(0); }).GetErrorCode(), 2185u);
    EXPECT_EQ(CatchFrom([&] { shoulder.SetShoulderBaseLength(-3); }).GetErrorCode(), 2186u);
    EXPECT_DOUBLE_EQ(shoulder.GetShoulderDiameter(), 6);
    EXPECT_DOUBLE_EQ(shoulder.GetShoulderBaseLength(), 8);
    shoulder.SetShoulderDiameter(7);
    shoulder.SetShoulderBaseLength(9);
    EXPECT_DOUBLE_EQ(shoulder.GetShoulderDiameter(), 7);
    EXPECT_DOUBLE_EQ(shoulder.GetShoulderBaseLength(), 9);
    shoulder.SetUnits(kInchUnits);
    EXPECT_DOUBLE_EQ(shoulder.GetShoulderDiameter(), 7 / kInch);
    EXPECT_DOUBLE_EQ(shoulder.GetShoulderBaseLength(), 9 / kInch);
}

} // namespace test_tools_revolved
