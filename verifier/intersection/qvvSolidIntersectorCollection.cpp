/*
 * Passes one move or flush on to several intersectors and merges their answers into one result.
 * Members are accepted only if their static options fit those of the collection, because Intersect
 * hands the same options object to all of them.
 */
#include "verifier/intersection/qvvSolidIntersectorCollection.h"

#include "foundation/misc/qvException.h"

namespace Verifier
{

qvvSolidIntersectorCollection::qvvSolidIntersectorCollection(
    const qvvSolidIntersectorStaticOptions& staticOptions)
    : qvvSolidIntersectorInterface(staticOptions)
{
}

qvvSolidIntersectorCollection::~qvvSolidIntersectorCollection()
{
    DeleteIntersectors();
}

void qvvSolidIntersectorCollection::DeleteIntersectors()
{
    // Members are deleted here, so pointers obtained through GetIntersectors dangle afterwards.
    for (qvvSolidIntersectorInterface* intersector : m_intersectors)
    {
        delete intersector;
    }
    m_intersectors.clear();
}

void qvvSolidIntersectorCollection::AppendIntersector(qvvSolidIntersectorInterface* intersector)
{
    if (intersector == nullptr)
    {
        return;
    }
    // Checked before the list changes, so a refused member is not deleted by the collection later.
    if (!qvvSolidIntersectorSubtractionOptions::HasSameStaticOptions(
            intersector->GetStaticOptions(), m_staticOptions))
    {
        throw misc::qvException(0,
                                "IntersectorCollection cannot handle new intersector in "
                                "qvvSolidIntersectorCollection::AppendIntersector!",
                                nullptr);
    }
    m_intersectors.push_back(intersector);
}

qvvSolidIntersectionResult qvvSolidIntersectorCollection::Intersect(
    qvvSolidIntersectionResult& result, const qvvRevolvedLinearToolTrace& move,
    const qvvCutMarker* marker, qvvSolidIntersectorSubtractionOptions& options)
{
    // Clears flags the caller's object may still hold, since the loop below can only set them.
    result = qvvSolidIntersectionResult();
    for (qvvSolidIntersectorInterface* intersector : m_intersectors)
    {
        qvvSolidIntersectionResult member;
        intersector->Intersect(member, move, marker, options);
        result.m_changed = result.m_changed || member.m_changed;
        result.m_reserved = result.m_reserved || member.m_reserved;
        result.m_buffered = result.m_buffered || member.m_buffered;
        result.m_skipped = result.m_skipped || member.m_skipped;
        result.m_sweepOpen = result.m_sweepOpen || member.m_sweepOpen;
    }
    return result;
}

qvvSolidIntersectorFlushResult qvvSolidIntersectorCollection::Flush()
{
    qvvSolidIntersectorFlushResult result;
    for (qvvSolidIntersectorInterface* intersector : m_intersectors)
    {
        // Flush stands left of the || on purpose: the other way round, the first member that
        // reports a change would keep the later ones from being flushed.
        result.m_changed = intersector->Flush().m_changed || result.m_changed;
    }
    return result;
}

} // namespace Verifier
