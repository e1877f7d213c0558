#include <gtest/gtest.h>

#include "foundation/misc/qvFileStreams.h"
#include "fuzz/fuzz_cl_file_inputs.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParser.h"
#include "opbuilder/qvCimParserCL.h"
#include "post/library/qv3axMachDef.h"
#include "post/tests/fuzz_kept_inputs.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_cl_parser
{

misc::qvAutoPointer<qvCLFile> MakeFile()
{
    misc::qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    return misc::qvAutoPointer<qvCLFile>(new qvCLFile(
        machine, cadcam::qvTPoint3d<double>(0.0, 0.0, 0.0), post::qvLTXParam::MachineLimits(0)));
}

// Counts its registrations, to show what happens before them.
class CountingParser : public qvCimParserCL
{
public:
    explicit CountingParser(const misc::qvAutoPointer<qvCLFile>& file) : qvCimParserCL(file) {}
    void RegisterCommands() override
    {
        ++registrations;
        qvCimParserCL::RegisterCommands();
    }
    int registrations = 0;
};

// A file of the case's text is parsed; either it fails with the code and
// text, or the operation number and comment are those given.
struct LexicalCase
{
    const char* name;
    std::string text;
    uint32_t code; // 0: no error
    std::string message;
    long opNumber;
    std::string opComment;
};

// Failures name the case, not its bytes.
void PrintTo(const LexicalCase& c, std::ostream* os)
{
    *os << c.name;
}

// Pieces of a line are 16,383 characters long.
const size_t kPiece = 16383;
// The reader takes the file in blocks of this many characters.
const size_t kBlock = size_t(1) << 20;

std::vector<LexicalCase> LexicalCases()
{
    const std::string longComment(40000, 'c');
    // The place and the keyword as written stand around the table's text.
    const auto unknown = [](int line, const std::string& keyword)
    { return "case.cl, line " + std::to_string(line) + ": UNKNOWN KEYWORD: " + keyword; };
    return {
        {"LongCommentLineIsOneLine", "(" + longComment + "\nQV_OP_NUMBER 7\n", 0, "", 7, ""},
        {"LongOperationCommentIsReadWhole", "QV_OP_COMMENT " + longComment + "\n", 0, "", -1,
         longComment},
        // The piece boundaries: a line that fills one piece exactly, one
        // character more, and two pieces.
        {"LineOfOnePieceThenNextLine",
         "QV_OP_COMMENT " + std::string(kPiece - 14, 'a') + "\nQV_OP_NUMBER 2\n", 0, "", 2,
         std::string(kPiece - 14, 'a')},
        {"LineOfOnePiecePlusOne", "QV_OP_COMMENT " + std::string(kPiece - 13, 'b') + "\n", 0, "",
         -1, std::string(kPiece - 13, 'b')},
        {"LineOfTwoPiecesWithoutFinalBreak", "QV_OP_COMMENT " + std::string(2 * kPiece - 14, 'd'),
         0, "", -1, std::string(2 * kPiece - 14, 'd')},
        {"BlankBeforeParenthesisIsAKeyword", "QV_OP_NUMBER 1\n (comment\n", 25001,
         unknown(2, "(comment"), 1, ""},
        {"ParenthesisInColumnOneIsSkipped", "(QV_NOT_A_COMMAND 1\nQV_OP_NUMBER 4\n", 0, "", 4, ""},
        {"BlankAndEmptyLinesAreSkipped", "\n   \n\nQV_OP_NUMBER 3\n\n", 0, "", 3, ""},
        {"LeadingBlanksAreRemoved", "   QV_OP_COMMENT  a  b \n", 0, "", -1, "a  b "},
        {"TabAfterKeyword", "QV_OP_NUMBER\t5\n", 25001, unknown(1, "QV_OP_NUMBER\t5"), -1, ""},
        {"TabBeforeKeyword", "\tQV_OP_NUMBER 5\n", 25001, unknown(1, "\tQV_OP_NUMBER"), -1, ""},
        {"LowerCaseKeyword", "qv_op_end\n", 25001, unknown(1, "qv_op_end"), -1, ""},
        {"NoFinalLineBreak", "QV_OP_COMMENT x\nQV_OP_NUMBER 9", 0, "", 9, "x"},
        {"WindowsLineBreaks", "QV_OP_NUMBER 6\r\nQV_OP_COMMENT y\r\n", 0, "", 6, "y"},
        {"EmptyFile", "", 0, "", -1, ""},
        // The block boundaries: a line that goes on into the next block, a
        // line break as the block's last character, a CR LF split by the
        // boundary and a lone CR, which stays in the line.
        {"LineAcrossTheReadBlock",
         "(" + std::string(kBlock - 10, 'c') + "\nQV_OP_COMMENT " + std::string(100, 'e') + "\n", 0,
         "", -1, std::string(100, 'e')},
        {"LineBreakEndsTheReadBlock",
         "(" + std::string(kBlock - 2, 'c') + "\nQV_OP_NUMBER 5\nQV_OP_COMMENT f\n", 0, "", 5, "f"},
        {"WindowsLineBreakEndsTheReadBlock",
         "(" + std::string(kBlock - 2, 'c') + "\r\nQV_OP_COMMENT g\r\nQV_OP_NUMBER 4", 0, "", 4,
         "g"},
        {"UnknownKeywordAfterTheFirstBlockNamesItsLine",
         "(" + std::string(kBlock + 5, 'c') + "\nQV_OP_NUMBER 2\nQV_NOPE 1\n", 25001,
         unknown(3, "QV_NOPE"), 2, ""},
        {"LoneCarriageReturnStays", "QV_OP_COMMENT a\rb\r\n", 0, "", -1, "a\rb"},
        // The lines before the failing one keep their effects.
        {"UnknownKeywordEndsTheParse", "QV_OP_NUMBER 1\nQV_NOPE\nQV_OP_NUMBER 2\n", 25001,
         unknown(2, "QV_NOPE"), 1, ""},
    };
}

class ClParserLexical : public ::testing::TestWithParam<LexicalCase>
{
};

TEST_P(ClParserLexical, ReadsLinesAsTheRulesSay)
{
    const LexicalCase& c = GetParam();
    qvtest::TempFolder folder;
    const std::string path = folder.File("case.cl");
    qvtest::WriteFileBytes(path, c.text);
    misc::qvAutoPointer<qvCLFile> file = MakeFile();
    qvCimParserCL parser(file);
    if (c.code == 0)
        EXPECT_NO_THROW(parser.Parse(path));
    else
        qvtest::ExpectError<qvCimCLParserException>([&] { parser.Parse(path); }, c.code, c.message);
    EXPECT_EQ(file->GetOpNumber(), c.opNumber);
    EXPECT_EQ(file->GetOpComment(), c.opComment);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClParserLexical, ::testing::ValuesIn(LexicalCases()),
                         [](const ::testing::TestParamInfo<LexicalCase>& info)
                         { return std::string(info.param.name); });

TEST(ClParser, PathThatCannotBeOpenedFailsBeforeAnyCommandIsRegistered)
{
    qvtest::TempFolder folder;
    // A folder opens for reading on this system but holds no lines.
    for (const std::string& path : {folder.File("missing.cl"), folder.Path()})
    {
        SCOPED_TRACE(path);
        misc::qvAutoPointer<qvCLFile> file = MakeFile();
        CountingParser parser(file);
        qvtest::ExpectError<misc::qvException>([&] { parser.Parse(path); }, 2904,
                                               "File could not be open");
        EXPECT_EQ(parser.registrations, 0);
    }
    const std::string path = folder.File("present.cl");
    qvtest::WriteFileBytes(path, "QV_OP_NUMBER 1\n");
    misc::qvAutoPointer<qvCLFile> file = MakeFile();
    CountingParser parser(file);
    parser.Parse(path);
    EXPECT_EQ(parser.registrations, 1);
}

TEST(ClParser, ParserWithoutCommandsIsNotImplemented)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("any.cl");
    qvtest::WriteFileBytes(path, "QV_OP_NUMBER 1\n");
    qvCimParser<qvCLFile> parser(MakeFile());
    qvtest::ExpectError<qvCimCLParserException>([&] { parser.Parse(path); }, 25000,
                                                "PARSER NOT IMPLEMENTED");
}

