/*
 * Pins the verifier's binary file format from both sides: what the output stream writes is
 * compared with bytes put together by hand, and hand-made bytes are fed to the input stream. The
 * byte builders at the top use none of the stream code under test, so a mistake that writer and
 * reader share still shows. The parameterised tests run once on plain and once on compressed
 * files, while the others work in memory, where exact bytes and short data are easier to arrange.
 * On top of the header checks, meshes, the workpiece box and the list surface go through the same
 * streams, and stored fuzz inputs are replayed at the end.
 */
#include "verifier/util/qvvBinStreams.h"

#include "foundation/misc/qvCompressedFileStreams.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvmiscException.h"
#include "fuzz/fuzz_verifier_inputs.h"
#include "testing/qvMemoryStreams.h"
#include "testing/qvTempFolder.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace test_bin_streams
{

namespace
{

using VerifierUtil::qvvBinInputStream;
using VerifierUtil::qvvBinOutputStream;
typedef cadcam::qvTMesh<float> FloatMesh;
typedef cadcam::qvTPoint3d<float> P3f;

const char* const kMarkerText = "Binary marker not found while deserializing verifier binary file";
const char* const kDevFull = "/dev/full";

// ------------------------------------------------------------ byte builders

std::string U32(uint32_t value)
{
    // Lowest byte first, whatever the host's byte order: 380 is 0x17C and becomes 7C 01 00 00.
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}

std::string U64(uint64_t value)
{
    // The low half goes first, which continues the byte order of U32 over eight bytes: 5 becomes
    // 05 followed by seven zero bytes.
    return U32(static_cast<uint32_t>(value)) + U32(static_cast<uint32_t>(value >> 32));
}

std::string F32(float value)
{
    // Copies the float's own bytes, so unlike U32 this follows the host's byte order. The two
    // agree with each other on a little-endian host.
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &value, 4);
    return bytes;
}

std::string F64(double value)
{
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &value, 8);
    return bytes;
}

// "QVOR", the version, the two flag bytes.
std::string Header(uint32_t version = 380, char unicode = 0, char sizes64 = 0)
{
    // Ten bytes in all: four for the marker, four for the version and one for each flag. Header()
    // is "QVOR", 7C 01 00 00, 00, 00. The tests that cut files short or compute offsets into the
    // bytes build on this length.
    return std::string("QVOR") + U32(version) + std::string(1, unicode) + std::string(1, sizes64);
}

// A count as the file's 64-bit flag stores it.
std::string Count(uint64_t value, bool sizes64)
{
    // Without the flag the upper 32 bits are dropped, so a value of 2^32 or more would be written
    // as a different, smaller count.
    return sizes64 ? U64(value) : U32(static_cast<uint32_t>(value));
}

