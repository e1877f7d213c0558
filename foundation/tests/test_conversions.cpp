/*
 * Checks number-to-text and text-to-number conversion, the reading of numbers from character
 * spans, and text helpers that work on a single-byte code page. Most tests walk a local table of
 * inputs and expected results, with a trace that names the failing row. Refused conversions go
 * through one shared helper that compares both the error code and the message. Targets start from
 * a value that differs from the expected result, so a conversion that wrote nothing, or wrote on
 * failure, shows up. The decimal reading test takes its expected values from the C library instead
 * of a table.
 */
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvConversionsInPlace.h"
#include "foundation/misc/qvmiscException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace test_conversions
{

namespace
{

using misc::from_value;
using misc::to_value;

// Runs the action and passes only if it throws a qvmiscException with this code and text. A normal
// return reaches the ADD_FAILURE behind the call; an exception of another type is not caught here
// and goes on to gtest.
void ExpectMiscError(uint32_t code, const char* text, const std::function<void()>& action)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception";
    }
    catch (const qvmiscException& e)
    {
        EXPECT_EQ(code, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

TEST(FromValue, Integers)
{
    EXPECT_EQ("0", from_value(0));
    EXPECT_EQ("-2147483648", from_value(std::numeric_limits<int>::min()));
    EXPECT_EQ("2147483647", from_value(std::numeric_limits<int>::max()));
    // The precision is ignored for integers.
    EXPECT_EQ("-5", from_value(-5, 3));
    // The largest unsigned values, 2^32 - 1 and 2^64 - 1, would print as -1 if they were formatted
    // as signed numbers.
    EXPECT_EQ("4294967295", from_value(std::numeric_limits<unsigned int>::max()));
    EXPECT_EQ("18446744073709551615", from_value(std::numeric_limits<uint64_t>::max()));
    EXPECT_EQ("-9223372036854775808", from_value(std::numeric_limits<int64_t>::min()));
    // 2^40 has its low 32 bits all zero, so a cut to 32 bits on the way would print "0".
    EXPECT_EQ("1099511627776", from_value(int64_t(1) << 40));
}

TEST(FromValue, RealsWithPrecision)
{
    // Precision 0 stands for the default six decimals, not for none: 1.5 gives "1.500000". -0.25
    // is exact in binary and lies halfway between -0.2 and -0.3, so one decimal rounds to the even
    // digit, "-0.2".
    const struct
    {
        double value;
        unsigned short precision;
        const char* text;
    } cases[] = {
        {1.5, 0, "1.500000"}, {1.5, 2, "1.50"},           {2.0 / 3.0, 3, "0.667"},
        {-0.25, 1, "-0.2"},   {1e6, 0, "1000000.000000"}, {0.1, 12, "0.100000000000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, from_value(c.value, c.precision));
    }
    // A float is widened first: its own rounding shows at high precision.
    EXPECT_EQ("0.100000", from_value(0.1f));
    // The float nearest to 0.1 is about 0.10000000149, which ten decimals show as 0.1000000015,
    // while six decimals hide it.
    EXPECT_EQ("0.1000000015", from_value(0.1f, 10));
}

TEST(FromValue, DoubleValueWithPrecision)
{
    // The precision is an int here, so a negative one can be passed, as the check after the loop
    // does. -1.25 at one decimal is again an exact tie and goes to the even digit, "-1.2".
    const struct
    {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {8.0, 2, "8.00"},
        {-1.25, 1, "-1.2"},
        {0.5, 0, "0.500000"},
        {123.456789, 3, "123.457"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, misc::from_double_value(c.value, c.precision));
    }
    ExpectMiscError(2576, "Conversion from value to string failed.",
                    [] { misc::from_double_value(1.0, -1); });
}

TEST(FromValue, TextLongerThanTheBufferFails)
{
    // 1e300 has 301 digits before the point: it fits with six decimals but
    // not with a thousand.
    EXPECT_EQ(308u, from_value(1e300).size());
    // 301 digits, the point and 1000 decimals make 1302 characters.
    ExpectMiscError(2576, "Conversion from value to string failed.",
                    [] { from_value(1e300, 1000); });
    // The float overload has the same limit: 1e30f has 31 digits before the point, so 31 + 1 +
    // 1020 = 1052 characters are too many.
    ExpectMiscError(2576, "Conversion from value to string failed.",
                    [] { from_value(1e30f, 1020); });
}

TEST(ToValue, Integers)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // decimal digit. So "12abc" gives 12, and "0x10" gives 0 because the x ends the number.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {{"42", 42}, {"  -7", -7}, {"+3", 3}, {"12abc", 12}, {"0x10", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        int value = -1;
        to_value(c.text, value);
        EXPECT_EQ(c.value, value);
    }
}

TEST(ToValue, UnsignedIsHexadecimal)
{
    // The unsigned overload reads base 16 with or without the 0x prefix: "10" is 16. In "12abc"
    // all five characters are hexadecimal digits, so nothing is cut off as it is for an int; "7g"
    // stops at the g.
    const struct
    {
        const char* text;
        unsigned int value;
    } cases[] = {
        {"10", 16u},         {"ff", 255u}, {"FF", 255u}, {"0x1F", 31u}, {"FFFFFFFF", 0xFFFFFFFFu},
        {"12abc", 0x12ABCu}, {"7g", 7u}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        unsigned int value = 1;
        to_value(c.text, value);
        EXPECT_EQ(c.value, value);
    }
}

TEST(ToValue, Reals)
{
    double d = 0;
    to_value("2.5", d);
    EXPECT_EQ(2.5, d);
    to_value("-1e3", d);
    EXPECT_EQ(-1000.0, d);
    // The blank in front is skipped and the unit behind is ignored. 0.25 is exact in a float, so a
    // plain comparison is enough.
    float f = 0;
    to_value(" 0.25mm", f);
    EXPECT_EQ(0.25f, f);
}

TEST(ToValue, TextWithoutAValueFailsAndLeavesTheTarget)
{
    // Each text lacks a digit where the number has to start. ",5" belongs here because the comma
    // is not taken as a decimal mark.
    const char* const texts[] = {"x1", "", "   ", "abc", "-", ",5"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        int i = 11;
        double d = 1.25;
        float f = 2.5f;
        ExpectMiscError(2579, "Conversion from string to value failed.",
                        [&] { to_value(text, i); });
        ExpectMiscError(2579, "Conversion from string to value failed.",
                        [&] { to_value(text, d); });
        ExpectMiscError(2579, "Conversion from string to value failed.",
                        [&] { to_value(text, f); });
        // The three targets still hold their start values after the failed calls.
        EXPECT_EQ(11, i);
        EXPECT_EQ(1.25, d);
        EXPECT_EQ(2.5f, f);
    }
    // The unsigned overload needs its own list: "abc" fails as a decimal number but is a valid
    // hexadecimal one, while "g" is no digit in either base.
    for (const char* text : {"x1", "", "g", "-"})
    {
        SCOPED_TRACE(text);
        unsigned int u = 9;
        ExpectMiscError(2579, "Conversion from string to value failed.",
                        [&] { to_value(text, u); });
        EXPECT_EQ(9u, u);
    }
}

TEST(ReadNumberInPlace, TheWholeSpanIsOneNumberWhateverStandsAfterIt)
{
    struct Case
    {
        const char* buffer;
        size_t length; // of the span at the buffer's start
        bool real;     // read as a double and a float
        bool integer;  // read as a long and an int
        // Counts only where real or integer is true; a refused row carries 0 as a filler.
        double value;
    };
    // Unlike to_value, ReadNumber must use up the whole span apart from blanks around the number.
    // "-3e2 X" passes with length 5, where a blank comes last, and fails with length 6, where the
    // X is included. Twenty nines exceed a 64-bit long but still read as the double 1e20. The
    // literal with the zero byte is split in two because "\01" would be a single octal escape.
    const Case cases[] = {
        // The characters after the span are not part of the text.
        {"12.5mm", 4, true, false, 12.5},
        {"12.5mm", 6, false, false, 0},
        {"-3e2 X", 6, false, false, 0},
        {"-3e2 X", 5, true, false, -300},
        {"+42BLK", 3, true, true, 42},
        {"7", 1, true, true, 7},
        {" 7 ", 3, true, true, 7},
        // The span ends inside the exponent or before a digit.
        {"1e5", 2, false, false, 0},
        {"-.5", 1, false, false, 0},
        {"-.5", 3, true, false, -0.5},
        {"", 0, false, false, 0},
        {"   ", 3, false, false, 0},
        {"1e999", 5, false, false, 0},
        {"99999999999999999999", 20, true, false, 1e20},
        {"0x1F", 4, false, false, 0},
        {"nan", 3, false, false, 0},
        // A zero byte inside the span is text after the number.
        {"5\0"
         "1",
         3, false, false, 0},
    };
    for (const Case& c : cases)
    {
        // Built with the explicit length, so the trace shows just the span and keeps a zero byte
        // inside it.
        const std::string shown(c.buffer, c.length);
        SCOPED_TRACE("\"" + shown + "\"");
        const char* const first = c.buffer;
        const char* const last = c.buffer + c.length;
        // No accepted row has the value -1, so -1 afterwards means that nothing was written.
        double d = -1;
        float f = -1;
        long l = -1;
        int i = -1;
        EXPECT_EQ(misc::ReadNumber(first, last, d), c.real);
        // A float read is expected to succeed only for values within the float range, which ends
        // near 3.4e38.
        EXPECT_EQ(misc::ReadNumber(first, last, f), c.real && c.value < 3.5e38);
        EXPECT_EQ(misc::ReadNumber(first, last, l), c.integer);
        EXPECT_EQ(misc::ReadNumber(first, last, i), c.integer);
        // A refused text leaves the value as it was.
        EXPECT_EQ(d, c.real ? c.value : -1.0);
        EXPECT_EQ(f, c.real ? float(c.value) : -1.0f);
        EXPECT_EQ(l, c.integer ? long(c.value) : -1L);
        EXPECT_EQ(i, c.integer ? int(c.value) : -1);
    }
}

// The values of plain decimals against the C library's strtof and strtod,
// which round correctly: the digit counts around the exact ranges of a float
// (2^24, ten decimals) and a double (2^53, 22 decimals), densely sampled.
TEST(ReadNumberInPlace, DecimalsGiveTheCorrectlyRoundedValue)
{
    // 16777217 is 2^24 + 1, halfway between two floats, and must round to the even one, 16777216.
    // 9007199254740993 is 2^53 + 1, the same tie for a double. ".5" and "5." have digits on one
    // side of the point only.
    std::vector<std::string> texts = {
        "16777216", "16777217", "16777218.5",       "-16777217.0",         "8388608.5",      "0.1",
        "-0.000",   "+3.3",     "9007199254740993", "0.30000000000000004", "123456.7890123", ".5",
        "5."};
    // The fixed seed makes each run test the same texts.
    uint64_t seed = 12345;
    const auto next = [&seed](uint64_t range)
    {
        // A linear congruential generator; the unsigned product wraps modulo 2^64 by definition.
        // The low bits of such a generator repeat after short periods, so the shift keeps only the
        // upper 31.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % range;
    };
    for (int n = 0; n < 20000; ++n)
    {
        std::string text = next(3) == 0 ? "-" : "";
        // Up to 17 digits before the point and 13 after it, so the digits together run well past
        // what a float or a double holds exactly.
        const uint64_t whole = next(18), fraction = next(14);
        for (uint64_t i = 0; i < whole; ++i)
            text.push_back(char('0' + next(10)));
        text.push_back('.');
        for (uint64_t i = 0; i < fraction; ++i)
            text.push_back(char('0' + next(10)));
        // Without a digit on either side the text would be "." or "-.", which is no number and
        // would trip the ASSERT below.
        if (whole + fraction > 0)
            texts.push_back(text);
    }
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        float f = 0;
        double d = 0;
        // A refused text ends the test here, since comparing the untouched values would only add
        // noise.
        ASSERT_TRUE(misc::ReadNumber(text.data(), text.data() + text.size(), f));
        ASSERT_TRUE(misc::ReadNumber(text.data(), text.data() + text.size(), d));
        // strtof rounds the text once. Narrowing the strtod result would round twice and can miss
        // the nearest float.
        const float expectedFloat = std::strtof(text.c_str(), nullptr);
        const double expectedDouble = std::strtod(text.c_str(), nullptr);
        // Comparing the bytes also checks the sign of zero: "-0.000" must give -0.0, which ==
        // would take as equal to 0.0.
        EXPECT_EQ(std::memcmp(&f, &expectedFloat, sizeof f), 0) << f << " " << expectedFloat;
        EXPECT_EQ(std::memcmp(&d, &expectedDouble, sizeof d), 0) << d << " " << expectedDouble;
    }
}

TEST(AnsiText, WideAndAnsiConvertThroughTheCodePage)
{
    // 'A', euro sign (0x80), e acute (0xE9), y diaeresis capital (0x9F), NUL.
    const std::string ansi("A\x80\xE9\x9F\0z", 6);
    // The length 6 is passed explicitly, because a string built from the bare literal would end at
    // the zero unit and lose the z.
    const std::u16string wide(u"A\u20AC\u00E9\u0178\0z", 6);
    EXPECT_EQ(wide, misc::AnsiToWide(ansi));
    EXPECT_EQ(wide, misc::AnsiToWide(ansi.data(), ansi.size()));
    EXPECT_EQ(ansi, misc::WideToAnsi(wide));
    EXPECT_EQ(ansi, misc::WideToAnsi(wide.data(), wide.size()));
    EXPECT_EQ(u'\u20AC', misc::AnsiToWide('\x80'));
}

TEST(AnsiText, UnitsWithoutAByteBecomeTheDefaultCharacter)
{
    // U+0100 and U+4E2D have no byte in the code page, and each becomes one '?', so the length
    // stays the same.
    EXPECT_EQ("a?b?", misc::WideToAnsi(u"a\u0100b\u4E2D"));
    char c = 'k';
    // The single-character overload reports such a unit by returning false and leaves the target
    // alone, where the string overload puts a '?'.
    EXPECT_FALSE(misc::WideToAnsi(u'\u0100', c));
    EXPECT_EQ('k', c);
    ASSERT_TRUE(misc::WideToAnsi(u'\u2122', c)); // trade mark
    EXPECT_EQ('\x99', c);
}

TEST(AnsiText, EmptyAndNullInputs)
{
    // A null pointer gives an empty result even with a length of 5, so the length must not be used
    // before the pointer is checked.
    EXPECT_EQ("", misc::WideToAnsi(nullptr, 5));
    EXPECT_EQ(u"", misc::AnsiToWide(nullptr, 5));
    EXPECT_EQ("", misc::WideToAnsi(u"abc", 0));
    EXPECT_EQ(u"", misc::AnsiToWide(std::string()));
    EXPECT_EQ("", misc::from_ascii(nullptr));
    EXPECT_EQ("text", misc::from_ascii("text"));
}

TEST(AnsiText, ToLowerWorksByteByByteInTheCodePage)
{
    // The distance from upper to lower case varies: 0xC0 becomes 0xE0, 0x8A becomes 0x9A and 0x9F
    // becomes 0xFF. The multiplication sign 0xD7 and the sharp s 0xDF have no lower case partner
    // and stay.
    std::string text = "Hello WORLD 123 \xC0\xC9\xDE \x8A\x8C\x9F \xD7\xDF";
    misc::ToLower(text);
    EXPECT_EQ("hello world 123 \xE0\xE9\xFE \x9A\x9C\xFF \xD7\xDF", text);
    std::string empty;
    misc::ToLower(empty);
    EXPECT_EQ("", empty);
}

TEST(AnsiText, TrimAndUpperTrimsBlanksOnlyAndUpperCasesLetters)
{
    // Only blanks at the ends go: the tab in front of "solid" and the blank inside "a b" stay.
    // Upper casing covers a to z alone, so the byte 0xE0 is kept, although ToLower does handle
    // such letters.
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"loop", "LOOP"},       {"  Facet  ", "FACET"}, {"", ""},           {"   ", ""},
        {"\tsolid", "\tSOLID"}, {"a b-1e5", "A B-1E5"}, {"\xE0x", "\xE0X"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.result, misc::TrimAndUpper(c.text));
    }
}

TEST(AnsiText, ExtractFileName)
{
    // The name starts after the last separator of either kind, so in "mixed/dir\last.h" the
    // backslash decides. A path that ends in a separator has an empty name.
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\src\\misc\\qvFile.cpp", "qvFile.cpp"},
        {"/work/src/qvFile.cpp", "qvFile.cpp"},
        {"mixed\\dir/last.h", "last.h"},
        {"mixed/dir\\last.h", "last.h"},
        {"plain.cpp", "plain.cpp"},
        {"dir\\", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.name, misc::ExtractFileName(c.path));
    }
    EXPECT_EQ("", misc::ExtractFileName(nullptr));
}

} // namespace

} // namespace test_conversions
