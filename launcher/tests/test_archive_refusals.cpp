/*
 * Feeds damaged archives and awkward target folders to the reader and checks the error text, the
 * files on disk and the open descriptors. Most inputs start as the valid archive of TwoEntries, in
 * which Broken changes a field or two, or as one from Named, whose second entry has a bad name.
 * The table of refusals runs through one parameterised test; separate tests cover the allocation
 * limit, opening, extraction over existing folders and links, and the stored fuzz inputs.
 */
#include "launcher/qvSolidArchive.h"
#include "launcher/tests/qvArchiveFixtures.h"

#include "foundation/misc/qvException.h"
#include "fuzz/fuzz_solid_archive_inputs.h"
#include "testing/qvAddressSpaceCap.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace test_archive_refusals
{
namespace
{

using qvtest::ArchiveFixture;
using qvtest::BuildArchive;

// Three lines of 13 bytes, 39 in all; the cases with a wrong declared size say 38 and 40.
const std::string kData = "G01 X1 Y2 Z3\nG01 X4 Y5 Z6\nG01 X7 Y8 Z9\n";

// Record 0 is first.txt and record 1 second.stl; the cases address them by these numbers. The
// fixed seed makes each call return the same bytes.
ArchiveFixture TwoEntries()
{
    return BuildArchive({{u"first.txt", kData}, {u"second.stl", qvtest::MakeContent(5000, 7)}});
}

// The tested name comes second, after a good entry, so a reader that checked names only while
// writing would already have written ok.txt.
ArchiveFixture Named(const std::u16string& name)
{
    return BuildArchive({{u"ok.txt", kData}, {name, kData}});
}

struct Refusal
{
    const char* label;
    // Called when the case runs, so no archive is built while the table is initialised.
    std::function<std::string()> file;
    // The exact message. It also tells which check refused the file, as several checks could stop
    // the same damage.
    const char* text;
};

// Starts from a fresh valid archive each time, so what change does is the only damage and cases
// cannot affect each other.
std::string Broken(const std::function<void(ArchiveFixture&)>& change)
{
    ArchiveFixture fixture = TwoEntries();
    change(fixture);
    return fixture.bytes;
}

// Offsets near the top of the 32-bit range test the width of the sums: 0xFFFFFFF0 plus the 44
// bytes of two records wraps to 28 in 32 bits and would look in range. The labels become test
// names, so they must be unique and made of letters and digits.
const Refusal kRefusals[] = {
    {"UnderEightBytes", [] { return std::string("PAKF\x14"); }, "Invalid archive"},
    {"NoArchive", [] { return std::string(qvtest::kLauncherImage); }, "Invalid archive"},
    {"TrailerMagic", [] { return Broken([](ArchiveFixture& f) { f.bytes[f.Trailer()] = 'X'; }); },
     "Invalid archive"},
    {"HeaderMagic", [] { return Broken([](ArchiveFixture& f) { f.bytes[f.start + 3] = 'F'; }); },
     "Invalid archive"},
    {"LengthZero", [] { return Broken([](ArchiveFixture& f) { f.PutU32(f.Trailer() + 4, 0); }); },
     "Invalid archive"},
    // 19 bytes cannot hold a header and a trailer.
    {"LengthBelowTwenty",
     [] { return Broken([](ArchiveFixture& f) { f.PutU32(f.Trailer() + 4, 19); }); },
     "Invalid archive"},
    {"LengthBeyondFile",
     []
     {
         // One more than the whole file, which would put the archive's start one byte before the
         // file's first.
         return Broken([](ArchiveFixture& f)
                       { f.PutU32(f.Trailer() + 4, static_cast<uint32_t>(f.bytes.size() + 1)); });
     },
     "Invalid archive"},
    {"CountHuge",
     [] { return Broken([](ArchiveFixture& f) { f.PutU32(f.start + 4, 0xFFFFFFFF); }); },
     "Invalid archive"},
    // The directory would run into the trailer.
    {"DirectoryPastEnd",
     []
     {
         // The two names have 9 and 10 units, 38 bytes, but two records need 44, so the last 6
         // would be trailer bytes.
         return Broken([](ArchiveFixture& f)
                       { f.PutU32(f.start + 8, static_cast<uint32_t>(f.names - f.start)); });
     },
     "Invalid archive"},
    {"DirectoryOffsetHuge",
     [] { return Broken([](ArchiveFixture& f) { f.PutU32(f.start + 8, 0xFFFFFFF0); }); },
     "Invalid archive"},
    {"NamesPastEnd",
     [] { return Broken([](ArchiveFixture& f) { f.PutU16(f.Record(1, 20), 0xFFFF); }); },
     "Invalid archive"},
    {"DataOffsetPastEnd",
     [] { return Broken([](ArchiveFixture& f) { f.PutU32(f.Record(0, 0), 0xFFFFFFF0); }); },
     "Invalid archive"},
    {"StoredSizePastEnd",
     [] { return Broken([](ArchiveFixture& f) { f.PutU32(f.Record(1, 8), 0x7FFFFFFF); }); },
     "Invalid archive"},
    // The zlib header itself is broken: inflating first would say so instead.
    {"StoredByteFlipped",
     [] { return Broken([](ArchiveFixture& f) { f.bytes[f.data[0]] ^= 0x5A; }); },
     "Corrupt archive data"},
    {"InflatedCrcWrong",
     []
     {
         // The stored bytes and their checksum still agree, so the stream inflates and only the
         // check on the result can fail.
         return Broken([](ArchiveFixture& f)
                       { f.PutU32(f.Record(0, 12), qvtest::ZlibCrc32(kData) ^ 1); });
     },
     "Corrupt archive data"},
    {"NotZlib",
     []
     {
         return Broken(
             [](ArchiveFixture& f)
             {
                 // The streams lie back to back, so the distance between their starts is the first
                 // one's stored size.
                 const size_t size = f.data[1] - f.data[0];
                 const std::string garbage(size, '\x33');
                 // Replaced at equal length, so the offsets behind it and the stored size in the
                 // record stay right.
                 f.bytes.replace(f.data[0], size, garbage);
                 // Without a matching checksum the reader would stop at "Corrupt archive data" and
                 // never try to inflate.
                 f.PutU32(f.Record(0, 4), qvtest::ZlibCrc32(garbage));
             });
     },
     "Failed to decompress data"},
    {"DeclaredSizeSmaller",
     []
     {
         // One byte less than the stream yields: output that does not fit must be refused, not cut
         // off.
         return Broken([](ArchiveFixture& f)
                       { f.PutU32(f.Record(0, 16), static_cast<uint32_t>(kData.size() - 1)); });
     },
     "Failed to decompress data"},
    {"DeclaredSizeLarger",
     []
     {
         // One byte more than the stream yields: a stream that ends early must be refused, not
         // padded.
         return Broken([](ArchiveFixture& f)
                       { f.PutU32(f.Record(0, 16), static_cast<uint32_t>(kData.size() + 1)); });
     },
     "Failed to decompress data"},
    {"DeclaredSizeFourGiB",
     [] { return Broken([](ArchiveFixture& f) { f.PutU32(f.Record(0, 16), 0xFFFFFFFF); }); },
     "Failed to decompress data"},
    {"NameParent", [] { return Named(u"../x").bytes; }, "Invalid archive"},
    {"NameParentBackslash", [] { return Named(u"..\\x").bytes; }, "Invalid archive"},
    {"NameBackslash", [] { return Named(u"a\\b").bytes; }, "Invalid archive"},
    {"NameSlash", [] { return Named(u"a/b").bytes; }, "Invalid archive"},
    {"NameAbsolute", [] { return Named(u"/tmp/x").bytes; }, "Invalid archive"},
    {"NameDrive", [] { return Named(u"C:x").bytes; }, "Invalid archive"},
    {"NameStream", [] { return Named(u"x:s").bytes; }, "Invalid archive"},
    {"NameEmpty", [] { return Named(u"").bytes; }, "Invalid archive"},
    {"NameDot", [] { return Named(u".").bytes; }, "Invalid archive"},
    {"NameDotDot", [] { return Named(u"..").bytes; }, "Invalid archive"},
    {"NameNul", [] { return Named(std::u16string(u"a\0b", 3)).bytes; }, "Invalid archive"},
    {"NameControl", [] { return Named(u"a\nb").bytes; }, "Invalid archive"},
    {"NameLoneSurrogate",
     []
     {
         // Split in two because a hex escape takes in every hex digit that follows, and b is one.
         return Named(u"a\xD800"
                      u"b")
             .bytes;
     },
     "Invalid archive"},
    {"NameTooLong", [] { return Named(std::u16string(300, u'n')).bytes; }, "Invalid archive"},
    // 128 letters of two bytes each are 256 bytes in UTF-8.
    {"NameTooLongInUtf8", [] { return Named(std::u16string(128, u'\u00E4')).bytes; },
     "Invalid archive"},
    {"NameTwice", [] { return Named(u"ok.txt").bytes; }, "Invalid archive"},
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.label;
}

class ArchiveRefusals : public ::testing::TestWithParam<Refusal>
{
};

// The text, no file outside the target folder, nothing left open.
TEST_P(ArchiveRefusals, RefusedWithItsText)
{
    // Opening and extracting share one try block, as a refusal may come from either: the
    // constructor reads header and directory, ExtractAll the entries.
    const Refusal& refusal = GetParam();
    qvtest::TempFolder root;
    const std::string archive = root.File("presentation");
    qvtest::WriteFileBytes(archive, refusal.file());
    const std::string folder = root.File("out");
    std::filesystem::create_directory(folder);
    // Taken after the setup, so a difference at the end can only come from the reader.
    const size_t openBefore = qvtest::CountOpenFiles();

    try
    {
        // Declared inside the try block, so it is destroyed before the descriptors are counted
        // again.
        pack::qvSolidArchive reader(qvtest::Utf16(archive), pack::qvSolidArchive::kFindStart);
        reader.ExtractAll(qvtest::Utf16(folder), nullptr);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ(refusal.text, e.GetErrorMessage());
    }

    EXPECT_EQ(openBefore, qvtest::CountOpenFiles());
    std::set<std::string> expected = {"out", "presentation"};
    // Under "out" only first.txt is accepted, since a fault in the second entry may show after the
    // first is written. The archives from Named hold no such entry, so for them even a written
    // ok.txt fails the test.
    for (const std::string& name : qvtest::ListFolder(root.Path()))
    {
        // Entries written before the failure stay, inside the folder only.
        if (name.rfind("out/", 0) == 0)
            EXPECT_EQ("out/first.txt", name);
        else
            EXPECT_EQ(1u, expected.count(name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Launcher, ArchiveRefusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info)
                         { return std::string(info.param.label); });

// A declared size that the entry's stored bytes cannot inflate to is refused
// before it is allocated: deflate gives at most 1032 bytes per stored byte.
// Under an address-space cap of 256 MiB the gigabyte would fail as an
// allocation, not with the archive's text.
TEST(ArchiveRefusalsBeforeAllocating, DeclaredSizeBeyondWhatTheStoredBytesHold)
{
    // Built only to learn how many bytes the first stream takes; the archives made in the loop
    // have the same content and so the same size.
    const ArchiveFixture plain = TwoEntries();
    const uint64_t stored = plain.data[1] - plain.data[0];
    const struct
    {
        const char* name;
        // The first size is the smallest that breaks the ratio. The second is exactly
        // kMaxEntrySize, which that limit still lets through, so the ratio has to stop it.
        uint64_t size;
    } cases[] = {{"one byte over the ratio", stored * 1032 + 1},
                 {"the largest entry", pack::qvSolidArchive::kMaxEntrySize}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArchiveFixture fixture = TwoEntries();
        fixture.PutU32(fixture.Record(0, 16), static_cast<uint32_t>(c.size));
        qvtest::TempFolder root;
        const std::string archive = root.File("presentation");
        qvtest::WriteFileBytes(archive, fixture.bytes);
        // Opened before the cap is set, so only the lookup and the inflating run under it.
        pack::qvSolidArchive reader(qvtest::Utf16(archive), pack::qvSolidArchive::kFindStart);
        std::string bytes;
        // 256 MiB, a quarter of kMaxEntrySize.
        qvtest::AddressSpaceCap cap(256u << 20);
        // Without the cap a gigabyte might well be allocated, and the test would prove nothing.
        ASSERT_TRUE(cap.IsSet());
        try
        {
            reader.FindEntry(u"first.txt", bytes);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ("Failed to decompress data", e.GetErrorMessage());
        }
        catch (const std::bad_alloc&)
        {
            ADD_FAILURE() << "the declared size was allocated";
        }
    }
}

TEST(ArchiveOpen, MissingFileAndFolder)
{
    // Opening a folder for reading succeeds on POSIX systems, so the reader must refuse it by more
    // than the result of the open call.
    qvtest::TempFolder root;
    // A text that is not UTF-16 names no file.
    for (const std::u16string& path :
         {qvtest::Utf16(root.File("missing")), qvtest::Utf16(root.Path()),
          qvtest::Utf16(root.Path()) + u"/\xD800"})
    {
        SCOPED_TRACE(qvtest::Utf8(path));
        try
        {
            pack::qvSolidArchive reader(path, pack::qvSolidArchive::kFindStart);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ("Failed to open file", e.GetErrorMessage());
        }
    }
}

TEST(ArchiveExtract, FolderThatCannotTakeFiles)
{
    qvtest::TempFolder root;
    const std::string archive = root.File("presentation");
    qvtest::WriteFileBytes(archive, TwoEntries().bytes);
    // One reader serves all three folders, so a failed ExtractAll must leave it fit for another
    // call.
    pack::qvSolidArchive reader(qvtest::Utf16(archive), pack::qvSolidArchive::kFindStart);
    // A missing folder, a link to a folder, which is not followed, and a
    // text that is not UTF-16.
    std::filesystem::create_directory(root.File("real"));
    std::filesystem::create_directory_symlink(root.File("real"), root.File("link"));
    for (const std::u16string& folder :
         {qvtest::Utf16(root.File("missing")), qvtest::Utf16(root.File("link")),
          qvtest::Utf16(root.Path()) + u"/\xD800"})
    {
        SCOPED_TRACE(qvtest::Utf8(folder));
        try
        {
            reader.ExtractAll(folder, nullptr);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ("Failed to create file", e.GetErrorMessage());
        }
    }
    // The link leads here, so a file in this folder would mean that it was followed.
    EXPECT_TRUE(std::filesystem::is_empty(root.File("real")));
}

// An entry named as a folder that is already there cannot replace it.
TEST(ArchiveExtract, EntryNamedAsExistingFolder)
{
    qvtest::TempFolder root;
    const std::string archive = root.File("presentation");
    qvtest::WriteFileBytes(archive, TwoEntries().bytes);
    // The inner folder keeps second.stl from being empty and, being listed below, shows that its
    // content was left alone.
    std::filesystem::create_directories(root.File("out/second.stl/inner"));
    pack::qvSolidArchive reader(qvtest::Utf16(archive), pack::qvSolidArchive::kFindStart);
    try
    {
        reader.ExtractAll(qvtest::Utf16(root.File("out")), nullptr);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Failed to create file", e.GetErrorMessage());
    }
    // Entries are written in directory order, and the failure of the second does not take back the
    // first.
    EXPECT_EQ(kData, qvtest::ReadFileBytes(root.File("out/first.txt")));
    // The exact listing also rules out a partial or temporary file left behind.
    EXPECT_EQ((std::set<std::string>{"first.txt", "second.stl", "second.stl/inner"}),
              qvtest::ListFolder(root.File("out")));
}

// A link planted under an entry's name is replaced by the entry; what it
// pointed at is untouched.
TEST(ArchiveExtract, PlantedLinkIsReplacedNotFollowed)
{
    qvtest::TempFolder root;
    const std::string archive = root.File("presentation");
    qvtest::WriteFileBytes(archive, TwoEntries().bytes);
    // Lies outside the target folder, so a write through the link would change it.
    const std::string sentinel = root.File("sentinel");
    qvtest::WriteFileBytes(sentinel, "keep me");
    std::filesystem::create_directory(root.File("out"));
    std::filesystem::create_symlink(sentinel, root.File("out/first.txt"));
    // A dangling one too: following it would create the file it names.
    std::filesystem::create_symlink(root.File("created"), root.File("out/second.stl"));

    pack::qvSolidArchive reader(qvtest::Utf16(archive), pack::qvSolidArchive::kFindStart);
    reader.ExtractAll(qvtest::Utf16(root.File("out")), nullptr);

    EXPECT_EQ("keep me", qvtest::ReadFileBytes(sentinel));
    EXPECT_FALSE(std::filesystem::exists(root.File("created")));
    for (const char* name : {"out/first.txt", "out/second.stl"})
    {
        // Both checks are needed: is_regular_file follows links and would also accept a link to a
        // regular file.
        EXPECT_FALSE(std::filesystem::is_symlink(root.File(name))) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(root.File(name))) << name;
    }
    EXPECT_EQ(kData, qvtest::ReadFileBytes(root.File("out/first.txt")));
    // Compares the whole tree, so a stray file beside the target folder is noticed as well.
    EXPECT_EQ((std::set<std::string>{"out", "out/first.txt", "out/second.stl", "presentation",
                                     "sentinel"}),
              qvtest::ListFolder(root.Path()));
}

// What the fuzz target once failed on and its seeds: read or refused, and
// nothing written outside the folder.
TEST(ArchiveFuzzInputs, AreReadOrRefused)
{
    // The build has to define QV_FUZZ_DIR as the folder that holds both kinds of input.
    const std::filesystem::path root(QV_FUZZ_DIR);
    qvtest::TempFolder folder;
    size_t count = 0;
    for (const char* kind : {"regressions", "corpus"})
    {
        const std::filesystem::path inputs = root / kind / "fuzz_solid_archive";
        // Either kind may be absent; the count at the end keeps the test from passing when no
        // input was read.
        if (!std::filesystem::is_directory(inputs))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(inputs))
        {
            SCOPED_TRACE(entry.path().string());
            const std::string bytes = qvtest::ReadFileBytes(entry.path().string());
            // A refusal has to be dealt with inside ReadSolidArchive; an exception that gets out
            // counts as a failure.
            EXPECT_NO_THROW(qvfuzz::ReadSolidArchive(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     bytes.size(), folder.Path()));
            // The inputs share one folder, so whatever one of them leaves behind fails the check
            // right after it.
            EXPECT_EQ((std::set<std::string>{"presentation"}), qvtest::ListFolder(folder.Path()));
            ++count;
        }
    }
    EXPECT_GT(count, 0u) << "no inputs under " << root;
}

} // namespace
} // namespace test_archive_refusals
