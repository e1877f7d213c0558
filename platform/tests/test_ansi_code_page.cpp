/*
 * Pins the conversion between single bytes and UTF-16 units, and the lower-casing of bytes, for a
 * code page that matches Windows-1252. Two tests sweep the whole byte range for properties, a
 * lossless round trip and a stable lower case, while the others compare chosen values with fixed
 * answers. The tests share no state.
 */
#include "platform/qvAnsiCodePage.h"

#include <gtest/gtest.h>

#include <set>

namespace test_ansi_code_page
{

namespace
{

using platform::AnsiToLower;
using platform::AnsiToUnit;
using platform::UnitToAnsi;

TEST(AnsiCodePage, EveryByteRoundTripsThroughItsUnit)
{
    std::set<char16_t> units;
    for (int b = 0; b < 256; ++b)
    {
        SCOPED_TRACE(b);
        const char16_t unit = AnsiToUnit(static_cast<unsigned char>(b));
        units.insert(unit);
        unsigned char back = 0;
        ASSERT_TRUE(UnitToAnsi(unit, back));
        EXPECT_EQ(b, back);
    }
    // No two bytes share a unit.
    EXPECT_EQ(256u, units.size());
}

TEST(AnsiCodePage, BytesOfTheWindowsRange)
{
    // Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined. They must map to the unit of
    // the same value, since a common replacement would break the round trip.
    const struct
    {
        unsigned char byte;
        char16_t unit;
    } cases[] = {
        {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160},
        {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x9D, 0x009D},
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(c.unit, AnsiToUnit(c.byte));
    }
}

TEST(AnsiCodePage, UnitsWithoutAByteAreRefused)
{
    // 0x20AD lies just past the euro sign 0x20AC, which does have a byte, 0x80.
    for (const char16_t unit :
         {char16_t(0x0100), char16_t(0x0151), char16_t(0x20AD), char16_t(0xFFFD), char16_t(0xD800)})
    {
        SCOPED_TRACE(static_cast<int>(unit));
        unsigned char byte = 0x55;
        EXPECT_FALSE(UnitToAnsi(unit, byte));
    }
    unsigned char byte = 0;
    ASSERT_TRUE(UnitToAnsi(0x0152, byte)); // OE ligature
    EXPECT_EQ(0x8C, byte);
}

TEST(AnsiCodePage, LowerCase)
{
    // Adding 0x20 is not enough: 0xD7 and 0xF7 are the multiplication and division signs and stay
    // put, while 0x9F goes to 0xFF.
    const struct
    {
        unsigned char upper;
        unsigned char lower;
    } cases[] = {
        {'A', 'a'},   {'Z', 'z'},   {'@', '@'},   {'[', '['},   {'a', 'a'},   {'1', '1'},
        {0xC0, 0xE0}, {0xD6, 0xF6}, {0xD7, 0xD7}, {0xD8, 0xF8}, {0xDE, 0xFE}, {0xDF, 0xDF},
        {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}, {0x80, 0x80}, {0xF7, 0xF7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.upper));
        EXPECT_EQ(c.lower, AnsiToLower(c.upper));
    }
}

TEST(AnsiCodePage, LowerCaseIsStable)
{
    for (int b = 0; b < 256; ++b)
    {
        SCOPED_TRACE(b);
        const unsigned char lower = AnsiToLower(static_cast<unsigned char>(b));
        EXPECT_EQ(lower, AnsiToLower(lower));
    }
}

} // namespace

} // namespace test_ansi_code_page
