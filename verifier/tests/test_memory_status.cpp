#include "verifier/util/qvvMemoryStatus.h"

#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvEngineDebug.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace test_memory_status
{

namespace
{

const uint64_t kMax = std::numeric_limits<uint64_t>::max();

platform::MemoryStatus Figures(uint64_t total, uint64_t available)
{
    platform::MemoryStatus status;
    status.m_totalPhys = total;
    status.m_availPhys = available;
    return status;
}

// Puts a source of fixed figures in force while it lives.
class InjectedFigures
{
public:
    explicit InjectedFigures(const platform::MemoryStatus& status)
        : m_previous(Verifier::SetMemoryStatusSource([status] { return status; }))
    {
    }
    explicit InjectedFigures(Verifier::qvvMemoryStatusSource source)
        : m_previous(Verifier::SetMemoryStatusSource(std::move(source)))
    {
    }
    ~InjectedFigures() { Verifier::SetMemoryStatusSource(m_previous); }
    InjectedFigures(const InjectedFigures&) = delete;
    InjectedFigures& operator=(const InjectedFigures&) = delete;

private:
    Verifier::qvvMemoryStatusSource m_previous;
};

TEST(MemoryStatus, StatesFromInjectedFigures)
{
    // 100000 bytes, the limit at 85 percent is 85000.
    const struct
    {
        uint64_t total, available, requested;
        int percentage;
        int state;
    } cases[] = {
        {100000, 50000, 0, 85, 0},
        {100000, 50000, 34999, 85, 0},
        {100000, 50000, 35000, 85, 1},
        {100000, 50000, 49999, 85, 1},
        {100000, 50000, 50000, 85, 2},
        {100000, 50000, 100000, 85, 2},
        {100000, 50000, 100001, 85, 3},
        // Nothing requested, but more than the percentage in use already.
        {100000, 10000, 0, 85, 1},
        {100000, 0, 0, 85, 2},
        // A request beyond the total is refused whatever is in use.
        {100000, 100000, 100001, 85, 3},
        {100000, 100000, kMax, 85, 3},
        // The limit is (total / 100) x percentage, rounded down first.
        {199, 199, 86, 85, 1},
        {200, 200, 169, 85, 0},
        // Percentages outside 0..100 are taken at the nearest end: above 100
        // a request beyond the memory would otherwise pass below the limit.
        {100000, 100000, 150000, 200, 3},
        {100000, 100000, 100000, 200, 2},
        {100000, 100000, 0, -5, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.available) + " " +
                     std::to_string(c.requested) + " " + std::to_string(c.percentage));
        InjectedFigures figures(Figures(c.total, c.available));
        EXPECT_EQ(Verifier::GetMemoryState(c.requested, c.percentage), c.state);
    }
}

TEST(MemoryStatus, SumsSaturateInsteadOfWrapping)
{
    // used = total - 1; used + 10 wraps to 8 in plain arithmetic, which would
    // answer "sufficient".
    {
        InjectedFigures figures(Figures(kMax, 1));
        EXPECT_EQ(Verifier::GetMemoryState(10, 85), 2);
        EXPECT_EQ(Verifier::GetMemoryState(kMax, 100), 2);
    }
    // More available than total: nothing in use, and no wrap of the difference.
    {
        InjectedFigures figures(Figures(1000, 5000));
        EXPECT_EQ(Verifier::GetMemoryState(0, 85), 0);
        EXPECT_EQ(Verifier::GetMemoryState(900, 85), 1);
    }
}

TEST(MemoryStatus, SourcesAreReplacedAndRestored)
{
    {
        InjectedFigures figures(Figures(100, 100));
        EXPECT_EQ(Verifier::GetMemoryState(1000, 85), 3);
        // A failing source gives no memory and no exception.
        InjectedFigures failing([]() -> platform::MemoryStatus
                                { throw std::runtime_error("no figures"); });
        EXPECT_EQ(Verifier::GetMemoryState(1, 85), 3);
    }
    // The machine's figures again: a request of a byte fits.
    EXPECT_NE(Verifier::GetMemoryState(1, 100), 3);
    const Verifier::qvvMemoryStatusSource machine =
        Verifier::SetMemoryStatusSource(Verifier::qvvMemoryStatusSource());
    ASSERT_TRUE(static_cast<bool>(machine));
    EXPECT_GT(machine().m_totalPhys, 0u);
}

platform::MemoryStatus LoggedFigures()
{
    platform::MemoryStatus status;
    status.m_memoryLoad = 42;
    status.m_totalPhys = uint64_t(16) << 30; // 16777216 KB: wider than 7
    status.m_availPhys = 123456789;          // 120563 KB
    status.m_totalPageFile = 2048;           // 2 KB
    status.m_availPageFile = 1023;           // 0 KB
    status.m_totalVirtual = uint64_t(1) << 47;
    status.m_availVirtual = 0xABCDE000;
    status.m_availExtendedVirtual = 0;
    return status;
}

const char* const kLoggedText =
    "Memorystatus:\n"
    "42 percent of memory is in use.\n\n"
    "ullTotalPhys            = 16777216 total Kbytes of physical memory.\n"
    "ullAvailPhys            =  120563 free Kbytes of physical memory.\n\n"
    "ullTotalPageFile        =       2 total Kbytes of paging file.\n"
    "ullAvailPageFile        =       0 free Kbytes of paging file.\n\n"
    "ullTotalVirtual         = 2000000000 total Kbytes of virtual memory.\n"
    "ullAvailVirtual         =  2af378 free Kbytes of virtual memory.\n\n"
    "ullAvailExtendedVirtual =       0 free Kbytes of extended memory.\n";

TEST(MemoryStatus, TextLayout)
{
    EXPECT_EQ(Verifier::FormatMemoryStatus(LoggedFigures()), kLoggedText);

    // The largest figures still fit.
    platform::MemoryStatus huge;
    huge.m_memoryLoad = 100;
    huge.m_totalPhys = huge.m_availPhys = huge.m_totalPageFile = huge.m_availPageFile = kMax;
    huge.m_totalVirtual = huge.m_availVirtual = huge.m_availExtendedVirtual = kMax;
    const std::string text = Verifier::FormatMemoryStatus(huge);
    EXPECT_NE(text.find("= 18014398509481983 total Kbytes of physical memory.\n"),
              std::string::npos);
    EXPECT_NE(text.find("= 3fffffffffffff free Kbytes of extended memory.\n"), std::string::npos);
}

TEST(MemoryStatus, LogWritesOneLineOnlyWhenDebugMessagesAreOn)
{
    InjectedFigures figures(LoggedFigures());
    qvvtest::DebugCapture capture;
    ASSERT_FALSE(qvvEngineDebug::GetInstance()->ShowDebugMessages);
    Verifier::LogMemoryStatus();
    EXPECT_TRUE(capture.Lines().empty());

    std::vector<std::string> lines;
    {
        const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
        capture.Clear();
        Verifier::LogMemoryStatus();
        lines = capture.Lines();
    }

    ASSERT_EQ(lines.size(), 1u);
    const std::string prefix = "ORIBEL: qvvMemoryStatus.cpp (";
    const std::string suffix = std::string("):\t ") + kLoggedText + "\n";
    ASSERT_GT(lines[0].size(), prefix.size() + suffix.size());
    EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
    EXPECT_EQ(lines[0].substr(lines[0].size() - suffix.size()), suffix);
}

} // namespace

} // namespace test_memory_status
