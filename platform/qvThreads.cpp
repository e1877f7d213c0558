#include "platform/qvThreads.h"

#include "platform/qvFloatingPoint.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Waits on cv until ready() holds or the time-out passes; the lock is held.
template <class Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs,
             Ready ready)
{
    if (timeoutMs == WaitForever)
    {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

} // namespace

uint32_t GetCurrentThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

struct Event::State
{
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled;
    bool manualReset;
};

Event::Event(bool initiallySignalled, bool manualReset) : m_state(new State)
{
    m_state->signalled = initiallySignalled;
    m_state->manualReset = manualReset;
}

Event::~Event() = default;

void Event::Set()
{
    // Notified under the lock: a released waiter may destroy the event.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->signalled = true;
    // An automatic event frees one waiter; the others see it reset again.
    if (m_state->manualReset)
        m_state->changed.notify_all();
    else
        m_state->changed.notify_one();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->signalled = false;
}

bool Event::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (!WaitFor(m_state->changed, lock, timeoutMs, [this] { return m_state->signalled; }))
        return false;
    if (!m_state->manualReset)
        m_state->signalled = false;
    return true;
}

// Shared with the thread so that the thread never touches a destroyed owner.
struct GatedThread::State
{
    enum Phase
    {
        Held,      // gate closed
        Released,  // gate opened, body not begun
        Running,   // body running
        Finished,  // body ended
        Cancelled, // let go without running the body
    };

    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Held;
    bool idKnown = false;
    uint32_t threadId = 0;
    std::function<void()> body;
};

GatedThread::GatedThread(std::function<void()> body) : m_state(std::make_shared<State>())
{
    m_state->body = std::move(body);
    try
    {
        std::shared_ptr<State> state = m_state;
        m_thread = std::thread(
            [state]
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->threadId = GetCurrentThreadId();
                state->idKnown = true;
                state->changed.notify_all();
                state->changed.wait(lock, [&state] { return state->phase != State::Held; });
                if (state->phase == State::Cancelled)
                    return;
                state->phase = State::Running;
                lock.unlock();
                // A new thread starts with everything masked; it gets its
                // creator's setting only by asking for it.
                SetMaskedFloatExceptions(AllFloatExceptions);
                // The body is the owner's to guard; an escaping exception ends
                // the process as it would on any thread.
                state->body();
                lock.lock();
                state->phase = State::Finished;
                state->changed.notify_all();
            });
    }
    catch (const std::exception& e)
    {
        m_creationError = e.what();
        return;
    }
    // The id is known as soon as the thread exists, as the owner expects.
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->idKnown; });
}

GatedThread::~GatedThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->phase == State::Held || m_state->phase == State::Released)
            m_state->phase = State::Cancelled;
    }
    m_state->changed.notify_all();
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // destroyed by its own body: it cannot wait for itself
    else
        m_thread.join();
}

bool GatedThread::HasThread() const
{
    return m_thread.joinable();
}

const std::string& GatedThread::GetCreationError() const
{
    return m_creationError;
}

uint32_t GatedThread::GetThreadId() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->threadId;
}

int32_t GatedThread::Open()
{
    if (!HasThread())
        return -1;
    int32_t previous = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->phase == State::Held)
        {
            m_state->phase = State::Released;
            previous = 1;
        }
    }
    m_state->changed.notify_all();
    return previous;
}

bool GatedThread::IsActive() const
{
    if (!HasThread())
        return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->phase != State::Finished && m_state->phase != State::Cancelled;
}

bool GatedThread::Wait(uint32_t timeoutMs)
{
    if (!HasThread())
        return true;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return WaitFor(
        m_state->changed, lock, timeoutMs,
        [this] { return m_state->phase == State::Finished || m_state->phase == State::Cancelled; });
}

} // namespace platform
