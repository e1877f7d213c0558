/*
 * These tests fix the byte layout, read and write behaviour and error texts of the compressed file
 * streams in their zlib and bzip2 forms. Helpers generate repeatable data and pack or unpack it by
 * calling the two libraries directly, so the streams are compared with an independent result and
 * not only with themselves. Writers usually live in an inner scope or are closed explicitly before
 * the file is inspected, because the file is complete only after Close or the destructor. Tables
 * of cases drive the round-trip, damaged-input and write-error tests, and each temporary file
 * belongs to its test's own folder.
 */
#include "foundation/misc/qvBzip2File.h"
#include "foundation/misc/qvCompressedFileStreams.h"
#include "foundation/misc/qvException.h"
#include "platform/qvDebugOutput.h"
#include "testing/qvTempFolder.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_compressed_streams
{

namespace
{

using pack::qvCompressedInputFileStream;
using pack::qvCompressedOutputFileStream;

// A Linux device whose writes fail as if the disk were full; tests that need it skip themselves
// where it does not exist.
const char* const kDevFull = "/dev/full";

// Text-like bytes (compressible) or noise (not), reproducible.
std::string MakeData(size_t size, bool noise, uint32_t seed = 7)
{
    static const char* const words[] = {"tool ", "path ", "move ", "G01 ", "X12.5 ", "feed "};
    // The standard fixes the output sequence of mt19937, so a given seed yields the same bytes on
    // every platform and a failure can be repeated.
    std::mt19937 random(seed);
    std::string data;
    // The longest word has 6 characters, so the loop overshoots size by at most 5; the 8 spare
    // bytes keep it from reallocating.
    data.reserve(size + 8);
    while (data.size() < size)
    {
        if (noise)
            data.push_back(static_cast<char>(random() & 0xFF));
        else
            data += words[random() % 6];
    }
    // Cuts the last word where it overshot, so callers get exactly size bytes.
    data.resize(size);
    return data;
}

// Decodes little-endian whatever the host's byte order: 08 00 00 00 gives 8. The cast to unsigned
// char keeps bytes from 0x80 up from being sign-extended into the higher bits. The caller must
// make sure that offset + 4 lies within the string.
uint32_t Uint32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

uint64_t Uint64At(const std::string& bytes, size_t offset)
{
    // The low half comes first. The high half is widened before the shift, since shifting a 32-bit
    // value by 32 is undefined.
    return Uint32At(bytes, offset) | uint64_t(Uint32At(bytes, offset + 4)) << 32;
}

// The inverse of Uint32At: 0xFFFFFFF0 becomes F0 FF FF FF. Each cast to char keeps just the lowest
// 8 bits of the shifted value.
std::string Uint32Bytes(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}

std::string Uint64Bytes(uint64_t value)
{
    return Uint32Bytes(static_cast<uint32_t>(value)) +
           Uint32Bytes(static_cast<uint32_t>(value >> 32));
}

std::string ZlibPack(const std::string& data, int level)
{
    // compressBound gives the worst-case size, which is above zero even for empty data, so
    // &packed[0] is valid. compress2 then replaces size with the real length, and the resize drops
    // the rest.
    uLongf size = compressBound(data.size());
    std::string packed(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &size,
                        reinterpret_cast<const Bytef*>(data.data()), data.size(), level),
              Z_OK);
    packed.resize(size);
    return packed;
}

// The size must be the exact unpacked length: too small a buffer fails the return code check, and
// too large a one fails the check of got. These are EXPECT checks, so after a failure the caller
// still receives a string of size bytes.
std::string ZlibUnpack(const std::string& packed, size_t size)
{
    std::string data(size, '\0');
    uLongf got = size;
    // Gives zlib a non-null output pointer when nothing is to be unpacked.
    Bytef none = 0;
    EXPECT_EQ(uncompress(size ? reinterpret_cast<Bytef*>(&data[0]) : &none, &got,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    EXPECT_EQ(got, size);
    return data;
}

// A block-9, work-factor-0 stream, as the bzip2 library's own tool makes it.
std::string Bzip2Pack(const std::string& data)
{
    // The bzip2 library asks for 1% plus 600 bytes of headroom to guarantee that the output fits;
    // 1,000,000 bytes of input get a buffer of 1,010,600.
    unsigned int size = static_cast<unsigned int>(data.size() + data.size() / 100 + 600);
    std::string packed(size, '\0');
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(&packed[0], &size, const_cast<char*>(data.data()),
                                       static_cast<unsigned int>(data.size()), 9, 0, 0),
              BZ_OK);
    packed.resize(size);
    return packed;
}

std::string Bzip2Unpack(const std::string& packed, size_t size)
{
    // The spare byte exposes a stream that holds more than expected: one extra byte makes the
    // result longer than the reference data, and still more fails the BZ_OK check. It also gives
    // size 0 a real buffer.
    std::string data(size + 1, '\0');
    unsigned int got = static_cast<unsigned int>(data.size());
    EXPECT_EQ(BZ2_bzBuffToBuffDecompress(&data[0], &got, const_cast<char*>(packed.data()),
                                         static_cast<unsigned int>(packed.size()), 0, 0),
              BZ_OK);
    data.resize(got);
    return data;
}

// "ZLIB", C, U, then the packed bytes.
std::string ZlibFile(const std::string& packed, uint32_t size)
{
    return "ZLIB" + Uint32Bytes(static_cast<uint32_t>(packed.size())) + Uint32Bytes(size) + packed;
}

// Splits data into writes of piece bytes, the last one shorter: 300,000 bytes in pieces of 7001
// make 42 full writes and one of 5958. A piece of 0 would loop forever.
void WriteInPieces(misc::qvBinOutputStream& stream, const std::string& data, size_t piece)
{
    for (size_t at = 0; at < data.size(); at += piece)
    {
        uint64_t count = std::min(piece, data.size() - at);
        stream.Write(data.data() + at, count);
    }
}

// Reads count bytes; the stream's delivered count decides the result's size.
std::string ReadSome(misc::qvBinInputStream& stream, uint64_t count)
{
    std::string bytes(count, '\0');
    // A request for 0 bytes passes a null buffer, so the stream has to accept null in that case.
    // Read changes count to the number of bytes it delivered.
    stream.Read(count ? &bytes[0] : nullptr, count);
    bytes.resize(count);
    return bytes;
}

// Passes only if the action throws a qvException with error code 0 and exactly this message. Any
// other exception type is not caught here and fails the test through the framework.
void ExpectError(const std::function<void()>& action, const std::string& text)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception; expected \"" << text << "\"";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), text);
    }
}

