/*
 * Turns header lines of a CL file into setter calls on the file object passed in. Most commands
 * let SplitCommandWords check the word count and then hand over the second word, converted first
 * where a number is wanted. The comment command takes the rest of its line instead. The commands
 * keep no state of their own, so what one line sets is seen by later ones only through the file
 * object.
 */
#include "opbuilder/qvCLHeaderCommands.h"

#include "foundation/misc/qvConversions.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"

namespace
{

const int kMetricUnits = 1;
const int kInchUnits = 2;
// The number written in the CL line, kept apart from the stored unit values: argument 1 stores 1,
// while 0, 2 or 7 store 2.
const long kMetricArgument = 1;

} // namespace

void qvCimParserCmdMetric::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 2, qvCimCLParserException::INVALID_METRIC);
    const long units = misc::ToNumber<long>(words[1], "the unit system");
    file->SetUnits(units == kMetricArgument ? kMetricUnits : kInchUnits);
}

void qvCimParserCmdOpStart::ParseLine(misc::qvAutoPointer<qvCLFile>&, const std::string&) {}

void qvCimParserCmdOpNr::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 2, qvCimCLParserException::INVALID_OP_NUMBER);
    file->SetOpNumber(misc::ToNumber<long>(words[1], "the operation number"));
}

void qvCimParserCmdOpComment::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                        const std::string& line)
{
    std::string comment;
    if (GetRestOfLine(line, comment))
        file->SetOpComment(comment);
}

void qvCimParserCmdPostName::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 2, qvCimCLParserException::INVALID_POST_NAME);
    // ReadMachineDefinition compares the operation number remembered with this name to the current
    // one, so the order of this line and the operation number line matters.
    file->SetPostName(words[1]);
}

void qvCimParserCmdHeaderAxisNames::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                              const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 2, qvCimCLParserException::INVALID_HEADER_AXIS_NAMES);
    file->SetHeaderAxisNames(words[1]);
}

void qvCimParserCmdInterpolationByThresholdAngle::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                                            const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 2, qvCimCLParserException::INVALID_INTERPOLATION_THRESHOLD);
    file->SetInterpolationThresholdAngle(
        misc::ToNumber<float>(words[1], "the interpolation threshold angle"));
}

void qvCimParserCmdUsePreviousOperationAxesAsReference::ParseLine(
    misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    // Called only for its check: the count of 1 is the keyword alone, and the split words are not
    // needed.
    SplitCommandWords(line, 1, qvCimCLParserException::INVALID_USE_PREVIOUS_AXES);
    file->UsePreviousAxesAsReference();
}
