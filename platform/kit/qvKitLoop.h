#pragma once

#include <functional>

namespace platform
{
namespace kit
{

// Starts wx for the calling user when no wx application runs yet; users are
// counted and the last ReleaseWx ends what AcquireWx started. A wx
// application that a host runs is used and never ended here. False when wx
// cannot start (no display).
bool AcquireWx();
void ReleaseWx();
bool IsWxRunning();

// Runs the GUI's loop. Whenever no event waits, onIdle is called with 0, 1,
// 2, ... until it returns false; the count starts at 0 again after events
// were handled. Returns the exit code once a quit request posted with
// PostQuitMessage has been reached; -1 at once when wx does not run.
int RunMessageLoop(std::function<bool(long idleCount)> onIdle);

// Queues a quit request behind the messages already posted.
void PostQuitMessage(int exitCode = 0);

// Handles what is pending now (events, posted messages, idle work) and
// returns; true when it reached a quit request, which it consumes.
bool PumpPending();

// While one of these lives, the kit's timers and the GUI's own let their
// ticks pass: a display that pumps the GUI from inside a running task must
// not let periodic work reach the task's objects meanwhile. GUI thread only.
class qvKitTimerHold
{
public:
    qvKitTimerHold();
    ~qvKitTimerHold();
    qvKitTimerHold(const qvKitTimerHold&) = delete;
    qvKitTimerHold& operator=(const qvKitTimerHold&) = delete;
};
bool AreTimersHeld();

} // namespace kit
} // namespace platform