// Collects what the library writes to the debugger while it lives.
class DebugCapture
{
public:
    // The sink captures this, so the object must stay at its address while it is installed.
    // SetDebugSink hands back the sink it replaces, which is kept for the destructor.
    DebugCapture()
        : m_previous(
              platform::SetDebugSink([this](const std::string& text) { m_lines.push_back(text); }))
    {
    }
    // Restoring the old sink in the destructor body comes before the members are destroyed, so no
    // line can be pushed into a dead vector.
    ~DebugCapture() { platform::SetDebugSink(m_previous); }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    // Must be declared before m_previous: members are initialised in this order, and the sink that
    // fills this vector is installed while m_previous is being initialised.
    std::vector<std::string> m_lines;
    platform::DebugSink m_previous;
};

bool HaveDevFull()
{
    return std::filesystem::exists(kDevFull);
}

// --- file layout -------------------------------------------------------------

TEST(CompressedZlibLayout, HeaderThenALevelOneZlibStreamOfAllBytes)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("data.bin");
    const std::string data = MakeData(300000, false);
    {
        qvCompressedOutputFileStream out(name, false);
        // 7001 does not divide the total evenly, so the writes end at odd places and the last one
        // is short.
        WriteInPieces(out, data, 7001);
        out.Close();
    }
    const std::string file = qvtest::ReadFileBytes(name);
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(file.substr(0, 4), "ZLIB");
    // C counts the packed bytes alone, without the 12 header bytes (marker, C and U).
    EXPECT_EQ(Uint32At(file, 4), file.size() - 12); // C
    EXPECT_EQ(Uint32At(file, 8), data.size());      // U
    // zlib header 78 01: deflate, 32K window, the fastest-level flag.
    EXPECT_EQ(file.substr(12, 2), std::string("\x78\x01", 2));
    const std::string payload = file.substr(12);
    EXPECT_EQ(ZlibUnpack(payload, data.size()), data);
    // Equality with a one-shot compress2 call shows that the way the data was split into writes
    // leaves no trace in the stream.
    EXPECT_EQ(payload, ZlibPack(data, 1));
}

