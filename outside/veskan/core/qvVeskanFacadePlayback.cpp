/*
 * Loads a machine and a tool path, keeps a position in that path and plays it tick by tick. The
 * position is an operation, a move and the completed share of that move; axis values, tool pose
 * and limit checks are all worked out from it through the machine's axes. Advance turns each tick
 * into a budget of steps or seconds, spends it on moves and reports a move's events as the move is
 * entered. Handler reactions may call back into the facade, so m_positionChanges counts each
 * position set from outside playback, and running loops compare it to learn that their position is
 * gone. Members are brought up to date first, then the views and the stock, and the handler is
 * told last.
 */
#include "outside/veskan/core/qvVeskanFacade.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <utility>

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "outside/veskan/core/qvVeskanCoreTolerances.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/core/qvVeskanPlaybackMoveTime.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "outside/veskan/model/qvVeskanMachineKinematics.h"
#include "outside/veskan/model/qvVeskanSimulation.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvMachDef.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvVeskinMachDef.h"

namespace
{

// Inside the facade's methods a plain Handler() finds the member function that gives the current
// handler. Before :: only types and namespaces are looked up, so Handler::oorInvalidValue finds
// this typedef.
typedef qvVeskanPluginNotificationHandler Handler;
typedef misc::qvAutoPointer<Handler> HandlerPointer;

// The translation axes of every machine kind come first.
constexpr size_t kTranslationAxes = 3;
// The transform that places an operation's tool on the spindle, by its length.

[[noreturn]] void Refuse(const std::string& text)
{
    // Does not return, which lets GetAxisValue end in a call of it without a return value.
    throw misc::qvException(0, text, nullptr);
}

// Compares without regard to case, so that "x" in a tool path finds the axis "X" of a machine.
bool SameName(const std::string& a, const std::string& b)
{
    // The sizes go first: std::equal reads as many characters of b as a has, and would run past
    // the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y)
                      {
                          // std::tolower is defined for the values of unsigned char and EOF; a
                          // plain char above 127 may be negative, hence the casts.
                          return std::tolower(static_cast<unsigned char>(x)) ==
                                 std::tolower(static_cast<unsigned char>(y));
                      });
}

// The axes of a machine's tree, in tree order.
class AxisCollector : public veskan::mkdKOConstVisitor
{
public:
    struct Axis
    {
        std::string m_name;
        bool m_rotary;
        double m_minimum;
        double m_maximum;
    };

    // Visits a child before its own children, so an axis comes before the axes it carries. The
    // node passed in is not visited itself, which suits a call with the root.
    void Walk(const veskan::mkdKinematicTree::Node& node)
    {
        for (const veskan::mkdKinematicTree::Node* child : node.GetChildren())
        {
            child->GetValue()->Accept(*this);
            Walk(*child);
        }
    }

    // Of the kinds in the tree just the two axis kinds are collected. The other overrides are
    // empty, but Walk still goes down through such nodes to the axes below them.
    void Visit(const veskan::mkdWireEDMHead&) override {}
    void Visit(const veskan::mkdInitialStock&) override {}
    void Visit(const veskan::mkdStockGeometry&) override {}
    void Visit(const veskan::mkdFixture&) override {}
    void Visit(const veskan::mkdWorkPiece&) override {}
    void Visit(const veskan::mkdTranslationalAxis& axis) override { Add(axis, false); }
    void Visit(const veskan::mkdRotationalAxis& axis) override { Add(axis, true); }
    void Visit(const veskan::mkdCoordinateTransform&) override {}
    void Visit(const veskan::mkdHeldTool&) override {}
    void Visit(const veskan::mkdToolpathGeometry&) override {}
    void Visit(const veskan::mkdPolygonalGeometry&) override {}
    void Visit(const veskan::mkdKinematicObject&) override {}

    std::vector<Axis> m_axes;

private:
    void Add(const veskan::mkdAxis& axis, bool rotary)
    {
        m_axes.push_back(Axis{axis.GetName(), rotary, axis.GetMinValue(), axis.GetMaxValue()});
    }
};

// The reference points into the list's store. Code that calls handler reactions while using it has
// to hold a copy of the list, as Advance and ReportMoveEvents do, because a reaction may replace
// m_operations.
const std::vector<opCollection::qvVeskanStoredOperation>&
StoredOperations(const opCollection::qvVeskanOperationList& list)
{
    return list.GetStore()->GetOperations();
}

// The kinds of the machine's axes, by which the moves are timed.
opCollection::qvVeskanOperationStore::MachineAxes AxesByKind(const std::vector<qvVeskanAxis>& axes)
{
    opCollection::qvVeskanOperationStore::MachineAxes kinds;
    // What is not rotary counts as linear. Within each kind the names keep the machine's order.
    for (const qvVeskanAxis& axis : axes)
        (axis.GetAxisType() == qvVeskanAxis::Rotary ? kinds.m_rotary : kinds.m_linear)
            .push_back(axis.GetAxisName());
    return kinds;
}

} // namespace

// --- the machine -----------------------------------------------------------

