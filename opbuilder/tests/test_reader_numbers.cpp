#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvParserException.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "outside/veskan/model/qvVeskanToolPathFormatSyntaxException.h"
#include "post/library/qvPostException.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

// A line of NC input that the readers cannot take as written is refused with
// one error that names the file, the line and the word; read as something
// else (245 for 245.0.00, 0 for abc, a NaN) it would cut another program.
namespace test_reader_numbers
{

using misc::qvAutoPointer;
using OperationList = qvVeskOperationBuilder::OperationList;
using Units = measures::qvUnitsFactory::Units;

const std::string kMill3x = std::string(QV_MACHINES_DIR) + "/mill3x.xml";
const char* const kConversion = "Conversion from string to value failed.";

// A CL file of one operation on the 3-axis machine; each case puts its line
// in place of one of these.
const std::vector<std::string> kCLLines = {
    "QV_UNITS_METRIC 1",                                   // 1
    "QV_OP_NUMBER 1",                                      // 2
    "QV_OP_COMMENT pocket",                                // 3
    "QV_TOOL_NUMBER 1",                                    // 4
    "QV_TOOL_DEF_APT 10 20 30 0 0 0 0",                    // 5
    "QV_TOOL_PROFILE_CHORDAL_TOL 0.01",                    // 6
    "QV_TOOL_LEN_COMPENSATION 0",                          // 7
    "QV_MACHMOVE RAPID X10.000 Y20.000 Z30.000 BLK1",      // 8
    "QV_MACHMOVE FEED X245.000 Y20.000 Z30.000 F600 BLK2", // 9
    "QV_OP_END",                                           // 10
};

// The file's text with line number `line` (from 1) replaced; a replacement
// at the end with `cut` set stands without its line break and ends the file.
std::string WithLine(const std::vector<std::string>& lines, size_t line, const std::string& text,
                     bool cut)
{
    std::string file;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (i + 1 == line)
        {
            file += text;
            if (cut)
                return file;
            file += '\n';
        }
        else
            file += lines[i] + '\n';
    }
    return file;
}

struct BadLine
{
    std::string name;
    size_t line;
    std::string text;
    bool cut;
    // The class of the error: 2579 number, else the CL or simulation code.
    uint32_t code;
    std::string message;
    // Where the text goes when it is not at the line of the error (0).
    size_t at = 0;
};

void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << c.name;
}

std::string Name(const ::testing::TestParamInfo<BadLine>& info)
{
    return info.param.name;
}

// Runs the reading and checks the one error: its code, its message with the
// place in front and, for a number, the conversion's own text after it.
template <class Exception>
void ExpectRefused(const std::function<void()>& read, const BadLine& c, const std::string& file)
{
    try
    {
        read();
        ADD_FAILURE() << "read without an error";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ(c.code, e.GetErrorCode());
        EXPECT_EQ(file + ", line " + std::to_string(c.line) + ": " + c.message,
                  e.GetErrorMessage());
        if (c.code == 2579)
        {
            ASSERT_EQ(1u, e.GetExceptionStack().size());
            EXPECT_EQ(kConversion, e.GetExceptionStack()[0].second);
        }
    }
    catch (const misc::qvException& e)
    {
        ADD_FAILURE() << "another error: " << e.GetErrorCode() << " "
                      << e.GetCompleteErrorMessage();
    }
}

// ------------------------------------------------------------ CL files

class BadCLLine : public ::testing::TestWithParam<BadLine>
{
};

void ReadCL(const std::string& text)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("pocket3x.cl");
    qvtest::WriteFileBytes(path, text);
    qvAutoPointer<OperationList> list(new OperationList());
    Units units = measures::qvUnitsFactory::METRIC;
    qvVeskOperationBuilder::GetOperationsFromCLFile(
        list, units, path, kMill3x, cadcam::qvTPoint3d<double>(0, 0, 0),
        post::qvLTXParam::NO_LIMITS, 0.01, std::string());
}

