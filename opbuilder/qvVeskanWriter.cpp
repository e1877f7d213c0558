/*
 * Turns one operation into simulation text. A constructor does the whole job through Write, and
 * the object keeps no state. Write first compares the axis count and runs CheckMoves and
 * CheckTexts, then builds the axis, mounting, tool, comment and transform lines in a string of
 * their own, and only after that touches the stream. The moves follow in large blocks, each line
 * holding the label and the fields that differ from those last written, so the lines make sense
 * only when read in order. WriteProfilePairs stands apart and puts a profile's points on one line.
 */
#include "opbuilder/qvVeskanWriter.h"

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "opbuilder/qvFixedPointText.h"
#include "opbuilder/qvVeskanToolPrinter.h"
#include "opbuilder/qvVeskanWriterException.h"

#include <cmath>
#include <sstream>

namespace
{

// Changes of an axis up to this (the float nearest to 9e-6) are not written.
const float kAxisChangeThreshold = 9e-6f;

// One step of the fifth decimal, 1e-5, lies just above kAxisChangeThreshold, so these decimals and
// the threshold have to change together.
const int kAxisDecimals = 5;
const int kFeedDecimals = 5;
const int kSpeedDecimals = 5;
const int kTimeDecimals = 6;

// Move kinds 1 to 7 and their tokens; the reader maps them back the same way.
const char* const kKindTokens[] = {nullptr, " APR", " ERY", " CNCA",
                                   " CCA",  " EXT", " RET", " CNT"};
// The highest index of kKindTokens. A new token needs this raised as well, or its kind is passed
// over without a word.
const int kLastKind = 7;

// A line written beyond the buffer's size does not make the buffer grow.
const size_t kLineReserve = size_t(1) << 16;

void CheckLabel(const std::string& label)
{
    // The reader ends a label at '#' and a line at its end.
    if (label.find_first_of("#\r\n") != std::string::npos)
        throw misc::qvException(0, "Invalid move label: " + label, nullptr);
}

// A line break would end the line early and make the rest a line of its own,
// a move or a tool of the reader's.
void CheckLineText(const std::string& text, const std::string& what)
{
    // A '#' is allowed here, unlike in a move label, because these texts are not closed by one.
    if (text.find_first_of("\r\n") != std::string::npos)
        throw misc::qvException(0, "Invalid " + what + ": " + text, nullptr);
}

// Covers the texts that go out as they are, apart from the move labels, which CheckMoves has seen
// by then. A null mountings means there are none to check.
void CheckTexts(const std::string& axisNameText, const std::vector<std::string>& axisNames,
                const std::vector<cadcam::qvEnrichedTool>& tools,
                const qvVeskanWriter::MountingList* mountings,
                const qvVeskanWriter::TransformList& transforms, const std::string& comment)
{
    CheckLineText(axisNameText, "axis name text");
    // Each axis name is repeated in the move lines in front of its values, so a break in one would
    // split those lines too.
    for (const std::string& name : axisNames)
        CheckLineText(name, "axis name");
    if (mountings != nullptr)
        for (const auto& mounting : *mountings)
        {
            CheckLineText(mounting.first, "mounting");
            CheckLineText(mounting.second, "mounting");
        }
    for (const cadcam::qvEnrichedTool& tool : tools)
    {
        CheckLineText(tool.GetName(), "tool name");
        CheckLineText(tool.GetComment(), "tool comment");
    }
    CheckLineText(comment, "operation comment");
    // Only the name can hold a break; the matrix is formatted from numbers.
    for (const auto& transform : transforms)
        CheckLineText(transform.first, "transform name");
}

} // namespace

qvVeskanWriter::qvVeskanWriter(const std::string& axisNameText,
                               const std::vector<std::string>& axisNames,
                               const std::vector<cadcam::qvEnrichedTool>& tools,
                               const MountingList& mountings,
                               const cadcam::qvEnrichedPostedTP& moves,
                               const TransformList& transforms, const std::string& comment,
                               const long& number, misc::qvOFStream& out)
{
    Write(axisNameText, axisNames, tools, &mountings, moves, transforms, comment, number, out);
}

qvVeskanWriter::qvVeskanWriter(const std::string& axisNameText,
                               const std::vector<std::string>& axisNames,
                               const std::vector<cadcam::qvEnrichedTool>& tools,
                               const cadcam::qvEnrichedPostedTP& moves,
                               const TransformList& transforms, const std::string& comment,
                               const long& number, misc::qvOFStream& out)
{
    Write(axisNameText, axisNames, tools, nullptr, moves, transforms, comment, number, out);
}

