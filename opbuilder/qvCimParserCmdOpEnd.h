#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// "QV_OP_END": arguments ignored; the state validates, posts and appends the
// operation and resets its values.
class qvCimParserCmdOpEnd : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};