void qvVeskanFacade::LoadMachineDefinition(const std::string& path, qvIProgressHandler*)
{
    // Everything is read into locals first, and the members are set once the reading has
    // succeeded. A failure still costs the machine that was loaded before, because the catch block
    // drops it.
    Record("LoadMachineDefinition");
    misc::qvAutoPointer<post::qvMachDef> definition;
    std::vector<qvVeskanAxis> axes;
    try
    {
        const qvMachDefReader reader(path, "", false, false, qvMachDefReader::ReparentingsPointer(),
                                     false, true, true);
        const misc::qvAutoPointer<post::qvMachDef>& read = reader.GetMachDefBuilder().GetMachDef();
        if (read.IsNull())
            Refuse("The machine definition " + path + " defines no machine.");
        // The reader ends with this block, so the members get a clone of its definition.
        read->Clone(definition);
        const std::vector<std::string>& names = reader.GetMachDefBuilder().GetAxisNames();
        const std::vector<veskan::qvMachineAxisLimit> limits =
            veskan::GetMachineAxisLimits(*definition);
        // The posting machine has no slider flags; the simulation's tree of
        // the same file does. A name it does not list has a slider. The tree
        // is read with its geometry, which a save writes beside the file.
        qvIMachineStream stream(path);
        veskan::qvV2XMLReader treeReader(&stream, nullptr);
        const misc::qvAutoPointer<veskan::qvVeskinMachDef> tree =
            treeReader.Read(misc::qvAutoPointer<measures::qvUnitsFactory::Units>(), true, false);
        if (tree.IsNull())
            misc::ThrowNullPointerAccess();
        const veskan::qvVeskinMachDef::SliderHiddenFlags& hidden = tree->GetSliderHiddenFlags();
        std::vector<std::string> axisNames;
        // The limits decide how many axes there are, and the names are matched to them by index.
        // Where the names run out a number stands in: the axis with index 3 becomes "axis 4". The
        // first three are linear, the rest rotary.
        for (size_t i = 0; i < limits.size(); ++i)
        {
            const std::string name = i < names.size() ? names[i] : "axis " + std::to_string(i + 1);
            const auto flag = hidden.find(name);
            axes.emplace_back(
                name, i < kTranslationAxes ? qvVeskanAxis::Linear : qvVeskanAxis::Rotary,
                limits[i].m_min, limits[i].m_max, flag != hidden.end() && flag->second);
            axisNames.push_back(name);
        }
        // Inside the try block on purpose: when this load fails, DropMachine also clears what it
        // may have left half done.
        m_mdef.Load(*tree, *definition, axisNames);
    }
    catch (...)
    {
        // A machine that failed to load leaves none behind.
        DropMachine();
        throw;
    }
    m_machineDefined = true;
    // Taking the revision here keeps UpdateMachineAxes from building again what was just built. It
    // does its work when the revision has changed since.
    m_mdefRevision = m_mdef.GetKinematicsRevision();
    // The kinematics were made from the machine, so the old ones go before m_machine is replaced
    // and the new ones are made from the new machine.
    m_kinematics.reset();
    m_machine = definition;
    m_kinematics.reset(new veskan::qvMachineKinematics(*m_machine));
    m_machineAxes = axes;
    // A tool path loaded earlier was timed by the axes known then. Which axes are linear and which
    // rotary may differ now, so its moves are measured again.
    if (m_operations.GetStore() != nullptr)
        m_operations.GetStore()->Measure(AxesByKind(m_machineAxes), cadcam::qvMoveRates());
    m_machineFileName = path;
    // Values set by hand belong to axis names of the machine before.
    m_manualValues.clear();
    // The tool stands elsewhere on another machine.
    ResetVerification(true);
    UpdateViewMachine();
    UpdateViewToolpath();
    UpdateViewTool();
    FollowWithStock();
    // Told last, so that a reaction which asks for axes or the tool pose gets those of the new
    // machine.
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        handler->OnNewMachineDefinitionLoaded();
}

// Shared by a failed load and by NewMachineDefinition. The tool path and the position stay;
// without kinematics the tool pose is then taken straight from the path's values.
void qvVeskanFacade::DropMachine()
{
    // Asked before anything is cleared. The handler hears of the loss at the end, and just when
    // there was a machine to lose.
    const bool hadMachine = IsMachineLoaded();
    // The machine definition first: the handler's client rebuilds from it.
    m_mdef.New();
    m_machineDefined = false;
    // The revision is read after New, so that the emptied definition does not count as a change
    // for UpdateMachineAxes.
    m_mdefRevision = m_mdef.GetKinematicsRevision();
    m_kinematics.reset();
    m_machine = misc::qvAutoPointer<post::qvMachDef>();
    m_machineAxes.clear();
    m_machineFileName.clear();
    m_manualValues.clear();
    ResetVerification(true);
    UpdateViewMachine();
    UpdateViewToolpath();
    UpdateViewTool();
    const HandlerPointer handler = Handler();
    if (hadMachine && !handler.IsNull())
        handler->OnMachineDefinitionInvalidated();
}

void qvVeskanFacade::NewMachineDefinition()
{
    Record("NewMachineDefinition");
    DropMachine();
    // Set after DropMachine, which clears the flag. From here on an empty machine counts as
    // defined, and SaveMachineDefinition accepts it.
    m_machineDefined = true;
}

void qvVeskanFacade::SaveMachineDefinition(const std::string& path)
{
    Record("SaveMachineDefinition");
    if (!m_machineDefined)
        Refuse("There is no machine definition to save.");
    // The file is listed and becomes the machine's file name after the save, so a save that throws
    // changes neither.
    m_mdef.Save(path);
    m_savedMachineFiles.push_back(path);
    m_machineFileName = path;
}

// Takes over edits made to the machine definition itself. The revision is the test: when it has
// not moved, the call costs one comparison.
void qvVeskanFacade::UpdateMachineAxes()
{
    const uint32_t revision = m_mdef.GetKinematicsRevision();
    if (revision == m_mdefRevision)
        return;
    const veskan::qvVeskinMachDef::SliderHiddenFlags& hidden =
        m_mdef.GetMachine().GetSliderHiddenFlags();
    const auto isHidden = [&hidden](const std::string& name)
    {
        const auto flag = hidden.find(name);
        return flag != hidden.end() && flag->second;
    };
    // Built in locals: an exception that leaves this method before the members are set leaves the
    // old machine in use and the old revision noted, so the next call tries again.
    misc::qvAutoPointer<post::qvMachDef> definition;
    std::unique_ptr<veskan::qvMachineKinematics> kinematics;
    std::vector<qvVeskanAxis> axes;
    try
    {
        m_mdef.GetDefinition().Clone(definition);
        const std::vector<std::string>& names = m_mdef.GetAxisNames();
        const std::vector<veskan::qvMachineAxisLimit> limits =
            veskan::GetMachineAxisLimits(*definition);
        for (size_t i = 0; i < limits.size(); ++i)
        {
            const std::string name = i < names.size() ? names[i] : "axis " + std::to_string(i + 1);
            axes.emplace_back(name,
                              i < kTranslationAxes ? qvVeskanAxis::Linear : qvVeskanAxis::Rotary,
                              limits[i].m_min, limits[i].m_max, isHidden(name));
        }
        kinematics.reset(new veskan::qvMachineKinematics(*definition));
    }
    catch (const misc::qvException&)
    {
        // A machine still being built: its axes, in tree order, move nothing.
        definition = misc::qvAutoPointer<post::qvMachDef>();
        // Null kinematics are the sign of a machine that cannot place a tool yet. CurrentToolPose
        // and ToolPoseFrom test for them and fall back on the path's own values.
        kinematics.reset();
        // The loop above may have added axes before the kinematics failed; without this they would
        // be listed twice.
        axes.clear();
        AxisCollector collector;
        collector.Walk(m_mdef.GetMachine().GetTree("").GetRoot());
        // Here the kind comes from the tree node and not from the index: the order is that of the
        // tree, where a rotary axis may come before a linear one.
        for (const AxisCollector::Axis& axis : collector.m_axes)
            axes.emplace_back(axis.m_name,
                              axis.m_rotary ? qvVeskanAxis::Rotary : qvVeskanAxis::Linear,
                              axis.m_minimum, axis.m_maximum, isHidden(axis.m_name));
    }
    // Noted after the fallback too. A machine still being built is not tried again until its next
    // change raises the revision.
    m_mdefRevision = revision;
    m_machine = definition;
    m_kinematics = std::move(kinematics);
    m_machineAxes = axes;
    // The moves are timed on the machine's axes.
    if (m_operations.GetStore() != nullptr)
        m_operations.GetStore()->Measure(AxesByKind(m_machineAxes), cadcam::qvMoveRates());
    // The stock was cut on the machine as it was.
    ResetVerification(true);
    UpdateViewMachine();
    UpdateViewToolpath();
    UpdateViewTool();
    FollowWithStock();
}

