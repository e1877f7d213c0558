#pragma once

#include "verifier/workpiece/qvvSolidIntersectorInterface.h"

#include <vector>

namespace Verifier
{

// Several intersectors acting as one: each call goes to every member in the
// order they joined, and their flags are ORed. Owns its members.
class qvvSolidIntersectorCollection : public qvvSolidIntersectorInterface
{
public:
    explicit qvvSolidIntersectorCollection(const qvvSolidIntersectorStaticOptions& staticOptions);
    ~qvvSolidIntersectorCollection() override;
    qvvSolidIntersectorCollection(const qvvSolidIntersectorCollection&) = delete;
    qvvSolidIntersectorCollection& operator=(const qvvSolidIntersectorCollection&) = delete;

    qvvSolidIntersectionResult Intersect(qvvSolidIntersectionResult& result,
                                         const qvvRevolvedLinearToolTrace& move,
                                         const qvvCutMarker* marker,
                                         qvvSolidIntersectorSubtractionOptions& options) override;
    qvvSolidIntersectorFlushResult Flush() override;

    // Takes ownership; null is ignored. A member whose static options cannot
    // serve the collection's throws and stays with the caller.
    void AppendIntersector(qvvSolidIntersectorInterface* intersector);
    void DeleteIntersectors();

    const std::vector<qvvSolidIntersectorInterface*>& GetIntersectors() const
    {
        return m_intersectors;
    }

private:
    std::vector<qvvSolidIntersectorInterface*> m_intersectors;
};

} // namespace Verifier
