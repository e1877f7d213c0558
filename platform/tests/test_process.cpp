/*
 * Runs small shell scripts through ChildProcess and checks what comes back: the exit status, the
 * folder and arguments the program receives, and the error of a start that fails. Each case takes
 * a fresh object and calls Start, Wait and GetExitStatus in that order; a failed start is checked
 * without waiting.
 */
#include "platform/qvProcess.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace test_process
{
namespace
{

// A program that ends as told: its exit code, or the signal it sends itself.
TEST(ChildProcess, EndsWithItsExitStatus)
{
    const struct
    {
        const char* script;
        // A signal is reported as 128 plus its number, as a shell does: TERM is 15, so the last
        // case expects 143.
        int status;
    } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + 15}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        platform::ChildProcess child;
        ASSERT_EQ(child.Start("/bin/sh", {"sh", "-c", c.script}, "", false), 0);
        EXPECT_TRUE(child.IsStarted());
        child.Wait();
        EXPECT_FALSE(child.IsRunning());
        EXPECT_EQ(child.GetExitStatus(), c.status);
    }
}

TEST(ChildProcess, RunsInTheFolderWithTheArgumentsAsGiven)
{
    qvtest::TempFolder folder;
    platform::ChildProcess child;
    // The blanks and the quote reach the program untouched: no shell parts them.
    ASSERT_EQ(child.Start("/bin/sh",
                          {"sh", "-c", "pwd > out; printf '%s|' \"$@\" >> out", "sh", "a b",
                           "\"q\"", "$HOME"},
                          folder.Path(), false),
              0);
    // The script writes the file itself, so its content is complete only once the child has ended.
    child.Wait();
    EXPECT_EQ(child.GetExitStatus(), 0);
    // pwd adds the newline, and printf repeats its format for each argument. The second "sh"
    // becomes $0, so "$@" leaves it out.
    EXPECT_EQ(qvtest::ReadFileBytes(folder.File("out")), folder.Path() + "\na b|\"q\"|$HOME|");
}

TEST(ChildProcess, WhatCannotStartGivesTheSystemsError)
{
    qvtest::TempFolder folder;
    const struct
    {
        const char* label;
        std::string program;
        std::string where;
        bool searchPath;
        int error;
    } cases[] = {
        {"missing program", folder.File("absent"), "", false, ENOENT},
        {"not on the path", "qv-no-such-program", "", true, ENOENT},
        {"a name is not looked up", "sh", "", false, ENOENT},
        {"missing folder", "/bin/sh", folder.File("absent"), false, ENOENT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        platform::ChildProcess child;
        // /bin/sh exists, so in the last case the error can come only from the folder.
        EXPECT_EQ(child.Start(c.program, {"x", "-c", "exit 0"}, c.where, c.searchPath), c.error);
        EXPECT_FALSE(child.IsStarted());
        EXPECT_FALSE(child.IsRunning());
    }
    EXPECT_EQ(platform::GetErrorText(ENOENT), "No such file or directory");
}

} // namespace
} // namespace test_process