// --- the tool path ---------------------------------------------------------

void qvVeskanFacade::LoadOperations(std::list<qvVeskanCADCAMInputOperation>& operations, int units,
                                    GraphicPointer graphic)
{
    // Replaces the whole tool path. Playback ends first, then everything that refers to the old
    // operations is replaced or cleared, and the new position is set before the views are updated
    // and the handler is told.
    Record("LoadOperations");
    // Stopped without a rewind, since the old position is given up anyway. The handler hears of
    // the stop while the old operations are still in place.
    StopSimulation(false);
    m_operations =
        opCollection::qvVeskanOperationList(std::make_shared<opCollection::qvVeskanOperationStore>(
            operations, AxesByKind(m_machineAxes)));
    // The service is made from the list, so it has to be made again after m_operations is
    // replaced.
    m_timeBasedService = qvVeskanTimeBasedService(m_operations);
    m_graphic = graphic;
    // Any value other than kInch counts as metric.
    m_toolPathUnits = units == kInch ? kInch : kMetric;
    m_injectedCollisions.clear();
    m_injectedVerifications.clear();
    m_manualValues.clear();
    ResetVerification(true);
    m_position = StartPosition();
    // When a reaction loads a tool path during a tick, the changed count is what makes Advance
    // leave its loop and skip telling a position of the old path.
    ++m_positionChanges;
    TakeLoadedTool();
    UpdateToolpathExtent();
    UpdateViewToolpath();
    UpdateViewTool();
    // The stock shows uncut from the load on.
    FollowWithStock();
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        handler->OnNewToolPathLoaded();
}

void qvVeskanFacade::TakeLoadedTool()
{
    // The first tool of the first operation that has one is the one mounted
    // when the simulation starts.
    m_mdef.ClearLoadedTool();
    for (const auto& operation : m_operations.GetStore()->GetOperations())
        if (!operation.m_tools.empty())
        {
            // Only the first tool of that operation is mounted; later tools of the list are not
            // looked at. With no tool in any operation the machine keeps none.
            const opCollection::qvVeskanTool& tool = operation.m_tools.front();
            m_mdef.SetLoadedTool(tool.GetType(), tool.GetDiameter());
            return;
        }
}

void qvVeskanFacade::LoadSimulation(qvVeskanSimulation& simulation, qvIProgressHandler*)
{
    // LoadOperations takes its list by a reference it may write to, so it gets this local list.
    // The display unit system serves as the unit of the path.
    std::list<qvVeskanCADCAMInputOperation> operations = simulation.GetOperations();
    LoadOperations(operations, m_displayUnitSystem, simulation.GetToolpathGraphic());
}

void qvVeskanFacade::UnloadToolpath()
{
    StopSimulation(false);
    ClearToolPath();
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        handler->OnToolPathInvalidated();
}

// Clears the same state that LoadOperations sets, without telling the handler; UnloadToolpath
// stops playback before and tells the handler after.
void qvVeskanFacade::ClearToolPath()
{
    m_operations = opCollection::qvVeskanOperationList();
    m_mdef.ClearLoadedTool();
    m_timeBasedService = qvVeskanTimeBasedService(m_operations);
    m_graphic = GraphicPointer();
    m_injectedCollisions.clear();
    m_injectedVerifications.clear();
    m_manualValues.clear();
    ResetVerification(true);
    m_position = Position();
    ++m_positionChanges;
    UpdateToolpathExtent();
    UpdateViewToolpath();
    UpdateViewTool();
}

void qvVeskanFacade::UpdateToolpathExtent()
{
    // Cleared before the search, so that a path without moves leaves no extent of the path before.
    m_toolpathManager->ClearMinMax();
    bool found = false;
    cadcam::qvTPoint3d<double> minimum;
    cadcam::qvTPoint3d<double> maximum;
    double minimumFeed = 0.0;
    double maximumFeed = 0.0;
    bool feedFound = false;
    for (const auto& operation : StoredOperations(m_operations))
        for (const cadcam::qvEnrichedPostedMove* move : operation.m_moves)
        {
            cadcam::qvTPoint3d<double> point;
            // The first three values are taken by index, not by axis name, and stay in the units
            // of the tool path. A move with fewer axes fills as many coordinates as it has.
            for (size_t i = 0; i < kTranslationAxes && i < move->GetAxisCount(); ++i)
                point[static_cast<int>(i)] = move->GetAxisValue(i);
            for (int i = 0; i < 3; ++i)
            {
                // The first point sets both ends. Starting from zero would pull the origin into an
                // extent that does not hold it: points at 5 and 9 give 5 to 9, not 0 to 9.
                minimum[i] = found ? std::min(minimum[i], point[i]) : point[i];
                maximum[i] = found ? std::max(maximum[i], point[i]) : point[i];
            }
            found = true;
            // Rapid moves count for the extent but not for the feeds. A path of rapid moves alone
            // reports 0.0 for both feeds.
            if (!move->GetRapid())
            {
                const double feed = move->GetFeedRate();
                minimumFeed = feedFound ? std::min(minimumFeed, feed) : feed;
                maximumFeed = feedFound ? std::max(maximumFeed, feed) : feed;
                feedFound = true;
            }
        }
    if (found)
        m_toolpathManager->SetMinMax(minimum, maximum, minimumFeed, maximumFeed);
}

// --- the position ----------------------------------------------------------

opCollection::qvVeskanOperationIterator qvVeskanFacade::GetOperationsBegin() const
{
    return m_operations.begin();
}

opCollection::qvVeskanOperationIterator qvVeskanFacade::GetOperationsEnd() const
{
    return m_operations.end();
}

opCollection::qvVeskanOperationIterator qvVeskanFacade::GetCurrentOperation() const
{
    return opCollection::qvVeskanOperationIterator(m_operations.GetStore(), m_position.m_operation);
}

opCollection::qvVeskanComplexMoveIterator qvVeskanFacade::GetCurrentMove(double& completion) const
{
    completion = m_position.m_completion;
    return opCollection::qvVeskanComplexMoveIterator(m_operations.GetStore(),
                                                     m_position.m_operation, m_position.m_move);
}

