/*
 * Pins down the byte format of the binary reader and writer and the way errors leave them. The
 * writer runs into a stream that keeps its bytes in memory and the reader runs over hand-written
 * bytes, so each side is proved alone before a round trip joins them. Derived readers then show
 * which reads pass through which virtual operation. The last group puts files and caller-owned
 * streams underneath and checks flushing, ownership and the class, code and text of each error.
 * The bytes carry no mark of compact mode or of types, so both sides must agree on the mode and
 * the order of values.
 */
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/misc/qvmiscException.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_basic_types
{

namespace
{

// Takes ints so that values such as 0xFF need no cast at the call. The length comes from the list,
// so zero bytes are kept: Bytes({0x02, 0x00}) has size 2.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Collects what the writer produces.
class MemoryOutput : public misc::qvBinOutputStream
{
public:
    // Leaves count as it was, since the whole buffer is taken. Calls are counted apart from bytes,
    // so a test can tell no write at all from a write of zero bytes.
    void Write(const void* buffer, uint64_t& count) override
    {
        m_bytes.append(static_cast<const char*>(buffer), count);
        ++m_calls;
    }
    std::string m_bytes;
    int m_calls = 0;
};

using qvtest::MemoryInput;

// Runs f and returns the exception of class E it threw; fails the test if none.
template <class E, class F> misc::qvException Catch(F f)
{
    // The exception is returned by value as the base class, which keeps the code and text the
    // tests compare. One that is not an E passes through and fails the test in the framework.
    try
    {
        f();
    }
    catch (const E& e)
    {
        return e;
    }
    ADD_FAILURE() << "no exception";
    // ADD_FAILURE does not leave the function, so some value still has to be returned.
    return misc::qvException(0, "", nullptr);
}

// --- writer

struct WriteCase
{
    const char* name;
    bool compact;
    std::function<void(misc::qvBOBasicTypes&)> write;
    std::string bytes;
};

TEST(BOBasicTypes, WritesLittleEndianBytesInBothModes)
{
    // Compact mode narrows 32-bit integers to two bytes, doubles to a four-byte float and string
    // lengths to two bytes. Low bytes come first: 258 is 0x0102 and is written as 02 01.
    const WriteCase cases[] = {
        {"uint32 258", false, [](auto& w) { w << uint32_t(258); }, Bytes({0x02, 0x01, 0x00, 0x00})},
        {"uint32 258 compact", true, [](auto& w) { w << uint32_t(258); }, Bytes({0x02, 0x01})},
        {"uint32 keeps the low 16 bits compact", true, [](auto& w) { w << uint32_t(0x12345678); },
         Bytes({0x78, 0x56})},
        {"int32 -1", false, [](auto& w) { w << int32_t(-1); }, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"int32 -1 compact", true, [](auto& w) { w << int32_t(-1); }, Bytes({0xFF, 0xFF})},
        {"uint16", true, [](auto& w) { w << uint16_t(0xBEEF); }, Bytes({0xEF, 0xBE})},
        {"int16", false, [](auto& w) { w << int16_t(-2); }, Bytes({0xFE, 0xFF})},
        {"bool", false,
         [](auto& w)
         {
             w << true;
             w << false;
         },
         Bytes({0x01, 0x00})},
        {"float", true, [](auto& w) { w << 1.0f; }, Bytes({0x00, 0x00, 0x80, 0x3F})},
        {"double", false, [](auto& w) { w << 1.0; },
         Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F})},
        // The nearest float of 0.1 is 0x3DCCCCCD.
        {"double 0.1 compact", true, [](auto& w) { w << 0.1; }, Bytes({0xCD, 0xCC, 0xCC, 0x3D})},
        {"string", false, [](auto& w) { w << std::string("abc"); },
         Bytes({0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'})},
        {"string compact", true, [](auto& w) { w << std::string("abc"); },
         Bytes({0x03, 0x00, 'a', 'b', 'c'})},
        {"empty string", false, [](auto& w) { w << std::string(); },
         Bytes({0x00, 0x00, 0x00, 0x00})},
        {"empty string compact", true, [](auto& w) { w << std::string(); }, Bytes({0x00, 0x00})},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh stream for each case keeps the bytes of one case out of the next comparison.
        MemoryOutput out;
        misc::qvBOBasicTypes writer(out, c.compact);
        c.write(writer);
        EXPECT_EQ(out.m_bytes, c.bytes);
    }
}

TEST(BOBasicTypes, ReturnsTheUnderlyingStream)
{
    MemoryOutput out;
    misc::qvBOBasicTypes writer(out, false);
    // The operators return the stream below and not the writer, so a second << in a chain would no
    // longer go through the writer. This is why the tests write one value per statement.
    EXPECT_EQ(&(writer << 1.5f), &out);
    EXPECT_EQ(&(writer << std::string("x")), &out);
}

TEST(BOBasicTypes, CompactStringLongerThan65535IsRefusedBeforeAnythingIsWritten)
{
    MemoryOutput out;
    misc::qvBOBasicTypes writer(out, true);
    // 65536 is one more than a two-byte length can hold. The check has to come before the length
    // goes out, or the stream would be left with a partial record.
    const misc::qvException e = Catch<qvmiscException>([&] { writer << std::string(65536, 'x'); });
    EXPECT_EQ(e.GetErrorCode(), 2578u);
    EXPECT_EQ(e.GetErrorMessage(), "String too big. It can not be storred.");
    EXPECT_EQ(out.m_calls, 0);

    // The largest length that fits is still written whole.
    writer << std::string(65535, 'y');
    ASSERT_EQ(out.m_bytes.size(), 2u + 65535u);
    EXPECT_EQ(out.m_bytes.substr(0, 2), Bytes({0xFF, 0xFF}));
}

// --- reader

struct ReadCase
{
    const char* name;
    std::string bytes;
    // These three flags select the layout: compact narrows values and lengths, wideStrings stores
    // two bytes per character, and sizes64 makes ReadSize and string lengths take eight bytes.
    // ReadSize64 takes eight bytes even when sizes64 is off.
    bool compact;
    bool wideStrings;
    bool sizes64;
    // Does its own reads and comparisons, because the type of the value differs from case to case.
    std::function<void(misc::qvBIBasicTypes&)> check;
};

TEST(BIBasicTypes, DecodesHandWrittenBytes)
{
    const ReadCase cases[] = {
        {"uint32", Bytes({0x02, 0x01, 0x00, 0x00}), false, false, false,
         [](auto& r)
         {
             uint32_t v = 0;
             r >> v;
             EXPECT_EQ(v, 258u);
         }},
        {"compact FF FF as int32 is -1", Bytes({0xFF, 0xFF}), true, false, false,
         [](auto& r)
         {
             // The two bytes are read as signed and then widened, so FF FF gives -1. The next case
             // reads the same bytes as unsigned and gets 65535.
             int32_t v = 0;
             r >> v;
             EXPECT_EQ(v, -1);
         }},
        {"compact FF FF as uint32 is 65535", Bytes({0xFF, 0xFF}), true, false, false,
         [](auto& r)
         {
             uint32_t v = 0;
             r >> v;
             EXPECT_EQ(v, 65535u);
         }},
        {"int64 and uint64",
         Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, //
                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}),
         true, false, false,
         [](auto& r)
         {
             // 64-bit values keep their eight bytes even in compact mode. The second value has
             // just its top bit set, which is 2^63.
             int64_t a = 0;
             uint64_t b = 0;
             r >> a;
             r >> b;
             EXPECT_EQ(a, -2);
             EXPECT_EQ(b, uint64_t(1) << 63);
         }},
        {"16-bit and 8-bit values", Bytes({0xFE, 0xFF, 0xEF, 0xBE, 0x41, 0x00, 0x7F, 0x80, 0x01}),
         false, false, false,
         [](auto& r)
         {
             // The nine bytes are used up as 2+2+2+1+1+1, so one wrong width would shift all the
             // values after it.
             int16_t s = 0;
             uint16_t u = 0;
             char16_t w = 0;
             unsigned char uc = 0;
             char c = 0;
             bool b = false;
             r >> s;
             r >> u;
             r >> w;
             r >> uc;
             r >> c;
             r >> b;
             EXPECT_EQ(s, -2);
             EXPECT_EQ(u, 0xBEEF);
             EXPECT_EQ(w, u'A');
             EXPECT_EQ(uc, 0x7F);
             EXPECT_EQ(c, '\x80');
             EXPECT_TRUE(b);
         }},
        {"double and long double", Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}),
         false, false, false,
         [](auto& r)
         {
             // A long double is stored as an ordinary eight-byte double, whatever its size in
             // memory.
             double d = 0;
             long double ld = 0;
             r >> d;
             r >> ld;
             EXPECT_EQ(d, 1.0);
             EXPECT_EQ(ld, -2.0L);
         }},
        {"string", Bytes({0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}), false, false, false,
         [](auto& r)
         {
             std::string s = "old";
             r >> s;
             EXPECT_EQ(s, "abc");
         }},
        {"string compact", Bytes({0x03, 0x00, 'a', 'b', 'c'}), true, false, false,
         [](auto& r)
         {
             std::string s;
             r >> s;
             EXPECT_EQ(s, "abc");
         }},
        {"empty string", Bytes({0x00, 0x00, 0x00, 0x00}), false, false, false,
         [](auto& r)
         {
             // Starts with text so that a zero length is seen to clear the string and not just to
             // skip the read.
             std::string s = "old";
             r >> s;
             EXPECT_EQ(s, "");
         }},
        {"wide string", Bytes({0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x42, 0x00}), false, true, false,
         [](auto& r)
         {
             // The length counts characters and not bytes: 2 stands for the four bytes that
             // follow.
             std::string s;
             r >> s;
             EXPECT_EQ(s, "AB");
         }},
        // U+20AC is 0x80 in the code page; U+4E2D has no byte and gives 0.
        {"wide string through the code page", Bytes({0x02, 0x00, 0xAC, 0x20, 0x2D, 0x4E}), true,
         true, false,
         [](auto& r)
         {
             std::string s;
             r >> s;
             // The explicit length is needed because the expected text ends in a zero byte. A
             // character without a match still takes its place, so the result stays two long.
             EXPECT_EQ(s, std::string("\x80\0", 2));
         }},
        {"64-bit size", Bytes({0x03, 0, 0, 0, 0, 0, 0, 0}), false, false, true,
         [](auto& r) { EXPECT_EQ(r.ReadSize(), 3u); }},
        {"largest 64-bit size", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}), false, false, true,
         [](auto& r) { EXPECT_EQ(r.ReadSize(), 0x7FFFFFFFu); }},
        {"32-bit size", Bytes({0x03, 0, 0, 0}), false, false, false,
         [](auto& r) { EXPECT_EQ(r.ReadSize(), 3u); }},
        {"compact size", Bytes({0x03, 0}), true, false, false,
         [](auto& r) { EXPECT_EQ(r.ReadSize(), 3u); }},
        {"64-bit count", Bytes({0, 0, 0, 0, 0x01, 0, 0, 0}), true, false, false,
         [](auto& r) { EXPECT_EQ(r.ReadSize64(), uint64_t(1) << 32); }},
        {"string with 64-bit size", Bytes({0x02, 0, 0, 0, 0, 0, 0, 0, 'h', 'i'}), false, false,
         true,
         [](auto& r)
         {
             std::string s;
             r >> s;
             EXPECT_EQ(s, "hi");
         }},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryInput in(c.bytes);
        misc::qvBIBasicTypes reader(in, c.compact, c.wideStrings, c.sizes64);
        c.check(reader);
        // Nothing may be left over: a read that took too few bytes could still give the right
        // value, yet it would misplace every later read.
        EXPECT_EQ(in.Left(), 0u);
    }
}

