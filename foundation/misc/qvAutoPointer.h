#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace misc
{

// Defined with the exception classes; kept out of line so that this header
// does not need them.
[[noreturn]] void ThrowNullPointerAccess();

// The shared count block. The count is atomic because the verifier copies
// shared pointers inside parallel sections.
struct qvAutoPointerBlock
{
    std::atomic<int32_t> count;
    bool owner;
};

// Reference-counted owning pointer: the last release deletes the object
// unless ownership has been given up.
template <class T> class qvAutoPointer
{
public:
    qvAutoPointer() noexcept : m_block(nullptr), m_object(nullptr) {}

    explicit qvAutoPointer(T* object) : m_block(nullptr), m_object(nullptr)
    {
        if (object != nullptr)
        {
            m_block = new qvAutoPointerBlock{{1}, true};
            m_object = object;
        }
    }

    qvAutoPointer(const qvAutoPointer& other) noexcept
        : m_block(other.m_block), m_object(other.m_object)
    {
        AddReference();
    }

    // Shares the block of a pointer to a derived class.
    template <class U>
    qvAutoPointer(const qvAutoPointer<U>& other) noexcept
        : m_block(other.GetBlock()), m_object(other.GetPointer())
    {
        AddReference();
    }

    // Shares a block under another static type (the casts below).
    qvAutoPointer(qvAutoPointerBlock* block, T* object) noexcept : m_block(block), m_object(object)
    {
        if (m_object == nullptr)
            m_block = nullptr;
        AddReference();
    }

    ~qvAutoPointer() { Release(); }

    qvAutoPointer& operator=(const qvAutoPointer& other)
    {
        Assign(other.m_block, other.m_object, &other == this);
        return *this;
    }

    template <class U> qvAutoPointer& operator=(const qvAutoPointer<U>& other)
    {
        Assign(other.GetBlock(), other.GetPointer(), false);
        return *this;
    }

    T* operator->() const
    {
        if (m_block == nullptr)
            ThrowNullPointerAccess();
        return m_object;
    }

    T& operator*() const
    {
        if (m_block == nullptr)
            ThrowNullPointerAccess();
        return *m_object;
    }

    // The last release then frees the block but leaves the object alive.
    void GiveUpOwnership()
    {
        if (m_block == nullptr)
            ThrowNullPointerAccess();
        m_block->owner = false;
    }

    // Raw access, unchecked.
    T* GetPointer() const noexcept { return m_object; }
    bool IsNull() const noexcept { return m_block == nullptr; }
    int32_t GetCount() const noexcept
    {
        return m_block == nullptr ? 0 : m_block->count.load(std::memory_order_relaxed);
    }
    qvAutoPointerBlock* GetBlock() const noexcept { return m_block; }

    template <class U> bool operator==(const qvAutoPointer<U>& other) const noexcept
    {
        return m_object == other.GetPointer();
    }
    template <class U> bool operator!=(const qvAutoPointer<U>& other) const noexcept
    {
        return m_object != other.GetPointer();
    }

private:
    void AddReference() noexcept
    {
        if (m_block != nullptr)
            m_block->count.fetch_add(1, std::memory_order_relaxed);
    }

    void Release() noexcept
    {
        if (m_block == nullptr)
            return;
        qvAutoPointerBlock* block = m_block;
        T* object = m_object;
        m_block = nullptr;
        m_object = nullptr;
        if (block->count.load(std::memory_order_relaxed) != 0 &&
            block->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            if (block->owner)
                delete object;
            delete block;
        }
    }

    void Assign(qvAutoPointerBlock* block, T* object, bool self)
    {
        if (self)
            return;
        // Add before release: assigning between two sharers never frees.
        if (block != nullptr)
            block->count.fetch_add(1, std::memory_order_relaxed);
        Release();
        m_block = block;
        m_object = object;
    }

    qvAutoPointerBlock* m_block;
    T* m_object;
};

// Casts that keep sharing the count block; the dynamic form gives an empty
// pointer when the object is not a U.
template <class U, class T> qvAutoPointer<U> StaticPointerCast(const qvAutoPointer<T>& pointer)
{
    return qvAutoPointer<U>(pointer.GetBlock(), static_cast<U*>(pointer.GetPointer()));
}

template <class U, class T> qvAutoPointer<U> DynamicPointerCast(const qvAutoPointer<T>& pointer)
{
    return qvAutoPointer<U>(pointer.GetBlock(), dynamic_cast<U*>(pointer.GetPointer()));
}

} // namespace misc
