#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"

// One command of a line-oriented NC text file: it receives the whole line,
// keyword included and leading blanks removed, splits it itself and acts on
// the shared state. Errors are thrown, never returned.
template <class T> class qvCimParserCommand
{
public:
    virtual ~qvCimParserCommand() = default;
    virtual void ParseLine(misc::qvAutoPointer<T>& file, const std::string& line) = 0;
};