TEST(BadCLLines, TheFileOfTheCasesIsRead)
{
    EXPECT_NO_THROW(ReadCL(WithLine(kCLLines, 0, "", false)));
}

TEST_P(BadCLLine, IsRefusedNamingFileLineAndWord)
{
    const BadLine& c = GetParam();
    const std::string text = WithLine(kCLLines, c.at != 0 ? c.at : c.line, c.text, c.cut);
    const auto read = [&] { ReadCL(text); };
    if (c.code == 2579)
        ExpectRefused<qvmiscException>(read, c, "pocket3x.cl");
    else if (c.code == 5052)
        ExpectRefused<post::qvPostException>(read, c, "pocket3x.cl");
    else
        ExpectRefused<qvCimCLParserException>(read, c, "pocket3x.cl");
}

std::vector<BadLine> BadCLLines()
{
    const char* const apt[] = {"the diameter",      "the flute length", "the shoulder length",
                               "the corner radius", "the point angle",  "the taper angle",
                               "the APT flag"};
    std::vector<BadLine> cases = {
        {"RunOnNumber", 9, "QV_MACHMOVE FEED X245.0.00 Y20 Z30 F600", false, 2579,
         "the value of X is not a number: X245.0.00"},
        {"Letters", 9, "QV_MACHMOVE FEED Xabc Y20 Z30 F600", false, 2579,
         "the axis word is not a number: Xabc"},
        {"LettersAfterADigit", 9, "QV_MACHMOVE FEED X2abc Y20 Z30 F600", false, 2579,
         "the value of X is not a number: X2abc"},
        {"NotANumber", 9, "QV_MACHMOVE FEED Xnan Y20 Z30 F600", false, 2579,
         "the axis word is not a number: Xnan"},
        {"SignedNotANumber", 9, "QV_MACHMOVE FEED X-nan Y20 Z30 F600", false, 2579,
         "the value of X is not a finite number: X-nan"},
        {"Infinite", 9, "QV_MACHMOVE FEED X+inf Y20 Z30 F600", false, 2579,
         "the value of X is not a finite number: X+inf"},
        {"BeyondTheRange", 9, "QV_MACHMOVE FEED X1e40 Y20 Z30 F600", false, 2579,
         "the value of X is not a number: X1e40"},
        {"FeedOfLetters", 9, "QV_MACHMOVE FEED X245 Y20 Z30 F6OO", false, 2579,
         "the feed is not a number: F6OO"},
        {"MissingValue", 9, "QV_MACHMOVE FEED X245 Y Z30 F600", false, 2579,
         "the axis word is not a number: Y"},
        {"MissingFeed", 9, "QV_MACHMOVE FEED X245 Y20 Z30 F", false, 2579,
         "the feed is not a number: F"},
        {"TimeOfLetters", 9, "QV_MACHMOVE FEED X245 Y20 Z30 TIMEx", false, 2579,
         "the time is not a number: TIMEx"},
        {"TruncatedLastLine", 9, "QV_MACHMOVE FEED X245 Y20 Z", true, 2579,
         "the axis word is not a number: Z"},
        {"FiveAxisValue", 8, "QV_5AXMOVE RAPID X10 Y20 Z30 Inan J0 K1 F0 BLK1", false, 2579,
         "the value of I is not a finite number: Inan"},
        {"FiveAxisFeed", 8, "QV_5AXMOVE RAPID X10 Y20 Z30 I0 J0 K1 F6OO BLK1", false, 2579,
         "the feed is not a number: F6OO"},
        // The radius word's first character is not checked, the rest is.
        {"CompensationRadiusOfLetters", 9, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT Rabc", false, 2579,
         "the compensation radius is not a number: Rabc"},
        {"CompensationRadiusRunOn", 9, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R1.0.0", false, 2579,
         "the compensation radius is not a number: R1.0.0"},
        {"CompensationRadiusWithUnit", 9, "QV_CC_START QV_CC_CONTROL QV_CC_RIGHT X5mm", false, 2579,
         "the compensation radius is not a number: X5mm"},
        {"CompensationRadiusMissing", 9, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R", false, 2579,
         "the compensation radius is not a number: R"},
        {"CompensationRadiusInfinite", 9, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT Rinf", false, 2579,
         "the compensation radius is not a finite number: Rinf"},
        {"CompensationRadiusNotANumber", 9, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R-nan", false,
         2579, "the compensation radius is not a finite number: R-nan"},
        {"CompensationRadiusHuge", 9, "QV_CC_START QV_CC_CONTROL QV_CC_LEFT R1e999", false, 2579,
         "the compensation radius is not a number: R1e999"},
        // The radius is read before the mode and the side are looked at.
        {"CompensationRadiusBeforeMode", 9, "QV_CC_START QV_CC_COMPUTER QV_CC_LEFT Rx", false, 2579,
         "the compensation radius is not a number: Rx"},
        // An arc after a 5-axis move: the text holds both, from line 8.
        {"ArcFeedInfinite", 9,
         "QV_5AXMOVE RAPID X10 Y20 Z30 I0 J0 K1 F0 BLK1\nQV_5AXARCMOVE X0 Y10 Z30 R10 Finf", false,
         2579, "the value of F is not a finite number: Finf", 8},
        {"ArcFeedNotANumber", 9,
         "QV_5AXMOVE RAPID X10 Y20 Z30 I0 J0 K1 F0 BLK1\nQV_5AXARCMOVE X0 Y10 Z30 R10 FNaN", false,
         2579, "the value of F is not a finite number: FNaN", 8},
        {"ArcFeedInfinity", 9,
         "QV_5AXMOVE RAPID X10 Y20 Z30 I0 J0 K1 F0 BLK1\nQV_5AXARCMOVE X0 Y10 Z30 R10 FINFINITY",
         false, 2579, "the value of F is not a finite number: FINFINITY", 8},
        {"ArcFeedSignedInfinite", 9,
         "QV_5AXMOVE RAPID X10 Y20 Z30 I0 J0 K1 F0 BLK1\nQV_5AXARCMOVE X0 Y10 Z30 R10 F-inf", false,
         2579, "the value of F is not a finite number: F-inf", 8},
        {"ToolTolerance", 6, "QV_TOOL_PROFILE_CHORDAL_TOL 0.01mm", false, 2579,
         "the profile chordal tolerance is not a number: 0.01mm"},
        {"ToolLength", 7, "QV_TOOL_LEN_COMPENSATION nan", false, 2579,
         "the tool length compensation is not a finite number: nan"},
        {"OperationNumber", 2, "QV_OP_NUMBER 1.5", false, 2579,
         "the operation number is not a number: 1.5"},
        // A cut inside a number that still reads leaves the operation open.
        {"TruncatedInsideANumber", 9, "QV_MACHMOVE FEED X245 Y20 Z3", true, 25014,
         "Not all data entered: the file ends inside an operation (no QV_OP_END after it)"},
        // Errors that are not of a number name the word or the line too.
        {"UnknownKeyword", 9, "QV_MACHMOVEX FEED X245 Y20 Z30 F600", false, 25001,
         "UNKNOWN KEYWORD: QV_MACHMOVEX"},
        {"MisspelledMoveKind", 9, "QV_MACHMOVE FEDE X245 Y20 Z30 F600", false, 2579,
         "the feed is not a number: FEDE"},
        {"MoveWithTooFewWords", 9, "QV_MACHMOVE FEED X245", false, 5052,
         "Unknown definition for QV_MACHMOVE: QV_MACHMOVE FEED X245"},
        {"CommandWithoutItsValue", 4, "QV_TOOL_NUMBER", false, 25010,
         "Unknown definition of tool number: QV_TOOL_NUMBER"},
        {"MovesOfBothKinds", 9, "QV_5AXMOVE FEED X245 Y20 Z30 I0 J0 K1 F600 BLK2", false, 25017,
         "Mixed moves detected - file contains both QV_5AXMOVE and QV_MACHMOVE: "
         "QV_5AXMOVE FEED X245 Y20 Z30 I0 J0 K1 F600 BLK2"},
        // The machine has X, Y and Z only: a value of another axis would be
        // dropped on its way to it.
        {"AxisTheMachineLacks", 9, "QV_MACHMOVE FEED X245 Y20 Z30 B30 F600", false, 25016,
         "Unknown definition of MachMove: the machine has no axis B (its axes: X Y Z): B30"},
        {"FiveAxisWordsOnThreeAxes", 8, "QV_MACHMOVE RAPID X10 Y20 Z30 C0 A-90", false, 25016,
         "Unknown definition of MachMove: the machine has no axis C (its axes: X Y Z): C0"},
    };
    // Each place of the APT definition, not a number and not finite.
    for (size_t i = 0; i < 7; ++i)
        for (const char* bad : {"nan", "inf", "-inf", "1e999", "2x"})
        {
            std::vector<std::string> values = {"10", "20", "30", "0", "0", "0", "0"};
            values[i] = bad;
            std::string line = "QV_TOOL_DEF_APT";
            for (const std::string& value : values)
                line += " " + value;
            const bool notFinite =
                std::string(bad).find("inf") != std::string::npos || std::string(bad) == "nan";
            const std::string kind = bad[0] == '-'                 ? "MinusInf"
                                     : std::string(bad) == "1e999" ? "Huge"
                                     : std::string(bad) == "2x"    ? "Letters"
                                                                   : bad;
            cases.push_back({"Apt" + std::to_string(i + 1) + kind, 5, line, false, 2579,
                             std::string(apt[i]) +
                                 (notFinite ? " is not a finite number: " : " is not a number: ") +
                                 bad});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCLLine, ::testing::ValuesIn(BadCLLines()), Name);

// What an operation lacks is found at its end: the error stands at that line
// and says what is missing.
TEST(BadCLLines, AnOperationThatLacksDataSaysWhat)
{
    const struct
    {
        std::vector<size_t> left; // lines put out of the operation
        std::string missing;
    } cases[] = {
        {{3}, "the operation has no comment (QV_OP_COMMENT)"},
        {{2}, "the operation has no number (QV_OP_NUMBER)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.missing);
        std::vector<std::string> lines = kCLLines;
        for (const size_t line : c.left)
            lines[line - 1] = "QV_OP_START";
        const BadLine atEnd{"", 10, "", false, 25014, "Not all data entered: " + c.missing};
        ExpectRefused<qvCimCLParserException>([&] { ReadCL(WithLine(lines, 0, "", false)); }, atEnd,
                                              "pocket3x.cl");
    }
}

// ------------------------------------------------------------ simulation texts

const std::vector<std::string> kSimLines = {
    "#AXISNAME X Y Z",                    // 1
    "#TOOLCHANGE T1 50 0.01 0 0 0 0 0 0", // 2
    "#TOOLPARAMS 0 0 1 1 0",              // 3
    "#CUTTINGPART",                       // 4
    "#POINT X=0 Y=0",                     // 5
    "#POINT X=5 Y=0",                     // 6
    "#POINT X=5 Y=20",                    // 7
    "#M X=1 Y=2 Z=3 #N1#AG0 AF=0",        // 8
    "#M X=5 #N2#AG1 AF=600",              // 9
};

class BadSimLine : public ::testing::TestWithParam<BadLine>
{
};

void ReadSim(const std::string& text)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("slots3x.sim");
    qvtest::WriteFileBytes(path, text);
    qvVeskOperationBuilder::GetOperationsFromSimFile(path, nullptr);
}

TEST(BadSimLines, TheFileOfTheCasesIsRead)
{
    EXPECT_NO_THROW(ReadSim(WithLine(kSimLines, 0, "", false)));
}

TEST_P(BadSimLine, IsRefusedNamingFileLineAndWord)
{
    const BadLine& c = GetParam();
    const std::string text = WithLine(kSimLines, c.line, c.text, c.cut);
    const auto read = [&] { ReadSim(text); };
    if (c.code == 2579)
        ExpectRefused<qvmiscException>(read, c, "slots3x.sim");
    else if (c.code == 0)
        ExpectRefused<misc::qvParserException>(read, c, "slots3x.sim");
    else
        ExpectRefused<exceptions::qvVeskanToolPathFormatSyntaxException>(read, c, "slots3x.sim");
}

const std::vector<BadLine> kBadSimLines = {
    {"RunOnNumber", 9, "#M X=245.0.00", false, 625010,
     "Move (625010): the value of X is not a number: 245.0.00"},
    {"Letters", 9, "#M X=abc", false, 625010, "Move (625010): the value of X is not a number: abc"},
    {"NotANumber", 9, "#M X=nan", false, 625010,
     "Move (625010): the value of X is not a finite number: nan"},
    {"Infinite", 9, "#M X=inf", false, 625010,
     "Move (625010): the value of X is not a finite number: inf"},
    {"Hexadecimal", 9, "#M X=0x10", false, 625010,
     "Move (625010): the value of X is not a number: 0x10"},
    {"MissingValue", 9, "#M X= #N2", false, 625010, "Move (625010): the value of X is missing: X"},
    {"TruncatedLastLine", 9, "#M X", true, 625010, "Move (625010): the value of X is missing: X"},
    {"FeedOfLetters", 9, "#M X=5 #N2#AG1 AF=6OO", false, 2579,
     "the value of AF is not a number: 6OO"},
    {"TimeNotFinite", 9, "#M X=5 #N2#AT=inf", false, 2579,
     "the value of AT is not a finite number: inf"},
    {"ProfilePointNotFinite", 6, "#POINT X=nan Y=0", false, 625013,
     "ProfilePoint (625013): the value of X is not a finite number: X=nan"},
    {"ProfilePointRunOn", 7, "#POINT X=5 Y=20.0.0", false, 625013,
     "ProfilePoint (625013): the value of Y is not a number: Y=20.0.0"},
    {"ToolValue", 2, "#TOOLCHANGE T1 50 0.01 nan 0 0 0 0 0", false, 2579,
     "value 3 of TOOLCHANGE is not a finite number: nan"},
    {"ToolParameter", 3, "#TOOLPARAMS 0 0 1 1x 0", false, 2579,
     "value 4 of TOOLPARAMS is not a number: 1x"},
    // Errors of the line's form repeat the line or name the keyword.
    {"UnknownKeyword", 2, "#TOOLCHANGX T1 50 0.01 0 0 0 0 0 0", false, 0,
     "Unknown error.: unknown keyword: #TOOLCHANGX"},
    {"ToolChangeValueMissing", 2, "#TOOLCHANGE T1 50 0.01 0 0 0 0 0", false, 625004,
     "ToolChange (625004): #TOOLCHANGE T1 50 0.01 0 0 0 0 0"},
    {"LineWithoutHash", 5, "POINT X=0 Y=0", false, 625001,
     "syntax error (625001): a line begins with # or (: POINT X=0 Y=0"},
    {"MoveValueNotANumber", 9, "#M X=5 Y=abc #N2", false, 625010,
     "Move (625010): the value of Y is not a number: abc"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadSimLine, ::testing::ValuesIn(kBadSimLines), Name);

} // namespace test_reader_numbers

namespace test_reader_numbers
{

// A program that leaves the machine's travel is refused by the limit modes
// that check it; the refusal says which block leaves it first, not only how
// far the path reaches.
TEST(ProgramBeyondTheLimits, IsRefusedNamingTheFirstBlockBeyondThem)
{
    // mill3x: Z from -508 to 0 on the machine, the tip 300 below it at most;
    // block 3 goes far below, block 4 further.
    const std::vector<std::string> lines = {
        "QV_UNITS_METRIC 1",
        "QV_OP_NUMBER 1",
        "QV_OP_COMMENT deep",
        "QV_TOOL_NUMBER 1",
        "QV_TOOL_DEF_APT 10 20 30 0 0 0 0",
        "QV_TOOL_PROFILE_CHORDAL_TOL 0.01",
        "QV_TOOL_LEN_COMPENSATION 0",
        "QV_5AXMOVE RAPID X10 Y20 Z30 I0 J0 K1 F0 BLK1",
        "QV_5AXMOVE FEED X10 Y20 Z20 I0 J0 K1 F600 BLK2",
        "QV_5AXMOVE FEED X10 Y20 Z-4000 I0 J0 K1 F600 BLK3",
        "QV_5AXMOVE FEED X10 Y20 Z-5000 I0 J0 K1 F600 BLK4",
        "QV_OP_END",
    };
    qvtest::TempFolder folder;
    const std::string path = folder.File("deep3x.cl");
    qvtest::WriteFileBytes(path, WithLine(lines, 0, "", false));
    for (const post::qvLTXParam::MachineLimits mode :
         {post::qvLTXParam::TRANSLATION_LIMITS, post::qvLTXParam::ALL_LIMITS})
    {
        SCOPED_TRACE(mode);
        qvAutoPointer<OperationList> list(new OperationList());
        Units units = measures::qvUnitsFactory::METRIC;
        try
        {
            qvVeskOperationBuilder::GetOperationsFromCLFile(list, units, path, kMill3x,
                                                            cadcam::qvTPoint3d<double>(0, 0, 0),
                                                            mode, 0.01, std::string());
            ADD_FAILURE() << "posted without an error";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(5008u, e.GetErrorCode());
            EXPECT_EQ("deep3x.cl, line 12: The machine limits are reached and exceeded for:\n\n"
                      "\tZ = -5500.00 (min.-508.00)\n\nfirst at block 3",
                      e.GetErrorMessage());
        }
    }
    // Without a check the program is posted as it is.
    qvAutoPointer<OperationList> list(new OperationList());
    Units units = measures::qvUnitsFactory::METRIC;
    EXPECT_NO_THROW(qvVeskOperationBuilder::GetOperationsFromCLFile(
        list, units, path, kMill3x, cadcam::qvTPoint3d<double>(0, 0, 0),
        post::qvLTXParam::NO_LIMITS, 0.01, std::string()));
    EXPECT_EQ(1u, list->size());
}

} // namespace test_reader_numbers

namespace test_reader_numbers
{

// The window can be asked for a CL file before a machine is loaded: the user
// is told that a machine is needed, not of a null pointer.
TEST(ClFileBeforeAMachine, IsRefusedSayingThatAMachineIsNeeded)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("pocket3x.cl");
    qvtest::WriteFileBytes(path, WithLine(kCLLines, 0, "", false));
    qvAutoPointer<OperationList> list(new OperationList());
    Units units = measures::qvUnitsFactory::METRIC;
    const std::string needed = "pocket3x.cl: a machine is needed to read this file; load a "
                               "machine first";
    qvtest::ExpectError<misc::qvException>(
        [&]
        {
            qvVeskOperationBuilder::GetOperationsFromCLFile(
                list, units, path, std::string(), cadcam::qvTPoint3d<double>(0, 0, 0),
                post::qvLTXParam::ALL_LIMITS, 0.01, std::string());
        },
        0, needed);
    EXPECT_TRUE(list->empty());
}

} // namespace test_reader_numbers