// Closing without a single Write must still give a valid file of 20 bytes, 12 of header and 8 of
// stream. Reading 0 bytes from it succeeds, while reading 1 byte gives a message of its own,
// unlike running past the end of a stream that held data.
TEST(CompressedZlibLayout, EmptyStreamIsTheHeaderAndZlibsEmptyStream)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("empty.bin");
    qvCompressedOutputFileStream(name, false).Close();

    // The explicit length is needed because the text contains zero bytes, at which a string built
    // from the bare literal would stop.
    const std::string expected("ZLIB"
                               "\x08\x00\x00\x00"  // C = 8
                               "\x00\x00\x00\x00"  // U = 0
                               "\x78\x01"          // zlib header, level 1
                               "\x03\x00"          // final empty fixed block
                               "\x00\x00\x00\x01", // Adler-32 of nothing
                               20);
    EXPECT_EQ(qvtest::ReadFileBytes(name), expected);

    qvCompressedInputFileStream in(name);
    uint64_t count = 0;
    EXPECT_NO_THROW(in.Read(nullptr, count));
    EXPECT_EQ(count, 0u);
    char byte = 0;
    ExpectError(
        [&]
        {
            uint64_t one = 1;
            in.Read(&byte, one);
        },
        "Empty stream");
}

TEST(CompressedBzip2Layout, CountFieldThenOneBlockNineStream)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("data.bz");
    // Over 900,000 bytes: two bzip2 blocks.
    const std::string data = MakeData(1000000, false);
    {
        qvCompressedOutputFileStream out(name, true);
        WriteInPieces(out, data, 65537);
        out.Close();
    }
    const std::string file = qvtest::ReadFileBytes(name);
    ASSERT_GT(file.size(), 12u);
    // The count is the unpacked size in 8 bytes, so the bzip2 data starts at offset 8.
    EXPECT_EQ(Uint64At(file, 0), data.size());
    EXPECT_EQ(file.substr(8, 4), "BZh9");
    const std::string payload = file.substr(8);
    EXPECT_EQ(Bzip2Unpack(payload, data.size()), data);
    // Holds only while the writer uses the same block size and work factor as Bzip2Pack; changing
    // either can change the bytes although the data still unpacks.
    EXPECT_EQ(payload, Bzip2Pack(data));
}

// --- round trips -------------------------------------------------------------

struct RoundTripCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    bool bzip2;
    size_t size;
    size_t writePiece;
    size_t readPiece;
    bool explicitClose; // otherwise the destructor writes the file
};

class CompressedRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(CompressedRoundTrip, PiecesReadBackAsWritten)
{
    const RoundTripCase& c = GetParam();
    qvtest::TempFolder folder;
    const std::string name = folder.File("round.bin");
    const std::string data = MakeData(c.size, false);
    {
        qvCompressedOutputFileStream out(name, c.bzip2);
        WriteInPieces(out, data, c.writePiece);
        if (c.explicitClose)
            out.Close();
    }

    qvCompressedInputFileStream in(name);
    std::string back;
    while (back.size() < data.size())
    {
        // The request is capped at what remains, because the zlib reader refuses a request that
        // crosses the end instead of shortening it.
        const std::string piece = ReadSome(in, std::min(c.readPiece, data.size() - back.size()));
        // An empty piece before all data is back would make this loop endless, so it ends the
        // test.
        ASSERT_FALSE(piece.empty());
        back += piece;
    }
    EXPECT_EQ(back, data);
    // The methods differ at the end of the data: bzip2 delivers nothing, zlib throws.
    if (c.bzip2)
        EXPECT_EQ(ReadSome(in, 16), "");
    else
        ExpectError([&] { ReadSome(in, 1); }, "Not enough data in stream left");
}

// The piece sizes 4099, 1000 and 777 make reads and writes fall at unrelated offsets; 300,000
// bytes read by 777 end with a piece of 78. The 1,000,000-byte case exceeds one 900,000-byte bzip2
// block. Both methods are closed explicitly in some cases and by the destructor in others.
const RoundTripCase kRoundTrips[] = {
    {"ZlibOneByte", false, 1, 1, 1, true},
    {"ZlibBufferGrowsTwice", false, 600000, 4099, 1000, true},
    {"ZlibByteByByte", false, 70000, 1, 1, false},
    {"ZlibOneWriteManyReads", false, 300000, 300000, 777, false},
    {"Bzip2OneByte", true, 1, 1, 1, true},
    {"Bzip2TwoBlocks", true, 1000000, 4099, 65536, true},
    {"Bzip2ByteByByte", true, 70000, 1, 1, false},
    {"Bzip2OneWriteManyReads", true, 300000, 300000, 777, false},
};