TEST(BIBasicTypes, CompactDoublesAreTheFloatRoundedToSixDecimals)
{
    // The value goes out as a float and comes back rounded. 123.456789 has the nearest float
    // 123.45678711, which gives 123.456787 at six decimals, while 3.5e-7 is below half of the last
    // decimal and gives 0.
    struct Case
    {
        double written;
        double read;
    };
    // The float of 1.5e-6 lies just above it: the rounding goes away from zero.
    const Case cases[] = {
        {0.1, 0.1},      {-0.1, -0.1},       {123.456789, 123.456787}, {3.5e-7, 0.0},
        {-3.5e-7, -0.0}, {1.5e-6, 0.000002}, {-1.5e-6, -0.000002},     {-2.5, -2.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        MemoryOutput out;
        misc::qvBOBasicTypes(out, true) << c.written;
        // Four bytes prove that the value really went through a float.
        ASSERT_EQ(out.m_bytes.size(), 4u);
        MemoryInput in(out.m_bytes);
        misc::qvBIBasicTypes reader(in, true, false, false);
        // 99 is not among the expected results, so a read that stores nothing is noticed.
        double value = 99.0;
        reader >> value;
        EXPECT_EQ(value, c.read);
    }
}

TEST(BIBasicTypes, RoundTripWithTheWriterInBothModes)
{
    for (const bool compact : {false, true})
    {
        SCOPED_TRACE(compact ? "compact" : "normal");
        MemoryOutput out;
        misc::qvBOBasicTypes writer(out, compact);
        // The values are picked to survive both modes: the integers lie within 16 bits, up to the
        // limits 65535, -32768 and 32767, and 2.25 is exact as a float and at six decimals. One
        // set of expectations therefore serves both passes.
        writer << uint32_t(65535);
        writer << int32_t(-32768);
        writer << int32_t(32767);
        writer << 2.25;
        writer << 0.5f;
        writer << true;
        writer << uint16_t(7);
        writer << int16_t(-7);
        writer << std::string("path\\file.nc");
        writer << std::string();

        MemoryInput in(out.m_bytes);
        misc::qvBIBasicTypes reader(in, compact, false, false);
        uint32_t u = 0;
        int32_t i1 = 0, i2 = 0;
        double d = 0;
        float f = 0;
        bool b = false;
        uint16_t u16 = 0;
        int16_t i16 = 0;
        std::string s1, s2 = "x";
        // The reads must repeat the types and order of the writes, since nothing in the bytes
        // tells one value from another.
        reader >> u;
        reader >> i1;
        reader >> i2;
        reader >> d;
        reader >> f;
        reader >> b;
        reader >> u16;
        reader >> i16;
        reader >> s1;
        reader >> s2;
        EXPECT_EQ(u, 65535u);
        EXPECT_EQ(i1, -32768);
        EXPECT_EQ(i2, 32767);
        EXPECT_EQ(d, 2.25);
        EXPECT_EQ(f, 0.5f);
        EXPECT_TRUE(b);
        EXPECT_EQ(u16, 7);
        EXPECT_EQ(i16, -7);
        EXPECT_EQ(s1, "path\\file.nc");
        EXPECT_EQ(s2, "");
        EXPECT_EQ(in.Left(), 0u);
    }
}

TEST(BIBasicTypes, SizeOf2To31OrMoreIsRefused)
{
    // ReadSize accepts at most 2^31 - 1. The first value would still fit an unsigned 32-bit
    // integer and is refused all the same, and the last is negative when taken as signed, so both
    // ends of the range are covered.
    const std::string sizes[] = {
        Bytes({0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}), // 2^31
        Bytes({0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}), // 2^32
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), // -1
    };
    for (const std::string& bytes : sizes)
    {
        // The bytes contain zeros and unprintable values, so they are put into readable form for
        // the trace.
        SCOPED_TRACE(testing::PrintToString(bytes));
        MemoryInput in(bytes);
        misc::qvBIBasicTypes reader(in, false, false, true);
        const misc::qvException e = Catch<qvmiscException>([&] { reader.ReadSize(); });
        EXPECT_EQ(e.GetErrorCode(), 2157u);
        EXPECT_EQ(e.GetErrorMessage(), "Conversion from 64 bytes data to 32 bytes data failed.");
    }
}

