#pragma once

// What boost builds while it loads an object through a pointer, kept safe
// until the object is read in full. When reading fails boost frees nothing
// of it: not the storage whose construction data could not be read, not an
// object built from them whose own data then failed (delete_created_pointers
// would free finished objects only, which their loaded owners already hold).
// The storage is given back with boost's own deallocation before the failure
// goes on; a built object stays listed with its archive until its serialize
// has read the last of it, and the archive's end deletes what is still
// listed.

#include <boost/archive/detail/iserializer.hpp>

#include <functional>
#include <new>
#include <unordered_map>
#include <utility>

namespace Verifier
{

// One per archive (a boost helper): the built objects not yet read in full.
class qvvUnfinishedObjects
{
public:
    qvvUnfinishedObjects() = default;
    qvvUnfinishedObjects(const qvvUnfinishedObjects&) = delete;
    qvvUnfinishedObjects& operator=(const qvvUnfinishedObjects&) = delete;
    ~qvvUnfinishedObjects()
    {
        for (auto& entry : m_objects)
            entry.second();
    }

    template <class T> void Add(T* object)
    {
        m_objects[object] = [object] { delete object; };
    }
    void Finish(const void* object) { m_objects.erase(object); }

    template <class TArchive> static qvvUnfinishedObjects& Of(TArchive& archive)
    {
        static const char tag = 0;
        return archive.template get_helper<qvvUnfinishedObjects>(const_cast<char*>(&tag));
    }

private:
    std::unordered_map<const void*, std::function<void()>> m_objects;
};

// Called by the most derived class's serialize after its last member.
template <class TArchive> void FinishLoading(TArchive& archive, const void* object)
{
    if (TArchive::is_loading::value)
        qvvUnfinishedObjects::Of(archive).Finish(object);
}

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

    // The object built in the storage is the archive's until it is read in
    // full, then its caller's.
    template <class TArchive, class... TArguments>
    void Construct(TArchive& archive, TArguments&&... arguments)
    {
        ::new (m_storage) T(std::forward<TArguments>(arguments)...);
        T* built = m_storage;
        m_storage = nullptr;
        qvvUnfinishedObjects::Of(archive).Add(built);
    }

private:
    T* m_storage;
};

// The load_construct_data of a class built by its default constructor.
template <class TArchive, class T> void ConstructByDefault(TArchive& archive, T* storage)
{
    qvvConstructionStorage<T>(storage).Construct(archive);
}

} // namespace Verifier