INSTANTIATE_TEST_SUITE_P(Methods, CompressedRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info)
                         { return std::string(info.param.name); });

// --- reading -----------------------------------------------------------------

TEST(CompressedZlibRead, RequestCrossingTheEndFailsAndLeavesThePosition)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("ten.bin");
    {
        qvCompressedOutputFileStream out(name, false);
        uint64_t count = 10;
        out.Write("0123456789", count);
        out.Close();
    }
    qvCompressedInputFileStream in(name);
    EXPECT_EQ(ReadSome(in, 4), "0123");
    // After 4 of 10 bytes, 6 are left, so asking for 7 fails. The next read of 6 proves that the
    // failed one consumed nothing.
    ExpectError([&] { ReadSome(in, 7); }, "Not enough data in stream left");
    EXPECT_EQ(ReadSome(in, 6), "456789");
    // At the end a request for 0 bytes is still valid; only a request for more fails.
    EXPECT_EQ(ReadSome(in, 0), "");
    ExpectError([&] { ReadSome(in, 1); }, "Not enough data in stream left");
}

// The buffer holds a single byte, so the stream has to refuse the count before copying. The later
// 1-byte read shows that the refusal left the position alone.
TEST(CompressedZlibRead, CountBeyondFourGibIsNotCutToItsLowHalf)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("one.bin");
    {
        qvCompressedOutputFileStream out(name, false);
        uint64_t count = 1;
        out.Write("x", count);
    }
    qvCompressedInputFileStream in(name);
    char byte = 0;
    // Cut to 32 bits this would be a valid 1-byte read.
    ExpectError(
        [&]
        {
            uint64_t count = (uint64_t(1) << 32) + 1;
            in.Read(&byte, count);
        },
        "Not enough data in stream left");
    EXPECT_EQ(ReadSome(in, 1), "x");
}

// Unlike the zlib form, a request that is too large succeeds and reports a smaller count: after 4
// of 10 bytes, asking for 100 gives 6.
TEST(CompressedBzip2Read, RequestsBeyondTheEndReturnTheRemainderThenNothing)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("ten.bz");
    {
        qvCompressedOutputFileStream out(name, true);
        uint64_t count = 10;
        out.Write("0123456789", count);
    }
    qvCompressedInputFileStream in(name);
    EXPECT_EQ(ReadSome(in, 4), "0123");
    EXPECT_EQ(ReadSome(in, 100), "456789");
    // After the end every read delivers nothing, never a library sequence error.
    EXPECT_EQ(ReadSome(in, 100), "");
    EXPECT_EQ(ReadSome(in, 1), "");
}

