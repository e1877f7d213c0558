/*
 * Feeds hand-written byte blocks to the reader of toolpath attributes and compares what ends up in
 * the attribute map. Small builders put together a record count followed by records of number,
 * payload size and payload, in normal, compact or 64-bit-size layout. Extra bytes after a block
 * show whether the reader stopped exactly at its end. Further tests cover truncated and oversized
 * input, and the typed setters, getters and copies of the map itself.
 */
#include "test_toolpaths_helpers.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvTPAttributes.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace test_toolpaths_attributes
{

using cadcam::qvTPAttributes;
using toolpaths_test::ExpectError;

namespace
{

// Little-endian field builders for hand-written blocks.
std::string U32(uint32_t v)
{
    // Writes the lowest byte first: 300 is 0x12C and becomes the bytes 2C 01 00 00.
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}
std::string I32(int32_t v)
{
    // The cast keeps the two's complement bits, so -4 is stored as FC FF FF FF.
    return U32(static_cast<uint32_t>(v));
}
std::string U16(uint16_t v)
{
    // The braces build a string from two characters; with parentheses this would be the
    // constructor that takes a count and a character.
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string U64(uint64_t v)
{
    // The low half goes first to keep the whole value little-endian; the cast drops the upper 32
    // bits.
    return U32(static_cast<uint32_t>(v)) + U32(static_cast<uint32_t>(v >> 32));
}
std::string Byte(unsigned char b)
{
    // Gives a length of 1 even for a zero byte, which a C string literal would lose.
    return std::string(1, static_cast<char>(b));
}

// Bytes after a block that must still be there when the block is read.
const std::string kTrailer = "\xAB\xCD";

// What a map holds, as printable values: "b1"/"b0" for bools, the number for ints.
std::map<int32_t, std::string> Contents(const qvTPAttributes& attributes)
{
    std::map<int32_t, std::string> contents;
    for (const auto& entry : attributes.GetAttributes())
    {
        bool b = false;
        int i = 0;
        // Each getter fails when the stored type is not its own, so trying both tells the types
        // apart: true shows as "b1" and the integer 1 as "1". A "?" marks an entry that is
        // neither.
        if (attributes.GetBoolAttribute(entry.first, b))
            contents[entry.first] = b ? "b1" : "b0";
        else if (attributes.GetIntAttribute(entry.first, i))
            contents[entry.first] = std::to_string(i);
        else
            contents[entry.first] = "?";
    }
    return contents;
}

struct BlockCase
{
    const char* name;
    // Passed both to the reader and to ReadAttributeBlock, which must agree on the layout.
    bool compact;
    bool sizes64;
    // Holds raw bytes that may include zeros, hence a string with a length and not a C string.
    std::string block;
    // Lists the whole map afterwards, including the values for 1 and 10 that the test sets before
    // reading.
    std::map<int32_t, std::string> expected;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolpathAttributeBlock : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(ToolpathAttributeBlock, SetsTheKnownRecordsAndStaysInStep)
{
    const BlockCase& c = GetParam();
    qvtest::MemoryInput input(c.block + kTrailer);
    misc::qvBIBasicTypes reader(input, c.compact, false, c.sizes64);
    qvTPAttributes attributes;
    // Set before: kept unless a record replaces it.
    attributes.SetAttribute1(false);
    attributes.SetAttribute10(-7);
    // Numbers have to rise from record to record, and an unknown number counts too. In 9, 3 the 3
    // is skipped, and in 20, 5 the 5 is skipped although it is known. Skipping uses the stated
    // payload size, while a known record takes just the bytes of its value.
    cadcam::ReadAttributeBlock(reader, c.compact, attributes);
    EXPECT_EQ(c.expected, Contents(attributes));
    // Only the two trailer bytes may remain. Fewer would mean that the reader ran past the block,
    // more that it stopped early, and in either case the data after it would be misread.
    EXPECT_EQ(kTrailer.size(), input.Left());
}

// A record is number (int), payload size (size), payload.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolpathAttributeBlock,
    ::testing::Values(
        BlockCase{"NoRecords", false, false, U32(0), {{1, "b0"}, {10, "-7"}}},
        BlockCase{"BoolThreeAndIntNine",
                  false,
                  false,
                  U32(2) + I32(3) + U32(1) + Byte(1) + I32(9) + U32(4) + I32(42),
                  {{1, "b0"}, {3, "b1"}, {9, "42"}, {10, "-7"}}},
        BlockCase{"ReplacesAValueSetBefore",
                  false,
                  false,
                  U32(1) + I32(1) + U32(1) + Byte(1),
                  {{1, "b1"}, {10, "-7"}}},
        // Numbered 0 and below: unknown, five payload bytes skipped each.
        BlockCase{"NonPositiveNumbersAreSkipped",
                  false,
                  false,
                  U32(3) + I32(0) + U32(5) + std::string(5, '\x01') + I32(-4) + U32(5) +
                      std::string(5, '\x01') + I32(2) + U32(1) + Byte(1),
                  {{1, "b0"}, {2, "b1"}, {10, "-7"}}},
        BlockCase{"ARepeatedNumberIsSkipped",
                  false,
                  false,
                  U32(2) + I32(3) + U32(1) + Byte(1) + I32(3) + U32(1) + Byte(0),
                  {{1, "b0"}, {3, "b1"}, {10, "-7"}}},
        BlockCase{"ANumberOutOfOrderIsSkipped",
                  false,
                  false,
                  U32(2) + I32(9) + U32(4) + I32(5) + I32(3) + U32(1) + Byte(1),
                  {{1, "b0"}, {9, "5"}, {10, "-7"}}},
        BlockCase{"NumbersAboveTheKnownOnesAreSkipped",
                  false,
                  false,
                  U32(3) + I32(17) + U32(1) + Byte(1) + I32(18) + U32(3) + "xyz" + I32(40) + U32(0),
                  {{1, "b0"}, {10, "-7"}, {17, "b1"}}},
        BlockCase{"AKnownNumberAfterAnUnknownLargerOneIsSkipped",
                  false,
                  false,
                  U32(2) + I32(20) + U32(2) + "xy" + I32(5) + U32(1) + Byte(1),
                  {{1, "b0"}, {10, "-7"}}},
        BlockCase{"AShortIntPayloadSetsNothing",
                  false,
                  false,
                  U32(2) + I32(9) + U32(2) + "\x01\x02" + I32(15) + U32(1) + Byte(1),
                  {{1, "b0"}, {10, "-7"}, {15, "b1"}}},
        BlockCase{"AnEmptyBoolPayloadSetsNothing",
                  false,
                  false,
                  U32(2) + I32(4) + U32(0) + I32(5) + U32(1) + Byte(1),
                  {{1, "b0"}, {5, "b1"}, {10, "-7"}}},
        // A known record's payload size is not compared with its value's
        // bytes: the value alone is read, as stored files were written.
        BlockCase{"AKnownRecordReadsItsValueWhateverItsSize",
                  false,
                  false,
                  U32(2) + I32(3) + U32(3) + Byte(1) + I32(14) + U32(6) + I32(-2),
                  {{1, "b0"}, {3, "b1"}, {10, "-7"}, {14, "-2"}}},
        // Compact: count, number, size and int all take two bytes.
        BlockCase{"Compact",
                  true,
                  false,
                  U16(2) + U16(9) + U16(2) + U16(0xFFFF) + U16(16) + U16(1) + Byte(0),
                  {{1, "b0"}, {9, "-1"}, {10, "-7"}, {16, "b0"}}},
        // A compact int under the full-width payload size of 4 takes its two bytes.
        BlockCase{"CompactIntUnderAFullWidthSizeStaysInStep",
                  true,
                  false,
                  U16(1) + U16(11) + U16(4) + U16(3),
                  {{1, "b0"}, {10, "-7"}, {11, "3"}}},
        BlockCase{"SixtyFourBitSizes",
                  false,
                  true,
                  U64(1) + I32(12) + U64(4) + I32(123456),
                  {{1, "b0"}, {10, "-7"}, {12, "123456"}}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// One record of every known number in order, bools alternating true and
// false, int n holding 100 + n: each lands under its own number and type.
TEST(ToolpathAttributeBlockNumbers, EveryKnownNumberReachesItsOwnSetter)
{
    // The last number serves as the record count, which is right because the numbers start at 1
    // without gaps: 17 records.
    std::string block = U32(qvTPAttributes::kLastAttribute);
    // An integer record carries 100 + n, so 9 holds 109. A boolean record carries n % 2, so 3
    // holds true and 4 holds false. A value stored under a neighbouring number would therefore
    // show.
    for (int32_t n = qvTPAttributes::kFirstAttribute; n <= qvTPAttributes::kLastAttribute; ++n)
        block += qvTPAttributes::IsIntAttribute(n) ? I32(n) + U32(4) + I32(100 + n)
                                                   : I32(n) + U32(1) + Byte(n % 2);
    qvtest::MemoryInput input(block + kTrailer);
    misc::qvBIBasicTypes reader(input, false, false, false);
    qvTPAttributes attributes;
    cadcam::ReadAttributeBlock(reader, false, attributes);
    // Written out in full and not computed with IsIntAttribute, so a number classed with the wrong
    // type there is noticed: only 9 to 14 are integers.
    const std::map<int32_t, std::string> expected = {
        {1, "b1"},   {2, "b0"},   {3, "b1"},  {4, "b0"},   {5, "b1"},   {6, "b0"},
        {7, "b1"},   {8, "b0"},   {9, "109"}, {10, "110"}, {11, "111"}, {12, "112"},
        {13, "113"}, {14, "114"}, {15, "b1"}, {16, "b0"},  {17, "b1"}};
    EXPECT_EQ(expected, Contents(attributes));
    EXPECT_EQ(kTrailer.size(), input.Left());
}

TEST(ToolpathAttributeBlockErrors, AShortStreamFailsWith2018AndKeepsWhatWasSet)
{
    // The second record promises four bytes for its integer, but the stream ends after one.
    const std::string block = U32(2) + I32(3) + U32(1) + Byte(1) + I32(9) + U32(4) + "\x01";
    qvtest::MemoryInput input(block);
    misc::qvBIBasicTypes reader(input, false, false, false);
    qvTPAttributes attributes;
    ExpectError<qvmiscException>([&] { cadcam::ReadAttributeBlock(reader, false, attributes); },
                                 2018, "Unexpected end of binary log stream!");
    // Nothing is rolled back: record 3 was complete and stays set, while the broken record 9
    // leaves no entry.
    EXPECT_EQ((std::map<int32_t, std::string>{{3, "b1"}}), Contents(attributes));
}

TEST(ToolpathAttributeBlockErrors, AHugeSkippedPayloadEndsAtTheEndOfTheStream)
{
    // 30 is an unknown number, so its payload is skipped. The stated size is the largest 32-bit
    // value and only three bytes follow, so the skip must end with the stream error.
    const std::string block = U32(1) + I32(30) + U32(0xFFFFFFFF) + "abc";
    qvtest::MemoryInput input(block);
    misc::qvBIBasicTypes reader(input, false, false, false);
    qvTPAttributes attributes;
    ExpectError<qvmiscException>([&] { cadcam::ReadAttributeBlock(reader, false, attributes); },
                                 2018, "Unexpected end of binary log stream!");
    EXPECT_TRUE(attributes.GetAttributes().empty());
}

TEST(ToolpathAttributeBlockErrors, ASixtyFourBitSizeBeyond32BitsFailsWith2157)
{
    // The size is 2 to the power of 32, one more than 32 bits can hold. Cut down to its low half
    // it would read as 0, so the reader has to fail before it stores record 3.
    const std::string block = U64(1) + I32(3) + U64(0x100000000ull) + Byte(1);
    qvtest::MemoryInput input(block);
    misc::qvBIBasicTypes reader(input, false, false, true);
    qvTPAttributes attributes;
    ExpectError<qvmiscException>([&] { cadcam::ReadAttributeBlock(reader, false, attributes); },
                                 2157, "Conversion from 64 bytes data to 32 bytes data failed.");
    EXPECT_TRUE(attributes.GetAttributes().empty());
}

TEST(ToolpathAttributes, SettersStoreTheirTypeAndTheLastValueWins)
{
    qvTPAttributes attributes;
    attributes.SetAttribute9(1);
    attributes.SetAttribute9(2);
    attributes.SetAttribute8(true);
    int i = 0;
    bool b = false;
    EXPECT_TRUE(attributes.GetIntAttribute(9, i));
    EXPECT_EQ(2, i);
    // Asking for an existing number with the wrong type fails just like asking for one that was
    // never set, as with number 2 below.
    EXPECT_FALSE(attributes.GetBoolAttribute(9, b));
    EXPECT_FALSE(attributes.GetIntAttribute(8, i));
    EXPECT_FALSE(attributes.GetBoolAttribute(2, b));
    // Checks the type of the stored holder itself, not just which getter accepts it.
    EXPECT_EQ(typeid(misc::qvTAnyType<bool>), attributes.GetAttributes().at(8)->GetType());
    EXPECT_EQ(typeid(misc::qvTAnyType<int>), attributes.GetAttributes().at(9)->GetType());
}

TEST(ToolpathAttributes, CopiesShareTheValuesButNotTheMap)
{
    qvTPAttributes attributes;
    attributes.SetAttribute15(true);
    qvTPAttributes copy(attributes);
    // The same address in both maps shows that copying duplicates the entries but not the values
    // behind them.
    EXPECT_EQ(attributes.GetAttributes().at(15).GetPointer(),
              copy.GetAttributes().at(15).GetPointer());
    // The setter puts a new value into the copy's entry and does not write into the shared one.
    // Otherwise the original would change as well.
    copy.SetAttribute15(false);
    bool b = false;
    EXPECT_TRUE(attributes.GetBoolAttribute(15, b));
    EXPECT_TRUE(b);
}

} // namespace

} // namespace test_toolpaths_attributes
