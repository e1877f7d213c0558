#include "platform/qvFiles.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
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

TEST(Files, SystemPathsUseSlashes)
{
    EXPECT_EQ("C:/dir/file.txt", platform::ToSystemPath("C:\\dir\\file.txt"));
    EXPECT_EQ("/a/b/", platform::ToSystemPath("/a\\b/"));
    EXPECT_EQ("", platform::ToSystemPath(""));
}

TEST(Files, SizeRemovalAndFolders)
{
    qvtest::TempFolder folder;
    qvtest::WriteFileBytes(folder.File("file.txt"), "abc");
    fs::create_directory(folder.File("Dir"));

    uint64_t size = 99;
    EXPECT_TRUE(platform::GetFileSize(folder.File("file.txt"), size));
    EXPECT_EQ(3u, size);
    size = 99;
    EXPECT_FALSE(platform::GetFileSize(folder.File("missing"), size));
    EXPECT_EQ(99u, size);

    // A folder is not removed as a file; a file is, once.
    EXPECT_FALSE(platform::RemoveFile(folder.File("Dir")));
    EXPECT_TRUE(fs::is_directory(folder.File("Dir")));
    EXPECT_TRUE(platform::RemoveFile(folder.File("file.txt")));
    EXPECT_FALSE(fs::exists(folder.File("file.txt")));
    EXPECT_FALSE(platform::RemoveFile(folder.File("file.txt")));
    EXPECT_FALSE(platform::RemoveFile(""));

    // A rename replaces the file at the new path; a missing source changes nothing.
    qvtest::WriteFileBytes(folder.File("a.bin"), "new");
    qvtest::WriteFileBytes(folder.File("b.bin"), "old content");
    EXPECT_TRUE(platform::RenameFile(folder.File("a.bin"), folder.File("b.bin")));
    EXPECT_FALSE(fs::exists(folder.File("a.bin")));
    EXPECT_EQ("new", qvtest::ReadFileBytes(folder.File("b.bin")));
    EXPECT_FALSE(platform::RenameFile(folder.File("a.bin"), folder.File("b.bin")));
    EXPECT_EQ("new", qvtest::ReadFileBytes(folder.File("b.bin")));
    EXPECT_FALSE(platform::RenameFile(folder.File("b.bin"), folder.File("x/b.bin")));
    EXPECT_FALSE(platform::RenameFile("", folder.File("b.bin")));

    // One folder at a time, never over an existing entry.
    EXPECT_TRUE(platform::CreateFolder(folder.File("New")));
    EXPECT_TRUE(fs::is_directory(folder.File("New")));
    EXPECT_FALSE(platform::CreateFolder(folder.File("New")));
    EXPECT_FALSE(platform::CreateFolder(folder.File("x/y")));
    EXPECT_FALSE(fs::exists(folder.File("x")));
    EXPECT_FALSE(platform::CreateFolder(""));
}

TEST(Files, CopyReplacesATargetOnlyWhenAsked)
{
    qvtest::TempFolder folder;
    qvtest::WriteFileBytes(folder.File("source"), "new bytes");
    qvtest::WriteFileBytes(folder.File("target"), "old");

    EXPECT_FALSE(platform::CopyFile(folder.File("source"), folder.File("target"), false));
    EXPECT_EQ("old", qvtest::ReadFileBytes(folder.File("target")));
    EXPECT_TRUE(platform::CopyFile(folder.File("source"), folder.File("target"), true));
    EXPECT_EQ("new bytes", qvtest::ReadFileBytes(folder.File("target")));
    EXPECT_TRUE(platform::CopyFile(folder.File("source"), folder.File("fresh"), false));
    EXPECT_EQ("new bytes", qvtest::ReadFileBytes(folder.File("fresh")));

    // No source, a folder as source, a target in a missing folder.
    fs::create_directory(folder.File("Dir"));
    EXPECT_FALSE(platform::CopyFile(folder.File("missing"), folder.File("t1"), true));
    EXPECT_FALSE(platform::CopyFile(folder.File("Dir"), folder.File("t2"), true));
    EXPECT_FALSE(platform::CopyFile(folder.File("source"), folder.File("none/t3"), true));
    EXPECT_FALSE(platform::CopyFile(folder.File("source"), folder.File("Dir"), true));
    EXPECT_FALSE(fs::exists(folder.File("t1")));
    EXPECT_FALSE(fs::exists(folder.File("t2")));
}

