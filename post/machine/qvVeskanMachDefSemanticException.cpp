/*
 * Prefixes a semantic error of the machine definition with message 70, the element and its
 * identifier.
 */
#include "post/machine/qvVeskanMachDefSemanticException.h"

namespace exceptions
{

qvVeskanMachDefSemanticException::qvVeskanMachDefSemanticException(const std::string& elementName,
                                                                   const std::string& identifier,
                                                                   const std::string& text,
                                                                   uint32_t code)
    : qvVeskanException(code, text), m_elementName(elementName), m_identifier(identifier)
{
    // Replaces the plain text given to the base class. The 70 selects the leading message only;
    // the exception's code stays the one the caller passed.
    SetParts({Message(70), Literal(" <"), Literal(elementName), Literal(">, ID - \" "),
              Literal(identifier), Literal(" \" : "), Literal(text)});
}

QV_EXCEPTION_CLONE_IMPL(qvVeskanMachDefSemanticException)

} // namespace exceptions