// Skips leading operations without moves: with 0, 0 and 12 moves the start is operation 2. When no
// operation has a move, the result is a fresh Position.
qvVeskanFacade::Position qvVeskanFacade::StartPosition() const
{
    const auto& operations = StoredOperations(m_operations);
    Position start;
    for (size_t i = 0; i < operations.size(); ++i)
        if (!operations[i].m_moves.empty())
        {
            start.m_operation = i;
            return start;
        }
    return start;
}

namespace
{

// The next and the previous move of a position, across operations; false
// when there is none.
bool NextMove(const std::vector<opCollection::qvVeskanStoredOperation>& operations,
              size_t& operation, size_t& move)
{
    // Written as move + 1 < size, because size - 1 would wrap around for an operation without
    // moves.
    if (operation < operations.size() && move + 1 < operations[operation].m_moves.size())
    {
        ++move;
        return true;
    }
    // Operations without moves are passed over. When there is no further move the function returns
    // false and leaves both arguments as they were, on which its callers rely.
    for (size_t i = operation + 1; i < operations.size(); ++i)
        if (!operations[i].m_moves.empty())
        {
            operation = i;
            move = 0;
            return true;
        }
    return false;
}

bool PreviousMove(const std::vector<opCollection::qvVeskanStoredOperation>& operations,
                  size_t& operation, size_t& move)
{
    // A move index one past the last is accepted and steps back to the last move: with 5 moves, 5
    // becomes 4.
    if (operation < operations.size() && move > 0 && move <= operations[operation].m_moves.size())
    {
        --move;
        return true;
    }
    // The test decrements i before the body runs, so the search begins with the operation before
    // the current one and ends after index 0 without wrapping. An operation index past the end is
    // first brought down to the size, and the search then begins with the last operation.
    for (size_t i = std::min(operation, operations.size()); i-- > 0;)
        if (!operations[i].m_moves.empty())
        {
            operation = i;
            move = operations[i].m_moves.size() - 1;
            return true;
        }
    return false;
}

bool IsOnMove(const std::vector<opCollection::qvVeskanStoredOperation>& operations,
              size_t operation, size_t move)
{
    return operation < operations.size() && move < operations[operation].m_moves.size();
}

} // namespace

// The end is the last move fully done, not merely reached. Operations without moves after it do
// not count, and an empty tool path is at its end from the start.
bool qvVeskanFacade::IsAtEnd() const
{
    const auto& operations = StoredOperations(m_operations);
    size_t operation = m_position.m_operation;
    size_t move = m_position.m_move;
    if (IsOnMove(operations, operation, move) && m_position.m_completion < 1.0)
        return false;
    return !NextMove(operations, operation, move);
}

// The common way for jumps from outside playback. It drops values set by hand, follows with tool
// and stock, then tells the handler and draws. Playback does not come through here; it changes
// m_position itself and leaves the count alone.
void qvVeskanFacade::MoveTo(const Position& position)
{
    const size_t previousOperation = m_position.m_operation;
    m_position = position;
    m_manualValues.clear();
    ++m_positionChanges;
    UpdateViewTool();
    // The stock as it is after the move jumped to.
    const unsigned changes = m_positionChanges;
    FollowWithStock();
    // Following with the stock can lead to another change of position. This call then leaves the
    // telling and the drawing to that change.
    if (m_positionChanges != changes)
        return;
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
    {
        handler->OnChangedToolPathPosition();
        // The operation is compared with the one before the jump, so a jump within an operation
        // tells just the position.
        if (previousOperation != m_position.m_operation)
            handler->OnChangedOperation();
    }
    RenderIfAutomatic();
}

void qvVeskanFacade::RenderIfAutomatic()
{
    if (m_automaticRendering && !m_renderLocked)
        m_view->RenderScene();
}

void qvVeskanFacade::CheckOwnOperation(const opCollection::qvVeskanOperationIterator& op) const
{
    // The range is tested first, then the iterator is compared with one made here from the current
    // store for the same index.
    if (op.GetIndex() >= m_operations.GetNumberOfOperations() ||
        op != opCollection::qvVeskanOperationIterator(m_operations.GetStore(), op.GetIndex()))
        Refuse("The operation is not one of the loaded operations.");
}

void qvVeskanFacade::SetCurrentOperation(const opCollection::qvVeskanOperationIterator& operation)
{
    CheckOwnOperation(operation);
    Position position;
    position.m_operation = operation.GetIndex();
    MoveTo(position);
}

void qvVeskanFacade::SetCurrentMove(const opCollection::qvVeskanOperationIterator& operation,
                                    const opCollection::qvVeskanComplexMoveIterator& move)
{
    // Noted before the checks, so a refused call is in the list as well.
    m_navigationCalls.push_back("SetCurrentMove(" + std::to_string(operation.GetIndex()) + ", " +
                                std::to_string(move.GetMoveIndex()) + ")");
    CheckOwnOperation(operation);
    const auto& stored = StoredOperations(m_operations)[operation.GetIndex()];
    const opCollection::qvVeskanComplexMoveIterator own(m_operations.GetStore(),
                                                        operation.GetIndex(), move.GetMoveIndex());
    // The last part of the condition lets an operation without moves through: it has no valid move
    // index, yet it can be made the current one.
    if (move != own || (move.GetMoveIndex() >= stored.m_moves.size() && !stored.m_moves.empty()))
        Refuse("The move is not one of the operation's moves.");
    Position position;
    position.m_operation = operation.GetIndex();
    position.m_move = move.GetMoveIndex();
    // Choosing a move shows its end, as if it had just been played. SetCurrentOperation differs:
    // it sets a fresh Position with just the operation filled in.
    position.m_completion = stored.m_moves.empty() ? 0.0 : 1.0;
    MoveTo(position);
}

// A step ends the current move or goes to the end of the next. From move 2 at 0.4, two steps give
// move 2 at 1.0 and then move 3 at 1.0. Steps beyond the last move are dropped.
void qvVeskanFacade::GoNStepsFw(int n)
{
    m_navigationCalls.push_back("GoNStepsFw(" + std::to_string(n) + ")");
    const auto& operations = StoredOperations(m_operations);
    Position position = m_position;
    for (int i = 0; i < n; ++i)
    {
        if (IsOnMove(operations, position.m_operation, position.m_move) &&
            position.m_completion < 1.0)
        {
            position.m_completion = 1.0;
            continue;
        }
        if (!NextMove(operations, position.m_operation, position.m_move))
            break;
        position.m_completion = 1.0;
    }
    // The steps were taken on a copy. The handler is told once for all of them, and not at all
    // when nothing changed, as at the end of the path or with n of 0.
    if (!(position == m_position))
        MoveTo(position);
}