// A keyword registered without a command object.
class EmptyCommandParser : public qvCimParserCL
{
public:
    explicit EmptyCommandParser(const misc::qvAutoPointer<qvCLFile>& file) : qvCimParserCL(file) {}
    void RegisterCommands() override
    {
        qvCimParserCL::RegisterCommands();
        AddCommand("QV_OP_NUMBER", CommandPointer());
    }
};

TEST(ClParser, KeywordWithoutCommandObjectIsANullAccess)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("empty.cl");
    qvtest::WriteFileBytes(path, "QV_OP_COMMENT before\nQV_OP_NUMBER 1\n");
    misc::qvAutoPointer<qvCLFile> file = MakeFile();
    EmptyCommandParser parser(file);
    qvtest::ExpectError<misc::qvException>([&] { parser.Parse(path); }, 0,
                                           "empty.cl, line 2: Accessing QV_NULL pointer");
    EXPECT_EQ(file->GetOpComment(), "before");
}

// The file stream detects a UTF-16 file by its mark and reads it as text.
TEST(ClParser, ReadsUtf16Text)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("wide.cl");
    {
        misc::qvOFStream out(path.c_str(), std::ios_base::out, misc::qvOFStream::ENCODING_UTF16LE);
        out << "QV_OP_NUMBER 8\nQV_OP_COMMENT wide\n";
    }
    misc::qvAutoPointer<qvCLFile> file = MakeFile();
    qvCimParserCL parser(file);
    parser.Parse(path);
    EXPECT_EQ(file->GetOpNumber(), 8);
    EXPECT_EQ(file->GetOpComment(), "wide");
}

