#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimParser.h"

// The parser of CL files: the "QV_" commands over the CL file state.
class qvCimParserCL : public qvCimParser<qvCLFile>
{
public:
    explicit qvCimParserCL(const misc::qvAutoPointer<qvCLFile>& file);

    // One command object per keyword, in the order of the keyword table.
    void RegisterCommands() override;
};
