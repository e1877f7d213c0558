/*
 * Runs the header and tool identity commands of a CL file through the real parser and checks what
 * they leave in the qvCLFile state. The tests build a state, feed it command text through RunLines
 * and then read the state back; it outlives the parser, so several runs can build on each other.
 * Three table-driven suites cover refused lines, which must leave the compared values as they
 * were, accepted lines and their values, and the rule for when a new tool record begins. The
 * closing tests follow the tool length command, which either updates the tool a record holds or
 * builds one from its geometry lines.
 */
#include <gtest/gtest.h>

#include "foundation/misc/qvmiscException.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLToolIdentityCommands.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserCL.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace test_cl_header_commands
{

// Hands the state out through a qvAutoPointer because the parser's constructor takes one, and
// because a test must still read the state after the parser is gone.
misc::qvAutoPointer<qvCLFile> MakeFile()
{
    misc::qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    return misc::qvAutoPointer<qvCLFile>(new qvCLFile(
        machine, cadcam::qvTPoint3d<double>(0.0, 0.0, 0.0), post::qvLTXParam::MachineLimits(0)));
}

// Runs the lines as a CL file over the state.
void RunLines(misc::qvAutoPointer<qvCLFile>& file, const std::string& lines)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("lines.cl");
    qvtest::WriteFileBytes(path, lines);
    qvCimParserCL parser(file);
    parser.Parse(path);
}

// Every value the commands set, to show that a failing command sets none.
struct Snapshot
{
    // These are copies, not references into the state, so a snapshot taken before a command keeps
    // the old values while the command works on the file.
    int units;
    long opNumber;
    std::string opComment;
    std::string postName;
    bool postNameGiven;
    std::string headerAxisNames;
    float threshold;
    bool usePreviousAxes;
    // The count shows a record opened by a failing command, which the tool fields below could not
    // show on their own.
    size_t records;
    std::string toolId;
    std::string toolName;
    int toolNumber;
    std::string toolComment;
    double tolerance;
    double lengthCompensation;

    // The tool values come from the current record only; earlier records are not compared.
    explicit Snapshot(qvCLFile& f)
        : units(f.GetUnits()), opNumber(f.GetOpNumber()), opComment(f.GetOpComment()),
          postName(f.GetPostName()), postNameGiven(f.IsPostNameGiven()),
          headerAxisNames(f.GetHeaderAxisNames()), threshold(f.GetInterpolationThresholdAngle()),
          usePreviousAxes(f.GetUsePreviousOperationAxesAsReference()),
          records(f.GetToolRecords().size()), toolId(f.GetCurrentToolRecord().GetToolId()),
          toolName(f.GetCurrentToolRecord().GetToolName()),
          toolNumber(f.GetCurrentToolRecord().GetToolNumber()),
          toolComment(f.GetCurrentToolRecord().GetToolComment()),
          tolerance(f.GetCurrentToolRecord().GetProfileChordalTolerance()),
          lengthCompensation(f.GetCurrentToolRecord().GetLengthCompensation())
    {
    }
};

// Floating-point values are compared exactly, because an untouched value has to come back
// identical. EXPECT is used rather than ASSERT so that one failing run lists every field that
// changed.
void ExpectSame(const Snapshot& a, const Snapshot& b)
{
    EXPECT_EQ(a.units, b.units);
    EXPECT_EQ(a.opNumber, b.opNumber);
    EXPECT_EQ(a.opComment, b.opComment);
    EXPECT_EQ(a.postName, b.postName);
    EXPECT_EQ(a.postNameGiven, b.postNameGiven);
    EXPECT_EQ(a.headerAxisNames, b.headerAxisNames);
    EXPECT_EQ(a.threshold, b.threshold);
    EXPECT_EQ(a.usePreviousAxes, b.usePreviousAxes);
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(a.toolId, b.toolId);
    EXPECT_EQ(a.toolName, b.toolName);
    EXPECT_EQ(a.toolNumber, b.toolNumber);
    EXPECT_EQ(a.toolComment, b.toolComment);
    EXPECT_EQ(a.tolerance, b.tolerance);
    EXPECT_EQ(a.lengthCompensation, b.lengthCompensation);
}

