#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "foundation/misc/qvmiscException.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "opbuilder/tests/bin_operation_records.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvAddressSpaceCap.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostKinematics.h"
#include "testing/qvTempFolder.h"

namespace test_entry_points
{

using bin_operation_records::Record;
using bin_operation_records::RecordBytes;
using bin_operation_records::TwoRecords;
using misc::qvAutoPointer;
using qvtest::ExpectError;
using P = cadcam::qvTPoint3d<double>;
using Units = measures::qvUnitsFactory::Units;
using OperationList = qvVeskOperationBuilder::OperationList;

const Units kMetric = measures::qvUnitsFactory::METRIC;
const Units kInch = measures::qvUnitsFactory::INCH;
const std::string kMill3x = std::string(QV_MACHINES_DIR) + "/mill3x.xml";
const P kOrigin(5.0, -3.0, 2.0);
const post::qvLTXParam::MachineLimits kNoLimits = post::qvLTXParam::NO_LIMITS;
// Floats hold the enriched values: 24 bits for values up to about 1000.
constexpr double kFloatTolerance = 1e-3;

const char* const kNotOpened = "File could not be open";
const char* const kShortRead = "Unexpected end of binary log stream!";

// The GUI road on a CL file of the text.
void GuiRoad(const std::string& text, const qvAutoPointer<OperationList>& list, Units& units)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("op.cl");
    qvtest::WriteFileBytes(path, text);
    qvVeskOperationBuilder::GetOperationsFromCLFile(list, units, path, kMill3x, kOrigin, kNoLimits,
                                                    0.01, std::string());
}

OperationList ListRoad(const std::string& text, const qvAutoPointer<post::qvMachDef>& machine)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("op.cl");
    qvtest::WriteFileBytes(path, text);
    return qvVeskOperationBuilder::GetOperationsFromCLFile(
        path, qvVeskOperationBuilder::OperationInfoList(), machine, kOrigin, kNoLimits,
        std::map<std::string, unsigned int>());
}

OperationList BinRoad(const std::string& bytes)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("ops.bin");
    qvtest::WriteFileBytes(path, bytes);
    return qvVeskOperationBuilder::GetOperationsFromBinFile(path, kMill3x, kOrigin, kNoLimits,
                                                            std::string(), 0.01);
}

std::string TwoRecordBytes()
{
    std::string bytes;
    for (const Record& record : TwoRecords())
        bytes += RecordBytes(record);
    return bytes;
}

// ------------------------------------------------------------ the GUI road

TEST(GuiRoad, UnitsComeFromTheFileWhateverThePassedValue)
{
    struct Case
    {
        const char* name;
        std::string text;
        Units in;
        Units out;
    };
    const Case cases[] = {
        {"no units command", "QV_HEADERAXESNAME XYZ\n", kInch, kMetric},
        {"inch file", "QV_UNITS_METRIC 0\nQV_HEADERAXESNAME XYZ\n", kMetric, kInch},
        {"metric chosen", "QV_UNITS_METRIC 1\n", kInch, kMetric},
        {"empty file", "", kInch, kMetric},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAutoPointer<OperationList> list(new OperationList());
        Units units = c.in;
        GuiRoad(c.text, list, units);
        EXPECT_EQ(units, c.out);
        EXPECT_TRUE(list->empty());
    }
}

