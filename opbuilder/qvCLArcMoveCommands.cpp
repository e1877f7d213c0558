#include "opbuilder/qvCLArcMoveCommands.h"

#include <cmath>
#include <vector>

#include "foundation/opbuilder/qvArcSectionFit.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSlice.h"
#include "opbuilder/qvCLArcMoves.h"
#include "opbuilder/qvCLArcValues.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLMachineMoves.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/library/qvPostException.h"

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef misc::qvAutoPointer<cadcam::qvCNCMove> MovePointer;

// A relative arc has X, Y, Z, the fourth and the fifth axis.
const unsigned int kArcPositions = 5;
const uint32_t kTooManyAxes = 5091;
const char* const kValueStart = "-+0123456789.";
// Names of an arc line that are no machine axes.
const char* const kArcNames[] = {"R", "CX", "CY", "CZ", "NI", "NJ", "NK", "CW"};

qvCLFile& Checked(misc::qvAutoPointer<qvCLFile>& file)
{
    if (file.IsNull())
        misc::ThrowNullPointerAccess();
    return *file;
}

// The last move of the path, null when it has none.
MovePointer LastMove(const cadcam::qvToolPath& path)
{
    const cadcam::qvTPPassList& passes = path.GetContainers();
    for (auto pass = passes.rbegin(); pass != passes.rend(); ++pass)
    {
        const cadcam::qvTPSliceList& slices = (*pass)->GetContainers();
        for (auto slice = slices.rbegin(); slice != slices.rend(); ++slice)
        {
            const cadcam::qvTPSectionList& sections = (*slice)->GetContainers();
            for (auto section = sections.rbegin(); section != sections.rend(); ++section)
            {
                const cadcam::qvTPSectionFitList& fits = (*section)->GetContainers();
                for (auto fit = fits.rbegin(); fit != fits.rend(); ++fit)
                    if (!(*fit)->empty())
                        return (*fit)->back();
            }
        }
    }
    return MovePointer();
}

// The fit's moves with the line's tag each, so that every move of the path
// keeps one tag.
void AppendTaggedFit(const misc::qvAutoPointer<qvCLToolPath>& path, const cadcam::qvTPHelixFit& fit,
                     int block, const std::string& comment)
{
    AppendSectionFit(misc::qvAutoPointer<cadcam::qvToolPath>(path), fit);
    path->AddTags(fit.size(), block, comment);
}

bool IsArcName(const std::string& name)
{
    for (const char* arcName : kArcNames)
        if (name == arcName)
            return true;
    return false;
}

// The line as the relative-move reference reads it: the axis words only, so
// that an axis map learnt from it holds no arc value; the block word keeps
// it a line of at least two words.
std::string ReferenceLine(const std::string& line, int block)
{
    std::string arguments = line.substr(0, line.find('#'));
    const misc::qvStringTokenizer words = SplitCommandWords(arguments, true);
    std::string reference = words.GetSize() > 0 ? words[0] : std::string();
    for (unsigned i = 1; i < words.GetSize(); ++i)
    {
        const std::string& word = words[i];
        const std::string::size_type start = word.find_first_of(kValueStart);
        const std::string name = word.substr(0, start);
        if (start == std::string::npos || IsArcName(name) || name == "F" || name == "BLK" ||
            name == "RAPID" || name == "FEED")
            continue;
        reference += " " + word;
    }
    return reference + " BLK" + std::to_string(block);
}

// The tool axis of the machine for the rotary values of the move.
Point ToolAxisAt(qvCLFile& file, const post::qvPosted5axMove& move, double fourth, double fifth)
{
    post::qvPosted5axMove at = move;
    at.SetAngle(fourth, 0);
    at.SetAngle(fifth, 1);
    return ApplyMachineAxes(file, at, qvMachineAxisValues()).GetToolOrientation();
}

post::qvPosted5axMove Stored(const post::qvPostedMove& move, double fourth, double fifth)
{
    return post::qvPosted5axMove(move.GetMachinePosition(), move.GetPartPosition(),
                                 move.GetToolOrientation(), fourth, fifth, 0, move.GetFeedRate(),
                                 move.IsRapid(), post::qvPostedMove::CONTOUR);
}

