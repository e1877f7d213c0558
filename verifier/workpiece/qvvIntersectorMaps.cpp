/*
 * Flushes, resets and deletes the keyed intersectors of a map. Deletion goes through DeleteEntry,
 * which flushes the entry and logs a failure instead of passing it on, whereas FlushEntries lets a
 * failure reach its caller.
 */
#include "verifier/workpiece/qvvIntersectorMaps.h"

#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"

#include <string>

namespace Verifier
{

qvvKeyedObjectMap::~qvvKeyedObjectMap()
{
    try
    {
        Clear();
    }
    catch (...)
    {
        // Clear keeps deleting after a failed flush; only the log can fail here.
    }
}

bool qvvKeyedObjectMap::FlushEntries()
{
    bool changed = false;
    // Flush stands left of the ||, so entries are still flushed once changed is true.
    for (auto& entry : m_entries)
        changed = entry.second->Flush() || changed;
    return changed;
}

void qvvKeyedObjectMap::ResetEntries()
{
    for (auto& entry : m_entries)
        entry.second->Reset();
}

void qvvKeyedObjectMap::DeleteEntry(Entries::iterator entry)
{
    try
    {
        entry->second->Flush();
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
    // Erasing after the handlers removes the entry even when its flush failed, so the loop in
    // Clear comes to an end.
    m_entries.erase(entry);
}

void qvvKeyedObjectMap::Clear()
{
    while (!m_entries.empty())
        DeleteEntry(m_entries.begin());
}

} // namespace Verifier