// An operation the file ends inside of would be lost without a word: it is
// refused whether the file stops before its first move or after its last.
TEST(GuiRoad, AFileEndingInsideAnOperationIsRefused)
{
    const std::string first =
        "QV_UNITS_METRIC 1\nQV_OP_NUMBER 1\nQV_OP_COMMENT c\nQV_TOOL_NUMBER 1\n"
        "QV_TOOL_DEF_APT 10 20 30 0 0 0 0\nQV_TOOL_PROFILE_CHORDAL_TOL "
        "0.01\nQV_TOOL_LEN_COMPENSATION 0\n"
        "QV_MACHMOVE RAPID X10 Y20 Z30\nQV_OP_END\n";
    struct Case
    {
        const char* name;
        std::string text;
        int lastLine;
    };
    const Case cases[] = {
        {"just opened", first + "QV_OP_START\n", 10},
        {"before its first move",
         first + "QV_OP_START\nQV_OP_NUMBER 4\nQV_OP_COMMENT \"drill\"\n"
                 "QV_TOOL_NUMBER 2\nQV_TOOL_COMMENT \"t\"\n",
         14},
        {"after its moves",
         first + "QV_OP_START\nQV_MACHMOVE RAPID X1 Y2 Z3\nQV_MACHMOVE FEED X4 Y2 Z3 F100\n", 12},
        {"without a line break", first + "QV_MACHMOVE RAPID X1 Y2 Z3", 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAutoPointer<OperationList> list(new OperationList());
        Units units = kInch;
        ExpectError<qvCimCLParserException>(
            [&] { GuiRoad(c.text, list, units); }, 25014,
            "op.cl, line " + std::to_string(c.lastLine) +
                ": Not all data entered: the file ends inside an operation (no QV_OP_END after "
                "it)");
    }
}

TEST(GuiRoad, AMissingFileIsNotOpened)
{
    qvtest::TempFolder folder;
    qvAutoPointer<OperationList> list(new OperationList());
    Units units = kInch;
    ExpectError<misc::qvException>(
        [&]
        {
            qvVeskOperationBuilder::GetOperationsFromCLFile(list, units, folder.File("none.cl"),
                                                            kMill3x, kOrigin, kNoLimits, 0.01,
                                                            std::string());
        },
        2904, kNotOpened);
}

// The road appends to the caller's list and never replaces it, so what the
// list held before an error is still there. (Operations of CL moves cannot
// be written yet; the state's own tests show those kept after an error.)
TEST(GuiRoad, TheCallersListKeepsItsOperationsThroughAnError)
{
    qvAutoPointer<OperationList> list(new OperationList());
    qvVeskanCADCAMInputOperation earlier;
    earlier.SetNumber(99);
    list->push_back(earlier);
    Units units = kMetric;
    ExpectError<qvCimCLParserException>(
        [&] { GuiRoad("QV_OP_NUMBER 1\nQV_OP_COMMENT c\nQV_OP_END\n", list, units); }, 25020,
        "op.cl, line 3: Undefined Move Found: QV_OP_END");
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().GetNumber(), 99);

    GuiRoad("QV_UNITS_METRIC 1\n", list, units);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().GetNumber(), 99);
}

// ------------------------------------------------------------ the list road

TEST(ListRoad, AnEmptyMachinePointerIsANullAccess)
{
    ExpectError<misc::qvException>([&]
                                   { ListRoad("QV_OP_START\n", qvAutoPointer<post::qvMachDef>()); },
                                   0, "Accessing QV_NULL pointer");
}

TEST(ListRoad, AFileWithoutOperationsGivesAnEmptyListAndAnEarlyEndFails)
{
    const qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    EXPECT_TRUE(ListRoad("QV_UNITS_METRIC 0\n", machine).empty());
    ExpectError<qvCimCLParserException>([&] { ListRoad("QV_OP_END\n", machine); }, 25020,
                                        "op.cl, line 1: Undefined Move Found: QV_OP_END");
}

post::qv3axMachDef InchMachine()
{
    post::qv3axMachDef machine;
    machine.SetUnits(kInch, true);
    return machine;
}

qvVeskOperationBuilderTypes::operationInfo Info(long number, const std::string& comment)
{
    qvVeskOperationBuilderTypes::operationInfo info;
    info.tools.push_back(cadcam::qvEnrichedTool(bin_operation_records::EndMill(),
                                                "tool" + std::to_string(number), "from info",
                                                number, 0.01));
    info.comment = comment;
    info.number = static_cast<int32_t>(number);
    return info;
}

// The state the list road reads its file into: the machine's units, the
// infos by operation, the axis map.
TEST(ListRoad, TheMachinesUnitsTheInfosAndTheAxisMapGoToTheState)
{
    const qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef(InchMachine()));
    const std::map<std::string, unsigned int> axes = {{"X", 0}, {"Y", 1}, {"Z", 2}};
    const qvAutoPointer<qvCLFile> file = MakeListRoadCLFile(
        machine, kOrigin, kNoLimits, {Info(41, "first"), Info(42, "second")}, axes);
    EXPECT_EQ(file->GetUnits(), kInch);
    EXPECT_EQ(file->GetToolPath()->GetUnits(), kInch);
    EXPECT_EQ(file->GetMachineMoves()->GetAxisMap(), axes);
    EXPECT_EQ(file->GetMachineDefinition().GetPointer(), machine.GetPointer());

    // Three operations as the commands would make them; the third has no
    // info and takes number and comment from its own commands alone.
    for (int op = 0; op < 3; ++op)
    {
        SCOPED_TRACE(op);
        if (op == 2)
        {
            file->SetOpNumber(7);
            file->SetOpComment("own");
        }
        file->SetMoveMode(qvCLFile::MOVE_MODE_CL);
        file->PrepareOperation();
        file->GetToolPath()->AddMove(P(1, 2, 3), P(0, 0, 1), P(), P(), 0.0, 0, 100.0, 0, 6, 6,
                                     cadcam::qvTPAttributes(), 1, "");
        file->EndOperation();
    }
    const std::vector<qvVeskanCADCAMInputOperation> ops(file->GetOperations()->begin(),
                                                        file->GetOperations()->end());
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].GetNumber(), 41);
    EXPECT_EQ(ops[0].GetComment(), "first");
    ASSERT_EQ(ops[0].GetTools().size(), 1u);
    EXPECT_EQ(ops[0].GetTools()[0].GetNumber(), 41);
    EXPECT_EQ(ops[1].GetNumber(), 42);
    EXPECT_EQ(ops[1].GetComment(), "second");
    EXPECT_EQ(ops[2].GetNumber(), 7);
    EXPECT_EQ(ops[2].GetComment(), "own");
    EXPECT_TRUE(ops[2].GetTools().empty());
}

