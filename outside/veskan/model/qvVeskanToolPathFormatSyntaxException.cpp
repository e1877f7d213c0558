/*
 * Builds the exception for a faulty line of a simulation file. The constructor passes the numeric
 * code and a finished text to the base class, and keeps line and code for callers that want them
 * apart from the text.
 */
#include "outside/veskan/model/qvVeskanToolPathFormatSyntaxException.h"

#include <string>

namespace exceptions
{
namespace
{

const char* ConstructName(qvVeskanToolPathFormatSyntaxException::Code code)
{
    typedef qvVeskanToolPathFormatSyntaxException E;
    switch (code)
    {
    case E::SyntaxError:
        return "syntax error";
    case E::ToolChange:
        return "ToolChange";
    case E::ToolParams:
        return "ToolParams";
    case E::Holder:
        return "Holder";
    case E::Transform:
        return "Transform";
    case E::Move:
        return "Move";
    case E::Arbor:
        return "Arbor";
    case E::ProfilePoint:
        return "ProfilePoint";
    case E::ProfileArc:
        return "ProfileArc";
    case E::LatheCuttingPart:
        return "LatheCuttingPart";
    case E::LatheHolder:
        return "LatheHolder";
    case E::ExtrusionVector:
        return "ExtrusionVector";
    }
    // Reached only by a value that is none of the enumerators, which a cast can produce; it then
    // reads as a general syntax error.
    return "syntax error";
}

std::string MakeText(unsigned int line, qvVeskanToolPathFormatSyntaxException::Code code)
{
    return "Simulation file, line " + std::to_string(line) + ": " + ConstructName(code) + " (" +
           std::to_string(static_cast<long>(code)) + ")";
}

} // namespace

qvVeskanToolPathFormatSyntaxException::qvVeskanToolPathFormatSyntaxException(
    const unsigned int& line, Code code, const misc::qvException* previous)
    : misc::qvException(static_cast<uint32_t>(code), MakeText(line, code), previous), m_line(line),
      m_code(code)
{
}

QV_EXCEPTION_CLONE_IMPL(qvVeskanToolPathFormatSyntaxException)

} // namespace exceptions
