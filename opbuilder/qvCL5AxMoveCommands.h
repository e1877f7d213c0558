#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "opbuilder/qvCimParserCommand.h"
#include "opbuilder/qvCimParserWords.h"

class qvCLFile;

// "QV_5AXMOVE" RAPID|FEED X<x> Y<y> Z<z> I<i> J<j> K<k> F<feed> BLK<n>
// [#comment]: a straight move of the tool tip with its tool axis, collected
// in the operation's CL tool path. Sets the file's move mode to tool-path
// moves (25017 after machine moves). Fewer than 9 words throw 25002, a
// second word other than RAPID or FEED 25003; the letters before the numbers
// are not checked, and a number that does not read is 0. Without the block
// word the block is 0. The tool-path transform moves the tip, and turns the
// axis too when it has no translation.
class qvCimParserCmd5AxMove : public qvCimParserCommand<qvCLFile>
{
public:
    qvCimParserCmd5AxMove();
    void ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line) override;

private:
    // Kept from line to line: most lines of a CL file are these moves.
    qvCimWordSplitter m_words;
    std::string m_number;
};
