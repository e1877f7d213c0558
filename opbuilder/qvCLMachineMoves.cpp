/*
 * Converts moves between a tool tip with rotary angles and machine axis values, in both
 * directions, for machines of 3, 4 or 5 axes. For a relative move the steps are to find the start
 * move, give each axis name its place, convert, and work out the time. What a conversion needs
 * from the file is gathered anew for each call, so it follows the file's current state. The
 * collector's axis map ties names to value places, and a name that is not in it has no effect when
 * machine values are turned into a tip.
 */
#include "opbuilder/qvCLMachineMoves.h"

#include <cctype>
#include <cstddef>

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLMoveCollector.h"
#include "opbuilder/qvCLNumberHelpers.h"
#include "opbuilder/qvCimCLParserException.h"
#include "opbuilder/qvCimParserWords.h"
#include "opbuilder/qvMachDefOrientation.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvMoveTimes.h"
#include "post/library/qvPostException.h"

namespace
{

using Point = post::qvPostedPoint;
using Matrix = cadcam::qvMatrix<double, 4, 4>;

const char* const kSixAxes = "Machine moves are not supported on 6-axis machines.";
const char* const kInvalidNameCount = "Invalid number of axis names for given move";
const char* const kMachinePartKeyword = "QV_MACHMOVE";
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
// A relative move has X, Y, Z, the fourth and the fifth axis.
const unsigned int kRelativePositions = 5;
// Thrown when a relative move has nothing left but the command word.
const uint32_t kRelativeMoveUnknown = 5049;
// Thrown for a sixth place, and for a name that the axis map lacks once the collector has moves.
const uint32_t kTooManyAxes = 5091;

[[noreturn]] void ThrowSixAxes()
{
    throw misc::qvException(0, kSixAxes, nullptr);
}

// 3, 4 or 5 machine axes.
size_t MachineAxisCount(const post::qvMachDef& machine)
{
    switch (machine.GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        return 3;
    case post::qvMachDef::AXES_4:
        return 4;
    case post::qvMachDef::AXES_5:
        return 5;
    case post::qvMachDef::AXES_6:
        ThrowSixAxes();
    }
    misc::ThrowNullPointerAccess();
}

// What the kinematics of one move need from the file.
struct Kinematics
{
    misc::qvAutoPointer<post::qvMachDef> machine;
    Point origin;
    double length;
    size_t axes;
    // Even when this is set, each angle still has to be compared with 1e308, as one may be locked
    // without the other.
    bool locked;
    double lockedFirst;
    double lockedSecond;
    // The turn of the machine's work-piece transform: the part frame of the
    // moves onto the table, as posting turns tool paths. Its shift is in the
    // origin.
    bool turned;
    Matrix toTable;
    Matrix toPart;
};

// The work-piece transform without its translation.
bool WorkpieceTurn(const post::qvMachDef& machine, Matrix& turn)
{
    // The matrix is usable on either return: false leaves the identity in it, which MakeKinematics
    // relies on. The compare below has no tolerance, so even a tiny turn counts.
    const post::qvMachDef::MatrixPointer& workpiece = machine.GetWorkpieceTransform();
    turn.SetIdentity();
    if (workpiece.IsNull())
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            turn(i, j) = (*workpiece)(i, j);
    return !turn.IsIdentity(0.0);
}

Kinematics MakeKinematics(qvCLFile& file)
{
    Kinematics k;
    k.machine = file.GetKinematicMachine();
    k.axes = MachineAxisCount(*k.machine);
    k.origin = file.GetKinematicOrigin();
    k.length = file.GetToolLengthCompensation();
    // Preset to the value that ApplyLocks reads as not locked, so an angle that the call leaves
    // alone stays free.
    k.lockedFirst = 1e308;
    k.lockedSecond = 1e308;
    k.locked = GetLockedRotaryAngles(k.machine, k.lockedFirst, k.lockedSecond);
    k.turned = WorkpieceTurn(*k.machine, k.toTable);
    k.toPart = k.turned ? mathdef::Invert4x4(k.toTable) : k.toTable;
    return k;
}

// Points and directions turn alike: the turn has no shift.
Point Turned(const Matrix& turn, Point p)
{
    cadcam::Transform(p, turn);
    return p;
}

// Locked values replace the given ones; 1e308 means not locked.
void ApplyLocks(const Kinematics& k, double& first, double& second)
{
    if (!k.locked)
        return;
    if (k.lockedFirst != 1e308)
        first = k.lockedFirst;
    if (k.lockedSecond != 1e308)
        second = k.lockedSecond;
}

Matrix TurningTransformation(const Kinematics& k)
{
    Matrix turning;
    // Built with both angles at 0, whatever the angles of the move, so that a conversion and its
    // way back use the same turn.
    CreateSpindleAlignment(turning, k.machine, 0.0, 0.0);
    return turning;
}

Point Normalized(const Point& p)
{
    // The length of p must not be 0.
    return p * (1.0 / p.Length());
}

// Tip and orientation of machine values (X, Y, Z, rotary...).
void ForwardKinematics(const Kinematics& k, const std::vector<double>& values, Point& tip,
                       Point& orientation)
{
    // The result is in the table frame; turning it back is left to the caller. The vector needs an
    // entry for each axis of the machine.
    const Point machine(values[0], values[1], values[2]);
    switch (k.axes)
    {
    case 3:
    {
        const post::qv3axMachDef& d = static_cast<const post::qv3axMachDef&>(*k.machine);
        // The inverse of the 3-axis machine position: that map only shifts.
        Point world = machine;
        if (!d.AreAxesIdentity())
            cadcam::Transform(world, mathdef::Invert4x4(*d.GetInverseAxesMatrix()));
        const Point spindle = Normalized(d.GetSpindleDirection());
        // With spindle 0, 0, 1, length 100, origin and offset 0 and no axes matrix to undo,
        // machine Z 150 gives tip Z 50.
        tip = world - k.origin - spindle * k.length - post::GetMachineTranslationOffset(d);
        orientation = spindle;
        break;
    }
    case 4:
    {
        const post::qv4axMachDef& d = static_cast<const post::qv4axMachDef&>(*k.machine);
        const post::qv4axMovePoster poster(d, post::qvLTXParam(d.GetUnits()), k.origin, k.length);
        // The angle goes to the point function as it is and to the orientation function in
        // radians; the 5-axis case does the same with its two angles.
        tip = post::Compute4axPartPoint(d, k.origin, k.length, machine, values[3]);
        orientation = post::Compute4axToolOrientation(poster, values[3] * kDegreesToRadians);
        break;
    }
    default:
    {
        const post::qv5axMachDef& d = static_cast<const post::qv5axMachDef&>(*k.machine);
        tip = post::Compute5axPartPoint(d, k.origin, k.length, machine, values[3], values[4]);
        orientation = post::Compute5axToolOrientation(d, values[3] * kDegreesToRadians,
                                                      values[4] * kDegreesToRadians);
        break;
    }
    }
}

// The name of each relative-move position of the axis map; empty when none.
std::vector<const std::string*> NamesByPosition(const qvCLMoveCollector::AxisMap& axisMap,
                                                size_t count)
{
    // The pointers refer to the keys of the given map, so the map must outlive the result. Entries
    // at or past count are left out.
    std::vector<const std::string*> names(count, nullptr);
    for (const auto& entry : axisMap)
        if (entry.second < count)
            names[entry.second] = &entry.first;
    return names;
}

std::vector<double> ValuesOf(const post::qvPosted5axMove& move, size_t count)
{
    const Point& m = move.GetMachinePosition();
    std::vector<double> values = {m.x, m.y, m.z, move.GetAngle(0), move.GetAngle(1)};
    // Cuts the row to the machine's axes: with 4 the first angle stays, with 3 neither does.
    values.resize(count);
    return values;
}

template <class Kind> void CopyBase(const post::qvPosted5axMove& from, Kind& to)
{
    // These fields are not passed to the constructors in To3axMove and To4axMove, so a converted
    // move would lose them without this step.
    to.SetAuxiliaryValue(from.GetAuxiliaryValue());
    to.SetTime(from.GetTime());
    if (from.HasArcMove())
        to.SetArcMove(from.GetArcMove());
    if (from.HasNoInput())
        to.SetHasInput(false);
}

} // namespace