// A narrow string in 8- or 16-bit characters.
std::string Text(const std::string& text, bool unicode, bool sizes64)
{
    // The stored length counts characters, not bytes. "pin" with the unicode flag has the count 3
    // but is followed by six bytes: p 0 i 0 n 0.
    std::string bytes = Count(text.size(), sizes64);
    for (char c : text)
    {
        bytes.push_back(c);
        if (unicode)
            bytes.push_back('\0');
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes, bool compressed)
{
    if (!compressed)
    {
        qvtest::WriteFileBytes(path, bytes);
        return;
    }
    // The compressed route packs the whole file, header included, so the same bytes can be handed
    // in for both routes and the tests need no second set of data.
    pack::qvCompressedOutputFileStream out(path, false);
    uint64_t count = bytes.size();
    out.Write(bytes.data(), count);
    out.Close();
}

std::string Unpack(const std::string& path)
{
    // Opened outside the try block, so a file that cannot be opened fails the test instead of
    // passing for an empty one.
    pack::qvCompressedInputFileStream in(path);
    std::string bytes;
    char c = 0;
    try
    {
        // The end of the data shows itself as an exception, so the loop has no other way out.
        // Reading one byte at a time keeps what came before the end. A damaged stream also just
        // stops here and gives a shorter string, which the caller's comparison then catches.
        for (;;)
        {
            uint64_t count = 1;
            in.Read(&c, count);
            bytes.push_back(c);
        }
    }
    catch (const misc::qvException&)
    {
    }
    return bytes;
}

std::string ErrorOf(const std::function<void()>& f, uint32_t* code = nullptr)
{
    // Turns a thrown qvException into its text so that tests can compare messages. The code is
    // written only when such an exception arrives, which is why callers preset it to 99: a 99 left
    // over means nothing was thrown. Exceptions of other types pass through to the test.
    try
    {
        f();
    }
    catch (const misc::qvException& e)
    {
        if (code != nullptr)
            *code = e.GetErrorCode();
        return e.GetErrorMessage();
    }
    return "(no error)";
}

const char* RouteName(bool compressed)
{
    return compressed ? "compressed" : "plain";
}

// ------------------------------------------------------------ header and payload

class BinFileRoute : public ::testing::TestWithParam<bool>
{
protected:
    // The route has to be given to writer and reader alike. The input stream is told whether the
    // file is compressed and does not find out by itself, as OpeningWithTheOtherFlagFails shows.
    bool Compressed() const { return GetParam(); }
    std::string Path(const std::string& name = "file.bin") const { return m_folder.File(name); }

    qvtest::TempFolder m_folder;
};

TEST_P(BinFileRoute, WrittenFileReadsBackWithItsHeader)
{
    {
        qvvBinOutputStream out(Path(), Compressed());
        out.GetBasicWriter() << uint32_t(7);
        out.GetBasicWriter() << 2.5;
        out.GetBasicWriter() << std::string("abc");
        out.GetBasicWriter() << 1.25f;
        out.GetCadcamWriter() << cadcam::qvTPoint2d<double>(-1.0, 0.5);
        out.Close();
    }
    // The expected bytes repeat the writes above in order. The string is a 4-byte length and 8-bit
    // characters because both header flags are 0, and the point is two doubles without a count.
    const std::string payload =
        U32(7) + F64(2.5) + U32(3) + "abc" + F32(1.25f) + F64(-1.0) + F64(0.5);
    const std::string onDisk = qvtest::ReadFileBytes(Path());
    if (Compressed())
    {
        EXPECT_EQ(onDisk.substr(0, 4), "ZLIB");
        EXPECT_NE(onDisk, Header() + payload);
        EXPECT_EQ(Unpack(Path()), Header() + payload);
    }
    else
        EXPECT_EQ(onDisk, Header() + payload);

    // The values carry no type tags, so they must be read in the order and with the types they
    // were written.
    qvvBinInputStream in(Path(), Compressed());
    EXPECT_EQ(in.GetVersion(), 380u);
    EXPECT_FALSE(in.IsUnicode());
    EXPECT_FALSE(in.Is64Bit());
    EXPECT_TRUE(in.GetLostDataList().empty());
    EXPECT_EQ(in.GetFileName(), Path());
    EXPECT_EQ(in.GetCadcamReader().GetVersion(), 380u);
    uint32_t number = 0;
    double value = 0;
    std::string text;
    float single = 0;
    cadcam::qvTPoint2d<double> point;
    in.GetBasicReader() >> number;
    in.GetBasicReader() >> value;
    in.GetBasicReader() >> text;
    in.GetBasicReader() >> single;
    in.GetCadcamReader().ReadPoint2d(point);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(single, 1.25f);
    EXPECT_EQ(point.x, -1.0);
    EXPECT_EQ(point.y, 0.5);
}

// The readers follow the header's flags: 16-bit characters, 8-byte sizes.
TEST_P(BinFileRoute, ReadersFollowBothFlags)
{
    for (const char unicode : {0, 1})
        for (const char sizes64 : {0, 1})
        {
            SCOPED_TRACE(std::string("unicode ") + char('0' + unicode) + ", 64-bit " +
                         char('0' + sizes64));
            // The X behind the string is a sentinel. Should the reader take the wrong count size
            // or character width, it would stop at the wrong place and the next character would
            // not be X.
            WriteFile(Path(), Header(380, unicode, sizes64) + Text("pin", unicode, sizes64) + "X",
                      Compressed());
            qvvBinInputStream in(Path(), Compressed());
            EXPECT_EQ(in.IsUnicode(), unicode != 0);
            EXPECT_EQ(in.Is64Bit(), sizes64 != 0);
            std::string text;
            char after = 0;
            in.GetBasicReader() >> text;
            in.GetBasicReader() >> after;
            EXPECT_EQ(text, "pin");
            EXPECT_EQ(after, 'X');
        }
}

TEST_P(BinFileRoute, VersionsOutsideTheKnownRangeAreRefused)
{
    // Both ends of the range, 222 and 380, are accepted and their outer neighbours 221 and 381 are
    // not. The largest 32-bit value has to appear in the message as 4294967295, so the version
    // must be handled as unsigned.
    const struct
    {
        uint32_t version;
        bool accepted;
    } cases[] = {{221, false}, {222, true}, {300, true},         {380, true},
                 {381, false}, {0, false},  {0xFFFFFFFFu, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        WriteFile(Path(), Header(c.version), Compressed());
        if (c.accepted)
        {
            qvvBinInputStream in(Path(), Compressed());
            EXPECT_EQ(in.GetVersion(), c.version);
            EXPECT_EQ(in.GetCadcamReader().GetVersion(), c.version);
            continue;
        }
        uint32_t code = 99;
        EXPECT_EQ(ErrorOf([&] { qvvBinInputStream in(Path(), Compressed()); }, &code),
                  "QVORIBEL binary log file version doesn't match logger supported versions.\n"
                  "Version read: " +
                      std::to_string(c.version) +
                      ", version known: 222 to 380. Cannot process this file.");
        EXPECT_EQ(code, 0u);
    }
}

TEST_P(BinFileRoute, WrongMarkersAreRefused)
{
    // The last case is as long as a real header, so it has to fail on the marker and not for lack
    // of data.
    const std::string cases[] = {
        "QVOX" + Header().substr(4),
        "ROVQ" + Header().substr(4), // the marker's bytes in the other order
        std::string(10, '\0'),
    };
    for (const std::string& bytes : cases)
    {
        SCOPED_TRACE(bytes.substr(0, 4));
        WriteFile(Path(), bytes, Compressed());
        uint32_t code = 99;
        EXPECT_EQ(ErrorOf([&] { qvvBinInputStream in(Path(), Compressed()); }, &code), kMarkerText);
        EXPECT_EQ(code, 0u);
    }
}

// Every file shorter than the header (fewer than 4 bytes included) gives the
// stream's end-of-data error; the full header is enough.
TEST_P(BinFileRoute, FilesCutInsideTheHeaderAreRefused)
{
    const std::string header = Header();
    // Runs through the lengths 0 to 9, which cuts the marker, the version and the flags at each
    // possible byte.
    for (size_t length = 0; length < header.size(); ++length)
    {
        SCOPED_TRACE(length);
        WriteFile(Path(), header.substr(0, length), Compressed());
        uint32_t code = 99;
        const std::string text =
            ErrorOf([&] { qvvBinInputStream in(Path(), Compressed()); }, &code);
        // The two routes report a short file differently. A compressed file holding no bytes at
        // all has a message of its own, while one holding 1 to 9 bytes fails when the header asks
        // for more. A plain file gives the same error and code for all ten lengths.
        if (Compressed())
            EXPECT_EQ(text, length == 0 ? "Empty stream" : "Not enough data in stream left");
        else
        {
            EXPECT_EQ(code, 2148u);
            EXPECT_EQ(text, "Unexpected end of input stream!");
        }
    }
    WriteFile(Path(), header, Compressed());
    EXPECT_NO_THROW(qvvBinInputStream(Path(), Compressed()));
}

TEST_P(BinFileRoute, OpeningWithTheOtherFlagFails)
{
    // Read as plain, a compressed file starts with "ZLIB" instead of "QVOR", so it is the marker
    // check that turns it away.
    WriteFile(Path(), Header() + U32(1), Compressed());
    if (Compressed())
        EXPECT_EQ(ErrorOf([&] { qvvBinInputStream in(Path(), false); }), kMarkerText);
    else
        // Not zlib-packed, so taken for bzip2; the first bytes are no bzip2 stream.
        EXPECT_EQ(ErrorOf([&] { qvvBinInputStream in(Path(), true); }), "Unknown file format!");
}

TEST_P(BinFileRoute, MissingFilesAndFoldersAreReported)
{
    const std::string missing = Path("no/such/file.bin");
    uint32_t code = 99;
    const std::string readText =
        ErrorOf([&] { qvvBinInputStream in(missing, Compressed()); }, &code);
    // This call reuses the code variable, so the value checked further down belongs to the failed
    // write and no longer to the failed read.
    const std::string writeText =
        ErrorOf([&] { qvvBinOutputStream out(missing, Compressed()); }, &code);
    if (Compressed())
    {
        EXPECT_EQ(readText, "File open failed.\n");
        EXPECT_EQ(writeText, "File open failed.\nFile: '" + missing + "' doesn't exist");
    }
    else
    {
        // A plain file shows its failed open at the first transfer: the header.
        EXPECT_EQ(readText, "Unexpected end of input stream!");
        EXPECT_EQ(writeText, "Unexpected end of output stream!");
        EXPECT_EQ(code, 2149u);
    }
}

// A last write that does not reach the disk is reported by Close, not lost
// in the destructor.
TEST_P(BinFileRoute, CloseReportsAFailedLastWrite)
{
    // On Linux this device can be opened, but writes to it fail as if the disk were full. Systems
    // without it skip the test.
    if (!std::filesystem::exists(kDevFull))
        GTEST_SKIP() << kDevFull << " is missing";
    // Neither the header nor the small number may raise the error yet: they are few enough to stay
    // buffered, and the failure comes out when Close pushes them to the device.
    qvvBinOutputStream out(kDevFull, Compressed());
    out.GetBasicWriter() << uint32_t(1);
    uint32_t code = 99;
    const std::string text = ErrorOf([&] { out.Close(); }, &code);
    if (Compressed())
        EXPECT_EQ(text, "Failed to close compressed file");
    else
    {
        EXPECT_EQ(code, 2149u);
        EXPECT_EQ(text, "Unexpected end of output stream!");
    }
    // After the reported failure a second Close must stay quiet. The line below covers the
    // destructor, which has to swallow the same failure because an exception leaving it would end
    // the program.
    EXPECT_NO_THROW(out.Close());
    EXPECT_NO_THROW(qvvBinOutputStream(kDevFull, Compressed()));
}

TEST_P(BinFileRoute, InitLineIsWrittenWhateverTheDebugSetting)
{
    WriteFile(Path(), Header(300, 1, 0), Compressed());
    // With debug messages switched on, the line could come from that setting and the test would
    // prove nothing.
    ASSERT_FALSE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
    qvvtest::DebugCapture capture;
    qvvBinInputStream in(Path(), Compressed());
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The text is checked at its start and at its end. What stands between the opening and closing
    // bracket is left open, so edits to the source that writes the line do not break the test.
    EXPECT_EQ(lines[0].rfind("QVVUtil: qvvBinStreams.cpp (", 0), 0u) << lines[0];
    const std::string message =
        "):\t qvvBinInputStream::Init() : m_binVersion=300 isUnicode=1 is64bBin=0\n";
    // Guards the subtraction below: with a shorter line the unsigned difference would wrap round
    // and substr would throw.
    ASSERT_GE(lines[0].size(), message.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - message.size()), message);
}

// Bool() yields false and true, and the names become the suffixes "plain" and "compressed" in the
// test list.
INSTANTIATE_TEST_SUITE_P(Routes, BinFileRoute, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return std::string(RouteName(info.param)); });

