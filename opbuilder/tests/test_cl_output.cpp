/*
 * Checks the CL text that qvCLOutput writes for operations, then reads such files back through
 * qvVeskOperationBuilder. A case fills an operation with a tool and moves, passes it to one of the
 * static writers, and WrittenBy returns the text of the file. The first two groups compare this
 * text, in part character by character, so number formats, blanks and line order are part of what
 * is fixed here. The last group compares tools and moves after a full round trip, allowing for the
 * decimals lost in writing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvWireTool.h"
#include "opbuilder/qvCLOutput.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "opbuilder/qvVeskanWriterException.h"
#include "opbuilder/tests/writer_tools.h"
#include "post/library/qvPostedMove.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_cl_output
{

using namespace cadcam;
using misc::qvAutoPointer;
using qvtest::ExpectError;
using writer_tools::Arbor;
using writer_tools::Holder;
using writer_tools::Profile;
typedef measures::qvUnitsFactory::Units Units;
typedef qvAutoPointer<qvTool> ToolPtr;
typedef post::qvPostedPoint P;
typedef qvCLOutput<post::qvPosted5axMove> Output5;
typedef qvCLOutput<post::qvPosted3axMove> Output3;
typedef qvCLOutput<post::qvPosted4axMove> Output4;
typedef qvCLOutput<post::qvPosted6axMove> Output6;

const Units kMetric = measures::qvUnitsFactory::METRIC;
const Units kInch = measures::qvUnitsFactory::INCH;
const std::vector<std::string> kFiveAxes = {"X", "Y", "Z", "A", "B"};

// Diameter 10, shoulder length 40, flute length 25. The APT line lists them in another order, as
// "10 25 40", so a mix-up of flute and shoulder would show. The expected operation head below is
// tied to these values.
ToolPtr EndMill(Units units = kMetric)
{
    return ToolPtr(new qvEndMill(10, Holder(), 40, 25, Arbor(), units));
}

// The header and tool lines of an operation with the end mill of EndMill().
const char* const kEndMillOperationHead = "\n"
                                          "QV_OP_START\n"
                                          "QV_OP_NUMBER 7\n"
                                          "QV_OP_COMMENT \"rough\"\n"
                                          "QV_TOOL_ID T1\n"
                                          "QV_TOOL_NUMBER 3\n"
                                          "QV_TOOL_COMMENT \"flat end\"\n"
                                          "QV_TOOL_HLD_DEF 12.000000 0.000000 46.000000 "
                                          "0.000000 50.000000 30.000000\n"
                                          "QV_TOOL_ARB_DEF 6.000000 0.000000 8.000000 10.000000\n"
                                          "QV_TOOL_DEF_APT 10 25 40 0.0 0.0 0.0 0.0 \n"
                                          "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\n"
                                          // holder 30 + shoulder 40 + arbor 10
                                          "QV_TOOL_LEN_COMPENSATION 80\n";

// The axis names stay empty on purpose of the writers' check: that does no harm while the
// operation has no moves, but a case that appends moves must name as many axes as the move type
// has, or the first move is refused.
template <class T> typename qvCLOutput<T>::Operation MakeOperation(const ToolPtr& tool)
{
    typename qvCLOutput<T>::Operation op;
    op.number = 7;
    op.comment = "rough";
    op.tool = tool;
    op.toolId = "T1";
    op.toolComment = "flat end";
    op.toolNumber = 3;
    op.toolChordalTolerance = 0.01;
    // The pool hands out cells of one size, so the size is asked of the list type for the same T.
    // A pool sized for another move type would not match the nodes.
    op.postedMoves = qvAutoPointer<misc::qvMemoryPoolList<T>>(
        new misc::qvMemoryPoolList<T>(qvAutoPointer<misc::qvMemoryPool>(
            new misc::qvMemoryPool(misc::qvMemoryPoolList<T>::GetNodeSize(), 1 << 16))));
    op.precision = 3;
    return op;
}

// Machine position and tool tip are separate arguments because the writers differ in which they
// use: QV_MACHMOVE takes the machine position, QV_5AXMOVE and QV_RELMOVE take the tip. Giving the
// two different values shows which one was written.
post::qvPosted5axMove FiveAxisMove(const P& machine, const P& tip, const P& axis, double a,
                                   double b, double feed, bool rapid)
{
    post::qvPosted5axMove move(machine, tip, axis, a, b, 0, feed, rapid,
                               post::qvPostedMove::CONTOUR);
    return move;
}

// The file a writer made; empty when none was made.
template <class Call> std::string WrittenBy(const Call& call, bool* exists = nullptr)
{
    // The file is read while the folder is still in scope. A call that expects an exception has to
    // catch it itself; otherwise the text is never read.
    qvtest::TempFolder folder;
    const std::string path = folder.File("out.cl");
    call(path);
    // Whether the file can be opened is kept apart from its content, since an empty string alone
    // would not tell a missing file from an empty one.
    const bool made = std::ifstream(path).good();
    if (exists != nullptr)
        *exists = made;
    return made ? qvtest::ReadFileBytes(path) : std::string();
}

std::vector<std::string> Lines(const std::string& text)
{
    return qvtest::SplitLines(text);
}

// ------------------------------------------------------------ files and moves

TEST(CLOutput, FiveAxisMovesAreWrittenAfterTheOperationHeader)
{
    Output5::Operation op = MakeOperation<post::qvPosted5axMove>(EndMill());
    op.axisNames = kFiveAxes;
    // The machine position (9, 9, 9) must not turn up in the text, as these lines carry the tip
    // and the tool axis.
    op.postedMoves->Append(FiveAxisMove(P(9, 9, 9), P(1, 2, 3), P(0, 0, 1), 0, 0, 0, true));
    // The third coordinate, 3.0005, needs more than three decimals and is written as 3.001. The
    // feed is not bound by the precision: 1500.5 keeps one decimal and 0 has none. BLK counts the
    // moves from 0.
    op.postedMoves->Append(
        FiveAxisMove(P(9, 9, 9), P(1.25, -2, 3.0005), P(0.6, 0, 0.8), 0, 0, 1500.5, false));
    const std::string text =
        WrittenBy([&](const std::string& path) { Output5::Write5axmove(path, {op}); });
    EXPECT_EQ(text, std::string("QV_UNITS_METRIC 1\n") + kEndMillOperationHead +
                        "QV_5AXMOVE RAPID X1.000 Y2.000 Z3.000 I0.000 J0.000 K1.000 F0 BLK0\n"
                        "QV_5AXMOVE FEED X1.250 Y-2.000 Z3.001 I0.600 J0.000 K0.800 F1500.5 BLK1\n"
                        "QV_OP_END\n");
}

TEST(CLOutput, MachineAndRelativeMovesNameTheirAxes)
{
    struct Case
    {
        const char* name;
        // The returned path only satisfies the function type; the loop below ignores it and reads
        // the file instead.
        std::function<std::string(const std::string&)> write;
        std::string line;
    };
    // Tip and machine position differ in each coordinate, so the expected lines show which of them
    // a writer took.
    const P machine(100, 200, -50), tip(1, 2, 3), axis(0, 0, 1);
    const auto five = [&](unsigned short precision)
    {
        Output5::Operation op = MakeOperation<post::qvPosted5axMove>(EndMill());
        // The fifth axis is called C although the move's fifth value is its b angle: the letters
        // come from this list, by position, and not from the move. So -30 is written as C-30.
        op.axisNames = {"X", "Y", "Z", "A", "C"};
        op.precision = precision;
        post::qvPosted5axMove move = FiveAxisMove(machine, tip, axis, 45, -30, 500, false);
        // Only the QV_MACHMOVE lines show the time; the relative move below is built from the same
        // data and has no TIME.
        move.SetTime(2.5);
        op.postedMoves->Append(move);
        return op;
    };
    const Case cases[] = {
        {"five-axis machine move",
         [&](const std::string& path)
         {
             Output5::WriteMachmove(path, {five(3)});
             return path;
         },
         "QV_MACHMOVE FEED X100.000 Y200.000 Z-50.000 A45.000 C-30.000 F500 TIME2.500 BLK0"},
        {"precision 0 gives six decimals",
         [&](const std::string& path)
         {
             // The time follows the precision too, so 2.5 becomes 2.500000, while the feed stays
             // 500.
             Output5::WriteMachmove(path, {five(0)});
             return path;
         },
         "QV_MACHMOVE FEED X100.000000 Y200.000000 Z-50.000000 A45.000000 C-30.000000 F500 "
         "TIME2.500000 BLK0"},
        {"five-axis relative move",
         [&](const std::string& path)
         {
             // The tip replaces the machine position, but the rotary values 45 and -30 are the
             // same as in the machine move.
             Output5::WriteRealmove(path, {five(2)});
             return path;
         },
         "QV_RELMOVE FEED X1.00 Y2.00 Z3.00 A45.00 C-30.00 F500 BLK0"},
        {"three-axis machine move",
         [&](const std::string& path)
         {
             Output3::Operation op = MakeOperation<post::qvPosted3axMove>(EndMill());
             op.axisNames = {"X", "Y", "Z"};
             // A three-axis move has no rotary values to pass. It also shows that a rapid move
             // keeps its feed in the text: RAPID and F12.5 stand on the same line.
             op.postedMoves->Append(machine, tip, axis, 12.5, true, post::qvPostedMove::CONTOUR);
             Output3::WriteMachmove(path, {op});
             return path;
         },
         "QV_MACHMOVE RAPID X100.000 Y200.000 Z-50.000 F12.5 TIME0.000 BLK0"},
        {"four-axis relative move",
         [&](const std::string& path)
         {
             Output4::Operation op = MakeOperation<post::qvPosted4axMove>(EndMill());
             op.axisNames = {"X", "Y", "Z", "B"};
             // The single rotary value, 90, goes under the fourth name, here B.
             op.postedMoves->Append(machine, tip, axis, 90.0, 100.0, false,
                                    post::qvPostedMove::CONTOUR);
             Output4::WriteRealmove(path, {op});
             return path;
         },
         "QV_RELMOVE FEED X1.000 Y2.000 Z3.000 B90.000 F100 BLK0"},
        {"six-axis machine move",
         [&](const std::string& path)
         {
             Output6::Operation op = MakeOperation<post::qvPosted6axMove>(EndMill());
             op.axisNames = {"X", "Y", "Z", "A", "B", "C"};
             op.postedMoves->Append(machine, tip, axis, 1.0, 2.0, 3.0, 0, 100.0, false,
                                    post::qvPostedMove::CONTOUR);
             Output6::WriteMachmove(path, {op});
             return path;
         },
         "QV_MACHMOVE FEED X100.000 Y200.000 Z-50.000 A1.000 B2.000 C3.000 F100 TIME0.000 BLK0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines =
            Lines(WrittenBy([&](const std::string& path) { c.write(path); }));
        // Guards the index below: with fewer than two lines, size() - 2 would wrap around to a
        // huge number.
        ASSERT_GE(lines.size(), 3u);
        // Each operation has one move, so its line stands directly before the closing QV_OP_END.
        EXPECT_EQ(lines[lines.size() - 2], c.line);
        EXPECT_EQ(lines.back(), "QV_OP_END");
    }
}

TEST(CLOutput, ToolPathMovesAreTakenInPathOrder)
{
    // This operation type carries a tool path instead of a list of posted moves, and is passed by
    // pointer. MakeOperation builds the other type, so the same header values are repeated here by
    // hand to match the expected head.
    qvAutoPointer<Output5::OperationGeneric> op(new Output5::OperationGeneric());
    op->number = 7;
    op->comment = "rough";
    op->tool = EndMill();
    op->toolId = "T1";
    op->toolComment = "flat end";
    op->toolNumber = 3;
    op->toolChordalTolerance = 0.01;
    op->toolPath = qvAutoPointer<qvToolPath>(new qvToolPath(kMetric));
    op->precision = 2;
    // The tool path supplies position and axis directly, so no axis names are needed. The block
    // numbers 0 and 1 in the text follow the order of the two PushBack calls.
    op->toolPath->PushBack(qvMovePointer(
        new qv3axMove(qvTPoint3d<double>(1, 2, 3), qvTPoint3d<double>(0, 0, 1), 0, true, 0, 0)));
    op->toolPath->PushBack(qvMovePointer(new qv3axMove(
        qvTPoint3d<double>(4, 5, 6), qvTPoint3d<double>(0, 0.6, 0.8), 250, false, 0, 0)));
    const std::string text =
        WrittenBy([&](const std::string& path) { Output5::Write5axmove(path, {op}); });
    EXPECT_EQ(text, std::string("QV_UNITS_METRIC 1\n") + kEndMillOperationHead +
                        "QV_5AXMOVE RAPID X1.00 Y2.00 Z3.00 I0.00 J0.00 K1.00 F0 BLK0\n"
                        "QV_5AXMOVE FEED X4.00 Y5.00 Z6.00 I0.00 J0.60 K0.80 F250 BLK1\n"
                        "QV_OP_END\n");
}

TEST(CLOutput, UnitsComeFromTheFirstOperationsTool)
{
    for (const Units units : {kMetric, kInch})
    {
        SCOPED_TRACE(units);
        Output5::Operation first = MakeOperation<post::qvPosted5axMove>(EndMill(units));
        // The second tool is metric in both rounds. In the inch round the two tools disagree, and
        // the flag must still be 0, as the first one decides.
        Output5::Operation second = MakeOperation<post::qvPosted5axMove>(EndMill(kMetric));
        const std::vector<std::string> lines = Lines(WrittenBy(
            [&](const std::string& path) {
                Output5::WriteMachmove(path, {first, second});
            }));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], units == kMetric ? "QV_UNITS_METRIC 1" : "QV_UNITS_METRIC 0");
        // An operation without moves still gets its start and end lines, so two of each are
        // expected even though nothing was appended.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "QV_OP_START"), 2);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "QV_OP_END"), 2);
    }
}

TEST(CLOutput, AnEmptyListMakesNoFile)
{
    // Starts as true so that the first check can pass only if WrittenBy has really set it.
    bool exists = true;
    // Write5axmove accepts two kinds of list, so the empty list has to be spelled out with its
    // type; a bare {} would not say which one is meant. The other two writers are called with {}.
    WrittenBy([](const std::string& path)
              { Output5::Write5axmove(path, std::vector<Output5::Operation>()); },
              &exists);
    EXPECT_FALSE(exists);
    WrittenBy([](const std::string& path) { Output5::WriteMachmove(path, {}); }, &exists);
    EXPECT_FALSE(exists);
    WrittenBy([](const std::string& path) { Output5::WriteRealmove(path, {}); }, &exists);
    EXPECT_FALSE(exists);
    WrittenBy(
        [](const std::string& path)
        { Output5::Write5axmove(path, std::vector<qvAutoPointer<Output5::OperationGeneric>>()); },
        &exists);
    EXPECT_FALSE(exists);
}

TEST(CLOutput, AMoveOfAnotherAxisCountIsRefusedBeforeItIsWritten)
{
    typedef std::function<void(const std::string&, const std::vector<Output5::Operation>&)> Writer;
    // The overloaded Write5axmove needs a lambda to pick the version for this operation type. The
    // other two convert from their plain function addresses.
    const std::vector<std::pair<const char*, Writer>> writers = {
        {"5axmove", [](const std::string& p, const std::vector<Output5::Operation>& o)
         { Output5::Write5axmove(p, o); }},
        {"machmove", &Output5::WriteMachmove},
        {"relmove", &Output5::WriteRealmove}};
    // Four names and no names at all are both wrong for a five-axis move. The count matters to
    // Write5axmove as well, although its lines do not show the names.
    for (const auto& writer : writers)
        for (const std::vector<std::string>& names :
             {std::vector<std::string>{"X", "Y", "Z", "A"}, std::vector<std::string>()})
        {
            SCOPED_TRACE(std::string(writer.first) + " with " + std::to_string(names.size()));
            Output5::Operation op = MakeOperation<post::qvPosted5axMove>(EndMill());
            op.axisNames = names;
            op.postedMoves->Append(FiveAxisMove(P(0, 0, 0), P(1, 2, 3), P(0, 0, 1), 0, 0, 0, true));
            const std::string text = WrittenBy(
                [&](const std::string& path)
                {
                    // The exception is caught inside the call, so WrittenBy goes on to read what
                    // reached the file.
                    ExpectError<qvVeskanWriterException>([&] { writer.second(path, {op}); }, 2156,
                                                         "Invalid number of axes");
                });
            // What was written before the move stays.
            EXPECT_EQ(text, std::string("QV_UNITS_METRIC 1\n") + kEndMillOperationHead);
        }
}

TEST(CLOutput, MissingPartsOfAnOperationAreNullAccesses)
{
    const std::string nullText = "Accessing QV_NULL pointer";
    Output5::Operation noTool = MakeOperation<post::qvPosted5axMove>(ToolPtr());
    Output5::Operation noMoves = MakeOperation<post::qvPosted5axMove>(EndMill());
    // A null list is an error, unlike an empty one, which gives an operation without moves.
    noMoves.postedMoves = qvAutoPointer<misc::qvMemoryPoolList<post::qvPosted5axMove>>();
    qvAutoPointer<Output5::OperationGeneric> noPath(new Output5::OperationGeneric());
    // The tool is set so that the missing tool path is what causes the null access.
    noPath->tool = EndMill();
    WrittenBy(
        [&](const std::string& path)
        {
            ExpectError<misc::qvException>([&] { Output5::WriteMachmove(path, {noTool}); }, 0,
                                           nullText);
            ExpectError<misc::qvException>([&] { Output5::WriteMachmove(path, {noMoves}); }, 0,
                                           nullText);
            ExpectError<misc::qvException>([&] { Output5::Write5axmove(path, {noPath}); }, 0,
                                           nullText);
        });
}

// ------------------------------------------------------------ tool lines

// The tool lines an operation of this tool writes, between comment and end.
std::string ToolLines(const ToolPtr& tool)
{
    // No moves are appended, so what stands between the comment line and QV_OP_END is exactly the
    // tool's lines.
    Output5::Operation op = MakeOperation<post::qvPosted5axMove>(tool);
    const std::string text =
        WrittenBy([&](const std::string& path) { Output5::WriteMachmove(path, {op}); });
    const std::string head = "QV_OP_COMMENT \"rough\"\n";
    const size_t start = text.find(head);
    // The ASSERT macros of gtest need a function returning void, so checks in this helper can only
    // record a failure and go on.
    EXPECT_NE(start, std::string::npos);
    const std::string tail = "QV_OP_END\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Cuts off everything up to the end of the comment line and the closing line; the length is
    // the whole text less the start, the head and the tail.
    return text.substr(start + head.size(), text.size() - start - head.size() - tail.size());
}

// The APT lines of the typed tools, in their order: D, L, S, then R, P, T, K.
const std::vector<const char*> kAptLines = {
    "QV_TOOL_DEF_APT 6 15 20 0.0 118 0.0 0.0 ",  // CtrDrill
    "QV_TOOL_DEF_APT 10 20 40 0.0 90 0.0 0.0 ",  // SpotDrill
    "QV_TOOL_DEF_APT 10 20 40 0.0 118 0.0 0.0 ", // Drill
    "QV_TOOL_DEF_APT 10 20 40 0.3 118 0.0 0.0 ", // TapRH
    "QV_TOOL_DEF_APT 10 20 40 0.4 118 0.0 0.0 ", // TapLH
    "QV_TOOL_DEF_APT 12 30 40 0.0 0.0 0.0 0.0 ", // Reamer
    "QV_TOOL_DEF_APT 10 20 40 0.1 0.0 10 0.0 ",  // BoreBar
    "QV_TOOL_DEF_APT 10 20 40 0.0 0.0 0.0 0.0 ", // CntrBore
    "QV_TOOL_DEF_APT 10 20 40 0.5 90 0.0 0.0 ",  // CSink
    "QV_TOOL_DEF_APT 10 25 40 0.0 0.0 0.0 0.0 ", // EndMill
    "QV_TOOL_DEF_APT 10 20 40 5 0.0 0.0 0.0 ",   // SpherMill
    "QV_TOOL_DEF_APT 2 20 25 0 0.0 45 0.0 ",     // ChamferMill
    "QV_TOOL_DEF_APT 10 20 40 1 0.0 45 0.0 ",    // FaceMill
    nullptr,                                     // SlotMill: its shoulder length is its own
    "QV_TOOL_DEF_APT 10 20 40 1.5 0.0 0.0 0.0 ", // RadMill
    "QV_TOOL_DEF_APT 20 6 40 1 0.0 45 0.0 ",     // DoveMill
    "QV_TOOL_DEF_APT 10 20 40 1 0.0 8 0.0 ",     // TaperMill
    "QV_TOOL_DEF_APT 10 10 40 5 0.0 0.0 0.0 ",   // LolMill
    "QV_TOOL_DEF_APT 10 20 40 2 0.0 0.0 0.0 ",   // BullMill
    "QV_TOOL_DEF_APT 20 18 30 0.1 0.0 0.0 0.0 ", // BarrelMill
    "QV_TOOL_DEF_APT 10 20 40 0 0.0 0.0 0.0 ",   // ConvexTipMill
};

// Tools and expected APT lines are paired by index alone, so the table must keep the order of
// TypedTools(). A tool added there needs its line at the same place here.
TEST(CLOutputTools, TypedToolsWriteHolderArborAptAndTail)
{
    const std::vector<writer_tools::NamedTool> tools = writer_tools::TypedTools();
    ASSERT_EQ(tools.size(), kAptLines.size());
    for (size_t i = 0; i < tools.size(); ++i)
    {
        SCOPED_TRACE(tools[i].name);
        const ToolPtr tool(tools[i].make());
        // Used for the entry that is null in the table. The shoulder length is asked of the tool
        // itself, and %g prints it without trailing zeros, like the other numbers of that line.
        char apt[128];
        std::snprintf(apt, sizeof(apt), "QV_TOOL_DEF_APT 10 20 %g 2 0.0 0.0 0.0 ",
                      tool->GetShoulderLength());
        char length[64];
        // The fixed 30 is the holder's height; the shoulder and arbor part differs by tool. For
        // the end mill it is 40 + 10, which gives 80.
        std::snprintf(length, sizeof(length), "QV_TOOL_LEN_COMPENSATION %g",
                      30 + tool->GetShoulderAndArborHeight());
        // Comparing lists of lines also fixes the order: holder and arbor come before the APT
        // line, tolerance and length after it. Each profile pair is a diameter and a height.
        EXPECT_EQ(Lines(ToolLines(tool)),
                  (std::vector<std::string>{
                      "QV_TOOL_ID T1", "QV_TOOL_NUMBER 3", "QV_TOOL_COMMENT \"flat end\"",
                      "QV_TOOL_HLD_DEF 12.000000 0.000000 46.000000 0.000000 50.000000 30.000000",
                      "QV_TOOL_ARB_DEF 6.000000 0.000000 8.000000 10.000000",
                      kAptLines[i] != nullptr ? kAptLines[i] : apt,
                      "QV_TOOL_PROFILE_CHORDAL_TOL 0.01", length}));
    }
}

using writer_tools::ArcProfile;

TEST(CLOutputTools, GenericToolPartsGiveDiametersAndJunctionsOnce)
{
    qvToolShaft::PartList parts;
    // The two parts are added in the order in which they must be written, first the cutting one,
    // then the shaft above it, which starts where the other ends, at height 20.
    parts.push_back(qvAutoPointer<qvToolPartDefinition<double>>(new qvCuttingPartDefinition<double>(
        qvRevolvedSolidDefinition<double>(ArcProfile(), kMetric))));
    parts.push_back(
        qvAutoPointer<qvToolPartDefinition<double>>(new qvNonCuttingPartDefinition<double>(
            qvRevolvedSolidDefinition<double>(Profile({{7, 20}, {7, 25}, {7, 30}}), kMetric))));
    const ToolPtr tool(new qvGenericRevolvedTool(Holder(), Arbor(), parts, kMetric));
    char length[64];
    std::snprintf(length, sizeof(length), "QV_TOOL_LEN_COMPENSATION %g\n",
                  30 + tool->GetShoulderAndArborHeight());
    // Radii are written as diameters, heights as they are: the shaft's (7, 20) becomes 14 and 20.
    // Between the two points of an arc stands its middle point. The arc runs around (5, 2) with
    // radius 2, so the middle is at radius 5 + 1.414214 and height 2 - 1.414214, written as
    // 12.828427 and 0.585786. Unlike for typed tools, the part lines come before holder and arbor.
    EXPECT_EQ(ToolLines(tool),
              std::string("QV_TOOL_ID T1\nQV_TOOL_NUMBER 3\nQV_TOOL_COMMENT \"flat end\"\n"
                          // the line's end point is the arc's start: written once
                          "QV_TOOL_CUT_PART_DEF 0.000000 0.000000 10.000000 0.000000QV_POINT\n"
                          "QV_ARC 12.828427 0.585786\n"
                          "QV_POINT 14.000000 2.000000\n"
                          " 14.000000 20.000000\n"
                          "QV_TOOL_NON_CUT_PART_DEF 14.000000 20.000000 14.000000 25.000000 "
                          "14.000000 30.000000\n"
                          "QV_TOOL_HLD_DEF 12.000000 0.000000 46.000000 0.000000 50.000000 "
                          "30.000000\n"
                          "QV_TOOL_ARB_DEF 6.000000 0.000000 8.000000 10.000000\n"
                          "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\n") +
                  length);
}

// The base level comes out as "Z=" on the line that opens the part, and the vector on the line
// after it. All contours of one set share both.
qvExtrudedSolidDefinition<double> Extruded(const std::vector<qv2dPolyLine<double>>& contours,
                                           double z, const qv3dPoint<double>& vector)
{
    qvExtrudedContourSet<double> set;
    set.m_contours = contours;
    set.m_baseLevel = z;
    return qvExtrudedSolidDefinition<double>(set, vector, kMetric);
}

TEST(CLOutputTools, LatheToolsWriteTheirSolids)
{
    // The insert's contour closes by repeating its first point, and that point is written again at
    // the end of its line.
    const qvExtrudedSolidDefinition<double> insert =
        Extruded({Profile({{0, 0}, {4, 0}, {4, 3}, {0, 0}})}, 12, qv3dPoint<double>(0, 0, 1));
    // Two contours in one set show the separator: #ENDCONTOUR stands between them, and the second
    // goes on without a new QV_CONTOUR.
    const qvExtrudedSolidDefinition<double> holder =
        Extruded({Profile({{0, 3}, {4, 3}, {4, 40}}), Profile({{1, 5}, {2, 5}})}, 0,
                 qv3dPoint<double>(0, 0, -2.5));
    // A lathe tool is built without an arbor, so no arbor line is expected.
    const ToolPtr tool(new qvLatheTool(qvCuttingPartDefinition<double>(insert),
                                       qvHolderDefinition<double>(holder), kMetric));
    char length[64];
    std::snprintf(length, sizeof(length), "QV_TOOL_LEN_COMPENSATION %g\n",
                  tool->GetHolder().GetHeight() + tool->GetShoulderAndArborHeight());
    // Contour points are written as they are and not doubled like the profiles of turning tools:
    // an x of 4 stays 4.000000.
    EXPECT_EQ(ToolLines(tool), std::string("QV_TOOL_ID T1\nQV_TOOL_NUMBER 3\n"
                                           "QV_TOOL_COMMENT \"flat end\"\n"
                                           "QV_LATHE_TOOL_CUT_PART_DEF Z=12\n"
                                           "QV_EXTRUSION_VECTOR X=0 Y=0 Z=1\n"
                                           "QV_CONTOUR 0.000000 0.000000 4.000000 0.000000 "
                                           "4.000000 3.000000 0.000000 0.000000\n"
                                           "QV_LATHE_TOOL_HOLDER_PART_DEF Z=0\n"
                                           "QV_EXTRUSION_VECTOR X=0 Y=0 Z=-2.5\n"
                                           "QV_CONTOUR 0.000000 3.000000 4.000000 3.000000 "
                                           "4.000000 40.000000\n"
                                           "#ENDCONTOUR\n"
                                           " 1.000000 5.000000 2.000000 5.000000\n"
                                           "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\n") +
                                   length);
}

TEST(CLOutputTools, MeshesAreWrittenAsClampedAsciiStl)
{
    typedef qvTMesh<double> Mesh;
    // The coordinates are chosen around the range of a float, which ends near 3.4e38. 1e39 lies
    // outside and is held at 3e+38, with the sign kept for -1e39; 1e-38 is so small that it is
    // written as 0. Ordinary values such as 0.25 pass unchanged.
    qvAutoPointer<Mesh::PointList> points(new Mesh::PointList{qvTPoint3d<double>(-1e39, 0.25, 0),
                                                              qvTPoint3d<double>(1e39, 1e-38, 0),
                                                              qvTPoint3d<double>(0, 2, -3.5)});
    qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList{
        qvMeshTriangle<qvTPoint3d<double>>(0, 1, 2, qvTPoint3d<double>(0, -1, 0))});
    // The same mesh serves as insert and holder, so the same block of text is expected twice, each
    // time under its own keyword.
    const qvMeshSolidDefinition<double> mesh(Mesh(points, triangles, kMetric));
    const ToolPtr tool(new qvLatheTool(qvCuttingPartDefinition<double>(mesh),
                                       qvHolderDefinition<double>(mesh), kMetric));
    const std::string stl = "solid ascii\n"
                            "  facet normal 0 -1 0\n"
                            "    outer loop\n"
                            "      vertex -3e+38 0.25 0\n"
                            "      vertex 3e+38 0 0\n"
                            "      vertex 0 2 -3.5\n"
                            "    endloop\n"
                            "  endfacet\n"
                            "endsolid\n";
    const std::string lines = ToolLines(tool);
    // Searches for a part of the text instead of comparing all of it: the lines before the solids
    // and the length compensation after the tolerance are not the subject here.
    EXPECT_NE(lines.find("QV_LATHE_TOOL_CUT_PART_DEF\n#MESH\n" + stl +
                         "QV_LATHE_TOOL_HOLDER_PART_DEF\n#MESH\n" + stl +
                         "QV_TOOL_PROFILE_CHORDAL_TOL 0.01\n"),
              std::string::npos)
        << lines;
}

TEST(CLOutputTools, WireToolsAreNotWritten)
{
    // A wire tool is refused with an exception instead of being written without tool lines. The
    // operation is otherwise complete, so the tool's kind is the sole cause. The expected message
    // contains the signature of the visiting method and changes with it.
    Output5::Operation op =
        MakeOperation<post::qvPosted5axMove>(ToolPtr(new qvWireTool(1, 10, kMetric)));
    WrittenBy(
        [&](const std::string& path)
        {
            ExpectError<misc::qvException>(
                [&] { Output5::WriteMachmove(path, {op}); }, 0,
                "not implemented yet: qvCLToolPrinter::Visit( const cadcam::qvWireTool& visitor )");
        });
}

// ------------------------------------------------------------ read back

qvVeskOperationBuilder::OperationList ReadBack(const std::string& path)
{
    qvAutoPointer<qvVeskOperationBuilder::OperationList> list(
        new qvVeskOperationBuilder::OperationList());
    // Starts as inches so that the metric result below proves the reader has set it from the
    // QV_UNITS_METRIC line. For the same reason this helper fits metric files only.
    Units units = kInch;
    qvVeskOperationBuilder::GetOperationsFromCLFile(
        list, units, path, std::string(QV_MACHINES_DIR) + "/mill3x.xml",
        qvTPoint3d<double>(0, 0, 0), post::qvLTXParam::NO_LIMITS, 0.01, std::string());
    EXPECT_EQ(units, kMetric);
    // Returns a copy, so the caller does not depend on the list made here.
    return *list;
}

TEST(CLOutputReadBack, MachineMovesComeBackAsWritten)
{
    Output3::Operation op = MakeOperation<post::qvPosted3axMove>(EndMill());
    // The names are compared with what the reader reports, which ties the letters in the text to
    // the three axes of the machine.
    op.axisNames = {"X", "Y", "Z"};
    // The test values have at most four decimals, so at this precision none of them is rounded in
    // the text.
    op.precision = 4;
    const P axis(0, 0, 1);
    struct Written
    {
        P machine;
        double feed;
        bool rapid;
    };
    const std::vector<Written> moves = {{P(10, 20, -30), 0, true},
                                        {P(15.1234, 20, -30.5), 800, false},
                                        {P(15.1234, 44.4444, -31), 800, false}};
    // Tip and machine position are the same point here; QV_MACHMOVE writes the machine position,
    // and that is what is compared.
    for (const Written& w : moves)
        op.postedMoves->Append(w.machine, w.machine, axis, w.feed, w.rapid,
                               post::qvPostedMove::CONTOUR);
    qvtest::TempFolder folder;
    const std::string path = folder.File("back.cl");
    Output3::WriteMachmove(path, {op});
    const qvVeskOperationBuilder::OperationList ops = ReadBack(path);
    ASSERT_EQ(ops.size(), 1u);
    const qvVeskanCADCAMInputOperation& read = ops.front();
    EXPECT_EQ(read.GetNumber(), 7);
    EXPECT_EQ(read.GetAxisNames(), op.axisNames);
    std::vector<const qvEnrichedPostedMove*> back;
    for (const qvEnrichedPostedMove& move : *read.GetEnrichedPostedTP())
        back.push_back(&move);
    // Ends the case if a move was lost or added, since the loop below indexes both lists together.
    ASSERT_EQ(back.size(), moves.size());
    for (size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Four decimals written, floats read.
        EXPECT_NEAR(back[i]->GetAxisValue(0), moves[i].machine.x, 1e-4);
        EXPECT_NEAR(back[i]->GetAxisValue(1), moves[i].machine.y, 1e-4);
        EXPECT_NEAR(back[i]->GetAxisValue(2), moves[i].machine.z, 1e-4);
        EXPECT_EQ(back[i]->GetRapid(), moves[i].rapid);
        // The feeds 0 and 800 are whole numbers that a float holds exactly, so they can be
        // compared without a tolerance.
        EXPECT_EQ(back[i]->GetFeedRate(), static_cast<float>(moves[i].feed));
    }
    ASSERT_EQ(read.GetTools().size(), 1u);
    const qvEnrichedTool& tool = read.GetTools().front();
    EXPECT_EQ(tool.GetNumber(), 3);
    EXPECT_EQ(tool.GetProfileTolerance(), 0.01);
    ASSERT_FALSE(tool.GetTool().IsNull());
    const qvTool& body = *tool.GetTool();
    // The exact class has to be confirmed before the cast below, which does no check of its own.
    ASSERT_EQ(typeid(body), typeid(qvEndMill));
    EXPECT_EQ(static_cast<const qvEndMill&>(body).GetDiameter(), 10);
    EXPECT_EQ(body.GetFluteLength(), 25);
    EXPECT_EQ(body.GetShoulderLength(), 40);
}

// The tool classes the APT line can give back, with their values.
TEST(CLOutputReadBack, ToolsOfTheAptLineComeBackAsTheirClass)
{
    // The APT line holds numbers and no class name, so the reader has to choose the class from
    // them. With diameter 10, a corner radius of 2 means a bull mill and 5, half the diameter, a
    // spherical mill; a tip angle of 118 gives a drill and a taper angle of 8 a taper mill. With
    // all three at zero it is an end mill.
    struct Case
    {
        const char* name;
        ToolPtr tool;
        // A reference, because type_info objects cannot be copied; those that typeid yields live
        // until the program ends.
        const std::type_info& read;
        double cornerRadius;
    };
    const Case cases[] = {
        {"end mill", EndMill(), typeid(qvEndMill), 0},
        {"bull mill", ToolPtr(new qvBullMill(10, Holder(), 40, 20, Arbor(), 2, kMetric)),
         typeid(qvBullMill), 2},
        {"spherical mill", ToolPtr(new qvSpherMill(10, Holder(), 40, 20, Arbor(), kMetric)),
         typeid(qvSpherMill), 5},
        {"drill", ToolPtr(new qvDrill(10, Holder(), 40, 20, Arbor(), 118, kMetric)),
         typeid(qvDrill), 0},
        {"taper mill", ToolPtr(new qvTaperMill(10, Holder(), 40, 20, Arbor(), 1, 8, 1, kMetric)),
         typeid(qvTaperMill), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Output3::Operation op = MakeOperation<post::qvPosted3axMove>(c.tool);
        op.axisNames = {"X", "Y", "Z"};
        op.postedMoves->Append(P(1, 2, -3), P(1, 2, -3), P(0, 0, 1), 100, false,
                               post::qvPostedMove::CONTOUR);
        qvtest::TempFolder folder;
        const std::string path = folder.File("tool.cl");
        Output3::WriteMachmove(path, {op});
        const qvVeskOperationBuilder::OperationList ops = ReadBack(path);
        ASSERT_EQ(ops.size(), 1u);
        ASSERT_EQ(ops.front().GetTools().size(), 1u);
        const qvTool& body = *ops.front().GetTools().front().GetTool();
        ASSERT_EQ(typeid(body), c.read);
        const qvTypedRevolvedTool& typed = static_cast<const qvTypedRevolvedTool&>(body);
        // The original tool serves as the expected value, so a case needs no second set of
        // dimensions.
        const qvTypedRevolvedTool& written = static_cast<const qvTypedRevolvedTool&>(*c.tool);
        EXPECT_EQ(typed.GetDiameter(), written.GetDiameter());
        EXPECT_EQ(typed.GetFluteLength(), written.GetFluteLength());
        EXPECT_EQ(typed.GetShoulderLength(), written.GetShoulderLength());
        // The corner radius is asked of the class that was read, so the cast is made only under
        // the matching type.
        if (c.read == typeid(qvBullMill))
        {
            EXPECT_EQ(static_cast<const qvBullMill&>(body).GetCornerRadius(), c.cornerRadius);
        }
        if (c.read == typeid(qvTaperMill))
        {
            EXPECT_EQ(static_cast<const qvTaperMill&>(body).GetCornerRadius(), c.cornerRadius);
            EXPECT_EQ(static_cast<const qvTaperMill&>(body).GetTaperAngle(), 8);
        }
        if (c.read == typeid(qvDrill))
        {
            EXPECT_EQ(static_cast<const qvDrill&>(body).GetTipAngle(), 118);
        }
    }
}

// Part lines are read as diameters: a written profile comes back at its size.
TEST(CLOutputReadBack, GenericToolProfilesComeBackAtTheirSize)
{
    // One part with radius 5 is enough to show a wrong factor: it is written as diameter 10 and
    // must be read as 5 again, not as 10 or 2.5.
    qvToolShaft::PartList parts;
    parts.push_back(qvAutoPointer<qvToolPartDefinition<double>>(new qvCuttingPartDefinition<double>(
        qvRevolvedSolidDefinition<double>(Profile({{0, 0}, {5, 0}, {5, 20}}), kMetric))));
    const ToolPtr tool(new qvGenericRevolvedTool(Holder(), Arbor(), parts, kMetric));
    Output3::Operation op = MakeOperation<post::qvPosted3axMove>(tool);
    op.axisNames = {"X", "Y", "Z"};
    op.postedMoves->Append(P(1, 2, -3), P(1, 2, -3), P(0, 0, 1), 100, false,
                           post::qvPostedMove::CONTOUR);
    qvtest::TempFolder folder;
    const std::string path = folder.File("generic.cl");
    Output3::WriteMachmove(path, {op});
    const qvVeskOperationBuilder::OperationList ops = ReadBack(path);
    ASSERT_EQ(ops.size(), 1u);
    const qvTool& body = *ops.front().GetTools().front().GetTool();
    // The part line must lead back to a generic tool, not to one of the typed classes; the cast on
    // the next line relies on it.
    ASSERT_EQ(typeid(body), typeid(qvGenericRevolvedTool));
    const qvToolShaft::PartList& read = *static_cast<const qvGenericRevolvedTool&>(body).GetShaft();
    ASSERT_EQ(read.size(), 1u);
    const qv2dPolyLine<double> profile =
        CastToRevolvedSolid(*read.front()->GetSolidDefinition()).GetPolyLine();
    std::vector<std::pair<double, double>> points;
    for (const auto& p : profile.GetPoints())
        points.emplace_back(p->GetX(), p->GetY());
    // Exact comparison works because these whole numbers survive both the six decimals and the
    // halving of the diameters.
    EXPECT_EQ(points, (std::vector<std::pair<double, double>>{{0, 0}, {5, 0}, {5, 20}}));
    const qv2dPolyLine<double> holder =
        CastToRevolvedSolid(*body.GetHolder().GetSolidDefinition()).GetPolyLine();
    EXPECT_EQ(holder.GetPointCount(), 3u);
    // The holder takes the same way: its largest radius, 25, stands in the file as 50.
    EXPECT_EQ(holder.GetPoints().back()->GetX(), 25);
}

// Tool-tip moves need the reader's QV_5AXMOVE; on the three-axis machine the
// posted axes move as the tip does.
TEST(CLOutputReadBack, FiveAxisMovesComeBackAsMachineMovesOfTheSameSteps)
{
    Output5::Operation op = MakeOperation<post::qvPosted5axMove>(EndMill());
    op.axisNames = kFiveAxes;
    op.precision = 4;
    // The first tip is the reference for the others. The second step changes X alone by 2.5; the
    // third then changes Y by 7.25 and Z by -2, so swapped axes or signs would show.
    const std::vector<P> tips = {P(10, 20, 5), P(12.5, 20, 5), P(12.5, 27.25, 3)};
    for (const P& tip : tips)
        op.postedMoves->Append(FiveAxisMove(tip, tip, P(0, 0, 1), 0, 0, 500, false));
    qvtest::TempFolder folder;
    const std::string path = folder.File("tips.cl");
    Output5::Write5axmove(path, {op});
    // Declared outside the try block because the checks after it still need the list.
    qvVeskOperationBuilder::OperationList ops;
    try
    {
        ops = ReadBack(path);
    }
    catch (const qvCimCLParserException& e)
    {
        // An unknown keyword means that this reader lacks QV_5AXMOVE, and the case is skipped. Any
        // other parser error is passed on and fails the case.
        if (e.GetErrorCode() == qvCimCLParserException::UNKNOWN_KEYWORD)
            GTEST_SKIP() << "the CL reader does not read QV_5AXMOVE yet";
        throw;
    }
    ASSERT_EQ(ops.size(), 1u);
    std::vector<const qvEnrichedPostedMove*> back;
    for (const qvEnrichedPostedMove& move : *ops.front().GetEnrichedPostedTP())
        back.push_back(&move);
    ASSERT_EQ(back.size(), tips.size());
    // Starts at 1 because move 0 is what the others are measured against. Posting may put the axes
    // at a constant distance from the tip, and the difference cancels it: the second move must lie
    // 12.5 - 10 = 2.5 further in X, wherever the first one is.
    for (size_t i = 1; i < tips.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(back[i]->GetAxisValue(0) - back[0]->GetAxisValue(0), tips[i].x - tips[0].x,
                    1e-3);
        EXPECT_NEAR(back[i]->GetAxisValue(1) - back[0]->GetAxisValue(1), tips[i].y - tips[0].y,
                    1e-3);
        EXPECT_NEAR(back[i]->GetAxisValue(2) - back[0]->GetAxisValue(2), tips[i].z - tips[0].z,
                    1e-3);
        EXPECT_EQ(back[i]->GetFeedRate(), 500.0f);
    }
}

} // namespace test_cl_output