cadcam::qvEnrichedPostedMove EnrichedMoveFromValues(const post::qvPostedMove& move,
                                                    const std::vector<double>& values,
                                                    const std::string& label)
{
    cadcam::qvEnrichedPostedMove enriched(static_cast<uint32_t>(values.size()));
    FillEnrichedMove(enriched, move, values.data(), values.size(), label);
    return enriched;
}

void FillEnrichedMove(cadcam::qvEnrichedPostedMove& enriched, const post::qvPostedMove& move,
                      const double* values, size_t count, const std::string& label)
{
    // The record must already have room for count values, as only single places are set here. Each
    // value is narrowed from double to float.
    for (size_t i = 0; i < count; ++i)
        enriched.SetAxisValue(i, static_cast<float>(values[i]));
    enriched.SetOptionalString(label);
    enriched.SetRapid(move.IsRapid());
    enriched.SetFeedRate(static_cast<float>(move.GetFeedRate()));
    // The spindle speed travels in the auxiliary value of the posted move.
    enriched.SetSpindleSpeed(move.GetAuxiliaryValue());
    enriched.SetTime(static_cast<float>(move.GetTime()));
    enriched.SetKind(PostedMoveTypeNumber(static_cast<unsigned int>(move.GetType())));
}

cadcam::qvEnrichedPostedMove MachineEnrichedMove(qvCLFile& file, const post::qvPosted5axMove& move,
                                                 const std::string& label)
{
    return EnrichedMoveFromValues(
        move, ValuesOf(move, MachineAxisCount(*file.GetKinematicMachine())), label);
}

