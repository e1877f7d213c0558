/*
 * Keeps intersectors under integer keys and owns them through raw pointers, so Insert, Clear and
 * the destructor have to do the deleting.
 */
#include "verifier/intersection/qvvSolidIntersectorMap.h"

namespace Verifier
{

qvvSolidIntersectorMap::qvvSolidIntersectorMap(qvvWorkpiece* workpiece, const FieldInterleaving&)
{
    m_context.m_workpiece = workpiece;
}

qvvSolidIntersectorMap::qvvSolidIntersectorMap(qvvListSurface* surface, const FieldInterleaving&)
{
    m_context.m_surface = surface;
}

qvvSolidIntersectorMap::~qvvSolidIntersectorMap()
{
    Clear();
}

bool qvvSolidIntersectorMap::Flush()
{
    bool changed = false;
    // The call stands left of the ||, so each intersector is flushed even after an earlier one has
    // reported a change.
    for (auto& entry : m_intersectors)
        if (entry.second != nullptr)
            changed = entry.second->Flush().m_changed || changed;
    return changed;
}

void qvvSolidIntersectorMap::Clear()
{
    for (auto& entry : m_intersectors)
    {
        delete entry.second;
        entry.second = nullptr;
    }
    m_intersectors.clear();
}

void qvvSolidIntersectorMap::Insert(int32_t key, qvvSolidIntersectorInterface* intersector)
{
    auto found = m_intersectors.find(key);
    if (found == m_intersectors.end())
    {
        try
        {
            m_intersectors.emplace(key, intersector);
        }
        catch (...)
        {
            delete intersector;
            throw;
        }
        return;
    }
    // The new pointer must not be the stored one, which is deleted first.
    delete found->second;
    found->second = intersector;
}

// Null means either no entry or an entry that holds null; Contains tells them apart.
qvvSolidIntersectorInterface* qvvSolidIntersectorMap::Find(int32_t key) const
{
    auto found = m_intersectors.find(key);
    return found == m_intersectors.end() ? nullptr : found->second;
}

} // namespace Verifier
