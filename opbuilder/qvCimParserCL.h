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

    // After Parse: a file that ends inside an operation, before its
    // "QV_OP_END", throws qvCimCLParserException 25014 naming the file and its
    // last line; the operation would be lost without a word.
    void RequireFinishedOperation() const;

protected:
    void LineRun(const std::string& keyword) override;

private:
    // A command of an operation ran since the last "QV_OP_END".
    bool m_insideOperation;
};
