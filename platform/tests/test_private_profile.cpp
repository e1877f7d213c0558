/*
 * Checks reading and writing of ini files by section and key, singly and in batches. The read
 * tests work on one sample with awkward lines; the write tests compare the whole file byte for
 * byte, so that lost comments, moved lines or changed line ends show up. A PrivateProfileBatch
 * gathers the writes its thread makes to one file in a pending copy, which reads on that thread
 * see too, and the outermost Commit puts it on disk. A batch that ends without Commit drops its
 * writes.
 */
#include "platform/qvPrivateProfile.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace test_private_profile
{

namespace
{

using platform::GetPrivateProfileString;
using platform::PrivateProfileBatch;
using platform::WritePrivateProfileString;

namespace fs = std::filesystem;

// A file as Windows tools write it (CR LF), with a second section in LF.
const char* const kSample = "; settings of the tool\r\n"
                            "Orphan=before any section\r\n"
                            "[General]\r\n"
                            "Name = Value with blanks  \r\n"
                            "\tTabbed\t=\tx\t\r\n"
                            "quoted=\"  padded  \"\r\n"
                            "single='y'\r\n"
                            "half=\"abc\r\n"
                            "mixed=\"abc'\r\n"
                            ";Hidden=1\r\n"
                            "Empty=\r\n"
                            "nokey line\r\n"
                            "equation=a=b\r\n"
                            "name=second of the same key\r\n"
                            " [ Other Part ] trailing text\n"
                            "name=other\n"
                            "[general]\n"
                            "late=in a repeated section\n";

class PrivateProfileRead : public ::testing::Test
{
protected:
    void SetUp() override { qvtest::WriteFileBytes(m_file, kSample); }

    // The default is a text the sample does not contain, so a missing key can be told from one
    // with an empty value.
    std::string Read(const std::string& section, const std::string& key, size_t size = 256)
    {
        return GetPrivateProfileString(section, key, "<default>", size, m_file);
    }

    qvtest::TempFolder m_folder;
    // Members are initialised in the order they are declared, so m_folder has to stand before this
    // line, which uses it.
    std::string m_file = m_folder.File("sample.ini");
};

TEST_F(PrivateProfileRead, Values)
{
    // Section and key match without regard to case or to blanks around them, and the first of two
    // equal keys wins. A value starts after the first '=', so "equation=a=b" gives "a=b". Quotes
    // come off only as a matching pair: "half" and "mixed" keep theirs. Text behind a header's
    // closing bracket is ignored.
    const struct
    {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"General", "Name", "Value with blanks"},
        {"GENERAL", "name", "Value with blanks"},
        {"  General\t", " NAME ", "Value with blanks"},
        {"General", "Tabbed", "x"},
        {"General", "quoted", "  padded  "},
        {"General", "single", "y"},
        {"General", "half", "\"abc"},
        {"General", "mixed", "\"abc'"},
        {"General", "Empty", ""},
        {"General", "equation", "a=b"},
        {"Other Part", "Name", "other"},
        {"other part", "NAME", "other"},
        // Comments, lines without '=', keys before the first section and
        // repeated sections are not looked at.
        {"General", ";Hidden", "<default>"},
        {"General", "Hidden", "<default>"},
        {"General", "nokey line", "<default>"},
        {"", "Orphan", "<default>"},
        {"General", "late", "<default>"},
        {"General", "missing", "<default>"},
        {"Missing", "Name", "<default>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(c.expected, Read(c.section, c.key));
    }
}

TEST_F(PrivateProfileRead, ResultIsCutToTheBuffer)
{
    // The size counts a terminating null, so n leaves room for n - 1 characters: "Value with
    // blanks" has 17 and needs 18. Quotes are removed before the cut, so "quoted" with 4 gives two
    // blanks and a "p". The default is cut in the same way, and size 0 gives an empty text.
    const struct
    {
        const char* key;
        size_t size;
        const char* expected;
    } cases[] = {
        {"Name", 18, "Value with blanks"},
        {"Name", 17, "Value with blank"},
        {"Name", 5, "Valu"},
        {"Name", 1, ""},
        {"Name", 0, ""},
        {"quoted", 4, "  p"},
        {"missing", 5, "<def"},
        {"missing", 0, ""},
        {"missing", 100, "<default>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
        EXPECT_EQ(c.expected, Read("General", c.key, c.size));
    }
}

// The value as the string reader finds it, uncut, with its line counted from 1
// over CR LF and LF endings alike.
TEST_F(PrivateProfileRead, ValuesAreFoundWithTheirLine)
{
    const struct
    {
        const char* section;
        const char* key;
        const char* value; // nullptr: not found
        size_t line;
    } cases[] = {
        {"General", "Name", "Value with blanks", 4},
        {"general", "TABBED", "x", 5},
        {"General", "quoted", "  padded  ", 6},
        {"General", "Empty", "", 11},
        {"General", "name", "Value with blanks", 4},
        {"Other Part", "name", "other", 16},
        {"General", "Hidden", nullptr, 0},
        {"General", "late", nullptr, 0},
        {"", "Orphan", nullptr, 0},
        {"Missing", "Name", nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Marks that a failed search must leave as they are.
        std::string value = "<kept>";
        size_t line = 99;
        const bool found = platform::FindPrivateProfileValue(c.section, c.key, m_file, value, line);
        EXPECT_EQ(c.value != nullptr, found);
        EXPECT_EQ(c.value != nullptr ? c.value : "<kept>", value);
        EXPECT_EQ(c.value != nullptr ? c.line : 99u, line);
    }
    // Inside a batch, the pending copy is looked at.
    PrivateProfileBatch batch(m_file);
    // Longer than the 256 the string reads above use, to show that this search does not cut.
    ASSERT_TRUE(WritePrivateProfileString("Added", "k", std::string(300, 'v'), m_file));
    std::string value;
    size_t line = 0;
    ASSERT_TRUE(platform::FindPrivateProfileValue("added", "K", m_file, value, line));
    EXPECT_EQ(std::string(300, 'v'), value);
    EXPECT_EQ(20u, line);
    // The batch belongs to m_file, so another file is looked up on disk, where it does not exist.
    EXPECT_FALSE(
        platform::FindPrivateProfileValue("General", "Name", m_folder.File("no.ini"), value, line));
}

TEST(PrivateProfile, MissingOrUnreadableFileGivesTheDefault)
{
    qvtest::TempFolder folder;
    EXPECT_EQ("fallback",
              GetPrivateProfileString("s", "k", "fallback", 100, folder.File("no.ini")));
    EXPECT_EQ("fall", GetPrivateProfileString("s", "k", "fallback", 5, folder.File("no.ini")));
    // A path that names a folder is treated like a missing file, and so is an empty path.
    EXPECT_EQ("fallback", GetPrivateProfileString("s", "k", "fallback", 100, folder.Path()));
    EXPECT_EQ("fallback", GetPrivateProfileString("s", "k", "fallback", 100, ""));
}

// The file is not created here, so a test can begin without one.
class PrivateProfileWrite : public ::testing::Test
{
protected:
    // Raw bytes, so that line ends count in the comparisons.
    std::string Content() const { return qvtest::ReadFileBytes(m_file); }

    qvtest::TempFolder m_folder;
    std::string m_file = m_folder.File("out.ini");
};

TEST_F(PrivateProfileWrite, CreatesFileSectionAndKey)
{
    ASSERT_TRUE(WritePrivateProfileString("Main", "Key", "value", m_file));
    // The missing file is created, and the section with it.
    EXPECT_EQ("[Main]\nKey=value\n", Content());
    // Blanks around the section and key are dropped before writing, and a new section goes to the
    // end of the file.
    ASSERT_TRUE(WritePrivateProfileString(" Second ", " Other ", "two words", m_file));
    EXPECT_EQ("[Main]\nKey=value\n[Second]\nOther=two words\n", Content());
    EXPECT_EQ("two words", GetPrivateProfileString("second", "other", "", 100, m_file));
}

TEST_F(PrivateProfileWrite, KeepsOtherLinesAndReplacesInPlace)
{
    // Mixes comments, a blank line, CR LF ends and a last line without an end, which a write must
    // carry over or normalise.
    qvtest::WriteFileBytes(m_file, "; header\r\n"
                                   "[A]\r\n"
                                   "Speed = 10\r\n"
                                   "; note\r\n"
                                   "Feed=5\r\n"
                                   "\r\n"
                                   "[B]\r\n"
                                   "x=1");
    // Found without regard to case. The whole line is rebuilt as key=value, so the blanks around
    // '=' go, while the line keeps its place.
    ASSERT_TRUE(WritePrivateProfileString("a", "SPEED", "20", m_file));
    // The file's spelling of the key stays; the file is written with LF.
    EXPECT_EQ("; header\n[A]\nSpeed=20\n; note\nFeed=5\n\n[B]\nx=1\n", Content());

    // A new key goes after the section's last line, before the blank line.
    ASSERT_TRUE(WritePrivateProfileString("A", "Tool", "T1", m_file));
    EXPECT_EQ("; header\n[A]\nSpeed=20\n; note\nFeed=5\nTool=T1\n\n[B]\nx=1\n", Content());

    // B is the last section and has no blank line after it, so the key lands at the end of the
    // file.
    ASSERT_TRUE(WritePrivateProfileString("B", "y", "2", m_file));
    EXPECT_EQ("; header\n[A]\nSpeed=20\n; note\nFeed=5\nTool=T1\n\n[B]\nx=1\ny=2\n", Content());
}

// A line ending in CR CR LF is the same line after the write (with LF):
// "[A\r\r\n" must not turn into the section the new key is meant for,
// ahead of where the write put it.
TEST_F(PrivateProfileWrite, LinesEndingInSeveralCRsReadTheSameBeforeAndAfterAWrite)
{
    qvtest::WriteFileBytes(m_file, "[A\r\r\nx=1\r\r\n[B]\r\ny=2\r\n");
    // A header without a closing bracket still opens its section, so "[A" is read as A once the
    // CRs are gone.
    EXPECT_EQ("1", GetPrivateProfileString("A", "x", "-", 64, m_file));
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "new", m_file));
    // The header is kept as it was, without a bracket added, and no second section A is appended.
    EXPECT_EQ("[A\nx=1\nk=new\n[B]\ny=2\n", Content());
    EXPECT_EQ("new", GetPrivateProfileString("A", "k", "-", 64, m_file));
    EXPECT_EQ("1", GetPrivateProfileString("A", "x", "-", 64, m_file));
    EXPECT_EQ("2", GetPrivateProfileString("B", "y", "-", 64, m_file));
}

TEST_F(PrivateProfileWrite, EmptySectionGetsTheKeyAfterItsHeader)
{
    qvtest::WriteFileBytes(m_file, "[Empty]\n[Next]\nk=v\n");
    // With no key lines to follow, the place is right behind the header; further down the key
    // would belong to Next.
    ASSERT_TRUE(WritePrivateProfileString("Empty", "k", "new", m_file));
    EXPECT_EQ("[Empty]\nk=new\n[Next]\nk=v\n", Content());
}

TEST_F(PrivateProfileWrite, RoundTrip)
{
    // Backslashes, '=' and ';' inside a value are plain text, and bytes above 127 come back as
    // they were, without conversion.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } values[] = {
        {"Paths", "Input", "C:\\data\\in.nc"}, {"Paths", "Output", "/tmp/out.nc"},
        {"Numbers", "Pi", "3.141593"},         {"Numbers", "Empty", ""},
        {"Text", "Equals", "a=b;c"},           {"Text", "Latin", "\xC4\xE9\xDF"},
    };
    for (const auto& v : values)
        ASSERT_TRUE(WritePrivateProfileString(v.section, v.key, v.value, m_file));
    // Replaces a key after later sections were added, so the reads below also check that its
    // neighbours were not disturbed.
    ASSERT_TRUE(WritePrivateProfileString("Numbers", "Pi", "3.14", m_file));
    for (const auto& v : values)
    {
        SCOPED_TRACE(v.key);
        const std::string expected = std::string(v.key) == "Pi" ? "3.14" : v.value;
        EXPECT_EQ(expected, GetPrivateProfileString(v.section, v.key, "?", 256, m_file));
    }
}

TEST_F(PrivateProfileWrite, RefusesWhatWouldReadBackAsSomethingElse)
{
    qvtest::WriteFileBytes(m_file, "[S]\nk=v\n");
    // Each row would be read back differently. A line break ends the value early, and a CR at the
    // end is taken for part of the line end. "S]" would read as S, "k=x" would split at its '=',
    // "[T]" would be a header, and " ;k" becomes a comment once its blank is trimmed.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "k", "two\nlines"}, {"S", "k", "cr\r"}, {"S\n[T]", "k", "v"}, {"S]", "k", "v"},
        {"S", "k=x", "v"},        {"S", "[T]", "v"},  {"S", " ;k", "v"},    {"S", "k\nj", "v"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, m_file));
        // Checked after each row, so a refused write that still touched the file is caught at
        // once.
        EXPECT_EQ("[S]\nk=v\n", Content());
    }
}