struct ErrorCase
{
    // Becomes the test name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::string line;
    bool conversion; // qvmiscException, else qvCimCLParserException
    uint32_t code;
    // For a conversion error this is the whole message, place included. Otherwise it is only the
    // middle part, and the test adds the place in front and the refused line behind.
    std::string text;
};

// Failures name the case, not its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Two kinds of refusal are listed. A wrong number of words gives the command's own code, while the
// right number with an unreadable value gives the shared code 2579. For example "QV_TOOL_NUMBER 1
// 2" expects 25010 and "QV_TOOL_NUMBER T1" expects 2579.
std::vector<ErrorCase> ErrorCases()
{
    // A quoted text counts as one word, so "a b" c is two words and too many for a tool ID. The
    // words nan and inf do read as numbers, which is why their message says "not a finite number"
    // instead of "not a number".
    return {
        {"MetricAlone", "QV_UNITS_METRIC", false, 25004, "Unknown definition of metric"},
        {"MetricTwoValues", "QV_UNITS_METRIC 1 2", false, 25004, "Unknown definition of metric"},
        {"MetricNotANumber", "QV_UNITS_METRIC mm", true, 2579,
         "lines.cl, line 1: the unit system is not a number: mm"},
        // A number is the whole word: no leading part of it is read.
        {"MetricOnePointNineIsNoWholeNumber", "QV_UNITS_METRIC 1.9", true, 2579,
         "lines.cl, line 1: the unit system is not a number: 1.9"},
        {"OpNumberAlone", "QV_OP_NUMBER", false, 25006, "Unknown definition of operation number"},
        {"OpNumberTwoValues", "QV_OP_NUMBER 1 2", false, 25006,
         "Unknown definition of operation number"},
        {"OpNumberNotANumber", "QV_OP_NUMBER op1", true, 2579,
         "lines.cl, line 1: the operation number is not a number: op1"},
        {"OpNumberWithTextAfterIt", "QV_OP_NUMBER 12.5mm", true, 2579,
         "lines.cl, line 1: the operation number is not a number: 12.5mm"},
        {"PostNameAlone", "QV_OP_POST_NAME", false, 25032, "Unknown definition of post"},
        {"PostNameTwoWords", "QV_OP_POST_NAME a b", false, 25032, "Unknown definition of post"},
        {"HeaderAxisNamesAlone", "QV_HEADERAXESNAME", false, 25005,
         "Unknown definition of Op. Comment"},
        {"HeaderAxisNamesThreeWords", "QV_HEADERAXESNAME X Y Z", false, 25005,
         "Unknown definition of Op. Comment"},
        {"ThresholdAlone", "QV_MACHINE_AXIS_INTERPOLATION_BY_THRESHOLD_ANGLE", false, 25022,
         "Unknown definition of machine axis interpolation by threshold angle command"},
        {"ThresholdTwoValues", "QV_MACHINE_AXIS_INTERPOLATION_BY_THRESHOLD_ANGLE 1 2", false, 25022,
         "Unknown definition of machine axis interpolation by threshold angle command"},
        // A threshold that is no number would turn interpolation off unseen.
        {"ThresholdNotANumber", "QV_MACHINE_AXIS_INTERPOLATION_BY_THRESHOLD_ANGLE steep", true,
         2579, "lines.cl, line 1: the interpolation threshold angle is not a number: steep"},
        // The end of an operation is the state's: before any move it fails.
        {"OpEndBeforeAnyMove", "QV_OP_END", false, 25020, "Undefined Move Found"},
        {"UsePreviousAxesWithArgument", "QV_USE_PREVIOUS_OPERATION_AXES_AS_REFERENCE 1", false,
         25043, "Unknown definition of use previous operation axes as reference"},
        {"ToolIdTwoWords", "QV_TOOL_ID a b", false, 25021, "Unknown definition of tool ID"},
        {"ToolIdQuotedThenWord", "QV_TOOL_ID \"a b\" c", false, 25021,
         "Unknown definition of tool ID"},
        {"ToolNameTwoWords", "QV_TOOL_NAME a b", false, 25047, "Unknown definition of tool name"},
        {"ToolNumberAlone", "QV_TOOL_NUMBER", false, 25010, "Unknown definition of tool number"},
        {"ToolNumberTwoValues", "QV_TOOL_NUMBER 1 2", false, 25010,
         "Unknown definition of tool number"},
        {"ToolNumberNotANumber", "QV_TOOL_NUMBER T1", true, 2579,
         "lines.cl, line 1: the tool number is not a number: T1"},
        {"ToleranceAlone", "QV_TOOL_PROFILE_CHORDAL_TOL", false, 25011,
         "Unknown definition of tool tolerance"},
        {"ToleranceTwoValues", "QV_TOOL_PROFILE_CHORDAL_TOL 0.1 0.2", false, 25011,
         "Unknown definition of tool tolerance"},
        {"ToleranceNotANumber", "QV_TOOL_PROFILE_CHORDAL_TOL fine", true, 2579,
         "lines.cl, line 1: the profile chordal tolerance is not a number: fine"},
        {"ToleranceNotFinite", "QV_TOOL_PROFILE_CHORDAL_TOL nan", true, 2579,
         "lines.cl, line 1: the profile chordal tolerance is not a finite number: nan"},
        {"LengthAlone", "QV_TOOL_LEN_COMPENSATION", false, 25009,
         "Unknown definition of tool lentgh compensation"},
        {"LengthTwoValues", "QV_TOOL_LEN_COMPENSATION 1 2", false, 25009,
         "Unknown definition of tool lentgh compensation"},
        {"LengthNotANumber", "QV_TOOL_LEN_COMPENSATION long", true, 2579,
         "lines.cl, line 1: the tool length compensation is not a number: long"},
        {"LengthNotFinite", "QV_TOOL_LEN_COMPENSATION inf", true, 2579,
         "lines.cl, line 1: the tool length compensation is not a finite number: inf"},
    };
}

