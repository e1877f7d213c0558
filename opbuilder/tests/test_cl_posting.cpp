/*
 * Posts CL moves through a qvCLFile and compares the axis values, labels and stop positions with
 * values worked out separately: by a closed formula for three axes, by forward kinematics for
 * five. PostingFile gathers the steps of an operation: Fill writes the header, the tool record and
 * the moves, Add appends further moves, and EndOperation on the file puts the finished operation
 * into the shared list. Several tests run the posting creator directly first, to check in double
 * what the operation later holds as floats. The later tests cover job files, errors and repeated
 * reading of the machine definition, collected machine moves, and a tool path set as a whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/misc/qvFileSystem.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/tests/cl_tool_lines.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostKinematics.h"
#include "testing/qvTempFolder.h"

namespace test_cl_posting
{

using P = cadcam::qvTPoint3d<double>;
using misc::qvAutoPointer;
using qvtest::ExpectError;
namespace kin = qvtest::kinematics;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const P kNone(0.0, 0.0, 0.0);
const std::string kMachines = QV_MACHINES_DIR;
// Floats hold the enriched values: 24 bits for values up to about 1000.
constexpr double kFloatTolerance = 1e-3;
// For values taken from the creator in double. The enriched floats could not meet it: near 650
// neighbouring floats lie about 6e-5 apart.
constexpr double kTolerance = 1e-9;

qvAutoPointer<cadcam::qvTool> MakeTool()
{
    return qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
}

struct CLMove
{
    P tip;
    P axis;
    int block;
    // May be empty; the posted move is then named after the block number.
    std::string label;
};

// A GUI-road file with one complete tool record of the length.
class PostingFile
{
public:
    // A bad machine path does not fail here: the tests of the definition errors construct the
    // object outside their checks and get the exception from Fill. m_list must stay declared
    // before m_file, whose constructor call takes it.
    PostingFile(const std::string& machine, const P& workpiece, double length,
                const std::string& jobFile = std::string())
        : m_list(new qvCLFile::OperationList()),
          m_file(new qvCLFile(m_list, machine, workpiece, false, post::qvLTXParam::NO_LIMITS,
                              jobFile, 1, 0.01)),
          m_length(length)
    {
    }

    qvCLFile& File() { return *m_file; }
    const qvCLFile::OperationList& Operations() const { return *m_list; }

    // The commands of one operation up to its end: number, comment, tool,
    // then the moves, each prepared as the move command does.
    void Fill(long number, const std::vector<CLMove>& moves)
    {
        m_file->SetOpNumber(number);
        m_file->SetOpComment("op");
        // A reference to the file's own record, so the setters below act on the file directly.
        qvCLToolRecord& record = m_file->GetCurrentToolRecord();
        record.SetToolNumber(1);
        record.SetTool(MakeTool());
        record.SetLengthCompensation(m_length);
        record.SetProfileChordalTolerance(0.01);
        for (const CLMove& move : moves)
            Add(move);
    }

    void Add(const CLMove& move)
    {
        // These steps run for each move and not just the first. The test of repeated reading
        // depends on that: a post name or mounting changed between two moves is noticed at the
        // next Add.
        m_file->SetMoveMode(qvCLFile::MOVE_MODE_CL);
        m_file->PrepareOperation();
        m_file->GetToolPath()->AddMove(move.tip, move.axis, kNone, kNone, 0.0, 0, 100.0, 0, 6, 6,
                                       cadcam::qvTPAttributes(), move.block, move.label);
    }

private:
    qvCLFile::OperationListPointer m_list;
    qvAutoPointer<qvCLFile> m_file;
    double m_length;
};

// Returns the addresses of moves held by the operation's posted path, which allows access by
// index; the operation must outlive the vector.
std::vector<const cadcam::qvEnrichedPostedMove*> Moves(const qvVeskanCADCAMInputOperation& op)
{
    std::vector<const cadcam::qvEnrichedPostedMove*> moves;
    for (const cadcam::qvEnrichedPostedMove& move : *op.GetEnrichedPostedTP())
        moves.push_back(&move);
    return moves;
}

TEST(ThreeAxisPosting, AxesAreTipPlusOriginPlusLengthAlongTheSpindleLessTheHolder)
{
    // mill3x: workpiece transform a translation W, holder (spindle) transform
    // a translation h, spindle s = (0, 0, 1). The tip p touches the part
    // point W p when the carriage stands at W p + o + L s - h.
    const P w(381.0, 203.0, -650.0), h(0.0, 0.0, -150.0), s(0.0, 0.0, 1.0);
    const P origin(5.0, -3.0, 2.0);
    const double length = 12.5;
    const std::vector<CLMove> moves = {
        {P(0, 0, 50), s, 7, ""}, {P(10, 20, 30), s, 8, ""}, {P(-4.5, 7.25, 1), s, 9, "plunge"}};
    PostingFile posting(kMachines + "/mill3x.xml", origin, length);
    posting.Fill(1, moves);

    // In double, straight from the creator the operation end uses.
    const qvAutoPointer<qvPostedTPCreator> creator =
        posting.File().MakeCreator(qvAutoPointer<double>());
    creator->PostRun(*posting.File().GetToolPath(), false, true);
    // A cast to a reference throws std::bad_cast if the creator is of another kind, so a wrong
    // creator fails the test at this point.
    const auto& list = *dynamic_cast<qvPosted3axTPCreator&>(*creator).GetPostedList();
    // Must be an ASSERT: the loop uses k to index moves, and a longer posted list would run past
    // its end.
    ASSERT_EQ(list.GetCount(), moves.size());
    size_t k = 0;
    for (const post::qvPosted3axMove& move : list)
    {
        SCOPED_TRACE(k);
        // For the first move this gives x = 381 + 0 + 5 = 386, y = 203 + 0 - 3 = 200 and z = -650
        // + 50 + 2 + 12.5 + 150 = -435.5. The holder's shift is negative, so taking it away raises
        // the carriage.
        const P expected = w + moves[k].tip + origin + s * length - h;
        EXPECT_NEAR(move.GetMachinePosition().x, expected.x, kTolerance);
        EXPECT_NEAR(move.GetMachinePosition().y, expected.y, kTolerance);
        EXPECT_NEAR(move.GetMachinePosition().z, expected.z, kTolerance);
        ++k;
    }

    posting.File().EndOperation();
    ASSERT_EQ(posting.Operations().size(), 1u);
    const qvVeskanCADCAMInputOperation& op = posting.Operations().front();
    const std::vector<const cadcam::qvEnrichedPostedMove*> posted = Moves(op);
    ASSERT_EQ(posted.size(), moves.size());
    // Without a label of its own a move is named by its block number, right-aligned in four
    // places; a given label is used unchanged.
    const char* const labels[] = {"   7", "   8", "plunge"};
    for (size_t i = 0; i < posted.size(); ++i)
    {
        SCOPED_TRACE(i);
        const P expected = w + moves[i].tip + origin + s * length - h;
        // Stops the test before axis values are asked for that a shorter move would not have.
        ASSERT_EQ(posted[i]->GetAxisCount(), 3u);
        EXPECT_NEAR(posted[i]->GetAxisValue(0), expected.x, kFloatTolerance);
        EXPECT_NEAR(posted[i]->GetAxisValue(1), expected.y, kFloatTolerance);
        EXPECT_NEAR(posted[i]->GetAxisValue(2), expected.z, kFloatTolerance);
        EXPECT_EQ(posted[i]->GetName(), labels[i]);
    }
    EXPECT_EQ(op.GetAxisNames(), posting.File().GetMachineAxisNames());
    EXPECT_EQ(op.GetAxisNames().size(), 3u);
}

// A turning tool on a machine whose spindle lies along X: its path, written
// along (0, 0, 1), is turned 90 degrees about Y onto the spindle before it is
// posted; a mill's path, written along the spindle, is posted as written.
TEST(ThreeAxisPosting, ATurningToolsPathIsTurnedOntoTheSpindle)
{
    const P s(1.0, 0.0, 0.0), origin(2.0, -1.0, 4.0);
    const double length = 7.0;
    const std::vector<P> tips = {P(0, 0, 50), P(10, 20, 30), P(-4.5, 7.25, 1)};
    struct Case
    {
        const char* name;
        bool lathe;
    };
    for (const Case& c : {Case{"mill", false}, Case{"lathe", true}})
    {
        SCOPED_TRACE(c.name);
        const qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
        // The direction is set before the machine is handed to the file, so the file is built with
        // the spindle along X from the start.
        machine->SetSpindleDirection(s);
        qvAutoPointer<qvCLFile> file(
            new qvCLFile(machine, origin, post::qvLTXParam::MachineLimits(0)));
        file->SetOpNumber(1);
        file->SetOpComment("op");
        if (c.lathe)
        {
            // The lathe record is made by running its definition lines, then completed before the
            // file takes it over as the current record.
            cl_tool_lines::ToolLines lines;
            lines.RunAll({"QV_LATHE_TOOL_CUT_PART_DEF 0", "QV_CONTOUR 0 0 4 0 4 2 0 0",
                          "QV_EXTRUSION_VECTOR 0 0 3"});
            lines.Record().Complete();
            file->SetCurrentToolRecord(lines.Record());
        }
        else
            file->GetCurrentToolRecord().SetTool(MakeTool());
        // Fetched after the branch, so that the number, length and tolerance go onto the record
        // that was just put in place for a lathe tool.
        qvCLToolRecord& record = file->GetCurrentToolRecord();
        record.SetToolNumber(1);
        record.SetLengthCompensation(length);
        record.SetProfileChordalTolerance(0.01);
        // Makes sure the file sees the tool as the case intends; otherwise the lathe case could
        // pass or fail for the wrong reason.
        ASSERT_EQ(file->IsCurrentToolLathe(), c.lathe);
        file->SetMoveMode(qvCLFile::MOVE_MODE_CL);
        file->PrepareOperation();
        for (size_t i = 0; i < tips.size(); ++i)
            file->GetToolPath()->AddMove(tips[i], c.lathe ? P(0, 0, 1) : s, kNone, kNone, 0.0, 0,
                                         100.0, 0, 6, 6, cadcam::qvTPAttributes(),
                                         static_cast<int>(i), "");
        // Posts the moves of the open operation without ending it, so the result is taken from the
        // return value and not from the operation list.
        const qvCLFile::PostedTPPointer posted = file->PostCLMoves();
        ASSERT_EQ(posted->GetMoveCount(), tips.size());
        size_t i = 0;
        for (const cadcam::qvEnrichedPostedMove& move : *posted)
        {
            SCOPED_TRACE(i);
            // The index moves on here, after SCOPED_TRACE has taken its value, so a failure names
            // the right move.
            const P& p = tips[i++];
            // 90 degrees about Y takes (x, y, z) to (z, y, -x).
            const P tip = c.lathe ? P(p.z, p.y, -p.x) : p;
            // The tip (10, 20, 30) of the lathe becomes (30, 20, -10); with the origin (2, -1, 4)
            // and the length 7 along X the axes read (39, 19, -6). The mill keeps its tip and
            // reads (19, 19, 34). This machine adds no work-piece or holder shift of its own.
            const P expected = tip + origin + s * length;
            EXPECT_NEAR(move.GetAxisValue(0), expected.x, kFloatTolerance);
            EXPECT_NEAR(move.GetAxisValue(1), expected.y, kFloatTolerance);
            EXPECT_NEAR(move.GetAxisValue(2), expected.z, kFloatTolerance);
        }
    }
}

kin::V ToV(const P& p)
{
    return {p.x, p.y, p.z};
}

P Axis(double degreesAboutX)
{
    // Tilts (0, 0, 1) about X by the right-hand rule: 0 degrees leaves it upright, 20 degrees
    // gives about (0, -0.342, 0.940), 90 degrees would give (0, -1, 0).
    const double a = degreesAboutX * M_PI / 180.0;
    return P(0.0, -std::sin(a), std::cos(a));
}

// The CL moves of the five-axis cases: the tool axis tilts about X and then
// about Y, so both rotaries of the table move.
std::vector<CLMove> FiveAxisMoves()
{
    // The first three axes lean about X by 0, 20 and 35 degrees; the last, (0.6, 0, 0.8), leans
    // about Y by about 36.9 degrees and also has length 1. One move has its own label, so named
    // and numbered moves are mixed.
    return {{P(0, 0, 40), Axis(0), 1, ""},
            {P(10, 5, 30), Axis(20), 2, ""},
            {P(20, -5, 25), Axis(35), 3, "tilted"},
            {P(15, 10, 20), P(0.6, 0.0, 0.8), 4, ""}};
}

TEST(FiveAxisPosting, TheKinematicsOfThePostedAxesGiveBackEveryCLMove)
{
    const P origin(1.0, 2.0, 3.0);
    const double length = 5.0;
    const std::vector<CLMove> moves = FiveAxisMoves();
    PostingFile posting(kMachines + "/mill5x_tt.xml", origin, length);
    posting.Fill(1, moves);

    const qvAutoPointer<qvPostedTPCreator> creator =
        posting.File().MakeCreator(qvAutoPointer<double>());
    creator->PostRun(*posting.File().GetToolPath(), false, true);
    // The chain gets the same origin and tool length as the posting. Its poses are then in part
    // coordinates and can be compared with the written tips and axes directly, without repeating
    // the posting's own calculation.
    const kin::ForwardKinematics chain(*creator->GetMachDefPtr(), ToV(origin), length);
    const auto& list = *dynamic_cast<qvPosted5axTPCreator&>(*creator).GetPostedList();

    // The posted index at which each CL move is reached, found by the chain.
    std::vector<int> reached(moves.size(), -1);
    int index = 0;
    for (const post::qvPosted5axMove& move : list)
    {
        const kin::Pose pose = chain.InPart(kin::AxesOf(move));
        // The posted list may hold more moves than were written, so index k cannot be assumed to
        // match. Each pose is tried against all CL moves still open, and the first posted move
        // that agrees in both tip and tool axis is kept.
        for (size_t k = 0; k < moves.size(); ++k)
            if (reached[k] < 0 &&
                static_cast<double>(kin::Length(pose.tip - ToV(moves[k].tip))) < kTolerance &&
                static_cast<double>(kin::AngleBetween(pose.orientation, ToV(moves[k].axis))) <
                    kTolerance)
                reached[k] = index;
        ++index;
    }
    for (size_t k = 0; k < moves.size(); ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_GE(reached[k], 0) << "no posted move reaches the CL move";
        if (k > 0)
        {
            // Strictly greater: the CL moves must be reached in the order they were written, and
            // no two at the same posted move.
            EXPECT_GT(reached[k], reached[k - 1]);
        }
    }

    posting.File().EndOperation();
    const qvVeskanCADCAMInputOperation& op = posting.Operations().front();
    const std::vector<const cadcam::qvEnrichedPostedMove*> posted = Moves(op);
    // Equal length allows the creator's list and the operation's moves to be compared index by
    // index below.
    ASSERT_EQ(posted.size(), static_cast<size_t>(list.GetCount()));
    ASSERT_EQ(op.GetAxisNames().size(), 5u);
    // The enriched values are the posted ones, and every posted move carries
    // the label of the CL move it leads to.
    const char* const labels[] = {"   1", "   2", "tilted", "   4"};
    index = 0;
    size_t next = 0;
    for (const post::qvPosted5axMove& move : list)
    {
        SCOPED_TRACE(index);
        const cadcam::qvEnrichedPostedMove& enriched = *posted[static_cast<size_t>(index)];
        // Exact equality is right here: the expected value is the posted double narrowed to float,
        // with no further calculation in between.
        EXPECT_EQ(enriched.GetAxisValue(0), static_cast<float>(move.GetMachinePosition().x));
        EXPECT_EQ(enriched.GetAxisValue(3), static_cast<float>(move.GetAngle(0)));
        EXPECT_EQ(enriched.GetAxisValue(4), static_cast<float>(move.GetAngle(1)));
        // Steps to the CL move this posted move leads to. If the first were reached at 0 and the
        // second at 3, the posted moves 1, 2 and 3 would all have to carry the second label.
        while (next < moves.size() && reached[next] < index)
            ++next;
        // Fails if a posted move follows the one that reaches the last CL move, and guards the
        // index into labels.
        ASSERT_LT(next, moves.size());
        EXPECT_EQ(enriched.GetName(), labels[next]);
        ++index;
    }
}

TEST(FiveAxisPosting, StopsBecomeThePostedMovesOfTheirCLMoveNeverTheAddedOnes)
{
    const std::vector<CLMove> moves = FiveAxisMoves();
    PostingFile posting(kMachines + "/mill5x_tt.xml", kNone, 0.0);
    // The operation stays open after Fill, so the stops can be placed between its moves: the first
    // two after 2 CL moves, the last after all 4.
    posting.Fill(1, {moves[0], moves[1]});
    // Two stops at the same place, then one more later.
    posting.File().AddStop();
    posting.File().AddStop();
    posting.Add(moves[2]);
    posting.Add(moves[3]);
    posting.File().AddStop();

    const qvAutoPointer<qvPostedTPCreator> creator =
        posting.File().MakeCreator(qvAutoPointer<double>());
    creator->PostRun(*posting.File().GetToolPath(), false, true);
    // Origin and length are left out because this file was built with zero for both.
    const kin::ForwardKinematics chain(*creator->GetMachDefPtr());
    // A stop after n CL moves lands on the posted move that reaches CL move n
    // (counted from 0); the last stop has no move after it.
    std::vector<unsigned int> expected;
    unsigned int index = 0;
    bool found = false;
    for (const post::qvPosted5axMove& move :
         *dynamic_cast<qvPosted5axTPCreator&>(*creator).GetPostedList())
    {
        const kin::Pose pose = chain.InPart(kin::AxesOf(move));
        // The tips of the four moves differ, so the tip alone identifies the third CL move; the
        // first posted move to reach it counts.
        if (!found && static_cast<double>(kin::Length(pose.tip - ToV(moves[2].tip))) < kTolerance)
        {
            expected.push_back(index);
            found = true;
        }
        ++index;
    }
    // Confirms that the expected place was found, so that two empty lists cannot pass as equal
    // below.
    ASSERT_EQ(expected.size(), 1u);

    posting.File().EndOperation();
    // Three stops leave one position: the two at the same place become one, and the stop after the
    // last move is dropped.
    EXPECT_EQ(posting.Operations().front().GetStopPositions(), expected);
}

TEST(PostingJobFile, AWrittenJobFileAndAnUnwritableOneBothYieldEveryOperation)
{
    const qvtest::TempFolder folder;
    const std::vector<CLMove> moves = {{P(0, 0, 50), P(0, 0, 1), 1, ""},
                                       {P(10, 0, 50), P(0, 0, 1), 2, ""}};
    struct Case
    {
        const char* name;
        std::string jobFile;
        bool written;
    };
    const Case cases[] = {
        {"writable", folder.File("run.ltx"), true},
        {"in a missing folder", folder.File("missing/run.ltx"), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PostingFile posting(kMachines + "/mill3x.xml", kNone, 0.0, c.jobFile);
        posting.Fill(1, moves);
        posting.File().EndOperation();
        // A second operation after the first has ended shows that a job file that cannot be
        // written does not stop the ones that follow.
        posting.Fill(2, moves);
        posting.File().EndOperation();
        EXPECT_EQ(posting.Operations().size(), 2u);
        EXPECT_EQ(misc::qvFileSystem::FileExists(c.jobFile), c.written);
    }
}

TEST(MachineDefinitionErrors, AFolderHasNoXmlAndABrokenFileNamesItsCause)
{
    const qvtest::TempFolder folder;
    {
        // The path names a folder and not a file; the object is built without complaint, and the
        // error comes from Fill.
        PostingFile posting(folder.Path(), kNone, 0.0);
        ExpectError<misc::qvException>(
            [&] {
                posting.Fill(1, {{P(0, 0, 0), P(0, 0, 1), 1, ""}});
            },
            0, folder.Path() + " No .xml files available!");
    }
    const std::string broken = folder.File("broken.xml");
    // The text breaks off inside its second tag. The name of that tag starts at column 25, the
    // position given in the expected message.
    qvtest::WriteFileBytes(broken, "<machine version=\"1.7\"><axis");
    PostingFile posting(broken, kNone, 0.0);
    // The cause's message and its history, after the path; no history of its own.
    ExpectError<misc::qvException>(
        [&]
        {
            try
            {
                posting.Fill(1, {{P(0, 0, 0), P(0, 0, 1), 1, ""}});
            }
            catch (const misc::qvException& e)
            {
                EXPECT_TRUE(e.GetExceptionStack().empty());
                // Rethrows the same exception, so ExpectError around the lambda still checks its
                // type, code and text.
                throw;
            }
        },
        0,
        "An error occurred while retrieving the " + broken +
            " machine definition data: broken.xml, line 1: Xml file not found.: not an XML file( "
            "Failed to read Element name at row 1, column 25 )");
}

TEST(MachineDefinitionReading, TheXmlIsReadAgainOnlyWhenPostNameOrMountingsChanged)
{
    const qvtest::TempFolder folder;
    const std::string machine = folder.File("machine.xml");
    // Works on a copy in the temporary folder, so that deleting it below leaves the shared machine
    // file alone.
    qvtest::WriteFileBytes(machine, qvtest::ReadFileBytes(kMachines + "/mill3x.xml"));
    PostingFile posting(machine, kNone, 0.0);
    posting.Fill(1, {{P(0, 0, 0), P(0, 0, 1), 1, ""}});
    // Gone after the first reading: a second reading would fail.
    std::remove(machine.c_str());
    posting.Add({P(1, 0, 0), P(0, 0, 1), 2, ""});
    // Both moves succeed although the file is gone, so neither of them read the XML again.
    posting.Add({P(2, 0, 0), P(0, 0, 1), 3, ""});
    const std::string missing = machine + " No .xml files available!";
    // AddMounting itself does not fail; the change takes effect at the next move, which tries to
    // read the deleted file.
    posting.File().AddMounting("workpiece", "table");
    ExpectError<misc::qvException>(
        [&] {
            posting.Add({P(3, 0, 0), P(0, 0, 1), 4, ""});
        },
        0, missing);

    // The post name is tested with a file object of its own, which needs the XML back for its
    // first reading.
    qvtest::WriteFileBytes(machine, qvtest::ReadFileBytes(kMachines + "/mill3x.xml"));
    PostingFile named(machine, kNone, 0.0);
    named.Fill(1, {{P(0, 0, 0), P(0, 0, 1), 1, ""}});
    std::remove(machine.c_str());
    named.Add({P(1, 0, 0), P(0, 0, 1), 2, ""});
    named.File().SetPostName("other");
    ExpectError<misc::qvException>([&] { named.Add({P(2, 0, 0), P(0, 0, 1), 3, ""}); }, 0, missing);
}

TEST(MachineAxisMoves, CollectedMovesAreLabelledWithTheirTipAndTrimmedToTheMachine)
{
    const qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    qvCLFile file(machine, kNone, post::qvLTXParam::NO_LIMITS);
    // The first point holds the machine axes, the second the tip: the checks below find 3 as the
    // third axis value and (10, 20, 30) in the name.
    const post::qvPosted5axMove first(P(1, 2, 3), P(10, 20, 30), P(0, 0, 1), 0.0, 0.0, 0, 50.0,
                                      false, post::qvPostedMove::CONTOUR);
    const post::qvPosted5axMove second(P(4, 5, 6), P(40, 50, 60), P(0, 0, 1), 0.0, 0.0, 0, 50.0,
                                       true, post::qvPostedMove::CONTOUR);
    auto fill = [&](long number)
    {
        // Machine moves need neither PrepareOperation nor a tool record here; they are stored in
        // the file's machine-move list in place of the CL tool path.
        file.SetMoveMode(qvCLFile::MOVE_MODE_MACHINE);
        file.SetOpNumber(number);
        file.SetOpComment("machine");
        file.GetMachineMoves()->Store(first, 7, "");
        // One move has been stored at this point, so the stop gets position 1, the index of the
        // move that comes next.
        file.AddStop();
        file.GetMachineMoves()->Store(second, -1, "");
    };
    fill(1);
    file.EndOperation();
    fill(2);
    file.EndOperation();
    // Copied into a vector so that both operations can be reached by index.
    const std::vector<qvVeskanCADCAMInputOperation> ops(file.GetOperations()->begin(),
                                                        file.GetOperations()->end());
    ASSERT_EQ(ops.size(), 2u);
    const std::vector<const cadcam::qvEnrichedPostedMove*> moves = Moves(ops[0]);
    ASSERT_EQ(moves.size(), 2u);
    // Stored as five-axis moves, but the machine has three axes, so the two angles are dropped.
    EXPECT_EQ(moves[0]->GetAxisCount(), 3u);
    EXPECT_EQ(moves[0]->GetAxisValue(2), 3.0f);
    // The name is the block number in four places followed by the three tip coordinates with five
    // decimals, each part closed by the same separator.
    EXPECT_EQ(moves[0]->GetName(), "   7<EOC>10.00000<EOC>20.00000<EOC>30.00000<EOC>");
    // Block -1: the running number.
    EXPECT_EQ(moves[1]->GetName(), "   2<EOC>40.00000<EOC>50.00000<EOC>60.00000<EOC>");
    EXPECT_TRUE(moves[1]->GetRapid());
    // Machine-move stops index the operation's own posted moves.
    EXPECT_EQ(ops[0].GetStopPositions(), std::vector<unsigned int>{1});
    // Again 1 and not 3: the two moves of the first operation do not count in the second.
    EXPECT_EQ(ops[1].GetStopPositions(), std::vector<unsigned int>{1});
}

TEST(BinaryRoad, TheToolPathBringsItsTagsAndUnitsAndReadsTheMachine)
{
    qvCLFile file(kMachines + "/mill3x.xml", kNone, false, post::qvLTXParam::NO_LIMITS, "", 1,
                  0.01);
    qvCLToolPath path(measures::qvUnitsFactory::INCH);
    // Block 4 is given without a label; it comes back below as the first part of the path's single
    // tag.
    path.AddMove(P(1, 2, 3), P(0, 0, 1), kNone, kNone, 0.0, 0, 10.0, 0, 6, 6,
                 cadcam::qvTPAttributes(), 4, "");
    file.SetToolPath(path);
    // The units come from the path that was set; the file's constructor was given none.
    EXPECT_EQ(file.GetUnits(), measures::qvUnitsFactory::INCH);
    EXPECT_EQ(file.GetToolPath()->GetUnits(), measures::qvUnitsFactory::INCH);
    ASSERT_EQ(file.GetToolPath()->GetTags().size(), 1u);
    EXPECT_EQ(file.GetToolPath()->GetTags().front().first, 4);
    // No operation was prepared, yet the machine definition and its three axis names are there
    // once the path has been set.
    EXPECT_FALSE(file.GetMachineDefinition().IsNull());
    EXPECT_EQ(file.GetMachineAxisNames().size(), 3u);
}

} // namespace test_cl_posting