TEST(BinFileOnCallerStream, HeaderGoesAtTheStreamsPositionAndTheStreamStays)
{
    // Two bytes are already in the sink, so a header written at the start of the stream instead of
    // at its current position would show. The sink is read after the output object is gone, which
    // must leave the caller's stream usable.
    qvtest::MemoryOutput sink;
    uint64_t count = 2;
    sink.Write("ab", count);
    {
        qvvBinOutputStream out(sink);
        out.GetBasicWriter() << int32_t(-2);
        EXPECT_EQ(&out.GetBinStream(), &sink);
        out.Close();
    }
    EXPECT_EQ(sink.Bytes(), "ab" + Header() + U32(0xFFFFFFFEu));
}

TEST(BinFileOnCallerStream, MemoryInputReadsLikeAFile)
{
    // The input stream takes over ownership of the memory stream. The name given with it is a
    // label that comes back from GetFileName, and no such file exists.
    std::unique_ptr<misc::qvBinInputStream> bytes(new qvtest::MemoryInput(Header(222) + U32(5)));
    qvvBinInputStream in(std::move(bytes), "memory");
    EXPECT_EQ(in.GetVersion(), 222u);
    EXPECT_EQ(in.GetFileName(), "memory");
    uint32_t value = 0;
    in.GetBasicReader() >> value;
    EXPECT_EQ(value, 5u);
    // A short stream of its own gives the basic reader's error.
    std::unique_ptr<misc::qvBinInputStream> cut(new qvtest::MemoryInput("QVOR\x7c"));
    // The stream above holds five bytes, the marker and the first byte of the version, so the
    // marker passes and the version read runs out of data.
    uint32_t code = 99;
    EXPECT_EQ(ErrorOf([&] { qvvBinInputStream(std::move(cut), "cut"); }, &code),
              "Unexpected end of binary log stream!");
    EXPECT_EQ(code, 2018u);
}

