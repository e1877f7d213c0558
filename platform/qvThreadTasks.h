#pragma once

#include <cstdint>
#include <functional>

// Per-thread task queues: the stand-in for messages posted to a thread or to
// a window it owns. A thread that wants tasks makes its queue and pumps it;
// the tasks run on that thread in posting order.

namespace platform
{

typedef std::function<void()> ThreadTask;

// How often a pumping wait looks at its queue while the awaited object is
// not yet signalled.
constexpr uint32_t kPumpPollMs = 10;

// Makes the calling thread's queue when it has none; returns the thread's id
// (GetCurrentThreadId). The queue goes when the thread ends, with the tasks
// still in it.
uint32_t EnsureThreadTaskQueue();

// True while the thread has a queue.
bool HasThreadTaskQueue(uint32_t threadId);

// Queues a task for the thread. False when the thread has no queue; the task
// is then dropped.
bool PostToThread(uint32_t threadId, ThreadTask task);

// Queues a quit: pumping stops in front of it until RunTaskLoop takes it.
bool PostQuitToThread(uint32_t threadId);

// Runs the calling thread's queued tasks in order until none is left or a
// quit is met (the quit stays queued). False when a quit was met. A task that
// throws has been taken off the queue; the exception goes to the caller.
bool PumpPending();

// Runs the calling thread's tasks as they come until a quit is met, which it
// takes off the queue.
void RunTaskLoop();

// Waits until `wait` reports true or the time-out (milliseconds, WaitForever
// for none) has passed, running the calling thread's tasks meanwhile. `wait`
// is asked with short slices; it must return true when its object is
// signalled within the slice it was given. True when it was signalled.
bool WaitWhilePumping(const std::function<bool(uint32_t sliceMs)>& wait, uint32_t timeoutMs);

} // namespace platform