void qvVeskanFacade::GoNStepsBk(int n)
{
    m_navigationCalls.push_back("GoNStepsBk(" + std::to_string(n) + ")");
    const auto& operations = StoredOperations(m_operations);
    Position position = m_position;
    for (int i = 0; i < n; ++i)
    {
        // Tried on a copy, so that position keeps its completion for the branch below when there
        // is no previous move.
        Position previous = position;
        if (PreviousMove(operations, previous.m_operation, previous.m_move))
        {
            previous.m_completion = 1.0;
            position = previous;
        }
        else if (IsOnMove(operations, position.m_operation, position.m_move) &&
                 position.m_completion > 0.0)
            position.m_completion = 0.0;
        else
            break;
    }
    if (!(position == m_position))
        MoveTo(position);
}

void qvVeskanFacade::GoToNextOperation()
{
    // Adding on the left keeps the test right for an empty list, where the number of operations
    // less one would wrap around.
    if (m_position.m_operation + 1 >= m_operations.GetNumberOfOperations())
        return;
    Position position;
    position.m_operation = m_position.m_operation + 1;
    MoveTo(position);
}

void qvVeskanFacade::GoToPrevOperation()
{
    // The index is unsigned, so operation 0 has to be caught before 1 is taken from it.
    if (m_position.m_operation == 0 || m_operations.IsEmpty())
        return;
    Position position;
    position.m_operation = m_position.m_operation - 1;
    MoveTo(position);
}

// With 2, MakeTickBudget counts playback in seconds of path time; with 1 it counts steps. The
// handler is told of a real change only.
void qvVeskanFacade::SetSimulationMetrics(int metrics)
{
    if (metrics != 1 && metrics != 2)
        Refuse("The simulation metrics " + std::to_string(metrics) + " are neither 1 nor 2.");
    if (metrics == m_simulationMetrics)
        return;
    m_simulationMetrics = metrics;
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        handler->OnSimulationMetricsChanged();
}

bool qvVeskanFacade::GetIsInvalidTimeBasedInfo() const
{
    return !m_operations.GetStore()->HasValidTimes();
}

// --- axis values -----------------------------------------------------------

std::vector<double> qvVeskanFacade::MoveValuesAt(const Position& position) const
{
    const auto& operations = StoredOperations(m_operations);
    size_t operation = position.m_operation;
    size_t move = position.m_move;
    double share = position.m_completion;
    // An operation without moves stands where the one before it ended.
    if (!IsOnMove(operations, operation, move))
    {
        // A share of 1.0 takes the end of the move that is found. If no move comes before, the
        // first one after it serves; a path without any move gives no values.
        share = 1.0;
        if (!PreviousMove(operations, operation, move) && !NextMove(operations, operation, move))
            return std::vector<double>();
    }
    const auto& stored = operations[operation];
    const cadcam::qvEnrichedPostedMove& to = *stored.m_moves[move];
    // The first move of an operation starts where it ends.
    const cadcam::qvEnrichedPostedMove& from = move > 0 ? *stored.m_moves[move - 1] : to;
    std::vector<double> values(to.GetAxisCount());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const double a = from.GetAxisValue(i);
        const double b = to.GetAxisValue(i);
        // Linear between the two ends: from 10 to 20 with a share of 0.25 gives 12.5. On an
        // operation's first move both ends are the same, so the share makes no difference.
        values[i] = a + (b - a) * share;
    }
    return values;
}

// Gives for each machine axis the index of its value in a move. A path that names X, Z, Y on a
// machine with X, Y, Z gives 0, 2, 1. Case is ignored, and the first match counts.
std::vector<size_t> qvVeskanFacade::AxisSources(size_t operation) const
{
    const auto& operations = StoredOperations(m_operations);
    const std::vector<std::string> none;
    const std::vector<std::string>& names =
        operation < operations.size() ? operations[operation].m_operation.GetAxisNames() : none;
    std::vector<size_t> sources(m_machineAxes.size());
    for (size_t k = 0; k < m_machineAxes.size(); ++k)
    {
        size_t found = names.size();
        for (size_t i = 0; i < names.size() && found == names.size(); ++i)
            if (SameName(names[i], m_machineAxes[k].GetAxisName()))
                found = i;
        // Unnamed values are in the machine's order.
        sources[k] = names.empty() ? k : found;
    }
    return sources;
}

void qvVeskanFacade::MachineValuesFrom(const std::vector<size_t>& sources, const double* values,
                                       size_t count, std::vector<double>& machine) const
{
    // Sized by the machine, not by the move: an axis whose source index is not below count keeps
    // the 0.0 set here.
    machine.assign(m_machineAxes.size(), 0.0);
    // Only linear axes are converted: in an inch path 2.0 on a linear axis becomes 50.8, while
    // 90.0 on a rotary axis stays 90.0.
    for (size_t k = 0; k < m_machineAxes.size(); ++k)
    {
        if (sources[k] < count)
            machine[k] = values[sources[k]];
        // The machine works in millimetres.
        if (m_toolPathUnits == kInch && m_machineAxes[k].GetAxisType() == qvVeskanAxis::Linear)
            machine[k] *= veskan::kMillimetresPerInch;
    }
}

std::vector<double> qvVeskanFacade::MachineValues(size_t operation,
                                                  const std::vector<double>& values) const
{
    std::vector<double> machine;
    MachineValuesFrom(AxisSources(operation), values.data(), values.size(), machine);
    return machine;
}

// Looks in order of precedence: a value set by hand, the machine's axis, then an axis named by the
// current operation alone. The first two are in the machine's units, the last is the path's value
// unconverted. An unknown name throws.
double qvVeskanFacade::GetAxisValue(const std::string& name) const
{
    for (const auto& manual : m_manualValues)
        if (SameName(manual.first, name))
            return manual.second;
    for (size_t k = 0; k < m_machineAxes.size(); ++k)
        if (SameName(m_machineAxes[k].GetAxisName(), name))
            return MachineValues(m_position.m_operation, MoveValuesAt(m_position))[k];
    const auto& operations = StoredOperations(m_operations);
    if (m_position.m_operation < operations.size())
    {
        const std::vector<std::string>& names =
            operations[m_position.m_operation].m_operation.GetAxisNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (SameName(names[i], name))
            {
                const std::vector<double> values = MoveValuesAt(m_position);
                return i < values.size() ? values[i] : 0.0;
            }
    }
    Refuse("The axis " + name + " is unknown.");
}

// Overrides one axis until the position next changes; MoveTo, playback and a restart all clear
// these values. The position itself and its count stay as they are, so a call from a reaction does
// not by itself end the running tick.
void qvVeskanFacade::SetAxisValue(double value, const std::string& axis)
{
    // Known names only.
    GetAxisValue(axis);
    // Searched without regard to case, as GetAxisValue does. Using the map's own lookup could
    // leave "x" and "X" side by side with different values.
    const auto found = std::find_if(m_manualValues.begin(), m_manualValues.end(),
                                    [&axis](const std::pair<const std::string, double>& entry)
                                    { return SameName(entry.first, axis); });
    if (found != m_manualValues.end())
        found->second = value;
    else
        m_manualValues[axis] = value;
    UpdateViewTool();
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        handler->OnChangedToolPathPosition();
    RenderIfAutomatic();
}

