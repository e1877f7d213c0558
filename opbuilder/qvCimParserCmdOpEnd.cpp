/*
 * Closes the current operation on the shared CL file state.
 */
#include "opbuilder/qvCimParserCmdOpEnd.h"

#include "opbuilder/qvCLFile.h"

void qvCimParserCmdOpEnd::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string&)
{
    file->EndOperation();
}