TEST(BIBasicTypes, ShortInputGives2018)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool compact;
        std::function<void(misc::qvBIBasicTypes&)> read;
    };
    const Case cases[] = {
        {"uint32 from 3 bytes", Bytes({1, 2, 3}), false,
         [](auto& r)
         {
             // Left unset because the read is expected to throw and v is not looked at afterwards.
             uint32_t v;
             r >> v;
         }},
        {"compact int32 from 1 byte", Bytes({1}), true,
         [](auto& r)
         {
             int32_t v;
             r >> v;
         }},
        {"double from nothing", std::string(), false,
         [](auto& r)
         {
             double v;
             r >> v;
         }},
        // The size claims far more than there is: no huge allocation, a clean error.
        {"string longer than the data", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a'}), false,
         [](auto& r)
         {
             // The claimed length is 0x7FFFFFFF, the largest that ReadSize accepts, so the error
             // has to come from the missing data and not from the size limit.
             std::string v;
             r >> v;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryInput in(c.bytes);
        misc::qvBIBasicTypes reader(in, c.compact, false, false);
        const misc::qvException e = Catch<qvmiscException>([&] { c.read(reader); });
        EXPECT_EQ(e.GetErrorCode(), 2018u);
        EXPECT_EQ(e.GetErrorMessage(), "Unexpected end of binary log stream!");
    }
}

// Each override shows in the operations that read "as" that type.
class ShiftedReader : public misc::qvBIBasicTypes
{
public:
    using misc::qvBIBasicTypes::qvBIBasicTypes;
    using misc::qvBIBasicTypes::operator>>;

    // The qualified call runs the base version without virtual dispatch; a plain call would come
    // back here without end. The using declaration above keeps the inherited overloads visible,
    // which these overrides would otherwise hide.
    misc::qvBinInputStream& operator>>(uint16_t& value) override
    {
        misc::qvBinInputStream& stream = qvBIBasicTypes::operator>>(value);
        value = static_cast<uint16_t>(value + 1);
        return stream;
    }
    misc::qvBinInputStream& operator>>(int64_t& value) override
    {
        misc::qvBinInputStream& stream = qvBIBasicTypes::operator>>(value);
        // Doubling keeps results tied to the input, so two reads in a row can be told apart: 3
        // gives 6 and 5 gives 10.
        value *= 2;
        return stream;
    }
    misc::qvBinInputStream& operator>>(char& value) override
    {
        misc::qvBinInputStream& stream = qvBIBasicTypes::operator>>(value);
        // toupper needs a value in the unsigned char range, and a plain char may be negative.
        value = static_cast<char>(std::toupper(static_cast<unsigned char>(value)));
        return stream;
    }
    misc::qvBinInputStream& operator>>(char16_t& value) override
    {
        misc::qvBinInputStream& stream = qvBIBasicTypes::operator>>(value);
        // Ignores what was read: if W comes out, the read went through this override. The base
        // call is still needed to consume the two bytes.
        value = u'W';
        return stream;
    }
    misc::qvBinInputStream& operator>>(float& value) override
    {
        misc::qvBinInputStream& stream = qvBIBasicTypes::operator>>(value);
        value = 0.25f;
        return stream;
    }
};

class DoubleReader : public misc::qvBIBasicTypes
{
public:
    using misc::qvBIBasicTypes::qvBIBasicTypes;
    using misc::qvBIBasicTypes::operator>>;
    misc::qvBinInputStream& operator>>(double& value) override
    {
        misc::qvBinInputStream& stream = qvBIBasicTypes::operator>>(value);
        // The change of sign shows the detour: a stored 1.0 arrives as -1.0.
        value = -value;
        return stream;
    }
};

class SizeReader : public misc::qvBIBasicTypes
{
public:
    using misc::qvBIBasicTypes::qvBIBasicTypes;
    // Answers 1 whatever the stream holds, but still consumes the stored size so that later reads
    // start at the right byte.
    misc::qvBinInputStream& ReadSize32(uint32_t& value) override
    {
        misc::qvBinInputStream& stream = qvBIBasicTypes::ReadSize32(value);
        value = 1;
        return stream;
    }
    misc::qvBinInputStream& ReadCount64(uint64_t& value) override
    {
        misc::qvBinInputStream& stream = qvBIBasicTypes::ReadCount64(value);
        value = 42;
        return stream;
    }
};

TEST(BIBasicTypes, DerivedReaderChangesTheOperationsThatGoThroughItsOverride)
{
    {
        SCOPED_TRACE("compact uint32 goes through uint16");
        MemoryInput in(Bytes({0x02, 0x00}));
        ShiftedReader reader(in, true, false, false);
        uint32_t v = 0;
        reader >> v;
        // The stored 2 is read by the uint16 override, which adds 1 before the value is widened.
        EXPECT_EQ(v, 3u);
    }
    {
        SCOPED_TRACE("64-bit count and size go through int64");
        MemoryInput in(Bytes({3, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
        ShiftedReader reader(in, false, false, true);
        // With 64-bit sizes on, each call takes eight bytes: the stored 3 is doubled to 6, then
        // the 5 to 10.
        EXPECT_EQ(reader.ReadSize64(), 6u);
        EXPECT_EQ(reader.ReadSize(), 10u);
    }
    {
        SCOPED_TRACE("characters go through char");
        MemoryInput in(Bytes({2, 0, 0, 0, 'a', 'b'}));
        // The length takes four bytes here and does not pass through the uint16 override, so it
        // stays 2 and both letters are read.
        ShiftedReader reader(in, false, false, false);
        std::string s;
        reader >> s;
        EXPECT_EQ(s, "AB");
    }
    {
        SCOPED_TRACE("wide characters go through char16_t");
        MemoryInput in(Bytes({1, 0, 0, 0, 'a', 0}));
        ShiftedReader reader(in, false, true, false);
        std::string s;
        reader >> s;
        EXPECT_EQ(s, "W");
    }
    {
        SCOPED_TRACE("compact double goes through float");
        MemoryInput in(Bytes({0, 0, 0x80, 0x3F}));
        // The bytes are 1.0 as a float. The override swaps in 0.25, which rounding to six decimals
        // leaves unchanged.
        ShiftedReader reader(in, true, false, false);
        double d = 0;
        reader >> d;
        EXPECT_EQ(d, 0.25);
    }
    {
        SCOPED_TRACE("long double goes through double");
        MemoryInput in(Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
        DoubleReader reader(in, false, false, false);
        long double d = 0;
        reader >> d;
        EXPECT_EQ(d, -1.0L);
    }
    {
        SCOPED_TRACE("string length and ReadSize go through the size operation");
        // The stored length 9 is replaced by 1, so just x is read and the next four bytes, holding
        // 7, form the size, again replaced by 1. The last eight bytes hold 8 and come back as 42.
        MemoryInput in(Bytes({9, 0, 0, 0, 'x', 7, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}));
        SizeReader reader(in, false, false, false);
        std::string s;
        reader >> s;
        EXPECT_EQ(s, "x");
        EXPECT_EQ(reader.ReadSize(), 1u);
        EXPECT_EQ(reader.ReadSize64(), 42u);
    }
}

// --- file and caller streams

TEST(StdStreams, FileRoundTripIsByteExact)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("data.bin");
    {
        // The inner scope closes the file, so buffered bytes are on disk before they are read
        // back.
        misc::qvStdOutputStream out(path);
        misc::qvBOBasicTypes writer(out, false);
        writer << uint32_t(258);
        // The line feed shows that the file is opened as binary: a text mode that expands line
        // ends would add a byte.
        writer << std::string("a\nb");
    }
    EXPECT_EQ(qvtest::ReadFileBytes(path), Bytes({2, 1, 0, 0, 3, 0, 0, 0, 'a', '\n', 'b'}));

    misc::qvStdInputStream in(path);
    misc::qvBIBasicTypes reader(in, false, false, false);
    uint32_t v = 0;
    std::string s;
    reader >> v;
    reader >> s;
    EXPECT_EQ(v, 258u);
    EXPECT_EQ(s, "a\nb");
}

TEST(StdStreams, CallersInputStreamIsReadAndLeftOpen)
{
    // The length 9 is given because the text has zero bytes in it: four for the number and five
    // for the space and the word.
    std::istringstream source(std::string("\x02\x01\x00\x00 tail", 9));
    {
        misc::qvStdInputStream in(source);
        misc::qvBIBasicTypes reader(in, false, false, false);
        uint32_t v = 0;
        reader >> v;
        EXPECT_EQ(v, 258u);
    }
    // Not deleted with the reader, and where the reader left it.
    std::string rest;
    // Extraction skips the space and finds the whole word, so the reader took exactly its four
    // bytes and did not read ahead.
    source >> rest;
    EXPECT_EQ(rest, "tail");
}

TEST(StdStreams, OutputTruncatesAnExistingFile)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("data.bin");
    // The old text is longer than the two bytes written next, so any part that survived would show
    // in the comparison.
    qvtest::WriteFileBytes(path, "old contents");
    {
        misc::qvStdOutputStream out(path);
        misc::qvBOBasicTypes(out, true) << uint16_t(1);
    }
    EXPECT_EQ(qvtest::ReadFileBytes(path), Bytes({1, 0}));
}

// The file stream's error leaves as the base class with the same code.
void ExpectBase2148(misc::qvBinInputStream& in, uint64_t count)
{
    std::vector<char> buffer(16);
    // The derived handler has to stand first. The base handler would accept a derived exception
    // too, and the wrong class would go unnoticed.
    try
    {
        in.Read(buffer.data(), count);
        ADD_FAILURE() << "no exception";
    }
    catch (const qvmiscException&)
    {
        ADD_FAILURE() << "the derived class came through";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 2148u);
        EXPECT_EQ(e.GetErrorMessage(), "Unexpected end of input stream!");
    }
}

TEST(StdStreams, InputFailsWith2148)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("five.bin");
    qvtest::WriteFileBytes(path, "12345");
    {
        SCOPED_TRACE("8 bytes from a file with 5 left");
        misc::qvStdInputStream in(path);
        ExpectBase2148(in, 8);
    }
    {
        SCOPED_TRACE("exactly what is left, then one more");
        misc::qvStdInputStream in(path);
        char buffer[5];
        uint64_t count = 5;
        // Reading right up to the end is no error and leaves count at 5. The failure belongs to
        // the next byte.
        in.Read(buffer, count);
        EXPECT_EQ(count, 5u);
        EXPECT_EQ(std::string(buffer, 5), "12345");
        ExpectBase2148(in, 1);
    }
    {
        SCOPED_TRACE("a count over 32 bits");
        misc::qvStdInputStream in(path);
        // Cut to 32 bits this count would be 0, and the read would succeed without reading
        // anything.
        ExpectBase2148(in, uint64_t(1) << 32);
    }
    {
        SCOPED_TRACE("a caller's stream that runs short");
        std::istringstream source("12345");
        misc::qvStdInputStream in(source);
        ExpectBase2148(in, 8);
    }
    {
        SCOPED_TRACE("a missing file fails at the first read");
        // The constructor must not throw for a missing file: it runs outside the helper's try
        // block, so an exception here would fail the test.
        misc::qvStdInputStream in(folder.File("missing.bin"));
        ExpectBase2148(in, 1);
    }
}

TEST(StdStreams, BasicTypesOverAShortFileGiveTheStreamError)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("five.bin");
    qvtest::WriteFileBytes(path, "12345");
    misc::qvStdInputStream in(path);
    misc::qvBIBasicTypes reader(in, false, false, false);
    double d = 0;
    // The stream's own error passes through the reader with its code unchanged, where a short
    // in-memory input gives 2018.
    const misc::qvException e = Catch<misc::qvException>([&] { reader >> d; });
    EXPECT_EQ(e.GetErrorCode(), 2148u);
}