// Files made without our writer: the method comes from the first four bytes.
TEST(CompressedInput, MethodFollowsTheFirstFourBytesOnly)
{
    qvtest::TempFolder folder;
    const std::string data = MakeData(5000, false);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The names mislead on purpose, as they are also the file names: the extension must not
    // influence the choice. The bzip2 files begin with a count, 5000 or 0, whose bytes differ from
    // the zlib marker.
    const Case cases[] = {
        {"zlib level 9 named .bz2", ZlibFile(ZlibPack(data, 9), 5000)},
        {"bzip2 named .zlib", Uint64Bytes(data.size()) + Bzip2Pack(data)},
        // The count field is not used on reading.
        {"bzip2 with count 0", Uint64Bytes(0) + Bzip2Pack(data)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = folder.File(c.name);
        qvtest::WriteFileBytes(name, c.bytes);
        qvCompressedInputFileStream in(name);
        EXPECT_EQ(ReadSome(in, data.size()), data);
    }
}

// Truncated, corrupt and lying inputs: each gives its error, never a crash or
// zero-filled data.
struct BadFileCase
{
    const char* name;
    // A function and not a string, so that the bytes are packed while the test runs and a failed
    // check inside the pack helpers is reported against that test.
    std::function<std::string()> bytes;
    bool failsAtOpen; // otherwise at the first read
    const char* text;
};

class CompressedBadInput : public ::testing::TestWithParam<BadFileCase>
{
public:
    // Noise hardly shrinks, so the packed stream stays near 50,000 bytes and the offset 20000 used
    // by the cases falls inside it.
    static std::string Data() { return MakeData(50000, true); }
    static std::string Packed() { return ZlibPack(Data(), 1); }
    static std::string Bzip2() { return Bzip2Pack(MakeData(50000, false)); }
};

TEST_P(CompressedBadInput, ReportsItsError)
{
    const BadFileCase& c = GetParam();
    qvtest::TempFolder folder;
    const std::string name = folder.File("bad.bin");
    qvtest::WriteFileBytes(name, c.bytes());
    if (c.failsAtOpen)
    {
        ExpectError([&] { qvCompressedInputFileStream in(name); }, c.text);
        return;
    }
    qvCompressedInputFileStream in(name);
    // Asks for more than the 50,000 bytes packed, so a bzip2 stream is decoded up to its damage
    // and not just over its first part.
    ExpectError([&] { ReadSome(in, 60000); }, c.text);
    // The decoder is not trusted after an error: the next read says the same.
    ExpectError([&] { ReadSome(in, 1); }, c.text);
}

const char* const kDecompressFailed = "Failed to decompress data";
// Expected when the file has no zlib marker and is also too short for the 8-byte count, as with
// the 7 bytes of "ZLIx123".
const char* const kHandleReadFailed = "Couldn't read from the given handle!";

// XOR with a non-zero mask changes the byte whatever its value was. The string is taken by value,
// so the caller's copy stays intact; at must be below its length.
std::string Flip(std::string bytes, size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

// Every zlib case fails at open, while bzip2 damage behind a complete count field shows at the
// first read. The sizes in the headers are chosen to hit one check each: 50001 and 49999 surround
// the true 50000, and the 10-byte literal ends in the middle of U.
const BadFileCase kBadFiles[] = {
    {"EmptyFile", [] { return std::string(); }, true, kHandleReadFailed},
    {"ShorterThanTheMarker", [] { return std::string("ZLI"); }, true, kHandleReadFailed},
    {"NoZlibMarkerAndNoCountField", [] { return std::string("ZLIx123"); }, true, kHandleReadFailed},
    {"MarkerOnly", [] { return std::string("ZLIB"); }, true, kDecompressFailed},
    {"SizesCut", [] { return std::string("ZLIB\x08\x00\x00\x00\x00\x00", 10); }, true,
     kDecompressFailed},
    // C says more than the file holds.
    {"PackedBytesCut",
     [] { return ZlibFile(CompressedBadInput::Packed(), 50000).substr(0, 12 + 1000); }, true,
     kDecompressFailed},
    {"PackedSizeBeyondTheFile",
     [] { return "ZLIB" + Uint32Bytes(0xFFFFFFF0u) + Uint32Bytes(0) + std::string(8, '\0'); }, true,
     kDecompressFailed},
    // Header and file agree, but the stream stops early.
    {"StreamCutWithMatchingHeader",
     [] { return ZlibFile(CompressedBadInput::Packed().substr(0, 20000), 50000); }, true,
     kDecompressFailed},
    {"CorruptStream", [] { return ZlibFile(Flip(CompressedBadInput::Packed(), 20000), 50000); },
     true, kDecompressFailed},
    // Would have been padded with zeros.
    {"SizeOneMoreThanTheStreamHolds", [] { return ZlibFile(CompressedBadInput::Packed(), 50001); },
     true, kDecompressFailed},
    {"SizeOneLessThanTheStreamHolds", [] { return ZlibFile(CompressedBadInput::Packed(), 49999); },
     true, kDecompressFailed},
    // 8 packed bytes cannot hold 4 GiB; refused before allocating.
    {"HugeSizeFromTinyStream", [] { return ZlibFile(ZlibPack("", 1), 0xFFFFFFFFu); }, true,
     kDecompressFailed},
    {"Bzip2CountFieldOnly", [] { return Uint64Bytes(50000); }, false, "Unexpected EOF!"},
    {"Bzip2WrongMagic", [] { return Uint64Bytes(5) + "not bzip2 at all"; }, false,
     "Unknown file format!"},
    {"Bzip2StreamCut",
     [] { return Uint64Bytes(50000) + CompressedBadInput::Bzip2().substr(0, 200); }, false,
     "Unexpected EOF!"},
    {"Bzip2CorruptBlock",
     [] { return Uint64Bytes(50000) + Flip(CompressedBadInput::Bzip2(), 300); }, false,
     "Data error!"},
};

INSTANTIATE_TEST_SUITE_P(Files, CompressedBadInput, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase>& info)
                         { return std::string(info.param.name); });

// --- opening -----------------------------------------------------------------

TEST(CompressedOpen, FailuresCarryTheMissingFileAndPathLengthNotes)
{
    qvtest::TempFolder folder;
    // The folder "missing" is not created, so opening fails for writing as well as for reading.
    const std::string base = folder.File("missing/");
    // nameOfLength subtracts base.size() from the wanted length; a base longer than 260 would wrap
    // around to a huge count.
    ASSERT_LT(base.size(), 200u);
    const auto nameOfLength = [&](size_t length)
    { return base + std::string(length - base.size(), 'n'); };
    const auto existsNote = [](const std::string& name)
    { return "File: '" + name + "' doesn't exist"; };
    const auto lengthNote = [](const std::string& name)
    { return "File: '" + name + "'\nFile path exceeds the maximum path length allowed by OS"; };

    struct Case
    {
        const char* name;
        std::string path;
        bool longName;
    };
    // 260 and 261 sit on either side of the limit: a path of 260 characters gets no length note,
    // one of 261 does.
    const Case cases[] = {
        {"short", nameOfLength(base.size() + 5), false},
        {"260 characters", nameOfLength(260), false},
        {"261 characters", nameOfLength(261), true},
        // A folder is not an existing file.
        {"folder", folder.Path(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string note = c.longName ? lengthNote(c.path) : std::string();
        for (const bool bzip2 : {false, true})
        {
            SCOPED_TRACE(bzip2 ? "bzip2" : "zlib");
            // The writer's message names the missing file and then adds the length note, if any;
            // the reader's below carries the length note alone.
            ExpectError([&] { qvCompressedOutputFileStream out(c.path, bzip2); },
                        "File open failed.\n" + existsNote(c.path) + note);
        }
        ExpectError([&] { qvCompressedInputFileStream in(c.path); }, "File open failed.\n" + note);
    }
}

// A refused open must leave the object without a file, so the same object can be tried again and
// Close still returns 0.
TEST(CompressedBzip2File, RefusesAnEmptyHandleAndClosesQuietlyWhenNeverOpened)
{
    pack::qvBzip2File file;
    ExpectError([&] { file.OpenWrite(nullptr); }, "File open failed!");
    ExpectError([&] { file.OpenRead(nullptr); }, "File open failed!");
    EXPECT_EQ(file.Close(), 0);
}

// --- writing and closing -----------------------------------------------------

TEST(CompressedZlibWrite, TotalsBeyondFourGibAreRefusedNotTruncated)
{
    qvtest::TempFolder folder;
    const std::string name = folder.File("limit.bin");
    const std::string data = "0123456789";
    {
        qvCompressedOutputFileStream out(name, false);
        const char* const text = "Data exceeds the 4 GiB limit of the zlib format";
        // Cut to 32 bits this would be a write of nothing.
        ExpectError(
            [&]
            {
                uint64_t count = uint64_t(1) << 32;
                out.Write(data.data(), count);
            },
            text);
        uint64_t count = data.size();
        out.Write(data.data(), count);
        // U would become 0x100000000; refused before any byte is taken.
        ExpectError(
            [&]
            {
                // 0xFFFFFFFF - 9 is 0xFFFFFFF6, and with the 10 bytes already taken the total is
                // one more than 32 bits can hold. The source buffer has only 10 bytes, so the
                // refusal must come before reading from it.
                uint64_t rest = 0xFFFFFFFFu - 9;
                out.Write(data.data(), rest);
            },
            text);
        // The refused writes must not spoil the stream: it still closes, and the file reads back
        // as the 10 accepted bytes.
        out.Close();
    }
    qvCompressedInputFileStream in(name);
    EXPECT_EQ(ReadSome(in, data.size()), data);
}

// The file's bytes are recorded after the first Close and compared again after the second Close
// and the refused Write, so neither may touch the file. It is read back while the writer object
// still exists, which shows that Close alone completes it.
TEST(CompressedClose, SecondCloseDoesNothingAndLaterWritesAreRefused)
{
    qvtest::TempFolder folder;
    for (const bool bzip2 : {false, true})
    {
        SCOPED_TRACE(bzip2 ? "bzip2" : "zlib");
        const std::string name = folder.File(bzip2 ? "twice.bz" : "twice.bin");
        qvCompressedOutputFileStream out(name, bzip2);
        uint64_t count = 3;
        out.Write("abc", count);
        out.Close();
        const std::string bytes = qvtest::ReadFileBytes(name);
        EXPECT_NO_THROW(out.Close());
        ExpectError(
            [&]
            {
                uint64_t more = 3;
                out.Write("def", more);
            },
            "Write to a closed stream");
        EXPECT_EQ(qvtest::ReadFileBytes(name), bytes);
        qvCompressedInputFileStream in(name);
        EXPECT_EQ(ReadSome(in, 3), "abc");
    }
}

struct WriteErrorCase
{
    const char* name;
    bool bzip2;
    size_t size;
    const char* writeError; // nullptr: Write succeeds (the bytes are only buffered)
    const char* closeError;
};

class CompressedWriteError : public ::testing::TestWithParam<WriteErrorCase>
{
};

// /dev/full takes the open but fails every flush with ENOSPC.
TEST_P(CompressedWriteError, CloseReportsWhatTheDestructorWouldHaveLost)
{
    const WriteErrorCase& c = GetParam();
    if (!HaveDevFull())
        GTEST_SKIP() << kDevFull << " is missing";
    // Noise does not compress, so the size in the table is roughly the amount that reaches the
    // device.
    const std::string data = MakeData(c.size, true);
    qvCompressedOutputFileStream out(kDevFull, c.bzip2);
    if (c.writeError != nullptr)
        ExpectError([&] { WriteInPieces(out, data, data.size()); }, c.writeError);
    else
        WriteInPieces(out, data, data.size());
    ExpectError([&] { out.Close(); }, c.closeError);
    // The error is reported once; after a failed Close the stream counts as closed.
    EXPECT_NO_THROW(out.Close());
}

// The zlib writer holds the data until Close, so even 300,000 bytes fail there and not in Write.
// The large bzip2 case exceeds one 900,000-byte block, so Write already has output to flush and
// fails first, and Close then fails with its own message.
const WriteErrorCase kWriteErrors[] = {
    // Header and packed bytes fit the stdio buffer: the failure shows at fclose.
    {"ZlibSmall", false, 100, nullptr, "Failed to close compressed file"},
    {"ZlibLarge", false, 300000, nullptr, "Failed to write compressed data"},
    {"Bzip2Small", true, 100, nullptr, "Unknown exception!"},
    // A full block of noise is flushed during Write.
    {"Bzip2Large", true, 1000000, "IO error!", "Unknown exception!"},
};

INSTANTIATE_TEST_SUITE_P(DevFull, CompressedWriteError, ::testing::ValuesIn(kWriteErrors),
                         [](const ::testing::TestParamInfo<WriteErrorCase>& info)
                         { return std::string(info.param.name); });

TEST(CompressedClose, DestructorSwallowsAndLogsCloseErrors)
{
    if (!HaveDevFull())
        GTEST_SKIP() << kDevFull << " is missing";
    for (const bool bzip2 : {false, true})
    {
        SCOPED_TRACE(bzip2 ? "bzip2" : "zlib");
        // Created anew for each method, so the count of lines starts at zero, and declared before
        // the stream so that it is still listening when the stream is destroyed.
        DebugCapture capture;
        // The stream is destroyed at the closing brace inside the macro. Its close error can't be
        // thrown to a caller from there, so the single log line is the only sign of it.
        EXPECT_NO_THROW({
            qvCompressedOutputFileStream out(kDevFull, bzip2);
            uint64_t count = 3;
            out.Write("abc", count);
        });
        ASSERT_EQ(capture.Lines().size(), 1u);
        const std::string expected =
            bzip2 ? "Unknown exception!" : "Failed to close compressed file";
        // The line must name the class as well as the error, so that a reader of the log can tell
        // where it came from.
        EXPECT_NE(capture.Lines()[0].find("qvCompressedOutputFileStream"), std::string::npos)
            << capture.Lines()[0];
        EXPECT_NE(capture.Lines()[0].find(expected), std::string::npos) << capture.Lines()[0];
    }
}

} // namespace

} // namespace test_compressed_streams