TEST(Files, LookupIgnoringCase)
{
    qvtest::TempFolder folder;
    qvtest::WriteFileBytes(folder.File("Part.STL"), "");
    qvtest::WriteFileBytes(folder.File("twin.txt"), "");
    qvtest::WriteFileBytes(folder.File("TWIN.txt"), "");
    qvtest::WriteFileBytes(folder.File("\xC4rger.txt"), ""); // A umlaut in Windows-1252
    fs::create_directory(folder.File("Machines"));

    const struct
    {
        std::string path;
        std::string file;
        std::string folder;
    } cases[] = {
        {folder.File("Part.STL"), folder.File("Part.STL"), ""},
        {folder.File("part.stl"), folder.File("Part.STL"), ""},
        // The exact name first, otherwise the first match in byte order.
        {folder.File("twin.txt"), folder.File("twin.txt"), ""},
        {folder.File("Twin.TXT"), folder.File("TWIN.txt"), ""},
        {folder.File("\xE4rger.TXT"), folder.File("\xC4rger.txt"), ""},
        {folder.File("machines"), "", folder.File("Machines")},
        {folder.File("MACHINES/"), "", folder.File("Machines")},
        {folder.File("Machines"), "", folder.File("Machines")},
        {folder.File("parts.stl"), "", ""},
        // Only the last component is matched; the folder is taken as given.
        {folder.File("MACHINES/x"), "", ""},
        {folder.File(""), "", folder.Path()},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.file, platform::FindExistingFile(c.path));
        EXPECT_EQ(c.folder, platform::FindExistingFolder(c.path));
        // The folder listed once finds the same files, also for paths of
        // other folders.
        platform::FolderFiles files(folder.Path() + "/");
        EXPECT_EQ(c.file, files.FindExistingFile(c.path));
        EXPECT_EQ(c.file, files.FindExistingFile(c.path));
    }
}

// A folder the caller fills: what it notes is found in any case, from the
// listing made before; what others make is found under its exact name only.
TEST(Files, FolderFilesListTheFolderOnce)
{
    qvtest::TempFolder folder;
    qvtest::WriteFileBytes(folder.File("Base.STL"), "");
    platform::FolderFiles files(folder.Path() + "/");
    EXPECT_EQ(files.FindExistingFile(folder.File("base.stl")), folder.File("Base.STL"));
    EXPECT_EQ(files.FindExistingFile(folder.File("head.stl")), "");

    qvtest::WriteFileBytes(folder.File("Head.stl"), "");
    files.Add(folder.File("Head.stl"));
    qvtest::WriteFileBytes(folder.File("Arm.stl"), "");
    EXPECT_EQ(files.FindExistingFile(folder.File("HEAD.STL")), folder.File("Head.stl"));
    EXPECT_EQ(files.FindExistingFile(folder.File("Arm.stl")), folder.File("Arm.stl"));
    EXPECT_EQ(files.FindExistingFile(folder.File("arm.stl")), "");
    EXPECT_EQ(platform::FindExistingFile(folder.File("arm.stl")), folder.File("Arm.stl"));

    // A noted file that has gone is not found; the others stay.
    fs::remove(folder.File("Head.stl"));
    EXPECT_EQ(files.FindExistingFile(folder.File("head.stl")), "");
    EXPECT_EQ(files.FindExistingFile(folder.File("BASE.stl")), folder.File("Base.STL"));
}

TEST(Files, ResolvesEveryComponentIgnoringCase)
{
    qvtest::TempFolder folder;
    fs::create_directories(folder.File("Cells/Mill"));
    qvtest::WriteFileBytes(folder.File("Cells/Mill/Head.STL"), "");
    qvtest::WriteFileBytes(folder.File("Cells/Mill/Base.stl"), "");
    const std::string real = folder.File("Cells/Mill/Head.STL");

    const struct
    {
        std::string path;
        std::string resolved;
    } cases[] = {
        {real, real},
        {folder.File("cells/MILL/head.stl"), real},
        {folder.Path() + "\\CELLS\\mill\\HEAD.stl", real},
        // A missing file keeps its name in the folders that exist.
        {folder.File("cells/mill/new.stl"), folder.File("Cells/Mill/new.stl")},
        // From the first missing folder on, the rest is kept as given.
        {folder.File("cells/lathe/Head.stl"), folder.File("Cells/lathe/Head.stl")},
        // A folder does not stand in for a file.
        {folder.File("cells/mill"), folder.File("Cells/mill")},
        {folder.File("cells/mill/"), folder.File("Cells/Mill/")},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.resolved, platform::ResolvePathCase(c.path));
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

// What a started program may be: a regular file itself, made runnable in
// place, never what a link points at.
TEST(Files, FoldersMadeNewAndFilesMadeExecutable)
{
    qvtest::TempFolder folder;
    qvtest::WriteFileBytes(folder.File("file"), "x");
    fs::permissions(folder.File("file"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(folder.File("file"), folder.File("link"));
    fs::create_symlink(folder.File("gone"), folder.File("dangling"));

    EXPECT_EQ(platform::MakeFolder(folder.File("new"), 0700), 0);
    EXPECT_EQ(fs::status(folder.File("new")).permissions(), fs::perms::owner_all);
    for (const char* taken : {"new", "file", "dangling"})
        EXPECT_EQ(platform::MakeFolder(folder.File(taken), 0700), EEXIST) << taken;
    EXPECT_EQ(platform::MakeFolder(folder.File("absent/new"), 0700), ENOENT);
    EXPECT_EQ(platform::MakeFolder("", 0700), ENOENT);

    EXPECT_TRUE(platform::IsRegularFileNotLink(folder.File("file")));
    for (const char* other : {"link", "dangling", "new", "absent"})
        EXPECT_FALSE(platform::IsRegularFileNotLink(folder.File(other))) << other;

    EXPECT_FALSE(platform::MakeExecutable(folder.File("link")));
    EXPECT_FALSE(platform::MakeExecutable(folder.File("new")));
    EXPECT_EQ(fs::status(folder.File("file")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(platform::MakeExecutable(folder.File("file")));
    EXPECT_EQ(fs::status(folder.File("file")).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

} // namespace

} // namespace test_files
