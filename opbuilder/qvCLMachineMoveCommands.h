#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvStringTokenizer.h"
#include "opbuilder/qvCimParserCommand.h"

class qvCLFile;

// The CL commands of moves in machine terms. Each sets the file's move mode
// to machine moves (25017 after tool-path moves), prepares the operation at
// its first move and counts its move. A null file is "Accessing QV_NULL
// pointer".

// "QV_MACHMOVE" [FEED|RAPID] <axis><value>... [F<feed>] [TIME<t>] [BLK<n>]
// [#label]: a record of machine-axis values. The first record of an
// operation names the axes; later ones give all of them in order, or some by
// name, the others taken from the move before.
class qvCimParserCmdMachMove : public qvCimParserCommand<qvCLFile>
{
public:
    qvCimParserCmdMachMove();
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;

private:
    // Kept from line to line: a file holds long runs of these lines, and once
    // the buffers have grown a line costs no allocation.
    misc::qvStringTokenizer m_quotedWords;
    std::vector<std::string_view> m_words;
    std::vector<std::string_view> m_names;
    std::vector<float> m_values;
    std::string m_label;
};

// "QV_RELMOVE" [FEED|RAPID] <axis><value>... [F<feed>] [BLK<n>] [#label]
// [QV_MACHMOVE <axis><value>...]: a move of the tool tip and the rotary
// axes, the values not given taken from the start move, posted to machine
// axes at once.
class qvCimParserCmdRelMove : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};

// "QV_RELMOVE_ALONG_TOOLAXIS_TO_MACHINE_LIMITS" [offset] BLK<n> [#comment]:
// the tool retracted along its axis from the last move to the machine's
// limits (5-axis machines).
class qvCimParserCmdRetractToMachineLimitsMove : public qvCimParserCommand<qvCLFile>
{
public:
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;
};