// The posted moves of the creator in the collector's kind.
std::vector<post::qvPosted5axMove> PostedMoves(qvPostedTPCreator& creator)
{
    std::vector<post::qvPosted5axMove> moves;
    switch (creator.GetInstanceType())
    {
    case qvPostedTPCreator::INSTANCE_3AX:
    {
        const auto& list = dynamic_cast<qvPosted3axTPCreator&>(creator).GetPostedList();
        if (list.IsNull())
            misc::ThrowNullPointerAccess();
        for (const post::qvPosted3axMove& move : *list)
            moves.push_back(Stored(move, 0.0, 0.0));
        break;
    }
    case qvPostedTPCreator::INSTANCE_4AX:
    {
        const auto& list = dynamic_cast<qvPosted4axTPCreator&>(creator).GetPostedList();
        if (list.IsNull())
            misc::ThrowNullPointerAccess();
        for (const post::qvPosted4axMove& move : *list)
            moves.push_back(Stored(move, move.GetAngle(), 0.0));
        break;
    }
    case qvPostedTPCreator::INSTANCE_5AX:
    {
        const auto& list = dynamic_cast<qvPosted5axTPCreator&>(creator).GetPostedList();
        if (list.IsNull())
            misc::ThrowNullPointerAccess();
        for (const post::qvPosted5axMove& move : *list)
            moves.push_back(Stored(move, move.GetAngle(0), move.GetAngle(1)));
        break;
    }
    default:
        misc::ThrowNullPointerAccess();
    }
    return moves;
}

} // namespace

void qvCimParserCmd5AxArcMove::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                         const std::string& line)
{
    qvCLFile& f = Checked(file);
    // The file's kind first: in a file of machine moves the tool path is
    // always empty, and the kind is what is wrong.
    if (f.GetMoveMode() == qvCLFile::MOVE_MODE_MACHINE)
        throw qvCimCLParserException(qvCimCLParserException::MIXED_MOVES);
    const misc::qvAutoPointer<qvCLToolPath> path = f.GetToolPath();
    if (path.IsNull())
        misc::ThrowNullPointerAccess();
    const MovePointer previous = LastMove(*path);
    if (previous.IsNull())
        throw qvCimCLParserException(qvCimCLParserException::INVALID_5AX_ARC_MOVE);

    // The line is written in the frame of the CL text, the path holds its
    // moves through the tool-path transform: the arc is read in the text's
    // frame from the start taken back, and its end, axis and normal are
    // transformed as the line moves are.
    const qvArcLineValues parsed = ParseArcNamedValues(line);
    const Point start = f.ToolpathPoint(previous->GetPosition(), false, true);
    const Point end = ArcEndPosition(parsed.values, start);
    Point axis = f.ToolpathPoint(previous->GetOrientation(), true, true);
    const auto i = parsed.values.find("I");
    const auto j = parsed.values.find("J");
    const auto k = parsed.values.find("K");
    if (i != parsed.values.end() && j != parsed.values.end() && k != parsed.values.end())
        axis = Point(i->second, j->second, k->second);
    const Point normal = ArcNormal(parsed.values, axis);
    const double radius = ArcRadius(parsed, line, start, end);

    const cadcam::qvTPHelixFit fit =
        MakeArcMoveHelixFit(previous, file, f.ToolpathPoint(end, false),
                            f.ToolpathPoint(axis, true), parsed.feed, parsed.rapid ? 1 : 0,
                            // Of unit length again: the turn may scale.
                            ArcNormal(qvArcNamedValues(), f.ToolpathPoint(normal, true)), radius);
    f.EnterMoveMode(qvCLFile::MOVE_MODE_CL);
    AppendTaggedFit(path, fit, parsed.block, parsed.comment);
}