cadcam::qvTPoint3d<float> qvVeskanFacade::GetToolTipInWorkpieceCoordinates() const
{
    const cadcam::qvTPoint3d<double> tip = CurrentToolPose().m_tip;
    return cadcam::qvTPoint3d<float>(static_cast<float>(tip.x), static_cast<float>(tip.y),
                                     static_cast<float>(tip.z));
}

// The centre lies one tool radius from the tip along the tool axis: tip (0, 0, 5), axis (0, 0, 1)
// and a diameter of 6 give (0, 0, 8). The first tool of the operation counts; without one the
// centre is the tip.
cadcam::qvTPoint3d<float> qvVeskanFacade::GetToolCenterInWorkpieceCoordinates() const
{
    const veskan::qvToolPose pose = CurrentToolPose();
    const auto& operations = StoredOperations(m_operations);
    double radius = 0.0;
    if (m_position.m_operation < operations.size() &&
        !operations[m_position.m_operation].m_tools.empty())
        radius = operations[m_position.m_operation].m_tools.front().GetDiameter() / 2.0;
    cadcam::qvTPoint3d<float> centre;
    for (int i = 0; i < 3; ++i)
        centre[i] = static_cast<float>(pose.m_tip[i] + pose.m_axis[i] * radius);
    return centre;
}

// Values set by hand go in after the conversion to millimetres, so they are taken as given.
// Converting them too would scale them by 25.4 in an inch path.
std::vector<double> qvVeskanFacade::CurrentMachineValues() const
{
    std::vector<double> machine = MachineValues(m_position.m_operation, MoveValuesAt(m_position));
    for (size_t k = 0; k < m_machineAxes.size(); ++k)
        for (const auto& manual : m_manualValues)
            if (SameName(manual.first, m_machineAxes[k].GetAxisName()))
                machine[k] = manual.second;
    return machine;
}

veskan::qvToolPose qvVeskanFacade::CurrentToolPose() const
{
    // Without kinematics there may be no machine axes to map the values to, so the path's values
    // are used directly; values set by hand have no effect here.
    if (!m_kinematics)
    {
        const std::vector<double> values = MoveValuesAt(m_position);
        return ToolPoseFrom(values.data(), values.size(), 0.0);
    }
    const std::vector<double> machine = CurrentMachineValues();
    return ToolPoseFrom(machine.data(), machine.size(), ToolLength(m_position.m_operation));
}

// In millimetres, to match the machine values it is used with. Without a machine, or with an
// operation index past the end, the length is 0.0.
double qvVeskanFacade::ToolLength(size_t operation) const
{
    const auto& operations = StoredOperations(m_operations);
    if (m_machine.IsNull() || operation >= operations.size())
        return 0.0;
    const double length = veskan::PostedToolLength(operations[operation].m_operation, *m_machine);
    return m_toolPathUnits == kInch ? length * veskan::kMillimetresPerInch : length;
}

veskan::qvToolPose qvVeskanFacade::ToolPoseFrom(const double* values, size_t count,
                                                double length) const
{
    if (!m_kinematics)
    {
        // The fallback stands the tool upright along Z with its tip at the first three values. The
        // length is not used.
        veskan::qvToolPose pose;
        pose.m_axis = cadcam::qvTPoint3d<double>(0.0, 0.0, 1.0);
        for (size_t i = 0; i < kTranslationAxes && i < count; ++i)
            pose.m_tip[static_cast<int>(i)] = static_cast<float>(values[i]);
        return pose;
    }
    return m_kinematics->ComputeToolPose(cadcam::qvTPoint3d<double>(), length, values, count);
}

void qvVeskanFacade::GetMoveListTextRow(std::vector<std::string>& cells,
                                        const opCollection::qvVeskanOperationIterator& operation,
                                        const opCollection::qvVeskanComplexMoveIterator& move) const
{
    cells.clear();
    const unsigned count = move.GetAxisCount();
    for (unsigned i = 0; i < count; ++i)
    {
        char text[64];
        // snprintf stays within the buffer and ends the text with a null; a longer number would be
        // cut at 63 characters.
        std::snprintf(text, sizeof text, "%.*f", int(m_moveListPrecision), move.GetAxisValue(i));
        cells.push_back(text);
    }
    (void)operation;
}

// --- playback --------------------------------------------------------------

void qvVeskanFacade::SetStatus(int state)
{
    // Setting the state that already holds does nothing, so the handler hears each change once,
    // and a run in progress does not get its tick time set anew.
    if (m_status.GetState() == state)
        return;
    m_status = qvVeskanSimulationStatus(state);
    // Playback by time counts from the start of the run, not the last pause.
    if (state == qvVeskanSimulationStatus::Running)
        m_lastTickTime = Now();
    FollowStatusWithClock();
    // A copy, so that told keeps the state of this change even when a reaction sets another one
    // meanwhile.
    qvVeskanSimulationStatus told = m_status;
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        handler->OnChangedSimulationState(told);
}

void qvVeskanFacade::RunSimulation()
{
    Record("RunSimulation");
    if (IsMoveListEmpty())
        return;
    SetStatus(qvVeskanSimulationStatus::Running);
    // Also when running already: the clock may have been wanting a timer.
    FollowStatusWithClock();
}

void qvVeskanFacade::PauseSimulation()
{
    if (m_status.GetState() == qvVeskanSimulationStatus::Running)
        SetStatus(qvVeskanSimulationStatus::Paused);
}

// The status changes before the rewind, so the reactions to the new position already find the
// simulation stopped.
void qvVeskanFacade::StopSimulation(bool rewind)
{
    SetStatus(qvVeskanSimulationStatus::Stopped);
    if (rewind && !IsMoveListEmpty())
        MoveTo(StartPosition());
}

void qvVeskanFacade::SetSimulationSpeed(short speed)
{
    m_simulationSpeed = std::clamp(speed, kMinSimulationSpeed, kMaxSimulationSpeed);
}

// Two units of speed double the steps: speed 0 gives 10, speed 2 gives 20, speed -2 gives 5, and
// speed 1 gives 14 after rounding. Dividing by 2.0 keeps the odd speeds apart from their
// neighbours, and at least one step remains so that playback moves on.
int qvVeskanFacade::GetStepsPerTick(short speed)
{
    const short s = std::clamp(speed, kMinSimulationSpeed, kMaxSimulationSpeed);
    const long steps = std::lround(10.0 * std::pow(2.0, s / 2.0));
    return static_cast<int>(std::max(1L, steps));
}