post::qvPosted3axMove To3axMove(const post::qvPosted5axMove& move)
{
    // A move without input is not asked for its input fields; blank points, 0 and false stand in
    // for them.
    const bool input = !move.HasNoInput();
    post::qvPosted3axMove result(
        move.GetMachinePosition(), move.GetPartPosition(), move.GetToolOrientation(),
        move.GetFeedRate(), move.IsRapid(), move.GetType(), input ? move.GetExtraPoint() : Point(),
        input ? move.GetExtraVector() : Point(), input ? move.GetExtraValue() : 0,
        input && move.HasExtraData(), input ? move.GetInputMoveIndex() : 0,
        input && move.IsInputInserted());
    CopyBase(move, result);
    return result;
}

post::qvPosted4axMove To4axMove(const post::qvPosted5axMove& move)
{
    const bool input = !move.HasNoInput();
    post::qvPosted4axMove result(
        move.GetMachinePosition(), move.GetPartPosition(), move.GetToolOrientation(),
        move.GetAngle(0), move.GetFeedRate(), move.IsRapid(), move.GetType(),
        input ? move.GetExtraPoint() : Point(), input ? move.GetExtraVector() : Point(),
        input ? move.GetExtraValue() : 0, input && move.HasExtraData(),
        input ? move.GetInputMoveIndex() : 0, input && move.IsInputInserted());
    CopyBase(move, result);
    return result;
}

