#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvTPPass.h"
#include "opbuilder/qvCL5AxMoveCommands.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLMachineMoveCommands.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "post/library/qv3axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_cl_5ax_moves
{

using P = cadcam::qvTPoint3d<double>;
using misc::qvAutoPointer;
using qvtest::ExpectError;
using Matrix = cadcam::qvMatrix<double, 4, 4>;
using OperationList = qvVeskOperationBuilder::OperationList;

const std::string kMachines = QV_MACHINES_DIR;
const post::qvLTXParam::MachineLimits kNoLimits = post::qvLTXParam::NO_LIMITS;
const char* const kBadMove = "Unknown definition of 5AxMove";
const char* const kBadKind = "Unknown definition for RapidMove";
const char* const kMixed = "Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE";
// Enriched values are floats: 24 bits for values up to about 1000.
constexpr double kFloatTolerance = 1e-3;

// The road with a machine built in code: nothing to read before a move.
qvAutoPointer<qvCLFile> CodeFile()
{
    return qvAutoPointer<qvCLFile>(new qvCLFile(
        qvAutoPointer<post::qvMachDef>(new post::qv3axMachDef()), P(0, 0, 0), kNoLimits));
}

struct ReadMove
{
    P position;
    P axis;
    double feed;
    bool rapid;
    int block;
    std::string label;
};

std::vector<ReadMove> MovesOf(const qvCLFile& constFile)
{
    qvCLFile& file = const_cast<qvCLFile&>(constFile);
    std::vector<ReadMove> moves;
    for (const cadcam::qvMovePointer& move : *file.GetToolPath())
        moves.push_back({move->GetPosition(), move->GetOrientation(), move->GetValue2(),
                         move->GetFlag(), 0, ""});
    size_t i = 0;
    for (const qvCLToolPath::Tag& tag : file.GetToolPath()->GetTags())
    {
        if (i < moves.size())
        {
            moves[i].block = tag.first;
            moves[i].label = tag.second;
        }
        ++i;
    }
    EXPECT_EQ(i, moves.size()) << "one tag per move";
    return moves;
}

void ExpectPoint(const P& actual, const P& expected, double tolerance = 0.0)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ------------------------------------------------------------ one line

TEST(CL5AxMove, TheWordsOfALine)
{
    struct Case
    {
        const char* line;
        ReadMove expected;
    };
    const Case cases[] = {
        {"QV_5AXMOVE RAPID X1 Y2 Z3 I0 J0 K1 F0 BLK7", {P(1, 2, 3), P(0, 0, 1), 0, true, 7, ""}},
        // The first letter is dropped unread.
        {"QV_5AXMOVE RAPID Q1 Y2 Z3 I0 J0 K1 F0 BLK7", {P(1, 2, 3), P(0, 0, 1), 0, true, 7, ""}},
        {"QV_5AXMOVE FEED X-1.5 Y2e1 Z+3 I0 J0 K2 F250.5 BLK12",
         {P(-1.5, 20, 3), P(0, 0, 2), 250.5, false, 12, ""}},
        // Nine words: no block word, block 0.
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F100", {P(1, 2, 3), P(0, 0, 1), 100, false, 0, ""}},
        // Further words are allowed; runs of blanks make no words.
        {"QV_5AXMOVE  FEED   X1 Y2 Z3 I0 J0 K1 F5 BLK3 more words",
         {P(1, 2, 3), P(0, 0, 1), 5, false, 3, ""}},
        // The comment is the text after the first '#', blanks and marks kept.
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F5 BLK4 #rough  pass #2",
         {P(1, 2, 3), P(0, 0, 1), 5, false, 4, "rough  pass #2"}},
        // A comment counts among the words: here it stands where the block is.
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F5 #tag", {P(1, 2, 3), P(0, 0, 1), 5, false, 0, "tag"}},
        // Quotes group words and are dropped.
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F5 \"BLK 9\"",
         {P(1, 2, 3), P(0, 0, 1), 5, false, 9, ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        qvAutoPointer<qvCLFile> file = CodeFile();
        qvCimParserCmd5AxMove().ParseLine(file, c.line);
        EXPECT_EQ(file->GetMoveMode(), qvCLFile::MOVE_MODE_CL);
        const std::vector<ReadMove> moves = MovesOf(*file);
        ASSERT_EQ(moves.size(), 1u);
        ExpectPoint(moves[0].position, c.expected.position);
        ExpectPoint(moves[0].axis, c.expected.axis);
        EXPECT_EQ(moves[0].feed, c.expected.feed);
        EXPECT_EQ(moves[0].rapid, c.expected.rapid);
        EXPECT_EQ(moves[0].block, c.expected.block);
        EXPECT_EQ(moves[0].label, c.expected.label);
        // These moves are not counted: the operation stays unprepared by count.
        EXPECT_EQ(file->GetMoveCount(), 0);
    }
}

// A word that is not wholly a finite number would move the tool elsewhere
// than the program says: it is refused, naming the word.
TEST(CL5AxMove, WordsThatAreNoNumbersAreRefusedAndAddNoMove)
{
    struct Case
    {
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {"QV_5AXMOVE FEED X Y2 Z3 I0 J0 K1 F5 BLK1", "the value of X is not a number: X"},
        {"QV_5AXMOVE FEED X1 Yabc Z3 I0 J0 K1 F5 BLK1", "the value of Y is not a number: Yabc"},
        {"QV_5AXMOVE FEED X1mm Y2 Z3 I0 J0 K1 F5 BLK1", "the value of X is not a number: X1mm"},
        {"QV_5AXMOVE FEED X245.0.00 Y2 Z3 I0 J0 K1 F5 BLK1",
         "the value of X is not a number: X245.0.00"},
        {"QV_5AXMOVE FEED X1 Y2 Z3 Inan J0 K1 F5 BLK1",
         "the value of I is not a finite number: Inan"},
        {"QV_5AXMOVE FEED X1 Y2 Z-inf I0 J0 K1 F5 BLK1",
         "the value of Z is not a finite number: Z-inf"},
        {"QV_5AXMOVE FEED X1 Y2 Z1e999 I0 J0 K1 F5 BLK1", "the value of Z is not a number: Z1e999"},
        {"QV_5AXMOVE FEED X0x10 Y2 Z3 I0 J0 K1 F5 BLK1", "the value of X is not a number: X0x10"},
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F6OO BLK1", "the feed is not a number: F6OO"},
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F5 BLKx", "the block number is not a number: BLKx"},
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F5 BL", "the block number is not a number: BL"},
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F5 BLK8th", "the block number is not a number: BLK8th"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        qvAutoPointer<qvCLFile> file = CodeFile();
        ExpectError<qvmiscException>([&] { qvCimParserCmd5AxMove().ParseLine(file, c.line); }, 2579,
                                     c.text);
        EXPECT_EQ(file->GetToolPath()->GetMoveCount(), 0u);
    }
}

TEST(CL5AxMove, MalformedLinesAddNoMove)
{
    struct Case
    {
        const char* line;
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"QV_5AXMOVE RAPID X1 Y2 Z3 I0 J0 K1", 25002, kBadMove},
        {"QV_5AXMOVE", 25002, kBadMove},
        // A comment's words count, but not enough of them.
        {"QV_5AXMOVE FEED X1 Y2 Z3 #a", 25002, kBadMove},
        {"QV_5AXMOVE rapid X1 Y2 Z3 I0 J0 K1 F0 BLK7", 25003, kBadKind},
        {"QV_5AXMOVE Feed X1 Y2 Z3 I0 J0 K1 F0 BLK7", 25003, kBadKind},
        {"QV_5AXMOVE RAPIDLY X1 Y2 Z3 I0 J0 K1 F0 BLK7", 25003, kBadKind},
        {"QV_5AXMOVE X1 Y2 Z3 I0 J0 K1 F0 BLK7", 25003, kBadKind},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        qvAutoPointer<qvCLFile> file = CodeFile();
        ExpectError<qvCimCLParserException>(
            [&] { qvCimParserCmd5AxMove().ParseLine(file, c.line); }, c.code, c.text);
        EXPECT_EQ(file->GetToolPath()->GetMoveCount(), 0u);
        EXPECT_TRUE(file->GetToolPath()->GetTags().empty());
    }
}

