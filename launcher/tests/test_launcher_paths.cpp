/*
 * Runs folder deletion, file search and temp folder naming against real files and checks both the
 * returned values and what is left on disk. The tests that need a disk build their tree below a
 * TempFolder root of their own, so none depends on another or on an order. Paths are put together
 * as narrow strings for std::filesystem and pass through Utf16 on their way into the tested calls.
 * The pattern and AddEntry tests work on names alone.
 */
#include "launcher/qvFileFinder.h"
#include "launcher/qvLauncherPaths.h"
#include "launcher/tests/qvArchiveFixtures.h"

#include "foundation/misc/qvException.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace test_launcher_paths
{
namespace
{

namespace fs = std::filesystem;
using qvtest::Utf16;

// Files lie at three depths, so each level has to be emptied before the folder holding it can go.
TEST(DeleteFolderRecursive, FolderWithFileAndSubfolder)
{
    qvtest::TempFolder root;
    const std::string folder = root.File("x");
    fs::create_directories(folder + "/sub/deeper");
    qvtest::WriteFileBytes(folder + "/a.txt", "a");
    qvtest::WriteFileBytes(folder + "/sub/b.txt", "b");
    qvtest::WriteFileBytes(folder + "/sub/deeper/c.txt", "c");
    EXPECT_TRUE(DeleteFolderRecursive(Utf16(folder)));
    EXPECT_FALSE(fs::exists(folder));
}

// The path "x/" must name the same folder as "x", and having nothing inside to delete still counts
// as success.
TEST(DeleteFolderRecursive, TrailingSeparatorAndEmptyFolder)
{
    qvtest::TempFolder root;
    fs::create_directory(root.File("x"));
    EXPECT_TRUE(DeleteFolderRecursive(Utf16(root.File("x") + "/")));
    EXPECT_FALSE(fs::exists(root.File("x")));
}

TEST(DeleteFolderRecursive, MissingPathOrFileTouchesNothing)
{
    qvtest::TempFolder root;
    qvtest::WriteFileBytes(root.File("file"), "keep");
    EXPECT_FALSE(DeleteFolderRecursive(Utf16(root.File("missing"))));
    // A plain file is refused, not deleted: the function takes folders only, and the content read
    // back below proves it.
    EXPECT_FALSE(DeleteFolderRecursive(Utf16(root.File("file"))));
    EXPECT_FALSE(DeleteFolderRecursive(u""));
    EXPECT_EQ("keep", qvtest::ReadFileBytes(root.File("file")));
}

// Links inside go as links; what they point at outside survives.
TEST(DeleteFolderRecursive, LinksAreNotFollowed)
{
    qvtest::TempFolder root;
    qvtest::WriteFileBytes(root.File("sentinel"), "keep");
    fs::create_directory(root.File("outside"));
    qvtest::WriteFileBytes(root.File("outside/inner"), "keep too");
    const std::string folder = root.File("x");
    fs::create_directory(folder);
    fs::create_symlink(root.File("sentinel"), folder + "/to-file");
    fs::create_directory_symlink(root.File("outside"), folder + "/to-folder");
    // The target is never created. A check that follows links reports such an entry as absent, so
    // a delete relying on one would skip it and then fail on a folder that is not empty.
    fs::create_symlink(root.File("nowhere"), folder + "/dangling");

    EXPECT_TRUE(DeleteFolderRecursive(Utf16(folder)));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ("keep", qvtest::ReadFileBytes(root.File("sentinel")));
    EXPECT_EQ("keep too", qvtest::ReadFileBytes(root.File("outside/inner")));
}

// Deletes only what it is given: a link to a folder is not that folder.
TEST(DeleteFolderRecursive, GivenLinkToFolderIsRefused)
{
    qvtest::TempFolder root;
    fs::create_directory(root.File("real"));
    qvtest::WriteFileBytes(root.File("real/inner"), "keep");
    fs::create_directory_symlink(root.File("real"), root.File("link"));
    EXPECT_FALSE(DeleteFolderRecursive(Utf16(root.File("link"))));
    // With a separator at the end the system resolves the link and reports the folder behind it,
    // so the refusal has to hold for this spelling as well.
    EXPECT_FALSE(DeleteFolderRecursive(Utf16(root.File("link") + "/")));
    EXPECT_EQ("keep", qvtest::ReadFileBytes(root.File("real/inner")));
    EXPECT_TRUE(fs::is_symlink(root.File("link")));
}

// A file that cannot be deleted stops the delete; the folders stay.
TEST(DeleteFolderRecursive, UndeletableFileStops)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "as root every file can be deleted";
    qvtest::TempFolder root;
    const std::string folder = root.File("x");
    fs::create_directories(folder + "/locked");
    qvtest::WriteFileBytes(folder + "/locked/file", "f");
    // Removing a name needs write permission on the folder, not on the file. Read and execute
    // still let the delete list the folder and let the exists check below reach the file.
    fs::permissions(folder + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(DeleteFolderRecursive(Utf16(folder)));
    EXPECT_TRUE(fs::exists(folder + "/locked/file"));
    // Write permission returns so that the tree can be removed afterwards. The EXPECT checks above
    // do not leave the test, so this runs after a failure too.
    fs::permissions(folder + "/locked", fs::perms::owner_all);
}

TEST(DeleteFolderRecursive, NonAsciiNames)
{
    qvtest::TempFolder root;
    // In UTF-8 these letters take two or three bytes but only one UTF-16 unit each, so a
    // conversion going byte by byte would miss the folder.
    const std::string folder = root.File("\u00D6rdner");
    fs::create_directories(folder + "/\u65E5\u672C");
    qvtest::WriteFileBytes(folder + "/\u65E5\u672C/\u00E4.stl", "x");
    EXPECT_TRUE(DeleteFolderRecursive(Utf16(folder)));
    EXPECT_FALSE(fs::exists(folder));
}

TEST(FileFinder, RecursiveByPathListsTreeSorted)
{
    qvtest::TempFolder root;
    fs::create_directories(root.File("b/c"));
    fs::create_directories(root.File("a"));
    // The four files hold 2, 1, 4 and 3 bytes, so the order by size below has no ties.
    qvtest::WriteFileBytes(root.File("z.txt"), "zz");
    qvtest::WriteFileBytes(root.File("a/y.txt"), "y");
    qvtest::WriteFileBytes(root.File("b/c/x.txt"), "xxxx");
    qvtest::WriteFileBytes(root.File("b/w.txt"), "www");

    misc::qvFileFinder finder(Utf16(root.Path()));
    // Whole paths are compared, not depth: "b/c/x.txt" comes before "b/w.txt" because c sorts
    // before w.
    EXPECT_TRUE(finder.Find(true, misc::qvFileFinder::kOrderByPath));
    const std::u16string base = Utf16(root.Path()) + u"/";
    EXPECT_EQ((misc::qvFileFinder::NameList{base + u"a/y.txt", base + u"b/c/x.txt",
                                            base + u"b/w.txt", base + u"z.txt"}),
              finder.GetFiles());
    EXPECT_EQ((misc::qvFileFinder::NameList{base + u"a", base + u"b", base + u"b/c"}),
              finder.GetFolders());

    misc::qvFileFinder bySize(Utf16(root.Path()));
    // Without the path flag the files come by rising size: y.txt 1, z.txt 2, w.txt 3, x.txt 4.
    EXPECT_TRUE(bySize.Find(true, 0));
    EXPECT_EQ((misc::qvFileFinder::NameList{base + u"a/y.txt", base + u"z.txt", base + u"b/w.txt",
                                            base + u"b/c/x.txt"}),
              bySize.GetFiles());

    misc::qvFileFinder flat(Utf16(root.Path()));
    // A flat search still lists the direct subfolders but does not enter them.
    EXPECT_TRUE(flat.Find(false, misc::qvFileFinder::kOrderByPath));
    EXPECT_EQ((misc::qvFileFinder::NameList{base + u"z.txt"}), flat.GetFiles());
    EXPECT_EQ((misc::qvFileFinder::NameList{base + u"a", base + u"b"}), flat.GetFolders());

    // The finder is made while a/y.txt exists; the file goes before Find, which must see the
    // folder as it is then and return false for finding nothing.
    misc::qvFileFinder empty(Utf16(root.File("a")));
    fs::remove(root.File("a/y.txt"));
    EXPECT_FALSE(empty.Find(true, misc::qvFileFinder::kOrderByPath));
}

// The result tells where the entry went: 0 to the folders, 1 to the files, 2 to neither, as for
// the dot names. Stored names are joined to the finder's folder, "d" under "/r" giving "/r/d".
TEST(FileFinder, AddEntry)
{
    misc::qvFileFinder finder(u"/r");
    EXPECT_EQ(2, finder.AddEntry(u".", misc::qvFileFinder::kFolderAttribute));
    EXPECT_EQ(2, finder.AddEntry(u"..", misc::qvFileFinder::kFolderAttribute));
    EXPECT_EQ(0, finder.AddEntry(u"d", misc::qvFileFinder::kFolderAttribute));
    EXPECT_EQ(1, finder.AddEntry(u"f", 0x20));
    EXPECT_EQ((misc::qvFileFinder::NameList{u"/r/d"}), finder.GetFolders());
    EXPECT_EQ((misc::qvFileFinder::NameList{u"/r/f"}), finder.GetFiles());
}

TEST(FileFinder, MatchPattern)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    };
    // The cases fit one rule: the first star is the wildcard, and the rest is literal, including
    // later stars and question marks. "a*b*" therefore wants a name starting with "a" and ending
    // in "b*", which "axb*" does and "a*b" does not. The two ends may overlap: "ab" starts with
    // "ab" and ends in "b", so it passes "ab*b". Case counts here.
    const Case cases[] = {
        {u"anything", u"*", true},      {u"", u"*", true},
        {u"notes.txt", u"*.txt", true}, {u"notes.txt.bak", u"*.txt", false},
        {u"ab", u"*abc", false},        {u"abc", u"abc*", true},
        {u"ab", u"ab*b", true},         {u"abxb", u"ab*b", true},
        {u"abc", u"abc", true},         {u"abd", u"abc", false},
        {u"ABC", u"abc", false},        {u"a*b", u"a*b*", false},
        {u"axb*", u"a*b*", true},       {u"a?c", u"a?c", true},
        {u"abc", u"a?c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, misc::qvFileFinder::MatchPattern(c.name, c.pattern))
            << qvtest::Utf8(c.name) << " / " << qvtest::Utf8(c.pattern);
}

TEST(FileFinder, Matches)
{
    struct Case
    {
        const char16_t* pattern;
        const char16_t* path;
        bool match;
    };
    // Unlike MatchPattern, these ignore case and look at the last part of the path. "pa*.st*" has
    // two stars, so as a single MatchPattern call it would fail on "part.stl"; the name and the
    // extension have to be compared separately. "*.*" demands a dot.
    const Case cases[] = {
        {u"*", u"/a/name", true},
        {u"*.*", u"/a/name.x", true},
        {u"*.*", u"/a/name", false},
        {u"*.stl", u"/a/PART.STL", true},
        {u"*.stl", u"/a/part.xml", false},
        {u"pa*.*", u"/a/Part.x", true},
        {u"pa*.*", u"/a/part", false},
        {u"pa*.st*", u"/a/part.stl", true},
        {u"pa*.st*", u"/a/rest.stl", false},
    };
    for (const Case& c : cases)
    {
        // A new finder for each case, since a pattern added earlier could otherwise accept the
        // path.
        misc::qvFileFinder finder;
        finder.AddPattern(c.pattern);
        EXPECT_EQ(c.match, finder.Matches(c.path))
            << qvtest::Utf8(c.pattern) << " / " << qvtest::Utf8(c.path);
    }
    // With no pattern added, a path is accepted.
    EXPECT_TRUE(misc::qvFileFinder().Matches(u"/any"));
}

TEST(TempFolder, FromTmpdirKeepingCase)
{
    qvtest::TempFolder root;
    const std::string mixed = root.File("MiXed");
    fs::create_directory(mixed);
    {
        qvtest::ScopedEnvironment tmpdir("TMPDIR", mixed);
        EXPECT_EQ(Utf16(mixed) + u"/", misc::GetTempFolder(true));
        EXPECT_EQ(Utf16(mixed) + u"/", misc::GetTempFolder(false));

        const std::u16string name = misc::GetUniqueTempFileName(u"");
        // The size counts bytes while substr counts UTF-16 units; they agree as long as the path
        // is ASCII. ASSERT stops here on a mismatch, before the next substr could throw on a
        // shorter name.
        ASSERT_EQ(Utf16(mixed) + u"/", name.substr(0, mixed.size() + 1));
        const std::u16string rest = name.substr(mixed.size() + 1);
        // An empty rest would pass the digit loop without a single check.
        ASSERT_FALSE(rest.empty());
        for (char16_t c : rest)
            EXPECT_TRUE(c >= u'0' && c <= u'9') << qvtest::Utf8(name);

        // A taken name gets a counter.
        qvtest::WriteFileBytes(qvtest::Utf8(name) + ".pak", "");
        const std::u16string next = misc::GetUniqueTempFileName(u"pak");
        EXPECT_NE(name + u".pak", next);
        // The call only picks a free name; it creates no file.
        EXPECT_FALSE(fs::exists(qvtest::Utf8(next)));
        EXPECT_EQ(u".pak", next.substr(next.size() - 4));
    }
    {
        // The null value stands for no TMPDIR at all, where /tmp/ is the fallback, again with its
        // closing separator.
        qvtest::ScopedEnvironment tmpdir("TMPDIR", nullptr);
        EXPECT_EQ(u"/tmp/", misc::GetTempFolder(false));
    }
}

} // namespace
} // namespace test_launcher_paths
