/*
 * Checks the text that debug logging writes, byte for byte, and the switch that lets it through.
 * Messages are written with the switch on, read back through a capture object and compared as
 * whole strings, one captured entry per call. With the switch off, gated messages must vanish
 * without being built, while the ungated function still writes its lines.
 */
#include "verifier/util/qvvDebugLog.h"

#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvEngineDebug.h"

#include <gtest/gtest.h>

#include <string>

namespace test_debug_log
{

namespace
{

// Debug messages switched on through a watched settings file of its own.
class DebugLogOn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal check, since with the switch off the tests would fail on missing lines and hide
        // the cause.
        ASSERT_TRUE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
        m_capture.Clear();
    }

    // Declared before the settings, so it is built first and destroyed last, and output written
    // while the settings change is captured too. SetUp clears that output before a test body runs.
    qvvtest::DebugCapture m_capture;
    qvvtest::ScopedDebugSettings m_settings{"[DebugEngine]\nShowDebugMessages=1\n"};
};

TEST_F(DebugLogOn, LinesAreByteExactAndWrittenInOneCall)
{
    const struct
    {
        const char* file;
        int line;
        const char* message;
        const char* expected;
    } cases[] = {
        {"/src/verifier/util/qvvEngine.cpp", 42, "hello", "ORIBEL: qvvEngine.cpp (42):\t hello\n"},
        {"qvVerifierCore\\src\\qvvEngine", 7, "x = 1", "ORIBEL: qvvEngine (7):\t x = 1\n"},
        {"a\\b/c.cpp", 1, "m", "ORIBEL: c.cpp (1):\t m\n"},
        {"a/b\\c.cpp", 1, "m", "ORIBEL: c.cpp (1):\t m\n"},
        {"plain.cpp", 0, "", "ORIBEL: plain.cpp (0):\t \n"},
        {"dir/", 3, "m", "ORIBEL:  (3):\t m\n"},
        // The form's own line feed is always added.
        {"f.cpp", 12, "ends\n", "ORIBEL: f.cpp (12):\t ends\n\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        m_capture.Clear();
        qvvDebugLog(c.file, c.line, c.message);
        const std::vector<std::string> lines = m_capture.Lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(c.expected, lines[0]);
    }
}

TEST_F(DebugLogOn, MacroNamesTheCallingStatement)
{
    // The macro has to stay on the very next line, or the expected number no longer matches.
    const int line = __LINE__ + 1;
    QVV_DEBUG_LOG("from the macro");
    const std::vector<std::string> lines = m_capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("ORIBEL: test_debug_log.cpp (" + std::to_string(line) + "):\t from the macro\n",
              lines[0]);
}

TEST(DebugLogOff, GatedLinesAreDroppedAndTheirMessagesNotBuilt)
{
    qvvtest::DebugCapture capture;
    ASSERT_FALSE(qvvEngineDebug::GetInstance()->ShowDebugMessages);

    qvvDebugLog("f.cpp", 1, "dropped");
    int built = 0;
    // Counts its calls, so a zero afterwards proves that the macro tests the switch before it
    // evaluates its argument.
    const auto message = [&built]
    {
        ++built;
        return std::string("dropped too");
    };
    QVV_DEBUG_LOG(message());
    EXPECT_EQ(0, built);
    EXPECT_TRUE(capture.Lines().empty());

    // The ungated lines are written all the same.
    qvvDebugLogAlways("d:\\src\\qvvBinStreams.cpp", 77, "version line", kUtilDebugLinePrefix);
    // Without a fourth argument the prefix is ORIBEL.
    qvvDebugLogAlways("/src/qvvEngine.cpp", 5, "destroyed");
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("QVVUtil: qvvBinStreams.cpp (77):\t version line\n", lines[0]);
    EXPECT_EQ("ORIBEL: qvvEngine.cpp (5):\t destroyed\n", lines[1]);
}

} // namespace

} // namespace test_debug_log