void ExpectBase2149(misc::qvBinOutputStream& out, const std::string& bytes)
{
    try
    {
        // Write takes the count by reference, so it needs a variable of its own.
        uint64_t count = bytes.size();
        out.Write(bytes.data(), count);
        ADD_FAILURE() << "no exception";
    }
    catch (const qvmiscException&)
    {
        ADD_FAILURE() << "the derived class came through";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 2149u);
        EXPECT_EQ(e.GetErrorMessage(), "Unexpected end of output stream!");
    }
}

TEST(StdStreams, WriteFailureGives2149)
{
    {
        SCOPED_TRACE("a folder that does not exist");
        qvtest::TempFolder folder;
        misc::qvStdOutputStream out(folder.File("no/such/file.bin"));
        ExpectBase2149(out, "x");
    }
    {
        SCOPED_TRACE("a full device");
        // On Linux, writes to this device fail as if the disk were full. GTEST_SKIP returns from
        // the whole test, so a block placed after this one would not run where the device is
        // missing.
        if (!std::ifstream("/dev/full").good())
            GTEST_SKIP() << "no /dev/full";
        misc::qvStdOutputStream out("/dev/full");
        // More than the file buffer holds, so the device is written at once.
        ExpectBase2149(out, std::string(1 << 20, 'x'));
    }
}

