/*
 * Checks where debug text goes: to a sink installed at run time, or to a target named by the
 * QV_DEBUG_OUTPUT variable. The first group of tests captures text through a sink that the fixture
 * installs and later takes out again. The second group needs the state of a process that has not
 * written yet, so each test sets the variable in the parent, writes in a child process and judges
 * the child by its exit code and its stderr.
 */
#include "platform/qvDebugOutput.h"

#include "testing/qvTempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace test_debug_output
{

namespace
{

using platform::DebugSink;
using platform::OutputDebugString;
using platform::SetDebugSink;

// Installs a capturing sink and puts the previous one back.
class DebugOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda holds this, so it must not stay installed once the fixture is gone; TearDown
        // takes it out while m_lines still exists.
        m_previous = SetDebugSink([this](const std::string& text) { m_lines.push_back(text); });
    }
    void TearDown() override { SetDebugSink(m_previous); }

    DebugSink m_previous;
    std::vector<std::string> m_lines;
};

TEST_F(DebugOutput, SinkReceivesEachTextUnchanged)
{
    OutputDebugString("first");
    OutputDebugString("second\n");
    OutputDebugString("");
    EXPECT_EQ((std::vector<std::string>{"first", "second\n", ""}), m_lines);
}

TEST_F(DebugOutput, ReplacingTheSinkReturnsTheOldOne)
{
    std::vector<std::string> other;
    // Holds the fixture's capturing sink until it is installed again below, so m_lines stays empty
    // up to "back".
    DebugSink mine = SetDebugSink([&other](const std::string& text) { other.push_back(text); });
    OutputDebugString("to other");
    // The empty sink turns the output off.
    DebugSink second = SetDebugSink(DebugSink());
    OutputDebugString("nowhere");
    ASSERT_TRUE(second);
    // A sink that was taken out can still be called directly, and the text reaches its target
    // although the output is off.
    second("direct");
    SetDebugSink(mine);
    OutputDebugString("back");
    EXPECT_EQ((std::vector<std::string>{"to other", "direct"}), other);
    EXPECT_EQ((std::vector<std::string>{"back"}), m_lines);
}

TEST_F(DebugOutput, SinkMayWriteAndReplaceItselfWhileRunning)
{
    // Counts the calls of the first sink, so that only the outermost one writes and replaces;
    // without it each nested text would start another.
    int depth = 0;
    std::vector<std::string> seen;
    SetDebugSink(
        [&](const std::string& text)
        {
            seen.push_back(text);
            if (++depth == 1)
            {
                // Runs the same sink again on the same thread before the outer call has returned.
                // A lock that a thread cannot take twice would hang here. The nested call makes
                // depth 2 and only records its text.
                OutputDebugString("nested");
                // Dropping the running sink must not destroy it under its own feet.
                SetDebugSink([&seen](const std::string& t) { seen.push_back("new:" + t); });
                seen.push_back("still " + text);
            }
        });
    OutputDebugString("outer");
    OutputDebugString("after");
    EXPECT_EQ((std::vector<std::string>{"outer", "nested", "still outer", "new:after"}), seen);
}

TEST_F(DebugOutput, ConcurrentWritersAreSerialised)
{
    const int kThreads = 4;
    const int kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            []
            {
                // kLines needs no capture because it is a constant whose value alone is used.
                for (int i = 0; i < kLines; ++i)
                    OutputDebugString("line");
            });
    for (auto& thread : threads)
        thread.join();
    // The sink appends to a plain vector without a lock of its own, so the full 4 * 2000 = 8000
    // lines depend on the calls being made one at a time.
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), m_lines.size());
}

// The environment is read once per process, at first use, so these run in a
// fresh child process each.
class DebugOutputEnvironmentDeathTest : public ::testing::Test
{
protected:
    // In this style the child starts the test program afresh and runs the test body up to its
    // EXPECT_EXIT. It inherits the variables set before that point, but no target already chosen
    // in the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DebugOutputEnvironmentDeathTest, OffByDefault)
{
    ::unsetenv("QV_DEBUG_OUTPUT");
    // Eq compares the child's whole stderr, so a single stray character fails the test.
    EXPECT_EXIT(
        {
            OutputDebugString("hidden");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq(""));
}

TEST_F(DebugOutputEnvironmentDeathTest, StderrTargetWritesLines)
{
    ::setenv("QV_DEBUG_OUTPUT", "stderr", 1);
    // A line end is added only where the text has none: "one" gains it, "two\n" does not get a
    // second.
    EXPECT_EXIT(
        {
            OutputDebugString("one");
            OutputDebugString("two\n");
            // Read once: a later change of the variable does not count.
            ::unsetenv("QV_DEBUG_OUTPUT");
            OutputDebugString("three");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq("one\ntwo\nthree\n"));
    ::unsetenv("QV_DEBUG_OUTPUT");
}

TEST_F(DebugOutputEnvironmentDeathTest, InstalledSinkReplacesTheEnvironmentTarget)
{
    ::setenv("QV_DEBUG_OUTPUT", "stderr", 1);
    EXPECT_EXIT(
        {
            std::vector<std::string> lines;
            DebugSink old = SetDebugSink([&lines](const std::string& t) { lines.push_back(t); });
            OutputDebugString("captured");
            if (old && lines.size() == 1)
                old("through the old sink");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq("through the old sink\n"));
    ::unsetenv("QV_DEBUG_OUTPUT");
}

TEST_F(DebugOutputEnvironmentDeathTest, FileTargetIsAppended)
{
    // The child runs this body again; it must use the parent's file.
    const char* inherited = std::getenv("QV_TEST_DEBUG_CHILD_FILE");
    // Stays null in the child. In the parent it lives to the end of the body, because the file is
    // read after the child has exited.
    std::unique_ptr<qvtest::TempFolder> folder;
    std::string file;
    if (inherited != nullptr)
        file = inherited;
    else
    {
        folder = std::make_unique<qvtest::TempFolder>();
        file = folder->File("debug.log");
        // The earlier line shows that the target is opened for appending, not emptied.
        qvtest::WriteFileBytes(file, "earlier\n");
        ::setenv("QV_TEST_DEBUG_CHILD_FILE", file.c_str(), 1);
        ::setenv("QV_DEBUG_OUTPUT", file.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            OutputDebugString("alpha");
            OutputDebugString("beta\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq(""));
    ::unsetenv("QV_TEST_DEBUG_CHILD_FILE");
    ::unsetenv("QV_DEBUG_OUTPUT");
    // Only the parent gets here, as the child exits inside the block above.
    EXPECT_EQ("earlier\nalpha\nbeta\n", qvtest::ReadFileBytes(file));
}

TEST_F(DebugOutputEnvironmentDeathTest, UnopenableFileTurnsTheOutputOff)
{
    ::setenv("QV_DEBUG_OUTPUT", "/nonexistent-folder-of-qv-tests/debug.log", 1);
    EXPECT_EXIT(
        {
            OutputDebugString("lost");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Eq(""));
    ::unsetenv("QV_DEBUG_OUTPUT");
}

} // namespace

} // namespace test_debug_output
