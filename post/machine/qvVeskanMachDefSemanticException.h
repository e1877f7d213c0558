#pragma once

#include "post/machine/qvVeskanException.h"

namespace exceptions
{

// A semantic error of an element of the machine file:
// message 70, " <" element ">, ID - \" " identifier " \" : " and the cause.
// The code is the one given.
class qvVeskanMachDefSemanticException : public qvVeskanException
{
public:
    qvVeskanMachDefSemanticException(const std::string& elementName, const std::string& identifier,
                                     const std::string& text, uint32_t code);
    qvVeskanMachDefSemanticException(const qvVeskanMachDefSemanticException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvVeskanMachDefSemanticException)

    const std::string& GetElementName() const { return m_elementName; }
    const std::string& GetIdentifier() const { return m_identifier; }

private:
    std::string m_elementName;
    std::string m_identifier;
};

} // namespace exceptions