TEST(ListRoad, AnEmptyMachineFailsBeforeAnyStateIsMade)
{
    ExpectError<misc::qvException>(
        [&]
        {
            MakeListRoadCLFile(qvAutoPointer<post::qvMachDef>(), kOrigin, kNoLimits, {},
                               std::map<std::string, unsigned int>());
        },
        0, "Accessing QV_NULL pointer");
}

// ------------------------------------------------------------ the binary road

// mill3x: workpiece transform a translation W, spindle transform a
// translation h, spindle direction s. The tip p of a tool of length L lies
// at W p when the axes stand at W p + workpiece point + L s - h.
TEST(BinRoad, TwoRecordsArePostedAsTwoOperations)
{
    const P w(381.0, 203.0, -650.0), h(0.0, 0.0, -150.0), s(0.0, 0.0, 1.0);
    const std::vector<Record> records = TwoRecords();
    const OperationList ops = BinRoad(TwoRecordBytes());
    ASSERT_EQ(ops.size(), records.size());
    const std::vector<std::vector<std::string>> labels = {{"   7", "   8", "plunge"},
                                                          {"start", "   2"}};
    size_t r = 0;
    for (const qvVeskanCADCAMInputOperation& op : ops)
    {
        SCOPED_TRACE(r);
        const Record& record = records[r];
        EXPECT_EQ(op.GetNumber(), record.opNumber);
        EXPECT_EQ(op.GetComment(), record.opComment);
        ASSERT_EQ(op.GetTools().size(), 1u);
        EXPECT_EQ(op.GetTools()[0].GetNumber(), record.toolNumber);
        EXPECT_EQ(op.GetTools()[0].GetComment(), record.toolComment);
        EXPECT_EQ(op.GetTools()[0].GetName(), "tool");
        EXPECT_EQ(op.GetAxisNames().size(), 3u);

        ASSERT_FALSE(op.GetEnrichedPostedTP().IsNull());
        std::vector<const cadcam::qvEnrichedPostedMove*> moves;
        for (const cadcam::qvEnrichedPostedMove& move : *op.GetEnrichedPostedTP())
            moves.push_back(&move);
        ASSERT_EQ(moves.size(), record.moves.size());
        for (size_t i = 0; i < moves.size(); ++i)
        {
            SCOPED_TRACE(i);
            const P expected = w + record.moves[i].tip + kOrigin + s * record.length - h;
            ASSERT_EQ(moves[i]->GetAxisCount(), 3u);
            EXPECT_NEAR(moves[i]->GetAxisValue(0), expected.x, kFloatTolerance);
            EXPECT_NEAR(moves[i]->GetAxisValue(1), expected.y, kFloatTolerance);
            EXPECT_NEAR(moves[i]->GetAxisValue(2), expected.z, kFloatTolerance);
            EXPECT_EQ(moves[i]->GetName(), labels[r][i]);
        }
        ++r;
    }
}

P Tilted(double degreesAboutX)
{
    const double a = degreesAboutX * M_PI / 180.0;
    return P(0.0, -std::sin(a), std::cos(a));
}