// Fails every write with the exception it was given.
class ThrowingBuffer : public std::streambuf
{
public:
    explicit ThrowingBuffer(std::function<void()> raise) : m_raise(std::move(raise)) {}

protected:
    // A stream may hand characters to its buffer in bulk or one at a time, so both entry points
    // raise. If m_raise returned normally, 0 and eof would still report a failed write.
    std::streamsize xsputn(const char*, std::streamsize) override
    {
        m_raise();
        return 0;
    }
    int_type overflow(int_type) override
    {
        m_raise();
        return traits_type::eof();
    }

private:
    std::function<void()> m_raise;
};

TEST(StdStreams, ExceptionsDuringAWriteAreMapped)
{
    {
        SCOPED_TRACE("a qvException keeps code, text and history as the base class");
        ThrowingBuffer buffer(
            []
            {
                // first becomes the history of the second exception. It is destroyed as the throw
                // leaves this lambda, so the check below also needs the history to hold its own
                // copy of the code and text.
                const misc::qvException first(5, "disk gone", nullptr);
                throw qvmiscException(2157, &first);
            });
        std::ostream caller(&buffer);
        // Without badbit in the mask, the standard stream would swallow what the buffer throws and
        // just set its state, and the original code and text would be lost.
        caller.exceptions(std::ios::badbit);
        misc::qvStdOutputStream out(&caller);
        try
        {
            uint64_t count = 1;
            out.Write("x", count);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvmiscException&)
        {
            ADD_FAILURE() << "the derived class came through";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 2157u);
            EXPECT_EQ(e.GetErrorMessage(),
                      "Conversion from 64 bytes data to 32 bytes data failed.");
            // Stops the test if the size is wrong, because the next line reads entry 0.
            ASSERT_EQ(e.GetExceptionStack().size(), 1u);
            EXPECT_EQ(e.GetExceptionStack()[0], std::make_pair(5u, std::string("disk gone")));
        }
    }
    {
        SCOPED_TRACE("any other exception becomes 2149");
        ThrowingBuffer buffer([] { throw std::runtime_error("no"); });
        std::ostream caller(&buffer);
        caller.exceptions(std::ios::badbit);
        misc::qvStdOutputStream out(&caller);
        // Unlike the other failures in these tests, this one leaves as the derived class, so a
        // plain qvException would not be caught here.
        const misc::qvException e = Catch<qvmiscException>(
            [&]
            {
                uint64_t count = 1;
                out.Write("x", count);
            });
        EXPECT_EQ(e.GetErrorCode(), 2149u);
        EXPECT_EQ(e.GetErrorMessage(), "Unexpected end of output stream!");
    }
    {
        SCOPED_TRACE("a caller's stream already failed");
        std::ostringstream caller;
        // A failed standard stream ignores writes without throwing under its default mask, so the
        // loss can be noticed just from its state.
        caller.setstate(std::ios::failbit);
        misc::qvStdOutputStream out(&caller);
        ExpectBase2149(out, "x");
    }
}

TEST(StdStreams, CallersStreamStaysOpenAfterTheOutputStreamGoes)
{
    auto caller = std::make_unique<std::ostringstream>();
    {
        // Gets a bare pointer while the test keeps ownership. If the output stream deleted it, the
        // uses below would touch freed memory and caller would delete it again.
        misc::qvStdOutputStream out(caller.get());
        misc::qvBOBasicTypes(out, true) << uint32_t(258);
    }
    *caller << "more";
    EXPECT_TRUE(caller->good());
    EXPECT_EQ(caller->str(), Bytes({2, 1}) + "more");
}

TEST(StdStreams, NullCallerStreamIsRefused)
{
    // Null is refused during construction, before any write, whereas a bad path is reported at the
    // first write.
    const misc::qvException e = Catch<misc::qvException>(
        [] { misc::qvStdOutputStream out(static_cast<std::ostream*>(nullptr)); });
    EXPECT_EQ(e.GetErrorCode(), 0u);
    EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
}

} // namespace

} // namespace test_basic_types
