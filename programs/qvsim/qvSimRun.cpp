/*
 * Carries one simulation from parsed options to written outputs. The operations are posted from a
 * CL file or read from a simulation text, then each posted move goes through the machine's
 * kinematics, which checks limits, adds up times and yields straight cuts for the verifier. The
 * verifier reports by move id, and a list kept parallel to the cuts leads from an id back to the
 * posted move. That list points into the operations, so they must stay alive and in place until
 * the reports are written. Failures of the libraries are turned into refusals that name the file
 * or move concerned.
 */
#include "programs/qvsim/qvSimRun.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "opbuilder/qvVeskanWriter.h"
#include "outside/veskan/model/qvIProgressHandler.h"
#include "outside/veskan/model/qvVeskanMachineKinematics.h"
#include "platform/qvProcess.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/library/qv5axMachDef.h"
#include "programs/hostkit/qvHostCommandLine.h"
#include "programs/hostkit/qvHostOutputFolder.h"
#include "programs/hostkit/qvHostProgressBar.h"
#include "programs/qvverify/qvStlReader.h"
#include "programs/qvverify/qvVerifyJob.h"
#include "verifier/host/qvVerifierJobParts.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

namespace fs = std::filesystem;

namespace
{

typedef qvVeskOperationBuilder::OperationList OperationList;
typedef cadcam::qvTPoint3d<float> P3;
typedef measures::qvUnitsFactory::Units Units;

// The posted values are floats: a value this close to a limit is within it.
constexpr double kLimitTolerance = 1e-4;
// The chordal tolerance of the posting.
constexpr double kPostingTolerance = 0.01;
constexpr double kInchToMillimetre = 25.4;
// The first three values of a move are treated as lengths and scaled with the units; the ones
// after them are rotary and are not scaled.
constexpr size_t kTranslationAxes = 3;
// Moves between two redraws of the bar.
constexpr size_t kProgressMoves = 4096;
// The transform that places an operation's tool on the spindle, by its
// length; a tool's own one carries a suffix.
// The staged name of the simulation text of --sim-out.
const char* const kSimTextName = "operations.sim";

std::string Lowered(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The units describe the lengths as they now stand in the operations, so whoever scales the
// operations must update them too.
struct SimInput
{
    OperationList m_operations;
    Units m_units = measures::qvUnitsFactory::METRIC;
};

// A CL file posted for the machine at work-piece point 0 without limits:
// qvsim lists the limits' violations itself.
void ReadCLOperations(const qvSimOptions& options, SimInput& input)
{
    misc::qvAutoPointer<OperationList> list(new OperationList());
    try
    {
        qvVeskOperationBuilder::GetOperationsFromCLFile(
            list, input.m_units, options.m_input, options.m_machine,
            cadcam::qvTPoint3d<double>(0.0, 0.0, 0.0), post::qvLTXParam::MachineLimits(0),
            kPostingTolerance, std::string());
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot read " + options.m_input + ": " + HostErrorText(e));
    }
    input.m_operations.swap(*list);
}

// The reader's progress on the host's bar.
class BarProgress : public qvIProgressHandler
{
public:
    explicit BarProgress(qvHostProgressBar& bar) : m_bar(bar) {}
    // Reading cannot be cancelled through this handler.
    bool IsCanceled() override { return false; }
    void SetRange(unsigned int range) override
    {
        m_range = range;
        m_bar.SetRange(range);
    }
    // The host's bar keeps no time.
    uint32_t SetPosition(unsigned int position) override
    {
        // A position past the end widens the range with some room to spare: with a range of 100,
        // position 105 makes it 115. This also covers a reader that sets no range, where position
        // 1 gives a range of 11.
        if (position > m_range)
            SetRange(position + 10);
        m_position = position;
        m_bar.SetPosition(position);
        return 0;
    }
    uint32_t Step(int steps) override
    {
        // The sum is taken in 64 bits and held at 0, so that stepping back by 5 from position 3
        // gives 0 and does not wrap round to a huge unsigned number.
        return SetPosition(
            static_cast<unsigned int>(std::max<int64_t>(0, int64_t(m_position) + steps)));
    }
    // The bar keeps the host's own step name.
    void SetStepText(const char*) override {}
    void SetCaption(const char*) override {}
    void Begin() override {}
    void End() override {}
    void SetOptions(int) override {}

private:
    qvHostProgressBar& m_bar;
    unsigned int m_range = 0;
    unsigned int m_position = 0;
};

// The operations of a simulation text: machine moves in millimetres.
void ReadSimOperations(const qvSimOptions& options, qvHostProgressBar& bar, SimInput& input)
{
    BarProgress progress(bar);
    try
    {
        input.m_operations =
            qvVeskOperationBuilder::GetOperationsFromSimFile(options.m_input, &progress);
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot read " + options.m_input + ": " + HostErrorText(e));
    }
    input.m_units = measures::qvUnitsFactory::METRIC;
}

// Inch operations in millimetres, as the verifier and simulation text take
// them: the translation axes, the feeds, the transforms' offsets and the tools.
void ConvertToMillimetres(SimInput& input)
{
    // Returning here for other units, together with setting the units to metric at the end, makes
    // a second call harmless: nothing is scaled twice.
    if (input.m_units != measures::qvUnitsFactory::INCH)
        return;
    const float scale = static_cast<float>(kInchToMillimetre);
    for (qvVeskanCADCAMInputOperation& operation : input.m_operations)
    {
        // A tool that is already metric is skipped, so a tool object that turns up in several
        // operations is switched once.
        for (const cadcam::qvEnrichedTool& tool : operation.GetTools())
            if (!tool.GetTool().IsNull() &&
                tool.GetTool()->GetUnits() != measures::qvUnitsFactory::METRIC)
                tool.GetTool()->SetUnits(measures::qvUnitsFactory::METRIC);
        // The transforms are changed in a copy and set back as a whole. Only the fourth column,
        // the offset, is a length; the rotation part has no unit and stays as it is.
        qvVeskanCADCAMInputOperation::TransformList transforms = operation.GetTransforms();
        for (auto& entry : transforms)
            for (int i = 0; i < 3; ++i)
                entry.second(i, 3) *= kInchToMillimetre;
        operation.SetTransforms(transforms);
        const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& posted =
            operation.GetEnrichedPostedTP();
        if (posted.IsNull())
            continue;
        for (cadcam::qvEnrichedPostedMove& move : *posted)
        {
            // The second bound covers moves with fewer than three axes. Rotary values are left
            // alone, while the feed below is a length per time and scales too: 10 becomes 254.
            for (size_t i = 0; i < kTranslationAxes && i < move.GetAxisCount(); ++i)
                move.SetAxisValue(i, move.GetAxisValue(i) * scale);
            move.SetFeedRate(move.GetFeedRate() * scale);
        }
    }
    input.m_units = measures::qvUnitsFactory::METRIC;
}

// The posted operations as simulation text, one writer each.
void WriteSimOperations(const OperationList& operations, const std::string& file)
{
    misc::qvOFStream out(file.c_str(), std::ios_base::out | std::ios_base::trunc,
                         misc::qvOFStream::ENCODING_ASCII);
    if (!out.is_open() || out.fail())
        HostRefuse("cannot write " + file);
    // The empty path for operations without moves, so that these still get a writer and their
    // place in the text.
    const cadcam::qvEnrichedPostedTP none;
    try
    {
        for (const qvVeskanCADCAMInputOperation& operation : operations)
        {
            const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& posted =
                operation.GetEnrichedPostedTP();
            // The writer writes the operation as it is made.
            const qvVeskanWriter writer(operation.GetHeaderAxisNames(), operation.GetAxisNames(),
                                        operation.GetTools(), operation.GetMountings(),
                                        posted.IsNull() ? none : *posted, operation.GetTransforms(),
                                        operation.GetComment(), operation.GetNumber(), out);
            (void)writer;
        }
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot write the simulation text: " + HostErrorText(e));
    }
    // Closing flushes what is still buffered, so the test has to come after it to notice a disk
    // that filled up at the end.
    out.close();
    if (out.fail())
        HostRefuse("cannot write " + file);
}

// The extension alone decides how the file is read, in either case, so PART.CL works like part.cl.
// Whatever the road, the operations that come back are no longer in inches.
SimInput ReadOperations(const qvSimOptions& options, qvHostProgressBar& bar)
{
    SimInput input;
    const std::string extension = Lowered(fs::path(options.m_input).extension().string());
    if (extension == ".cl")
    {
        ReadCLOperations(options, input);
        ConvertToMillimetres(input);
    }
    else if (extension == ".sim")
        ReadSimOperations(options, bar, input);
    else
        HostRefuse("cannot read " + options.m_input +
                   ": neither a CL file (.cl) nor a simulation " + "text (.sim)");
    return input;
}

struct SimMachine
{
    misc::qvAutoPointer<post::qvMachDef> m_definition;
    // In the order of the kinematics' values.
    std::vector<std::string> m_axisNames;
};

SimMachine ReadMachine(const std::string& path)
{
    try
    {
        const qvMachDefReader reader(path, "", false, false, qvMachDefReader::ReparentingsPointer(),
                                     false, true, true);
        SimMachine machine;
        const misc::qvAutoPointer<post::qvMachDef>& read = reader.GetMachDefBuilder().GetMachDef();
        if (read.IsNull())
            HostRefuse("cannot read machine " + path + ": it defines no machine");
        // The reader is local to this function, so the definition is cloned to outlive it.
        read->Clone(machine.m_definition);
        machine.m_axisNames = reader.GetMachDefBuilder().GetAxisNames();
        return machine;
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot read machine " + path + ": " + HostErrorText(e));
    }
}

// Where each of the machine's axes stands among an operation's values. The
// CL road posts them in the machine's order; a simulation text names them
// in its own.
std::vector<size_t> AxisOrder(const std::vector<std::string>& machineNames, size_t machineAxes,
                              const qvVeskanCADCAMInputOperation& operation, size_t valueCount)
{
    // Entry k of the result is the place, within a move's values, of the machine's axis k. For a
    // machine with X, Y, Z, A, C and an operation with X, Y, Z, C, A the order is 0, 1, 2, 4, 3.
    std::vector<size_t> order;
    const std::vector<std::string>& names = operation.GetAxisNames();
    // Names can be matched only if the machine names all its limited axes and the operation has
    // one name per value. Otherwise the values are taken in the order they were posted.
    if (machineNames.size() < machineAxes || names.size() != valueCount)
    {
        for (size_t i = 0; i < valueCount; ++i)
            order.push_back(i);
        return order;
    }
    for (size_t k = 0; k < machineAxes; ++k)
    {
        const std::string wanted = Lowered(machineNames[k]);
        // The size of the list stands for "not found"; it also ends the search at the first match,
        // which wins if a name occurs twice.
        size_t found = names.size();
        for (size_t i = 0; i < names.size() && found == names.size(); ++i)
            if (Lowered(names[i]) == wanted)
                found = i;
        if (found == names.size())
            HostRefuse("cannot cut operation " + std::to_string(operation.GetNumber()) +
                       ": its moves have no axis " + machineNames[k] + " of the machine");
        order.push_back(found);
    }
    return order;
}

// A posted move of the run's operations; its label is read when reported.
struct PostedMoveAt
{
    // Points into the run's operations and does not own the move. Changing or reassigning the
    // operations after the job is built would leave it dangling.
    const cadcam::qvEnrichedPostedMove* m_move = nullptr;
    long m_operation = 0;
    size_t m_number = 0;
};

qvSimMoveRef RefOf(const PostedMoveAt& at)
{
    return {at.m_operation, at.m_number, at.m_move != nullptr ? at.m_move->GetName() : ""};
}

// The tool's tip and axis at the axis values, in millimetres.
void PlaceTool(const veskan::qvMachineKinematics& machine, double length,
               const std::vector<double>& values, const PostedMoveAt& ref, P3& tip, P3& axis)
{
    veskan::qvToolPose pose;
    try
    {
        pose = machine.ComputeToolPose(cadcam::qvTPoint3d<double>(), length, values.data(),
                                       values.size());
    }
    catch (const misc::qvException& e)
    {
        HostRefuse("cannot place the tool of operation " + std::to_string(ref.m_operation) +
                   ", move " + std::to_string(ref.m_number) + ": " + HostErrorText(e));
    }
    tip = P3(float(pose.m_tip.x), float(pose.m_tip.y), float(pose.m_tip.z));
    axis = P3(float(pose.m_axis.x), float(pose.m_axis.y), float(pose.m_axis.z));
    // Stops here with the operation and move named, because a tip that is not finite would
    // otherwise spread into the cuts and the stock box.
    if (!std::isfinite(tip.x) || !std::isfinite(tip.y) || !std::isfinite(tip.z))
        HostRefuse("operation " + std::to_string(ref.m_operation) + ", move " +
                   std::to_string(ref.m_number) + " places the tool nowhere");
}

// The job the verifier cuts, with the move every cut stands for.
struct SimJob
{
    // The two lists run in parallel: entry i of the cut moves is the posted move behind entry i of
    // the job's moves. Anything added to one must be added to the other in the same step.
    qvVerifyJob m_job;
    std::vector<PostedMoveAt> m_cutMoves;
};

// Every posted move through the kinematics: its tip and axis, its limits,
// and a cut from the tip before unless a tool change lies between.
SimJob BuildJob(const SimInput& input, const SimMachine& simMachine, const qvSimOptions& options,
                qvSimResult& result, qvHostProgressBar& bar)
{
    const post::qvMachDef& machine = *simMachine.m_definition;
    // Besides the bounds, the size of this list serves below as the number of machine axes to look
    // for.
    const std::vector<veskan::qvMachineAxisLimit> limits = veskan::GetMachineAxisLimits(machine);
    const veskan::qvMachineKinematics kinematics(machine);
    // An inch file's lengths are posted in inches; the machine and the
    // verifier work in millimetres.
    const double scale = input.m_units == measures::qvUnitsFactory::INCH ? kInchToMillimetre : 1.0;
    size_t total = 0;
    for (const qvVeskanCADCAMInputOperation& operation : input.m_operations)
        if (!operation.GetEnrichedPostedTP().IsNull())
            total += operation.GetEnrichedPostedTP()->GetMoveCount();
    bar.SetStep("kinematics");
    bar.SetRange(total);

    SimJob built;
    qvVerifyJob& job = built.m_job;
    // One cut per posted move but the first, more only where rotary steps split one.
    job.m_moves.reserve(total);
    built.m_cutMoves.reserve(total);
    // A simulation text may number several tools alike: the name tells them apart.
    std::map<std::pair<long, std::string>, int32_t> toolIndex;
    qvFeedMoveStockBox stock;
    // Tells whether the tip and axis below hold a position from which a cut may start. It is false
    // at the beginning and after a tool change. The previous axis values are kept apart from it,
    // because the machine travels on even where no cut is made.
    bool haveTip = false;
    P3 tip, axis;
    // -1 means that no tool has been used yet, which keeps the first tool from counting as a
    // change.
    int32_t tool = -1;
    std::vector<double> values, previous, between;
    size_t done = 0;
    for (const qvVeskanCADCAMInputOperation& operation : input.m_operations)
    {
        ++result.m_operations;
        const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& posted =
            operation.GetEnrichedPostedTP();
        // An operation without moves gets an empty measure so that the report still lists it. It
        // needs no tool and leaves the current tool and position untouched.
        if (posted.IsNull() || posted->IsEmpty())
        {
            result.m_operationMeasures.push_back({operation.GetNumber(), cadcam::qvMoveMeasure()});
            continue;
        }
        const cadcam::qvEnrichedTool* entry = FindCuttingTool(operation.GetTools());
        if (entry == nullptr)
            HostRefuse("cannot cut operation " + std::to_string(operation.GetNumber()) +
                       ": it has no tool");
        const std::pair<long, std::string> key(entry->GetNumber(), entry->GetName());
        const auto found = toolIndex.find(key);
        int32_t index = 0;
        if (found == toolIndex.end())
        {
            // Taken before the tool is added, so it is the place the new tool will have in the
            // list. A tool seen before reuses its index and is not added to the stock's radii
            // again.
            index = static_cast<int32_t>(job.m_tools.size());
            toolIndex[key] = index;
            job.m_tools.push_back(
                {MakeVerifierTool(entry->GetTool()), static_cast<int32_t>(entry->GetNumber()),
                 entry->GetComment().empty() ? entry->GetName() : entry->GetComment()});
            stock.AddToolRadius(GetVerifierToolRadius(*job.m_tools.back().m_tool));
        }
        else
            index = found->second;
        // Operations with tools 1, 1, 2, 1 give two entries in the tool list and two changes.
        if (index != tool)
        {
            // The new tool comes from the changer: no cut leads to its first move.
            if (tool >= 0)
                ++result.m_toolChanges;
            haveTip = false;
            tool = index;
        }
        const double length = veskan::PostedToolLength(operation, machine) * scale;
        // The axis count of the operation's first move sets the order for all its moves; the loop
        // over the values below copes with a move that has fewer.
        const std::vector<size_t> order =
            AxisOrder(simMachine.m_axisNames, limits.size(), operation,
                      posted->GetFirstMove().GetAxisCount());
        std::vector<std::string> names;
        // An index without a name gets a numbered one counted from 1, so index 3 becomes "axis 4".
        for (const size_t i : order)
            names.push_back(i < operation.GetAxisNames().size() ? operation.GetAxisNames()[i]
                                                                : "axis " + std::to_string(i + 1));
        // The report's axis names come from the first operation that has moves.
        if (result.m_axisNames.empty())
            result.m_axisNames = names;
        // The machine's order: the linear axes, then the rotary ones.
        cadcam::qvMoveAxisKinds kinds(order.size(), false);
        for (size_t i = kTranslationAxes; i < kinds.size(); ++i)
            kinds[i] = true;
        qvSimOperationMeasure operationMeasure;
        operationMeasure.m_operation = operation.GetNumber();
        size_t number = 0;
        for (const cadcam::qvEnrichedPostedMove& move : *posted)
        {
            // Moves are numbered from 1 and start afresh in each operation.
            ++number;
            ++result.m_moves;
            const bool rapid = move.GetRapid();
            ++(rapid ? result.m_rapidMoves : result.m_feedMoves);
            const PostedMoveAt here{&move, operation.GetNumber(), number};
            values.assign(order.size(), 0.0);
            // A value missing from this move counts as 0. From here on the values are in the
            // machine's order, which lets index i be used for limits, names and kinds alike.
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = (order[i] < move.GetAxisCount() ? move.GetAxisValue(order[i]) : 0.0) *
                            (i < kTranslationAxes ? scale : 1.0);
            // A violation is recorded and the run goes on. Each axis is tested by itself, so one
            // move can add several entries. With a maximum of 100, a value of 100.00005 passes and
            // 100.0002 is listed. The bound stored is the one that was crossed.
            for (size_t i = 0; i < values.size() && i < limits.size(); ++i)
            {
                const bool low = values[i] < limits[i].m_min - kLimitTolerance;
                const bool high = values[i] > limits[i].m_max + kLimitTolerance;
                if (low || high)
                    result.m_violations.push_back(
                        {RefOf(here), i < names.size() ? names[i] : "axis " + std::to_string(i + 1),
                         values[i], low ? limits[i].m_min : limits[i].m_max});
            }
            // The machine runs on from the last move, of this operation or before.
            const cadcam::qvMoveMeasure measure = cadcam::MeasureMove(
                kinds, previous.size() == values.size() ? previous : std::vector<double>(), values,
                rapid, move.GetFeedRate(), move.GetTime(), cadcam::qvMoveRates());
            operationMeasure.m_measure += measure;
            // The axes move together: a move that turns a rotary axis is cut
            // in steps of the kinematics, as the tool tip follows an arc.
            const size_t steps = haveTip && previous.size() == values.size()
                                     ? veskan::CountRotarySteps(previous, values)
                                     : 1;
            for (size_t step = 1; step <= steps; ++step)
            {
                // The steps in between share out the axis travel evenly, while the last one uses
                // the posted values themselves and so ends exactly on them. A turn from 0 to 90
                // degrees in three steps places the tool at 30, 60 and 90.
                if (step < steps)
                {
                    const double share = double(step) / double(steps);
                    for (size_t i = 0; i < values.size(); ++i)
                        between[i] = previous[i] + (values[i] - previous[i]) * share;
                }
                const std::vector<double>& at = step < steps ? between : values;
                P3 to, direction;
                PlaceTool(kinematics, length, at, here, to, direction);
                // The first position after the start or a tool change makes no cut; it just
                // becomes the start of the next one.
                if (haveTip)
                {
                    qvVerifyMove cut;
                    cut.m_from = tip;
                    cut.m_to = to;
                    cut.m_fromAxis = axis;
                    cut.m_hasFromAxis = true;
                    cut.m_axis = direction;
                    cut.m_toolIndex = index;
                    cut.m_rapid = rapid;
                    // The id is set before the cut is added, so the first cut gets kFirstMoveId
                    // and id minus kFirstMoveId is the cut's index. CutMove and the report
                    // callback rely on this.
                    cut.m_moveId = kFirstMoveId + static_cast<uint32_t>(job.m_moves.size());
                    job.m_moves.push_back(cut);
                    built.m_cutMoves.push_back(here);
                    // Rapids are left out of the box, as their travel to and from the part would
                    // make the stock too large.
                    if (!rapid)
                        stock.AddFeedMove(tip, to);
                }
                tip = to;
                axis = direction;
                haveTip = true;
            }
            // The swap makes this move's values the next start without a copy; the old contents
            // are overwritten by the next assign. Resizing the buffer here means it has the right
            // length whenever the next move is split, since that requires equal sizes.
            previous.swap(values);
            between.resize(previous.size());
            if (++done % kProgressMoves == 0)
                bar.SetPosition(done);
        }
        result.m_measure += operationMeasure.m_measure;
        result.m_operationMeasures.push_back(operationMeasure);
    }
    bar.SetPosition(done);
    result.m_tools = job.m_tools.size();
    // A lone posted move ends here too, because it places the tool without cutting.
    if (job.m_moves.empty())
        HostRefuse("the input " + options.m_input + " holds no move to cut");
    // A box given with --stock is taken as it is. The checks in the other branch concern the
    // derived box: an input made of rapids alone, for instance, has nothing to size it by.
    if (options.m_hasStock)
        job.m_stock = options.m_stock;
    else
    {
        if (!stock.HasFeedMove())
            HostRefuse("the input " + options.m_input + " has no feed move to size the stock by " +
                       "(give --stock)");
        job.m_stock = stock.GetBox();
        if (!qvFeedMoveStockBox::SpansVolume(job.m_stock))
            HostRefuse("the feed moves of " + options.m_input + " span no volume (give --stock)");
    }
    result.m_stockGiven = options.m_hasStock;
    result.m_stock = job.m_stock;
    return built;
}

qvSimMoveRef CutMove(const SimJob& built, uint32_t moveId)
{
    // For an id below the first one the unsigned subtraction wraps round, so the test on the id
    // has to stand before the index is used. An id outside the list gives a default reference.
    const uint32_t index = moveId - kFirstMoveId;
    return moveId >= kFirstMoveId && index < built.m_cutMoves.size()
               ? RefOf(built.m_cutMoves[index])
               : qvSimMoveRef();
}

} // namespace

qvSimResult RunSim(const qvSimOptions& options)
{
    qvSimResult result;
    result.m_input = options.m_input;
    result.m_machine = options.m_machine;
    // The paths are checked before anything is posted, so a mistyped target or folder is reported
    // at once and not after the long work.
    RequireHostReadableFile("input", options.m_input);
    RequireHostReadableFile("machine", options.m_machine);
    if (!options.m_target.empty())
        RequireHostReadableFile("target", options.m_target);
    if (!options.m_simOut.empty())
    {
        const fs::path file(options.m_simOut);
        std::error_code error;
        // A bare file name has no parent path, so the current folder is checked for it. With the
        // error code passed in, a failing query counts as "no folder" and does not throw.
        const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
        if (!fs::is_directory(parent, error))
            HostRefuse("cannot write " + options.m_simOut + ": no folder " + parent.string());
    }

    // Both live outside the block because the callback below still reads them. The input is
    // assigned before BuildJob takes pointers into its operations and must not be assigned again
    // afterwards.
    SimJob built;
    SimInput input;
    {
        qvHostProgressBar bar(qvHostProgressBar::IsWanted());
        // The first stage's time includes reading the machine as well as the operations.
        auto start = std::chrono::steady_clock::now();
        const SimMachine machine = ReadMachine(options.m_machine);
        const bool simText = Lowered(fs::path(options.m_input).extension().string()) == ".sim";
        const char* const stage = simText ? "reading" : "posting";
        bar.SetStep(stage);
        bar.SetRange(0);
        input = ReadOperations(options, bar);
        result.m_stages.push_back({stage, HostSecondsSince(start), 1});

        start = std::chrono::steady_clock::now();
        built = BuildJob(input, machine, options, result, bar);
        // Reading the target mesh falls within the time of the kinematics stage.
        if (!options.m_target.empty())
            built.m_job.m_target = ReadStlMesh(options.m_target);
        result.m_stages.push_back({"kinematics", HostSecondsSince(start), 1});
        bar.Finish();
    }

    qvVerifyOptions verify;
    verify.m_model = options.m_model;
    verify.m_precision = options.m_precision;
    verify.m_threads = options.m_threads;
    verify.m_outDir = options.m_outDir;
    qvVerifyRunOutputs outputs;
    outputs.m_drawPictures = false;
    // Everything is captured by reference, so this callback completes the local result as a side
    // effect. The order inside matters: the verifier's result, collisions, gouges and stages must
    // all be in place before the two reports are rendered from them.
    outputs.m_writeReports = [&](const qvVerifyResult& verified, qvHostOutputFolder& staging)
    {
        result.m_verify = verified;
        // A posted move cut in several steps collides once.
        const cadcam::qvEnrichedPostedMove* last = nullptr;
        for (const uint32_t id : verified.m_collidingMoveIds)
        {
            const uint32_t index = id - kFirstMoveId;
            if (id < kFirstMoveId || index >= built.m_cutMoves.size())
                continue;
            // Compares with the last entry only, so it depends on the ids of one posted move
            // following each other. If cuts 5, 6 and 7 come from the same move and all collide,
            // one collision is listed.
            if (built.m_cutMoves[index].m_move == last)
                continue;
            last = built.m_cutMoves[index].m_move;
            result.m_collisions.push_back(
                {RefOf(built.m_cutMoves[index]), built.m_job.m_moves[index].m_rapid});
        }
        for (const qvVerifyFinding& finding : verified.m_gouges)
            result.m_gouges.push_back({CutMove(built, finding.m_moveId), finding});
        result.m_stages.insert(result.m_stages.end(), verified.m_stages.begin(),
                               verified.m_stages.end());
        WriteHostTextFile(staging.File("report.txt"), SimReportText(result));
        WriteHostTextFile(staging.File("report.json"), SimReportJson(result));
        if (!options.m_simOut.empty())
        {
            // The text is written into the staging folder first and moved afterwards, so a failed
            // write is refused before the file named by --sim-out is touched.
            WriteSimOperations(input.m_operations, staging.File(kSimTextName));
            staging.MoveOut(kSimTextName, options.m_simOut);
        }
    };
    RunVerifyJob(verify, built.m_job, outputs);
    return result;
}

int SimMain(int argc, const char* const* argv)
{
    // As qvverify: the verifier's OpenMP threads wait asleep.
    platform::RestartWithEnvironment("OMP_WAIT_POLICY", "passive", argc, argv);
    return RunHostMain("qvsim", 1,
                       [&]() -> int
                       {
                           // Drops the program name, as the parser starts at the first argument it
                           // is given.
                           const qvSimOptions options = ParseSimOptions(argc - 1, argv + 1);
                           if (options.m_help)
                           {
                               std::cout << SimUsage();
                               return 0;
                           }
                           const qvSimResult result = RunSim(options);
                           // Limit violations, collisions and gouges are findings and not
                           // failures: the exit code is 0 with or without them. A script has to
                           // read the counts or the report.
                           std::cout << "qvsim: " << result.m_operations << " operations, "
                                     << result.m_moves << " moves, " << result.m_violations.size()
                                     << " limit violations, " << result.m_collisions.size()
                                     << " collisions; removed " << result.m_verify.m_removedVolume
                                     << " mm3; outputs in " << options.m_outDir
                                     << "/ (stock.stl, report.txt, report.json)\n";
                           return 0;
                       });
}
