#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>

namespace exceptions
{

// A line of a simulation text file that does not follow the format: the
// line number and the construct's code are kept, and the text shows both.
class qvVeskanToolPathFormatSyntaxException : public misc::qvException
{
public:
    enum Code
    {
        SyntaxError = 625001,
        ToolChange = 625004,
        ToolParams = 625005,
        Holder = 625007,
        Transform = 625009,
        Move = 625010,
        Arbor = 625012,
        ProfilePoint = 625013,
        ProfileArc = 625014,
        LatheCuttingPart = 625015,
        LatheHolder = 625016,
        ExtrusionVector = 625017
    };

    qvVeskanToolPathFormatSyntaxException(const unsigned int& line, Code code,
                                          const misc::qvException* previous);
    qvVeskanToolPathFormatSyntaxException(const qvVeskanToolPathFormatSyntaxException& other) =
        default;

    QV_EXCEPTION_CLONE_DECL(qvVeskanToolPathFormatSyntaxException)

    unsigned int GetLine() const { return m_line; }
    Code GetCode() const { return m_code; }

private:
    unsigned int m_line;
    Code m_code;
};

} // namespace exceptions
