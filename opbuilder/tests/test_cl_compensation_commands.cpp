/*
 * Drives the cutter compensation start and stop commands with text lines and checks the state,
 * side, value and moves they leave on a CL file. A start redirects the file's current collector
 * from the machine moves to a separate buffer, so moves must be stored through the current
 * collector after the start. A stop offsets the buffered moves, adds the result to the machine
 * moves and turns compensation off. With fewer than two buffered moves it emits nothing and leaves
 * compensation on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvMills.h"
#include "opbuilder/qvCLCompensationCommands.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserCL.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_cl_compensation_commands
{

using P = post::qvPostedPoint;
using misc::qvAutoPointer;
using qvtest::ExpectError;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// Holder 30, shoulder 30 and arbor 10.
constexpr double kToolLength = 70.0;
constexpr double kZ = 2.5;
// The chordal tolerance of the offset's round corners.
constexpr double kChordal = 0.01;
constexpr double kSide = 100.0;
// Expected in two situations: a radius that is not above zero, and a stop while compensation is
// off.
const char* const kStartText = "No correct definition of QV_CC_START item key (Expect format "
                               "like 'QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0').";

// The work-piece point is zero, so programmed and machine coordinates differ by the tool length
// alone.
qvAutoPointer<qvCLFile> MakeFile()
{
    const qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    qvAutoPointer<qvCLFile> file(
        new qvCLFile(machine, P(0, 0, 0), post::qvLTXParam::MachineLimits(0)));
    // Applying compensation reads the current tool and throws on a null pointer without one, so it
    // has to be set before a stop that has moves to offset.
    file->GetCurrentToolRecord().SetTool(qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric)));
    return file;
}

// The parser is a temporary built for one line. What carries over from a start to its stop is kept
// in the file.
void Start(qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    qvCimParserCmdCutterCompensation(true).ParseLine(file, line);
}

void Stop(qvAutoPointer<qvCLFile>& file, const std::string& line = "QV_CC_STOP")
{
    qvCimParserCmdCutterCompensation(false).ParseLine(file, line);
}

post::qvPosted5axMove TipMove(double x, double y)
{
    return post::qvPosted5axMove(P(x, y, kZ + kToolLength), P(x, y, kZ), P(0, 0, 1), 0, 0, 0, 250.0,
                                 false, post::qvPostedMove::CONTOUR);
}

// A counter-clockwise square of side kSide from (x0, 0), whose inside is on
// the left; stored on the current target as the move commands would.
void StoreSquare(qvAutoPointer<qvCLFile>& file, double x0, int number, const std::string& label)
{
    // The fifth point repeats the first to close the outline, so one call stores five moves,
    // numbered for example 40 to 44.
    const double corners[][2] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}, {0, 0}};
    for (const auto& c : corners)
        file->GetCurrentCollector()->Store(TipMove(x0 + c[0], c[1]), number++, label);
}

// Distance to the outline of the square from (x0, 0), closed form; negative inside.
long double SignedSquareDistance(double x0, const P& p)
{
    const long double x = p.x - x0, y = p.y;
    const bool inside = x > 0 && x < kSide && y > 0 && y < kSide;
    // The nearest side decides: a tip at (5, 50) in a square from x0 = 0 gives -min(min(5, 95),
    // min(50, 50)) = -5.
    if (inside)
        return -std::min(std::min(x, kSide - x), std::min(y, kSide - y));
    // Each term is the overshoot past the square in that direction, zero within its span. At (105,
    // 50) they are 5 and 0, distance 5; at (-3, -4) they are 3 and 4, again 5. Points on a rounded
    // outer corner therefore measure the same as points beside an edge.
    const long double dx = std::max(0.0L, std::max(-x, x - kSide));
    const long double dy = std::max(0.0L, std::max(-y, y - kSide));
    return std::sqrt(dx * dx + dy * dy);
}

TEST(ClCompensationCommands, WrongLinesFailAndLeaveCompensationOff)
{
    struct Case
    {
        bool start;
        const char* line;
        uint32_t code;
        const char* text;
        // Selects the expected exception type: true for a radius word that fails number
        // conversion, false for a line the command itself rejects.
        bool conversion;
    };
    const char* const kWords = "Unknown transform definition";
    const std::vector<Case> cases = {
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT", 25039, kWords, false},
        {true, "QV_CC_START", 25039, kWords, false},
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10 R20", 25039, kWords, false},
        {false, "QV_CC_STOP QV_CC_CONTROL QV_CC_LEFT R10", 25039, kWords, false},
        {false, "QV_CC_STOP now", 25039, kWords, false},
        {true, "QV_CC_START QV_CC_COMPUTER QV_CC_LEFT R10", 25039, kWords, false},
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_UP R10", 25039, kWords, false},
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R0", 25042, kStartText, false},
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_RIGHT R-2", 25042, kStartText, false},
        {false, "QV_CC_STOP", 25042, kStartText, false},
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT Rx", 2579,
         "the compensation radius is not a number: Rx", true},
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R", 2579,
         "the compensation radius is not a number: R", true},
        // The whole rest of the word is the number.
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R2.5mm", 2579,
         "the compensation radius is not a number: R2.5mm", true},
        {true, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT Rnan", 2579,
         "the compensation radius is not a finite number: Rnan", true},
        // The radius is read before the other words are checked.
        {true, "QV_CC_START QV_CC_COMPUTER QV_CC_UP Rx", 2579,
         "the compensation radius is not a number: Rx", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A new file for each case, so the off state checked below cannot come from an earlier
        // line.
        qvAutoPointer<qvCLFile> file = MakeFile();
        const auto call = [&]
        {
            if (c.start)
                Start(file, c.line);
            else
                Stop(file, c.line);
        };
        if (c.conversion)
            ExpectError<qvmiscException>(call, c.code, c.text);
        else
            ExpectError<qvCimCLParserException>(call, c.code, c.text);
        // A rejected line must not be half applied: had "QV_CC_RIGHT R-2" stored its words before
        // failing, the side would be 1 and the value -2.
        EXPECT_EQ(qvCLFile::CC_OFF, file->GetCompensationState());
        EXPECT_EQ(0, file->GetCompensationSide());
        EXPECT_EQ(0.0, file->GetCompensationValue());
    }
}

TEST(ClCompensationCommands, StartReadsSideAndRadius)
{
    struct Case
    {
        const char* line;
        int side;
        double radius;
    };
    // The radius word's first letter is not checked.
    const std::vector<Case> cases = {{"QV_CC_START QV_CC_CONTROL QV_CC_RIGHT X5", 1, 5.0},
                                     {"QV_CC_START  QV_CC_CONTROL QV_CC_LEFT R10.0", 0, 10.0},
                                     {"QV_CC_START QV_CC_CONTROL QV_CC_LEFT R2.5", 0, 2.5}};
    // One file serves all cases on purpose: the first sets side 1 and radius 5, which the second
    // must replace with 0 and 10.
    qvAutoPointer<qvCLFile> file = MakeFile();
    // Each start, also while on, replaces side and radius.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        Start(file, c.line);
        EXPECT_EQ(qvCLFile::CC_CONTROL, file->GetCompensationState());
        EXPECT_EQ(c.side, file->GetCompensationSide());
        // The value is kept as written in the line; halving it belongs to the offset at the stop.
        // Exact comparison works because 5, 10 and 2.5 have exact binary forms.
        EXPECT_EQ(c.radius, file->GetCompensationValue());
        EXPECT_NE(file->GetMachineMoves().GetPointer(), file->GetCurrentCollector().GetPointer());
    }
}

// A stop with zero or one buffered move is not an error, unlike a stop while compensation is off,
// which throws.
TEST(ClCompensationCommands, OneBufferedMoveStaysAndCompensationStaysOn)
{
    qvAutoPointer<qvCLFile> file = MakeFile();
    Start(file, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0");
    Stop(file);
    EXPECT_EQ(qvCLFile::CC_CONTROL, file->GetCompensationState());
    file->GetCurrentCollector()->Store(TipMove(0, 0), 7, "one");
    Stop(file);
    EXPECT_EQ(qvCLFile::CC_CONTROL, file->GetCompensationState());
    EXPECT_EQ(1u, file->GetCurrentCollector()->GetMoves().size());
    EXPECT_TRUE(file->GetMachineMoves()->GetMoves().empty());
    // The next move still goes to the buffer, and a second stop is taken.
    file->GetCurrentCollector()->Store(TipMove(50, 0), 8, "two");
    EXPECT_EQ(2u, file->GetCurrentCollector()->GetMoves().size());
    Stop(file);
    EXPECT_EQ(qvCLFile::CC_OFF, file->GetCompensationState());
    EXPECT_FALSE(file->GetMachineMoves()->GetMoves().empty());
}

TEST(ClCompensationCommands, TheRadiusWordOffsetsByHalfItsValue)
{
    // R10.0 puts every compensated tip 5 from the programmed outline, on the
    // side asked for (left of a counter-clockwise square is inside).
    for (const int side : {0, 1})
    {
        SCOPED_TRACE(side);
        qvAutoPointer<qvCLFile> file = MakeFile();
        Start(file, side == 0 ? "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0"
                              : "QV_CC_START QV_CC_CONTROL QV_CC_RIGHT R10.0");
        StoreSquare(file, 0.0, 40, "contour");
        Stop(file);
        const auto& moves = file->GetMachineMoves()->GetMoves();
        // Four corners and the closing point are the least a whole square can give. The check also
        // keeps the loop below from passing on an empty list.
        ASSERT_GE(moves.size(), 5u);
        for (const auto& move : moves)
        {
            const long double d = SignedSquareDistance(0.0, move.GetPartPosition());
            EXPECT_NEAR(side == 0 ? -5.0 : 5.0, static_cast<double>(d), kChordal);
        }
    }
}

TEST(ClCompensationCommands, EachBlockOfAnOperationOffsetsOnlyItsOwnMoves)
{
    qvAutoPointer<qvCLFile> file = MakeFile();
    // The squares span X 0 to 100 and 300 to 400, so a move emitted under the wrong block would
    // measure far from -5.
    const double second = 300.0;
    Start(file, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0");
    StoreSquare(file, 0.0, 40, "first");
    Stop(file);
    // Machine moves accumulate over blocks, so this count, taken before the second start, marks
    // where the second block begins.
    const std::size_t firstCount = file->GetMachineMoves()->GetMoves().size();
    ASSERT_GE(firstCount, 5u);

    Start(file, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R10.0");
    // The first square must be gone from the buffer, or the second stop would offset it again.
    EXPECT_TRUE(file->GetCurrentCollector()->GetMoves().empty());
    StoreSquare(file, second, 100, "second");
    Stop(file);

    // The second block's moves follow under its own first tag, as many as the
    // first block's (the same square), all 5 inside the second square.
    const auto& moves = file->GetMachineMoves()->GetMoves();
    const auto& tags = file->GetMachineMoves()->GetTags();
    ASSERT_EQ(2 * firstCount, moves.size());
    ASSERT_EQ(moves.size(), tags.size());
    auto move = moves.begin();
    auto tag = tags.begin();
    for (std::size_t k = 0; k < moves.size(); ++k, ++move, ++tag)
    {
        SCOPED_TRACE(k);
        const bool inSecond = k >= firstCount;
        EXPECT_EQ(inSecond ? "second" : "first", tag->second);
        // Numbers rise by one per emitted move from the block's first stored number. With a
        // firstCount of 5, k = 4 expects 44 and k = 5 expects 100.
        EXPECT_EQ(static_cast<int>(inSecond ? 100 + k - firstCount : 40 + k), tag->first);
        const long double d =
            SignedSquareDistance(inSecond ? second : 0.0, move->GetPartPosition());
        EXPECT_NEAR(-5.0, static_cast<double>(d), kChordal);
    }
}

// Goes through the whole reader and a file on disk instead of calling the command class, so the
// lookup of the command by its keyword is covered too.
TEST(ClCompensationCommands, TheReaderKnowsBothKeywords)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("compensation.cl");
    qvtest::WriteFileBytes(path, "QV_CC_START QV_CC_CONTROL QV_CC_RIGHT R4\nQV_CC_STOP\n");
    qvAutoPointer<qvCLFile> file = MakeFile();
    qvCimParserCL parser(file);
    // Nothing buffered: the stop leaves compensation on.
    parser.Parse(path);
    EXPECT_EQ(qvCLFile::CC_CONTROL, file->GetCompensationState());
    EXPECT_EQ(1, file->GetCompensationSide());
    EXPECT_EQ(4.0, file->GetCompensationValue());
}

} // namespace test_cl_compensation_commands
