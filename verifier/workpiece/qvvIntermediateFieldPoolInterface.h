#pragma once

#include "verifier/util/qvvFieldInterleaving.h"

namespace Verifier
{

class qvvListSurface;
class qvvNailGroupField;

// The intermediate fields a view's intersection structure keeps for its
// two-sided intersectors. The fields and their scanners belong to the solid
// intersection, which installs the maker of its pool when the library loads;
// the structure only makes, frees and deletes the pool.
class qvvIntermediateFieldPoolInterface
{
public:
    typedef qvvIntermediateFieldPoolInterface* (*Maker)(qvvListSurface& surface,
                                                        qvvNailGroupField* groups,
                                                        const FieldInterleaving& interleaving);

    virtual ~qvvIntermediateFieldPoolInterface() = default;

    // Drops the buffers that no intersector holds.
    virtual void FreeAllMemory() = 0;

    static void SetMaker(Maker maker);
    // A pool for the rows of the interleaving that the caller then owns;
    // "Accessing QV_NULL pointer" while no maker is installed.
    static qvvIntermediateFieldPoolInterface*
    Make(qvvListSurface& surface, qvvNailGroupField* groups, const FieldInterleaving& interleaving);
};

} // namespace Verifier