// ------------------------------------------------------------ meshes

misc::qvAutoPointer<FloatMesh> MakeMesh()
{
    // Values chosen to expose rounding: 0.1 and 1/3 have no exact binary form, and 1e30 and 3e-8
    // lie far apart in size. The file stores doubles, and a float widened to double and narrowed
    // again comes back unchanged, so exact comparison is right. The second triangle uses index 3,
    // the last valid one for four points.
    misc::qvAutoPointer<FloatMesh::PointList> points(
        new FloatMesh::PointList{P3f(0.1f, -2.7f, 3e-8f), P3f(1e30f, 0.3f, -0.0f),
                                 P3f(-5.5f, 7.25f, 1.0f / 3.0f), P3f(4.0f, 4.0f, 4.0f)});
    misc::qvAutoPointer<FloatMesh::TriangleList> triangles(new FloatMesh::TriangleList{
        {0, 1, 2, P3f(0.6f, 0.0f, 0.8f)}, {3, 2, 0, P3f(-1.0f / 7.0f, 0.5f, 0.1f)}});
    return misc::qvAutoPointer<FloatMesh>(
        new FloatMesh(points, triangles, measures::qvUnitsFactory::INCH));
}

void ExpectSameMesh(const FloatMesh& read, const FloatMesh& written)
{
    EXPECT_EQ(read.GetUnits(), written.GetUnits());
    // The sizes are asserted before the loops because these index both meshes with the same
    // counter. A failed assertion leaves just this helper, and the calling test goes on. Comparing
    // with == treats -0.0 and 0.0 as equal, so a lost sign of zero would not be noticed.
    ASSERT_EQ(read.GetNumberOfPoints(), written.GetNumberOfPoints());
    ASSERT_EQ(read.GetNumberOfTriangles(), written.GetNumberOfTriangles());
    for (unsigned i = 0; i < read.GetNumberOfPoints(); ++i)
    {
        const P3f& a = (*read.GetPointList())[i];
        const P3f& b = (*written.GetPointList())[i];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << i;
    }
    for (unsigned i = 0; i < read.GetNumberOfTriangles(); ++i)
    {
        const auto& a = (*read.GetTriangleList())[i];
        const auto& b = (*written.GetTriangleList())[i];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(a.m_vertexIndex[k], b.m_vertexIndex[k]) << i;
        EXPECT_TRUE(a.m_normal.x == b.m_normal.x && a.m_normal.y == b.m_normal.y &&
                    a.m_normal.z == b.m_normal.z)
            << i;
    }
}