TEST_F(PrivateProfileWrite, FailuresReturnFalse)
{
    // Missing folders are not created on the way; the last check of this test confirms it.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", m_folder.File("no/such/dir.ini")));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", m_folder.Path()));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ""));
    // A file where a folder should be.
    qvtest::WriteFileBytes(m_folder.File("plain"), "");
    // Here a part of the path is a plain file, so nothing can be made below it.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", m_folder.File("plain/x.ini")));
    EXPECT_FALSE(fs::exists(m_folder.File("no")));
}

TEST_F(PrivateProfileWrite, ReadOnlyFolderFailsAndKeepsTheFile)
{
    // Root may write whatever the permission bits say, so the write would succeed and the test
    // prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const std::string locked = m_folder.File("locked");
    fs::create_directory(locked);
    const std::string file = locked + "/x.ini";
    qvtest::WriteFileBytes(file, "[S]\nk=v\n");
    // Without write permission on the folder no file can be created or replaced in it. The bits of
    // x.ini itself are left alone, so the refusal comes from the folder.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "changed", file));
    // Gives write permission back, without which the folder could not be emptied.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ("[S]\nk=v\n", qvtest::ReadFileBytes(file));
}

TEST_F(PrivateProfileWrite, LeavesNoTemporaryFileAndKeepsMode)
{
    qvtest::WriteFileBytes(m_file, "[S]\nk=v\n");
    ::chmod(m_file.c_str(), 0640);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "w", m_file));
    struct stat info;
    ASSERT_EQ(0, ::stat(m_file.c_str(), &info));
    // A write puts a new file in place of the old one, so the mode has to be carried over. The
    // mask leaves out the bits for the file type.
    EXPECT_EQ(0640u, info.st_mode & 07777);
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
    {
        // A temporary file left behind would turn up here as a second entry.
        EXPECT_EQ(m_file, entry.path().string());
        ++entries;
    }
    EXPECT_EQ(1, entries);
}

