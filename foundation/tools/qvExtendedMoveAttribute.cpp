/*
 * Double dispatch for the records attached to a move: AcceptVisitor passes the concrete object to
 * the visitor, and its static type picks the Visit overload. Thread data can reach a visitor as
 * mutable, while the other two kinds are handed over as const even from a non-const object.
 */
#include "foundation/tools/qvExtendedMoveAttribute.h"

qvExtendedMoveAttribute::~qvExtendedMoveAttribute() = default;

qvExtendedMoveAttributeVisitor::~qvExtendedMoveAttributeVisitor() = default;

qvThreadAttribute::qvThreadAttribute(double firstValue, double secondValue)
    : m_firstValue(firstValue), m_secondValue(secondValue), m_firstFlag(false), m_secondFlag(false)
{
}

void qvThreadAttribute::AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvThreadAttribute::AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor)
{
    // Here *this is non-const, so the mutable overload is chosen and the visitor may change the
    // thread values in place.
    visitor.Visit(*this);
}

qvAdditionalInfoAttribute::qvAdditionalInfoAttribute() = default;

void qvAdditionalInfoAttribute::AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvAdditionalInfoAttribute::AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor)
{
    visitor.Visit(static_cast<const qvAdditionalInfoAttribute&>(*this));
}

qvKeepPartsAttribute::qvKeepPartsAttribute(const std::vector<cadcam::qvTPoint3d<float>>& points)
    : m_points(points)
{
}

void qvKeepPartsAttribute::AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvKeepPartsAttribute::AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor)
{
    visitor.Visit(static_cast<const qvKeepPartsAttribute&>(*this));
}
