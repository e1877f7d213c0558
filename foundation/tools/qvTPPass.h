#pragma once

#include "foundation/tools/qvCollectionOfContainers.h"
#include "foundation/tools/qvMovesAccessor.h"
#include "foundation/tools/qvTPSlice.h"

#include <list>

namespace cadcam
{

typedef misc::qvAutoPointer<qvTPSlice> qvTPSlicePointer;
typedef std::list<qvTPSlicePointer> qvTPSliceList;

// A list of slices.
class qvTPPass : public qvMovesAccessor<misc::qvCollectionOfContainers<qvTPSliceList>>
{
public:
    qvTPPass() = default;
    qvTPPass(const qvTPPass& other) = default;
    qvTPPass& operator=(const qvTPPass& other) = default;
    ~qvTPPass() override;

    void PrepareInsert() override { EnsureSlice(); }
    // Appends an empty slice when there is none yet.
    void EnsureSlice();
};

} // namespace cadcam
