/*
 * Feeds single lines and whole CL files of machine-axis moves to the parser commands and checks
 * what the file object then holds. Helpers build a file around a machine read from XML or made in
 * code, fill in its tool record, and send a line to the command of its keyword. Absolute lines end
 * up as float records in the posted list, while relative and retract lines end up as collected
 * moves; ending an operation merges both into one path. Expected positions come from a separate
 * forward kinematics chain, so the parser's own maths is not checked against itself. The order
 * matters: the tool record is filled before the moves run, and again after an operation has ended.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLMachineMoveCommands.h"
#include "opbuilder/qvCLMachineMoves.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserCL.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvPostKinematics.h"
#include "testing/qvTempFolder.h"

namespace test_cl_machine_moves
{

using P = cadcam::qvTPoint3d<double>;
using misc::qvAutoPointer;
using qvtest::ExpectError;
namespace kin = qvtest::kinematics;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const std::string kMachines = QV_MACHINES_DIR;
const post::qvLTXParam::MachineLimits kNoLimits = post::qvLTXParam::NO_LIMITS;
// Enriched values are floats.
constexpr double kFloatTolerance = 1e-3;
constexpr double kTolerance = 1e-7;
// Relative, retract and absolute lines as well as the operation end are expected to fail with this
// same text, so a change of wording has to be made here once.
const char* const kSixAxes = "Machine moves are not supported on 6-axis machines.";

// Makes a new tool on each call, so two tool records never share one object through this helper.
qvAutoPointer<cadcam::qvTool> MakeTool()
{
    return qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
}

// Fills the tool record, operation number and comment of the operation being built. After
// EndOperation the next operation starts with a record of its own, so tests with two operations
// call this again. The length passed here has to be the one later given to the kinematics chain,
// otherwise the expected tips are off by the difference.
void CompleteTool(qvCLFile& file, double length)
{
    qvCLToolRecord& record = file.GetCurrentToolRecord();
    record.SetToolNumber(1);
    record.SetToolId("0");
    record.SetTool(MakeTool());
    record.SetLengthCompensation(length);
    record.SetProfileChordalTolerance(0.01);
    file.SetOpNumber(1);
    file.SetOpComment("op");
}

// A file road that reads the machine XML before the first move.
qvAutoPointer<qvCLFile> XmlFile(const std::string& machine, const P& workpiece, double length)
{
    const qvCLFile::OperationListPointer list(new qvCLFile::OperationList());
    qvAutoPointer<qvCLFile> file(
        new qvCLFile(list, kMachines + "/" + machine, workpiece, false, kNoLimits, "", 1, 0.01));
    CompleteTool(*file, length);
    return file;
}

// The road with a machine built in code: no axis map until a line teaches one.
qvAutoPointer<qvCLFile> CodeFile(post::qvMachDef* machine, const P& workpiece = P(0, 0, 0),
                                 double length = 0.0)
{
    // The raw pointer goes straight into an auto pointer, so callers pass a fresh object and do
    // not delete it.
    qvAutoPointer<qvCLFile> file(
        new qvCLFile(qvAutoPointer<post::qvMachDef>(machine), workpiece, kNoLimits));
    CompleteTool(*file, length);
    return file;
}

// One line through the command of its keyword.
void RunLine(qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    // Finding the keyword at position 0 is a starts-with test. The long retract keyword itself
    // begins with QV_RELMOVE, so it has to be tested before the relative move, which takes
    // whatever is left. A new command object is made for each line; tests about what one command
    // remembers between lines keep their own object instead.
    if (line.rfind("QV_MACHMOVE", 0) == 0)
        qvCimParserCmdMachMove().ParseLine(file, line);
    else if (line.rfind("QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS", 0) == 0)
        qvCimParserCmdRetractToMachineLimitsMove().ParseLine(file, line);
    else
        qvCimParserCmdRelMove().ParseLine(file, line);
}

void RunAll(qvAutoPointer<qvCLFile>& file, const std::vector<std::string>& lines)
{
    // An error in one line leaves the loop, so the lines after it are not run.
    for (const std::string& line : lines)
        RunLine(file, line);
}

// Copies the axis values in axis order as floats. Tests compare the result exactly, so their
// expected numbers must be given as floats too.
std::vector<float> Values(const cadcam::qvEnrichedPostedMove& move)
{
    std::vector<float> values;
    for (uint16_t i = 0; i < move.GetAxisCount(); ++i)
        values.push_back(move.GetAxisValue(i));
    return values;
}

// The last absolute record. Relative and retract moves are not in this list before the operation
// ends; LastCollected gives those.
const cadcam::qvEnrichedPostedMove& LastRecord(qvAutoPointer<qvCLFile>& file)
{
    return file->GetMachineMovePostedTP()->GetLastMove();
}

// The last relative or retract move. The list must not be empty, since back() on an empty
// container is undefined; tests that may have no such move check that first.
const post::qvPosted5axMove& LastCollected(qvAutoPointer<qvCLFile>& file)
{
    return file->GetMachineMoves()->GetMoves().back();
}

// The default tolerance of 0 asks for equal values, which fits points that should be passed
// through without any calculation. Calculated points need a tolerance from the caller.
void ExpectPoint(const P& actual, const P& expected, double tolerance = 0.0)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

kin::Axes AxesOf(const post::qvPosted5axMove& move)
{
    return kin::AxesOf(move);
}

// The tip of machine axes by the independent chain, in part coordinates: the
// whole work-piece transform (turn and shift) taken back, as for posted paths.
kin::V ChainTip(qvCLFile& file, const kin::Axes& axes, const P& workpiece, double length)
{
    // The chain is built from the machine definition the file holds at this moment, so a line must
    // have run or the operation must have been prepared before this is called. The workpiece and
    // length must be those the file was made with.
    const kin::ForwardKinematics chain(*file.GetMachineDefinition(), kin::ToV(workpiece), length);
    return chain.InPart(axes).tip;
}

void ExpectTip(const kin::V& actual, const P& expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(static_cast<double>(actual.x), expected.x, tolerance) << what;
    EXPECT_NEAR(static_cast<double>(actual.y), expected.y, tolerance) << what;
    EXPECT_NEAR(static_cast<double>(actual.z), expected.z, tolerance) << what;
}

// The axis words name the axes in the order of the line, while F, TIME and BLK are taken out as
// feed, time and label. The move's index is its zero-based place among the moves of the operation,
// so the first one gives 0 while the move count gives 1.
TEST(MachMove, TheFirstRecordNamesTheAxesAndKeepsItsValuesFlagsAndLabel)
{
    qvAutoPointer<qvCLFile> file = CodeFile(new post::qv5axMachDef());
    RunLine(file, "QV_MACHMOVE RAPID X10 Y20 Z30 A45 B0 F500 TIME2 BLK7");
    const qvCLMachineMoveList& records = *file->GetMachineMovePostedTP();
    EXPECT_EQ(records.GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z", "A", "B"}));
    EXPECT_TRUE(records.HasAxisNames());
    const cadcam::qvEnrichedPostedMove& record = LastRecord(file);
    EXPECT_EQ(Values(record), (std::vector<float>{10, 20, 30, 45, 0}));
    EXPECT_TRUE(record.GetRapid());
    EXPECT_EQ(record.GetFeedRate(), 500.0f);
    EXPECT_EQ(record.GetTime(), 2.0f);
    EXPECT_EQ(record.GetName(), "7");
    EXPECT_EQ(file->GetMoveMode(), qvCLFile::MOVE_MODE_MACHINE);
    EXPECT_EQ(file->GetMoveCount(), 1);
    EXPECT_EQ(file->GetMachineMoveIndices(), std::vector<int>{0});
}

// Starting from X10 Y20 Z30 A45 B0, a line with five axis words is read by position: B1 A2 Z3 Y4
// X5 gives 1, 2, 3, 4, 5, so X becomes 1 and not 5. With fewer words the names decide, and A30
// changes the fourth value alone.
TEST(MachMove, LaterRecordsTakeAllAxesInOrderOrSomeByName)
{
    struct Case
    {
        const char* line;
        std::vector<float> values;
        float feed;
        bool rapid;
    };
    const Case cases[] = {
        // A line of as many axes as names: line order, whatever the names.
        {"QV_MACHMOVE FEED B1 A2 Z3 Y4 X5", {1, 2, 3, 4, 5}, 0.0f, false},
        // By name: the others stay as the record before.
        {"QV_MACHMOVE FEED A30 F100", {10, 20, 30, 30, 0}, 100.0f, false},
        {"QV_MACHMOVE RAPID B-7.5 X1", {1, 20, 30, 45, -7.5f}, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv5axMachDef());
        RunLine(file, "QV_MACHMOVE RAPID X10 Y20 Z30 A45 B0 F500 TIME2 BLK7");
        RunLine(file, c.line);
        const cadcam::qvEnrichedPostedMove& record = LastRecord(file);
        EXPECT_EQ(Values(record), c.values);
        // The feed does not carry over: the first line has F500, yet a later line without an F
        // word gets 0. The rapid flag is likewise that of the line itself.
        EXPECT_EQ(record.GetFeedRate(), c.feed);
        EXPECT_EQ(record.GetRapid(), c.rapid);
        EXPECT_EQ(file->GetMachineMovePostedTP()->GetMoveCount(), 2u);
        EXPECT_EQ(file->GetMachineMoveIndices(), (std::vector<int>{0, 1}));
    }
}

// The keyword counts as a word, and what follows the hash does not. So the last line has three
// words, the keyword, FEED and X1, and is refused although Y2 and Z3 stand behind the hash.
TEST(MachMove, FewerThanFourWordsAreRefused)
{
    for (const char* line :
         {"QV_MACHMOVE FEED A30", "QV_MACHMOVE X1 Y2", "QV_MACHMOVE", "QV_MACHMOVE FEED X1 #Y2 Z3"})
    {
        SCOPED_TRACE(line);
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv5axMachDef());
        ExpectError<post::qvPostException>([&] { RunLine(file, line); }, 5052,
                                           "Unknown definition for QV_MACHMOVE");
        // The refusal must come before anything is stored, so the list is still empty.
        EXPECT_FALSE(file->GetMachineMovePostedTP()->HasMoves());
    }
}

// Text after the hash wins over a BLK word, wherever the BLK word stands. Behind the hash, BLK9 is
// plain text and stays part of the label. With neither of them the label is empty.
TEST(MachMove, TheLabelIsTheTextAfterTheHashElseTheBlockText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"QV_MACHMOVE FEED X1 Y2 Z3 #first", "first"},
        {"QV_MACHMOVE FEED X1 Y2 Z3 #note BLK9", "note BLK9"},
        {"QV_MACHMOVE FEED X1 Y2 Z3 BLK9", "9"},
        {"QV_MACHMOVE FEED X1 Y2 Z3 BLK9 #given", "given"},
        {"QV_MACHMOVE FEED X1 Y2 Z3", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv3axMachDef());
        RunLine(file, c.first);
        EXPECT_EQ(LastRecord(file).GetName(), c.second);
        // The label text must not leak into the axes: the same three values come out for each way
        // of labelling.
        EXPECT_EQ(Values(LastRecord(file)), (std::vector<float>{1, 2, 3}));
    }
}

// A time given in the line is replaced by distance / feed x 60 when the record has a feed and a
// collected move came before. From X400 Y150 Z-300 to X410 Y170 Z-310 the distance is the root of
// 100 + 400 + 100, about 24.49, which at F50 gives about 29.39 instead of the written 7.
TEST(MachMove, AFedRecordAfterCollectedMovesIsTimedByItsDistance)
{
    // mill3x moves its tool by translations only: the tip moves as far as the
    // machine axes.
    struct Case
    {
        std::vector<std::string> lines;
        float expected; // < 0: distance / feed x 60 from the machine positions
    };
    const Case cases[] = {
        {{"QV_RELMOVE FEED X0 Y0 Z50", "QV_MACHMOVE FEED X400 Y150 Z-300 F200 TIME7"}, -1.0f},
        // After a record, from that record's position.
        {{"QV_RELMOVE FEED X0 Y0 Z50", "QV_MACHMOVE FEED X400 Y150 Z-300 F200 TIME7",
          "QV_MACHMOVE FEED X410 Y170 Z-310 F50 TIME7"},
         -1.0f},
        // No feed, or no collected move: the given time stays.
        {{"QV_RELMOVE FEED X0 Y0 Z50", "QV_MACHMOVE FEED X400 Y150 Z-300 TIME7"}, 7.0f},
        {{"QV_MACHMOVE FEED X400 Y150 Z-300 F200 TIME7"}, 7.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lines.back());
        qvAutoPointer<qvCLFile> file = XmlFile("mill3x.xml", P(5, -3, 2), 12.5);
        RunAll(file, c.lines);
        const cadcam::qvEnrichedPostedTP& records = *file->GetMachineMovePostedTP()->GetPostedTP();
        const cadcam::qvEnrichedPostedMove& record = records.GetLastMove();
        if (c.expected >= 0.0f)
        {
            EXPECT_EQ(record.GetTime(), c.expected);
            continue;
        }
        // A single record is measured from the machine position of the relative move before it.
        // That is not the programmed tip, because the workpiece shift and the tool length come
        // into it.
        P from = LastCollected(file).GetMachinePosition();
        // With two records the start is the earlier record, not the collected move, which by then
        // is no longer the latest position.
        if (records.GetMoveCount() > 1)
        {
            const cadcam::qvEnrichedPostedMove& before = records.GetSecondToLastMove();
            from = P(before.GetAxisValue(0), before.GetAxisValue(1), before.GetAxisValue(2));
        }
        const P to(record.GetAxisValue(0), record.GetAxisValue(1), record.GetAxisValue(2));
        const double distance =
            std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y) +
                      (to.z - from.z) * (to.z - from.z));
        EXPECT_NEAR(record.GetTime(), distance / record.GetFeedRate() * 60.0, 1e-4);
    }
}

// A hash directly after the keyword leaves no words to read, so that line is refused just like the
// bare keyword.
TEST(RelMove, TheKeywordAloneIsRefused)
{
    for (const char* line : {"QV_RELMOVE", "QV_RELMOVE #X1 Y2"})
    {
        SCOPED_TRACE(line);
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv3axMachDef());
        ExpectError<post::qvPostException>([&] { RunLine(file, line); }, 5049,
                                           "Unknown definition for QV_RELMOVE");
    }
}

// The first line fills the axis map with each name and its place in the line, and the place, not
// the letter, picks the coordinate. In Z-4 Y+2 the name Z takes place 0 and Y place 1, so the tip
// is (-4, 2, 0). F is a feed if a digit follows: F200 sets the feed, FX5 teaches an axis called
// FX.
TEST(RelMove, TheFirstLineTeachesAnEmptyAxisMapAndFeedNeedsADigit)
{
    struct Case
    {
        const char* line;
        std::map<std::string, unsigned int> map;
        float feed;
        P tip;
        int block;
        std::string label;
    };
    const Case cases[] = {
        {"QV_RELMOVE FEED X1 Y2 Z3", {{"X", 0}, {"Y", 1}, {"Z", 2}}, 0.0f, P(1, 2, 3), -1, ""},
        {"QV_RELMOVE F200 X5", {{"X", 0}}, 200.0f, P(5, 0, 0), -1, ""},
        // Not a feed: an axis named FX in the first place.
        {"QV_RELMOVE FX5", {{"FX", 0}}, 0.0f, P(5, 0, 0), -1, ""},
        {"QV_RELMOVE RAPID Z-4 Y+2 BLK12 #up", {{"Z", 0}, {"Y", 1}}, 0.0f, P(-4, 2, 0), 12, "up"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv3axMachDef());
        RunLine(file, c.line);
        EXPECT_EQ(file->GetMachineMoves()->GetAxisMap(), c.map);
        const post::qvPosted5axMove& move = LastCollected(file);
        EXPECT_EQ(move.GetFeedRate(), c.feed);
        ExpectPoint(move.GetPartPosition(), c.tip);
        // The tag pairs the block number with the hash text. A relative move without a BLK word
        // gets block -1, while a retract without one gets 0.
        EXPECT_EQ(file->GetMachineMoves()->GetTags().back(), std::make_pair(c.block, c.label));
        EXPECT_EQ(file->GetMoveCount(), 1);
    }
}

// The map cannot grow once moves exist, so Q after X, Y and Z is refused. It can also hold no more
// than five places: X to B take 0 to 4, and C would need a sixth.
TEST(RelMove, AnUnknownAxisAfterMovesAndASixthPlaceAreTooManyAxes)
{
    const std::vector<std::vector<std::string>> cases = {
        {"QV_RELMOVE FEED X1 Y2 Z3", "QV_RELMOVE FEED Q5"},
        {"QV_RELMOVE FEED X1 Y2 Z3 A4 B5 C6"},
    };
    for (const auto& lines : cases)
    {
        SCOPED_TRACE(lines.back());
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv5axMachDef());
        // The lines before the last are the setup and must succeed. The second case has no setup,
        // so its expected move count after the refusal is 0.
        const std::vector<std::string> before(lines.begin(), lines.end() - 1);
        RunAll(file, before);
        ExpectError<post::qvPostException>([&] { RunLine(file, lines.back()); }, 5091,
                                           "Too many axes provided for given move");
        EXPECT_EQ(file->GetMachineMoves()->GetMoves().size(), before.size());
    }
}

// The relative line gives a tip and rotary angles, the file calculates machine axes from them, and
// the separate chain turns those axes back into a tip. The two tips agree only if the offsets,
// rotation order and tool length are handled alike for each machine type.
TEST(RelMove, InverseKinematicsGiveTheTipBackThroughTheForwardChain)
{
    struct Case
    {
        const char* machine;
        std::vector<double> rotary;
    };
    const Case cases[] = {
        {"mill3x.xml", {}},
        {"mill4x.xml", {25.0}},
        {"mill5x_tt.xml", {-30.0, 40.0}},
        {"mill5x_hh.xml", {35.0, -20.0}},
        {"mill5x_ht.xml", {15.0, 60.0}},
    };
    const P workpiece(5, -3, 2);
    const double length = 42.0;
    const P tip(12.5, -20.25, 31.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.machine);
        qvAutoPointer<qvCLFile> file = XmlFile(c.machine, workpiece, length);
        // The axis names are needed to write the line, so the operation is prepared here instead
        // of waiting for the first move to do it.
        file->PrepareOperation();
        const std::vector<std::string>& names = file->GetMachineAxisNames();
        // An assertion rather than an expectation, because the loop below indexes the names from 3
        // upwards and would run past the end if there were fewer.
        ASSERT_EQ(names.size(), 3 + c.rotary.size());
        std::string line = "QV_RELMOVE FEED X12.5 Y-20.25 Z31";
        for (size_t i = 0; i < c.rotary.size(); ++i)
            line += " " + names[3 + i] + std::to_string(c.rotary[i]);
        RunLine(file, line);
        const post::qvPosted5axMove& move = LastCollected(file);
        for (size_t i = 0; i < c.rotary.size(); ++i)
            EXPECT_NEAR(move.GetAngle(static_cast<int16_t>(i)), c.rotary[i], 1e-9);
        kin::Axes axes = AxesOf(move);
        // A machine with one rotary axis has no second angle to check, so the chain gets 0 there
        // rather than whatever the move holds.
        if (c.rotary.size() == 1)
            axes.second = 0;
        ExpectTip(ChainTip(*file, axes, workpiece, length), tip, kTolerance, "round trip");
        ExpectPoint(move.GetPartPosition(), tip);
    }
}

TEST(RelMove, ALockedRotaryAxisTakesItsValueAndKeepsTheStartY)
{
    // A table-table machine whose first axis is locked at 20 degrees.
    post::qv5axMachDef* machine = new post::qv5axMachDef(
        3, kMetric, P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), P(0, 10, -50), P(5, 0, -60), 20.0, -360.0,
        20.0, 360.0, P(-1000, -1000, -1000), P(1000, 1000, 1000), P(1, 0, 0), P(0, 1, 0),
        P(0, 0, 1), post::qvMachDef::MatrixPointer(), post::qvMachDef::MatrixPointer(), true);
    const double length = 30.0;
    qvAutoPointer<qvCLFile> file = CodeFile(machine, P(0, 0, 0), length);
    // The line asks for A50, but the first axis can stand at 20 alone, so 20 is taken and B keeps
    // its 40. With one angle fixed the requested tip cannot be kept in full: X10 and Z30 are met
    // while Y20 is given up.
    RunLine(file, "QV_RELMOVE FEED X10 Y20 Z30 A50 B40");
    const post::qvPosted5axMove& move = LastCollected(file);
    EXPECT_EQ(move.GetAngle(0), 20.0);
    EXPECT_EQ(move.GetAngle(1), 40.0);
    // The start (a default move) stands at machine Y 0.
    EXPECT_EQ(move.GetMachinePosition().y, 0.0);
    // X and Z are those of the tip with Y 0: some machine Y puts the chain's
    // tip there (the chain is affine in the machine Y).
    kin::Axes axes = AxesOf(move);
    // The raw pointer is still usable here because the file made above holds the machine; the
    // chain must not be used after that file is gone.
    const kin::ForwardKinematics chain(*machine, kin::Origin(), length);
    axes.y = 0;
    const kin::V at0 = chain.OnTable(axes).tip;
    axes.y = 1;
    // The tip's change for one unit of machine Y. As the chain is affine in Y, the tips for all
    // values of Y lie on the line at0 + d * y.
    const kin::V d = chain.OnTable(axes).tip - at0;
    // Y is 0 here, not the 20 of the line, because the move keeps the Y of its start.
    const kin::V target{10, 0, 30};
    // Projects the target onto that line to find the nearest machine Y. The distance left over is
    // zero exactly when the target lies on the line, which is what the next check asks.
    const long double y = kin::Dot(target - at0, d) / kin::Dot(d, d);
    EXPECT_NEAR(static_cast<double>(kin::Length(at0 + d * y - target)), 0.0, kTolerance);
}

TEST(RelMove, InchFilesTakeTheWorkpiecePointInInches)
{
    // A 3-axis machine without transforms: machine = tip + origin + L s.
    const double length = 2.0;
    // Units 2 scales the workpiece point by 1 / 25.4 and units 1 leaves it as it is. For inches
    // the expected point is 1 + 1, 2 + 2 and 3 - 3 + 2, so (2, 4, 2). The tool length of 2 is
    // added unscaled in both cases.
    for (const int units : {1, 2})
    {
        SCOPED_TRACE(units);
        qvAutoPointer<qvCLFile> file =
            CodeFile(new post::qv3axMachDef(), P(25.4, 50.8, -76.2), length);
        // The units have to be set before the line runs, since the workpiece point is scaled while
        // the move is calculated.
        file->SetUnits(units);
        RunLine(file, "QV_RELMOVE FEED X1 Y2 Z3");
        const double scale = units == 2 ? 1.0 / 25.4 : 1.0;
        const P expected(1 + 25.4 * scale, 2 + 50.8 * scale, 3 - 76.2 * scale + length);
        const P machine = LastCollected(file).GetMachinePosition();
        EXPECT_NEAR(machine.x, expected.x, 1e-12);
        EXPECT_NEAR(machine.y, expected.y, 1e-12);
        EXPECT_NEAR(machine.z, expected.z, 1e-12);
    }
}

// "<fourth>a <fifth>b" in the machine's own axis names.
std::string Rotary(qvAutoPointer<qvCLFile>& file, double a, double b)
{
    // Prepares the operation first, because the axis names may not be known before any move has
    // run. The text starts with a blank so that it can be appended to a line, and at() throws on a
    // machine with fewer than five axes.
    file->PrepareOperation();
    const std::vector<std::string>& names = file->GetMachineAxisNames();
    return " " + names.at(3) + std::to_string(a) + " " + names.at(4) + std::to_string(b);
}

// The reference is the position a relative move starts from, and so supplies the values its line
// leaves out. It comes from the latest move of the operation, whether record or relative move, and
// is a default move if there is none.
TEST(RelativeMoveReference, TheStartFollowsWhatTheOperationHasSeen)
{
    const P workpiece(0, 0, 0);
    const double length = 20.0;
    // First move, no flag: a default move.
    {
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_tt.xml", workpiece, length);
        const post::qvPosted5axMove start = *RelativeMoveReference(file, "QV_RELMOVE FEED X1");
        EXPECT_EQ(start, post::qvPosted5axMove());
        // Asking for the reference is not a pure read: it puts the file into machine mode and
        // makes sure that the machine definition is loaded.
        EXPECT_EQ(file->GetMoveMode(), qvCLFile::MOVE_MODE_MACHINE);
        EXPECT_FALSE(file->GetMachineDefinition().IsNull());
    }
    // After a record: that record's machine axes, its tip by the chain.
    {
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_tt.xml", workpiece, length);
        RunLine(file, "QV_MACHMOVE FEED X400 Y300 Z-200" + Rotary(file, 10, 20));
        const post::qvPosted5axMove start = *RelativeMoveReference(file, "QV_RELMOVE FEED X1");
        ExpectPoint(start.GetMachinePosition(), P(400, 300, -200));
        EXPECT_EQ(start.GetAngle(0), 10.0);
        EXPECT_EQ(start.GetAngle(1), 20.0);
        const kin::V tip = ChainTip(*file, AxesOf(start), workpiece, length);
        ExpectTip(tip, start.GetPartPosition(), kTolerance, "record tip");
    }
    // After a relative move: that move.
    {
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_tt.xml", workpiece, length);
        RunLine(file, "QV_RELMOVE FEED X1 Y2 Z3" + Rotary(file, 10, 20));
        const post::qvPosted5axMove start = *RelativeMoveReference(file, "QV_RELMOVE FEED X1");
        EXPECT_EQ(start, LastCollected(file));
        // A second relative move starts there: the values it leaves out stay.
        RunLine(file, "QV_RELMOVE FEED X7");
        ExpectPoint(LastCollected(file).GetPartPosition(), P(7, 2, 3));
        EXPECT_EQ(LastCollected(file).GetAngle(1), 20.0);
    }
}

// Without the flag a new operation would start from a default move. With it, the start is the last
// record of the operation before, (410, 310, -210) with 15 and 25 degrees, and not its first one.
TEST(RelativeMoveReference, ThePreviousOperationsAxesStartTheNextWhenAsked)
{
    const P workpiece(0, 0, 0);
    const double length = 20.0;
    qvAutoPointer<qvCLFile> file = XmlFile("mill5x_tt.xml", workpiece, length);
    RunLine(file, "QV_MACHMOVE FEED X400 Y300 Z-200" + Rotary(file, 10, 20));
    RunLine(file, "QV_MACHMOVE FEED X410 Y310 Z-210" + Rotary(file, 15, 25));
    // Closes the first operation, which is what makes its last axes available as the previous
    // ones. The tool record then has to be filled again before the flag is set and the reference
    // is asked for.
    file->EndOperation();
    CompleteTool(*file, length);
    file->UsePreviousAxesAsReference();
    const post::qvPosted5axMove start = *RelativeMoveReference(file, "QV_RELMOVE FEED X1");
    ExpectPoint(start.GetMachinePosition(), P(410, 310, -210));
    EXPECT_EQ(start.GetAngle(0), 15.0);
    EXPECT_EQ(start.GetAngle(1), 25.0);
    ExpectTip(ChainTip(*file, AxesOf(start), workpiece, length), start.GetPartPosition(),
              kTolerance, "previous tip");

    // In the first operation of a file there is nothing to refer to.
    qvAutoPointer<qvCLFile> fresh = XmlFile("mill5x_tt.xml", workpiece, length);
    fresh->UsePreviousAxesAsReference();
    ExpectError<misc::qvException>([&] { RelativeMoveReference(fresh, "QV_RELMOVE FEED X1"); }, 0,
                                   "Accessing QV_NULL pointer");
}

// A file holds either tool path moves or machine moves. The check sits in front of the line's own
// handling, so running a line and asking for its start position fail with the same error.
TEST(MachineMoves, ToolPathMovesInTheFileRefuseThemAll)
{
    for (const char* line : {"QV_MACHMOVE FEED X1 Y2 Z3", "QV_RELMOVE FEED X1",
                             "QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS BLK4"})
    {
        SCOPED_TRACE(line);
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_tt.xml", P(0, 0, 0), 20.0);
        // Puts the file in the state it has after a tool path move, without having to read one.
        file->SetMoveMode(qvCLFile::MOVE_MODE_CL);
        ExpectError<qvCimCLParserException>(
            [&] { RunLine(file, line); }, 25017,
            "Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE");
        ExpectError<qvCimCLParserException>(
            [&] { RelativeMoveReference(file, line); }, 25017,
            "Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE");
    }
}

TEST(Retract, OffsetAndBlockWordsAreRead)
{
    struct Case
    {
        const char* arguments;
        int block;
        std::string comment;
    };
    const Case cases[] = {
        {" BLK4", 4, ""},
        {" 5 BLK4", 4, ""},
        {" F5 BLK4 #up", 4, "up"},
        // An offset without a block word reads block 0.
        {" 5", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_hh.xml", P(0, 0, 0), 20.0);
        // The retract needs a position to start from, so a relative move comes first. This is also
        // why two moves are counted at the end.
        RunLine(file, "QV_RELMOVE FEED X10 Y20 Z30 C30 A20");
        RunLine(file, std::string("QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS") + c.arguments);
        EXPECT_EQ(file->GetMachineMoves()->GetTags().back(), std::make_pair(c.block, c.comment));
        EXPECT_EQ(file->GetMoveCount(), 2);
    }
}

// The expected end is calculated as a ray against the limit box, once from a collected relative
// move and once from an absolute record, because the retract must find its start in either list.
TEST(Retract, TheEndLiesOnTheLimitBoxAlongTheToolAxis)
{
    // mill5x_hh turns the head: the machine point moves along the tool axis,
    // which the chain gives, up to the first limit plane ahead.
    const P lo(0, 0, -700), hi(2000, 1200, 0);
    for (const char* start :
         {"QV_RELMOVE FEED X10 Y20 Z30 C30 A20", "QV_MACHMOVE FEED X900 Y500 Z-600 C-40 A35"})
    {
        SCOPED_TRACE(start);
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_hh.xml", P(0, 0, 0), 20.0);
        RunLine(file, start);
        post::qvPosted5axMove from;
        // An empty collected list means that the start was an absolute line. Its record holds
        // plain axis values, so a move is put together from them to let the rest of the test treat
        // both cases alike.
        if (file->GetMachineMoves()->GetMoves().empty())
        {
            const cadcam::qvEnrichedPostedMove& r = LastRecord(file);
            from = post::qvPosted5axMove(P(r.GetAxisValue(0), r.GetAxisValue(1), r.GetAxisValue(2)),
                                         P(), P(), r.GetAxisValue(3), r.GetAxisValue(4), 0, 0.0,
                                         false, post::qvPostedMove::CONTOUR);
        }
        else
            from = LastCollected(file);
        RunLine(file, "QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS BLK4");
        const post::qvPosted5axMove& end = LastCollected(file);

        const kin::ForwardKinematics chain(*file->GetMachineDefinition());
        // Only the tool direction is taken from this chain, which is why it is built without a
        // workpiece or a tool length.
        const kin::V d = chain.OnTable(AxesOf(from)).orientation;
        const P s = from.GetMachinePosition();
        const double dir[3] = {static_cast<double>(d.x), static_cast<double>(d.y),
                               static_cast<double>(d.z)};
        const double at[3] = {s.x, s.y, s.z};
        const double low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
        // Starts far beyond any limit, so that the first real distance replaces it. For each axis
        // the plane ahead is the high one if the direction is positive, else the low one, and the
        // smallest distance is the plane met first. From Z -600 along (0, 0, 1) that is (0 + 600)
        // / 1 = 600.
        double t = 1e300;
        // An axis along which the tool hardly moves is skipped: its plane is never reached, and
        // dividing by almost zero would give a meaningless distance.
        for (int i = 0; i < 3; ++i)
            if (std::fabs(dir[i]) > 1e-9)
                t = std::min(t, ((dir[i] > 0 ? high[i] : low[i]) - at[i]) / dir[i]);
        const P expected(s.x + t * dir[0], s.y + t * dir[1], s.z + t * dir[2]);
        EXPECT_NEAR(end.GetMachinePosition().x, expected.x, 1e-6);
        EXPECT_NEAR(end.GetMachinePosition().y, expected.y, 1e-6);
        EXPECT_NEAR(end.GetMachinePosition().z, expected.z, 1e-6);
        // A retract slides along the tool axis, so the rotary angles must stay as they were.
        EXPECT_NEAR(end.GetAngle(0), from.GetAngle(0), 1e-9);
        EXPECT_NEAR(end.GetAngle(1), from.GetAngle(1), 1e-9);
    }
}

TEST(Retract, ANegativeOffsetAndAStartOutsideTheLimitsAreRefused)
{
    {
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_hh.xml", P(0, 0, 0), 20.0);
        RunLine(file, "QV_RELMOVE FEED X10 Y20 Z30 C30 A20");
        ExpectError<post::qvPostException>(
            [&] { RunLine(file, "QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS -1 BLK4"); }, 5056,
            "Offset is negative");
    }
    {
        qvAutoPointer<qvCLFile> file = XmlFile("mill5x_hh.xml", P(0, 0, 0), 20.0);
        // X-100 lies below the lower X limit of 0. The absolute line itself is accepted, and it is
        // the retract from there that is refused.
        RunLine(file, "QV_MACHMOVE FEED X-100 Y500 Z-600 C0 A0");
        ExpectError<post::qvPostException>(
            [&] { RunLine(file, "QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS BLK4"); }, 5092,
            "Lintrex can not create a retracted move because the input used is out of machine "
            "limits.");
    }
}

// Three ways to reach the refusal: a relative line as the first move, the end of an operation that
// already holds a collected move, and a retract or absolute line after one.
TEST(MachineMoves, SixAxisMachinesRefuseThemClearly)
{
    {
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv6axMachDef());
        ExpectError<misc::qvException>([&] { RunLine(file, "QV_RELMOVE FEED X1 Y2 Z3"); }, 0,
                                       kSixAxes);
    }
    {
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv6axMachDef());
        file->SetMoveMode(qvCLFile::MOVE_MODE_MACHINE);
        // The move is stored directly because a relative line would already be refused, and the
        // check at the operation end could then not be reached.
        file->GetMachineMoves()->Store(post::qvPosted5axMove(), 1, "");
        ExpectError<misc::qvException>([&] { file->EndOperation(); }, 0, kSixAxes);
    }
    {
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv6axMachDef());
        file->SetMoveMode(qvCLFile::MOVE_MODE_MACHINE);
        // Counts the move stored next, so that the retract sees an operation with a move to start
        // from.
        file->CountMove();
        file->GetMachineMoves()->Store(post::qvPosted5axMove(), 1, "");
        ExpectError<misc::qvException>(
            [&] { RunLine(file, "QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS BLK4"); }, 0,
            kSixAxes);
        ExpectError<misc::qvException>([&] { RunLine(file, "QV_MACHMOVE FEED X1 Y2 Z3"); }, 0,
                                       kSixAxes);
    }
}

// Keep parts belong to the move that was last when they were added. Here two records exist by
// then, so index 1 is marked, and the third record, which comes later, stays without attributes.
TEST(MachineMoves, KeepPartsMarkTheLastMoveOfEitherKind)
{
    qvAutoPointer<qvCLFile> file = CodeFile(new post::qv5axMachDef());
    RunAll(file, {"QV_MACHMOVE FEED X1 Y2 Z3", "QV_MACHMOVE FEED X2 Y2 Z3"});
    file->AddKeepParts({cadcam::qvTPoint3d<float>(1, 2, 3)});
    RunLine(file, "QV_MACHMOVE FEED X3 Y2 Z3");
    file->EndOperation();
    const cadcam::qvEnrichedPostedTP& path = *file->GetOperations()->back().GetEnrichedPostedTP();
    std::vector<size_t> marked;
    size_t index = 0;
    for (const cadcam::qvEnrichedPostedMove& move : path)
    {
        if (!move.GetAttributes().empty())
            marked.push_back(index);
        ++index;
    }
    EXPECT_EQ(marked, std::vector<size_t>{1});
}

// A stop is stored as the number of moves made so far in its operation. The first comes after two
// moves and gives 2. The second comes after the fourth move of the file but gives 1, since the
// count starts again with the new operation.
TEST(MachineMoves, StopsIndexTheMovesOfTheirOwnOperation)
{
    qvAutoPointer<qvCLFile> file = CodeFile(new post::qv5axMachDef());
    RunAll(file, {"QV_MACHMOVE FEED X1 Y2 Z3", "QV_MACHMOVE FEED X2 Y2 Z3"});
    file->AddStop();
    RunLine(file, "QV_MACHMOVE FEED X3 Y2 Z3");
    file->EndOperation();
    CompleteTool(*file, 0.0);
    RunLine(file, "QV_MACHMOVE FEED X4 Y2 Z3");
    file->AddStop();
    file->EndOperation();
    // Copied into a vector so that the operations can be reached by index.
    const std::vector<qvVeskanCADCAMInputOperation> ops(file->GetOperations()->begin(),
                                                        file->GetOperations()->end());
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].GetStopPositions(), std::vector<unsigned int>{2});
    EXPECT_EQ(ops[1].GetStopPositions(), std::vector<unsigned int>{1});
    EXPECT_EQ(ops[0].GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(ops[0].GetEnrichedPostedTP()->GetMoveCount(), 3u);
}

// Relative moves and records are kept in separate lists, and the counts stored with the records
// put them back into the order of the lines. The block number or hash text becomes the name of the
// merged move.
TEST(MachineMoves, TheOperationEndMergesRecordsAtTheirCountsAndInterpolatesRotarySteps)
{
    qvAutoPointer<qvCLFile> file = XmlFile("mill5x_tt.xml", P(0, 0, 0), 20.0);
    const std::string rotary = Rotary(file, 10, 20);
    RunAll(file, {"QV_RELMOVE FEED X1 Y2 Z3 BLK11",
                  "QV_MACHMOVE FEED X400 Y300 Z-200" + rotary + " F100 #record",
                  "QV_RELMOVE FEED X5 BLK12"});
    // Has to be set before EndOperation, because the extra moves are put in while the operation is
    // being closed.
    file->SetInterpolationThresholdAngle(3.0f);
    file->EndOperation();
    const qvVeskanCADCAMInputOperation& op = file->GetOperations()->back();
    EXPECT_EQ(op.GetAxisNames(), file->GetMachineAxisNames());
    std::vector<const cadcam::qvEnrichedPostedMove*> moves;
    for (const cadcam::qvEnrichedPostedMove& move : *op.GetEnrichedPostedTP())
        moves.push_back(&move);
    // R1, five steps of 20 / 6 degrees (the larger rotary change), S1, R2.
    ASSERT_EQ(moves.size(), 8u);
    EXPECT_EQ(moves[0]->GetName(), "11");
    EXPECT_EQ(moves[6]->GetName(), "record");
    EXPECT_EQ(moves[6]->GetFeedRate(), 100.0f);
    EXPECT_EQ(moves[7]->GetName(), "12");
    // Going from 0 and 0 to 10 and 20 degrees in six equal parts puts five moves in between; the
    // third stands at 5 and 10. They carry the name of the record they lead to. Together with the
    // three written moves this makes eight.
    for (int c = 1; c <= 5; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_NEAR(moves[c]->GetAxisValue(3), 10.0 / 6 * c, kFloatTolerance);
        EXPECT_NEAR(moves[c]->GetAxisValue(4), 20.0 / 6 * c, kFloatTolerance);
        EXPECT_EQ(moves[c]->GetName(), "record");
    }
    EXPECT_NEAR(moves[6]->GetAxisValue(0), 400.0, kFloatTolerance);
    // The relative move after the record starts from it.
    EXPECT_NEAR(moves[7]->GetAxisValue(3), 10.0, kFloatTolerance);
}

// A run of machine moves read from a file by one command object: the values,
// flags and labels are those written, whatever the line ends, blanks, quotes
// and labels around them, and a line never sees the words of the one before.
TEST(MachMove, ARunOfLinesFromAFileGivesTheWrittenRecords)
{
    struct Written
    {
        double x, y, z;
        bool rapid;
        int feed;
        std::string label;
    };
    struct Case
    {
        const char* name;
        const char* lineEnd;
        // The line of a move, from its numbers.
        std::string (*line)(const Written&);
    };
    // Static, so that the lambdas below can call it without a capture. A lambda with a capture
    // could not be converted to the plain function pointer in Case.
    static const auto plain = [](const Written& w)
    {
        char text[160];
        std::snprintf(text, sizeof text, "QV_MACHMOVE %s X%.4f Y%.4f Z%.4f F%d BLK%s",
                      w.rapid ? "RAPID" : "FEED", w.x, w.y, w.z, w.feed, w.label.c_str());
        return std::string(text);
    };
    const Case cases[] = {
        {"Plain", "\n", plain},
        {"WindowsLineEnds", "\r\n", plain},
        {"BlanksAroundWords", "\n", [](const Written& w) { return "   " + plain(w) + "   "; }},
        {"LabelAfterHash", "\n",
         [](const Written& w)
         {
             char text[160];
             std::snprintf(text, sizeof text, "QV_MACHMOVE %s  X%.4f  Y%.4f Z%.4f F%d #%s",
                           w.rapid ? "RAPID" : "FEED", w.x, w.y, w.z, w.feed, w.label.c_str());
             return std::string(text);
         }},
        // Quotes drop out of the words; a quoted blank stays in its word.
        {"QuotedWords", "\n",
         [](const Written& w)
         {
             char text[160];
             std::snprintf(text, sizeof text,
                           "QV_MACHMOVE \"%s\" X\"%.4f\" Y%.4f \"Z%.4f\" F%d BLK%s",
                           w.rapid ? "RAPID" : "FEED", w.x, w.y, w.z, w.feed, w.label.c_str());
             return std::string(text);
         }},
    };
    // Values of a 1/16 grid are floats exactly.
    std::vector<Written> moves;
    // Four decimals write a sixteenth in full, so the text loses nothing and the values can be
    // compared exactly. For i = 9 this gives X -0.4375, Y 195.5, Z -250, no rapid, feed 200 and
    // label 1009.
    for (int i = 0; i < 40; ++i)
        moves.push_back({i * 0.0625 - 1.0, 200.0 - i * 0.5, -250.0 + (i % 3) * 0.25, i % 7 == 0,
                         100 * (1 + i % 4), std::to_string(1000 + i)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text = "QV_OP_NUMBER 1";
        text += c.lineEnd;
        for (const Written& w : moves)
            text += c.line(w) + c.lineEnd;
        const qvtest::TempFolder folder;
        const std::string path = folder.File("run.cl");
        // Written as bytes, so that the line ends reach the parser as given and are not translated
        // by the platform.
        qvtest::WriteFileBytes(path, text);
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv3axMachDef());
        qvCimParserCL parser(file);
        parser.Parse(path);
        const qvCLMachineMoveList& list = *file->GetMachineMovePostedTP();
        EXPECT_EQ(list.GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z"}));
        const cadcam::qvEnrichedPostedTP& records = *list.GetPostedTP();
        // An assertion, because the loop below indexes the written moves by record and would read
        // past their end if there were more records.
        ASSERT_EQ(records.GetMoveCount(), moves.size());
        size_t i = 0;
        for (const cadcam::qvEnrichedPostedMove& record : records)
        {
            // The index is raised before the trace is set, so a failure names the move counted
            // from 1.
            const Written& w = moves[i++];
            SCOPED_TRACE(i);
            EXPECT_EQ(Values(record), (std::vector<float>{float(w.x), float(w.y), float(w.z)}));
            EXPECT_EQ(record.GetRapid(), w.rapid);
            EXPECT_EQ(record.GetFeedRate(), float(w.feed));
            EXPECT_EQ(record.GetName(), w.label);
        }
    }
}

// Each word's own refusal, from a command that read good lines before: the
// word and the what of the number are those of the failing line.
TEST(MachMove, ABadWordAfterGoodLinesIsRefusedWithItsOwnText)
{
    // Each line breaks a different rule: letters after the number, a number too large to hold, one
    // that parses but is not finite, an axis word with no number, and a quoted blank that stays in
    // the word and spoils it.
    const std::pair<const char*, const char*> cases[] = {
        {"QV_MACHMOVE FEED X1 Y2 Z3x", "the value of Z is not a number: Z3x"},
        {"QV_MACHMOVE FEED X1 Y2 Z3 F1e999", "the feed is not a number: F1e999"},
        {"QV_MACHMOVE FEED X1 Y2 Z3 TIMEnan", "the time is not a finite number: TIMEnan"},
        {"QV_MACHMOVE FEED X1 Y2 Z", "the axis word is not a number: Z"},
        {"QV_MACHMOVE FEED X1 Y\"2 5\" Z3", "the value of Y is not a number: Y2 5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        qvAutoPointer<qvCLFile> file = CodeFile(new post::qv3axMachDef());
        // One command object for all three lines, unlike RunLine, so that anything it remembers
        // from an earlier line would show.
        qvCimParserCmdMachMove command;
        command.ParseLine(file, "QV_MACHMOVE FEED X10.5 Y20.25 Z30 F100 BLK1");
        ExpectError<qvmiscException>([&] { command.ParseLine(file, c.first); }, 2579, c.second);
        // The bad line must fail as a whole. Its good words X1 and Y2 come before the bad one, yet
        // no half-read record may be left behind.
        EXPECT_EQ(file->GetMachineMovePostedTP()->GetMoveCount(), 1u);
        command.ParseLine(file, "QV_MACHMOVE RAPID X1 Y2 Z3");
        EXPECT_EQ(Values(LastRecord(file)), (std::vector<float>{1, 2, 3}));
        // The line has no label, so a 1 here would have been left over from the first line's BLK1.
        EXPECT_EQ(LastRecord(file).GetName(), "");
    }
}

TEST(MachineMoves, TheReaderKnowsTheirKeywords)
{
    const qvtest::TempFolder folder;
    const std::string path = folder.File("moves.cl");
    // A relative move, then a record that names five axes, then one that changes A by name. The
    // last line has exactly the four words an absolute move needs. QV_OP_END closes the operation,
    // which is why the result is looked up among the finished operations.
    qvtest::WriteFileBytes(path, "QV_OP_NUMBER 1\nQV_OP_COMMENT c\n"
                                 "QV_RELMOVE FEED X1 Y2 Z3\n"
                                 "QV_MACHMOVE FEED X1 Y2 Z3 A0 B0\n"
                                 "QV_MACHMOVE FEED A5 F10\n"
                                 "QV_OP_END\n");
    qvAutoPointer<qvCLFile> file(new qvCLFile(
        qvAutoPointer<post::qvMachDef>(new post::qv5axMachDef()), P(0, 0, 0), kNoLimits));
    qvCimParserCL parser(file);
    parser.Parse(path);
    ASSERT_EQ(file->GetOperations()->size(), 1u);
    EXPECT_EQ(file->GetOperations()->front().GetEnrichedPostedTP()->GetMoveCount(), 3u);
}

} // namespace test_cl_machine_moves