post::qvPosted5axMove ApplyMachineAxes(qvCLFile& file, const post::qvPosted5axMove& start,
                                       const qvMachineAxisValues& values)
{
    const Kinematics k = MakeKinematics(file);
    // The machine values of start stand for axes that are not given. With start 10, 20, 30, 0, 90
    // and the map X 0, Y 1, Z 2, A 3, C 4, a given C of 45 leads to 10, 20, 30, 0, 45. A given
    // name that is missing from the map is passed over.
    std::vector<double> axes = ValuesOf(start, k.axes);
    const std::vector<const std::string*> names =
        NamesByPosition(file.GetCurrentCollector()->GetAxisMap(), k.axes);
    for (size_t i = 0; i < k.axes; ++i)
        if (names[i] != nullptr)
        {
            const auto given = values.find(*names[i]);
            if (given != values.end())
                axes[i] = given->second;
        }
    // Filled up to five values so that both rotary places exist on machines with fewer axes. The
    // locks come after the given values and so win over them.
    axes.resize(kRelativePositions, 0.0);
    ApplyLocks(k, axes[3], axes[4]);

    Point tip, orientation;
    ForwardKinematics(k, axes, tip, orientation);
    // The turns come off in the reverse of the order in which RelativeMoveToMachineAxes puts them
    // on: the work-piece turn first, then the spindle turn.
    if (k.turned)
    {
        tip = Turned(k.toPart, tip);
        orientation = Turned(k.toPart, orientation);
    }
    if (k.locked && file.IsCurrentToolLathe())
    {
        // The relative move turned the tip onto the machine: undo that turn.
        cadcam::Transform(tip, mathdef::Invert4x4(TurningTransformation(k)));
    }
    // Feed and rapid are not known here and are returned as 0 and false; a caller that needs them
    // sets them afterwards.
    return post::qvPosted5axMove(Point(axes[0], axes[1], axes[2]), tip, orientation, axes[3],
                                 axes[4], 0, 0.0, false, post::qvPostedMove::CONTOUR);
}

post::qvPosted5axMove MachineMoveToPostedMove(qvCLFile& file, const post::qvPosted5axMove& start,
                                              const cadcam::qvEnrichedPostedMove& record,
                                              const std::vector<std::string>& names)
{
    // Name i belongs to value i, so with another count the values could not be matched to their
    // axes.
    if (names.size() != record.GetAxisCount())
        throw misc::qvException(0, kInvalidNameCount, nullptr);
    qvMachineAxisValues values;
    for (size_t i = 0; i < names.size(); ++i)
        values[names[i]] = record.GetAxisValue(i);
    return ApplyMachineAxes(file, start, values);
}

void RelativeMoveToMachineAxes(qvCLFile& file, post::qvPosted5axMove& move,
                               const post::qvPosted5axMove& start)
{
    const Kinematics k = MakeKinematics(file);
    double first = move.GetAngle(0);
    double second = move.GetAngle(1);
    // The locks must be applied before the position is computed from the angles. The locked angles
    // are also written back to the move at the end.
    ApplyLocks(k, first, second);
    // A copy: the turns below serve the machine position only, and the move keeps its tip in part
    // coordinates.
    Point tip = move.GetPartPosition();
    // With locked rotary axes Y is not taken from the tip: it goes into the turns and the
    // kinematics as 0, and the machine Y is then replaced by that of start.
    if (k.locked)
        tip.y = 0.0;
    if (file.IsCurrentToolLathe())
        cadcam::Transform(tip, TurningTransformation(k));
    if (k.turned)
        tip = Turned(k.toTable, tip);

    Point machine;
    switch (k.axes)
    {
    case 3:
    {
        const post::qv3axMachDef& d = static_cast<const post::qv3axMachDef&>(*k.machine);
        const post::qv3axMovePoster poster(d, post::qvLTXParam(d.GetUnits()), k.origin, k.length);
        machine = post::Compute3axMachinePosition(poster, k.origin, k.length, tip);
        break;
    }
    case 4:
    {
        const post::qv4axMachDef& d = static_cast<const post::qv4axMachDef&>(*k.machine);
        const post::qv4axMovePoster poster(d, post::qvLTXParam(d.GetUnits()), k.origin, k.length);
        machine = post::Compute4axMachinePosition(poster, k.origin, k.length, tip, first);
        break;
    }
    default:
    {
        const post::qv5axMachDef& d = static_cast<const post::qv5axMachDef&>(*k.machine);
        machine = post::Compute5axMachinePosition(d, k.origin, k.length, tip, first, second);
        break;
    }
    }
    if (k.locked)
        machine.y = start.GetMachinePosition().y;
    move.SetMachinePosition(machine);
    move.SetAngle(first, 0);
    move.SetAngle(second, 1);
}

