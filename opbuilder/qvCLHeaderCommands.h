#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// The CL commands of the file header and of the operation's own values:
// units, operation number, comment and post name, header axis names, the
// interpolation threshold and the reuse of the previous operation's axes.
// Word counts include the keyword; a wrong count throws the command's code
// before anything is set.

// "QV_UNITS_METRIC" 1 selects metric, any other number inch: the units label
// what follows, nothing read so far is converted.
class qvCimParserCmdMetric : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_OP_START": arguments ignored, nothing set.
class qvCimParserCmdOpStart : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_OP_NUMBER" number.
class qvCimParserCmdOpNr : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_OP_COMMENT" text: the rest of the line as written; the keyword alone
// keeps the previous comment.
class qvCimParserCmdOpComment : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_OP_POST_NAME" name, remembered with the current operation number.
class qvCimParserCmdPostName : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_HEADERAXESNAME" names: one word, quoted when it holds spaces.
class qvCimParserCmdHeaderAxisNames : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_MACHINE_AXIS_INTERPOLATION_BY_THRESHOLD_ANGLE" angle; a word that is no
// number reads 0, which turns the interpolation off.
class qvCimParserCmdInterpolationByThresholdAngle : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_USE_PREVIOUS_OPERATION_AXES_AS_REFERENCE", without arguments.
class qvCimParserCmdUsePreviousOperationAxesAsReference : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};