TEST_F(PrivateProfileWrite, WritesThroughASymbolicLink)
{
    const std::string target = m_folder.File("real.ini");
    qvtest::WriteFileBytes(target, "[S]\nk=v\n");
    // m_file is the link in this test, and the real file has another name.
    fs::create_symlink(target, m_file);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "w", m_file));
    // Replacing the file at the link's own path would leave a plain file there and the target with
    // its old value.
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ("[S]\nk=w\n", qvtest::ReadFileBytes(target));
}

class PrivateProfileBatchTest : public ::testing::Test
{
protected:
    void SetUp() override { qvtest::WriteFileBytes(m_file, kOriginal); }

    std::string Content() const { return qvtest::ReadFileBytes(m_file); }
    std::string Read(const std::string& section, const std::string& key) const
    {
        return GetPrivateProfileString(section, key, "<default>", 256, m_file);
    }
    // The inode number tells whether the path still leads to the same file or to a new one put in
    // its place, which the content alone cannot show.
    ino_t Inode() const
    {
        struct stat info;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_EQ(0, ::stat(m_file.c_str(), &info));
        return info.st_ino;
    }
    // The writes of a save: a replaced key, a new key, a new section.
    static void WriteSample(const std::string& file)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(WritePrivateProfileString("startup", "bgred", "0.917647", file));
        ASSERT_TRUE(WritePrivateProfileString("STARTUP", "NewKey", "1", file));
        ASSERT_TRUE(WritePrivateProfileString("defaults", "bgred", "0.000000", file));
        // Writes bgred a second time: the later 0.500000 must win over 0.917647.
        ASSERT_TRUE(WritePrivateProfileString("startup", "bgred", "0.500000", file));
    }

    static constexpr const char* kOriginal = "; written by hand\n"
                                             "[startup]\n"
                                             "bgred=1.000000\n"
                                             "; keep me\n"
                                             "toolpathScheme=2\n"
                                             "\n"
                                             "[other]\n"
                                             "x=1\n";
    qvtest::TempFolder m_folder;
    std::string m_file = m_folder.File("gui_settings.ini");
};

