/*
 * Table-driven checks of the small conversions a CL file relies on: writing a double
 * right-aligned, reading numbers with zero as the fallback, splitting leading letters off a word,
 * and numbering posted moves. Each case builds its own rows and shares no state with the others.
 * Failures go through ExpectError, which gets the exception type, the error code and the message,
 * so a changed text breaks a case as surely as a changed result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/misc/qvmiscException.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLNumberHelpers.h"
#include "post/library/qvPostedMove.h"
#include "testing/qvExpectError.h"

namespace test_cl_number_helpers
{

using qvtest::ExpectError;

// Both Parts' cases; every row goes through the free function and through
// the CL file's member, which forwards to it.
TEST(ClNumberHelpers, FormatRightAlignedTable)
{
    struct Row
    {
        double value;
        int width;
        int precision;
        const char* expected;
    };
    // With precision 0 the value is cut toward zero, not rounded: 7.9 gives 7, and -0.9 gives 0
    // without a minus sign. The width is a minimum, so 12345 in width 4 keeps its five digits, and
    // a zero or negative width adds no blanks. The last two rows fit an int only after the cut.
    const std::vector<Row> rows = {
        {7.9, 4, 0, "   7"},
        {12345.0, 4, 0, "12345"},
        {12.5, 8, 0, "      12"},
        {12.5, 8, 3, "  12.500"},
        {-3.7, 2, 0, "-3"},
        {-3.7, 4, 0, "  -3"},
        {-0.9, 3, 0, "  0"},
        {3.0, 4, 0, "   3"},
        {12.5, 8, 5, "12.50000"},
        {12.5, 0, 1, "12.5"},
        {12.5, -3, 1, "12.5"},
        {-1.25, 7, 2, "  -1.25"},
        {2147483647.9, 1, 0, "2147483647"},
        {-2147483648.5, 1, 0, "-2147483648"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(FormatRightAligned(row.value, row.width, static_cast<int16_t>(row.precision)),
                  row.expected)
            << row.value << " " << row.width << " " << row.precision;
        EXPECT_EQ(qvCLFile::FormatRightAligned(row.value, row.width, row.precision), row.expected)
            << row.value << " " << row.width << " " << row.precision;
    }
}

TEST(ClNumberHelpers, FormatRightAlignedFailures)
{
    const char* text = "Conversion from value to string failed.";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ExpectError<qvmiscException>([&] { FormatRightAligned(nan, 4, 0); }, 2576, text);
    // Precision 0 goes through an int, and 3e9 is above its largest value, 2147483647.
    ExpectError<qvmiscException>([] { FormatRightAligned(3e9, 4, 0); }, 2576, text);
    ExpectError<qvmiscException>([] { FormatRightAligned(1.0, 4, -1); }, 2576, text);
    ExpectError<qvmiscException>([] { qvCLFile::FormatRightAligned(1.0, 4, -1); }, 2576, text);
    // 40000 does not fit the int16_t of the free function; an unchecked cast would wrap it to
    // -25536. The member has to report it as a failed conversion.
    ExpectError<qvmiscException>([] { qvCLFile::FormatRightAligned(1.0, 4, 40000); }, 2576, text);
    // A value with decimals needs no int.
    EXPECT_EQ(FormatRightAligned(3e9, 4, 1), "3000000000.0");
}

TEST(ClNumberHelpers, ToNumberOrZeroTable)
{
    struct Row
    {
        const char* text;
        float asFloat;
        double asDouble;
        int asInt;
    };
    // Reading stops at the first character that does not fit, so "12abc" gives 12. The int reading
    // stops at the point as well: "1.5e3" is 1500 as a double but 1 as an int. A result of 0 does
    // not tell bad text from a real zero.
    const std::vector<Row> rows = {
        {"abc", 0.0f, 0.0, 0},          {"", 0.0f, 0.0, 0},
        {"1.5e3", 1500.0f, 1500.0, 1},  {"12abc", 12.0f, 12.0, 12},
        {"  -7.25", -7.25f, -7.25, -7}, {"+5", 5.0f, 5.0, 5},
        {"X12", 0.0f, 0.0, 0},          {"0.1", 0.1f, 0.1, 0},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ToFloatOrZero(row.text), row.asFloat) << row.text;
        EXPECT_EQ(ToDoubleOrZero(row.text), row.asDouble) << row.text;
        EXPECT_EQ(ToIntOrZero(row.text), row.asInt) << row.text;
    }
}

TEST(ClNumberHelpers, SplitLetterPrefixTable)
{
    struct Row
    {
        const char* word;
        const char* prefix;
        const char* rest;
    };
    // A sign or digit ends the prefix, but a point after a letter still belongs to it: "X.5"
    // splits into "X." and "5".
    const std::vector<Row> rows = {
        {"X-12.5", "X", "-12.5"}, {"FEED", "FEED", ""}, {"12", "", "12"},
        {"+5", "", "+5"},         {"B+90", "B", "+90"}, {"", "", ""},
        {"AB1C2", "AB", "1C2"},   {"-", "", "-"},       {"X.5", "X.", "5"},
    };
    for (const Row& row : rows)
    {
        // The call cuts the prefix off its argument, so each row needs a fresh, writable copy of
        // the word.
        std::string word = row.word;
        EXPECT_EQ(SplitLetterPrefix(word), row.prefix) << row.word;
        EXPECT_EQ(word, row.rest) << row.word;
    }
}

TEST(ClNumberHelpers, PostedMoveAxisCountOfTheFourKinds)
{
    const post::qvPosted3axMove three;
    const post::qvPosted4axMove four;
    const post::qvPosted5axMove five;
    const post::qvPosted6axMove six;
    EXPECT_EQ(GetPostedMoveAxisCount(three), 3);
    EXPECT_EQ(GetPostedMoveAxisCount(four), 4);
    EXPECT_EQ(GetPostedMoveAxisCount(five), 5);
    EXPECT_EQ(GetPostedMoveAxisCount(six), 6);
    // Through the base class too.
    const post::qvPostedMove& base = six;
    EXPECT_EQ(GetPostedMoveAxisCount(base), 6);
}

TEST(ClNumberHelpers, PostedMoveTypeNumberTable)
{
    for (unsigned int type = 0; type <= 7; ++type)
        EXPECT_EQ(PostedMoveTypeNumber(type), static_cast<int>(type) + 1) << type;
    // 8 is the first value past the range. For 0xFFFFFFFF a bare "plus one" would wrap to 0, so
    // the range has to be checked before the addition.
    for (unsigned int type : {8u, 9u, 0xFFFFFFFFu})
        ExpectError<misc::qvException>([type] { PostedMoveTypeNumber(type); }, 0,
                                       "Unknown qvPostedMove type!");
}

} // namespace test_cl_number_helpers
