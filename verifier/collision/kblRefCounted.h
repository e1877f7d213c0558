#pragma once

#include <atomic>
#include <cstdint>

// The intrusive reference count of the topology kit's shared objects. The
// count is atomic: the renderer's workers copy shared cycles and vertices
// inside parallel sections.
class RefCounted
{
public:
    RefCounted() noexcept : m_count(0) {}
    // A copy is a new object: it starts unreferenced.
    RefCounted(const RefCounted&) noexcept : m_count(0) {}
    // Assignment copies the value, never the references held on this object.
    RefCounted& operator=(const RefCounted&) noexcept { return *this; }
    virtual ~RefCounted() = default;

    int32_t GetReferenceCount() const noexcept { return m_count.load(std::memory_order_acquire); }
    void AddReference() noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }
    // Returns the count left after this release.
    int32_t ReleaseReference() noexcept
    {
        return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }

private:
    std::atomic<int32_t> m_count;
};

// Holds one reference on a RefCounted object; the last release deletes it.
template <typename T> class ReferencePtr
{
public:
    ReferencePtr() noexcept = default;
    explicit ReferencePtr(T* object) noexcept : m_object(object) { Acquire(); }
    ReferencePtr(const ReferencePtr& other) noexcept : m_object(other.m_object) { Acquire(); }
    ReferencePtr(ReferencePtr&& other) noexcept : m_object(other.m_object)
    {
        other.m_object = nullptr;
    }
    ~ReferencePtr() { Release(); }

    ReferencePtr& operator=(const ReferencePtr& other) noexcept
    {
        // Take the new reference first, so that self-assignment and an object
        // reached only through the old one survive.
        T* object = other.m_object;
        if (object != nullptr)
        {
            object->AddReference();
        }
        Release();
        m_object = object;
        return *this;
    }
    ReferencePtr& operator=(ReferencePtr&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }

    // Drops the reference; the pointer is null afterwards whether or not the
    // object lived on, so that no later release counts it a second time.
    void Reset() noexcept { Release(); }
    void Reset(T* object) noexcept { *this = ReferencePtr(object); }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    friend bool operator==(const ReferencePtr& a, const ReferencePtr& b) noexcept
    {
        return a.m_object == b.m_object;
    }
    friend bool operator!=(const ReferencePtr& a, const ReferencePtr& b) noexcept
    {
        return a.m_object != b.m_object;
    }

private:
    void Acquire() noexcept
    {
        if (m_object != nullptr)
        {
            m_object->AddReference();
        }
    }
    void Release() noexcept
    {
        T* object = m_object;
        m_object = nullptr;
        if (object != nullptr && object->ReleaseReference() == 0)
        {
            delete object;
        }
    }

    T* m_object = nullptr;
};
