/*
 * Checks the text and binary file streams against exact file contents, and the trace operators
 * against recorded calls. Most stream tests share one pattern: bytes are made in memory or written
 * through qvOFStream, and the result is compared with the raw bytes of the file or with the text
 * that qvIFStream reads back. The writer is told its encoding, while the reader finds it from the
 * start of the file, so several tests feed the reader hand-made bytes. Output streams end their
 * scope or are closed before the comparison, so that buffered text is in the file by then. The
 * 8-bit facet is also called directly, with chunk and room sizes chosen by the test.
 */
#include "foundation/misc/qvCodecvt.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvTxtOutputStream.h"
#include "foundation/misc/qvmiscException.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace test_file_streams
{

namespace
{

using misc::qvIFStream;
using misc::qvOFStream;

// Takes ints so that values above 0x7F can be listed without a cast at each call. The bytes are
// appended one by one, so a 0x00 is kept as content and does not end the string.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// What the UTF-16 writer must produce for a text: the mark, then one unit
// per character, LF as CR LF.
std::string Utf16File(const std::string& text)
{
    std::string bytes = Bytes({0xFF, 0xFE});
    for (char c : text)
    {
        // Adds the CR unit only; the LF itself goes through the general path below, so "\n" gives
        // 0D 00 0A 00.
        if (c == '\n')
            bytes += Bytes({0x0D, 0x00});
        const char16_t unit = misc::AnsiToWide(c);
        // Low byte first. The byte 0x80 becomes the unit 0x20AC and is stored as AC 20, so the
        // high byte is not always zero.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Reads through the stream buffer and not with >>, so white space and line ends are kept in the
// result.
std::string ReadAll(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The LF is taken off each line. A text that ends in LF gives no extra empty line: "a\nb\n" gives
// "a" and "b".
std::vector<std::string> ReadLines(std::istream& in)
{
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A long text with lines of many lengths, so that line ends fall on every
// position of the file buffer's chunks.
std::string LongText(size_t size)
{
    // Line lengths cycle through 0 to 36 letters, and every eleventh line, from the first on, also
    // gets the euro byte. As 37 and 11 have no common factor, that byte ends up on lines of every
    // length. Whole lines are added until the size is reached, so the text can be up to 37
    // characters longer than asked and always ends in LF.
    std::string text;
    for (int line = 0; text.size() < size; ++line)
    {
        for (int i = 0; i < line % 37; ++i)
            text.push_back(static_cast<char>('a' + (line + i) % 26));
        if (line % 11 == 0)
            text.push_back('\x80'); // euro sign, a unit above 0xFF
        text.push_back('\n');
    }
    return text;
}

// The test framework makes a new fixture object for each test, so tests do not share a folder and
// can use the same file names. Cases looped over inside one test do share it.
class FileStreams : public testing::Test
{
protected:
    std::string Path(const char* name) const { return m_folder.File(name); }
    qvtest::TempFolder m_folder;
};

// --- UTF-16 writing

TEST_F(FileStreams, Utf16LinesAreWrittenByteExactAndReadBack)
{
    const std::string path = Path("lines.txt");
    {
        qvOFStream out(path.c_str(), std::ios::out, qvOFStream::ENCODING_UTF16LE);
        ASSERT_TRUE(out.good());
        out << "a" << std::endl << "b" << std::endl;
        EXPECT_TRUE(out.good());
    }
    // Two bytes of mark and six for each line, 14 in all. Each std::endl flushes, so the second
    // line is converted in a later call than the first and must not bring a second mark.
    EXPECT_EQ(qvtest::ReadFileBytes(path), Bytes({0xFF, 0xFE, 0x61, 0x00, 0x0D, 0x00, 0x0A, 0x00,
                                                  0x62, 0x00, 0x0D, 0x00, 0x0A, 0x00}));

    // No encoding is passed here: the reader has to recognise the mark and keep it out of the
    // text.
    qvIFStream in(path.c_str(), std::ios::in);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(ReadLines(in), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(in.bad());
}

TEST_F(FileStreams, Utf16AppendWritesTheMarkOnlyAtTheStartOfAFile)
{
    struct Case
    {
        const char* name;
        bool exists;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"non-empty file", true, Utf16File("a\n"), Utf16File("a\nb\n")},
        {"empty file", true, "", Utf16File("b\n")},
        {"missing file", false, "", Utf16File("b\n")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path("append.txt");
        // The cases reuse one name, so the file of the case before must go. Without this the
        // "missing file" case would append to an existing file. Removing a file that is not there
        // is no error.
        std::filesystem::remove(path);
        if (c.exists)
            qvtest::WriteFileBytes(path, c.before);
        {
            qvOFStream out(path.c_str(), std::ios::out | std::ios::app,
                           qvOFStream::ENCODING_UTF16LE);
            ASSERT_TRUE(out.good());
            out << "b\n";
        }
        EXPECT_EQ(qvtest::ReadFileBytes(path), c.after);
    }
}

TEST_F(FileStreams, OpenOfADefaultStreamWritesLikeTheConstructor)
{
    const std::string path = Path("open.txt");
    qvOFStream out;
    EXPECT_FALSE(out.is_open());
    out.Open(path.c_str(), std::ios::out, qvOFStream::ENCODING_UTF16LE);
    ASSERT_TRUE(out.is_open());
    out << "x";
    // Closing writes out what is still buffered. The state is checked after it, so that a failure
    // in this last write would show as well.
    out.close();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(qvtest::ReadFileBytes(path), Utf16File("x"));
}

TEST_F(FileStreams, Utf16RefusesUnit1A)
{
    struct Case
    {
        const char* name;
        bool flushFirst;
    };
    // The file buffer converts what it holds at once: the refused character
    // may follow text of the same chunk or start a chunk of its own.
    const Case cases[] = {{"after text of the same chunk", false}, {"first of its chunk", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path("refused.txt");
        {
            qvOFStream out(path.c_str(), std::ios::out, qvOFStream::ENCODING_UTF16LE);
            out << "ab";
            // With the flush, "ab" is converted on its own and the refused character opens the
            // next chunk. Without it, "ab", the character and "cd" are converted together.
            if (c.flushFirst)
                out.flush();
            // Written as two strings because c and d are hex digits: "\x1Acd" would be read as one
            // long escape.
            out << "\x1A"
                << "cd";
            // Text is converted when the buffer is written out, so the refusal shows in the stream
            // state only after this flush. The destructor then closes the failed stream, and the
            // byte comparison below also covers what that adds.
            out.flush();
            EXPECT_TRUE(out.bad());
        }
        // Everything before the refused character once, nothing after it.
        EXPECT_EQ(qvtest::ReadFileBytes(path), Utf16File("ab"));
    }
}

TEST_F(FileStreams, LargeUtf16FileCrossesBufferBoundaries)
{
    const std::string path = Path("large.txt");
    // Over 100 K characters of at least two bytes each, so the file is larger than 200 KB and is
    // written and read in many chunks.
    const std::string text = LongText(100 * 1024);
    {
        qvOFStream out(path.c_str(), std::ios::out, qvOFStream::ENCODING_UTF16LE);
        out << text;
        EXPECT_TRUE(out.good());
    }
    EXPECT_EQ(qvtest::ReadFileBytes(path), Utf16File(text));

    qvIFStream in(path.c_str(), std::ios::in);
    EXPECT_EQ(ReadAll(in), text);
    EXPECT_FALSE(in.bad());
}

// --- UTF-16 reading

TEST_F(FileStreams, Utf16DecodingOfHandWrittenFiles)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Units are stored low byte first: AC 20 is 0x20AC, which reads as the byte 0x80, and 2D 4E is
    // 0x4E2D, which has no byte and reads as '?' without an error. A lone CR disappears here,
    // unlike in 8-bit text, where it stays.
    const Case cases[] = {
        {"mark only", Bytes({0xFF, 0xFE}), ""},
        {"CR LF reads as LF", Bytes({0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0}), "a\n"},
        {"bare LF", Bytes({0xFF, 0xFE, 'a', 0, 0x0A, 0, 'b', 0}), "a\nb"},
        {"lone CR before x is dropped", Bytes({0xFF, 0xFE, 0x0D, 0, 'x', 0}), "x"},
        {"CR at the end of the file is dropped", Bytes({0xFF, 0xFE, 'a', 0, 0x0D, 0}), "a"},
        // The unit after a CR is taken as it is, even another CR.
        {"CR CR x", Bytes({0xFF, 0xFE, 0x0D, 0, 0x0D, 0, 'x', 0}), "\rx"},
        {"euro sign to its byte", Bytes({0xFF, 0xFE, 0xAC, 0x20}), "\x80"},
        {"unit without a byte", Bytes({0xFF, 0xFE, 0x2D, 0x4E, 'z', 0}), "?z"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path("in.txt");
        qvtest::WriteFileBytes(path, c.bytes);
        qvIFStream in(path.c_str(), std::ios::in);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(ReadAll(in), c.text);
        EXPECT_FALSE(in.bad());
    }
}

TEST_F(FileStreams, LargeUtf16FileWithCarriageReturnsAtEveryChunkPosition)
{
    // Lone CRs and CR LF pairs spread so that some end a chunk of the buffer.
    std::string bytes = Bytes({0xFF, 0xFE});
    std::string expected;
    // A round adds 2, 4 or 6 bytes, which shifts the CRs against the chunk ends. For i = 0 the
    // file gets "a" CR LF and the text "a\n"; for i = 7 it gets "h" and a lone CR, and the text
    // only "h". The test for 5 comes first, so i = 35 gets a CR LF. Each round starts with a
    // letter, so no CR follows another directly.
    for (int i = 0; bytes.size() < 100 * 1024; ++i)
    {
        bytes += Bytes({'a' + i % 26, 0});
        expected.push_back(static_cast<char>('a' + i % 26));
        if (i % 5 == 0)
        {
            bytes += Bytes({0x0D, 0, 0x0A, 0});
            expected.push_back('\n');
        }
        else if (i % 7 == 0)
        {
            bytes += Bytes({0x0D, 0});
        }
    }
    const std::string path = Path("large-in.txt");
    qvtest::WriteFileBytes(path, bytes);
    qvIFStream in(path.c_str(), std::ios::in);
    EXPECT_EQ(ReadAll(in), expected);
    EXPECT_FALSE(in.bad());
}

// --- encoding detection

TEST_F(FileStreams, FilesWithoutTheMarkAreReadAs8BitText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // These files begin like a mark but do not have it: FF with another byte after it, FF with
    // nothing after it, and the two mark bytes swapped. Their bytes must come back as text, none
    // swallowed by the detection. "\xFF" and "A" are separate strings because A is a hex digit and
    // would join the escape.
    const Case cases[] = {
        {"FF 41", Bytes({0xFF, 0x41}),
         "\xFF"
         "A"},
        {"FF alone", Bytes({0xFF}), "\xFF"},
        {"FE FF", Bytes({0xFE, 0xFF}), "\xFE\xFF"},
        {"empty file", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path("detect.txt");
        qvtest::WriteFileBytes(path, c.bytes);
        qvIFStream in(path.c_str(), std::ios::in);
        EXPECT_EQ(ReadAll(in), c.text);
        EXPECT_FALSE(in.bad());
    }
}

TEST_F(FileStreams, BinaryModeSkipsDetectionAndConversion)
{
    const std::string path = Path("raw.bin");
    // Holds a mark, a CR LF in two-byte units and a plain CR LF, so a conversion in either
    // direction would change the bytes.
    const std::string bytes = Bytes({0xFF, 0xFE, 'a', 0, 0x0D, 0, 0x0A, 0, 0x0D, 0x0A});
    {
        // In binary mode the encoding plays no part: no mark, no conversion.
        qvOFStream out(path.c_str(), std::ios::out | std::ios::binary,
                       qvOFStream::ENCODING_UTF16LE);
        out << bytes;
    }
    EXPECT_EQ(qvtest::ReadFileBytes(path), bytes);
    qvIFStream in(path.c_str(), std::ios::in | std::ios::binary);
    EXPECT_EQ(ReadAll(in), bytes);
}

// --- 8-bit text

TEST_F(FileStreams, EightBitTextIsWrittenWithLineFeeds)
{
    const std::string path = Path("ascii.txt");
    {
        qvOFStream out(path.c_str(), std::ios::out, qvOFStream::ENCODING_ASCII);
        out << "G01 X1.5\n"
            << "\x80\xFF\n";
    }
    // The LF is written as it is, and the bytes 0x80 and 0xFF pass through unchanged. Appending
    // then has to leave the earlier content alone.
    EXPECT_EQ(qvtest::ReadFileBytes(path), "G01 X1.5\n\x80\xFF\n");
    {
        qvOFStream out(path.c_str(), std::ios::out | std::ios::app, qvOFStream::ENCODING_ASCII);
        out << "M30\n";
    }
    EXPECT_EQ(qvtest::ReadFileBytes(path), "G01 X1.5\n\x80\xFF\nM30\n");
}

TEST_F(FileStreams, EightBitTextReadsCrLfAsLf)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // A CR is dropped only if a LF follows directly. In CR CR LF the first CR stays and the second
    // goes with the LF, which gives "a\r\n".
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n"},           {"LF", "a\nb\n", "a\nb\n"},
        {"lone CR stays", "a\rb\n", "a\rb\n"},       {"CR CR LF", "a\r\r\n", "a\r\n"},
        {"CR before the last byte", "a\rb", "a\rb"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path("crlf.txt");
        qvtest::WriteFileBytes(path, c.bytes);
        qvIFStream in(path.c_str(), std::ios::in);
        EXPECT_EQ(ReadAll(in), c.text);
        EXPECT_FALSE(in.bad());
    }
}

// The 8-bit facet on its own, fed its input in chunks of every size and with
// every room for its output: what comes out is the text with each CR LF as LF,
// a lone CR kept, and a CR at the very end still waiting for its successor.
TEST(AsciiFacet, ChunksAndRoomsOfAnySizeGiveTheSameText)
{
    const std::string bytes = "ab\r\ncd\r\r\nef\rg\n\r\n" + std::string(300, 'x') + "\r\n\r" +
                              std::string(70, 'y') + "\r";
    // The last CR of the input is absent here: the facet takes it in but cannot yet tell whether a
    // LF will follow.
    const std::string text =
        "ab\ncd\r\nef\rg\n\n" + std::string(300, 'x') + "\n\r" + std::string(70, 'y');
    const qvASCIICodecvt facet;
    for (size_t chunk : {1, 2, 3, 7, 64, 4096})
        for (size_t room : {1, 2, 5, 299, 4096})
        {
            SCOPED_TRACE("chunk " + std::to_string(chunk) + ", room " + std::to_string(room));
            // The state carries a CR from one call to the next, as when a chunk of 1 splits CR
            // from LF. It starts at zero for each pair of sizes and must be kept through all
            // rounds of that pair.
            std::mbstate_t state{};
            std::string out;
            std::vector<char> to(room);
            size_t at = 0;
            // The limit ends the loop if a call makes no progress. The input has 390 bytes, so
            // even chunks and rooms of 1 need far fewer rounds.
            for (int rounds = 0; at < bytes.size() && rounds < 10000; ++rounds)
            {
                const char* from = bytes.data() + at;
                const char* const fromEnd = bytes.data() + std::min(bytes.size(), at + chunk);
                const char* fromNext = nullptr;
                char* toNext = nullptr;
                const auto result =
                    facet.in(state, from, fromEnd, fromNext, to.data(), to.data() + room, toNext);
                EXPECT_TRUE(result == std::codecvt_base::ok ||
                            result == std::codecvt_base::partial);
                out.append(to.data(), toNext);
                // Continues at the first byte that was not consumed, which may lie before the end
                // of the chunk when the room was full. Those bytes are offered again in the next
                // round.
                at = static_cast<size_t>(fromNext - bytes.data());
            }
            EXPECT_EQ(out, text);
        }
}

// length says how many bytes give at most max characters.
TEST(AsciiFacet, LengthCountsTheBytesOfMaxCharacters)
{
    // 59 bytes that read as 57 characters. A max of 3 covers a, b and the LF made from two bytes,
    // so it gives 4; a max of 100 is more than the text holds and gives all 59.
    const std::string bytes = "ab\r\ncd" + std::string(50, 'z') + "\r\r\n";
    const qvASCIICodecvt facet;
    struct Case
    {
        size_t max;
        int bytes;
    };
    // "ab", the CR LF that gives one LF, "cd" and the run of 50 (55 in all);
    // then a CR that stays (it is not before a LF) and the CR LF.
    const Case cases[] = {{0, 0},   {1, 1},   {2, 2},   {3, 4},   {4, 5},
                          {10, 11}, {55, 56}, {56, 57}, {57, 59}, {100, 59}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.max);
        std::mbstate_t state{};
        EXPECT_EQ(facet.length(state, bytes.data(), bytes.data() + bytes.size(), c.max), c.bytes);
    }
}

TEST_F(FileStreams, LargeEightBitTextRoundTripsAcrossBufferBoundaries)
{
    const std::string text = LongText(100 * 1024);
    // The same text with CR LF line ends. Both files must read back as the LF text.
    std::string withCrLf;
    for (char c : text)
    {
        if (c == '\n')
            withCrLf.push_back('\r');
        withCrLf.push_back(c);
    }
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"LF", text}, {"CR LF", withCrLf}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path("large8.txt");
        qvtest::WriteFileBytes(path, c.bytes);
        qvIFStream in(path.c_str(), std::ios::in);
        EXPECT_EQ(ReadAll(in), text);
        EXPECT_FALSE(in.bad());
    }
}

TEST_F(FileStreams, TextPositionsSurviveTellAndSeek)
{
    const std::string text = LongText(30 * 1024);
    std::string withCrLf;
    for (char c : text)
    {
        if (c == '\n')
            withCrLf.push_back('\r');
        withCrLf.push_back(c);
    }
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"UTF-16", Utf16File(text)}, {"8-bit CR LF", withCrLf}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = Path("seek.txt");
        qvtest::WriteFileBytes(path, c.bytes);
        qvIFStream in(path.c_str(), std::ios::in);
        std::string line;
        // These 500 lines hold 9375 characters, but take 9875 bytes in the CR LF file and 19752 in
        // the UTF-16 file with its mark. A position therefore cannot be worked out from the number
        // of characters read.
        for (int i = 0; i < 500; ++i)
            std::getline(in, line);
        const std::streampos mark = in.tellg();
        ASSERT_NE(mark, std::streampos(-1));
        const std::string rest = ReadAll(in);
        in.clear();
        in.seekg(mark);
        EXPECT_EQ(ReadAll(in), rest);
        // Compares with the source text as well, since two equal readings could both be wrong.
        EXPECT_EQ(text.substr(text.size() - rest.size()), rest);
    }
}

// --- open failures

TEST_F(FileStreams, OpenFailuresSetTheFailStateWithoutThrowing)
{
    {
        SCOPED_TRACE("missing input file, text mode");
        qvIFStream in(Path("missing.txt").c_str(), std::ios::in);
        EXPECT_TRUE(in.fail());
        EXPECT_FALSE(in.is_open());
    }
    {
        SCOPED_TRACE("missing input file, binary mode");
        qvIFStream in(Path("missing.bin").c_str(), std::ios::in | std::ios::binary);
        EXPECT_TRUE(in.fail());
    }
    {
        SCOPED_TRACE("output into a missing folder");
        qvOFStream out(Path("no/such.txt").c_str(), std::ios::out, qvOFStream::ENCODING_UTF16LE);
        EXPECT_TRUE(out.fail());
    }
    {
        SCOPED_TRACE("an encoding that does not exist");
        const std::string path = Path("bad-encoding.txt");
        qvOFStream out(path.c_str(), std::ios::out, static_cast<qvOFStream::qv_encoding>(2));
        EXPECT_TRUE(out.fail());
        EXPECT_FALSE(out.is_open());
        // The encoding has to be checked before the file is created, or a refused open would leave
        // an empty file behind.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        SCOPED_TRACE("a second open of an open stream");
        {
            qvOFStream out(Path("twice.txt").c_str(), std::ios::out, qvOFStream::ENCODING_UTF16LE);
            ASSERT_TRUE(out.good());
            out << "a";
            out.Open(Path("other.txt").c_str(), std::ios::out, qvOFStream::ENCODING_ASCII);
            EXPECT_TRUE(out.fail());
            // The failed Open leaves the fail state set, and << writes nothing until it is
            // cleared. The first file is still open, so "b" follows "a" there. Had the refused
            // call switched the encoding to 8-bit, "b" would take one byte instead of two.
            out.clear();
            out << "b";
        }
        EXPECT_FALSE(std::filesystem::exists(Path("other.txt")));
        // The open file keeps its encoding.
        EXPECT_EQ(qvtest::ReadFileBytes(Path("twice.txt")), Utf16File("ab"));
    }
}

TEST_F(FileStreams, FileBufferOpensAtTheEndWhenAsked)
{
    const std::string path = Path("ate.bin");
    qvtest::WriteFileBytes(path, "12345");
    w_basic_filebuf<char> buffer;
    ASSERT_NE(buffer.open(path.c_str(), std::ios::in | std::ios::ate | std::ios::binary), nullptr);
    // Moving by 0 from the current position only reports it: 5, the size of the file. The open
    // after it returns null because the buffer already has a file.
    EXPECT_EQ(buffer.pubseekoff(0, std::ios::cur, std::ios::in), std::streampos(5));
    EXPECT_EQ(buffer.open(path.c_str(), std::ios::in), nullptr);
}

// --- trace output

class RecordingStream : public misc::qvTxtOutputStream
{
public:
    explicit RecordingStream(std::vector<std::string>& texts) : m_texts(texts) {}
    // Keeps one entry for each call, so a test sees how the output was split and not just the
    // joined text.
    void Write(const std::string& text) override { m_texts.push_back(text); }

private:
    // Only a reference: the vector must outlive the stream. The test below declares it before the
    // pointer, so it is destroyed after it.
    std::vector<std::string>& m_texts;
};

TEST(TraceOperators, FormatEachValueAndChain)
{
    std::vector<std::string> texts;
    misc::qvAutoPointer<misc::qvTxtOutputStream> trace(new RecordingStream(texts));
    // Eight values must give eight calls in this order. Booleans appear as words and floats with
    // six decimals, so 1.5f gives "1.500000".
    trace << true << false << 42 << -7 << 1.5f << "call(" << std::string("x") << 0.1f;
    EXPECT_EQ(texts, (std::vector<std::string>{"true", "false", "42", "-7", "1.500000", "call(",
                                               "x", "0.100000"}));
}

TEST(TraceOperators, EmptyPointerThrowsAndNullStreamWritesNothing)
{
    misc::qvAutoPointer<misc::qvTxtOutputStream> empty;
    try
    {
        // The first << already throws, so the rest of the chain has no effect. A try block is used
        // because the code and message of the exception are checked too.
        empty << "text" << 1;
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }

    misc::qvAutoPointer<misc::qvTxtOutputStream> null(new misc::qvNullTxtOutputStream);
    EXPECT_NO_THROW(null << "text" << 1 << true << 2.0f << std::string("s"));
}

} // namespace

} // namespace test_file_streams
