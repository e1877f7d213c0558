#include "foundation/post/qvFileHelpers.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace test_file_helpers
{

namespace
{

namespace fs = std::filesystem;

// The path with its last separator written as a backslash.
std::string WithBackslash(std::string path)
{
    path.replace(path.rfind('/'), 1, "\\");
    return path;
}

// The names of every entry below the folder, relative to it.
std::set<std::string> Tree(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

class FileHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvtest::WriteFileBytes(m_folder.File("five.txt"), "12345");
        qvtest::WriteFileBytes(m_folder.File("empty.txt"), "");
        fs::create_directory(m_folder.File("Sub"));
    }

    std::string Path(const std::string& name) const { return m_folder.File(name); }

    qvtest::TempFolder m_folder;
};

TEST_F(FileHelpers, FileSize)
{
    // Past 4 GiB, so that a 32-bit size would show; the file is sparse.
    qvtest::WriteFileBytes(Path("large.bin"), "");
    fs::resize_file(Path("large.bin"), 5ull << 30);

    EXPECT_EQ(5u, misc::GetFileSize(Path("five.txt")));
    EXPECT_EQ(5u, misc::GetFileSize(WithBackslash(Path("five.txt"))));
    EXPECT_EQ(0u, misc::GetFileSize(Path("empty.txt")));
    EXPECT_EQ(5ull << 30, misc::GetFileSize(Path("large.bin")));
    // A size that cannot be queried is 0.
    EXPECT_EQ(0u, misc::GetFileSize(Path("missing.txt")));
    EXPECT_EQ(0u, misc::GetFileSize(""));
}

TEST_F(FileHelpers, DeleteFileRemovesFilesOnly)
{
    EXPECT_TRUE(misc::DeleteFile(Path("five.txt")));
    EXPECT_FALSE(fs::exists(Path("five.txt")));
    EXPECT_TRUE(misc::DeleteFile(WithBackslash(Path("empty.txt"))));
    EXPECT_FALSE(fs::exists(Path("empty.txt")));

    EXPECT_FALSE(misc::DeleteFile(Path("five.txt")));
    EXPECT_FALSE(misc::DeleteFile(Path("Sub")));
    EXPECT_TRUE(fs::is_directory(Path("Sub")));
}

TEST_F(FileHelpers, WritableMeansAnExistingFileThatOpensForAppending)
{
    EXPECT_TRUE(misc::IsFileWritable(Path("five.txt")));
    EXPECT_TRUE(misc::IsFileWritable(WithBackslash(Path("empty.txt"))));
    // The test writes nothing.
    EXPECT_EQ("12345", qvtest::ReadFileBytes(Path("five.txt")));
    EXPECT_EQ("", qvtest::ReadFileBytes(Path("empty.txt")));

    EXPECT_FALSE(misc::IsFileWritable(Path("missing.txt")));
    EXPECT_FALSE(fs::exists(Path("missing.txt")));
    EXPECT_FALSE(misc::IsFileWritable(Path("Sub")));
    EXPECT_FALSE(misc::IsFileWritable(""));
}

TEST_F(FileHelpers, AReadOnlyFileIsNotWritable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    fs::permissions(Path("five.txt"), fs::perms::owner_read);
    EXPECT_FALSE(misc::IsFileWritable(Path("five.txt")));
}

TEST_F(FileHelpers, CreateDirectoryPathBuildsEveryMissingFolder)
{
    const struct
    {
        std::string path;
        std::set<std::string> created;
    } cases[] = {
        {Path("a/b/c"), {"a", "a/b", "a/b/c"}},
        // Both separators, doubled and trailing ones.
        {Path("d") + "\\e//f\\", {"d", "d/e", "d/e/f"}},
        {Path("a/b/g"), {"a/b/g"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::set<std::string> before = Tree(m_folder.Path());
        EXPECT_TRUE(misc::CreateDirectoryPath(c.path, false));
        std::set<std::string> added;
        for (const std::string& name : Tree(m_folder.Path()))
        {
            if (before.count(name) == 0)
                added.insert(name);
        }
        EXPECT_EQ(c.created, added);
        for (const std::string& name : c.created)
            EXPECT_TRUE(fs::is_directory(Path(name))) << name;
    }
}

TEST_F(FileHelpers, CreateDirectoryPathOnWhatExists)
{
    const std::set<std::string> before = Tree(m_folder.Path());
    // An existing folder is true without anything created; a file is false.
    EXPECT_TRUE(misc::CreateDirectoryPath(Path("Sub"), false));
    EXPECT_TRUE(misc::CreateDirectoryPath(Path("Sub") + "\\", false));
    EXPECT_TRUE(misc::CreateDirectoryPath("/", false));
    EXPECT_FALSE(misc::CreateDirectoryPath(Path("five.txt"), false));
    EXPECT_EQ(before, Tree(m_folder.Path()));

    // A file in the middle stops the building; the folders made before stay.
    qvtest::WriteFileBytes(Path("Sub/block"), "");
    EXPECT_FALSE(misc::CreateDirectoryPath(Path("Sub/new/..") + "/block/deeper", false));
    EXPECT_TRUE(fs::is_directory(Path("Sub/new")));
    EXPECT_FALSE(fs::exists(Path("Sub/block/deeper")));
}

TEST_F(FileHelpers, LowerCaseCreatesLowerCaseFoldersBelowExistingOnesOfAnyCase)
{
    // The lower-cased path finds "TempRoot" and "Sub" (and the temporary
    // folder, whatever its case) instead of making lower-case copies of them.
    const std::string mixed = m_folder.Path() + "/TempRoot";
    fs::create_directory(mixed);
    const std::set<std::string> before = Tree(m_folder.Path());
    EXPECT_TRUE(misc::CreateDirectoryPath(mixed + "\\SUB\\New\\Deep", true));
    EXPECT_TRUE(misc::CreateDirectoryPath(Path("Sub/Next"), true));

    std::set<std::string> added;
    for (const std::string& name : Tree(m_folder.Path()))
    {
        if (before.count(name) == 0)
            added.insert(name);
    }
    EXPECT_EQ((std::set<std::string>{"TempRoot/sub", "TempRoot/sub/new", "TempRoot/sub/new/deep",
                                     "Sub/next"}),
              added);

    // A file of another case blocks a folder of that name, as it would on a
    // system that ignores case.
    EXPECT_FALSE(misc::CreateDirectoryPath(Path("FIVE.TXT/x"), true));
    EXPECT_FALSE(fs::exists(Path("five.txt/x")));
}

} // namespace

} // namespace test_file_helpers
