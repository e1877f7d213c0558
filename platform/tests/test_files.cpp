#include "platform/qvFiles.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace test_files
{

namespace
{

namespace fs = std::filesystem;

TEST(Files, ExistenceOfEntries)
{
    qvtest::TempFolder folder;
    qvtest::WriteFileBytes(folder.File("file.txt"), "x");
    fs::create_directory(folder.File("Dir"));
    fs::create_symlink(folder.File("file.txt"), folder.File("link"));
    fs::create_symlink(folder.File("gone"), folder.File("dangling"));

    const struct
    {
        std::string path;
        bool file;
        bool directory;
    } cases[] = {
        {folder.File("file.txt"), true, false},
        {folder.File("Dir"), false, true},
        {folder.File("Dir") + "/", false, true},
        {folder.File("dir"), false, false}, // names are case-sensitive
        {folder.File("file.txt") + "/", false, false},
        {folder.File("missing"), false, false},
        {folder.File("link"), true, false},
        {folder.File("dangling"), false, false},
        {"", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.file, platform::IsExistingFile(c.path));
        EXPECT_EQ(c.directory, platform::IsExistingDirectory(c.path));
    }
}

// Restores the current folder.
class CurrentFolderGuard
{
public:
    CurrentFolderGuard() : m_saved(fs::current_path()) {}
    ~CurrentFolderGuard() { fs::current_path(m_saved); }

private:
    fs::path m_saved;
};

TEST(Files, CurrentFolderFollowsChangesAndHasNoTrailingSeparator)
{
    qvtest::TempFolder folder;
    CurrentFolderGuard guard;
    const std::string deep = folder.File("a/b");
    fs::create_directories(deep);
    fs::current_path(deep);
    EXPECT_EQ(fs::canonical(deep).string(), platform::GetCurrentFolder());

    fs::current_path("/");
    EXPECT_EQ("/", platform::GetCurrentFolder());
}

TEST(Files, LongCurrentFolder)
{
    qvtest::TempFolder folder;
    CurrentFolderGuard guard;
    // Longer than the 255 characters of the Windows call, to show there is no limit.
    std::string deep = fs::canonical(folder.Path()).string();
    for (int i = 0; i < 12; ++i)
        deep += "/" + std::string(40, static_cast<char>('a' + i));
    fs::create_directories(deep);
    fs::current_path(deep);
    EXPECT_EQ(deep, platform::GetCurrentFolder());
}

TEST(Files, ExecutablePathNamesThisProgramWhateverTheCurrentFolder)
{
    const std::string path = platform::GetExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ('/', path[0]);
    EXPECT_TRUE(platform::IsExistingFile(path));
    EXPECT_EQ("platform_tests", fs::path(path).filename().string());

    // A relative argv[0] would change with the current folder; this must not.
    CurrentFolderGuard guard;
    fs::current_path("/");
    EXPECT_EQ(path, platform::GetExecutablePath());
}

} // namespace

} // namespace test_files
