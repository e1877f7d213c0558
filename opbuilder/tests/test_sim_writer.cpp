/*
 * Checks the text qvVeskanWriter produces, mostly by comparing whole lines or files byte for byte.
 * An Operation gathers the writer's arguments with plain defaults; WriteTo passes them to one
 * writer, Written returns the resulting file, and MoveLines and ToolBlock cut out the part a test
 * looks at. The tests cover number formatting, move lines that carry only what changed, operations
 * that must be refused before anything is written, and the block of each kind of tool. Names,
 * numbers and shapes set in the helpers reappear in the expected texts, so changing a default
 * means changing those texts too.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvWireTool.h"
#include "opbuilder/qvFixedPointText.h"
#include "opbuilder/qvVeskanWriter.h"
#include "opbuilder/qvVeskanWriterException.h"
#include "opbuilder/tests/writer_tools.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_sim_writer
{

using namespace cadcam;
using misc::qvAutoPointer;
using qvtest::ExpectError;
typedef measures::qvUnitsFactory::Units Units;
typedef qvAutoPointer<qvTool> ToolPtr;

const Units kMetric = measures::qvUnitsFactory::METRIC;
const std::vector<std::string> kXYZ = {"X", "Y", "Z"};

// ------------------------------------------------------------ fixtures

using writer_tools::Move;

using writer_tools::AddMoves;

// The arguments of one writer call. A test sets only what it is about; the rest keeps defaults
// that the expected texts count on.
struct Operation
{
    std::vector<std::string> axisNames = kXYZ;
    std::vector<qvEnrichedTool> tools;
    qvVeskanWriter::MountingList mountings;
    // Chooses between the two constructors of the writer. Mountings set without this flag are not
    // passed on.
    bool withMountings = false;
    std::vector<Move> moves;
    qvVeskanWriter::TransformList transforms;
    // Appears as "#OPCOMMENT c", the line at which ToolBlock cuts.
    std::string comment = "c";
    // Appears as the fourth value of each #TOOLPARAMS line, after the tool number.
    long number = 7;
};

// Writes one operation through a temporary writer; constructing it is the whole use of it. The
// stream stays open and belongs to the caller, so several operations can be put into it one after
// another.
void WriteTo(misc::qvOFStream& out, const Operation& op)
{
    qvEnrichedPostedTP path;
    AddMoves(path, op.moves);
    if (op.withMountings)
        qvVeskanWriter("X Y Z", op.axisNames, op.tools, op.mountings, path, op.transforms,
                       op.comment, op.number, out);
    else
        qvVeskanWriter("X Y Z", op.axisNames, op.tools, path, op.transforms, op.comment, op.number,
                       out);
}

// The whole file one writer makes; the file is closed also when it throws.
std::string Written(const Operation& op, const qvtest::TempFolder& folder)
{
    const std::string path = folder.File("op.sim");
    {
        // The inner block matters: leaving it closes the stream, so the bytes are in the file
        // before it is read. An exception from the writer closes it on the way out too, and the
        // caller's folder still holds the file for inspection.
        misc::qvOFStream out(path.c_str(), std::ios_base::out | std::ios_base::trunc,
                             misc::qvOFStream::ENCODING_ASCII);
        WriteTo(out, op);
    }
    return qvtest::ReadFileBytes(path);
}

// For tests that need only the text. It is returned by value, since the folder is gone when the
// function ends.
std::string Written(const Operation& op)
{
    qvtest::TempFolder folder;
    return Written(op, folder);
}

// The lines of the text, without their line ends.
std::vector<std::string> Lines(const std::string& text)
{
    return qvtest::SplitLines(text);
}

// The move lines of the text.
std::vector<std::string> MoveLines(const std::string& text)
{
    // A line counts when "#M " stands at its start, as rfind with position 0 looks nowhere else.
    // The blank in the prefix keeps #MOUNTING lines out.
    std::vector<std::string> moves;
    for (const std::string& line : Lines(text))
        if (line.rfind("#M ", 0) == 0)
            moves.push_back(line);
    return moves;
}

using writer_tools::Arbor;
using writer_tools::Holder;
using writer_tools::Profile;

// What Holder() and Arbor() from writer_tools must look like in the text. Whoever changes those
// shapes has to change these five lines.
const char* const kHolderAndArbor = "#HOLDER X=6.000000 Y=0.000000\n"
                                    "#HOLDER X=23.000000 Y=0.000000\n"
                                    "#HOLDER X=25.000000 Y=30.000000\n"
                                    "#ARBOR X=3.000000 Y=0.000000\n"
                                    "#ARBOR X=4.000000 Y=10.000000\n";

// Gives the tool the fixed name, comment, number and tolerance found in the expected blocks, as in
// "#TOOLCHANGE T1 ... 0.01" and "#TOOLPARAMS ... 3 7 0".
qvEnrichedTool Enriched(const ToolPtr& tool)
{
    return qvEnrichedTool(tool, "T1", "flat end", 3, 0.01);
}

// The tool lines of an operation with this one tool and no moves.
std::string ToolBlock(const ToolPtr& tool)
{
    Operation op;
    op.tools = {Enriched(tool)};
    const std::string text = Written(op);
    const std::string head = "#AXISNAME \" X Y Z \"\n";
    const std::string tail = "#OPCOMMENT c\n";
    // The text around the tool is checked before it is cut away, so additional output before or
    // after the block is noticed. The checks are non-fatal because this function returns a value,
    // which ASSERT macros do not allow.
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_GE(text.size(), head.size() + tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// ------------------------------------------------------------ number text

TEST(SimWriterNumbers, FixedPointTextIsThatOfPrintfForEveryKindOfFloat)
{
    // Holds zeros of both signs, ties, very large and very small values, infinities and NaN. For
    // the first tie, 1/64 is 0.015625, exactly halfway at five decimals, and becomes 0.01562; 3/64
    // is 0.046875 and becomes 0.04688, as the even digit is the upper one there.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f / 64,  // an exact tie at five decimals: even digit kept
                                 3.0f / 64,  // a tie rounded up
                                 1.0f / 128, // a tie at six decimals
                                 -1e-9f,     // rounds to "-0.00000"
                                 0.5f,
                                 123456.789f,
                                 -98765.4321f,
                                 16777216.0f,
                                 1e10f,
                                 3.4e38f,
                                 -3.4e38f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::nanf("")};
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> plain(-5000.0f, 5000.0f);
    for (int i = 0; i < 30000; ++i)
    {
        const uint32_t b = bits(random);
        float f;
        // Copies the raw bits, so each 32-bit pattern can turn up, denormals, infinities and NaN
        // among them. A conversion from the integer would give whole numbers only.
        std::memcpy(&f, &b, sizeof(f));
        values.push_back(f);
        values.push_back(plain(random));
        // Multiples of 1/2^k hold every tie there is.
        values.push_back(static_cast<float>(static_cast<int>(b % 2000001) - 1000000) / 1024.0f);
    }
    for (const float value : values)
        for (const int decimals : {0, 5, 6, 9})
        {
            // AppendFixedPoint adds to what is there, so each comparison needs a fresh string.
            std::string text;
            AppendFixedPoint(text, value, decimals);
            // Ample room: the largest float has 39 digits before the point, and at most nine
            // decimals, a sign and the closing zero are added.
            char expected[512];
            std::snprintf(expected, sizeof(expected), "%.*f", decimals, static_cast<double>(value));
            // Fatal, to stop at the first difference instead of reporting up to 360072 of them.
            // The message is the value's text itself plus the number of decimals.
            ASSERT_EQ(text, expected) << "decimals " << decimals;
            if (decimals == 5)
            {
                // At five decimals the text must also agree with the library's own FloatToString,
                // not just with snprintf.
                ASSERT_EQ(text, misc::FloatToString(value, 5));
            }
        }
}

// ------------------------------------------------------------ move lines

TEST(SimWriterMoves, LinesCarryChangedAxesAndAttributesOnly)
{
    struct Case
    {
        const char* name;
        std::vector<Move> moves;
        std::vector<std::string> lines;
    };
    // The attributes not set here come from the defaults of Move; the first expected line shows
    // them as feed 1000, speed 0, time 0.5 and the kind written as CNT.
    Move start;
    start.values = {0, 0, 0};
    Move along = start;
    along.values = {10, 0, 0};
    Move labelled = along;
    labelled.label = "part A";
    labelled.values = {10, -2.5f, 0};
    // Same position as the move before, but rapid, with feed 0 and another kind. Put between two
    // ordinary moves, it makes each of these attributes change and change back.
    Move rapid = along;
    rapid.rapid = true;
    rapid.feed = 0;
    rapid.kind = 1;
    Move slower = along;
    slower.feed = 250.125f;
    slower.speed = 12000;
    slower.time = 1.25f;
    slower.aph = true;
    slower.kind = 0; // no token and not remembered
    // Differs from slower only in its kind. As the kind 0 before it was not remembered, 7 still
    // equals the last written kind and the line comes out empty.
    Move contour = slower;
    contour.kind = 7;
    // A line holds the axes that changed, then the label between two # signs, then the attributes
    // that changed. In the third case the position stays at 10, so the third line has no axis at
    // all and reads "#M  ##AG1 AF=1000.00000 CNT".
    const Case cases[] = {
        {"the two moves of the format's example",
         {start, along},
         {"#M X=0.00000 Y=0.00000 Z=0.00000  ##AG1 AF=1000.00000 AS=0.00000 AT=0.500000 APH0 CNT",
          "#M X=10.00000  ##"}},
        {"a label and a negative value",
         {start, labelled},
         {
             "#M X=0.00000 Y=0.00000 Z=0.00000 "
             " ##AG1 AF=1000.00000 AS=0.00000 "
             "AT=0.500000 APH0 CNT",
             "#M X=10.00000 Y=-2.50000  #part A#",
         }},
        {"flags, feed, speed, time and kinds change and change back",
         {start, rapid, along, slower, contour},
         {"#M X=0.00000 Y=0.00000 Z=0.00000  ##AG1 AF=1000.00000 AS=0.00000 AT=0.500000 APH0 CNT",
          "#M X=10.00000  ##AG0 AF=0.00000 APR", "#M  ##AG1 AF=1000.00000 CNT",
          "#M  ## AF=250.12500 AS=12000.00000 AT=1.250000 APH1",
          // kind 0 left the last written kind at 7
          "#M  ##"}},
        {"a first move of kind 0 writes no kind",
         {slower},
         {"#M X=10.00000 Y=0.00000 Z=0.00000  ##AG1 AF=250.12500 AS=12000.00000 AT=1.250000 "
          "APH1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Operation op;
        op.moves = c.moves;
        EXPECT_EQ(MoveLines(Written(op)), c.lines);
    }
}

// Compares a complete file without tools, which fixes the order: axis names, mountings, comment,
// transforms, moves. Mountings keep the order of their list.
TEST(SimWriterMoves, TheWholeOperationIsWrittenInOrder)
{
    Operation op;
    op.withMountings = true;
    op.mountings = {{"table", "fixture"}, {"fixture", "stock"}};
    qvMatrix<double, 4, 4> shifted;
    shifted.SetIdentity();
    // The two entries are off the diagonal and unlike, so they reveal the order of the matrix
    // elements. Row by row, (0, 3) is the fourth number and (2, 1) the tenth; column by column
    // they would stand elsewhere.
    shifted(0, 3) = 12.5;
    shifted(2, 1) = -0.25;
    op.transforms = {{"tr", shifted}};
    op.comment = "rough pass 2";
    Move m;
    m.values = {1, 2, 3};
    op.moves = {m};
    EXPECT_EQ(Written(op), "#AXISNAME \" X Y Z \"\n"
                           "#MOUNTING table fixture\n"
                           "#MOUNTING fixture stock\n"
                           "#OPCOMMENT rough pass 2\n"
                           "#TRANSFORM tr (1.000000,0.000000,0.000000,12.500000,"
                           "0.000000,1.000000,0.000000,0.000000,"
                           "0.000000,-0.250000,1.000000,0.000000,"
                           "0.000000,0.000000,0.000000,1.000000)\n"
                           "#M X=1.00000 Y=2.00000 Z=3.00000  ##AG1 AF=1000.00000 AS=0.00000 "
                           "AT=0.500000 APH0 CNT\n");
}

// Two writers on one stream must give the same bytes as two separate files joined. What the first
// writer remembers of its last move must not reach the second, or the repeated position would be
// left out.
TEST(SimWriterMoves, OperationsWrittenOneAfterTheOtherFollowEachOther)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("two.sim");
    Operation first, second;
    Move m;
    m.values = {1, 2, 3};
    first.moves = {m};
    second.comment = "second";
    second.moves = {m}; // a new writer writes its first move in full again
    {
        misc::qvOFStream out(path.c_str(), std::ios_base::out, misc::qvOFStream::ENCODING_ASCII);
        WriteTo(out, first);
        WriteTo(out, second);
    }
    const std::string one = Written(first);
    const std::string two = Written(second);
    EXPECT_EQ(qvtest::ReadFileBytes(path), one + two);
    EXPECT_EQ(MoveLines(two), MoveLines(one));
}

// The writer compares an axis with the value it last wrote, not with that of the previous move.
// Otherwise a path of tiny steps would never be written and the position would drift away from the
// true one.
TEST(SimWriterMoves, SmallStepsAddUpUntilTheyExceedTheThreshold)
{
    struct Case
    {
        double step;
        int every; // the axis is written on every n-th move
    };
    // With steps of 2e-6 the axis is silent for four moves, up to 8e-6, and written on the fifth
    // at 1e-5, while a single step of 9.5e-6 is written at once. So the rows place the threshold
    // between 8e-6 and 9.5e-6.
    for (const Case c : {Case{1e-5, 1}, Case{5e-6, 2}, Case{2e-6, 5}, Case{9.5e-6, 1}})
    {
        SCOPED_TRACE(c.step);
        Operation op;
        for (int i = 0; i <= 20; ++i)
        {
            Move m;
            m.values = {static_cast<float>(i * c.step), 0, 0};
            op.moves.push_back(m);
        }
        const std::vector<std::string> lines = MoveLines(Written(op));
        ASSERT_EQ(lines.size(), 21u);
        // Starts at 1 because the first move is written in full whatever its values are.
        for (int i = 1; i <= 20; ++i)
        {
            SCOPED_TRACE(i);
            const bool written = lines[i].find("X=") != std::string::npos;
            EXPECT_EQ(written, i % c.every == 0);
            if (written)
            {
                char expected[64];
                // Goes through float as the move does, so that both sides round the same number. Y
                // and Z never change and must not appear.
                std::snprintf(expected, sizeof(expected), "#M X=%.5f  ##",
                              static_cast<double>(static_cast<float>(i * c.step)));
                EXPECT_EQ(lines[i], expected);
            }
        }
    }
}

// Kinds 1 to 7 each have a word; 0 and numbers outside that range add nothing to the line. The
// words carry their leading blank in the table, so a kind without a word leaves no trailing blank.
TEST(SimWriterMoves, KindsAreWrittenAsTheReaderReadsThem)
{
    const std::vector<std::pair<int, std::string>> kinds = {
        {1, " APR"}, {2, " ERY"}, {3, " CNCA"}, {4, " CCA"}, {5, " EXT"},
        {6, " RET"}, {7, " CNT"}, {0, ""},      {8, ""},     {-1, ""}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.first);
        Operation op;
        Move m;
        m.values = {0, 0, 0};
        m.kind = kind.first;
        op.moves = {m};
        const std::vector<std::string> lines = MoveLines(Written(op));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "#M X=0.00000 Y=0.00000 Z=0.00000  ##AG1 AF=1000.00000 AS=0.00000 "
                            "AT=0.500000 APH0" +
                                kind.second);
    }
}

// Past the size of the move buffer the lines still come out whole and in order.
TEST(SimWriterMoves, LongPathsAreWrittenWholeAcrossBufferBlocks)
{
    // Kept below the limit up to which a float holds each whole number, so "X=59999.00000" is
    // exact.
    const int count = 60000; // about 1.6 MB of move lines
    qvtest::TempFolder folder;
    const std::string path = folder.File("long.sim");
    qvEnrichedPostedTP moves;
    std::string expected = "#AXISNAME \" X Y Z \"\n#OPCOMMENT c\n";
    for (int i = 0; i < count; ++i)
    {
        // Built directly instead of through Move, so time and kind keep the defaults of
        // qvEnrichedPostedMove. The first line accordingly ends with "AT=0.000000 APH0" and has no
        // kind.
        qvEnrichedPostedMove move(3);
        move.SetAxisValue(0, static_cast<float>(i));
        move.SetAxisValue(1, static_cast<float>(i % 7));
        move.SetFeedRate(100.0f);
        moves.AddMove(move);
        char line[128];
        // Only the first move is written in full. Afterwards both X and Y differ from the move
        // before, as i and i % 7 change with each step, and Z stays away.
        if (i == 0)
            std::snprintf(line, sizeof(line),
                          "#M X=0.00000 Y=0.00000 Z=0.00000  ##AG1 AF=100.00000 AS=0.00000 "
                          "AT=0.000000 APH0\n");
        else if (i % 7 == 0)
            std::snprintf(line, sizeof(line), "#M X=%d.00000 Y=0.00000  ##\n", i);
        else
            std::snprintf(line, sizeof(line), "#M X=%d.00000 Y=%d.00000  ##\n", i, i % 7);
        expected += line;
    }
    // Makes sure the text really is longer than the buffer. If the buffer grows past it, this
    // fails and the count has to be raised, as the test would otherwise no longer cross a block
    // boundary.
    ASSERT_GT(expected.size(), qvVeskanWriter::kMoveBufferSize);
    {
        misc::qvOFStream out(path.c_str(), std::ios_base::out, misc::qvOFStream::ENCODING_ASCII);
        qvVeskanWriter("X Y Z", kXYZ, {}, moves, {}, "c", 1, out);
    }
    EXPECT_EQ(qvtest::ReadFileBytes(path), expected);
}

// ------------------------------------------------------------ refusals

// A revolved tool of a class the writer does not know.
class OddTool : public qvRevolvedTool
{
public:
    // Holder, arbor and units are proper ones, so the class is the only reason for the writer to
    // refuse the tool.
    OddTool() : qvRevolvedTool(Holder(), Arbor(), kMetric) {}
    double GetShoulderLength() const override { return 40; }
    double GetShoulderAndArborHeight() const override { return 50; }
    double GetFluteLength() const override { return 20; }
    double GetDiameter() const override { return 10; }
};

// Each case takes a valid operation, spoils one thing and expects a certain error and an empty
// file. So the writer has to check the whole operation, its last move included, before it puts out
// the first line.
TEST(SimWriterRefusals, ARefusedOperationWritesNothing)
{
    struct Case
    {
        const char* name;
        // Makes the change that must be refused.
        std::function<void(Operation&)> spoil;
        // Runs the call it is given and checks the exception's type, code and message.
        std::function<void(const std::function<void()>&)> expect;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Builds a check for a misc::qvException with code 0. The text is captured by copy, because
    // the returned function lives on after the parameter is gone.
    const auto plain = [](const std::string& text)
    {
        return [text](const std::function<void()>& call)
        { ExpectError<misc::qvException>(call, 0, text); };
    };
    // The same for errors with the writer's own class and a code of their own.
    const auto writer = [](int code, const std::string& text)
    {
        return [code, text](const std::function<void()>& call)
        { ExpectError<qvVeskanWriterException>(call, code, text); };
    };
    const Case cases[] = {
        {"five values, four names",
         [](Operation& op)
         {
             // Four names against five values in all moves. The moves agree with each other, so it
             // is the comparison with the names that must fail.
             op.axisNames = {"X", "Y", "Z", "A"};
             for (Move& m : op.moves)
                 m.values = {1, 2, 3, 4, 5};
         },
         writer(2156, "Invalid number of axes")},
        {"NaN feed", [](Operation& op) { op.moves[1].feed = std::nanf(""); },
         plain("Feedrate has NaN value.")},
        {"infinite feed", [=](Operation& op) { op.moves[1].feed = inf; },
         plain("Feedrate has positive infinite value.")},
        {"negative infinite speed", [=](Operation& op) { op.moves[1].speed = -inf; },
         plain("Spindle speed has negative infinite value.")},
        {"NaN time", [](Operation& op) { op.moves[1].time = std::nanf(""); },
         plain("Time has NaN value.")},
        {"label with #", [](Operation& op) { op.moves[1].label = "a#AG0"; },
         plain("Invalid move label: a#AG0")},
        {"label with a line end", [](Operation& op) { op.moves[1].label = "a\n#M X=5"; },
         plain("Invalid move label: a\n#M X=5")},
        {"label with a carriage return", [](Operation& op) { op.moves[1].label = "a\r"; },
         plain("Invalid move label: a\r")},
        {"comment with a line end", [](Operation& op) { op.comment = "a\n#M X=5"; },
         plain("Invalid operation comment: a\n#M X=5")},
        {"tool comment with a line end",
         [](Operation& op) { op.tools.push_back(qvEnrichedTool(ToolPtr(), "T", "a\nb", 1, 0)); },
         plain("Invalid tool comment: a\nb")},
        {"tool name with a carriage return",
         [](Operation& op) { op.tools.push_back(qvEnrichedTool(ToolPtr(), "T\r", "", 1, 0)); },
         plain("Invalid tool name: T\r")},
        {"mounting with a line end", [](Operation& op) { op.mountings = {{"a", "b\n"}}; },
         plain("Invalid mounting: b\n")},
        {"transform name with a line end",
         [](Operation& op) { op.transforms = {{"t\n", qvMatrix<double, 4, 4>()}}; },
         plain("Invalid transform name: t\n")},
        {"axis name with a line end", [](Operation& op) { op.axisNames = {"X", "Y", "\nZ"}; },
         plain("Invalid axis name: \nZ")},
        {"an unknown revolved tool class",
         [](Operation& op) { op.tools.push_back(Enriched(ToolPtr(new OddTool()))); },
         writer(2108, "Unknown tool type")},
        {"a wire tool",
         [](Operation& op)
         { op.tools.push_back(Enriched(ToolPtr(new qvWireTool(1, 10, kMetric)))); },
         plain("Not implemented for wireTool")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The valid starting point, with mountings, a tool and moves, so that there would be
        // something to write in front of the spoiled part. The cases change moves[1], which has a
        // good move on either side.
        Operation op;
        op.withMountings = true;
        op.mountings = {{"a", "b"}};
        op.tools = {Enriched(ToolPtr(new qvEndMill(10, Holder(), 40, 20, Arbor(), kMetric)))};
        Move m;
        m.values = {1, 2, 3};
        op.moves = {m, m, m};
        c.spoil(op);
        // Declared outside the call, so that the file can still be read after the exception.
        qvtest::TempFolder folder;
        c.expect([&] { Written(op, folder); });
        // The name is the one Written uses. The file exists, as the stream was opened before the
        // writer ran, and must not hold a single byte.
        EXPECT_EQ(qvtest::ReadFileBytes(folder.File("op.sim")), "");
    }
}

// Checks the text for each code and that copying and rethrowing do not cut the exception down to
// its base class. If they did, a handler for qvVeskanWriterException would no longer catch it.
TEST(SimWriterRefusals, TheWriterErrorKeepsItsClassInCopies)
{
    const qvVeskanWriterException error(2156, nullptr);
    EXPECT_EQ(error.GetErrorMessage(), "Invalid number of axes");
    EXPECT_EQ(qvVeskanWriterException(2108, nullptr).GetErrorMessage(), "Unknown tool type");
    // A code without a text of its own falls back to the general message.
    EXPECT_EQ(qvVeskanWriterException(7, nullptr).GetErrorMessage(), "Unknown error.");
    EXPECT_EQ(typeid(*error.GetCopy()), typeid(qvVeskanWriterException));
    EXPECT_EQ(error.GetWriterCopy()->GetErrorCode(), 2156u);
    // Throw() is called on the object itself, so it has to throw its own class and not the one it
    // is derived from.
    EXPECT_THROW(error.Throw(), qvVeskanWriterException);
}

// ------------------------------------------------------------ tool blocks

// The TOOLCHANGE and TOOLPARAMS lines of the typed tools, in their order.
const std::vector<std::pair<const char*, const char*>> kTypedToolLines = {
    {"#TOOLCHANGE T1 1 0.01 6 0. 118 60 15 20", "#TOOLPARAMS 0 0. 3 7 0"},   // CtrDrill
    {"#TOOLCHANGE T1 2 0.01 10 0. 90 0. 20 40", "#TOOLPARAMS 0 0. 3 7 0"},   // SpotDrill
    {"#TOOLCHANGE T1 3 0.01 10 0. 118 0. 20 40", "#TOOLPARAMS 0 0. 3 7 0"},  // Drill
    {"#TOOLCHANGE T1 4 0.01 10 0.3 118 10 20 40", "#TOOLPARAMS 1 0. 3 7 0"}, // TapRH
    {"#TOOLCHANGE T1 5 0.01 10 0.4 118 10 20 40", "#TOOLPARAMS 1 0. 3 7 0"}, // TapLH
    {"#TOOLCHANGE T1 6 0.01 12 0. 0. 0. 30 40", "#TOOLPARAMS 0 0. 3 7 0"},   // Reamer
    {"#TOOLCHANGE T1 7 0.01 10 0.1 10 10 20 40", "#TOOLPARAMS 1 0. 3 7 0"},  // BoreBar
    {"#TOOLCHANGE T1 8 0.01 10 0. 0. 0. 20 40", "#TOOLPARAMS 0 0. 3 7 0"},   // CntrBore
    {"#TOOLCHANGE T1 9 0.01 10 0.5 90 10 20 40", "#TOOLPARAMS 1 0. 3 7 0"},  // CSink
    {"#TOOLCHANGE T1 10 0.01 10 0. 0. 0. 25 40", "#TOOLPARAMS 0 0. 3 7 0"},  // EndMill
    {"#TOOLCHANGE T1 11 0.01 10 5 0. 0. 20 40", "#TOOLPARAMS 2 0. 3 7 0"},   // SpherMill
    {"#TOOLCHANGE T1 12 0.01 2 0 45 20 20 25", "#TOOLPARAMS 0 0. 3 7 0"},    // ChamferMill
    {"#TOOLCHANGE T1 13 0.01 10 1 45 12 20 40", "#TOOLPARAMS 1 0. 3 7 0"},   // FaceMill
    {nullptr, "#TOOLPARAMS 1 0. 3 7 0"},                                     // SlotMill
    {"#TOOLCHANGE T1 15 0.01 10 1.5 0. 0. 20 40", "#TOOLPARAMS 0 0. 3 7 0"}, // RadMill
    {"#TOOLCHANGE T1 16 0.01 20 1 45 20 6 40", "#TOOLPARAMS 1 0. 3 7 0"},    // DoveMill
    {"#TOOLCHANGE T1 17 0.01 10 1 8 10 20 40", "#TOOLPARAMS 1 0. 3 7 0"},    // TaperMill
    {"#TOOLCHANGE T1 18 0.01 10 5 0. 6 10 40", "#TOOLPARAMS 2 0. 3 7 0"},    // LolMill
    {"#TOOLCHANGE T1 19 0.01 10 2 0. 0. 20 40", "#TOOLPARAMS 1 0. 3 7 0"},   // BullMill
    {"#TOOLCHANGE T1 20 0.01 20 0.1 12 10 18 30", "#TOOLPARAMS 1 0. 3 7 0"}, // BarrelMill
    {"#TOOLCHANGE T1 21 0.01 10 0 10 0 20 40", "#TOOLPARAMS 0 0. 3 7 0"},    // ConvexTipMill
};

// Pairs row i of the table with tool i of TypedTools, so both must keep the same order; the type
// number in a row is i + 1. After the tolerance a #TOOLCHANGE row lists c2 to c7: for the chamfer
// mill "2 0 45 20 20 25" is diameter, corner radius, taper angle, outside diameter, flute and
// shoulder. The comparison is by text, so "0." and "0" are not the same.
TEST(SimWriterTools, TypedToolsWriteTheValuesTheReaderTakesForTheirType)
{
    const std::vector<writer_tools::NamedTool> tools = writer_tools::TypedTools();
    // Fatal, because the loop indexes the table with the index of the tools.
    ASSERT_EQ(tools.size(), kTypedToolLines.size());
    for (size_t i = 0; i < tools.size(); ++i)
    {
        SCOPED_TRACE(tools[i].name);
        const ToolPtr tool(tools[i].make());
        const char* const toolChange = kTypedToolLines[i].first;
        const char* const toolParams = kTypedToolLines[i].second;
        const std::vector<std::string> lines = Lines(ToolBlock(tool));
        // Three lines for the tool itself, three for the holder and two for the arbor.
        ASSERT_EQ(lines.size(), 8u);
        // The slot mill's row has no text, as its last value depends on a length the tool works
        // out; the next test covers it.
        if (toolChange != nullptr)
        {
            EXPECT_EQ(lines[0], toolChange);
        }
        EXPECT_EQ(lines[1], toolParams);
        EXPECT_EQ(lines[2], "#TOOLCOMMENT flat end");
        // Takes the rest of the block from the first #HOLDER line on, which shows that the holder
        // comes before the arbor and that nothing follows.
        EXPECT_EQ(ToolBlock(tool).substr(ToolBlock(tool).find("#HOLDER")), kHolderAndArbor);
    }
}

// The tool is given no shoulder length, so the expected last value is asked of the tool itself.
// The reading side does not compare the shoulder for type 14 either.
TEST(SimWriterTools, TheSlotMillWritesItsShoulderLengthWhichTheReaderSkips)
{
    const ToolPtr tool(new qvSlotMill(10, Holder(), 20, Arbor(), 2, 1, kMetric));
    char expected[128];
    std::snprintf(expected, sizeof(expected), "#TOOLCHANGE T1 14 0.01 10 2 0. 0. 20 %g",
                  tool->GetShoulderLength());
    EXPECT_EQ(Lines(ToolBlock(tool))[0], expected);
}

// Without a tool the six values are zero and no holder or arbor lines follow, but name, tolerance,
// number and comment are still written. The 7 after the 12 is the operation's number.
TEST(SimWriterTools, AnEntryWithoutToolIsWrittenAsTypeZero)
{
    Operation op;
    op.tools = {qvEnrichedTool(ToolPtr(), "probe", "no body", 12, 0.05)};
    EXPECT_EQ(Written(op), "#AXISNAME \" X Y Z \"\n"
                           "#TOOLCHANGE probe 0 0.05 0. 0. 0. 0. 0. 0.\n"
                           "#TOOLPARAMS 0 0. 12 7 0\n"
                           "#TOOLCOMMENT no body\n"
                           "#OPCOMMENT c\n");
}

using writer_tools::ArcProfile;

// Writes the profile that the reading test takes in, a line, an arc and a line. Each element
// begins with its own start point, so the shared points (5, 0) and (7, 2) stand there twice, which
// lets a reader tell the elements apart.
TEST(SimWriterTools, GenericToolPartsRepeatEachElementsStartPoint)
{
    qvToolShaft::PartList parts;
    parts.push_back(qvAutoPointer<qvToolPartDefinition<double>>(new qvCuttingPartDefinition<double>(
        qvRevolvedSolidDefinition<double>(ArcProfile(), kMetric))));
    // The shaft part starts at (7, 20), where the cutting part ends, and that point is written
    // again under #NONCUTTINGPART. The parts keep the order of the list.
    parts.push_back(
        qvAutoPointer<qvToolPartDefinition<double>>(new qvNonCuttingPartDefinition<double>(
            qvRevolvedSolidDefinition<double>(Profile({{7, 20}, {7, 30}}), kMetric))));
    const ToolPtr tool(new qvGenericRevolvedTool(Holder(), Arbor(), parts, kMetric));
    // The #ARC line holds the point halfway along the arc: with centre (5, 2) and radius 2 at -45
    // degrees, x is 5 + 1.414214 and y is 2 - 1.414214. Holder and arbor come after the parts.
    EXPECT_EQ(ToolBlock(tool), std::string("#TOOLCHANGE T1 50 0.01 0. 0. 0. 0. 0. 0.\n"
                                           "#TOOLPARAMS 0. 0. 3 7 0\n"
                                           "#TOOLCOMMENT flat end\n"
                                           "#CUTTINGPART\n"
                                           "#POINT X=0.000000 Y=0.000000\n"
                                           "#POINT X=5.000000 Y=0.000000\n"
                                           "#POINT X=5.000000 Y=0.000000\n"
                                           "#ARC X=6.414214 Y=0.585786\n"
                                           "#POINT X=7.000000 Y=2.000000\n"
                                           "#POINT X=7.000000 Y=2.000000\n"
                                           "#POINT X=7.000000 Y=20.000000\n"
                                           "#NONCUTTINGPART\n"
                                           "#POINT X=7.000000 Y=20.000000\n"
                                           "#POINT X=7.000000 Y=30.000000\n") +
                                   kHolderAndArbor);
}

// Makes a solid from contours at base level z, extruded along the vector. The base level appears
// as Z on the header line of the part.
qvExtrudedSolidDefinition<double> Extruded(const std::vector<qv2dPolyLine<double>>& contours,
                                           double z, const qv3dPoint<double>& vector)
{
    qvExtrudedContourSet<double> set;
    set.m_contours = contours;
    set.m_baseLevel = z;
    return qvExtrudedSolidDefinition<double>(set, vector, kMetric);
}

// Points have six decimals, while Z and the extrusion vector are written as short as possible,
// such as 0.5 and -2.5. The insert comes before the holder, and each part ends with its vector.
TEST(SimWriterTools, LatheToolsWriteTheirInsertAndHolderContours)
{
    // (-1, -1) is a point like any other.
    const qvExtrudedSolidDefinition<double> insert =
        Extruded({Profile({{-1, -1}, {4, 0}, {4, 3}, {-1, -1}})}, 12, qv3dPoint<double>(0, 0, 1));
    // Two contours show that #ENDCONTOUR stands between contours only. The last one is closed by
    // the #EXTRUSIONVECTOR line.
    const qvExtrudedSolidDefinition<double> holder =
        Extruded({Profile({{0, 3}, {4, 3}, {4, 40}}), Profile({{1, 5}, {2, 5}, {2, 6}})}, 0.5,
                 qv3dPoint<double>(0, 0, -2.5));
    const ToolPtr tool(new qvLatheTool(qvCuttingPartDefinition<double>(insert),
                                       qvHolderDefinition<double>(holder), kMetric));
    EXPECT_EQ(ToolBlock(tool), "#TOOLCHANGE T1 50 0.01 0. 0. 0. 0. 0. 0.\n"
                               "#TOOLPARAMS 0. 0. 3 7 0\n"
                               "#TOOLCOMMENT flat end\n"
                               "#LATHECUTTINGPART Z=12\n"
                               "#POINT X=-1.000000 Y=-1.000000\n"
                               "#POINT X=4.000000 Y=0.000000\n"
                               "#POINT X=4.000000 Y=3.000000\n"
                               "#POINT X=-1.000000 Y=-1.000000\n"
                               "#EXTRUSIONVECTOR X=0 Y=0 Z=1\n"
                               "#LATHEHOLDER Z=0.5\n"
                               "#POINT X=0.000000 Y=3.000000\n"
                               "#POINT X=4.000000 Y=3.000000\n"
                               "#POINT X=4.000000 Y=40.000000\n"
                               "#ENDCONTOUR\n"
                               "#POINT X=1.000000 Y=5.000000\n"
                               "#POINT X=2.000000 Y=5.000000\n"
                               "#POINT X=2.000000 Y=6.000000\n"
                               "#EXTRUSIONVECTOR X=0 Y=0 Z=-2.5\n");
}

// A mesh of one triangle whose corners are indices into the point list. The z value 1e-40 is there
// to show that such a tiny number comes out as a plain 0 and not with an exponent.
qvTMesh<double> OneTriangle()
{
    typedef qvTMesh<double> Mesh;
    qvAutoPointer<Mesh::PointList> points(new Mesh::PointList{qvTPoint3d<double>(0, 0, 0),
                                                              qvTPoint3d<double>(1.5, 0, 0),
                                                              qvTPoint3d<double>(0, 2, 1e-40)});
    qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList{
        qvMeshTriangle<qvTPoint3d<double>>(0, 1, 2, qvTPoint3d<double>(0, 0, 1))});
    return Mesh(points, triangles, kMetric);
}

// The text expected for OneTriangle(): 1.5 keeps its decimal, whole numbers have none, and the
// last z is 0.
const char* const kTriangleStl = "solid ascii\n"
                                 "  facet normal 0 0 1\n"
                                 "    outer loop\n"
                                 "      vertex 0 0 0\n"
                                 "      vertex 1.5 0 0\n"
                                 "      vertex 0 2 0\n"
                                 "    endloop\n"
                                 "  endfacet\n"
                                 "endsolid\n";

// Insert and holder share one mesh, so the same STL text must appear twice, each time under its
// own header and a #MESH line. Unlike contours, meshes get no Z and no extrusion vector.
TEST(SimWriterTools, LatheMeshesAreWrittenAsAsciiStl)
{
    const qvMeshSolidDefinition<double> mesh(OneTriangle());
    const ToolPtr tool(new qvLatheTool(qvCuttingPartDefinition<double>(mesh),
                                       qvHolderDefinition<double>(mesh), kMetric));
    EXPECT_EQ(ToolBlock(tool), std::string("#TOOLCHANGE T1 50 0.01 0. 0. 0. 0. 0. 0.\n"
                                           "#TOOLPARAMS 0. 0. 3 7 0\n"
                                           "#TOOLCOMMENT flat end\n"
                                           "#LATHECUTTINGPART\n#MESH\n") +
                                   kTriangleStl + "#LATHEHOLDER\n#MESH\n" + kTriangleStl);
}

} // namespace test_sim_writer
