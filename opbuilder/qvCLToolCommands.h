#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// The CL commands that carry a tool's geometry into the current tool record
// of the CL file. Each reads the numbers of its line and hands them over in
// one call; what they mean, and the order rules between them, are the
// record's. A wrong word count is refused before the record is touched.

// "QV_TOOL_DEF_APT": exactly seven numbers; the seventh only sets the flag.
class qvCimParserCmdToolDefApt : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_HLD_DEF": any count of numbers, as one list.
class qvCimParserCmdToolDefHolder : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_ARB_DEF": any count of numbers, as one list.
class qvCimParserCmdToolDefArbor : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_NON_CUT_PART_DEF": any count of numbers, as one list.
class qvCimParserCmdToolDefNonCuttingPart : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_CUT_PART_DEF": any count of numbers, as one list.
class qvCimParserCmdToolDefCuttingPart : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_LATHE_TOOL_CUT_PART_DEF": one value, plain or name=value.
class qvCimParserCmdLatheToolCuttingPart : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_LATHE_TOOL_HOLDER_PART_DEF": one value, plain or name=value.
class qvCimParserCmdLatheToolHolderPart : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_EXTRUSION_VECTOR": three values, plain or name=value.
class qvCimParserCmdExtrusionVector : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_CONTOUR": any count of numbers, as one list.
class qvCimParserCmdContour : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_POINT": exactly two numbers, x then z of the profile.
class qvCimParserCmdPoint : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_WIRE_DEFINITION": the diameter and, optionally, the length.
class qvCimParserCmdWireDefinition : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};
