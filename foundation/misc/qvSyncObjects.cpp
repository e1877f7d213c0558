/*
 * Puts platform waitable objects and a critical section behind a common Lock and Unlock interface.
 * The base waits on whatever handle SetHandle gave it; the critical section uses its own mutex
 * instead. qvSyncLock borrows such an object and, when destroyed, unlocks it if it still counts as
 * acquired.
 */
#include "foundation/misc/qvSyncObjects.h"

#include "foundation/misc/qvException.h"
#include "platform/qvThreads.h"

#include <exception>

namespace misc
{

qvSyncObject::qvSyncObject(const std::string& /*name*/) {}

qvSyncObject::~qvSyncObject() = default;

bool qvSyncObject::Lock(uint32_t timeoutMs)
{
    // Without a handle there is nothing to wait on, so the call fails at once.
    if (!m_handle)
        return false;
    return m_handle->Wait(timeoutMs);
}

bool qvSyncObject::Unlock(int32_t /*count*/, int32_t* /*previousCount*/)
{
    return true;
}

void qvSyncObject::SetHandle(std::unique_ptr<platform::WaitableObject> handle)
{
    m_handle = std::move(handle);
}

qvCriticalSectionEx::qvCriticalSectionEx() : qvSyncObject(std::string()) {}

qvCriticalSectionEx::~qvCriticalSectionEx() = default;

bool qvCriticalSectionEx::Lock(uint32_t /*timeoutMs*/)
{
    // The timeout is ignored: this blocks until the section is free.
    m_section.lock();
    return true;
}

bool qvCriticalSectionEx::Unlock()
{
    m_section.unlock();
    return true;
}

qvEvent::qvEvent(bool initiallySignalled, bool manualReset, const std::string& name,
                 const void* /*securityAttributes*/)
    : qvSyncObject(name), m_event(nullptr)
{
    try
    {
        std::unique_ptr<platform::Event> event(
            new platform::Event(initiallySignalled, manualReset));
        // Taken before the move empties the local pointer. The base then owns the event, and
        // m_event only refers to it.
        m_event = event.get();
        SetHandle(std::move(event));
    }
    catch (const std::exception&)
    {
        throw qvException(0, "::CreateEvent has failed", nullptr);
    }
}

qvEvent::~qvEvent() = default;

bool qvEvent::Set()
{
    m_event->Set();
    return true;
}

bool qvEvent::Reset()
{
    m_event->Reset();
    return true;
}

// Unlocking does not signal the event; that is left to Set.
bool qvEvent::Unlock()
{
    return true;
}

qvSyncLock::qvSyncLock(qvSyncObject* pObject, bool initialLock)
    : m_pObject(pObject), m_handle(nullptr), m_acquired(false)
{
    if (m_pObject == nullptr)
        throw qvException(0, "pObject ptr is QV_NULL", nullptr);
    m_handle = m_pObject->GetHandle();
    if (initialLock)
        Lock(QV_INFINITE);
}

qvSyncLock::~qvSyncLock()
{
    // The pointer was checked when the holder was made.
    if (m_acquired)
        m_pObject->Unlock();
}

bool qvSyncLock::Lock(uint32_t timeoutMs)
{
    if (m_pObject == nullptr && m_handle == nullptr)
        throw qvException(0, "both ptrs are QV_NULL", nullptr);
    // A second Lock without an Unlock throws, even if the object itself could be locked again.
    if (m_acquired)
        throw qvException(0, "object is already aquired", nullptr);
    // A wait that fails leaves the flag false, so Lock may be tried again.
    m_acquired = m_pObject->Lock(timeoutMs);
    return m_acquired;
}

bool qvSyncLock::Unlock()
{
    if (m_pObject == nullptr)
        throw qvException(0, "m_pObject ptr is QV_NULL", nullptr);
    // A failed unlock keeps the flag set, so the destructor tries once more. With nothing held,
    // the result is true.
    if (m_acquired)
        m_acquired = !m_pObject->Unlock();
    return !m_acquired;
}

} // namespace misc