// On the table-table machine the forward kinematics of the posted axes put
// every record's tool tip and axis back where the record had them, in order.
TEST(BinRoad, FiveAxisRecordsArePostedAsTheKinematicsGiveBack)
{
    namespace kin = qvtest::kinematics;
    const std::string machine = std::string(QV_MACHINES_DIR) + "/mill5x_tt.xml";
    // Floats hold the posted axes; the chain carries their rounding out to
    // the tip over arms of a few hundred millimetres.
    constexpr long double kTipTolerance = 2e-3L, kAngleTolerance = 1e-5L;
    Record record = TwoRecords().front();
    record.moves = {{P(0, 0, 40), Tilted(0), 1, ""},
                    {P(10, 5, 30), Tilted(20), 2, ""},
                    {P(20, -5, 25), Tilted(35), 3, "tilted"},
                    {P(15, 10, 20), P(0.6, 0.0, 0.8), 4, ""}};
    qvtest::TempFolder folder;
    const std::string path = folder.File("ops.bin");
    qvtest::WriteFileBytes(path, RecordBytes(record));
    const OperationList ops = qvVeskOperationBuilder::GetOperationsFromBinFile(
        path, machine, kOrigin, kNoLimits, std::string(), 0.01);
    ASSERT_EQ(ops.size(), 1u);
    ASSERT_EQ(ops.front().GetAxisNames().size(), 5u);

    // The machine definition as the road reads it.
    qvCLFile reading(machine, kOrigin, false, kNoLimits, std::string(), 1, 0.01);
    reading.ReadMachineDefinition();
    const kin::ForwardKinematics chain(*reading.GetMachineDefinition(),
                                       {kOrigin.x, kOrigin.y, kOrigin.z}, record.length);
    size_t next = 0;
    for (const cadcam::qvEnrichedPostedMove& move : *ops.front().GetEnrichedPostedTP())
    {
        kin::Axes axes;
        axes.x = move.GetAxisValue(0);
        axes.y = move.GetAxisValue(1);
        axes.z = move.GetAxisValue(2);
        axes.first = move.GetAxisValue(3);
        axes.second = move.GetAxisValue(4);
        const kin::Pose pose = chain.InPart(axes);
        if (next == record.moves.size())
            break;
        const P& tip = record.moves[next].tip;
        const P& axis = record.moves[next].axis;
        if (kin::Length(pose.tip - kin::V{tip.x, tip.y, tip.z}) < kTipTolerance &&
            kin::AngleBetween(pose.orientation, kin::V{axis.x, axis.y, axis.z}) < kAngleTolerance)
            ++next;
    }
    EXPECT_EQ(next, record.moves.size()) << "a record move is reached by no posted move";
}

TEST(BinRoad, AnEmptyFileGivesAnEmptyList)
{
    EXPECT_TRUE(BinRoad(std::string()).empty());
}

TEST(BinRoad, AFileThatDoesNotOpenIsAnError)
{
    qvtest::TempFolder folder;
    for (const std::string& path : {folder.File("missing.bin"), folder.Path()})
    {
        SCOPED_TRACE(path);
        ExpectError<misc::qvException>(
            [&]
            {
                qvVeskOperationBuilder::GetOperationsFromBinFile(path, kMill3x, kOrigin, kNoLimits,
                                                                 std::string(), 0.01);
            },
            2904, kNotOpened);
    }
}

// Two whole records and a third cut short: the cut is thrown, never a list
// of two that would pass for the whole file.
TEST(BinRoad, ATruncatedRecordAfterTwoWholeOnesIsThrown)
{
    const std::string whole = TwoRecordBytes();
    const std::string third = RecordBytes(TwoRecords().front());
    // Cut inside the number, the comment, the tool record, the tool path,
    // the tags and the very last byte.
    const size_t cuts[] = {2, 8, 40, third.size() - 120, third.size() - 10, third.size() - 1};
    for (size_t cut : cuts)
    {
        SCOPED_TRACE(cut);
        ExpectError<qvmiscException>([&] { BinRoad(whole + third.substr(0, cut)); }, 2018,
                                     kShortRead);
    }
}

using qvtest::AddressSpaceCap;

constexpr rlim_t kAddressSpaceMargin = 512u * 1024u * 1024u;

void SetInt32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(BinRoad, CountsBeyondTheFileEndAtTheShortReadWithoutALargeAllocation)
{
    const Record record = TwoRecords().front();
    const std::string bytes = RecordBytes(record);
    // The operation comment's length follows the number; the tag count
    // stands before the tags of the record's moves.
    size_t tags = 4 * record.moves.size();
    for (const bin_operation_records::Move& move : record.moves)
        tags += 4 + 2 * move.label.size();
    struct Case
    {
        const char* name;
        size_t at;
    };
    const Case cases[] = {{"comment length", 4}, {"tag count", bytes.size() - tags - 4}};
    const uint32_t huge = 0x7FFFFFFF;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string corrupt = bytes;
        SetInt32(corrupt, c.at, huge);
        const AddressSpaceCap cap(kAddressSpaceMargin);
        ASSERT_TRUE(cap.IsSet());
        // The cap is in force: an allocation of the huge count fails.
        EXPECT_THROW(std::vector<char> block(huge), std::bad_alloc);
        ExpectError<qvmiscException>([&] { BinRoad(corrupt); }, 2018, kShortRead);
    }
}

TEST(BinRoad, APostingErrorIsThrownNotAnEndOfTheList)
{
    std::vector<Record> records = TwoRecords();
    // Without an operation comment the second operation is incomplete.
    records[1].opComment.clear();
    ExpectError<qvCimCLParserException>(
        [&] { BinRoad(RecordBytes(records[0]) + RecordBytes(records[1])); }, 25014,
        "Not all data entered: the operation has no comment (QV_OP_COMMENT)");
}

} // namespace test_entry_points
