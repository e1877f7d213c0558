#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// The CL arc commands. Both read their line with the arc helpers
// (qvCLArcValues.h); every move an arc adds carries the line's block number
// and comment. A null file is "Accessing QV_NULL pointer".

// "QV_5AXARCMOVE" [RAPID|FEED] X Y Z [I J K] [NI NJ NK] [CX CY CZ] [R] [CW]
// [F] [BLK] [#comment]: a circular or helical arc of the tool tip from the
// last move of the tool path to the end, in the last move's plane normal to
// the arc normal. A file of machine moves refuses it (25017), an empty tool
// path too (25025).
class qvCimParserCmd5AxArcMove : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_RELARCMOVE" [RAPID|FEED] <axis><value>... [R] [CX CY CZ] [NI NJ NK]
// [CW] [F] [BLK] [#label]: an arc from the relative-move start to the tip and
// rotary values of the current collector's axes named on the line, posted at
// once; every posted move after the first is stored. Refused on 6-axis
// machines (25051); a posted end off the requested rotary values throws
// 25055 after the moves were stored.
class qvCimParserCmdRelArcMove : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};