// Adds nothing to the base class; it ties the parameter type to the suite name that TEST_P and the
// instantiation below refer to.
class ClHeaderCommandErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(ClHeaderCommandErrors, FailWithTheirCodeAndSetNothing)
{
    const ErrorCase& c = GetParam();
    misc::qvAutoPointer<qvCLFile> file = MakeFile();
    // Gives the state an operation number, a comment and a tool ID first, so that a failing
    // command which reset them to their defaults would be noticed as well.
    RunLines(file, "QV_OP_NUMBER 5\nQV_OP_COMMENT kept\nQV_TOOL_ID T1\n");
    // Has to be taken after the set-up lines and before the failing one, or the comparison at the
    // end would prove nothing.
    const Snapshot before(*file);
    // Wrapped in a lambda so that the line runs inside ExpectError, which checks the exception it
    // throws.
    const auto call = [&] { RunLines(file, c.line + "\n"); };
    // A command's own refusal is placed and followed by the line it refused.
    if (c.conversion)
        qvtest::ExpectError<qvmiscException>(call, c.code, c.text);
    else
        qvtest::ExpectError<qvCimCLParserException>(call, c.code,
                                                    "lines.cl, line 1: " + c.text + ": " + c.line);
    // The state is owned here and not by RunLines, so it can still be read after the exception has
    // ended the parser.
    ExpectSame(before, Snapshot(*file));
}

// The lambda replaces GoogleTest's default numeric suffix with the case name, so a case keeps its
// test name when the table is reordered.
INSTANTIATE_TEST_SUITE_P(Cases, ClHeaderCommandErrors, ::testing::ValuesIn(ErrorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info)
                         { return std::string(info.param.name); });