TEST_F(PrivateProfileBatchTest, CommitWritesWhatSingleWritesWouldAndKeepsTheRest)
{
    // The same writes made one by one on a copy are the oracle.
    const std::string copy = m_folder.File("copy.ini");
    qvtest::WriteFileBytes(copy, kOriginal);
    WriteSample(copy);

    {
        PrivateProfileBatch batch(m_file);
        // The first batch on a file stands on its own; only one opened inside it is joined.
        EXPECT_FALSE(batch.IsJoined());
        WriteSample(m_file);
        // The writes have succeeded, yet the file stays as it was until Commit.
        EXPECT_EQ(kOriginal, Content());
        EXPECT_TRUE(batch.Commit());
    }
    // The copy went through four separate file writes and the batch through one, and the bytes
    // must agree.
    EXPECT_EQ(qvtest::ReadFileBytes(copy), Content());
    EXPECT_EQ("; written by hand\n[startup]\nbgred=0.500000\n; keep me\ntoolpathScheme=2\n"
              "NewKey=1\n\n[other]\nx=1\n[defaults]\nbgred=0.000000\n",
              Content());
}

TEST_F(PrivateProfileBatchTest, AbandonedBatchWritesNothing)
{
    {
        PrivateProfileBatch batch(m_file);
        WriteSample(m_file);
    }
    // The end of the block destroyed the batch without a Commit, and the pending copy went with
    // it.
    EXPECT_EQ(kOriginal, Content());
    EXPECT_EQ("1.000000", Read("startup", "bgred"));

    // Left by an exception.
    try
    {
        PrivateProfileBatch batch(m_file);
        WriteSample(m_file);
        throw std::runtime_error("save failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(kOriginal, Content());

    // A missing file is not created; nor by a Commit with nothing pending.
    const std::string missing = m_folder.File("missing.ini");
    {
        PrivateProfileBatch batch(missing);
        ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", missing));
        // The value can be read although the file does not exist, since the read is served from
        // the pending copy.
        EXPECT_EQ("v", GetPrivateProfileString("s", "k", "", 10, missing));
    }
    {
        PrivateProfileBatch batch(missing);
        // Having nothing to write counts as success and must not leave an empty file.
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_FALSE(fs::exists(missing));
    // The whole folder is compared, so a stray temporary file would fail the test too.
    EXPECT_EQ(std::set<std::string>{"gui_settings.ini"}, qvtest::ListFolder(m_folder.Path()));
}

TEST_F(PrivateProfileBatchTest, FileIsReplacedOnceAtCommit)
{
    const ino_t before = Inode();
    PrivateProfileBatch batch(m_file);
    WriteSample(m_file);
    WriteSample(m_file);
    // Eight writes later it is still the same file, so none of them went to disk.
    EXPECT_EQ(before, Inode());
    EXPECT_EQ(kOriginal, Content());
    EXPECT_TRUE(batch.Commit());
    // A new inode shows that the file was replaced rather than written over, so a reader that has
    // the old one open keeps its old content.
    EXPECT_NE(before, Inode());
    EXPECT_EQ("0.500000", Read("startup", "bgred"));
    // No temporary file is left beside it.
    EXPECT_EQ(std::set<std::string>{"gui_settings.ini"}, qvtest::ListFolder(m_folder.Path()));

    // After Commit the batch is over: writes go straight to the file.
    ASSERT_TRUE(WritePrivateProfileString("startup", "late", "1", m_file));
    EXPECT_NE(std::string::npos, Content().find("late=1"));
}

TEST_F(PrivateProfileBatchTest, ReadsInsideTheBatchSeePendingValues)
{
    PrivateProfileBatch batch(m_file);
    // Before the first write the batch answers with what the file holds.
    EXPECT_EQ("1.000000", Read("startup", "bgred"));
    WriteSample(m_file);
    const struct
    {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"startup", "bgred", "0.500000"},
        {"Startup", "newkey", "1"},
        {"defaults", "bgred", "0.000000"},
        {"startup", "toolpathScheme", "2"},
        {"other", "x", "1"},
        {"startup", "missing", "<default>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(c.expected, Read(c.section, c.key));
    }
    // Another spelling of the same path and a link to it see the same copy.
    const std::string link = m_folder.File("link.ini");
    fs::create_symlink(m_file, link);
    // There is no folder "sub", so opening this path as it stands would fail. The path is reduced
    // to its plain form before it is compared with the batch's file.
    EXPECT_EQ("0.500000", GetPrivateProfileString("startup", "bgred", "", 20,
                                                  m_folder.Path() + "/./sub/../gui_settings.ini"));
    // The link is followed to the file it names, and that file is the one with the batch.
    EXPECT_EQ("0.500000", GetPrivateProfileString("startup", "bgred", "", 20, link));
    // Another thread reads and writes the file itself.
    std::string seen;
    std::thread other(
        [&]
        {
            seen = GetPrivateProfileString("startup", "bgred", "", 20, m_file);
            WritePrivateProfileString("other", "y", "2", m_file);
        });
    // Waits for the thread before "seen" is read, since both threads use that variable.
    other.join();
    // The pending 0.500000 is visible only on the thread that opened the batch.
    EXPECT_EQ("1.000000", seen);
    // The other thread's write did not join the batch and is on disk already.
    EXPECT_NE(std::string::npos, Content().find("y=2"));
}

TEST_F(PrivateProfileBatchTest, NestedBatchesJoinTheOuterOne)
{
    {
        PrivateProfileBatch outer(m_file);
        ASSERT_TRUE(WritePrivateProfileString("startup", "a", "outer", m_file));
        {
            PrivateProfileBatch inner(m_file);
            EXPECT_TRUE(inner.IsJoined());
            ASSERT_TRUE(WritePrivateProfileString("startup", "b", "kept", m_file));
            // Success here means that the writes passed to the outer batch; the file is unchanged
            // until that one commits.
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_EQ(kOriginal, Content());
        {
            // An inner batch left without Commit drops its own writes only.
            PrivateProfileBatch inner(m_file);
            // Overwrites a value still pending in the outer batch. Dropping the inner batch must
            // bring back "outer", not the state of the file, which has no such key.
            ASSERT_TRUE(WritePrivateProfileString("startup", "a", "dropped", m_file));
            ASSERT_TRUE(WritePrivateProfileString("startup", "c", "dropped", m_file));
            // Inside the inner batch its own writes are visible, before they are dropped.
            EXPECT_EQ("dropped", Read("startup", "c"));
        }
        EXPECT_EQ("outer", Read("startup", "a"));
        EXPECT_EQ("kept", Read("startup", "b"));
        EXPECT_EQ("<default>", Read("startup", "c"));
        // A batch of another file stands apart.
        const std::string other = m_folder.File("other.ini");
        PrivateProfileBatch separate(other);
        // A batch joins by file, not merely because another one is open.
        EXPECT_FALSE(separate.IsJoined());
        ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", other));
        EXPECT_TRUE(separate.Commit());
        EXPECT_EQ("[s]\nk=v\n", qvtest::ReadFileBytes(other));
        // The commit of the other file wrote nothing of this one.
        EXPECT_EQ(kOriginal, Content());
        EXPECT_TRUE(outer.Commit());
    }
    // The batches are gone by now, so these reads come from the file.
    EXPECT_EQ("outer", Read("startup", "a"));
    EXPECT_EQ("kept", Read("startup", "b"));
    EXPECT_EQ("<default>", Read("startup", "c"));
}

TEST_F(PrivateProfileBatchTest, FailuresOfTheBatch)
{
    // A file that cannot be written reports at Commit.
    const std::string unreachable = m_folder.File("no/such/dir.ini");
    {
        PrivateProfileBatch batch(unreachable);
        // Only the pending copy changes here, so the missing folder is not noticed before Commit.
        EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", unreachable));
        EXPECT_FALSE(batch.Commit());
    }
    // A folder refuses the writes at once, as without a batch.
    {
        PrivateProfileBatch batch(m_folder.Path());
        EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", m_folder.Path()));
        // The refused write left nothing pending, so there is nothing that could fail.
        EXPECT_TRUE(batch.Commit());
    }
    // Writes refused by the ini rules leave the copy alone.
    {
        PrivateProfileBatch batch(m_file);
        // The rules for sections, keys and values apply when a write is made, not at Commit, so
        // the caller learns at once which one was refused.
        EXPECT_FALSE(WritePrivateProfileString("startup", "bgred", "two\nlines", m_file));
        EXPECT_TRUE(batch.Commit());
    }
    // The Commit above returned true with no change to write, and the original text is still in
    // place.
    EXPECT_EQ(kOriginal, Content());
    EXPECT_FALSE(fs::exists(m_folder.File("no")));
}

} // namespace

} // namespace test_private_profile
