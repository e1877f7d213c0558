#pragma once

#include "platform/qvVirtualMemory.h"

#include <cstddef>
#include <new>

namespace Verifier
{

// A large-page block of at least `bytes`, its pages already faulted in on
// all of the library's threads (the kernel clears each page where it is
// first touched, and on one thread that is most of a big grid's set-up);
// null when the system refuses.
void* AllocateTouchedLargeBlock(size_t bytes);

// Gives arrays of at least kLargeBlockBytes large-page storage of their
// own, smaller ones the ordinary heap: filling a fresh grid of millions of
// nails is otherwise mostly page faults.
template <class T> class qvvLargeBlockAllocator
{
public:
    typedef T value_type;
    static constexpr size_t kLargeBlockBytes = size_t(4) << 20;

    qvvLargeBlockAllocator() noexcept = default;
    template <class U> qvvLargeBlockAllocator(const qvvLargeBlockAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = count * sizeof(T);
        if (bytes < kLargeBlockBytes)
            return static_cast<T*>(::operator new(bytes));
        void* block = AllocateTouchedLargeBlock(bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* address, size_t count) noexcept
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kLargeBlockBytes)
            ::operator delete(address);
        else
            platform::FreeLargeBlock(address, bytes);
    }

    template <class U> bool operator==(const qvvLargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U> bool operator!=(const qvvLargeBlockAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace Verifier
