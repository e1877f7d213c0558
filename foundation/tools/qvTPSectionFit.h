#pragma once

#include "foundation/tools/qvMovesAccessor.h"

namespace cadcam
{

class qvTPHelixFit;
class qvTPPolyLineFit;
class qvTPSectionFit;

// Tells the fit kinds apart.
class qvTPSFitVisitor
{
public:
    virtual ~qvTPSFitVisitor() = default;
    virtual void Visit(const qvTPHelixFit& fit) = 0;
    virtual void Visit(const qvTPPolyLineFit& fit) = 0;
    // Any other kind; visitors that cannot handle one throw 2639.
    virtual void Visit(const qvTPSectionFit& fit) = 0;
};

// A run of moves of one shape: the list of moves itself.
class qvTPSectionFit : public qvMovesAccessor<qvMoveList>
{
public:
    qvTPSectionFit() = default;
    qvTPSectionFit(const qvTPSectionFit& other) = default;
    qvTPSectionFit& operator=(const qvTPSectionFit& other) = default;
    ~qvTPSectionFit() override;

    void PrepareInsert() override;
    virtual void AcceptVisitor(qvTPSFitVisitor& visitor) const = 0;
    // Removes [first, last) and gives the position after the range.
    virtual iterator Erase(const_iterator first, const_iterator last);
};

// Moves joined by straight motion; any move may be added or removed.
class qvTPPolyLineFit : public qvTPSectionFit
{
public:
    qvTPPolyLineFit() = default;
    qvTPPolyLineFit(const qvTPPolyLineFit& other) = default;
    qvTPPolyLineFit& operator=(const qvTPPolyLineFit& other) = default;
    ~qvTPPolyLineFit() override;

    void AcceptVisitor(qvTPSFitVisitor& visitor) const override;
};

} // namespace cadcam