void qvCimParserCmdRelArcMove::ParseLine(misc::qvAutoPointer<qvCLFile>& file,
                                         const std::string& line)
{
    qvCLFile& f = Checked(file);
    f.EnterMoveMode(qvCLFile::MOVE_MODE_MACHINE);
    if (f.GetMoveCount() == 0)
        f.PrepareOperation();
    if (f.GetMachineDefinition().IsNull())
        misc::ThrowNullPointerAccess();
    // A 6-axis machine has no tool axis for two rotary values.
    if (f.GetMachineDefinition()->GetNumberOfAxes() == post::qvMachDef::AXES_6)
        throw qvCimCLParserException(qvCimCLParserException::INVALID_REL_ARC_MOVE);

    const qvArcLineValues parsed = ParseArcNamedValues(line);
    post::qvPosted5axMove start = *RelativeMoveReference(file, ReferenceLine(line, parsed.block));
    const misc::qvAutoPointer<qvCLMoveCollector> collector = f.GetCurrentCollector();
    if (collector.IsNull())
        misc::ThrowNullPointerAccess();

    const Point& tip = start.GetPartPosition();
    double values[kArcPositions] = {tip.x, tip.y, tip.z, start.GetAngle(0), start.GetAngle(1)};
    for (const auto& entry : collector->GetAxisMap())
    {
        const auto given = parsed.values.find(entry.first);
        if (given == parsed.values.end())
            continue;
        if (entry.second >= kArcPositions)
            throw post::qvPostException(kTooManyAxes);
        values[entry.second] = given->second;
    }
    const Point startTip = tip;
    const Point endTip(values[0], values[1], values[2]);
    const Point startAxis = ToolAxisAt(f, start, start.GetAngle(0), start.GetAngle(1));
    const Point endAxis = ToolAxisAt(f, start, values[3], values[4]);
    const Point normal = ArcNormal(parsed.values, endAxis);
    const double radius = ArcRadius(parsed, line, startTip, endTip);

    const Point none(0.0, 0.0, 0.0);
    const MovePointer previous(new cadcam::qv5axMove(startTip, startAxis, none, none, 0, false,
                                                     start.GetFeedRate(), start.IsRapid(), 0, 0.0));
    const misc::qvAutoPointer<qvCLToolPath> arcPath(
        new qvCLToolPath(static_cast<measures::qvUnitsFactory::Units>(f.GetUnits())));
    AppendSectionFit(misc::qvAutoPointer<cadcam::qvToolPath>(arcPath),
                     MakeArcMoveHelixFit(previous, file, endTip, endAxis, parsed.feed,
                                         parsed.rapid ? 1 : 0, normal, radius));

    const misc::qvAutoPointer<qvPostedTPCreator> creator =
        f.MakeCreator(misc::qvAutoPointer<double>(new double(start.GetAngle(0))));
    if (creator.IsNull())
        misc::ThrowNullPointerAccess();
    creator->PostRun(*arcPath, true, true);
    const std::vector<post::qvPosted5axMove> posted = PostedMoves(*creator);

    // The start's machine axes, for the time of the first stored move.
    if (collector->GetMoves().empty())
    {
        const post::qvPosted5axMove reference = start;
        RelativeMoveToMachineAxes(f, start, reference);
    }
    for (size_t n = 1; n < posted.size(); ++n)
    {
        post::qvPosted5axMove move = posted[n];
        // The posting's part position is on the table; the collector keeps
        // tips in part coordinates, which the relative moves start from.
        const post::qvPosted5axMove pose = ApplyMachineAxes(f, move, qvMachineAxisValues());
        move.SetPartPosition(pose.GetPartPosition());
        move.SetToolOrientation(pose.GetToolOrientation());
        const post::qvPosted5axMove& before =
            collector->GetMoves().empty() ? start : collector->GetMoves().back();
        move.SetTime(MachineMoveTime(f, *collector, before, move));
        collector->Store(move, parsed.block, parsed.comment);
        f.CountMove();
    }
    if (collector->GetMoves().empty())
        return;
    const post::qvPosted5axMove& last = collector->GetMoves().back();
    collector->SetLastMove(
        misc::qvAutoPointer<post::qvPosted5axMove>(new post::qvPosted5axMove(last)));
    if (!(std::fabs(last.GetAngle(0) - values[3]) <= kArcEndAngleTolerance) ||
        !(std::fabs(last.GetAngle(1) - values[4]) <= kArcEndAngleTolerance))
        throw qvCimCLParserException(qvCimCLParserException::UNEXPECTED_ARC_END_AXES);
}
