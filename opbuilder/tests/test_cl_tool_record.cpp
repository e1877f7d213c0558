/*
 * Checks when a qvCLToolRecord counts as a defined tool, how wire and APT definitions change it,
 * and what copies share. The second half checks qvCLFile, which keeps a list of such records and
 * works on the last one. Completeness links the two: the file begins another record only once the
 * current one is defined. The helpers therefore fill in number, tool, compensation and tolerance,
 * the four values that decide it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/tools/qvWireTool.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLToolRecord.h"
#include "opbuilder/qvCimCLParserException.h"
#include "post/library/qv3axMachDef.h"

namespace test_cl_tool_record
{

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// Every call makes a separate tool object, so tests can tell by address whether a record kept its
// tool or got another.
misc::qvAutoPointer<cadcam::qvTool> MakeWire()
{
    return misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvWireTool(1.0f, 5.0f, kMetric));
}

// Number, tool, length compensation and profile tolerance all given.
qvCLToolRecord CompleteRecord()
{
    qvCLToolRecord record;
    // None of the values given here is -1, which stands for "not given" in a new record. Tests
    // start from this complete state and take one thing away.
    record.SetToolNumber(3);
    record.SetTool(MakeWire());
    record.SetLengthCompensation(12.5);
    record.SetProfileChordalTolerance(0.01);
    return record;
}

// Null if the record has no tool or one of another type. The pointer is not owning, so it is good
// only while a record still holds the tool.
const cadcam::qvWireTool* AsWire(const qvCLToolRecord& record)
{
    return dynamic_cast<const cadcam::qvWireTool*>(record.GetTool().GetPointer());
}

// -1 marks number, compensation and tolerance as not given, while the id starts as the text "0".
// Holder and arbor exist from the start, so callers may use them before any definition arrives.
TEST(ClToolRecord, NewRecordIsInTheResetState)
{
    const qvCLToolRecord record;
    EXPECT_EQ(record.GetToolNumber(), -1);
    EXPECT_EQ(record.GetToolId(), "0");
    EXPECT_TRUE(record.GetTool().IsNull());
    EXPECT_EQ(record.GetLengthCompensation(), -1.0);
    EXPECT_EQ(record.GetProfileChordalTolerance(), -1.0);
    EXPECT_EQ(record.GetUnits(), 1);
    EXPECT_FALSE(record.GetHolder().IsNull());
    EXPECT_FALSE(record.GetArbor().IsNull());
    EXPECT_TRUE(record.GetParts().empty());
    EXPECT_FALSE(record.IsToolDefined());
}

// A record is complete when it has a tool and none of the other three values equals -1. There is
// no separate "given" flag, so setting -1 by hand counts as not given, while 0 is a proper value.
TEST(ClToolRecord, CompletenessTable)
{
    struct Row
    {
        const char* name;
        // Applied to a complete record; the empty function of the first row leaves it alone and
        // proves the starting point.
        std::function<void(qvCLToolRecord&)> change;
        bool complete;
    };
    const std::vector<Row> rows = {
        {"all four given", [](qvCLToolRecord&) {}, true},
        {"number not given",
         [](qvCLToolRecord& r)
         {
             // Starts again from a new record and gives the other three, so the number keeps its
             // reset value and is not merely set to -1.
             r = qvCLToolRecord();
             r.SetTool(MakeWire());
             r.SetLengthCompensation(12.5);
             r.SetProfileChordalTolerance(0.01);
         },
         false},
        {"number -1 given", [](qvCLToolRecord& r) { r.SetToolNumber(-1); }, false},
        {"number 0 given", [](qvCLToolRecord& r) { r.SetToolNumber(0); }, true},
        {"no tool", [](qvCLToolRecord& r) { r.SetTool(misc::qvAutoPointer<cadcam::qvTool>()); },
         false},
        {"compensation not given",
         [](qvCLToolRecord& r)
         {
             r = qvCLToolRecord();
             r.SetToolNumber(3);
             r.SetTool(MakeWire());
             r.SetProfileChordalTolerance(0.01);
         },
         false},
        {"compensation -1 given", [](qvCLToolRecord& r) { r.SetLengthCompensation(-1.0); }, false},
        {"compensation -1 + 1e-15",
         [](qvCLToolRecord& r) { r.SetLengthCompensation(-1.0 + 1e-15); }, true},
        {"compensation 0", [](qvCLToolRecord& r) { r.SetLengthCompensation(0.0); }, true},
        {"tolerance not given",
         [](qvCLToolRecord& r)
         {
             r = qvCLToolRecord();
             r.SetToolNumber(3);
             r.SetTool(MakeWire());
             r.SetLengthCompensation(12.5);
         },
         false},
        {"tolerance -1 given", [](qvCLToolRecord& r) { r.SetProfileChordalTolerance(-1.0); },
         false},
    };
    for (const Row& row : rows)
    {
        qvCLToolRecord record = CompleteRecord();
        row.change(record);
        EXPECT_EQ(record.IsToolDefined(), row.complete) << row.name;
    }
}

TEST(ClToolRecord, WireDefinitionCompletesTheCompensation)
{
    qvCLToolRecord record;
    record.SetToolNumber(3);
    record.SetTool(MakeWire());
    record.SetProfileChordalTolerance(0.01);
    EXPECT_FALSE(record.IsToolDefined());
    // Compensation is the only value still missing. The wire definition sets it to 0.0, which
    // differs from -1, and so completes the record.
    record.DefineWireTool(2.0, 30.0);
    EXPECT_EQ(record.GetLengthCompensation(), 0.0);
    EXPECT_TRUE(record.IsToolDefined());
}

TEST(ClToolRecord, WireHeightTable)
{
    struct Row
    {
        double diameter;
        double height;
        float expectedHeight;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A height that is not above a tiny limit is replaced by ten times the diameter: 2.0 gives 20
    // and 0.25 gives 2.5. The limit lies between 1e-12, which is replaced, and 2e-12, which is
    // kept. NaN fails every comparison, so the code must ask whether the height is above the limit
    // and not whether it is below, or NaN would reach the tool.
    const std::vector<Row> rows = {
        {2.0, 0.0, 20.0f},    {2.0, 1e-12, 20.0f}, {2.0, nan, 20.0f}, {2.0, -5.0, 20.0f},
        {2.5, 2e-12, 2e-12f}, {2.0, 30.0, 30.0f},  {0.25, 0.0, 2.5f},
    };
    for (const Row& row : rows)
    {
        qvCLToolRecord record = CompleteRecord();
        // Holding the old tool keeps it alive, so the new one cannot land at the same address and
        // make the comparison below meaningless.
        const misc::qvAutoPointer<cadcam::qvTool> before = record.GetTool();
        record.DefineWireTool(row.diameter, row.height);
        const cadcam::qvWireTool* wire = AsWire(record);
        ASSERT_NE(wire, nullptr) << row.height;
        EXPECT_NE(record.GetTool().GetPointer(), before.GetPointer());
        EXPECT_EQ(wire->GetFirstValue(), static_cast<float>(row.diameter)) << row.height;
        EXPECT_EQ(wire->GetSecondValue(), row.expectedHeight) << row.height;
        EXPECT_EQ(wire->GetUnits(), kMetric);
        EXPECT_EQ(record.GetLengthCompensation(), 0.0);
    }
}

TEST(ClToolRecord, WireOfTheRecordsUnits)
{
    qvCLToolRecord record;
    // The tool takes its units from the record at the moment it is defined, so they have to be set
    // first.
    record.SetUnits(measures::qvUnitsFactory::INCH);
    record.DefineWireTool(0.1, 1.0);
    ASSERT_NE(AsWire(record), nullptr);
    EXPECT_EQ(AsWire(record)->GetUnits(), measures::qvUnitsFactory::INCH);
}

TEST(ClToolRecord, FailedWireDefinitionLeavesTheRecordUnchanged)
{
    qvCLToolRecord record = CompleteRecord();
    const cadcam::qvTool* tool = record.GetTool().GetPointer();
    // Units that no measurable takes: the wire tool's constructor throws.
    record.SetUnits(3);
    EXPECT_THROW(record.DefineWireTool(2.0, 0.0), misc::qvException);
    // The new tool must be fully built before anything is stored. If the compensation were cleared
    // first, it would read 0.0 and not 12.5 after the throw.
    EXPECT_EQ(record.GetTool().GetPointer(), tool);
    EXPECT_EQ(record.GetLengthCompensation(), 12.5);
    // Units play no part in completeness: the record still counts as defined with units 3.
    EXPECT_TRUE(record.IsToolDefined());
}

// The last guard before the tool builders: a value that is not finite is no
// tool definition, and the record keeps its tool.
TEST(ClToolRecord, AnAptValueThatIsNotFiniteIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Puts each of the three bad values in each of the six places, 18 cases in all, so no argument
    // can go unchecked.
    for (size_t place = 0; place < 6; ++place)
        for (const double bad : {nan, inf, -inf})
        {
            SCOPED_TRACE(std::to_string(place) + " " + std::to_string(bad));
            // The same numbers are accepted as an APT command line, so the one replaced value is
            // the sole reason for the refusal.
            double values[6] = {10, 20, 30, 0, 0, 0};
            values[place] = bad;
            qvCLToolRecord record = CompleteRecord();
            const cadcam::qvTool* tool = record.GetTool().GetPointer();
            // Caught by hand to compare both code and text. Reaching ADD_FAILURE means the value
            // was accepted, and an exception of another type escapes and fails the test.
            try
            {
                record.DefineApt(values[0], values[1], values[2], values[3], values[4], values[5],
                                 false);
                ADD_FAILURE() << "defined";
            }
            catch (const qvCimCLParserException& e)
            {
                EXPECT_EQ(25008u, e.GetErrorCode());
                EXPECT_EQ("Unknown definition of tool definition", e.GetErrorMessage());
            }
            EXPECT_EQ(record.GetTool().GetPointer(), tool);
        }
}

// Copies point to the same holder, arbor and tool objects, while number, id, name, comment,
// compensation and tolerance are held by each record for itself.
TEST(ClToolRecord, CopySharesHolderArborAndToolButNotItsNumber)
{
    qvCLToolRecord source = CompleteRecord();
    source.SetToolId("12");
    source.SetToolName("mill");
    source.SetToolComment("tool12");

    qvCLToolRecord copy(source);
    EXPECT_EQ(copy.GetHolder().GetPointer(), source.GetHolder().GetPointer());
    EXPECT_EQ(copy.GetArbor().GetPointer(), source.GetArbor().GetPointer());
    EXPECT_EQ(copy.GetTool().GetPointer(), source.GetTool().GetPointer());
    EXPECT_EQ(copy.GetToolId(), "12");
    EXPECT_EQ(copy.GetToolName(), "mill");
    EXPECT_EQ(copy.GetToolComment(), "tool12");
    EXPECT_EQ(copy.GetLengthCompensation(), 12.5);
    EXPECT_EQ(copy.GetProfileChordalTolerance(), 0.01);
    EXPECT_TRUE(copy.IsToolDefined());

    copy.SetToolNumber(7);
    EXPECT_EQ(source.GetToolNumber(), 3);
    EXPECT_EQ(copy.GetToolNumber(), 7);

    qvCLToolRecord assigned;
    // The target already owned a holder and an arbor of its own; assignment must drop them for the
    // source's, just as copying does.
    assigned = source;
    EXPECT_EQ(assigned.GetHolder().GetPointer(), source.GetHolder().GetPointer());
    EXPECT_EQ(assigned.GetArbor().GetPointer(), source.GetArbor().GetPointer());
    EXPECT_EQ(assigned.GetTool().GetPointer(), source.GetTool().GetPointer());
    assigned.SetToolNumber(9);
    EXPECT_EQ(source.GetToolNumber(), 3);

    // A new wire on the copy replaces its tool only.
    const cadcam::qvTool* shared = source.GetTool().GetPointer();
    // Safe for the source only because a definition puts a new tool in place of the old pointer.
    // Altering the shared tool itself would change both records.
    copy.DefineWireTool(1.0, 0.0);
    EXPECT_EQ(source.GetTool().GetPointer(), shared);
    EXPECT_NE(copy.GetTool().GetPointer(), shared);
}

// Leading characters are dropped as long as they are t, o or l, in any order, not just the word
// "tool": "lot7" gives "7", and "t0ol3" stops at the digit zero and gives "0ol3". A capital T is
// not among them, so "Tool5" stays whole. If nothing is left the result is "0", and a blank is
// kept, as in " 4".
TEST(ClToolRecord, StripToolPrefixTable)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"tool12", "12"}, {"lot7", "7"}, {"Tool5", "Tool5"}, {"tool", "0"},    {"t0ol3", "0ol3"},
        {"", "0"},        {"ttt", "0"},  {"12", "12"},       {"tool 4", " 4"},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(qvCLFile::StripToolPrefix(row.first), row.second) << row.first;
        EXPECT_EQ(qvCLFile::ToolNumberText(row.first), row.second) << row.first;
    }
}

// The position 1, 2, 3 is read back in the accessor test, so changing it here breaks that test.
qvCLFile MakeFile()
{
    misc::qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    return qvCLFile(machine, cadcam::qvTPoint3d<double>(1.0, 2.0, 3.0),
                    post::qvLTXParam::MachineLimits(0));
}

// Fills a record in place with the four values that completeness asks for, so that the file will
// open another one after it.
void Complete(qvCLToolRecord& record, int number)
{
    record.SetToolNumber(number);
    record.SetTool(MakeWire());
    record.SetLengthCompensation(0.0);
    record.SetProfileChordalTolerance(0.01);
}

TEST(ClFileAccessors, ToolRecordsInTheOrderBegun)
{
    qvCLFile file = MakeFile();
    // An incomplete record stays current.
    file.GetCurrentToolRecord().SetToolNumber(1);
    // Asking for the next record does nothing while the current one is incomplete: a number alone
    // is not enough, so the list stays at one and the values read so far go on being collected in
    // the same record.
    file.OpenNextToolRecord();
    ASSERT_EQ(file.GetToolRecords().size(), 1u);
    EXPECT_EQ(&file.GetCurrentToolRecord(), &file.GetToolRecords().front());

    Complete(file.GetCurrentToolRecord(), 1);
    file.OpenNextToolRecord();
    ASSERT_EQ(file.GetToolRecords().size(), 2u);
    // The current record is the last of the list. It has to be fetched again after each
    // OpenNextToolRecord, since an earlier reference still means the record before.
    EXPECT_EQ(&file.GetCurrentToolRecord(), &file.GetToolRecords().back());
    EXPECT_FALSE(file.GetCurrentToolRecord().IsToolDefined());
    // The new record starts from the reset state and takes no number over from the one before it.
    EXPECT_EQ(file.GetCurrentToolRecord().GetToolNumber(), -1);

    Complete(file.GetCurrentToolRecord(), 2);
    file.OpenNextToolRecord();
    Complete(file.GetCurrentToolRecord(), 3);

    std::vector<int> numbers;
    for (const qvCLToolRecord& record : file.GetToolRecords())
        numbers.push_back(record.GetToolNumber());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));

    // Resetting leaves one new record and not an empty list, so there is a current record to fill
    // straight away.
    file.ResetToolRecords();
    ASSERT_EQ(file.GetToolRecords().size(), 1u);
    EXPECT_FALSE(file.GetCurrentToolRecord().IsToolDefined());
}

TEST(ClFileAccessors, UnitsGoToEveryRecord)
{
    qvCLFile file = MakeFile();
    EXPECT_EQ(file.GetUnits(), 1);
    Complete(file.GetCurrentToolRecord(), 1);
    file.OpenNextToolRecord();
    // Set while the list holds a finished record and an open one; both must change, not just the
    // current one.
    file.SetUnits(measures::qvUnitsFactory::INCH);
    EXPECT_EQ(file.GetUnits(), 2);
    for (const qvCLToolRecord& record : file.GetToolRecords())
        EXPECT_EQ(record.GetUnits(), 2);
    // Records begun later take the units too.
    Complete(file.GetCurrentToolRecord(), 2);
    file.OpenNextToolRecord();
    ASSERT_EQ(file.GetToolRecords().size(), 3u);
    EXPECT_EQ(file.GetCurrentToolRecord().GetUnits(), 2);
    // The file remembers the units itself, so the record made by a reset gets inches again and not
    // the default of 1.
    file.ResetToolRecords();
    EXPECT_EQ(file.GetCurrentToolRecord().GetUnits(), 2);
}

TEST(ClFileAccessors, EachReadsOrWritesItsMember)
{
    qvCLFile file = MakeFile();
    EXPECT_EQ(file.GetOpNumber(), -1);
    file.SetOpNumber(42);
    EXPECT_EQ(file.GetOpNumber(), 42);

    EXPECT_EQ(file.GetMoveMode(), qvCLFile::MOVE_MODE_NONE);
    file.SetMoveMode(qvCLFile::MOVE_MODE_MACHINE);
    EXPECT_EQ(file.GetMoveMode(), 2);

    EXPECT_EQ(file.GetMoveCount(), 0);
    file.CountMove();
    // Two calls show that the count goes up by one each time and is not just set.
    file.CountMove();
    EXPECT_EQ(file.GetMoveCount(), 2);

    EXPECT_FALSE(file.GetUsePreviousOperationAxesAsReference());
    file.UsePreviousAxesAsReference();
    EXPECT_TRUE(file.GetUsePreviousOperationAxesAsReference());

    // The getter returns the file's own list and not a copy, so the name added here is seen by the
    // next call.
    file.GetReferenceAxes().push_back("X");
    EXPECT_EQ(file.GetReferenceAxes(), std::vector<std::string>{"X"});

    EXPECT_TRUE(file.GetToolpathTransform().IsNull());
    qvCLFile::MatrixPointer transform(new cadcam::qvMatrix<double, 4, 4>());
    transform->SetIdentity();
    file.SetToolpathTransform(transform);
    // The same address means the file shares the matrix with the caller, so a later change through
    // either pointer is seen by both.
    EXPECT_EQ(file.GetToolpathTransform().GetPointer(), transform.GetPointer());

    EXPECT_EQ(file.GetWorkpiecePosition().x, 1.0);
    EXPECT_EQ(file.GetWorkpiecePosition().z, 3.0);
    EXPECT_FALSE(file.GetMachineDefinition().IsNull());
    EXPECT_EQ(file.GetTolerance(), 0.01);
}

} // namespace test_cl_tool_record