struct CodeText
{
    int32_t code;
    const char* text;
};

TEST(ClParserException, CarriesTheTextOfItsCode)
{
    const CodeText cases[] = {
        {25000, "PARSER NOT IMPLEMENTED"},
        {25005, "Unknown definition of Op. Comment"},
        {25009, "Unknown definition of tool lentgh compensation"},
        {25012, "Tool not created , shoud be created before holder"},
        {25025, "Unkown definition of 5AxArcMove"},
        {25041, "Defined Cutter Compensations (QV_CC_COMPUTER,QV_CC_WEAR,QV_CC_REVERSE_WEAR) are "
                "not supported."},
        {25042, "No correct definition of QV_CC_START item key (Expect format like 'QV_CC_START "
                "QV_CC_CONTROL QV_CC_LEFT R10.0')."},
        {25055, "Unexpected arc end rotational axes values"},
        {24999, "Unknown exception."},
        {25056, "Unknown exception."},
        {-1, "Unknown exception."},
    };
    for (const CodeText& c : cases)
    {
        SCOPED_TRACE(c.code);
        const qvCimCLParserException e(c.code);
        EXPECT_EQ(e.GetErrorCode(), static_cast<uint32_t>(c.code));
        EXPECT_EQ(e.GetErrorMessage(), c.text);
    }
}

TEST(ClParserException, ThrowAndCopyKeepTheClassAndTheHistory)
{
    const misc::qvException cause(7, "cause", nullptr);
    const qvCimCLParserException original(25001, &cause);
    const misc::qvException& asBase = original;

    const misc::qvAutoPointer<misc::qvException> copy = asBase.GetCopy();
    EXPECT_EQ(typeid(*copy), typeid(qvCimCLParserException));
    EXPECT_EQ(copy->GetErrorCode(), 25001u);
    EXPECT_EQ(copy->GetCompleteErrorMessage(), "UNKNOWN KEYWORD( cause )");

    try
    {
        asBase.Throw();
    }
    catch (const qvCimCLParserException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "UNKNOWN KEYWORD");
        ASSERT_EQ(e.GetExceptionStack().size(), 1u);
        EXPECT_EQ(e.GetExceptionStack()[0].first, 7u);
        return;
    }
    catch (...)
    {
    }
    ADD_FAILURE() << "not thrown as qvCimCLParserException";
}

// What the fuzzer once failed on, and its seeds, are read or refused with an
// error of the system; the seeds are read without error, but for those that
// hold what the reader must refuse.
TEST(ClParserFuzzInputs, AreReadOrRefusedWithAnErrorOfTheSystem)
{
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
        for (const fuzz_kept_inputs::FuzzInput& input :
             fuzz_kept_inputs::KeptInputs(kind, "fuzz_cl_file"))
        {
            SCOPED_TRACE(input.path.string());
            bool read = false;
            EXPECT_NO_THROW(
                read = qvfuzz::ParseCLFile(reinterpret_cast<const uint8_t*>(input.bytes.data()),
                                           input.bytes.size()));
            if (std::string(kind) == "corpus")
            {
                EXPECT_EQ(!fuzz_kept_inputs::IsRefusedSeed(input), read);
            }
            ++count;
        }
    EXPECT_GE(count, 4u) << "no inputs under " << QV_FUZZ_DIR;
}

} // namespace test_cl_parser