void TurnPartFrame(qvCLFile& file, post::qvPosted5axMove& move, bool toTable)
{
    Matrix turn;
    if (!WorkpieceTurn(*file.GetKinematicMachine(), turn))
        return;
    if (!toTable)
        turn = mathdef::Invert4x4(turn);
    // Only the tip and the tool axis are turned; the machine position and the angles stay as they
    // are.
    move.SetPartPosition(Turned(turn, move.GetPartPosition()));
    move.SetToolOrientation(Turned(turn, move.GetToolOrientation()));
}

double MachineMoveTime(qvCLFile& file, const qvCLMoveCollector& collector,
                       const post::qvPosted5axMove& previous, const post::qvPosted5axMove& move)
{
    const misc::qvAutoPointer<post::qvMachDef> machine = file.GetKinematicMachine();
    const double length = file.GetToolLengthCompensation();
    // The time is computed on a copy in the move type of the machine, so the given move stays
    // unchanged and the caller has to store the result.
    switch (MachineAxisCount(*machine))
    {
    case 3:
    {
        post::qvPosted3axMove timed = To3axMove(move);
        post::ComputeMoveTime(timed, To3axMove(previous), collector.GetDynamics(), machine, length);
        return timed.GetTime();
    }
    case 4:
    {
        post::qvPosted4axMove timed = To4axMove(move);
        post::ComputeMoveTime(timed, To4axMove(previous), collector.GetDynamics(), machine, length);
        return timed.GetTime();
    }
    default:
    {
        post::qvPosted5axMove timed = move;
        post::ComputeMoveTime(timed, previous, collector.GetDynamics(), machine, length);
        return timed.GetTime();
    }
    }
}

qvRelativeMoveWords SplitRelativeMove(const std::string& line)
{
    qvRelativeMoveWords result;
    std::string rest = line;
    // The machine part has to be cut off before the label, as it stands behind the label and would
    // otherwise end up in it. A line with only a machine part leaves one word and is refused
    // below.
    const std::string::size_type machine = rest.find(kMachinePartKeyword);
    if (machine != std::string::npos)
    {
        result.hasMachinePart = true;
        result.machinePart = rest.substr(machine + std::string(kMachinePartKeyword).size());
        rest.erase(machine);
    }
    result.label = CutLabel(rest);
    const misc::qvStringTokenizer words = SplitCommandWords(rest, true);
    if (words.GetSize() < 2)
        throw post::qvPostException(kRelativeMoveUnknown);
    for (unsigned i = 1; i < words.GetSize(); ++i)
    {
        const std::string& word = words[i];
        // The order of the tests matters. F must have a digit right behind it, so F500 is a feed
        // of 500 while FEED goes on to the next test. What none of the tests takes is an axis
        // word.
        if (word.find("BLK") != std::string::npos)
            result.block = misc::ToNumber<int>(word.substr(3), "the block number", word);
        else if (word.size() > 1 && word[0] == 'F' &&
                 std::isdigit(static_cast<unsigned char>(word[1])))
            result.feed = misc::ToNumber<float>(word.substr(1), "the feed", word);
        else if (word.find("FEED") != std::string::npos)
            result.rapid = false;
        else if (word.find("RAPID") != std::string::npos)
            result.rapid = true;
        else
        {
            // SplitLetterPrefix returns the name and leaves the number in value: X12.5 gives X and
            // 12.5.
            std::string value = word;
            result.names.push_back(SplitLetterPrefix(value));
            result.values.push_back(
                misc::ToNumber<double>(value, "the value of " + result.names.back(), word));
        }
    }
    return result;
}

