/*
 * Gives cycles their own vertex objects on append, and makes copies of a cycle list hold new
 * cycles that still share their vertices.
 */
#include "verifier/collision/kblCycle.h"

#include <utility>

namespace Korbel
{

void Cycle::AppendCopy(const EdgeVertex& vertex)
{
    push_back(ReferencePtr<EdgeVertex>(new EdgeVertex(vertex)));
}

CycleList::CycleList(const CycleList& other) : std::list<ReferencePtr<Cycle>>(), RefCounted()
{
    for (const ReferencePtr<Cycle>& cycle : other)
    {
        if (cycle)
        {
            push_back(ReferencePtr<Cycle>(new Cycle(*cycle)));
        }
    }
}

CycleList& CycleList::operator=(const CycleList& other)
{
    if (this != &other)
    {
        CycleList copy(other);
        // Copying first leaves this list intact if an allocation throws. Only the list parts are
        // swapped, so the RefCounted base stays with its object.
        std::list<ReferencePtr<Cycle>>::swap(copy);
    }
    return *this;
}

CycleList::CycleList(CycleList&& other) noexcept
    : std::list<ReferencePtr<Cycle>>(std::move(other)), RefCounted()
{
}

CycleList& CycleList::operator=(CycleList&& other) noexcept
{
    if (this != &other)
    {
        std::list<ReferencePtr<Cycle>>::operator=(std::move(other));
    }
    return *this;
}

} // namespace Korbel