Matrix Identity()
{
    Matrix m;
    m.SetIdentity();
    return m;
}

// A quarter turn about Z takes (x, y, z) to (-y, x, z).
Matrix QuarterTurnAboutZ()
{
    Matrix m = Identity();
    m(0, 0) = 0.0;
    m(0, 1) = -1.0;
    m(1, 0) = 1.0;
    m(1, 1) = 0.0;
    return m;
}

TEST(CL5AxMove, TheToolPathTransformTurnsTheAxisAlsoWhenItShifts)
{
    Matrix moved = QuarterTurnAboutZ();
    moved(0, 3) = 10.0;
    moved(1, 3) = 20.0;
    moved(2, 3) = 30.0;
    // The shift moves the position only; the axis turns with the path.
    Matrix lifted = QuarterTurnAboutZ();
    lifted(2, 3) = -5.0;
    struct Case
    {
        const char* name;
        Matrix matrix;
        P position;
        P axis;
    };
    const Case cases[] = {
        {"rotation", QuarterTurnAboutZ(), P(-2, 1, 3), P(0, 0.6, 0.8)},
        {"rotation and translation", moved, P(8, 21, 33), P(0, 0.6, 0.8)},
        {"rotation and a lift", lifted, P(-2, 1, -2), P(0, 0.6, 0.8)},
        {"identity", Identity(), P(1, 2, 3), P(0.6, 0, 0.8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAutoPointer<qvCLFile> file = CodeFile();
        file->SetToolpathTransform(qvCLFile::MatrixPointer(new Matrix(c.matrix)));
        qvCimParserCmd5AxMove().ParseLine(file, "QV_5AXMOVE FEED X1 Y2 Z3 I0.6 J0 K0.8 F9 BLK1");
        const std::vector<ReadMove> moves = MovesOf(*file);
        ASSERT_EQ(moves.size(), 1u);
        ExpectPoint(moves[0].position, c.position, 1e-12);
        ExpectPoint(moves[0].axis, c.axis, 1e-12);
    }
}

TEST(CL5AxMove, MovesOfOneOperationGoToOneContourInOrder)
{
    qvAutoPointer<qvCLFile> file = CodeFile();
    for (int i = 1; i <= 3; ++i)
        qvCimParserCmd5AxMove().ParseLine(file, "QV_5AXMOVE FEED X" + std::to_string(i) +
                                                    " Y0 Z0 I0 J0 K1 F1 BLK" +
                                                    std::to_string(10 * i));
    const std::vector<ReadMove> moves = MovesOf(*file);
    ASSERT_EQ(moves.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(moves[static_cast<size_t>(i)].position.x, i + 1.0);
        EXPECT_EQ(moves[static_cast<size_t>(i)].block, 10 * (i + 1));
    }
    const cadcam::qvTPPassList& passes = file->GetToolPath()->GetContainers();
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(passes.front()->GetContainers().size(), 1u);
    EXPECT_EQ(passes.front()->GetContainers().front()->GetContainers().size(), 1u);
}

// The kept-buffer splitter gives the tokenizer's words, line after line.
TEST(CL5AxMove, TheWordSplitterGivesTheTokenizersWords)
{
    const char* const lines[] = {
        "QV_5AXMOVE RAPID X1 Y2 Z3 I0 J0 K1 F0 BLK7",
        "  runs   of  blanks  ",
        "a\tb c",
        "\"quoted words\" stay \"one\"word",
        "\"\" alone \"\"\"\" gives none",
        "open \"quote to the end",
        "x\"\"y",
        "",
        " ",
        "one",
        "QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F5 BLK4 #rough  pass",
    };
    for (const bool quoted : {true, false})
    {
        qvCimWordSplitter splitter(quoted);
        // Twice, so that the second pass runs on buffers of the longest line.
        for (int pass = 0; pass < 2; ++pass)
            for (const char* line : lines)
            {
                SCOPED_TRACE(std::string(line) + (quoted ? " quoted" : " plain"));
                const misc::qvStringTokenizer words = SplitCommandWords(line, quoted);
                splitter.Split(line);
                ASSERT_EQ(splitter.GetSize(), words.GetSize());
                for (unsigned i = 0; i < words.GetSize(); ++i)
                    EXPECT_EQ(splitter[i], words[i]);
            }
    }
}

// ------------------------------------------------------------ CL text roads

const char* const kHeader = "QV_UNITS_METRIC 1\nQV_OP_START\n";
// A complete tool record of length compensation L.
std::string ToolLines(double length)
{
    return "QV_TOOL_NUMBER 1\nQV_TOOL_DEF_APT 10 20 30 0 0 0 0\n"
           "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\nQV_TOOL_LEN_COMPENSATION " +
           std::to_string(length) + "\n";
}

std::string Operation(long number, double length, const std::string& moves)
{
    return "QV_OP_NUMBER " + std::to_string(number) + "\nQV_OP_COMMENT op" +
           std::to_string(number) + "\n" + ToolLines(length) + moves + "QV_OP_END\n";
}

// The GUI road on the text; the list keeps what was finished before an error.
void GuiRoad(const std::string& text, const std::string& machine, const P& origin,
             qvAutoPointer<OperationList>& list)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("op.cl");
    qvtest::WriteFileBytes(path, text);
    measures::qvUnitsFactory::Units units = measures::qvUnitsFactory::INCH;
    qvVeskOperationBuilder::GetOperationsFromCLFile(list, units, path, kMachines + "/" + machine,
                                                    origin, kNoLimits, 0.01, std::string());
}

std::vector<const cadcam::qvEnrichedPostedMove*> Moves(const qvVeskanCADCAMInputOperation& op)
{
    std::vector<const cadcam::qvEnrichedPostedMove*> moves;
    for (const cadcam::qvEnrichedPostedMove& move : *op.GetEnrichedPostedTP())
        moves.push_back(&move);
    return moves;
}

const char* const kFiveAxisLine = "QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F100 BLK1\n";
const char* const kMachineLine = "QV_MACHMOVE FEED X1 Y2 Z3 F100 BLK1\n";

// The file's first move command sets the kind for all its operations.
TEST(CL5AxMoveRoad, AFileNeverMixesToolPathAndMachineMoves)
{
    struct Case
    {
        const char* name;
        std::string text;
        size_t finished;
        // The refused line, its break left out.
        int line;
        std::string refused;
    };
    const Case cases[] = {
        {"machine then 5-axis",
         kHeader + Operation(1, 0, std::string(kMachineLine) + kFiveAxisLine), 0, 10,
         kFiveAxisLine},
        {"5-axis then machine",
         kHeader + Operation(1, 0, std::string(kFiveAxisLine) + kMachineLine), 0, 10, kMachineLine},
        {"5-axis, machine in the next operation",
         kHeader + Operation(1, 0, kFiveAxisLine) + Operation(2, 0, kMachineLine), 1, 17,
         kMachineLine},
        {"machine, 5-axis in the next operation",
         kHeader + Operation(1, 0, kMachineLine) + Operation(2, 0, kFiveAxisLine), 1, 17,
         kFiveAxisLine},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvAutoPointer<OperationList> list(new OperationList());
        ExpectError<qvCimCLParserException>(
            [&] { GuiRoad(c.text, "mill3x.xml", P(0, 0, 0), list); }, 25017,
            "op.cl, line " + std::to_string(c.line) + ": " + kMixed + ": " +
                c.refused.substr(0, c.refused.size() - 1));
        EXPECT_EQ(list->size(), c.finished);
    }
}

// The reader keeps the previous line's command; a keyword that only starts
// or extends its keyword is still unknown.
TEST(CL5AxMoveRoad, AKeywordNearThePreviousOneIsUnknown)
{
    for (const std::string keyword : {"QV_5AXMOV", "QV_5AXMOVES", "QV_5AXMOVE\t"})
    {
        SCOPED_TRACE(keyword);
        const std::string text = kHeader + std::string("QV_OP_NUMBER 1\n") + kFiveAxisLine +
                                 keyword + " FEED X1 Y2 Z3 I0 J0 K1 F100 BLK2\n";
        qvAutoPointer<OperationList> list(new OperationList());
        ExpectError<qvCimCLParserException>([&] { GuiRoad(text, "mill3x.xml", P(0, 0, 0), list); },
                                            25001, "op.cl, line 5: UNKNOWN KEYWORD: " + keyword);
    }
}

// mill3x: workpiece transform a translation W, holder (spindle) transform a
// translation h, spindle s. The tip p of a tool of length L touches the part
// point W p when the axes stand at W p + o + L s - h.
TEST(CL5AxMoveRoad, ThreeAxisAxesAreTheTipMovedByTheMachinesClosedForm)
{
    const P w(381.0, 203.0, -650.0), h(0.0, 0.0, -150.0), s(0.0, 0.0, 1.0);
    const P origin(5.0, -3.0, 2.0);
    const double length = 12.5;
    struct Move
    {
        std::string line;
        P tip;
        const char* label;
    };
    // Under the tool-path transform, a quarter turn about Z and a shift.
    const char* const transform = "QV_TOOLPATH_TRANSFORM (0,-1,0,10,1,0,0,20,0,0,1,30,0,0,0,1)\n";
    const std::vector<Move> moves = {
        {"QV_5AXMOVE RAPID X0 Y0 Z50 I0 J0 K1 F0 BLK7", P(0, 0, 50), "   7"},
        {"QV_5AXMOVE FEED X10 Y20 Z30 I0 J0 K1 F500 BLK8 #finish pass", P(10, 20, 30),
         "finish pass"},
        {"QV_5AXMOVE FEED X-4.5 Y7.25 Z1 I0 J0 K1 F500 BLK12345", P(-4.5, 7.25, 1), "12345"},
        {"QV_5AXMOVE FEED X1 Y2 Z3 I0 J0 K1 F500", P(1, 2, 3), "   0"},
    };
    for (const bool transformed : {false, true})
    {
        SCOPED_TRACE(transformed ? "transformed" : "as written");
        std::string text;
        for (const Move& move : moves)
            text += move.line + "\n";
        qvAutoPointer<OperationList> list(new OperationList());
        GuiRoad(kHeader + std::string(transformed ? transform : "") + Operation(1, length, text),
                "mill3x.xml", origin, list);
        ASSERT_EQ(list->size(), 1u);
        const std::vector<const cadcam::qvEnrichedPostedMove*> posted = Moves(list->front());
        ASSERT_EQ(posted.size(), moves.size());
        for (size_t i = 0; i < posted.size(); ++i)
        {
            SCOPED_TRACE(i);
            const P& p = moves[i].tip;
            const P tip = transformed ? P(-p.y + 10, p.x + 20, p.z + 30) : p;
            const P expected = w + tip + origin + s * length - h;
            ASSERT_EQ(posted[i]->GetAxisCount(), 3u);
            EXPECT_NEAR(posted[i]->GetAxisValue(0), expected.x, kFloatTolerance);
            EXPECT_NEAR(posted[i]->GetAxisValue(1), expected.y, kFloatTolerance);
            EXPECT_NEAR(posted[i]->GetAxisValue(2), expected.z, kFloatTolerance);
            EXPECT_EQ(posted[i]->GetName(), moves[i].label);
        }
        EXPECT_EQ(posted[0]->GetRapid(), true);
        EXPECT_EQ(posted[1]->GetRapid(), false);
    }
}

// Stops counted within the operation, at the move after the moves so far.
TEST(CL5AxMoveRoad, StopLinesMarkThePostedMoveThatFollows)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
    {
        text += "QV_5AXMOVE FEED X" + std::to_string(i) + " Y0 Z0 I0 J0 K1 F100 BLK" +
                std::to_string(i) + "\n";
        // Two stops after the first move give one position; one after the last none.
        if (i == 0)
            text += "QV_STOP\nQV_STOP\n";
        if (i == 1 || i == 3)
            text += "QV_STOP\n";
    }
    qvAutoPointer<OperationList> list(new OperationList());
    GuiRoad(kHeader + Operation(1, 0, text) + Operation(2, 0, text), "mill3x.xml", P(0, 0, 0),
            list);
    ASSERT_EQ(list->size(), 2u);
    for (const qvVeskanCADCAMInputOperation& op : *list)
        EXPECT_EQ(op.GetStopPositions(), (std::vector<unsigned int>{1, 2}));
}

