/*
 * Searches a move's attributes by double dispatch: each attribute calls back the Visit overload of
 * its own type, and the constructor stops once one of them has stored a copy.
 */
#include "gui/analysis/qvVeskGuiExtendedAttributeVisitor.h"

#include "foundation/misc/qvException.h"

qvVeskGuiExtendedAttributeVisitor::qvVeskGuiExtendedAttributeVisitor(
    const AttributeList& attributes)
{
    for (const misc::qvAutoPointer<qvExtendedMoveAttribute>& attribute : attributes)
    {
        attribute->AcceptVisitor(*this);
        if (!m_additionalInfo.IsNull())
            break;
    }
}

void qvVeskGuiExtendedAttributeVisitor::Visit(qvThreadAttribute&) {}

void qvVeskGuiExtendedAttributeVisitor::Visit(const qvThreadAttribute&) {}

void qvVeskGuiExtendedAttributeVisitor::Visit(const qvAdditionalInfoAttribute& attribute)
{
    // A copy, so the result does not depend on the list's lifetime.
    m_additionalInfo =
        misc::qvAutoPointer<qvAdditionalInfoAttribute>(new qvAdditionalInfoAttribute(attribute));
}

void qvVeskGuiExtendedAttributeVisitor::Visit(const qvKeepPartsAttribute&) {}

void qvVeskGuiExtendedAttributeVisitor::Visit(const qvExtendedMoveAttribute&)
{
    // The exception passes through AcceptVisitor and ends the constructor.
    throw misc::qvException(0, "Cannot visit abstract class", nullptr);
}
