/*
 * Gives threads a queue of tasks that other threads can post to and the owner runs by pumping. A
 * process-wide registry maps thread ids to queues; a thread enters it on first use of its own
 * queue and leaves it when it ends. Posting looks the queue up, appends under the queue's mutex
 * and wakes the owner. The registry mutex and a queue's mutex are never held together, and tasks
 * run with neither held, so a task may itself post or pump.
 */
#include "platform/qvThreadTasks.h"

#include "platform/qvThreads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace platform
{
namespace
{

// A quit travels in the same deque as the tasks, so tasks posted before it still run first.
struct QueueItem
{
    ThreadTask task;
    bool quit;
};

struct TaskQueue
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<QueueItem> items;
};

struct Registry
{
    std::mutex mutex;
    // Ownership is shared so that a poster that has just looked up a queue can finish with it even
    // if the owning thread ends meanwhile.
    std::unordered_map<uint32_t, std::shared_ptr<TaskQueue>> queues;
};

// Never destroyed: threads may still end after the static destructors ran.
Registry& GetRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

// The calling thread's queue, unregistered when the thread ends.
struct OwnQueue
{
    uint32_t threadId = 0;
    std::shared_ptr<TaskQueue> queue;

    ~OwnQueue()
    {
        if (!queue)
            return;
        {
            Registry& registry = GetRegistry();
            std::lock_guard<std::mutex> lock(registry.mutex);
            auto found = registry.queues.find(threadId);
            // The system can reuse thread ids, so the entry is erased only while it still refers
            // to this very queue.
            if (found != registry.queues.end() && found->second == queue)
                registry.queues.erase(found);
        }
        // Tasks are dropped outside every lock: their captures may do work
        // when they go.
        std::deque<QueueItem> left;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            left.swap(queue->items);
        }
    }
};

thread_local OwnQueue t_ownQueue;

TaskQueue& CurrentQueue()
{
    if (!t_ownQueue.queue)
    {
        // The id is kept so that the destructor looks under the same key that was registered here.
        t_ownQueue.threadId = GetCurrentThreadId();
        t_ownQueue.queue = std::make_shared<TaskQueue>();
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.queues[t_ownQueue.threadId] = t_ownQueue.queue;
    }
    return *t_ownQueue.queue;
}

std::shared_ptr<TaskQueue> FindQueue(uint32_t threadId)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.queues.find(threadId);
    return found == registry.queues.end() ? std::shared_ptr<TaskQueue>() : found->second;
}

bool Post(uint32_t threadId, QueueItem item)
{
    std::shared_ptr<TaskQueue> queue = FindQueue(threadId);
    if (!queue)
        return false;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->items.push_back(std::move(item));
    }
    // Notified after the mutex is released, so the woken owner need not wait for it; the local
    // shared pointer keeps the condition variable alive.
    queue->arrived.notify_all();
    return true;
}

// Takes the next task unless the queue is empty or a quit is in front.
// Returns false when a quit is in front.
bool TakeTask(TaskQueue& queue, ThreadTask& task, bool& taken)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    taken = false;
    if (queue.items.empty())
        return true;
    // The quit is left in place, so nested pumps all stop at it until a RunTaskLoop removes it.
    if (queue.items.front().quit)
        return false;
    task = std::move(queue.items.front().task);
    queue.items.pop_front();
    taken = true;
    return true;
}

} // namespace

uint32_t EnsureThreadTaskQueue()
{
    CurrentQueue();
    return t_ownQueue.threadId;
}

bool HasThreadTaskQueue(uint32_t threadId)
{
    return static_cast<bool>(FindQueue(threadId));
}

bool PostToThread(uint32_t threadId, ThreadTask task)
{
    return Post(threadId, QueueItem{std::move(task), false});
}

bool PostQuitToThread(uint32_t threadId)
{
    return Post(threadId, QueueItem{ThreadTask(), true});
}

bool PumpPending()
{
    TaskQueue& queue = CurrentQueue();
    for (;;)
    {
        // Declared inside the loop so that a task's captures are destroyed before the next task is
        // taken.
        ThreadTask task;
        bool taken = false;
        if (!TakeTask(queue, task, taken))
            return false;
        if (!taken)
            return true;
        // Calling an empty std::function would throw, so an empty task is just dropped. Tasks
        // posted to this thread by a running task are picked up in the same call.
        if (task)
            task();
    }
}

void RunTaskLoop()
{
    TaskQueue& queue = CurrentQueue();
    for (;;)
    {
        if (!PumpPending())
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            // The front is still the quit that stopped PumpPending: posters append at the back,
            // and the owning thread alone removes items. One quit ends one loop, so a nested
            // RunTaskLoop needs its own.
            queue.items.pop_front();
            return;
        }
        std::unique_lock<std::mutex> lock(queue.mutex);
        // The predicate is checked under the mutex before sleeping, so a task posted just after
        // PumpPending returned is not missed.
        queue.arrived.wait(lock, [&queue] { return !queue.items.empty(); });
    }
}

bool WaitWhilePumping(const std::function<bool(uint32_t sliceMs)>& wait, uint32_t timeoutMs)
{
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();
    for (;;)
    {
        if (wait(0))
            return true;
        // The result is ignored: a quit stays queued for an outer RunTaskLoop, and the wait goes
        // on without running the tasks behind it.
        PumpPending();
        uint32_t slice = kPumpPollMs;
        if (timeoutMs != WaitForever)
        {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            // Checked after pumping, so a time-out of 0 still polls once and runs the pending
            // tasks, and a long task can carry the wait past its limit.
            if (elapsed >= static_cast<long long>(timeoutMs))
                return false;
            // The last slice is cut to the time left: with a time-out of 25 and 18 elapsed, it is
            // 7 instead of 10.
            slice = static_cast<uint32_t>(
                std::min<long long>(slice, static_cast<long long>(timeoutMs) - elapsed));
        }
        if (wait(slice))
            return true;
    }
}

} // namespace platform
