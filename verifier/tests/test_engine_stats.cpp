/*
 * Checks what CutMethodStats prints: one debug line per Report, listing each non-zero counter by
 * name, and nothing while debug messages are off. The fixture turns the messages on through scoped
 * settings and records the output, so its tests compare complete lines. Each test fills the public
 * counters by hand, calls Report and reads the captured lines back. The last test runs without the
 * fixture, because it needs the messages switched off.
 */
#include "verifier/engine/CutMethodStats.h"

#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvEngineDebug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_engine_stats
{

namespace
{

class CutMethodStatsReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
        // The settings member is built before SetUp runs; clearing here drops whatever was
        // captured up to then, so the line counts start at zero.
        m_capture.Clear();
    }

    qvvtest::DebugCapture m_capture;
    qvvtest::ScopedDebugSettings m_settings{"[DebugEngine]\nShowDebugMessages=1\n"};
};

TEST_F(CutMethodStatsReport, NamesOnlyTheCountersThatAreNotZero)
{
    const std::string head = "ORIBEL: qvvDebuggingStats (30):\t ";
    const struct
    {
        const char* name;
        // In the order of the assignments below: {3, 0, 0, 0, 0, 2} sets Cut to 3 and
        // SimulateBufferedCuts to 2.
        int32_t counts[6];
        const char* text;
    } cases[] = {
        {"no cutting calls", {0, 0, 0, 0, 0, 0}, "CutMethodStats"},
        {"3 cuts, 2 runs", {3, 0, 0, 0, 0, 2}, "CutMethodStats, Cut: 3, SimulateBufferedCuts: 2"},
        {"every counter",
         {1, 22, 333, 4444, 5, 2147483647},
         "CutMethodStats, Cut: 1, BufferedCut: 22, CircularCut: 333, BufferedCircularCut: 4444, "
         "WireCut: 5, SimulateBufferedCuts: 2147483647"},
        {"buffered circular only", {0, 0, 0, 7, 0, 0}, "CutMethodStats, BufferedCircularCut: 7"},
        {"circular and buffered",
         {0, 10, 1, 0, 0, 0},
         "CutMethodStats, BufferedCut: 10, CircularCut: 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one line, so the line of the case before must go.
        m_capture.Clear();
        Verifier::CutMethodStats stats;
        stats.Cut = c.counts[0];
        stats.BufferedCut = c.counts[1];
        stats.CircularCut = c.counts[2];
        stats.BufferedCircularCut = c.counts[3];
        stats.WireCut = c.counts[4];
        stats.SimulateBufferedCuts = c.counts[5];
        stats.Report();
        const std::vector<std::string> lines = m_capture.Lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(head + c.text + "\n", lines[0]);
    }
}

TEST_F(CutMethodStatsReport, ResetStartsTheNextReportFromZero)
{
    Verifier::CutMethodStats stats;
    for (int i = 0; i < 3; ++i)
        ++stats.Cut;
    ++stats.CircularCut;
    stats.SimulateBufferedCuts += 2;
    stats.Report();
    stats.Reset();
    // With all counters at zero the report still writes its bare title, which makes this the
    // second of three lines.
    stats.Report();
    ++stats.BufferedCut;
    stats.Report();
    const std::vector<std::string> lines = m_capture.Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("ORIBEL: qvvDebuggingStats (30):\t CutMethodStats, Cut: 3, CircularCut: 1, "
              "SimulateBufferedCuts: 2\n",
              lines[0]);
    EXPECT_EQ("ORIBEL: qvvDebuggingStats (30):\t CutMethodStats\n", lines[1]);
    EXPECT_EQ("ORIBEL: qvvDebuggingStats (30):\t CutMethodStats, BufferedCut: 1\n", lines[2]);
}

TEST(CutMethodStats, StartsAtZeroAndWritesNothingWithoutDebugMessages)
{
    qvvtest::DebugCapture capture;
    ASSERT_FALSE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
    Verifier::CutMethodStats stats;
    EXPECT_EQ(0, stats.Cut);
    EXPECT_EQ(0, stats.BufferedCut);
    EXPECT_EQ(0, stats.CircularCut);
    EXPECT_EQ(0, stats.BufferedCircularCut);
    EXPECT_EQ(0, stats.WireCut);
    EXPECT_EQ(0, stats.SimulateBufferedCuts);
    // A non-zero count, so that there would be something to report if the messages were on.
    stats.Cut = 4;
    stats.Report();
    EXPECT_TRUE(capture.Lines().empty());
}

} // namespace

} // namespace test_engine_stats