TEST_P(BinFileRoute, MeshSurvivesExactly)
{
    const misc::qvAutoPointer<FloatMesh> mesh = MakeMesh();
    {
        // There is no Close here, so the end of the block matters: destroying the stream completes
        // the file before it is opened for reading.
        qvvBinOutputStream out(Path(), Compressed());
        Verifier::WriteMesh(out, *mesh);
        Verifier::WriteMesh(out, FloatMesh(measures::qvUnitsFactory::METRIC));
    }
    qvvBinInputStream in(Path(), Compressed());
    misc::qvAutoPointer<FloatMesh> read;
    Verifier::ReadMesh(in, read);
    ASSERT_FALSE(read.IsNull());
    ExpectSameMesh(*read, *mesh);
    misc::qvAutoPointer<FloatMesh> empty;
    // The second record starts where the first ends. Reading it correctly shows that the first
    // read used up exactly its own bytes, and that a mesh without points still keeps its units.
    Verifier::ReadMesh(in, empty);
    EXPECT_EQ(empty->GetNumberOfPoints(), 0u);
    EXPECT_EQ(empty->GetUnits(), measures::qvUnitsFactory::METRIC);
}

// The layout, decoded here on its own: units, then the mesh record of today
// (its units again, points as doubles, triangles as indices and a normal).
TEST(BinFileMesh, LayoutIsUnitsThenTheDoubleMeshRecord)
{
    misc::qvAutoPointer<FloatMesh::PointList> points(
        new FloatMesh::PointList{P3f(0.1f, 1, 2), P3f(3, 4, 5), P3f(6, 7, 8)});
    misc::qvAutoPointer<FloatMesh::TriangleList> triangles(
        new FloatMesh::TriangleList{{2, 0, 1, P3f(0, 0, 1)}});
    const FloatMesh mesh(points, triangles, measures::qvUnitsFactory::INCH);
    qvtest::MemoryOutput sink;
    {
        qvvBinOutputStream out(sink);
        Verifier::WriteMesh(out, mesh);
    }
    // After the header come the units (2 for inch), the record's own units and the point count 3.
    // That puts the first coordinate at byte 10 + 3 * 4 = 22, the offset used below.
    std::string expected = Header() + U32(2) + U32(2) + U32(3);
    for (const P3f& p : *points)
        expected += F64(p.x) + F64(p.y) + F64(p.z);
    expected += U32(1) + U32(2) + U32(0) + U32(1) + F64(0) + F64(0) + F64(1);
    EXPECT_EQ(sink.Bytes(), expected);
    // 0.1f widened, not 0.1.
    EXPECT_EQ(sink.Bytes().substr(22, 8), F64(static_cast<double>(0.1f)));
}

