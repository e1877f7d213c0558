#pragma once

#include "foundation/tools/qvCollectionOfContainers.h"
#include "foundation/tools/qvMovesAccessor.h"
#include "foundation/tools/qvTPSection.h"

#include <list>

namespace cadcam
{

typedef misc::qvAutoPointer<qvTPSection> qvTPSectionPointer;
typedef std::list<qvTPSectionPointer> qvTPSectionList;

// A list of sections.
class qvTPSlice : public qvMovesAccessor<misc::qvCollectionOfContainers<qvTPSectionList>>
{
public:
    qvTPSlice() = default;
    qvTPSlice(const qvTPSlice& other) = default;
    qvTPSlice& operator=(const qvTPSlice& other) = default;
    ~qvTPSlice() override;

    void PrepareInsert() override { EnsureSection(); }
    // Appends a contour with no attributes when there is no section yet.
    void EnsureSection();
};

} // namespace cadcam
