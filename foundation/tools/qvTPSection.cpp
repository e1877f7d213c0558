/*
 * Sorts fits by visitor and makes sure that a section ends in a polyline fit before a move is
 * inserted. EnsureFit asks only the last fit for its kind, and contours and links share this
 * behaviour.
 */
#include "foundation/tools/qvTPSection.h"

#include "foundation/misc/qvcadcamException.h"

namespace cadcam
{

void qvTPSection::qvSectionFitInfoGetter::Visit(const qvTPHelixFit&)
{
    m_isPolyLine = false;
}

void qvTPSection::qvSectionFitInfoGetter::Visit(const qvTPPolyLineFit&)
{
    m_isPolyLine = true;
}

// A fit of neither known kind cannot be classified, so the exception leaves EnsureFit before
// anything is appended.
void qvTPSection::qvSectionFitInfoGetter::Visit(const qvTPSectionFit&)
{
    throw qvcadcamException(qvcadcamException::UNKNOWN_SECTION_TYPE);
}

qvTPSection::~qvTPSection() = default;

void qvTPSection::EnsureFit()
{
    qvTPSectionFitList& fits = GetContainers();
    if (!fits.empty())
    {
        qvSectionFitInfoGetter kind;
        fits.back()->AcceptVisitor(kind);
        if (kind.IsPolyLine())
            return;
    }
    fits.push_back(qvTPSectionFitPointer(new qvTPPolyLineFit()));
}

qvTPContour::~qvTPContour() = default;

void qvTPContour::AcceptVisitor(qvTPSVisitor& visitor) const
{
    visitor.Visit(*this);
}

qvTPLink::~qvTPLink() = default;

void qvTPLink::AcceptVisitor(qvTPSVisitor& visitor) const
{
    visitor.Visit(*this);
}

} // namespace cadcam
