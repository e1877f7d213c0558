#pragma once

#include <list>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"

// Finds the additional information among a move's attributes: a copy of
// the first such attribute, or an empty pointer.
class qvVeskGuiExtendedAttributeVisitor : public qvExtendedMoveAttributeVisitor
{
public:
    typedef std::list<misc::qvAutoPointer<qvExtendedMoveAttribute>> AttributeList;

    // An empty pointer in the list throws "Accessing QV_NULL pointer".
    explicit qvVeskGuiExtendedAttributeVisitor(const AttributeList& attributes);

    const misc::qvAutoPointer<qvAdditionalInfoAttribute>& GetAdditionalInfo() const
    {
        return m_additionalInfo;
    }

    void Visit(qvThreadAttribute& attribute) override;
    void Visit(const qvThreadAttribute& attribute) override;
    void Visit(const qvAdditionalInfoAttribute& attribute) override;
    void Visit(const qvKeepPartsAttribute& attribute) override;
    // Throws "Cannot visit abstract class".
    void Visit(const qvExtendedMoveAttribute& attribute) override;

private:
    misc::qvAutoPointer<qvAdditionalInfoAttribute> m_additionalInfo;
};
