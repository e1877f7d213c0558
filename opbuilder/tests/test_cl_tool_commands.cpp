/*
 * Runs single command lines through ToolLines and checks what they leave in a qvCLToolRecord.
 * Refused lines come first: a wrong word count ends in a qvCimCLParserException with a code per
 * command, a word that is no finite number in a qvmiscException, and either way a new record must
 * stay as it was. The later tests take accepted lines and follow their numbers into profiles,
 * lathe parts, pending points and tools. Order matters within a test, because an extrusion vector
 * or contour goes to the lathe part that an earlier line made current.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvWireTool.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/tests/cl_tool_lines.h"
#include "testing/qvExpectError.h"

namespace test_cl_tool_commands
{

using cl_tool_lines::Points;
using cl_tool_lines::ProfileOf;
using cl_tool_lines::ToolLines;

// A refused line with the code and the exact message its exception must carry.
struct ErrorRow
{
    const char* line;
    uint32_t code;
    const char* text;
};

// Nothing of a refused line reaches the record.
void ExpectUntouched(const qvCLToolRecord& record)
{
    // A new record already owns a holder and an arbor object, so those two are checked for an
    // empty profile and not for null.
    EXPECT_TRUE(record.GetTool().IsNull());
    EXPECT_TRUE(record.GetPendingPoints().empty());
    EXPECT_TRUE(record.GetParts().empty());
    EXPECT_EQ(record.GetCurrentLathePart(), nullptr);
    EXPECT_TRUE(ProfileOf(*record.GetHolder()).empty());
    EXPECT_TRUE(ProfileOf(*record.GetArbor()).empty());
}

// The rows sit just outside the accepted counts: the APT definition takes seven numbers, so six
// and eight are refused; a lathe part takes one value, a vector three, a point two, and a wire one
// or two, so zero and three fail there.
TEST(ClToolCommands, WrongWordCountsAreRefusedWithTheirCodes)
{
    const char* const apt = "Unknown definition of tool definition";
    const char* const cut = "Unknown definition of lathe tool cutting part";
    const char* const holder = "Unknown definition of lathe tool holder part";
    const char* const vector = "Unknown definition of extrusion vector";
    const char* const point = "Unknown point definition";
    const char* const wire = "Unknown wire definition";
    const std::vector<ErrorRow> rows = {
        {"QV_TOOL_DEF_APT", 25008, apt},
        {"QV_TOOL_DEF_APT 10 20 30 0 0 0", 25008, apt},
        {"QV_TOOL_DEF_APT 10 20 30 0 0 0 0 1", 25008, apt},
        // The count is checked before any word is read.
        {"QV_TOOL_DEF_APT a b c", 25008, apt},
        {"QV_LATHE_TOOL_CUT_PART_DEF", 25026, cut},
        {"QV_LATHE_TOOL_CUT_PART_DEF 1 2", 25026, cut},
        {"QV_LATHE_TOOL_HOLDER_PART_DEF", 25027, holder},
        {"QV_LATHE_TOOL_HOLDER_PART_DEF H=1 H=2", 25027, holder},
        {"QV_EXTRUSION_VECTOR 0 0", 25028, vector},
        {"QV_EXTRUSION_VECTOR 0 0 1 1", 25028, vector},
        {"QV_POINT", 25034, point},
        {"QV_POINT 1", 25034, point},
        {"QV_POINT 1 2 3", 25034, point},
        // A quoted stretch is one word.
        {"QV_POINT \"1 2\"", 25034, point},
        {"QV_WIRE_DEFINITION", 25049, wire},
        {"QV_WIRE_DEFINITION 1 2 3", 25049, wire},
    };
    for (const ErrorRow& row : rows)
    {
        SCOPED_TRACE(row.line);
        // A new record for each row, so that a change made by one line cannot show up as the
        // failure of the next.
        ToolLines lines;
        qvtest::ExpectError<qvCimCLParserException>([&] { lines.Run(row.line); }, row.code,
                                                    row.text);
        ExpectUntouched(lines.Record());
    }
}

// A word of a tool that is not wholly a finite number never reaches the
// tool builders: a NaN or inf there crashed or cut another tool.
TEST(ClToolCommands, WordsThatAreNoNumbersFailTheConversion)
{
    struct Row
    {
        const char* line;
        const char* text;
    };
    // Two texts tell the causes apart. A word with anything left over after its number, such as
    // 24mm or 0.5.0, is "not a number"; nan and inf, in either case and with a sign, do parse and
    // are refused as "not a finite number". List commands count their values from 1, so abc in "20
    // 0 abc 50" is value 3. A named value is quoted whole, as in W=abc.
    const Row rows[] = {
        {"QV_TOOL_DEF_APT 10 20 x 0 0 0 0", "the shoulder length is not a number: x"},
        // The flag word is read as a number too.
        {"QV_TOOL_DEF_APT 10 20 30 0 0 0 k", "the APT flag is not a number: k"},
        {"QV_TOOL_DEF_APT nan 20 30 0 0 0 0", "the diameter is not a finite number: nan"},
        {"QV_TOOL_DEF_APT 10 inf 30 0 0 0 0", "the flute length is not a finite number: inf"},
        {"QV_TOOL_DEF_APT 10 20 -inf 0 0 0 0", "the shoulder length is not a finite number: -inf"},
        {"QV_TOOL_DEF_APT 10 20 30 NaN 0 0 0", "the corner radius is not a finite number: NaN"},
        {"QV_TOOL_DEF_APT 10 20 30 0 infinity 0 0",
         "the point angle is not a finite number: infinity"},
        {"QV_TOOL_DEF_APT 10 20 30 0 0 nan 0", "the taper angle is not a finite number: nan"},
        {"QV_TOOL_DEF_APT 10 20 30 0 0 0 inf", "the APT flag is not a finite number: inf"},
        {"QV_TOOL_DEF_APT 10 20 30 0.5.0 0 0 0", "the corner radius is not a number: 0.5.0"},
        {"QV_TOOL_HLD_DEF 20 0 abc 50", "value 3 of QV_TOOL_HLD_DEF is not a number: abc"},
        {"QV_TOOL_ARB_DEF x", "value 1 of QV_TOOL_ARB_DEF is not a number: x"},
        {"QV_TOOL_ARB_DEF 24 0 24mm 10", "value 3 of QV_TOOL_ARB_DEF is not a number: 24mm"},
        {"QV_TOOL_NON_CUT_PART_DEF 1 y", "value 2 of QV_TOOL_NON_CUT_PART_DEF is not a number: y"},
        {"QV_TOOL_CUT_PART_DEF z 1", "value 1 of QV_TOOL_CUT_PART_DEF is not a number: z"},
        {"QV_TOOL_CUT_PART_DEF 0 0 nan 0",
         "value 3 of QV_TOOL_CUT_PART_DEF is not a finite number: nan"},
        {"QV_CONTOUR 0 0 q 1", "value 3 of QV_CONTOUR is not a number: q"},
        {"QV_POINT a 1", "the x of the point is not a number: a"},
        {"QV_POINT 1 b", "the z of the point is not a number: b"},
        {"QV_POINT 1 inf", "the z of the point is not a finite number: inf"},
        {"QV_LATHE_TOOL_CUT_PART_DEF W=abc",
         "the value of QV_LATHE_TOOL_CUT_PART_DEF is not a number: W=abc"},
        {"QV_LATHE_TOOL_CUT_PART_DEF W=",
         "the value of QV_LATHE_TOOL_CUT_PART_DEF is not a number: W="},
        {"QV_LATHE_TOOL_CUT_PART_DEF 12.5mm",
         "the value of QV_LATHE_TOOL_CUT_PART_DEF is not a number: 12.5mm"},
        {"QV_LATHE_TOOL_CUT_PART_DEF 7=x",
         "the value of QV_LATHE_TOOL_CUT_PART_DEF is not a number: 7=x"},
        {"QV_LATHE_TOOL_HOLDER_PART_DEF abc",
         "the value of QV_LATHE_TOOL_HOLDER_PART_DEF is not a number: abc"},
        {"QV_EXTRUSION_VECTOR X=0 Y=q Z=1", "the y of the extrusion vector is not a number: Y=q"},
        {"QV_WIRE_DEFINITION d", "the wire diameter is not a number: d"},
        {"QV_WIRE_DEFINITION 1 e", "the wire length is not a number: e"},
        {"QV_WIRE_DEFINITION 0.2 15mm", "the wire length is not a number: 15mm"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.line);
        ToolLines tool;
        // Both kinds of failure share code 2579, so only the text shows which check refused the
        // word.
        qvtest::ExpectError<qvmiscException>([&] { tool.Run(row.line); }, 2579, row.text);
        // Words before the bad one may have converted well, as 10 and 20 do in "10 20 x". They
        // must not be stored, so the whole line has to be converted before the record is changed.
        ExpectUntouched(tool.Record());
    }
}

// The number is what follows the equals sign, or the whole word if there is none. The name may be
// empty, so "=4" gives 4, and quotes are gone before the word is split, so a quoted W=1.5 gives
// 1.5.
TEST(ClToolCommands, LathePartValuesFollowTheNameValueRule)
{
    struct Row
    {
        const char* word;
        double value;
    };
    const std::vector<Row> rows = {
        {"W=2.5", 2.5},
        {"2.5", 2.5},
        {"=4", 4.0},
        {"\"W=1.5\"", 1.5},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.word);
        ToolLines lines;
        lines.Run(std::string("QV_LATHE_TOOL_CUT_PART_DEF ") + row.word);
        EXPECT_EQ(lines.Record().GetLatheCuttingPart().value, row.value);
        // Comparing addresses shows that the current part is the record's own cutting part and not
        // a copy. Later vector and contour lines write through this pointer.
        EXPECT_EQ(lines.Record().GetCurrentLathePart(), &lines.Record().GetLatheCuttingPart());

        // The same record is used again on purpose: the current part has to move from the cutting
        // part to the holder part.
        lines.Run(std::string("QV_LATHE_TOOL_HOLDER_PART_DEF ") + row.word);
        EXPECT_EQ(lines.Record().GetLatheHolderPart().value, row.value);
        EXPECT_EQ(lines.Record().GetCurrentLathePart(), &lines.Record().GetLatheHolderPart());
    }
}

// Values are taken by position and the names are not matched against the axes: A=0 B=0 C=1 gives
// the same vector as X=0 Y=0 Z=1.
TEST(ClToolCommands, ExtrusionVectorTakesNamedOrPlainValues)
{
    const char* const lines[] = {"QV_EXTRUSION_VECTOR X=0 Y=0 Z=1", "QV_EXTRUSION_VECTOR 0 0 1",
                                 "QV_EXTRUSION_VECTOR A=0 B=0 C=1"};
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        ToolLines tool;
        // The vector is stored in the current lathe part, so a part line has to run first.
        tool.Run("QV_LATHE_TOOL_CUT_PART_DEF 0");
        tool.Run(line);
        const cadcam::qvTPoint3d<double>& v = tool.Record().GetLatheCuttingPart().extrusionVector;
        EXPECT_EQ(v.x, 0.0);
        EXPECT_EQ(v.y, 0.0);
        EXPECT_EQ(v.z, 1.0);
    }
    ToolLines tool;
    tool.Run("QV_LATHE_TOOL_HOLDER_PART_DEF 0");
    // Three different values, one of them negative, reveal swapped axes or a lost sign, which 0 0
    // 1 could not do for x and y.
    tool.Run("QV_EXTRUSION_VECTOR X=1.5 Y=-2 Z=3");
    const cadcam::qvTPoint3d<double>& v = tool.Record().GetLatheHolderPart().extrusionVector;
    EXPECT_EQ(v.x, 1.5);
    EXPECT_EQ(v.y, -2.0);
    EXPECT_EQ(v.z, 3.0);
}

TEST(ClToolCommands, NumberListsReachTheRecordInOrder)
{
    ToolLines lines;
    // An empty list is accepted and gives an empty profile; unlike the fixed-size commands, this
    // one has no count error here.
    lines.Run("QV_TOOL_HLD_DEF");
    EXPECT_TRUE(ProfileOf(*lines.Record().GetHolder()).empty());

    lines.Run("QV_TOOL_HLD_DEF 20 0 20 50");
    // The numbers are pairs of diameter and height, while the profile holds radius and height: 20
    // 0 becomes (10, 0) and 20 50 becomes (10, 50).
    EXPECT_EQ(ProfileOf(*lines.Record().GetHolder()), (Points{{10, 0}, {10, 50}}));
    // Quotes are dropped; the leading number of a word counts.
    lines.Run("QV_TOOL_ARB_DEF \"24\" 0  24 10");
    EXPECT_EQ(ProfileOf(*lines.Record().GetArbor()), (Points{{12, 0}, {12, 10}}));
    // Halving applies to the part profiles too: 0 0 10 0 10 20 becomes (0, 0), (5, 0), (5, 20).
    lines.Run("QV_TOOL_CUT_PART_DEF 0 0 10 0 10 20");
    lines.Run("QV_TOOL_NON_CUT_PART_DEF 8 20 8 35");
    // Cutting and non-cutting parts go into one list in the order of their lines, so front is the
    // cutting part and back the other.
    const qvCLToolRecord::PartList& parts = lines.Record().GetParts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(ProfileOf(*parts.front()), (Points{{0, 0}, {5, 0}, {5, 20}}));
    EXPECT_EQ(ProfileOf(*parts.back()), (Points{{4, 20}, {4, 35}}));

    lines.Run("QV_LATHE_TOOL_CUT_PART_DEF 0");
    // Lathe contours are not diameters: the values are kept as written, so 3 stays 3. The contour
    // goes to the cutting part opened on the line before.
    lines.Run("QV_CONTOUR 0 0 3 0 3 2");
    ASSERT_EQ(lines.Record().GetLatheCuttingPart().contours.size(), 1u);
    EXPECT_EQ(cl_tool_lines::PolyLinePoints(lines.Record().GetLatheCuttingPart().contours[0]),
              (Points{{0, 0}, {3, 0}, {3, 2}}));
}

// Points pile up in one flat list of x, z, x, z. The second line must append to the first and not
// replace it.
TEST(ClToolCommands, PointPassesXThenZ)
{
    ToolLines lines;
    lines.Run("QV_POINT 3 4");
    lines.Run("QV_POINT -1.5 \"2\"");
    EXPECT_EQ(lines.Record().GetPendingPoints(), (std::vector<double>{3, 4, -1.5, 2}));
}

TEST(ClToolCommands, AptFlagIsTheSeventhNumberNotZero)
{
    struct Row
    {
        const char* seventh;
        bool slot;
    };
    // 0.5 must count as set, so the flag may not be cut to an integer before the test, and -0 must
    // count as clear because it compares equal to zero.
    const std::vector<Row> rows = {{"0", false},  {"-0", false}, {"0.0", false},
                                   {"0.5", true}, {"1", true},   {"-2", true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.seventh);
        ToolLines lines;
        // A slot mill needs an arbor.
        lines.Run("QV_TOOL_ARB_DEF 4 0 4 10");
        lines.Run(std::string("QV_TOOL_DEF_APT 10 20 30 0 0 0 ") + row.seventh);
        const cadcam::qvTool* tool = lines.Record().GetTool().GetPointer();
        // Both casts are checked because a missing tool would pass the first one when no slot mill
        // is expected; the second then fails on null.
        EXPECT_EQ(dynamic_cast<const cadcam::qvSlotMill*>(tool) != nullptr, row.slot);
        EXPECT_EQ(dynamic_cast<const cadcam::qvEndMill*>(tool) != nullptr, !row.slot);
    }
}

// A length that is left out or zero becomes ten times the diameter: 0.25 gives 2.5 and 0.3 gives
// 3.0. A positive length such as 40 is kept.
TEST(ClToolCommands, WireTakesDiameterAndOptionalLength)
{
    struct Row
    {
        const char* line;
        float diameter;
        float length;
    };
    const std::vector<Row> rows = {
        {"QV_WIRE_DEFINITION 0.25", 0.25f, 2.5f},
        {"QV_WIRE_DEFINITION 0.3 0", 0.3f, 3.0f},
        {"QV_WIRE_DEFINITION 0.3 40", 0.3f, 40.0f},
        {"QV_WIRE_DEFINITION \"0.2\" 15", 0.2f, 15.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.line);
        ToolLines lines;
        // A compensation given earlier must be overwritten: 7.0 here has to read 0.0 after the
        // wire line.
        lines.Record().SetLengthCompensation(7.0);
        lines.Run(row.line);
        const auto* wire =
            dynamic_cast<const cadcam::qvWireTool*>(lines.Record().GetTool().GetPointer());
        ASSERT_NE(wire, nullptr);
        EXPECT_FLOAT_EQ(wire->GetFirstValue(), row.diameter);
        EXPECT_FLOAT_EQ(wire->GetSecondValue(), row.length);
        EXPECT_EQ(lines.Record().GetLengthCompensation(), 0.0);
    }
}

} // namespace test_cl_tool_commands