void qvVeskanWriter::Write(const std::string& axisNameText,
                           const std::vector<std::string>& axisNames,
                           const std::vector<cadcam::qvEnrichedTool>& tools,
                           const MountingList* mountings, const cadcam::qvEnrichedPostedTP& moves,
                           const TransformList& transforms, const std::string& comment,
                           const long& number, std::ostream& out)
{
    // An empty tool path has no first move to ask and passes with whatever axis names it has. The
    // move loop reads axisNames.size() values from every move through a raw pointer, so all moves
    // must have the first one's axis count.
    if (!moves.IsEmpty() && axisNames.size() != moves.GetFirstMove().GetAxisCount())
        throw qvVeskanWriterException(qvVeskanWriterException::INVALID_NUMBER_OF_AXES, nullptr);
    CheckMoves(moves);
    CheckTexts(axisNameText, axisNames, tools, mountings, transforms, comment);

    // The lines before the moves are made in full first: a tool that cannot
    // be written then leaves nothing behind.
    std::ostringstream head;
    // Gives the string the precision and flags of the target stream, so that a number sent with
    // <<, such as the profile tolerance, looks as if it had been written there directly.
    head.copyfmt(out);
    head << "#AXISNAME" << ' ' << '"' << ' ' << axisNameText << ' ' << '"' << '\n';
    // Null comes from the constructor without mountings; an empty list gives the same text.
    if (mountings != nullptr)
        for (const auto& mounting : *mountings)
            head << "#MOUNTING " << mounting.first << ' ' << mounting.second << '\n';
    PrintTools(head, tools, number);
    head << "#OPCOMMENT " << comment << '\n';
    PrintNamedTransformationsVector(head, transforms);

    const std::string text = head.str();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Moves go straight to the stream, block by block, and could not be taken back. That is why
    // their checks ran before anything else.
    PrintEnrichedPostedTPMoves(out, moves, axisNames);
    out.flush();
}

void qvVeskanWriter::CheckValue(double value, std::string name)
{
    if (std::isnan(value))
        throw misc::qvException(0, name + " has NaN value.", nullptr);
    if (std::isinf(value))
        throw misc::qvException(
            0,
            name + (value > 0 ? " has positive infinite value." : " has negative infinite value."),
            nullptr);
}

// Once this has passed, feed, speed and time are finite, and the move loop can compare them with a
// plain !=. A NaN would differ from itself and be written on every line.
void qvVeskanWriter::CheckMoves(const cadcam::qvEnrichedPostedTP& moves)
{
    for (const cadcam::qvEnrichedPostedMove& move : moves)
    {
        // The names are built only for a value that fails.
        if (!std::isfinite(move.GetFeedRate()))
            CheckValue(move.GetFeedRate(), "Feedrate");
        if (!std::isfinite(move.GetSpindleSpeed()))
            CheckValue(move.GetSpindleSpeed(), "Spindle speed");
        if (!std::isfinite(move.GetTime()))
            CheckValue(move.GetTime(), "Time");
        CheckLabel(move.GetName());
    }
}

void qvVeskanWriter::PrintTools(std::ostream& out, const std::vector<cadcam::qvEnrichedTool>& tools,
                                const long& number)
{
    for (const cadcam::qvEnrichedTool& tool : tools)
    {
        // Without a tool object there is nothing to visit, so fixed zeros fill the geometry
        // fields. Name "T1", tolerance 0.01, tool number 3 and number 11 give "#TOOLCHANGE T1 0
        // 0.01 0. 0. 0. 0. 0. 0." and "#TOOLPARAMS 0 0. 3 11 0" in default formatting.
        if (tool.GetTool().IsNull())
        {
            // A tool entry of texts only: the reader's type 0.
            out << "#TOOLCHANGE" << ' ' << tool.GetName() << ' ' << 0 << ' '
                << tool.GetProfileTolerance();
            for (int i = 0; i < 6; ++i)
                out << ' ' << "0.";
            out << '\n';
            out << "#TOOLPARAMS" << ' ' << 0 << ' ' << "0." << ' ' << tool.GetNumber() << ' '
                << number << ' ' << "0" << '\n';
            out << "#TOOLCOMMENT" << ' ' << tool.GetComment() << '\n';
            continue;
        }
        // A printer carries the name, comment and numbers of one tool, so each tool gets its own.
        // The visitor call then picks the printing by the tool's concrete type.
        qvVeskanToolPrinter printer(out, tool.GetProfileTolerance(), tool.GetName(),
                                    tool.GetComment(), tool.GetNumber(), number);
        tool.GetTool()->AcceptVisitor(static_cast<cadcam::qvToolVisitor&>(printer));
    }
}

void qvVeskanWriter::PrintNamedTransformationsVector(std::ostream& out,
                                                     const TransformList& transforms)
{
    for (const auto& transform : transforms)
    {
        out << "#TRANSFORM " << transform.first << ' ' << '(';
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
            {
                // The sixteen numbers go out row by row with a comma before each but the first. A
                // shift along x, held in (0, 3), is therefore the fourth number.
                if (i != 0 || j != 0)
                    out << ',';
                out << misc::DoubleToString(transform.second(i, j), 0);
            }
        out << ')' << '\n';
    }
}

