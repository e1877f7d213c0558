#pragma once

// What the engine's tests share: tools, the texts of failed calls, a replay,
// gates and handlers for the worker threads, a listener of the debug settings.

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvSyncObjects.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvWireTool.h"
#include "verifier/api/qvThreadHandlerInterface.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/engine/qvvBinPlayer.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvEngineParamsListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qvvtest
{

// Only bounds a broken test; never reached when the code works.
constexpr uint32_t kGenerousMs = 30000;
// Idle calls after which a wait is taken to never end.
constexpr int kRunawayIdleCalls = 3000;
// What the texts of a call give when it throws nothing.
const char* const kNoError = "no error";

// An end mill of the diameter in a holder of 100 x 20 and an arbor of 60 x 20.
inline cadcam::qvConstToolPtr EndMill(double diameter = 10.0)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(diameter, cadcam::qvHolderDefinition<double>(100, 20, metric), 100,
                              80, cadcam::qvArborDefinition<double>(60, 20, metric), metric)));
}

inline cadcam::qvConstToolPtr Wire()
{
    return cadcam::qvConstToolPtr(
        new cadcam::qvWireTool(1.0f, 2.0f, measures::qvUnitsFactory::METRIC));
}

// Counts the steps a calculation reports and asks to stop once
// `cancelAfter` of them came.
class StoppingProgress : public qvVeskanVerifierProgressHandler
{
public:
    explicit StoppingProgress(uint64_t cancelAfter) : m_cancelAfter(cancelAfter) {}
    void SetStepKind(int32_t) override {}
    void SetRange(uint32_t range) override { m_range = range; }
    void SetPosition(uint32_t) override {}
    uint32_t Advance(uint32_t steps) override
    {
        m_steps += steps;
        return 1000;
    }
    bool IsCanceled() override { return m_steps >= m_cancelAfter; }

    uint32_t m_range = 0;
    uint64_t m_steps = 0;

private:
    uint64_t m_cancelAfter;
};

// The message of the qvException a call throws.
template <class TCall> std::string ErrorOf(TCall call)
{
    try
    {
        call();
    }
    catch (const misc::qvException& error)
    {
        return error.GetErrorMessage();
    }
    return kNoError;
}

// The message with its history of the qvException a call throws.
template <class TCall> std::string CompleteErrorOf(TCall call)
{
    try
    {
        call();
    }
    catch (const misc::qvException& error)
    {
        return error.GetCompleteErrorMessage();
    }
    return kNoError;
}

// Standard output of a call. The complete text of its qvException goes to
// `error`; without `error` the call must not throw. Capturing ends whatever
// the call throws: a capture left running would end the test program.
template <class TCall> std::string OutputOf(TCall call, std::string* error = nullptr)
{
    testing::internal::CaptureStdout();
    std::string text;
    try
    {
        text = CompleteErrorOf(call);
    }
    catch (...)
    {
        testing::internal::GetCapturedStdout();
        throw;
    }
    const std::string output = testing::internal::GetCapturedStdout();
    if (error != nullptr)
        *error = text;
    else
        EXPECT_EQ(kNoError, text);
    return output;
}

// Replays a whole call log into the verifier; the number of steps it took.
inline int ReplayAll(const std::string& log, qvVeskanVerifier& verifier)
{
    Verifier::qvvBinPlayer player(log, &verifier);
    int steps = 0;
    while (!player.NextStep().empty())
        ++steps;
    return steps;
}

// A gate a job waits at; a job that is never let through fails instead of
// hanging the test.
class Gate
{
public:
    void Open() { m_event.Set(); }
    void Pass()
    {
        if (!m_event.Lock(kGenerousMs))
            throw std::runtime_error("gate never opened");
    }

private:
    misc::qvEvent m_event{false, true};
};

// Records each callback with its time and thread; `onIdle` sees the number
// of the call (from 1).
class RecordingHandler : public qvThreadHandlerInterface
{
public:
    void IdleHandler() override
    {
        Note('i');
        const int call = ++m_idleCalls;
        if (call > kRunawayIdleCalls)
            throw std::runtime_error("the wait never ended");
        if (onIdle)
            onIdle(call);
    }
    void ExceptionHandler() override { Note('e'); }

    std::function<void(int)> onIdle;
    std::string calls;
    std::vector<std::chrono::steady_clock::time_point> idleTimes;
    std::vector<std::thread::id> threads;

private:
    void Note(char kind)
    {
        calls += kind;
        if (kind == 'i')
            idleTimes.push_back(std::chrono::steady_clock::now());
        threads.push_back(std::this_thread::get_id());
    }

    int m_idleCalls = 0;
};

// Counts the reloads of the debug settings it is told of.
class SettingsListener : public Verifier::qvvEngineParamsListener
{
public:
    void OnParametersChanged() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls;
        m_changed.notify_all();
    }

    int Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    // Told more than `calls` times, with settings that satisfy `wanted`.
    bool WaitFor(int calls, const std::function<bool(const qvvEngineDebug&)>& wanted)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(kGenerousMs),
            [&] { return m_calls > calls && wanted(*qvvEngineDebug::GetInstance()); });
    }
    bool WaitBeyond(int calls)
    {
        return WaitFor(calls, [](const qvvEngineDebug&) { return true; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_calls = 0;
};

} // namespace qvvtest
