#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform
{

// Time-out value that waits without limit.
constexpr uint32_t WaitForever = 0xFFFFFFFFu;

// The system's id of the calling thread.
uint32_t GetCurrentThreadId();

// Something a thread can wait for, as a kernel handle is on other systems.
class WaitableObject
{
public:
    virtual ~WaitableObject() = default;
    // True when the object was signalled within the time-out (milliseconds;
    // WaitForever waits without limit, 0 only polls).
    virtual bool Wait(uint32_t timeoutMs) = 0;
};

// An event with manual or automatic reset. An automatic event releases one
// waiter per Set and is reset by that wait.
class Event final : public WaitableObject
{
public:
    Event(bool initiallySignalled, bool manualReset);
    ~Event() override;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool Wait(uint32_t timeoutMs) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A thread that is created held at a start gate and runs its body only once
// the gate is opened. Waiting for it waits for the body to end.
class GatedThread final : public WaitableObject
{
public:
    // Creates the thread. When the system cannot, the object has no thread
    // (HasThread is false) and GetCreationError says why; nothing is thrown.
    explicit GatedThread(std::function<void()> body);
    // Never kills: a thread whose body has not begun is released with "do not
    // run"; a running body is waited for.
    ~GatedThread() override;
    GatedThread(const GatedThread&) = delete;
    GatedThread& operator=(const GatedThread&) = delete;

    bool HasThread() const;
    const std::string& GetCreationError() const;
    uint32_t GetThreadId() const;

    // Opens the gate; the previous suspend count: 1 the first time, 0 later,
    // -1 when there is no thread.
    int32_t Open();
    // True until the body has ended; a thread whose gate is still closed
    // counts as active.
    bool IsActive() const;
    // True when the body has ended (or will never run).
    bool Wait(uint32_t timeoutMs) override;

private:
    struct State;
    std::shared_ptr<State> m_state; // shared with the thread
    std::thread m_thread;
    std::string m_creationError;
};

} // namespace platform