TEST(BinFileMesh, RefusedRecordsLeaveThePointerAlone)
{
    // Each payload breaks one field. In "cut in a point" two points are announced, but the data
    // ends after two of the first point's three coordinates. In the last case there are no points
    // at all, so even index 0 is out of range.
    const struct
    {
        const char* name;
        std::string payload;
        uint32_t code; // 0: any error of the system
    } cases[] = {
        {"units 3", U32(3), 2141},
        {"record units 3", U32(1) + U32(3) + U32(0) + U32(0), 2141},
        {"cut in a point", U32(1) + U32(1) + U32(2) + F64(1) + F64(2), 2018},
        // Counts that the bytes left cannot hold end at the data's end, not
        // in a huge allocation.
        {"point count 2^32-1", U32(1) + U32(1) + U32(0xFFFFFFFFu), 2018},
        {"triangle count 2^32-1", U32(1) + U32(1) + U32(0) + U32(0xFFFFFFFFu), 2018},
        {"index past the points",
         U32(1) + U32(1) + U32(0) + U32(1) + U32(0) + U32(0) + U32(0) + F64(0) + F64(0) + F64(1),
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<misc::qvBinInputStream> bytes(
            new qvtest::MemoryInput(Header() + c.payload));
        qvvBinInputStream in(std::move(bytes), c.name);
        // Starts with a mesh already in the pointer. A failed read must leave that very object in
        // place, so ReadMesh may replace it only once the new mesh is complete.
        misc::qvAutoPointer<FloatMesh> mesh = MakeMesh();
        const FloatMesh* before = mesh.GetPointer();
        uint32_t code = 0;
        const std::string text = ErrorOf([&] { Verifier::ReadMesh(in, mesh); }, &code);
        EXPECT_NE(text, "(no error)");
        if (c.code != 0)
        {
            EXPECT_EQ(code, c.code) << text;
        }
        EXPECT_EQ(mesh.GetPointer(), before);
    }
}

TEST(BinFileMesh, ConversionsMakeMeshesOfTheirOwn)
{
    const misc::qvAutoPointer<FloatMesh> mesh = MakeMesh();
    const misc::qvAutoPointer<cadcam::qvTMesh<double>> wide = Verifier::MeshToDouble(*mesh);
    EXPECT_EQ(wide->GetUnits(), measures::qvUnitsFactory::INCH);
    EXPECT_EQ((*wide->GetPointList())[0].x, static_cast<double>(0.1f));
    // Nothing is shared with the source.
    (*wide->GetPointList())[0].x = 9.0;
    EXPECT_EQ((*mesh->GetPointList())[0].x, 0.1f);
    (*wide->GetPointList())[0].x = 0.1; // rounds to the nearest float on the way back
    // The double 0.1 is not the widened 0.1f, but both narrow to the same float, so the point
    // compares equal to the original again.
    const misc::qvAutoPointer<FloatMesh> narrow = Verifier::MeshToFloat(*wide);
    EXPECT_EQ((*narrow->GetPointList())[0].x, 0.1f);
    (*narrow->GetPointList())[0].x = 0.1f;
    ExpectSameMesh(*narrow, *mesh);
}

// ------------------------------------------------------------ workpiece box

TEST_P(BinFileRoute, WorkpieceBoxIsTheTwoCornersBehindTheHeaderText)
{
    // Two corners, (-1, 2, -3) and (4, -5, 6). In y the first corner holds the larger value, so
    // taking the corners directly as minimum and maximum would give a box that is inside out.
    const std::string corners = F32(-1) + F32(2) + F32(-3) + F32(4) + F32(-5) + F32(6);
    const struct
    {
        const char* header;
        bool known;
    } cases[] = {
        {"Verifier ext-field-workpiece ", true}, {"Verifier field-workpiece ", true},
        {"Verifier ext-field-workpiece", false}, // without its trailing blank
        {"verifier field-workpiece ", false},    {"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.header);
        // The rest of a saved workpiece is not read.
        WriteFile(Path(), Header() + Text(c.header, false, false) + corners + "rest", Compressed());
        if (!c.known)
        {
            EXPECT_EQ(ErrorOf([&] { Verifier::BinIO::ReadWorkpieceBox(Path(), Compressed()); }),
                      "Verifier::BinIO unknown workpiece type in file: " + Path());
            continue;
        }
        const cadcam::qv3dBoundingBox<float> box =
            Verifier::BinIO::ReadWorkpieceBox(Path(), Compressed());
        // Each axis from the smaller to the larger stored value.
        EXPECT_EQ(box.m_min.x, -1.0f);
        EXPECT_EQ(box.m_max.x, 4.0f);
        EXPECT_EQ(box.m_min.y, -5.0f);
        EXPECT_EQ(box.m_max.y, 2.0f);
        EXPECT_EQ(box.m_min.z, -3.0f);
        EXPECT_EQ(box.m_max.z, 6.0f);
    }
    // A known header text with 4 of the 24 corner bytes: the read must fail rather than return a
    // partly filled box.
    WriteFile(Path(), Header() + Text("Verifier field-workpiece ", false, false) + F32(1),
              Compressed());
    EXPECT_NE(ErrorOf([&] { Verifier::BinIO::ReadWorkpieceBox(Path(), Compressed()); }),
              "(no error)");
}

// ------------------------------------------------------------ list surface

const float kSurfaceExtent[3] = {3.0f, 2.0f, 10.0f};
const float kSurfaceOrigin[3] = {0.0f, 0.0f, -1.0f};

std::unique_ptr<Verifier::qvvListSurface> MakeSurface()
{
    // Writer and reader start from surfaces set up alike. The stored record has a cell count and
    // the cells' elements but no extent, origin or spacing, so those must be given before
    // Deserialize.
    std::unique_ptr<Verifier::qvvListSurface> surface(new Verifier::qvvListSurface(2));
    surface->Initialize(kSurfaceExtent, kSurfaceOrigin, 1.0f, 1.0f);
    return surface;
}

TEST_P(BinFileRoute, ListSurfaceTravelsThroughTheVerifierFile)
{
    std::unique_ptr<Verifier::qvvListSurface> written = MakeSurface();
    Verifier::qvvSurfaceElementList* nail = written->GetNailForWrite(1, 2);
    nail->push_back(Verifier::qvvSurfaceElement(0.5f, 0.0f, 0.0f, -1.0f, 0));
    nail->push_back(Verifier::qvvSurfaceElement(4.25f, 0.0f, 0.0f, 1.0f, 0));
    // A value that differs from the other numbers in the nail, so the comparison below can tell
    // whether the marker itself made the trip.
    nail->back().m_data.m_marker = 17.0f;
    nail->UpdateTopHeight();
    {
        qvvBinOutputStream out(Path(), Compressed());
        VerifierUtil::qvvSerializable& serializable = *written;
        serializable.Serialize(out);
    }
    std::unique_ptr<Verifier::qvvListSurface> read = MakeSurface();
    qvvBinInputStream in(Path(), Compressed());
    static_cast<VerifierUtil::qvvSerializable&>(*read).Deserialize(in);
    ASSERT_EQ(read->size(), written->size());
    for (size_t i = 0; i < read->size(); ++i)
    {
        const Verifier::qvvSurfaceElementList& a = *(*read)[i];
        const Verifier::qvvSurfaceElementList& b = *(*written)[i];
        ASSERT_EQ(a.size(), b.size()) << i;
        for (size_t k = 0; k < a.size(); ++k)
        {
            EXPECT_EQ(a[k].m_height, b[k].m_height);
            EXPECT_EQ(a[k].m_data.m_normalZ, b[k].m_data.m_normalZ);
            EXPECT_EQ(a[k].m_data.m_marker, b[k].m_data.m_marker);
        }
    }
}

// A file whose header says 64-bit sizes carries 8-byte counts, and the list
// surface reads them so.
TEST(BinFileListSurface, SixtyFourBitFlagReachesTheSurfaceReader)
{
    std::unique_ptr<Verifier::qvvListSurface> surface = MakeSurface();
    const size_t cells = surface->size();
    // The cell count is taken from the surface, so the data fits whatever grid MakeSurface sets
    // up. If the counts were read as four bytes, the zero upper half of this one would be taken
    // for the first cell's count and everything after it would be shifted.
    std::string bytes = Header(380, 0, 1) + U64(cells);
    for (size_t i = 0; i < cells; ++i)
    {
        if (i != 2)
        {
            bytes += U64(0);
            continue;
        }
        bytes += U64(2);
        // One element takes 25 bytes: the height, three normal components, another float, one byte
        // and a last float. Height 1 gets the normal z of -1 and height 2 gets +1, the same
        // pattern of a lower and an upper face as in the test above.
        for (const float height : {1.0f, 2.0f})
            bytes += F32(height) + F32(0) + F32(0) + F32(height < 1.5f ? -1.0f : 1.0f) + F32(-1) +
                     std::string(1, '\0') + F32(0);
    }
    std::unique_ptr<misc::qvBinInputStream> memory(new qvtest::MemoryInput(bytes));
    qvvBinInputStream in(std::move(memory), "64-bit");
    surface->Deserialize(in);
    ASSERT_EQ((*surface)[2]->size(), 2u);
    EXPECT_EQ((*(*surface)[2])[1].m_height, 2.0f);
    EXPECT_EQ((*surface)[0]->size(), 0u);
}

// ------------------------------------------------------------ fuzz inputs

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    // A missing folder counts as empty, so either kind of input may be absent. Names starting with
    // a dot are skipped and subfolders are not entered.
    if (!std::filesystem::is_directory(folder))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            files.push_back(entry.path());
    return files;
}

TEST(VerifierFuzzInputs, VerifierFileInputsAreReadOrRefused)
{
    const std::filesystem::path root(QV_FUZZ_DIR);
    qvtest::TempFolder folder;
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
        for (const auto& file : InputsIn(root / kind / "fuzz_verifier_files"))
        {
            SCOPED_TRACE(file.string());
            std::ifstream stream(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(stream)),
                                    std::istreambuf_iterator<char>());
            // Refusing a malformed input is fine as long as ReadVerifierFile deals with the error
            // itself. An exception that gets out fails the test, with the input's path in the
            // trace.
            EXPECT_NO_THROW(qvfuzz::ReadVerifierFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     bytes.size(), folder.File("input")));
            ++count;
        }
    // Without this check a wrong root folder would find no inputs and the test would pass without
    // having read anything.
    EXPECT_GT(count, 0u) << "no inputs under " << root;
}

} // namespace

} // namespace test_bin_streams