std::vector<unsigned int> RelativeAxisPositions(qvCLMoveCollector& collector,
                                                const std::vector<std::string>& names)
{
    std::vector<unsigned int> positions;
    // This is a copy that goes back to the collector only at the end, and only if the map was
    // empty, so a refused name leaves the collector's map as it was.
    qvCLMoveCollector::AxisMap axisMap = collector.GetAxisMap();
    const bool learn = axisMap.empty();
    const bool hasMoves = !collector.GetMoves().empty();
    for (size_t k = 0; k < names.size(); ++k)
    {
        // On an empty map the order of the words sets the places, so X1 Y2 C90 puts C at 2. With
        // X, Y, Z, A, C known at 0 to 4, the words C90 X5 give the positions 4 and 0.
        unsigned int position = static_cast<unsigned int>(k);
        if (learn)
            axisMap[names[k]] = position;
        else
        {
            const auto found = axisMap.find(names[k]);
            if (found != axisMap.end())
                position = found->second;
            else if (hasMoves)
                throw post::qvPostException(kTooManyAxes);
            else
                axisMap[names[k]] = position;
        }
        // A relative move has five places only.
        if (position >= kRelativePositions)
            throw post::qvPostException(kTooManyAxes);
        positions.push_back(position);
    }
    if (learn)
        collector.SetAxisMap(axisMap);
    return positions;
}

misc::qvAutoPointer<post::qvPosted5axMove>
RelativeMoveReference(misc::qvAutoPointer<qvCLFile>& file, const std::string& line)
{
    if (file.IsNull())
        misc::ThrowNullPointerAccess();
    file->EnterMoveMode(qvCLFile::MOVE_MODE_MACHINE);

    typedef misc::qvAutoPointer<post::qvPosted5axMove> MovePointer;
    const misc::qvAutoPointer<qvCLMoveCollector> collector = file->GetCurrentCollector();
    if (collector.IsNull())
        misc::ThrowNullPointerAccess();
    const misc::qvAutoPointer<qvCLMachineMoveList>& records = file->GetMachineMovePostedTP();

    if (file->GetMoveCount() == 0)
    {
        // The operation is prepared before its reference is asked for. If the previous operation
        // is not to be used, the move starts from a default one.
        file->PrepareOperation();
        if (!file->GetUsePreviousOperationAxesAsReference())
            return MovePointer(new post::qvPosted5axMove());
        const misc::qvAutoPointer<cadcam::qvEnrichedPostedMove> last = file->GetLastPostedMove();
        if (last.IsNull())
            misc::ThrowNullPointerAccess();
        return MovePointer(new post::qvPosted5axMove(MachineMoveToPostedMove(
            *file, post::qvPosted5axMove(), *last, file->GetReferenceAxes())));
    }

    const post::qvPosted5axMove* last = LastCollectedMove(*file);
    if (file->IsPreviousMoveMachineMove() && records->HasMoves())
    {
        // The record's values find their places through the axis map. While that map is empty they
        // would have no effect on the start move, so it is learned from this line first.
        if (collector->GetAxisMap().empty())
            RelativeAxisPositions(*collector, SplitRelativeMove(line).names);
        // The last collected move supplies the axes that the record does not name.
        const post::qvPosted5axMove start = last == nullptr ? post::qvPosted5axMove() : *last;
        return MovePointer(new post::qvPosted5axMove(MachineMoveToPostedMove(
            *file, start, records->GetLastMove(), records->GetAxisNames())));
    }

    // The last stored move, a retract included; a copy, as the relative move
    // completes its start move.
    if (last != nullptr)
        return MovePointer(new post::qvPosted5axMove(*last));
    return MovePointer(new post::qvPosted5axMove());
}

const post::qvPosted5axMove* LastCollectedMove(qvCLFile& file)
{
    // The result points into the collector's own moves, so it is good only until those change;
    // callers that keep the move copy it.
    const misc::qvAutoPointer<qvCLMoveCollector>& collector = file.GetCurrentCollector();
    if (collector.IsNull())
        misc::ThrowNullPointerAccess();
    if (!collector->GetMoves().empty())
        return &collector->GetMoves().back();
    // A compensated stretch goes on from where the machine stands.
    const misc::qvAutoPointer<qvCLMoveCollector>& normal = file.GetMachineMoves();
    // If the current collector is this same one, it was just found empty and need not be looked at
    // again.
    if (collector.GetPointer() != normal.GetPointer() && !normal.IsNull() &&
        !normal->GetMoves().empty())
        return &normal->GetMoves().back();
    return nullptr;
}
