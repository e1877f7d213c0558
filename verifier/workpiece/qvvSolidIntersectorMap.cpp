/*
 * Keeps one intersector per key so that moves can reuse it, and makes, replaces, flushes and
 * deletes them. A lookup builds the key from the element and options, calls the factory on a miss,
 * checks the stored static options against the request and then adapts the caller's options to the
 * intersector found. An intersector leaves the map before it is flushed and deleted. The
 * destructor flushes too, so whatever the intersectors write to must still exist then.
 */
#include "verifier/workpiece/qvvSolidIntersectorMap.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvToolElement.h"

#include <exception>
#include <string>

namespace Verifier
{

namespace
{

// Flushes, then deletes; a failing flush is logged, the intersector goes all
// the same.
void FlushAndDelete(qvvSolidIntersectorInterface* intersector) noexcept
{
    if (intersector == nullptr)
        return;
    try
    {
        intersector->Flush();
    }
    catch (const misc::qvException& e)
    {
        QVV_DEBUG_LOG(std::string("Buffered cuts lost while deleting an intersector: ") +
                      e.GetErrorMessage());
    }
    catch (...)
    {
        QVV_DEBUG_LOG("Buffered cuts lost while deleting an intersector: unknown exception");
    }
    delete intersector;
}

} // namespace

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

qvvSolidIntersectorInterface* qvvSolidIntersectorMap::GetIntersector(
    const qvvToolElement& element, bool threeAxis, float firstOffset, float secondOffset,
    qvvSolidIntersectorSubtractionOptions& options, const FactoryCallback& factory)
{
    // A second pass follows only when a misfit was removed; it rebuilds the key from the unchanged
    // options, normally misses and calls the factory.
    for (;;)
    {
        const int32_t key =
            element.GetUniqueInstanceId(threeAxis, options.m_alwaysApplyImmediately != 0,
                                        options.m_toolOffset, 0.0f, -firstOffset, -secondOffset);
        auto found = m_intersectors.find(key);
        if (found == m_intersectors.end())
        {
            qvvSolidIntersectorInterface* created = nullptr;
            try
            {
                created = factory(element, options, m_context);
            }
            catch (const misc::qvException& e)
            {
                QVV_DEBUG_LOG("Could not create intersector: " + e.GetErrorMessage());
            }
            catch (const std::exception& e)
            {
                QVV_DEBUG_LOG(std::string("Could not create intersector: ") + e.what());
            }
            catch (...)
            {
                QVV_DEBUG_LOG("Could not create intersector: unknown exception");
            }
            // A failed creation is stored as null too, so later calls with this key return null
            // without calling the factory again.
            Insert(key, created);
            if (created == nullptr)
                return nullptr;
            found = m_intersectors.find(key);
        }
        qvvSolidIntersectorInterface* intersector = found->second;
        if (intersector == nullptr)
            return nullptr;
        if (!qvvSolidIntersectorSubtractionOptions::HasSameStaticOptions(
                intersector->GetStaticOptions(), options))
        {
            QVV_DEBUG_LOG("Warning: Static intersector-options were different in map for key " +
                          std::to_string(key) + "!");
            m_intersectors.erase(found);
            FlushAndDelete(intersector);
            continue;
        }
        options = options.CreateConformToStaticOptions(intersector->GetStaticOptions());
        return intersector;
    }
}

bool qvvSolidIntersectorMap::Flush()
{
    bool changed = false;
    // Flush stands left of the or, so an earlier true cannot short-circuit it and leave later
    // intersectors unflushed. An exception from one of them leaves this function, unlike in Clear.
    for (auto& entry : m_intersectors)
        if (entry.second != nullptr)
            changed = entry.second->Flush().m_changed || changed;
    return changed;
}

void qvvSolidIntersectorMap::Clear()
{
    // Emptied before the deletions, so that a flush that reaches back into
    // the map finds nothing half deleted.
    std::map<int32_t, qvvSolidIntersectorInterface*> intersectors;
    intersectors.swap(m_intersectors);
    for (auto& entry : intersectors)
        FlushAndDelete(entry.second);
}

void qvvSolidIntersectorMap::Insert(int32_t key, qvvSolidIntersectorInterface* intersector)
{
    auto found = m_intersectors.find(key);
    if (found == m_intersectors.end())
    {
        // Ownership passes in on entry: if the map cannot store the pointer, it is deleted here
        // before the exception goes on, and the caller must not delete it again.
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
    qvvSolidIntersectorInterface* old = found->second;
    // The new intersector is in place before the old one is flushed, so a flush that looks up the
    // key does not find the one being deleted.
    found->second = intersector;
    FlushAndDelete(old);
}

qvvSolidIntersectorInterface* qvvSolidIntersectorMap::Find(int32_t key) const
{
    auto found = m_intersectors.find(key);
    return found == m_intersectors.end() ? nullptr : found->second;
}

} // namespace Verifier
