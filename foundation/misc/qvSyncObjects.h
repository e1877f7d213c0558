#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform
{
class WaitableObject;
class Event;
} // namespace platform

namespace misc
{

// Time-out of the waits that never give up.
constexpr uint32_t QV_INFINITE = 0xFFFFFFFFu;

// Base of the lockable objects. The handle is the object the base Lock waits
// for; objects without one (the critical section) leave it empty.
class qvSyncObject
{
public:
    // The name is accepted for the callers' sake and not used.
    explicit qvSyncObject(const std::string& name);
    virtual ~qvSyncObject();
    qvSyncObject(const qvSyncObject&) = delete;
    qvSyncObject& operator=(const qvSyncObject&) = delete;

    // Waits for the handle; true only when it was signalled in time.
    // QV_INFINITE waits without limit, 0 polls.
    virtual bool Lock(uint32_t timeoutMs);
    // Counted release: does nothing here and succeeds.
    virtual bool Unlock(int32_t count, int32_t* previousCount);
    virtual bool Unlock() = 0;

    platform::WaitableObject* GetHandle() const { return m_handle.get(); }

protected:
    void SetHandle(std::unique_ptr<platform::WaitableObject> handle);

private:
    std::unique_ptr<platform::WaitableObject> m_handle;
};

// A recursive critical section: the owning thread may enter it again and
// must leave it as often. Time-outs are ignored; Lock waits as long as it
// takes.
class qvCriticalSectionEx : public qvSyncObject
{
public:
    qvCriticalSectionEx();
    ~qvCriticalSectionEx() override;

    using qvSyncObject::Unlock;
    bool Lock(uint32_t timeoutMs) override;
    bool Lock() { return Lock(QV_INFINITE); }
    bool Unlock() override;

private:
    std::recursive_mutex m_section;
};

// An event with manual or automatic reset. Lock waits for it to be
// signalled; an automatic event is reset by the wait that it releases.
class qvEvent : public qvSyncObject
{
public:
    // The name and the security attributes are accepted and ignored.
    // Throws misc::qvException 0 "::CreateEvent has failed".
    explicit qvEvent(bool initiallySignalled = false, bool manualReset = false,
                     const std::string& name = std::string(),
                     const void* securityAttributes = nullptr);
    ~qvEvent() override;

    using qvSyncObject::Unlock;
    bool Set();
    bool Reset();
    // Does nothing and succeeds: an event is not owned.
    bool Unlock() override;

private:
    platform::Event* m_event; // the base's handle
};

// Scoped holder of a lock on a qvSyncObject (not owned). Belongs to one
// thread; checks its use and throws misc::qvException 0 on misuse.
class qvSyncLock
{
public:
    explicit qvSyncLock(qvSyncObject* pObject, bool initialLock = false);
    ~qvSyncLock();
    qvSyncLock(const qvSyncLock&) = delete;
    qvSyncLock& operator=(const qvSyncLock&) = delete;

    // Stores and returns the object's Lock result.
    bool Lock(uint32_t timeoutMs = QV_INFINITE);
    // True when the holder no longer owns the lock.
    bool Unlock();

private:
    qvSyncObject* m_pObject;
    platform::WaitableObject* m_handle;
    bool m_acquired;
};

} // namespace misc
