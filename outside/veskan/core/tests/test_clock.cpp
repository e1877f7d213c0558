#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "testing/qvFakeTimerProvider.h"

namespace test_clock
{

using namespace core_fixtures;
typedef std::vector<std::string> Events;

HWND const kWindow = reinterpret_cast<HWND>(0x10);
// Far more ticks than any of these plays takes.
const int kTickLimit = 1000;

// Also records the errors the core tells.
class ErrorRecorder : public Recorder
{
public:
    using Recorder::Recorder;
    void OnSimulationError(misc::qvException e) override
    {
        Add("30:" + std::to_string(e.GetErrorCode()) + ":" + e.GetErrorMessage());
    }
};

// The core with a window timer whose ticks the test gives.
class Clock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvVeskanFacade::Destroy();
        MakeFacade();
    }
    void TearDown() override
    {
        qvVeskanFacade::Destroy();
        qvVeskanFacade::ReplaceClockForTests(false);
    }

    void MakeFacade()
    {
        m_facade = qvVeskanFacade::Create(kWindow, kWindow, qvVeskanStartUpParams(""), kWindow);
        // Ticks play a share of a move.
        m_facade->SetSimulationMetrics(1);
        m_recorder = misc::qvAutoPointer<ErrorRecorder>(new ErrorRecorder(m_facade));
        m_facade->RegisterNotificationHandler(m_recorder);
        OperationList list = ThreeOperations();
        m_facade->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
        m_facade->SetSimulationSpeed(0);
        Take();
    }
    Events Take()
    {
        Events events;
        events.swap(m_recorder->m_events);
        return events;
    }
    bool Running() const
    {
        return m_facade->GetSimulationStatus().GetState() == qvVeskanSimulationStatus::Running;
    }

    // Declared first: it outlives the facades.
    qvtest::FakeTimerProvider m_timers;
    qvVeskanFacade* m_facade = nullptr;
    misc::qvAutoPointer<ErrorRecorder> m_recorder;
};

TEST_F(Clock, RunStartsTheClockWhoseTicksPlayLikeAdvanceToTheLastStep)
{
    m_facade->RunSimulation();
    EXPECT_EQ(m_timers.Intervals(), std::vector<unsigned>({qvVeskanFacade::kClockPeriodMs}));
    EXPECT_EQ(qvVeskanFacade::kClockPeriodMs, 50u);
    std::vector<double> clockX;
    int ticks = 0;
    while (Running() && ticks < kTickLimit)
    {
        m_timers.TickAll();
        clockX.push_back(m_facade->GetAxisValue("X"));
        ++ticks;
    }
    const Events byClock = Take();
    // The last step stopped the simulation and its clock.
    EXPECT_FALSE(Running());
    EXPECT_EQ(m_timers.RunningCount(), 0u);
    ASSERT_GE(byClock.size(), 3u);
    EXPECT_EQ(byClock[byClock.size() - 2], "5");
    EXPECT_EQ(byClock.back(), "4:0");

    m_facade->StopSimulation(true);
    qvVeskanFacade::ReplaceClockForTests(true);
    Take();
    m_facade->RunSimulation();
    std::vector<double> byHandX;
    for (int tick = 0; tick < ticks; ++tick)
    {
        m_facade->Advance(1);
        byHandX.push_back(m_facade->GetAxisValue("X"));
    }
    EXPECT_EQ(byClock, Take());
    EXPECT_EQ(clockX, byHandX);
}

