/*
 * Handles the lines that open a tool record and fill in its identity, tolerance and length
 * compensation. An id or name line asks the file for the next record and writes into it; the other
 * lines write into the record that is current. The length compensation line also completes the
 * record when it has no tool yet, so lines that shape the tool have to come before it. Two contour
 * errors from that step are reworded with the operation number and tool id.
 */
#include "opbuilder/qvCLToolIdentityCommands.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvcadcamException.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLToolRecord.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"

namespace
{

// The id or name of a tool line that gives none.
const char* const kNoIdentity = "0";

// The id or name of "QV_TOOL_ID" and "QV_TOOL_NAME": word 1, or "0" for the
// keyword alone.
std::string IdentityOf(const std::string& line, int32_t error)
{
    const misc::qvStringTokenizer words = SplitCommandWords(line, true);
    // Two words are the most allowed, keyword and value; a third throws the caller's code.
    if (words.GetSize() > 2)
        throw qvCimCLParserException(error);
    return words.GetSize() == 2 ? words[1] : std::string(kNoIdentity);
}

} // namespace

void qvCimParserCmdToolId::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    // The line is checked first, so a wrong one opens no record. The id is set after opening, or
    // it would land in the record that was current before.
    const std::string id = IdentityOf(line, qvCimCLParserException::INVALID_TOOL_ID);
    file->OpenNextToolRecord();
    file->GetCurrentToolRecord().SetToolId(id);
}

void qvCimParserCmdToolName::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const std::string name = IdentityOf(line, qvCimCLParserException::INVALID_TOOL_NAME);
    file->OpenNextToolRecord();
    file->GetCurrentToolRecord().SetToolName(name);
}

void qvCimParserCmdToolNr::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 2, qvCimCLParserException::INVALID_TOOL_NUMBER);
    // The record keeps the 32 bits that the file format's long has.
    file->GetCurrentToolRecord().SetToolNumber(misc::ToNumber<int>(words[1], "the tool number"));
}

void qvCimParserCmdToolComment::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                          const std::string& line)
{
    // No word count applies to a comment. When the line has nothing to give, the record's comment
    // stays as it was.
    std::string comment;
    if (GetRestOfLine(line, comment))
        file->GetCurrentToolRecord().SetToolComment(comment);
}

void qvCimParserCmdToolTol::ParseLine(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 2, qvCimCLParserException::INVALID_TOOL_TOLERANCE);
    const double tolerance = misc::ToNumber<double>(words[1], "the profile chordal tolerance");
    file->GetCurrentToolRecord().SetProfileChordalTolerance(tolerance);
}

void qvCimParserCmdToolLengthComp::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                             const std::string& line)
{
    const misc::qvStringTokenizer words =
        SplitCommandWords(line, 2, qvCimCLParserException::INVALID_TOOL_LENGTH_COMPENSATION);
    const double length = misc::ToNumber<double>(words[1], "the tool length compensation");
    qvCLToolRecord& record = file->GetCurrentToolRecord();
    // Set before the check for a tool, so a record that already has one still gets the length and
    // only skips completion.
    record.SetLengthCompensation(length);
    if (!record.GetTool().IsNull())
        return;
    try
    {
        record.Complete();
    }
    catch (const qvcadcamException& e)
    {
        // Just the two self-intersection codes are reworded. For others the bare throw passes on
        // the same exception with its type and code.
        const int32_t code = static_cast<int32_t>(e.GetErrorCode());
        if (code != qvcadcamException::CUTTING_CONTOUR_SELF_INTERSECTS &&
            code != qvcadcamException::NONCUTTING_CONTOUR_SELF_INTERSECTS)
            throw;
        throw ContourFailure(file->GetOpNumber(), record.GetToolId(), code);
    }
}

misc::qvException
qvCimParserCmdToolLengthComp::ContourFailure(long opNumber, const std::string& toolId, int32_t code)
{
    // The caller lets only two codes through, so any other than the cutting one means the
    // noncutting contour.
    const char* const part = code == qvcadcamException::CUTTING_CONTOUR_SELF_INTERSECTS
                                 ? "(CUTTINGPART)"
                                 : "(NONCUTTINGPART)";
    // For operation 12 and tool id T5 the text reads "(Nr:12). Tool Nr: T5", so it shows the id
    // and not the number set by SetToolNumber. The caught code survives only as the part name.
    const std::string text =
        std::string("Error occured in program. Error setting Operation (Nr:") +
        misc::LongToString(opNumber) + "). Tool Nr: " + toolId +
        ". Could not connect passed contours " + part +
        " - If the contour is not closed, and if first Y value it is not equal to 0 and the last "
        "Y value it is not equal to 0, than the contour should not intersect itself.";
    return misc::qvException(0, text, nullptr);
}
