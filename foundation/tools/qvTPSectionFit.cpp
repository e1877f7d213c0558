/*
 * Supplies the plain behaviour of a fit: nothing to prepare, since it is itself the move list, and
 * removal without a test.
 */
#include "foundation/tools/qvTPSectionFit.h"

namespace cadcam
{

qvTPSectionFit::~qvTPSectionFit() = default;

void qvTPSectionFit::PrepareInsert() {}

qvTPSectionFit::iterator qvTPSectionFit::Erase(const_iterator first, const_iterator last)
{
    return erase(first, last);
}

qvTPPolyLineFit::~qvTPPolyLineFit() = default;

void qvTPPolyLineFit::AcceptVisitor(qvTPSFitVisitor& visitor) const
{
    visitor.Visit(*this);
}

} // namespace cadcam