void qvVeskanFacade::RestartSimulation()
{
    // The handler may be replaced from inside its own reaction.
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        handler->OnBeginRestart();
    // Advance compares this count around the handler's reaction to the last step, and keeps the
    // simulation running when it has risen.
    ++m_restartCount;
    m_position = StartPosition();
    m_manualValues.clear();
    // Ends the loop of a tick that is under way, should the restart come from a reaction to a
    // move's events. The status is left alone: a running simulation plays on from the start.
    ++m_positionChanges;
    UpdateViewTool();
    ResetVerification(false);
    FollowWithStock();
    if (!handler.IsNull())
        handler->OnRestart();
}

void qvVeskanFacade::InjectCollisionForTests(unsigned nci,
                                             const qvVeskanCollisionInformation& information)
{
    m_injectedCollisions[nci].push_back(information);
}

void qvVeskanFacade::InjectVerificationFailureForTests(unsigned nci, const std::string& first,
                                                       const std::string& second, double completion,
                                                       unsigned kinds)
{
    m_injectedVerifications[nci].push_back({first, second, completion, kinds});
}

// Checks the end of the move, not the way to it. The operation and the move have to exist once the
// machine has axes, since the move is read without a test.
std::vector<qvVeskanFacade::AxisViolation> qvVeskanFacade::LimitViolations(size_t operation,
                                                                           size_t move) const
{
    std::vector<AxisViolation> violations;
    if (m_machineAxes.empty())
        return violations;
    const cadcam::qvEnrichedPostedMove& posted =
        *StoredOperations(m_operations)[operation].m_moves[move];
    std::vector<double> values(posted.GetAxisCount());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = posted.GetAxisValue(i);
    const std::vector<double> machine = MachineValues(operation, values);
    for (size_t k = 0; k < machine.size(); ++k)
    {
        const qvVeskanAxis& axis = m_machineAxes[k];
        // This has to come first: NaN compares false with either bound and would pass as within
        // the travel.
        if (!std::isfinite(machine[k]))
            violations.push_back({k, Handler::oorInvalidValue, machine[k]});
        else if (machine[k] < axis.GetMinValue() - veskan::kAxisLimitTolerance)
            violations.push_back({k, Handler::oorBelowMinimum, machine[k]});
        else if (machine[k] > axis.GetMaxValue() + veskan::kAxisLimitTolerance)
            violations.push_back({k, Handler::oorAboveMaximum, machine[k]});
    }
    return violations;
}

// Reports what happens on the move just entered: axes out of range, then the cut of the stock,
// then injected collisions and verification failures. False means that a reaction paused, stopped
// or moved the position, and the rest is not told. The position must be on a move.
bool qvVeskanFacade::ReportMoveEvents()
{
    const unsigned changes = m_positionChanges;
    // Asked after each reaction. The count is needed beside the status, because a reaction may
    // jump elsewhere or restart while the simulation goes on running.
    const auto stillPlaying = [this, changes]()
    {
        return m_status.GetState() == qvVeskanSimulationStatus::Running &&
               m_positionChanges == changes;
    };
    // A copy of the position, so that the number and the iterators told below are those of the
    // move entered.
    const Position at = m_position;
    const HandlerPointer handler = Handler();
    if (!handler.IsNull())
        for (const AxisViolation& violation : LimitViolations(at.m_operation, at.m_move))
        {
            // The view's tool is drawn once a tick, so it may lag behind m_position; it is brought
            // up to date before each reaction that could look at it.
            FreshenViewTool();
            const Handler::oorType kind = violation.m_kind;
            handler->OnOutOfRangeEvent(m_machineAxes[violation.m_axis].GetAxisName(), kind);
            if (!stillPlaying())
                return false;
        }
    // The stock is cut without a handler too: it is drawn.
    if (!VerifyPlayedMoves(stillPlaying))
        return false;
    if (handler.IsNull())
        return true;
    const opCollection::qvVeskanOperationList held = m_operations;
    // The number counts on from the operation's first one: with m_firstNci at 100, move 3 is 103.
    // The injected events are looked up by it.
    const unsigned nci =
        StoredOperations(held)[at.m_operation].m_firstNci + static_cast<unsigned>(at.m_move);
    // Copies: a reaction may load another tool path.
    const auto collisions = m_injectedCollisions.find(nci);
    const std::vector<qvVeskanCollisionInformation> toldCollisions =
        collisions != m_injectedCollisions.end() ? collisions->second
                                                 : std::vector<qvVeskanCollisionInformation>();
    const auto failures = m_injectedVerifications.find(nci);
    const std::vector<InjectedVerification> toldFailures =
        failures != m_injectedVerifications.end() ? failures->second
                                                  : std::vector<InjectedVerification>();
    for (const qvVeskanCollisionInformation& information : toldCollisions)
    {
        FreshenViewTool();
        handler->OnCollisionEvent(information);
        if (!stillPlaying())
            return false;
    }
    for (const InjectedVerification& failure : toldFailures)
    {
        FreshenViewTool();
        const double completion = failure.m_completion;
        handler->OnVerificationFailed(
            opCollection::qvVeskanOperationIterator(held.GetStore(), at.m_operation),
            opCollection::qvVeskanComplexMoveIterator(held.GetStore(), at.m_operation, at.m_move),
            failure.m_first, failure.m_second, completion, failure.m_kinds);
        if (!stillPlaying())
            return false;
    }
    return true;
}

// Each unit of speed doubles the time factor: 3 gives 8, 0 gives 1, -1 gives 0.5. Playback by
// steps needs two units for a doubling.
double qvVeskanFacade::GetTimeFactor(short speed)
{
    return std::ldexp(1.0, std::clamp(speed, kMinSimulationSpeed, kMaxSimulationSpeed));
}

void qvVeskanFacade::SetPlaybackClock(PlaybackClock clock)
{
    m_playbackClock = std::move(clock);
    // Read from the new clock at once; otherwise the next tick would take the difference between
    // two unrelated clocks.
    m_lastTickTime = Now();
}