TEST_F(Clock, EveryEndOfRunningStopsTheClock)
{
    struct Case
    {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"pause", [this] { m_facade->PauseSimulation(); }},
        {"stop", [this] { m_facade->StopSimulation(false); }},
        {"stop and rewind", [this] { m_facade->StopSimulation(true); }},
        {"unload", [this] { m_facade->UnloadToolpath(); }},
        {"another tool path",
         [this]
         {
             OperationList list = ThreeOperations();
             m_facade->LoadOperations(list, qvVeskanFacade::kMetric,
                                      qvVeskanFacade::GraphicPointer());
         }},
        {"a reaction that pauses",
         [this]
         {
             m_recorder->m_reaction = [this](const std::string& event)
             {
                 if (event[0] == '6')
                     m_facade->PauseSimulation();
             };
             m_timers.TickAll();
         }},
        {"destroy", [] { qvVeskanFacade::Destroy(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvVeskanFacade::Destroy();
        MakeFacade();
        m_facade->RunSimulation();
        ASSERT_EQ(m_timers.RunningCount(), 1u);
        c.end();
        EXPECT_EQ(m_timers.RunningCount(), 0u);
    }
    // Running again after a pause starts it again.
    MakeFacade();
    m_facade->RunSimulation();
    m_facade->PauseSimulation();
    m_facade->RunSimulation();
    EXPECT_EQ(m_timers.RunningCount(), 1u);
}

TEST_F(Clock, ALoopPlaysOnWithTheClockRunning)
{
    m_recorder->m_reaction = [this](const std::string& event)
    {
        if (event == "5")
            m_facade->RestartSimulation();
    };
    m_facade->SetSimulationSpeed(11);
    m_facade->RunSimulation();
    m_timers.TickAll();
    m_timers.TickAll();
    m_timers.TickAll();
    EXPECT_EQ((Events{"4:2", "6@4/53", "7", "6@4/100", "5", "22", "23", "6@4/53", "7"}), Take());
    EXPECT_TRUE(Running());
    EXPECT_EQ(m_timers.RunningCount(), 1u);
}

TEST_F(Clock, TheTestSwitchKeepsTheClockOffThroughAResetOfTheHooks)
{
    qvVeskanFacade::ReplaceClockForTests(true);
    qvVeskanFacade::ResetTestHooks();
    m_facade->RunSimulation();
    EXPECT_TRUE(Running());
    EXPECT_EQ(m_timers.RunningCount(), 0u);
    // Switched back while running, the next Run starts the clock.
    qvVeskanFacade::ReplaceClockForTests(false);
    m_facade->RunSimulation();
    EXPECT_EQ(m_timers.RunningCount(), 1u);
    EXPECT_EQ((Events{"4:2"}), Take());
}

TEST_F(Clock, ATickThatThrowsStopsAndIsToldAsASimulationError)
{
    struct Case
    {
        const char* name;
        std::function<void()> failure;
        const char* told;
    };
    const Case cases[] = {
        {"a core error", [] { throw misc::qvException(7, "Stuck.", nullptr); }, "30:7:Stuck."},
        {"a standard exception", [] { throw std::runtime_error("no memory"); },
         "30:0:The simulation failed: no memory"},
        {"anything else", [] { throw 3; }, "30:0:The simulation failed."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvVeskanFacade::Destroy();
        MakeFacade();
        bool failed = false;
        m_recorder->m_reaction = [&](const std::string& event)
        {
            if (event[0] == '6' && !failed)
            {
                failed = true;
                c.failure();
            }
            // What a reaction to the error throws goes nowhere.
            if (event.compare(0, 3, "30:") == 0)
                throw std::runtime_error("again");
        };
        m_facade->RunSimulation();
        EXPECT_NO_THROW(m_timers.TickAll());
        EXPECT_EQ((Events{"4:2", "6@0/10", "4:0", c.told}), Take());
        EXPECT_FALSE(Running());
        EXPECT_EQ(m_timers.RunningCount(), 0u);
    }
}

TEST_F(Clock, ATickThatArrivesDuringATickIsDropped)
{
    int nested = 0;
    m_recorder->m_reaction = [this, &nested](const std::string& event)
    {
        // As a modal loop inside a reaction would give it.
        if (event[0] == '6' && nested++ == 0)
            m_timers.TickAll();
    };
    m_facade->RunSimulation();
    m_timers.TickAll();
    EXPECT_EQ((Events{"4:2", "6@0/10"}), Take());
    double completion = 0.0;
    m_facade->GetCurrentMove(completion);
    EXPECT_DOUBLE_EQ(0.1, completion);
}

} // namespace test_clock
