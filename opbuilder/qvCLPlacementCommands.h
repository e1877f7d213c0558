#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// The CL commands that place machine objects and mark the moves of an
// operation: mountings, tool jobs, named, relative and tool-path transforms,
// keep parts and stops. Word counts include the keyword; a wrong count throws
// the command's code and nothing is stored by a failing command.

// "QV_MOUNTING" object target: words split without quotes, so double quotes
// stay in the words.
class qvCimParserCmdMounting : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_JOB" first second, split as the mounting.
class qvCimParserCmdToolJob : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TRANSFORM" name (m00,m01,...,m33): the first "(" and the first ")" of
// the line are dropped, then the 16 numbers are read row by row.
class qvCimParserCmdTransform : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_RELATIVE_TRANSFORM" name (matrix), as the transform.
class qvCimParserCmdRelativeTransform : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOLPATH_TRANSFORM" (matrix): replaces the earlier one for the rest of
// the file.
class qvCimParserCmdToolpathTransform : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_KEEP_PART" x y z: the point kept at the move written last.
class qvCimParserCmdKeepPart : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_STOP" alone: a stop after the moves so far.
class qvCimParserCmdStop : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};
