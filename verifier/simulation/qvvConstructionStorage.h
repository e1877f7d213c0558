#pragma once

// The storage boost takes for an object loaded through a pointer, guarded in
// the object's load_construct_data. When the construction data cannot be
// read boost frees the storage nowhere (it frees no unfinished object, and
// delete_created_pointers frees finished ones only): it is given back here,
// with boost's own deallocation, before the failure goes on.

#include <boost/archive/detail/iserializer.hpp>

#include <new>
#include <utility>

namespace Verifier
{

template <class T> class qvvConstructionStorage
{
public:
    explicit qvvConstructionStorage(T* storage) : m_storage(storage) {}
    qvvConstructionStorage(const qvvConstructionStorage&) = delete;
    qvvConstructionStorage& operator=(const qvvConstructionStorage&) = delete;
    ~qvvConstructionStorage()
    {
        if (m_storage != nullptr)
            boost::archive::detail::heap_allocation<T>::invoke_delete(m_storage);
    }

    // The object built in the storage belongs to the archive's caller.
    template <class... TArguments> void Construct(TArguments&&... arguments)
    {
        ::new (m_storage) T(std::forward<TArguments>(arguments)...);
        m_storage = nullptr;
    }

private:
    T* m_storage;
};

} // namespace Verifier