// ------------------------------------------------------------ five axes

using V = P;

V Sub(const V& a, const V& b)
{
    return V(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Right-handed turn by degrees about the line through c along the unit k.
V Turn(const V& v, const V& k, const V& c, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    const V r = Sub(v, c);
    const double along = k.x * r.x + k.y * r.y + k.z * r.z;
    const V cross(k.y * r.z - k.z * r.y, k.z * r.x - k.x * r.z, k.x * r.y - k.y * r.x);
    return V(c.x + r.x * std::cos(a) + cross.x * std::sin(a) + k.x * along * (1 - std::cos(a)),
             c.y + r.y * std::cos(a) + cross.y * std::sin(a) + k.y * along * (1 - std::cos(a)),
             c.z + r.z * std::cos(a) + cross.z * std::sin(a) + k.z * along * (1 - std::cos(a)));
}

// mill5x_tt, from its drawing: A (1, 0, 0) through (150, 400, -700) carries
// C (0, 0, 1) through (402, 398, -750), which carries the work piece by
// W = quarter turn about Z then (402, 398, -720); spindle translation
// (0, 0, -160), spindle (0, 0, 1). A table point T is under the tip when the
// head stands at A(C(T)) + L s - h, and T = W p + o for the tip p.
struct TableTablePose
{
    V tip;
    V axis;
};

TableTablePose TableTableInPart(double x, double y, double z, double c, double a, const V& origin,
                                double length)
{
    const V kA(1, 0, 0), pA(150, 400, -700), kC(0, 0, 1), pC(402, 398, -750);
    const V world(x, y, z - 160.0 - length);
    const V table = Turn(Turn(world, kA, pA, -a), kC, pC, -c);
    const V q = Sub(Sub(table, origin), V(402, 398, -720));
    // W's rotation back: (x, y) -> (y, -x).
    const V spindle = Turn(Turn(V(0, 0, 1), kA, V(0, 0, 0), -a), kC, V(0, 0, 0), -c);
    return {V(q.y, -q.x, q.z), V(spindle.y, -spindle.x, spindle.z)};
}

double Distance(const V& a, const V& b)
{
    const V d = Sub(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

double Angle(const V& a, const V& b)
{
    const V cross(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    return std::atan2(Distance(cross, V(0, 0, 0)), a.x * b.x + a.y * b.y + a.z * b.z);
}

V Tilted(double degreesAboutX)
{
    const double a = degreesAboutX * M_PI / 180.0;
    return V(0.0, -std::sin(a), std::cos(a));
}

std::string MoveLine(const V& tip, const V& axis, const std::string& tail)
{
    char line[200];
    std::snprintf(line, sizeof(line),
                  "QV_5AXMOVE FEED X%.9f Y%.9f Z%.9f I%.12f J%.12f K%.12f F500 %s\n", tip.x, tip.y,
                  tip.z, axis.x, axis.y, axis.z, tail.c_str());
    return line;
}

// Every posted move carries the label of the CL move it belongs to, and the
// last posted move of each label stands where its CL move puts tip and axis.
TEST(CL5AxMoveRoad, FiveAxisAxesGiveBackEveryTipAndAxisByTheTablesKinematics)
{
    const V origin(1.0, 2.0, 3.0);
    const double length = 5.0;
    // Floats hold the posted axes; arms of some hundred millimetres carry
    // their rounding out to the tip.
    constexpr double kTipTolerance = 2e-3, kAngleTolerance = 1e-5;
    struct Move
    {
        V tip;
        V axis;
        std::string tail;
        const char* label;
    };
    const std::vector<Move> moves = {
        {V(0, 0, 40), Tilted(0), "BLK1", "   1"},
        {V(10, 5, 30), Tilted(20), "BLK2", "   2"},
        {V(20, -5, 25), Tilted(35), "BLK3 #tilted", "tilted"},
        {V(15, 10, 20), V(0.6, 0.0, 0.8), "BLK4", "   4"},
        // A large turn, posted as several moves; two stops stand before it.
        {V(-10, 10, 20), V(-0.6, 0.0, 0.8), "BLK5", "   5"},
    };
    std::string text;
    for (size_t k = 0; k < moves.size(); ++k)
    {
        if (k + 1 == moves.size())
            text += "QV_STOP\nQV_STOP\n";
        text += MoveLine(moves[k].tip, moves[k].axis, moves[k].tail);
    }
    qvAutoPointer<OperationList> list(new OperationList());
    GuiRoad(kHeader + Operation(1, length, text), "mill5x_tt.xml", origin, list);
    ASSERT_EQ(list->size(), 1u);
    const std::vector<const cadcam::qvEnrichedPostedMove*> posted = Moves(list->front());
    ASSERT_EQ(list->front().GetAxisNames().size(), 5u);
    ASSERT_GE(posted.size(), moves.size());

    std::vector<int> last(moves.size(), -1);
    size_t k = 0;
    for (size_t i = 0; i < posted.size(); ++i)
    {
        SCOPED_TRACE(i);
        while (k < moves.size() && posted[i]->GetName() != moves[k].label)
            ++k;
        ASSERT_LT(k, moves.size()) << "labels out of order: " << posted[i]->GetName();
        last[k] = static_cast<int>(i);
    }
    for (size_t m = 0; m < moves.size(); ++m)
    {
        SCOPED_TRACE(m);
        ASSERT_GE(last[m], 0) << "no posted move of the CL move";
        const cadcam::qvEnrichedPostedMove& move = *posted[static_cast<size_t>(last[m])];
        const TableTablePose pose =
            TableTableInPart(move.GetAxisValue(0), move.GetAxisValue(1), move.GetAxisValue(2),
                             move.GetAxisValue(3), move.GetAxisValue(4), origin, length);
        EXPECT_LT(Distance(pose.tip, moves[m].tip), kTipTolerance);
        EXPECT_LT(Angle(pose.axis, moves[m].axis), kAngleTolerance);
    }

    // The stops become posted moves of the last CL move, its end among them.
    const size_t first = static_cast<size_t>(last[moves.size() - 2] + 1);
    const std::vector<unsigned int>& stops = list->front().GetStopPositions();
    ASSERT_FALSE(stops.empty());
    for (const unsigned int stop : stops)
    {
        EXPECT_GE(stop, first);
        EXPECT_LE(stop, static_cast<unsigned int>(last.back()));
    }
    EXPECT_EQ(stops.back(), static_cast<unsigned int>(last.back()));
    EXPECT_GT(static_cast<size_t>(last.back()) - first, 0u) << "the turn is posted as one move";
}

} // namespace test_cl_5ax_moves
