#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// "QV_CC_START QV_CC_CONTROL QV_CC_LEFT|QV_CC_RIGHT R<radius>" turns cutter
// compensation on, a start while on replacing side and radius; "QV_CC_STOP"
// offsets the moves buffered since. One class for both keywords.
class qvCimParserCmdCutterCompensation : public qvCimParserCommand<qvCLFile>
{
public:
    explicit qvCimParserCmdCutterCompensation(bool start) : m_start(start) {}

    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;

private:
    bool m_start;
};
