#pragma once

#include <cstdint>
#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// The CL commands that name the tool of an operation and close its
// definition: id, name, number, comment, profile tolerance and length
// compensation, all on the state's current tool record. Only id and name
// begin a new record, and only once the current one is complete.

// "QV_TOOL_ID" [id]: "0" for the keyword alone.
class qvCimParserCmdToolId : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_NAME" [name]: "0" for the keyword alone.
class qvCimParserCmdToolName : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_NUMBER" number.
class qvCimParserCmdToolNr : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_COMMENT" text: the rest of the line as written; the keyword alone
// keeps the previous comment.
class qvCimParserCmdToolComment : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_PROFILE_CHORDAL_TOL" tolerance.
class qvCimParserCmdToolTol : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_TOOL_LEN_COMPENSATION" length: sets the length and, when the record
// holds no tool yet, builds it from the record's definitions. A record that
// holds a tool keeps it.
class qvCimParserCmdToolLengthComp : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;

    // What a cutting-part (2244) or non-cutting-part (2245) contour that
    // cannot be joined is reported as: code 0, naming the operation number and
    // the tool id.
    static misc::qvException ContourFailure(long opNumber, const std::string& toolId, int32_t code);
};
