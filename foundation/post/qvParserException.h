#pragma once

#include "foundation/misc/qvException.h"

#include <cstdint>
#include <string>

namespace misc
{

// The error of the line parsers; the STL reader's errors derive from it.
class qvParserException : public qvException
{
public:
    // Code of a line whose first word no command knows.
    static constexpr uint32_t UnknownKeyword = 6251;
    // Code of a parser that registers no commands.
    static constexpr uint32_t NotImplemented = 6250;

    qvParserException(uint32_t code, const std::string& message,
                      const qvException* previous = nullptr);
    qvParserException(const qvParserException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvParserException)
};

} // namespace misc
