/*
 * Feeds short simulation texts to the reader and checks what comes back: operations with their
 * moves, names, transforms and mountings, or the error a faulty line must raise. Most cases go
 * through the builder's stream or file entry point without a progress handler; the attribute cases
 * run the parser itself through a subclass that records a hook. A recording handler shows the
 * order of progress calls, and two last groups check how an exception joins its text and how kept
 * fuzz inputs are read or refused. The texts are built in the tests, apart from the fuzz inputs,
 * so an expected line number or byte position can be recounted by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvParserException.h"
#include "fuzz/fuzz_sim_file_inputs.h"
#include "opbuilder/qvSimParser.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "outside/veskan/model/qvVeskanToolPathFormatSyntaxException.h"
#include "post/machine/qvFileAccessException.h"
#include "post/machine/qvVeskanException.h"
#include "post/tests/fuzz_kept_inputs.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_sim_parser
{

using OperationList = qvVeskOperationBuilder::OperationList;
using Syntax = exceptions::qvVeskanToolPathFormatSyntaxException;

// Passes no progress handler, and lets whatever the reader throws reach the caller, which the
// error tests depend on.
OperationList Read(const std::string& text)
{
    std::istringstream stream(text);
    return qvVeskOperationBuilder::GetOperationsFromSimStream(stream, nullptr);
}

// Flattens an operation's path to one vector per move so that a test can compare a whole path at
// once. Each vector takes GetAxisCount() floats from the move's raw value pointer, so its length
// shows how many axes the move holds.
std::vector<std::vector<float>> Values(const qvVeskanCADCAMInputOperation& operation)
{
    std::vector<std::vector<float>> values;
    for (const cadcam::qvEnrichedPostedMove& move : *operation.GetEnrichedPostedTP())
    {
        const float* data = move.GetAxisValues().GetData();
        values.emplace_back(data, data + move.GetAxisCount());
    }
    return values;
}

// What a faulty text must give: a syntax code with its line, or another
// error's class, code and text.
enum Kind
{
    kSyntax,
    kUnknownKeyword,
    // The code column is not compared here either: the handler expects 2579 itself. The line is
    // looked for in the message text.
    kConversion
};

struct ErrorCase
{
    const char* name;
    const char* text;
    Kind kind;
    uint32_t code;
    // Counted from 1, with comment and blank lines included.
    unsigned int line;
};

const ErrorCase kErrorCases[] = {
    {"other first character", "X=1", kSyntax, 625001, 1},
    {"blanks and tabs then text", "\n \t Q\n", kSyntax, 625001, 2},
    {"after comments and blank lines", "(c\n\n  \t\n#M X=1\nfoo", kSyntax, 625001, 5},
    {"toolchange 9 tokens", "#TOOLCHANGE T1 10 0.01 6 0 0 0 20", kSyntax, 625004, 1},
    {"toolchange with a comment", "#TOOLCHANGE T1 10 0.01 6 0 0 0 20 40 (x)", kSyntax, 625004, 1},
    {"toolparams 3 tokens", "#AXISNAME\n#TOOLPARAMS 0 0 3", kSyntax, 625005, 2},
    {"holder one value", "#HOLDER X=1", kSyntax, 625007, 1},
    {"holder no name", "#HOLDER 1 2", kSyntax, 625007, 1},
    {"holder two equals pieces", "#HOLDER X=1=2 Y=2", kSyntax, 625007, 1},
    {"transform name with a blank", "#TRANSFORM a b (1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1)", kSyntax,
     625009, 1},
    {"transform 15 values", "#TRANSFORM t (1,0,0,0,0,1,0,0,0,0,1,0,0,0,0)", kSyntax, 625009, 1},
    {"mounting one name", "#MOUNTING a", kSyntax, 625009, 1},
    {"move name only", "#M X", kSyntax, 625010, 1},
    {"move value only", "#M =1", kSyntax, 625010, 1},
    {"move no number", "#M X=abc", kSyntax, 625010, 1},
    {"move second name only", "#M X=1 Y", kSyntax, 625010, 1},
    {"move name ended by hash", "#M X#a", kSyntax, 625010, 1},
    {"arbor one value", "#ARBOR X=1", kSyntax, 625012, 1},
    {"point one value", "#CUTTINGPART\n#POINT X=1", kSyntax, 625013, 2},
    {"point no names", "#CUTTINGPART\n#POINT 1 2", kSyntax, 625013, 2},
    {"point outside a part", "#TOOLCHANGE T 10 0 10 0 0 0 25 40\n#POINT X=1 Y=2", kSyntax, 625013,
     2},
    {"arc one value", "#CUTTINGPART\n#ARC X=1", kSyntax, 625014, 2},
    {"arc outside a part", "#ARC X=1 Y=2", kSyntax, 625014, 1},
    {"arc in a lathe part", "#LATHECUTTINGPART\n#POINT X=0 Y=0\n#ARC X=1 Y=1", kSyntax, 625014, 3},
    {"lathe part 3 tokens", "#LATHECUTTINGPART Z=1 W=2", kSyntax, 625015, 1},
    {"lathe part no name", "#LATHECUTTINGPART 5", kSyntax, 625015, 1},
    {"lathe holder 3 tokens", "#LATHEHOLDER Z=1 W=2", kSyntax, 625016, 1},
    {"extrusion two values", "#EXTRUSIONVECTOR X=0 Y=0", kSyntax, 625017, 1},
    {"short keyword", "#MO X=1", kUnknownKeyword, 0, 0},
    {"lower case", "#m X=1", kUnknownKeyword, 0, 0},
    {"hash and blank", "# M X=1", kUnknownKeyword, 0, 0},
    {"hash alone", "#", kUnknownKeyword, 0, 0},
    {"tab after keyword", "#M\tX=1", kUnknownKeyword, 0, 0},
    {"keyword run on", "#MOVEX=1", kUnknownKeyword, 0, 0},
    {"longer than a keyword", "#POINTS X=1 Y=2", kUnknownKeyword, 0, 0},
    {"feed no number", "#M X=1 #a#AF=abc", kConversion, 2579, 1},
    {"speed no number", "#M X=1\n#M X=2 ##AS x", kConversion, 2579, 2},
    {"toolchange no number", "#TOOLCHANGE T1 x 0 0 0 0 0 0 0", kConversion, 2579, 1},
    {"transform no number", "#TRANSFORM t (1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,q)", kConversion, 2579, 1},
    {"move value run on", "#M X=245.0.00", kSyntax, 625010, 1},
    {"move value hexadecimal", "#M X=0x10", kSyntax, 625010, 1},
    {"move value not finite", "#M X=1\n#M X=inf", kSyntax, 625010, 2},
    {"point not finite", "#CUTTINGPART\n#POINT X=nan Y=0", kSyntax, 625013, 2},
    {"toolparams not finite", "#TOOLPARAMS 0 0 1 inf 0", kConversion, 2579, 1},
};

TEST(SimParser, FaultyLinesGiveTheirErrors)
{
    // The handlers below sort the errors by class, and each compares its own kind with the
    // expected one, so an error of the wrong class fails even if its code fits. An exception that
    // none of them takes ends the test and leaves the later cases unrun.
    for (const ErrorCase& c : kErrorCases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            Read(c.text);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const Syntax& e)
        {
            EXPECT_EQ(kSyntax, c.kind);
            EXPECT_EQ(c.code, e.GetErrorCode());
            // Both getters must give the same number.
            EXPECT_EQ(c.code, static_cast<uint32_t>(e.GetCode()));
            EXPECT_EQ(c.line, e.GetLine());
        }
        catch (const misc::qvParserException& e)
        {
            EXPECT_EQ(kUnknownKeyword, c.kind);
            EXPECT_EQ(0u, e.GetErrorCode());
            // The keyword as written, up to a blank or a tab.
            const std::string text = c.text;
            // Without a blank or tab find_first_of gives npos and substr keeps the whole text, as
            // for "#". For "#M\tX=1" the keyword shown is "#M", although the tab keeps the reader
            // from accepting it as one.
            const std::string keyword = text.substr(0, text.find_first_of(" \t"));
            EXPECT_EQ("Simulation file, line 1: Unknown error.: unknown keyword: " + keyword,
                      e.GetErrorMessage());
        }
        catch (const misc::qvmiscException& e)
        {
            EXPECT_EQ(kConversion, c.kind);
            EXPECT_EQ(2579u, e.GetErrorCode());
            // rfind with position 0 can match at the start alone, so this tests for a prefix and
            // leaves the rest of the message open.
            EXPECT_EQ(0u, e.GetErrorMessage().rfind(
                              "Simulation file, line " + std::to_string(c.line) + ": ", 0))
                << e.GetErrorMessage();
            // Must stop here on another size, because the next line reads the first entry. That
            // entry holds the plain conversion error, to which the outer message adds the line.
            ASSERT_EQ(1u, e.GetExceptionStack().size());
            EXPECT_EQ("Conversion from string to value failed.", e.GetExceptionStack()[0].second);
        }
    }
}

TEST(SimParser, SyntaxErrorTextShowsLineAndCode)
{
    try
    {
        Read("#AXISNAME\n\n#M X=1\n#TOOLPARAMS 1");
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const Syntax& e)
    {
        EXPECT_NE(std::string::npos, e.GetErrorMessage().find("line 4"));
        EXPECT_NE(std::string::npos, e.GetErrorMessage().find("625005"));
    }
}

TEST(SimParser, EmptyStreamGivesOneEmptyOperation)
{
    // An operation exists before any line is read, so callers can take front() even for an empty
    // text.
    const OperationList operations = Read("");
    ASSERT_EQ(1u, operations.size());
    const qvVeskanCADCAMInputOperation& op = operations.front();
    EXPECT_TRUE(op.GetTools().empty());
    EXPECT_EQ(0u, op.GetEnrichedPostedTP()->GetMoveCount());
    EXPECT_EQ(0, op.GetNumber());
}

TEST(SimParser, AxisNameLinesStartOperations)
{
    // A leading #AXISNAME takes over the operation that is already there; a second one opens
    // another.
    EXPECT_EQ(1u, Read("#AXISNAME X Y Z\n#M X=1\n").size());
    EXPECT_EQ(2u, Read("#AXISNAME\n#M X=1\n#AXISNAME\n#M X=2\n").size());
    // Everything before the first one belongs to the first operation.
    const OperationList ops = Read("#M X=1\n#AXISNAME\n#M X=2\n#AXISNAME\n#M Y=3\n");
    ASSERT_EQ(2u, ops.size());
    EXPECT_EQ(2u, ops.front().GetEnrichedPostedTP()->GetMoveCount());
    // The new operation takes its names from its own first move, so X from the operation before is
    // gone.
    EXPECT_EQ(std::vector<std::string>{"Y"}, ops.back().GetAxisNames());
}

TEST(SimParser, AxisValuesAreModalAndNamedByTheFirstMove)
{
    // Each line yields a move, and an axis it does not name keeps its last value. Q is not among
    // the names of the first move, so #M Q=7 repeats {1, 2, 5}. A blank, a doubled equals sign or
    // blanks around it separate name and value as well as a single one: X 4 sets 4, Y==6 sets 6
    // and Z =  -1.5e1 sets -15.
    const OperationList ops = Read("#M X=1 Y=2 Z=3\n#M Z=5\n#M Q=7\n#M X 4\n#M Y==6\n"
                                   "#M  Z =  -1.5e1   X=+16.\n");
    ASSERT_EQ(1u, ops.size());
    EXPECT_EQ((std::vector<std::string>{"X", "Y", "Z"}), ops.front().GetAxisNames());
    const std::vector<std::vector<float>> expected = {{1, 2, 3}, {1, 2, 5}, {1, 2, 5},
                                                      {4, 2, 5}, {4, 6, 5}, {16, 6, -15}};
    EXPECT_EQ(expected, Values(ops.front()));
}

TEST(SimParser, NameGivenTwiceOnTheFirstMoveIsKeptTwice)
{
    // Two slots are made, both named X. X=5 then changes the second slot and leaves 1 in the
    // first.
    const OperationList ops = Read("#M X=1 X=2\n#M X=5\n");
    EXPECT_EQ((std::vector<std::string>{"X", "X"}), ops.front().GetAxisNames());
    // The later name owns it.
    const std::vector<std::vector<float>> expected = {{1, 2}, {1, 5}};
    EXPECT_EQ(expected, Values(ops.front()));
}

// Counts the attribute hook's calls and keeps their masks.
class HookParser : public qvSimParser
{
public:
    HookParser() : qvSimParser(nullptr) {}
    // Masks are appended and not cleared, so a parser used for a second text would still hold
    // those of the first.
    void AttributesRead(int mask) override { masks.push_back(mask); }
    std::vector<int> masks;
};

// One line of text and the state of the single move it must give.
struct MoveCase
{
    const char* line;
    bool rapid;
    bool aph;
    float feed;
    float speed;
    float time;
    // Set by a word among the attributes, for example 1 for APR, 6 for RET and 7 for CNT; 0 if
    // there is none.
    int kind;
    const char* label;
    // One entry per hook call. The bits are 1 for AG, 2 for AF, 4 for AS, 8 for AT, 16 for APH and
    // 32 for a kind word, so AF, AS and AT together give 14. An empty list means the hook was not
    // called, which differs from a call with mask 0.
    std::vector<int> masks;
};

TEST(SimParser, LabelsAndAttributesSetTheMove)
{
    // The text between the first and second hash is the label, and what follows the second is the
    // attributes. Without a second hash the hook is not called; with one it is called even if
    // nothing follows. Leading blanks of a label are dropped and trailing ones kept ("lbl "), and
    // NCI_4711 leaves the label empty. AF without a value sets neither the feed nor its bit, the
    // unknown word XYZ is passed over, and of APH1 APH0 the later one counts.
    const MoveCase cases[] = {
        {"#M X=1 #NCI_4711#AG0", true, false, 0, 0, 0, 0, "", {1}},
        {"#M X=1 #NCI_4711", false, false, 0, 0, 0, 0, "", {}},
        {"#M X=1 #  part A#", false, false, 0, 0, 0, 0, "part A", {0}},
        {"#M X=1 #  part A", false, false, 0, 0, 0, 0, "part A", {}},
        {"#M X=1 #a#AF", false, false, 0, 0, 0, 0, "a", {0}},
        {"#M X=1 ##AG1 AF=1000.5 AS=200 AT=0.5 APH1 CNT",
         false,
         true,
         1000.5f,
         200,
         0.5f,
         7,
         "",
         {63}},
        {"#M X=1 ##AF 10 AS=20 AT 3", false, false, 10, 20, 3, 0, "", {14}},
        {"#M X=1 ##APR", false, false, 0, 0, 0, 1, "", {32}},
        {"#M X=1 ##ERY", false, false, 0, 0, 0, 2, "", {32}},
        {"#M X=1 ##CNCA", false, false, 0, 0, 0, 3, "", {32}},
        {"#M X=1 ##CCA", false, false, 0, 0, 0, 4, "", {32}},
        {"#M X=1 ##EXT", false, false, 0, 0, 0, 5, "", {32}},
        {"#M X=1 ##RET XYZ", false, false, 0, 0, 0, 6, "", {32}},
        {"#M X=1 #lbl #AG0 APH1 APH0", true, false, 0, 0, 0, 0, "lbl ", {17}},
        {"#MOVE #x#", false, false, 0, 0, 0, 0, "x", {0}},
    };
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A fresh parser for each case, since attributes are modal and the recorded masks pile up.
        HookParser parser;
        std::istringstream stream(c.line);
        const qvSimParser::OperationList& ops = parser.Parse(stream);
        ASSERT_EQ(1u, ops.size());
        const cadcam::qvEnrichedPostedTP& path = *ops.front().GetEnrichedPostedTP();
        ASSERT_EQ(1u, path.GetMoveCount());
        const cadcam::qvEnrichedPostedMove& move = path.GetFirstMove();
        EXPECT_EQ(c.rapid, move.GetRapid());
        EXPECT_EQ(c.aph, move.GetSecondFlag());
        // Exact comparison works for these floats, because values such as 1000.5 and 0.5 have an
        // exact binary form.
        EXPECT_EQ(c.feed, move.GetFeedRate());
        EXPECT_EQ(c.speed, move.GetSpindleSpeed());
        EXPECT_EQ(c.time, move.GetTime());
        EXPECT_EQ(c.kind, move.GetKind());
        EXPECT_EQ(c.label, move.GetName());
        EXPECT_EQ(c.masks, parser.masks);
    }
}

TEST(SimParser, MoveStateCarriesAndResetsPerOperation)
{
    // The second and third moves carry no attributes of their own, so whatever they show was
    // carried over or is a starting value.
    const OperationList ops =
        Read("#AXISNAME\n#M X=1 #first#AG0 AF=5 AS=6 AT=7 APH1 RET\n#M X=2\n#AXISNAME\n#M Y=1\n");
    ASSERT_EQ(2u, ops.size());
    const cadcam::qvEnrichedPostedTP& first = *ops.front().GetEnrichedPostedTP();
    // The label belongs to its own move; the attributes are modal.
    const cadcam::qvEnrichedPostedMove& second = first.GetLastMove();
    EXPECT_EQ("", second.GetName());
    EXPECT_TRUE(second.GetRapid());
    EXPECT_EQ(5.0f, second.GetFeedRate());
    EXPECT_EQ(6, second.GetKind());
    // Feed, speed, time, rapid and APH start again; the kind does not.
    const cadcam::qvEnrichedPostedMove& next = ops.back().GetEnrichedPostedTP()->GetFirstMove();
    EXPECT_FALSE(next.GetRapid());
    EXPECT_FALSE(next.GetSecondFlag());
    EXPECT_EQ(0.0f, next.GetFeedRate());
    EXPECT_EQ(0.0f, next.GetSpindleSpeed());
    EXPECT_EQ(0.0f, next.GetTime());
    EXPECT_EQ(6, next.GetKind());
}

TEST(SimParser, OperationTextsTransformsAndMountings)
{
    // Quotes are removed from the comment while its trailing blank stays, and in #MOUNTING they
    // hold "tool 1" together as one name. The second operation has an #OPCOMMENT without text,
    // which must give an empty comment and not the one before.
    const OperationList ops =
        Read("#AXISNAME \"X Y\"\n#OPCOMMENT \"rough\" pass 2 \n"
             "#TRANSFORM tr (1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1)\n"
             "#TRANSFORM m (1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)\n#MOUNTING head \"tool 1\"\n"
             "#AXISNAME\n#OPCOMMENT\n");
    ASSERT_EQ(2u, ops.size());
    const qvVeskanCADCAMInputOperation& op = ops.front();
    EXPECT_EQ("rough pass 2 ", op.GetComment());
    ASSERT_EQ(2u, op.GetTransforms().size());
    EXPECT_EQ("tr", op.GetTransforms()[0].first);
    const cadcam::qvMatrix<double, 4, 4>& m = op.GetTransforms()[1].second;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            EXPECT_EQ(i == j ? 1.0 : 0.0, op.GetTransforms()[0].second(i, j));
            // The sixteen values fill the matrix row by row: the seventh, 7, lands at (1, 2), as 4
            // * 1 + 2 + 1. The identity above could not show this, being the same when transposed.
            EXPECT_EQ(4.0 * i + j + 1.0, m(i, j));
        }
    ASSERT_EQ(1u, op.GetMountings().size());
    EXPECT_EQ("head", op.GetMountings()[0].first);
    EXPECT_EQ("tool 1", op.GetMountings()[0].second);
    EXPECT_EQ("", ops.back().GetComment());
    EXPECT_TRUE(ops.back().GetTransforms().empty());
}

TEST(SimParser, LongLinesAreReadWhole)
{
    // Longer than the pieces the stream is read in, and lines across them.
    const std::string huge(150000, 'h');
    std::string text = "#OPCOMMENT " + huge + "\n";
    for (int i = 0; i < 20000; ++i)
        text += "#M X=" + std::to_string(i) + "\r\n";
    // The last line has no line end and must still be read, which makes 20001 moves.
    text += "#M X=-1";
    const OperationList many = Read(text);
    EXPECT_EQ(huge, many.front().GetComment());
    ASSERT_EQ(20001u, many.front().GetEnrichedPostedTP()->GetMoveCount());
    // Whole numbers of this size are exact in a float, so a lost or shifted line shows as another
    // value.
    EXPECT_EQ(19999.0f, Values(many.front())[19999][0]);
    EXPECT_EQ(-1.0f, Values(many.front()).back()[0]);

    const std::string comment(9000, 'c');
    // The carriage return before the line end must not stay in the operation comment, or the
    // comparison with the 9000 characters fails.
    const OperationList ops = Read("(" + comment + ")\n#OPCOMMENT " + comment + "\r\n#M X=1\r\n");
    EXPECT_EQ(comment, ops.front().GetComment());
    EXPECT_EQ(1u, ops.front().GetEnrichedPostedTP()->GetMoveCount());
    try
    {
        Read("#M X=1\n" + std::string(5000, 'x') + "\n#M X=2\n");
        ADD_FAILURE() << "a long faulty line passed";
    }
    catch (const Syntax& e)
    {
        EXPECT_EQ(625001u, e.GetErrorCode());
        EXPECT_EQ(2u, e.GetLine());
    }
}

TEST(SimParser, StreamIsReadFromItsPosition)
{
    std::istringstream stream("#M X=1\n#M X=2\n#M X=3\n");
    std::string skipped;
    // Moves the stream past the first line; the reader must go on from there without rewinding,
    // which leaves two of the three moves.
    std::getline(stream, skipped);
    const OperationList ops = qvVeskOperationBuilder::GetOperationsFromSimStream(stream, nullptr);
    EXPECT_EQ(2u, ops.front().GetEnrichedPostedTP()->GetMoveCount());
}

// Records every call in order.
class RecordingHandler : public qvIProgressHandler
{
public:
    bool IsCanceled() override
    {
        calls.push_back("IsCanceled");
        return cancel;
    }
    void SetRange(unsigned int range) override
    {
        calls.push_back("SetRange " + std::to_string(range));
    }
    uint32_t SetPosition(unsigned int position) override
    {
        calls.push_back("SetPosition " + std::to_string(position));
        // The reader carries on when it gets 0 here, as the progress test shows.
        return 0;
    }
    // This call and the others that the progress test does not expect are recorded too, so that a
    // stray one breaks the comparison of the whole list.
    uint32_t Step(int) override
    {
        calls.push_back("Step");
        return 0;
    }
    // The text is appended to a string and so must not be null.
    void SetStepText(const char* text) override { calls.push_back(std::string("Text ") + text); }
    void SetCaption(const char*) override { calls.push_back("Caption"); }
    void Begin() override { calls.push_back("Begin"); }
    void End() override { calls.push_back("End"); }
    void SetOptions(int) override { calls.push_back("Options"); }

    // Set before the read to have the first IsCanceled call answer true.
    bool cancel = false;
    std::vector<std::string> calls;
};

TEST(SimParser, ProgressBeforeEveryThousandthLine)
{
    std::string text;
    std::vector<size_t> through; // bytes up to the end of each line
    for (int i = 0; i < 2500; ++i)
    {
        text += "#M X=" + std::to_string(i) + "\n";
        through.push_back(text.size());
    }
    const std::string prefix = "#M X=-1\n";
    std::istringstream stream(prefix + text);
    // Starts the read behind the 8 bytes of the prefix. Range and positions must then count from
    // this point and not from the start of the stream.
    stream.seekg(static_cast<std::streamoff>(prefix.size()));
    RecordingHandler handler;
    const OperationList ops = qvVeskOperationBuilder::GetOperationsFromSimStream(stream, &handler);
    EXPECT_EQ(2500u, ops.front().GetEnrichedPostedTP()->GetMoveCount());
    const std::vector<std::string> expected = {
        "Text Preparing...",
        "Text Parsing NC input...",
        "SetRange " + std::to_string(text.size()),
        "IsCanceled",
        "SetPosition " + std::to_string(through[0]),
        "IsCanceled",
        "SetPosition " + std::to_string(through[1000]),
        "IsCanceled",
        "SetPosition " + std::to_string(through[2000]),
        "Text Finishing...",
    };
    EXPECT_EQ(expected, handler.calls);
}

TEST(SimParser, CancelStopsTheRead)
{
    // One line is enough, because the handler is asked before the first line is parsed.
    std::istringstream stream("#M X=1\n");
    RecordingHandler handler;
    handler.cancel = true;
    qvtest::ExpectError<misc::qvException>(
        [&] { qvVeskOperationBuilder::GetOperationsFromSimStream(stream, &handler); }, 0,
        "operation has been canceled");
}

TEST(SimParser, ProgressShiftFitsPositionsInto31Bits)
{
    // The shift is the smallest that brings the size down to 0x7fffffff or less. 5000000000 halved
    // is still 2500000000, too large, and a quarter of it, 1250000000, fits, so the shift is 2.
    // For 1 << 40 a shift of 9 leaves 1 << 31, one more than the limit, hence 10.
    const struct
    {
        uint64_t size;
        unsigned int shift;
    } cases[] = {
        {0, 0}, {0x7fffffffull, 0}, {0x80000000ull, 1}, {5000000000ull, 2}, {1ull << 40, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(c.shift, qvSimParser::ProgressShiftFor(c.size));
    }
}

TEST(SimFile, EmptyPathAndMissingFileFail)
{
    try
    {
        qvVeskOperationBuilder::GetOperationsFromSimFile("", nullptr);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const exceptions::qvVeskanException& e)
    {
        // The handler would also take a derived class, so the exact type is compared.
        EXPECT_EQ(typeid(exceptions::qvVeskanException), typeid(e));
        EXPECT_EQ(5u, e.GetErrorCode());
        EXPECT_EQ("NC file path is not determined in the settings file. \nSimulation file could "
                  "not be loaded!",
                  e.GetErrorMessage());
        // The message is put together from three numbered parts. The size is asserted first
        // because the parts are read by index.
        ASSERT_EQ(3u, e.GetParts().size());
        EXPECT_EQ(5, e.GetParts()[0].number);
        EXPECT_EQ(0, e.GetParts()[1].number);
        EXPECT_EQ(37, e.GetParts()[2].number);
    }
    qvtest::TempFolder folder;
    // The second path is the folder itself: it exists but cannot be read as a file, and must fail
    // in the same way as a missing one.
    for (const std::string& path : {folder.File("missing.sim"), folder.Path()})
    {
        SCOPED_TRACE(path);
        try
        {
            qvVeskOperationBuilder::GetOperationsFromSimFile(path, nullptr);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const exceptions::qvFileAccessException& e)
        {
            EXPECT_EQ(path, e.GetPath());
            EXPECT_EQ(0, e.GetMode());
        }
    }
}

TEST(SimFile, FileIsRead)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("job.sim");
    qvtest::WriteFileBytes(path, "#AXISNAME\n#M X=1 Y=2\n#AXISNAME\n#M X=3\n");
    const OperationList ops = qvVeskOperationBuilder::GetOperationsFromSimFile(path, nullptr);
    ASSERT_EQ(2u, ops.size());
    // The move has one value, so neither Y nor its 2 came over from the first operation.
    EXPECT_EQ((std::vector<std::vector<float>>{{3}}), Values(ops.back()));
}

TEST(VeskanException, TextJoinsTheParts)
{
    typedef std::vector<std::pair<int, std::string>> Parts;
    // The parts are joined without a separator; the blank in the result comes from "word " itself.
    // The exception's own code, 7, is independent of the part numbers.
    const exceptions::qvVeskanException two(7, Parts{{3, "word "}, {0, "second"}}, nullptr);
    EXPECT_EQ("word second", two.GetErrorMessage());
    ASSERT_EQ(2u, two.GetParts().size());
    EXPECT_EQ(3, two.GetParts()[0].number);
    EXPECT_EQ("second", two.GetParts()[1].text);
    const misc::qvException previous(9, "before", nullptr);
    // Without parts the message is empty, and the text of the previous error does not stand in for
    // it. That error is kept as an entry of the exception stack, with its code 9.
    const exceptions::qvVeskanException none(7, Parts(), &previous);
    EXPECT_EQ("", none.GetErrorMessage());
    ASSERT_EQ(1u, none.GetExceptionStack().size());
    EXPECT_EQ(9u, none.GetExceptionStack()[0].first);
}

// What the fuzzer once failed on, and its seeds, are read or refused with an
// error of the system; the seeds are read without error, but for those that
// hold what the reader must refuse.
TEST(SimParserFuzzInputs, AreReadOrRefusedWithAnErrorOfTheSystem)
{
    // Counts the inputs of both kinds for the check after the loops.
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
        for (const fuzz_kept_inputs::FuzzInput& input :
             fuzz_kept_inputs::KeptInputs(kind, "fuzz_sim_file"))
        {
            SCOPED_TRACE(input.path.string());
            // Stays false if the call below throws. EXPECT_NO_THROW notes the failure and goes on,
            // so the remaining inputs are still tried.
            bool read = false;
            EXPECT_NO_THROW(
                read = qvfuzz::ParseSimText(reinterpret_cast<const uint8_t*>(input.bytes.data()),
                                            input.bytes.size()));
            // An input under regressions may be read or refused, as long as nothing escapes. For a
            // seed the result is fixed as well.
            if (std::string(kind) == "corpus")
            {
                // Works both ways: a good seed that is refused fails, and so does a seed marked as
                // refused that is read.
                EXPECT_EQ(!fuzz_kept_inputs::IsRefusedSeed(input), read);
            }
            ++count;
        }
    // With no inputs found the loops would do nothing and the test would pass without having
    // checked anything.
    EXPECT_GE(count, 4u) << "no inputs under " << QV_FUZZ_DIR;
}

} // namespace test_sim_parser