double qvVeskanFacade::Now() const
{
    if (m_playbackClock)
        return m_playbackClock();
    // Seconds as a double. The steady clock does not go back when the system time is set.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double qvVeskanFacade::MoveDuration(size_t operation, size_t move) const
{
    const auto& stored = StoredOperations(m_operations)[operation];
    const cadcam::qvEnrichedPostedMove* from = move > 0 ? stored.m_moves[move - 1] : nullptr;
    // A move without a measure passes 0.0 as its measured time. The first move of an operation has
    // no predecessor, so from is null for it.
    const double measured = move < stored.m_measures.size() ? stored.m_measures[move].m_time : 0.0;
    return qvVeskanPlaybackMoveTime(measured, from, *stored.m_moves[move]);
}

// Called once at the start of a tick, as it also moves m_lastTickTime on. That happens for every
// kind of budget, so a switch to playback by time does not count the time played by steps.
qvVeskanFacade::TickBudget qvVeskanFacade::MakeTickBudget()
{
    TickBudget budget;
    const double now = Now();
    // The elapsed time stays between 0 and kLongestTick: a clock that went back moves nothing, and
    // a long gap between ticks does not make playback leap ahead.
    const double elapsed = std::clamp(now - m_lastTickTime, 0.0, kLongestTick);
    m_lastTickTime = now;
    // Top speed without automatic rendering takes precedence over the metrics: moves are played
    // whole, as many as fit before the deadline.
    if (m_simulationSpeed >= kMaxSimulationSpeed && !m_automaticRendering)
    {
        budget.m_kind = TickBudget::RealTime;
    }
    else if (m_simulationMetrics == 2)
    {
        budget.m_kind = TickBudget::Seconds;
        // With 0.05 seconds elapsed at speed 3, the tick may spend 0.05 * 8 = 0.4 seconds of path
        // time.
        budget.m_seconds = elapsed * GetTimeFactor(m_simulationSpeed);
    }
    else
        budget.m_steps = GetStepsPerTick(m_simulationSpeed);
    // The deadline applies to all kinds of budget, so a costly cut of the stock cannot hold the
    // window loop for a whole large budget.
    budget.m_deadline = now + kTickBudget;
    return budget;
}

bool qvVeskanFacade::IsSpent(const TickBudget& budget) const
{
    if (budget.m_spent)
        return true;
    switch (budget.m_kind)
    {
    case TickBudget::Steps:
        return budget.m_steps <= 0;
    case TickBudget::Seconds:
        // Written with a negation so that NaN counts as spent too and the loop in Advance ends.
        return !(budget.m_seconds > 0.0);
    case TickBudget::RealTime:
        // This kind has nothing to use up; it ends by the deadline, which sets m_spent.
        return false;
    }
    return true;
}

// Plays as much of the current move as the budget allows and leaves the remainder for the next
// one. Advance calls it with a budget that is not spent and a completion below 1.0.
void qvVeskanFacade::TakeFromMove(TickBudget& budget)
{
    double& completion = m_position.m_completion;
    switch (budget.m_kind)
    {
    case TickBudget::Steps:
    {
        // Whole steps, so that ten tenths end the move exactly.
        const int done = static_cast<int>(std::lround(completion * kStepsPerMove));
        // With ten steps to a move, completion 0.3 and 9 steps left: 3 are done, 7 are taken, the
        // move ends at 1.0 and 2 steps go to the next. A completion of 0.97, left by playback by
        // time, rounds to 10 done and ends without using a step.
        const int take = std::min(budget.m_steps, kStepsPerMove - done);
        budget.m_steps -= std::max(take, 0);
        completion = std::min(1.0, double(done + std::max(take, 0)) / kStepsPerMove);
        break;
    }
    case TickBudget::Seconds:
    {
        const double duration = MoveDuration(m_position.m_operation, m_position.m_move);
        const double left = (1.0 - completion) * duration;
        // For a move of 2 seconds at 0.25, 1.5 seconds are left: a budget of 2.0 ends it and keeps
        // 0.5, a budget of 0.5 brings it to 0.5. A move of no duration ends here as well, so the
        // division below is not reached with zero.
        if (budget.m_seconds >= left)
        {
            budget.m_seconds -= left;
            completion = 1.0;
        }
        else
        {
            completion = std::min(1.0, completion + budget.m_seconds / duration);
            budget.m_seconds = 0.0;
        }
        break;
    }
    case TickBudget::RealTime:
        completion = 1.0;
        break;
    }
}

// Plays the given number of ticks, or fewer when the status leaves Running. Each tick has its own
// budget; within it the loop either plays part of the current move or steps on to the next one.
void qvVeskanFacade::Advance(int ticks)
{
    for (int tick = 0; tick < ticks; ++tick)
    {
        if (m_status.GetState() != qvVeskanSimulationStatus::Running)
            return;
        // A reaction may load other operations: these stay alive meanwhile.
        const opCollection::qvVeskanOperationList held = m_operations;
        const auto& operations = StoredOperations(held);
        const size_t startOperation = m_position.m_operation;
        // Playback changes m_position without raising the count, so a difference later in the tick
        // means that a reaction set the position.
        const unsigned startChanges = m_positionChanges;
        bool moved = false;
        TickBudget budget = MakeTickBudget();
        while (!IsSpent(budget))
        {
            if (IsOnMove(operations, m_position.m_operation, m_position.m_move) &&
                m_position.m_completion < 1.0)
            {
                // Exactly 0.0 marks a move not begun, as the step to the next move sets it. Taken
                // before TakeFromMove, which raises the completion.
                const bool entering = m_position.m_completion == 0.0;
                TakeFromMove(budget);
                moved = true;
                // Values set by hand hold while the position rests; once a move is played the axes
                // follow the path again.
                m_manualValues.clear();
                // Drawn once a tick; a reaction to the events sees it fresh.
                m_viewToolStale = true;
                // Reported once: the share is taken first. The handler may
                // pause, stop or move the position.
                if (entering && !ReportMoveEvents())
                    break;
                // Read after the move's cut: a tick ends on a move's end.
                budget.m_spent = Now() >= budget.m_deadline;
                continue;
            }
            // Reached when the current move is done or the operation has none. The budget was
            // tested before, so a tick that used it up exactly stays at the end of its move
            // instead of at the start of the next.
            Position next = m_position;
            if (!NextMove(operations, next.m_operation, next.m_move))
                break;
            next.m_completion = 0.0;
            m_position = next;
        }
        // The loop just marked the view's tool as stale; it is brought up to date here, before the
        // handler and the drawing, whichever way the loop ended.
        FreshenViewTool();
        const HandlerPointer handler = Handler();
        // A position the handler set was told already.
        if (moved && m_positionChanges == startChanges)
        {
            if (!handler.IsNull())
            {
                handler->OnChangedToolPathPosition();
                // Compared with the operation at the start of the tick: a tick that runs through
                // several operations tells the change once.
                if (m_position.m_operation != startOperation)
                    handler->OnChangedOperation();
            }
            RenderIfAutomatic();
        }
        // Both are asked again, because the reactions above may have paused playback or moved the
        // position away from the end.
        if (m_status.GetState() == qvVeskanSimulationStatus::Running && IsAtEnd())
        {
            // The count is kept from before the reaction; a restart inside it changes
            // m_restartCount, and the stop below is then left out.
            const int restarts = m_restartCount;
            if (!handler.IsNull())
                handler->OnLastSimulationStepCompleted();
            // A loop restarts from the reaction and plays on.
            if (m_restartCount == restarts)
                SetStatus(qvVeskanSimulationStatus::Stopped);
        }
    }
}