struct EffectCase
{
    const char* name;
    std::string lines;
    // Takes a non-const reference because a check may go on working with the state, as
    // InchReachesEveryToolRecord does when it completes a record and opens the next.
    std::function<void(qvCLFile&)> check;
};

// Failures name the case, not its bytes.
void PrintTo(const EffectCase& c, std::ostream* os)
{
    *os << c.name;
}

// Several cases give a command twice, so that the result must come from the lines and not from a
// default. MetricOneIsMetric sets 2 before 1, and the "AloneKeepsThePrevious" cases need a first
// comment that the empty second one must not erase.
std::vector<EffectCase> EffectCases()
{
    // Two ways of reading the rest of a line are told apart here. Comment commands take it as raw
    // text and drop only the leading spaces: "  a  b " is stored as "a  b ", and quotes stay. Name
    // and ID commands take one word and remove its quotes, so "mill post" in quotes is stored
    // without them.
    return {
        {"MetricOneIsMetric", "QV_UNITS_METRIC 2\nQV_UNITS_METRIC 1\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetUnits(), 1); }},
        {"MetricZeroIsInch", "QV_UNITS_METRIC 0\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetUnits(), 2); }},
        {"MetricTwoIsInch", "QV_UNITS_METRIC 2\n", [](qvCLFile& f) { EXPECT_EQ(f.GetUnits(), 2); }},
        // Records begun before and after the switch take the units.
        {"InchReachesEveryToolRecord", "QV_TOOL_ID T1\nQV_UNITS_METRIC 2\n",
         [](qvCLFile& f)
         {
             // Number, tolerance and tool are filled in before the next record is opened, since
             // these are parts a complete record needs. The length needs no line of its own
             // because DefineWireTool sets it to 0.
             f.GetCurrentToolRecord().SetToolNumber(1);
             f.GetCurrentToolRecord().SetProfileChordalTolerance(0.01);
             f.GetCurrentToolRecord().DefineWireTool(1.0, 10.0);
             f.OpenNextToolRecord();
             // Without this check the loop would also pass with a single record, and the record
             // begun after the switch would go untested.
             ASSERT_EQ(f.GetToolRecords().size(), 2u);
             for (const qvCLToolRecord& record : f.GetToolRecords())
                 EXPECT_EQ(record.GetUnits(), 2);
         }},
        {"OpStartIgnoresItsWords", "QV_OP_START any words\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetOpNumber(), -1); }},
        {"OpCommentKeepsInnerAndTrailingSpaces", "QV_OP_COMMENT  a  b \n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetOpComment(), "a  b "); }},
        {"OpCommentKeepsQuotes", "QV_OP_COMMENT \"deep  pocket\" 2\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetOpComment(), "\"deep  pocket\" 2"); }},
        {"OpCommentAloneKeepsThePrevious", "QV_OP_COMMENT first\nQV_OP_COMMENT   \n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetOpComment(), "first"); }},
        {"PostNameRemembersTheOperation", "QV_OP_NUMBER 4\nQV_OP_POST_NAME \"mill post\"\n",
         [](qvCLFile& f)
         {
             EXPECT_EQ(f.GetPostName(), "mill post");
             // The operation number in force when the post name is read is stored with it, so the
             // order of the two lines matters here.
             EXPECT_EQ(f.GetPostNameOpNumber(), 4);
             EXPECT_TRUE(f.IsPostNameGiven());
         }},
        {"HeaderAxisNamesQuoted", "QV_HEADERAXESNAME \"X Y Z A B\"\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetHeaderAxisNames(), "X Y Z A B"); }},
        {"ThresholdAngle", "QV_MACHINE_AXIS_INTERPOLATION_BY_THRESHOLD_ANGLE 2.5\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetInterpolationThresholdAngle(), 2.5f); }},
        {"UsePreviousAxes", "QV_USE_PREVIOUS_OPERATION_AXES_AS_REFERENCE\n",
         [](qvCLFile& f) { EXPECT_TRUE(f.GetUsePreviousOperationAxesAsReference()); }},
        {"ToolIdAloneIsZero", "QV_TOOL_ID T9\nQV_TOOL_ID\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetCurrentToolRecord().GetToolId(), "0"); }},
        {"ToolIdQuotedWithSpaces", "QV_TOOL_ID \"end mill 6\"\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetCurrentToolRecord().GetToolId(), "end mill 6"); }},
        {"ToolNameAloneIsZero", "QV_TOOL_NAME\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetCurrentToolRecord().GetToolName(), "0"); }},
        {"ToolIdentityFillsTheCurrentRecord",
         "QV_TOOL_ID T1\nQV_TOOL_NAME tool1\nQV_TOOL_NUMBER 7\nQV_TOOL_COMMENT  flat  \"6mm\" \n"
         "QV_TOOL_PROFILE_CHORDAL_TOL 0.02\n",
         [](qvCLFile& f)
         {
             // The name line follows the ID line but begins no second record: at that point the
             // record has no number, tool or tolerance yet, so it is incomplete and is filled
             // further.
             ASSERT_EQ(f.GetToolRecords().size(), 1u);
             const qvCLToolRecord& r = f.GetCurrentToolRecord();
             EXPECT_EQ(r.GetToolId(), "T1");
             EXPECT_EQ(r.GetToolName(), "tool1");
             EXPECT_EQ(r.GetToolNumber(), 7);
             EXPECT_EQ(r.GetToolComment(), "flat  \"6mm\" ");
             EXPECT_EQ(r.GetProfileChordalTolerance(), 0.02);
         }},
        {"ToolCommentAloneKeepsThePrevious", "QV_TOOL_COMMENT first\nQV_TOOL_COMMENT\n",
         [](qvCLFile& f) { EXPECT_EQ(f.GetCurrentToolRecord().GetToolComment(), "first"); }},
    };
}

class ClHeaderCommandEffects : public ::testing::TestWithParam<EffectCase>
{
};

// Runs the case's lines in one parser pass on a new state and then hands that state to the case's
// check.
TEST_P(ClHeaderCommandEffects, SetTheirValues)
{
    const EffectCase& c = GetParam();
    misc::qvAutoPointer<qvCLFile> file = MakeFile();
    RunLines(file, c.lines);
    c.check(*file);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClHeaderCommandEffects, ::testing::ValuesIn(EffectCases()),
                         [](const ::testing::TestParamInfo<EffectCase>& info)
                         { return std::string(info.param.name); });

// The parts of a finished tool, each of which can be left out.
struct RecordCase
{
    // Used as the test name suffix, under the same naming limits as in the other tables.
    const char* name;
    bool number;
    bool tool;
    // When false, FillRecord stores -1, which counts as no length given; 0 would be a given
    // length.
    bool length;
    bool tolerance;
};

// Failures name the case, not its bytes.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes to the record directly instead of through commands, so the parts can be left out one by
// one without the commands under test having a say.
void FillRecord(qvCLToolRecord& record, const RecordCase& c)
{
    record.SetToolId("T1");
    if (c.tool)
        record.DefineWireTool(1.0, 10.0); // sets the length compensation to 0
    // Must come after DefineWireTool, which would overwrite the length with 0. The -1 is written
    // explicitly for the same reason: otherwise the NoLength case would keep that 0 and count as
    // complete.
    record.SetLengthCompensation(c.length ? 50.0 : -1.0);
    if (c.number)
        record.SetToolNumber(1);
    if (c.tolerance)
        record.SetProfileChordalTolerance(0.01);
}

class ClToolRecordOpening : public ::testing::TestWithParam<RecordCase>
{
};

// Only "QV_TOOL_ID" and "QV_TOOL_NAME" begin a new record, and only after a
// complete one; otherwise they rename the current record.
TEST_P(ClToolRecordOpening, NewRecordOnlyAfterACompleteOne)
{
    const RecordCase& c = GetParam();
    // All four parts are needed; the tool ID is not among them, as FillRecord sets it in every
    // case.
    const bool complete = c.number && c.tool && c.length && c.tolerance;
    struct Line
    {
        std::string text;
        // Whether the command may begin a record at all; it does so only if the current record is
        // complete as well.
        bool opensRecord;
    };
    // The last four commands write into the current record even when it is complete, so they must
    // leave the count at 1.
    const Line lines[] = {{"QV_TOOL_ID T2", true},
                          {"QV_TOOL_NAME tool2", true},
                          {"QV_TOOL_NUMBER 2", false},
                          {"QV_TOOL_COMMENT second", false},
                          {"QV_TOOL_PROFILE_CHORDAL_TOL 1", false},
                          {"QV_TOOL_LEN_COMPENSATION 60", false}};
    // Each line gets its own new file and record, so no line sees what an earlier one changed.
    for (const Line& l : lines)
    {
        const std::string& line = l.text;
        SCOPED_TRACE(line);
        const bool opens = complete && l.opensRecord;
        misc::qvAutoPointer<qvCLFile> file = MakeFile();
        FillRecord(file->GetCurrentToolRecord(), c);
        // Kept to show by address that the first record still holds the same tool after the line,
        // neither replaced nor rebuilt. In the NoTool case both pointers are null.
        const misc::qvAutoPointer<cadcam::qvTool> tool = file->GetCurrentToolRecord().GetTool();
        // Searching backwards from position 0 can match only at the start of the text, which makes
        // this a prefix test.
        if (!c.tool && line.rfind("QV_TOOL_LEN_COMPENSATION", 0) == 0)
        {
            // Without a tool the record builds one; it holds nothing to build.
            qvtest::ExpectError<qvCimCLParserException>(
                [&] { RunLines(file, line + "\n"); }, 25029,
                "lines.cl, line 1: Incomplete tool definition: " + line);
            // The line was refused, so the checks on its effect below do not apply.
            continue;
        }
        RunLines(file, line + "\n");
        // Stops the test on a wrong count. A complete record followed by "QV_TOOL_ID T2" gives 2
        // records; the same line after a record without a number gives 1.
        ASSERT_EQ(file->GetToolRecords().size(), opens ? 2u : 1u);
        EXPECT_EQ(file->GetToolRecords().front().GetTool().GetPointer(), tool.GetPointer());
        // An id that begins no record renames the current one.
        const bool renames = !opens && line.rfind("QV_TOOL_ID", 0) == 0;
        // With a new record, the first one keeps T1 and T2 goes to the second. Without one,
        // "QV_TOOL_ID T2" turns the first into T2, while the other commands, the tool name
        // included, leave its ID at T1.
        EXPECT_EQ(file->GetToolRecords().front().GetToolId(), renames ? "T2" : "T1");
    }
}

// One complete record and four that lack exactly one part, so each part is shown to hold back a
// new record on its own.
INSTANTIATE_TEST_SUITE_P(Cases, ClToolRecordOpening,
                         ::testing::Values(RecordCase{"Complete", true, true, true, true},
                                           RecordCase{"NoNumber", false, true, true, true},
                                           RecordCase{"NoTool", true, false, true, true},
                                           RecordCase{"NoLength", true, true, false, true},
                                           RecordCase{"NoTolerance", true, true, true, false}),
                         [](const ::testing::TestParamInfo<RecordCase>& info)
                         { return std::string(info.param.name); });

TEST(ClToolLengthCompensation, RecordThatHoldsAToolKeepsItAndTakesTheLength)
{
    misc::qvAutoPointer<qvCLFile> file = MakeFile();
    RunLines(file, "QV_TOOL_ID T1\nQV_TOOL_NUMBER 1\nQV_TOOL_PROFILE_CHORDAL_TOL 0.01\n");
    // The tool is set directly on the state between two parser runs, so the length lines that
    // follow meet a record that already holds a tool.
    file->GetCurrentToolRecord().DefineWireTool(1.0, 10.0);
    const misc::qvAutoPointer<cadcam::qvTool> wire = file->GetCurrentToolRecord().GetTool();
    // The second length replaces the first in the same record, since a length line begins no
    // record. By then number, tolerance, tool and length are all there, so the T2 line opens the
    // second record.
    RunLines(file, "QV_TOOL_LEN_COMPENSATION 50\nQV_TOOL_LEN_COMPENSATION 55.5\nQV_TOOL_ID T2\n");
    ASSERT_EQ(file->GetToolRecords().size(), 2u);
    const qvCLToolRecord& first = file->GetToolRecords().front();
    EXPECT_EQ(first.GetTool().GetPointer(), wire.GetPointer());
    EXPECT_EQ(first.GetLengthCompensation(), 55.5);
    EXPECT_EQ(file->GetCurrentToolRecord().GetToolId(), "T2");
    // The new record starts without a tool instead of taking over the wire tool of the one before.
    EXPECT_TRUE(file->GetCurrentToolRecord().GetTool().IsNull());
}

// The geometry lines and the length close a tool; the next id begins the
// next one.
TEST(ClToolLengthCompensation, BuildsTheToolFromTheRecordsDefinitions)
{
    // No tool is set by hand here. The length line has to build it from the cutting part line
    // before it, and only then is the record complete enough for the T2 line to open another.
    misc::qvAutoPointer<qvCLFile> file = MakeFile();
    RunLines(file, "QV_TOOL_ID T1\nQV_TOOL_NUMBER 1\nQV_TOOL_PROFILE_CHORDAL_TOL 0.01\n"
                   "QV_TOOL_CUT_PART_DEF 0 0 10 0 10 20\nQV_TOOL_LEN_COMPENSATION 50\n"
                   "QV_TOOL_ID T2\n");
    // A count of 2 already shows that the tool was built: had it not been, T2 would have renamed
    // the first record.
    ASSERT_EQ(file->GetToolRecords().size(), 2u);
    const qvCLToolRecord& first = file->GetToolRecords().front();
    EXPECT_FALSE(first.GetTool().IsNull());
    EXPECT_TRUE(first.IsToolDefined());
    EXPECT_EQ(first.GetLengthCompensation(), 50.0);
    EXPECT_EQ(file->GetCurrentToolRecord().GetToolId(), "T2");
}

TEST(ClToolLengthCompensation, ContourFailureNamesOperationAndTool)
{
    // Both messages end in the same advice, so it is written once and added to each expected text.
    const char* const tail =
        " - If the contour is not closed, and if first Y value it is not equal to 0 and the last "
        "Y value it is not equal to 0, than the contour should not intersect itself.";
    struct Case
    {
        long opNumber;
        std::string toolId;
        // Selects the part named in the message: 2244 gives CUTTINGPART and 2245 gives
        // NONCUTTINGPART.
        int32_t code;
        std::string text;
    };
    const Case cases[] = {
        {17, "T5", 2244,
         "Error occured in program. Error setting Operation (Nr:17). Tool Nr: T5. Could not "
         "connect passed contours (CUTTINGPART)" +
             std::string(tail)},
        {-1, "0", 2245,
         "Error occured in program. Error setting Operation (Nr:-1). Tool Nr: 0. Could not "
         "connect passed contours (NONCUTTINGPART)" +
             std::string(tail)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // ContourFailure returns the exception without throwing it, so the wording can be checked
        // without geometry that fails to connect.
        const misc::qvException e =
            qvCimParserCmdToolLengthComp::ContourFailure(c.opNumber, c.toolId, c.code);
        // The code passed in only shapes the text; the exception itself carries code 0 and an
        // empty stack.
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), c.text);
        EXPECT_TRUE(e.GetExceptionStack().empty());
    }
}

} // namespace test_cl_header_commands