void qvVeskanWriter::PrintEnrichedPostedTPMoves(std::ostream& out,
                                                const cadcam::qvEnrichedPostedTP& moves,
                                                const std::vector<std::string>& axisNames)
{
    if (moves.IsEmpty())
        return;

    const size_t axisCount = axisNames.size();
    std::vector<std::string> prefixes;
    prefixes.reserve(axisCount);
    for (const std::string& name : axisNames)
        prefixes.push_back(name + "=");
    // The starting values here and below are never compared for the first move, since the first
    // flag writes its fields regardless. An operation thus never relies on what an earlier one
    // left in the stream.
    std::vector<float> lastValues(axisCount, 0.0f);
    bool lastRapid = false;
    bool lastSecondFlag = false;
    float lastFeed = 0.0f;
    float lastSpeed = 0.0f;
    float lastTime = 0.0f;
    // Zero has no token, so the first kind from 1 to 7 is written even when it comes some moves
    // after the start.
    int lastKind = 0;
    bool first = true;

    std::string buffer;
    buffer.reserve(kMoveBufferSize + kLineReserve);
    for (const cadcam::qvEnrichedPostedMove& move : moves)
    {
        // Remembered so that a full buffer can be cut between two lines and not inside one.
        const size_t lineStart = buffer.size();
        buffer.append("#M ", 3);
        const float* values = move.GetAxisValues().GetData();
        for (size_t i = 0; i < axisCount; ++i)
        {
            const float value = values[i];
            // The difference in float: small steps add up until they show.
            const float change = value - lastValues[i];
            // NaN compares false: a value that becomes or stops being NaN is
            // a change, or the axis would never be written again.
            if (first || std::fabs(change) > kAxisChangeThreshold ||
                std::isnan(value) != std::isnan(lastValues[i]))
            {
                buffer += prefixes[i];
                AppendFixedPoint(buffer, value, kAxisDecimals);
                buffer += ' ';
                // Set only when the value is written, so the next change is measured from the text
                // and not from the previous move. After 0, the values 4e-6 and 8e-6 are skipped
                // and 1.2e-5 is written.
                lastValues[i] = value;
            }
        }
        // The label is written on every line, changed or not; an empty one leaves "##".
        buffer.append(" #", 2);
        buffer += move.GetName();
        buffer += '#';

        if (first || move.GetRapid() != lastRapid)
        {
            buffer.append(move.GetRapid() ? "AG0" : "AG1", 3);
            lastRapid = move.GetRapid();
        }
        // Feed, speed and time have no threshold: the smallest difference writes them again, even
        // if the decimals come out the same.
        if (first || move.GetFeedRate() != lastFeed)
        {
            buffer.append(" AF=", 4);
            AppendFixedPoint(buffer, move.GetFeedRate(), kFeedDecimals);
            lastFeed = move.GetFeedRate();
        }
        if (first || move.GetSpindleSpeed() != lastSpeed)
        {
            buffer.append(" AS=", 4);
            AppendFixedPoint(buffer, move.GetSpindleSpeed(), kSpeedDecimals);
            lastSpeed = move.GetSpindleSpeed();
        }
        if (first || move.GetTime() != lastTime)
        {
            buffer.append(" AT=", 4);
            AppendFixedPoint(buffer, move.GetTime(), kTimeDecimals);
            lastTime = move.GetTime();
        }
        if (first || move.GetSecondFlag() != lastSecondFlag)
        {
            buffer.append(move.GetSecondFlag() ? " APH1" : " APH0", 5);
            lastSecondFlag = move.GetSecondFlag();
        }
        const int kind = move.GetKind();
        // A kind outside the table writes nothing and leaves lastKind alone. Kinds 2, 0, 2, 3 give
        // " ERY", nothing, nothing, " CNCA".
        if (kind >= 1 && kind <= kLastKind && (first || kind != lastKind))
        {
            buffer += kKindTokens[kind];
            lastKind = kind;
        }
        buffer += '\n';
        first = false;

        // Full: the lines before this one go out, this one starts the next block.
        if (buffer.size() > kMoveBufferSize && lineStart > 0)
        {
            // With 1048500 bytes collected, a line of 100 passes the limit of 1048576: the 1048500
            // go out and the 100 move to the front. A single line above the limit has lineStart 0
            // and waits for the next one.
            out.write(buffer.data(), static_cast<std::streamsize>(lineStart));
            buffer.erase(0, lineStart);
        }
    }
    // At least the last move's line is still in the buffer here, as the loop writes only what
    // stands before the current line.
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

// With doubleX the point (5, 20) goes out as x 10 and y 20. A profile without points leaves the
// prefix alone on its line.
void WriteProfilePairs(std::ostream& out, const cadcam::qv2dPolyLine<double>& profile,
                       const std::string& prefix, bool doubleX)
{
    out << prefix;
    for (const auto& point : profile.GetPoints())
        out << ' ' << misc::DoubleToString(doubleX ? 2.0 * point->GetX() : point->GetX(), 0) << ' '
            << misc::DoubleToString(point->GetY(), 0);
    out << '\n';
}
