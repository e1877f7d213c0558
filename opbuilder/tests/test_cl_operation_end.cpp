/*
 * Checks what closing an operation does to a CL file: which data it demands, which tools and
 * transforms the result holds, and what carries over to the next operation. The usual path is to
 * fill a qvCLFile with number, comment, tool record and moves, call EndOperation, and look at the
 * list from GetOperations. Number, comment and tools come either from setters, as commands would
 * give them, or from operation infos handed in beforehand. The file is built either around a
 * machine definition made in code or with a caller's list and the path of a machine file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvExpectError.h"

namespace test_cl_operation_end
{

using P = cadcam::qvTPoint3d<double>;
using Matrix = qvCLFile::Matrix;
using misc::qvAutoPointer;
using qvtest::ExpectError;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const P kNone(0.0, 0.0, 0.0);
const P kUp(0.0, 0.0, 1.0);
const std::string kMachine3x = std::string(QV_MACHINES_DIR) + "/mill3x.xml";
const post::qvLTXParam::MachineLimits kNoLimits = post::qvLTXParam::NO_LIMITS;

// Other cases depend on these dimensions: holder height 30, shoulder length 30 and arbor height 10
// add up to the length compensation of 70 expected further down. Each call makes a new tool, so no
// two records share one.
qvAutoPointer<cadcam::qvTool> MakeTool()
{
    return qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
}

// The road with a machine definition built in code.
qvAutoPointer<qvCLFile> MakeFile()
{
    const qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    return qvAutoPointer<qvCLFile>(new qvCLFile(machine, P(0.0, 0.0, 0.0), kNoLimits));
}

// Gives a record the four things the end of an operation asks for: number, shape, tolerance and
// length compensation. A compensation of 0.0 counts as entered; a negative one counts as missing.
// The default identifier "0" leads to names without a number, such as "tool" and
// "holder_transform".
void CompleteRecord(qvCLToolRecord& record, int number, const std::string& id = "0")
{
    record.SetToolNumber(number);
    record.SetToolId(id);
    record.SetTool(MakeTool());
    record.SetLengthCompensation(0.0);
    record.SetProfileChordalTolerance(0.01);
}

// What a "QV_5AXMOVE" leaves in the file.
void AddMove(qvCLFile& file, const P& position, int block = 0)
{
    // The mode tells the file which kind of move it holds; an operation ended before any mode was
    // set fails with "Undefined Move Found".
    file.SetMoveMode(qvCLFile::MOVE_MODE_CL);
    // This runs again for each move, so preparing must be repeatable: with operation infos, a
    // second run must not add the same tools once more.
    file.PrepareOperation();
    file.GetToolPath()->AddMove(position, kUp, kNone, kNone, 0.0, 0, 100.0, 0, 6, 6,
                                cadcam::qvTPAttributes(), block, "");
}

// Leaves an operation that EndOperation accepts, so a case can spoil one part afterwards and know
// that this part causes the error.
void FillOperation(qvCLFile& file, long number, const std::string& comment)
{
    file.SetOpNumber(number);
    file.SetOpComment(comment);
    CompleteRecord(file.GetCurrentToolRecord(), 1);
    AddMove(file, P(0, 0, 0), 1);
    AddMove(file, P(10, 0, 0), 2);
}

// Returns the first transform with this name, or null when there is none. Names can repeat in a
// list, so the optional count tells how many entries matched. The pointer leads into the
// operation's own list, so the operation must outlive it.
const Matrix* FindTransform(const qvVeskanCADCAMInputOperation& operation, const std::string& name,
                            int* count = nullptr)
{
    const Matrix* found = nullptr;
    int n = 0;
    for (const auto& entry : operation.GetTransforms())
        if (entry.first == name)
        {
            ++n;
            if (found == nullptr)
                found = &entry.second;
        }
    if (count != nullptr)
        *count = n;
    return found;
}

// Number, comment and tool record are complete here, so the missing move kind is the sole reason
// for the error. The code is 25020, not the 25014 of incomplete data, because no move has set a
// mode yet.
TEST(OperationEnd, BeforeAnyMoveTheMoveKindIsUndefined)
{
    const qvAutoPointer<qvCLFile> file = MakeFile();
    file->SetOpNumber(1);
    file->SetOpComment("c");
    CompleteRecord(file->GetCurrentToolRecord(), 1);
    ExpectError<qvCimCLParserException>([&] { file->EndOperation(); }, 25020,
                                        "Undefined Move Found");
}

TEST(OperationEnd, IncompleteOperationsAreRefused)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. It runs on a complete
        // operation, right before the end is tried.
        void (*spoil)(qvCLFile& file);
        // What the error says is missing.
        const char* missing;
    };
    const Case cases[] = {
        {"no number", [](qvCLFile& f) { f.SetOpNumber(-1); },
         "the operation has no number (QV_OP_NUMBER)"},
        {"no comment", [](qvCLFile& f) { f.SetOpComment(""); },
         "the operation has no comment (QV_OP_COMMENT)"},
        {"a second record without length compensation",
         [](qvCLFile& f)
         {
             // Opening a record makes it the current one, so the next two lines fill and then
             // spoil the second record. The first stays complete, which proves that the check goes
             // past the first record and names the tool at fault, number 2.
             f.OpenNextToolRecord();
             CompleteRecord(f.GetCurrentToolRecord(), 2);
             f.GetCurrentToolRecord().SetLengthCompensation(-1.0);
         },
         "the tool 2 lacks its number, shape, tolerance or length compensation"},
        {"first record without tool",
         [](qvCLFile& f) { f.GetToolRecords().front().SetTool(qvAutoPointer<cadcam::qvTool>()); },
         "the tool 1 lacks its number, shape, tolerance or length compensation"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new file for each case keeps the spoiled data of one from reaching the next.
        const qvAutoPointer<qvCLFile> file = MakeFile();
        FillOperation(*file, 1, "first");
        c.spoil(*file);
        // Also in the very first operation.
        ExpectError<qvCimCLParserException>([&] { file->EndOperation(); }, 25014,
                                            std::string("Not all data entered: ") + c.missing);
    }
}

TEST(OperationEnd, AnOperationWithoutMovesAfterOneWithMovesIsIncomplete)
{
    const qvAutoPointer<qvCLFile> file = MakeFile();
    FillOperation(*file, 1, "first");
    file->EndOperation();
    // No move is added for this operation, yet the error is 25014 and not "Undefined Move Found":
    // the move kind is still known from the first operation, while its moves are gone.
    file->SetOpNumber(2);
    file->SetOpComment("second");
    CompleteRecord(file->GetCurrentToolRecord(), 1);
    ExpectError<qvCimCLParserException>([&] { file->EndOperation(); }, 25014,
                                        "Not all data entered: the operation has no moves");
    // The refused operation adds nothing to the list, and the one ended before it stays.
    EXPECT_EQ(file->GetOperations()->size(), 1u);
}

qvVeskOperationBuilderTypes::operationInfo Info(long number, const std::string& comment,
                                                const std::vector<std::string>& toolNames)
{
    // Tools are numbered from 1 in the order of the names, and each comment is derived from its
    // name: {"tool3", "tool4"} gives numbers 1 and 2 with the comments "tool3 comment" and "tool4
    // comment". The number in a name is therefore independent of the tool's number.
    qvVeskOperationBuilderTypes::operationInfo info;
    info.number = static_cast<int32_t>(number);
    info.comment = comment;
    long toolNumber = 1;
    for (const std::string& name : toolNames)
        info.tools.emplace_back(MakeTool(), name, name + " comment", toolNumber++, 0.02);
    return info;
}

TEST(OperationEnd, InfosGiveToolsNumberAndCommentOnceAndOnlyToTheirOperations)
{
    const qvAutoPointer<qvCLFile> file = MakeFile();
    // Infos are used up in order, one for each ended operation. With two infos and three
    // operations, the third finds none left and must get its data from the setters.
    const qvCLFile::OperationInfoList infos = {Info(11, "info one", {"tool3", "tool4"}),
                                               Info(12, "info two", {"tool"})};
    file->SetOperationInfos(infos);
    // Neither number nor comment nor tool records from commands for the first two.
    for (int op = 0; op < 2; ++op)
    {
        for (int i = 0; i < 4; ++i)
            AddMove(*file, P(i, 0, 0), i);
        file->EndOperation();
    }
    FillOperation(*file, 3, "from commands");
    file->EndOperation();

    // Copied into a vector so that the operations can be reached by index.
    const std::vector<qvVeskanCADCAMInputOperation> ops(file->GetOperations()->begin(),
                                                        file->GetOperations()->end());
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].GetNumber(), 11);
    EXPECT_EQ(ops[0].GetComment(), "info one");
    EXPECT_EQ(ops[1].GetNumber(), 12);
    EXPECT_EQ(ops[1].GetComment(), "info two");
    EXPECT_EQ(ops[2].GetNumber(), 3);
    EXPECT_EQ(ops[2].GetComment(), "from commands");
    // Four moves prepare four times: each tool still comes once.
    ASSERT_EQ(ops[0].GetTools().size(), 2u);
    EXPECT_EQ(ops[0].GetTools()[0].GetName(), "tool3");
    EXPECT_EQ(ops[0].GetTools()[1].GetName(), "tool4");
    EXPECT_EQ(ops[0].GetTools()[1].GetComment(), "tool4 comment");
    EXPECT_EQ(ops[0].GetTools()[1].GetNumber(), 2);
    ASSERT_EQ(ops[1].GetTools().size(), 1u);
    EXPECT_EQ(ops[1].GetTools()[0].GetName(), "tool");
    // A clone of the caller's tool, not the tool itself.
    ASSERT_FALSE(ops[1].GetTools()[0].GetTool().IsNull());
    EXPECT_NE(ops[1].GetTools()[0].GetTool().GetPointer(),
              infos.back().tools.front().GetTool().GetPointer());
    // One tool, from FillOperation: nothing of the second info's tool was left behind in the
    // records.
    ASSERT_EQ(ops[2].GetTools().size(), 1u);
}

TEST(OperationEnd, InfoToolsTakeHolderHeightPlusShoulderAndArborAsLength)
{
    const qvAutoPointer<qvCLFile> file = MakeFile();
    file->SetOperationInfos({Info(1, "one", {"tool7"})});
    // The move prepares the operation; after that the info's tool stands in the first record,
    // although no setter has touched that record.
    AddMove(*file, P(0, 0, 0));
    const qvCLToolRecord& record = file->GetToolRecords().front();
    // Holder 30, shoulder 30, arbor 10.
    EXPECT_DOUBLE_EQ(record.GetLengthCompensation(), 70.0);
    // The identifier is what follows "tool" in the info's name, so "tool7" gives "7". Names are
    // built back from identifiers when the operation ends.
    EXPECT_EQ(record.GetToolId(), "7");
    EXPECT_TRUE(record.IsToolDefined());
}

TEST(OperationEnd, ToolAndHolderTransformNamesFollowTheRecordIdentifiers)
{
    const qvAutoPointer<qvCLFile> file = MakeFile();
    FillOperation(*file, 1, "names");
    // Identifier "3" gives "tool3" and "holder_transform3", while the second record's "0" adds no
    // number at all. Two records that both had the identifier "0" would end up with the same
    // names.
    file->GetToolRecords().front().SetToolId("3");
    file->OpenNextToolRecord();
    CompleteRecord(file->GetCurrentToolRecord(), 2, "0");
    file->EndOperation();
    const qvVeskanCADCAMInputOperation& op = file->GetOperations()->front();
    ASSERT_EQ(op.GetTools().size(), 2u);
    EXPECT_EQ(op.GetTools()[0].GetName(), "tool3");
    EXPECT_EQ(op.GetTools()[1].GetName(), "tool");
    EXPECT_NE(FindTransform(op, "holder_transform3"), nullptr);
    EXPECT_NE(FindTransform(op, "holder_transform"), nullptr);
    int count = 0;
    EXPECT_NE(FindTransform(op, "workpiece_transform", &count), nullptr);
    EXPECT_EQ(count, 1);
    // Two holder transforms, one for each tool, and a single workpiece transform for the whole
    // operation.
    EXPECT_EQ(op.GetTransforms().size(), 3u);
}

// M applied to a point, written out so the test does not use the product
// under test.
P Apply(const Matrix& m, const P& p)
{
    // Column 3 holds the shift. The bottom row is ignored, which is enough for turns and shifts
    // but not for a projection.
    return P(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
             m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
             m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
}

// Merging into a known name replaces that entry in place with the new matrix times the old one;
// merging into an unknown name appends it. Adding appends even when the name exists, which is why
// the list ends up as "t", "new", "t".
TEST(OperationEnd, MergeMultipliesOnTheLeftAndAddAppendsAgain)
{
    Matrix turn;
    turn.SetIdentity();
    // A quarter turn about Z.
    turn(0, 0) = 0.0;
    turn(0, 1) = -1.0;
    turn(1, 0) = 1.0;
    turn(1, 1) = 0.0;
    Matrix shift;
    shift.SetIdentity();
    shift(0, 3) = 1.0;

    const qvAutoPointer<qvCLFile> file = MakeFile();
    file->AddTransform("t", turn);
    file->MergeTransform("t", shift);
    file->MergeTransform("new", shift);
    file->AddTransform("t", shift);
    const qvCLFile::TransformList& list = file->GetTransforms();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].first, "t");
    EXPECT_EQ(list[1].first, "new");
    EXPECT_EQ(list[2].first, "t");
    // shift x turn: turn first, then shift: (1, 0, 0) -> (0, 1, 0) -> (1, 1, 0).
    const P moved = Apply(list[0].second, P(1, 0, 0));
    // The values tell the two orders apart: shifting first would move (1, 0, 0) to (2, 0, 0), and
    // the turn would then give (0, 2, 0).
    EXPECT_DOUBLE_EQ(moved.x, 1.0);
    EXPECT_DOUBLE_EQ(moved.y, 1.0);
    EXPECT_DOUBLE_EQ(moved.z, 0.0);
}

TEST(OperationEnd, AnInchFilePlacesTheWorkpieceInInches)
{
    const qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    // The workpiece position is given in millimetres, matching the metric machine: 25.4 and 50.8
    // have to come out as 1 and 2 once the file is set to inches.
    const qvAutoPointer<qvCLFile> file(new qvCLFile(machine, P(25.4, 0.0, 50.8), kNoLimits));
    file->SetUnits(measures::qvUnitsFactory::INCH);
    FillOperation(*file, 1, "inch");
    file->EndOperation();
    const qvVeskanCADCAMInputOperation& op = file->GetOperations()->front();
    const Matrix* workpiece = FindTransform(op, "workpiece_transform");
    // Stops the case here if the name is not found, since the next lines dereference the pointer.
    ASSERT_NE(workpiece, nullptr);
    EXPECT_DOUBLE_EQ((*workpiece)(0, 3), 1.0);
    EXPECT_DOUBLE_EQ((*workpiece)(1, 3), 0.0);
    EXPECT_DOUBLE_EQ((*workpiece)(2, 3), 2.0);
    // The caller's definition is not scaled by the posting.
    EXPECT_EQ(machine->GetUnits(), kMetric);
}

TEST(OperationEnd, TheGuiRoadKeepsEarlierOperationsAfterAnError)
{
    // The list belongs to the caller and outlives the file. The inner block destroys the file
    // before the list is checked, so what is seen is what a caller keeps after a failed run.
    const qvCLFile::OperationListPointer list(new qvCLFile::OperationList());
    {
        qvCLFile file(list, kMachine3x, P(0, 0, 0), false, kNoLimits, "", 1, 0.01);
        FillOperation(file, 1, "one");
        file.EndOperation();
        FillOperation(file, 2, "two");
        file.EndOperation();
        FillOperation(file, 3, "three");
        file.SetOpNumber(-1);
        ExpectError<qvCimCLParserException>(
            [&] { file.EndOperation(); }, 25014,
            "Not all data entered: the operation has no number (QV_OP_NUMBER)");
    }
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->front().GetNumber(), 1);
    EXPECT_EQ(list->back().GetNumber(), 2);
}

TEST(OperationEnd, FinishHandsTheOperationsToTheSimulationOnce)
{
    const qvAutoPointer<qvCLFile> file = MakeFile();
    FillOperation(*file, 1, "one");
    file->EndOperation();
    // Finish moves the operations out, leaving the file's list empty. A second call hands over
    // that empty list and so replaces the simulation's operations with nothing; call it once,
    // after the last EndOperation.
    file->Finish();
    EXPECT_EQ(file->GetSimulation()->GetOperations().size(), 1u);
    EXPECT_TRUE(file->GetOperations()->empty());
    file->Finish();
    EXPECT_TRUE(file->GetSimulation()->GetOperations().empty());
}

TEST(OperationEnd, KeepPartsOfOneOperationDoNotReachTheNext)
{
    const qvAutoPointer<qvCLFile> file = MakeFile();
    FillOperation(*file, 1, "one");
    file->AddKeepParts({cadcam::qvTPoint3d<float>(1.0f, 2.0f, 3.0f)});
    file->EndOperation();
    FillOperation(*file, 2, "two");
    file->EndOperation();
    const std::vector<qvVeskanCADCAMInputOperation> ops(file->GetOperations()->begin(),
                                                        file->GetOperations()->end());
    ASSERT_EQ(ops.size(), 2u);
    // Sums the attributes over the moves of an operation, so the check does not depend on which
    // move received the keep part.
    auto attributes = [](const qvVeskanCADCAMInputOperation& op)
    {
        size_t n = 0;
        for (const cadcam::qvEnrichedPostedMove& move : *op.GetEnrichedPostedTP())
            n += move.GetAttributes().size();
        return n;
    };
    // Without any stop the keep part still reaches its move.
    EXPECT_EQ(attributes(ops[0]), 1u);
    EXPECT_EQ(attributes(ops[1]), 0u);
}

TEST(OperationEnd, LengthCompensationOfTheFirstRecordOnlyWhenItHoldsATool)
{
    const qvAutoPointer<qvCLFile> file = MakeFile();
    qvCLToolRecord& first = file->GetCurrentToolRecord();
    // The value alone does not count: the file reports 0.0 until the record also holds a tool, and
    // then 42.
    first.SetLengthCompensation(42.0);
    // Without a post name the first record counts, and only with a tool.
    EXPECT_EQ(file->GetToolLengthCompensation(), 0.0);
    first.SetTool(MakeTool());
    EXPECT_EQ(file->GetToolLengthCompensation(), 42.0);
    EXPECT_FALSE(file->IsCurrentToolLathe());
}

TEST(OperationEnd, OnTheFileRoadAnInfoOperationOfOneMoveReadsTheMachineBeforePosting)
{
    const qvCLFile::OperationListPointer list(new qvCLFile::OperationList());
    qvCLFile file(list, kMachine3x, P(0, 0, 0), false, kNoLimits, "", 1, 0.01);
    file.SetOperationInfos({Info(5, "single", {"tool2"})});
    // The info's tool completes the first record before the machine is read.
    AddMove(file, P(0, 0, 0), 1);
    file.EndOperation();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().GetNumber(), 5);
    // The single move must come through posting as one move, neither lost nor doubled.
    EXPECT_EQ(list->front().GetEnrichedPostedTP()->GetMoveCount(), 1u);
}

} // namespace test_cl_operation_end
