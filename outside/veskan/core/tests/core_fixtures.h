/*
 * Builds small metric operation lists for tests and writes down the notifications a facade sends.
 * Moves described by plain structs become posted toolpaths through Posted, which Operation joins
 * with tools and axis names; ThreeOperations is the ready-made list. OperationAt and MoveAt step
 * to a place in a loaded facade. Recorder turns notifications into numbered texts, some with the
 * current position, so that a test can compare a whole sequence with expected strings.
 */
#pragma once

// Small operation lists and a recording handler for the core's tests.

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvMills.h"
#include "outside/veskan/core/qvToolpathColorScheme.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"

namespace core_fixtures
{

typedef std::list<qvVeskanCADCAMInputOperation> OperationList;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

struct Move
{
    // One value per axis, in the order of the operation's axis names.
    std::vector<float> values;
    bool rapid = false;
    float time = 1.0f;
    std::string name;
    int32_t kind = 0; // the posted move type plus one; 0 for none
};

// A scheme's keys and red parts, in its order.
inline std::vector<std::string> Keys(const tpgraphic::qvToolpathColorScheme& scheme)
{
    std::vector<std::string> keys;
    for (auto it = scheme.GetListBegin(); it != scheme.GetListEnd(); ++it)
        keys.push_back(it->first);
    return keys;
}

// Walks the scheme in the same order as Keys, so the entries at one index of both results belong
// together.
inline std::vector<float> Reds(const tpgraphic::qvToolpathColorScheme& scheme)
{
    std::vector<float> reds;
    for (auto it = scheme.GetListBegin(); it != scheme.GetListEnd(); ++it)
        reds.push_back(it->second.GetRed());
    return reds;
}

inline misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> Posted(const std::vector<Move>& moves)
{
    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> posted(new cadcam::qvEnrichedPostedTP);
    for (const Move& m : moves)
    {
        // The move is created with as many axes as it has values, so the loop below fills each of
        // them.
        cadcam::qvEnrichedPostedMove move(static_cast<uint32_t>(m.values.size()));
        for (size_t i = 0; i < m.values.size(); ++i)
            move.SetAxisValue(i, m.values[i]);
        move.SetRapid(m.rapid);
        move.SetTime(m.time);
        // Rapid moves carry no feed rate; the others share one fixed value, so tests vary the time
        // instead.
        move.SetFeedRate(m.rapid ? 0.0f : 600.0f);
        move.SetOptionalString(m.name);
        move.SetKind(m.kind);
        posted->AddMove(move);
    }
    return posted;
}

inline cadcam::qvEnrichedTool EndMill(long number, double diameter, const std::string& comment)
{
    return cadcam::qvEnrichedTool(
        misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvEndMill(
            diameter, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
            cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric)),
        "mill", comment, number, 0.01);
}

inline cadcam::qvEnrichedTool Drill(long number, double diameter)
{
    return cadcam::qvEnrichedTool(
        misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvDrill(
            diameter, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
            cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), 118.0, kMetric)),
        "drill", "", number, 0.01);
}

// The default axes suit moves of three values; moves with another count need their own axis names.
inline qvVeskanCADCAMInputOperation
Operation(long number, const std::string& comment, const std::vector<Move>& moves,
          const std::vector<cadcam::qvEnrichedTool>& tools = {},
          const std::vector<std::string>& axes = {"X", "Y", "Z"})
{
    qvVeskanCADCAMInputOperation operation;
    operation.SetNumber(number);
    operation.SetComment(comment);
    operation.SetAxisNames(axes);
    operation.SetTools(tools);
    operation.SetEnrichedPostedTP(Posted(moves));
    return operation;
}

// Three operations: 3 moves, none, 2 moves (block numbers 0-2 and 3-4).
inline OperationList ThreeOperations()
{
    OperationList list;
    // The times add up to 6 here and to 2 in the third operation, 8 for the list.
    list.push_back(Operation(10, "rough",
                             {{{0, 0, 0}, true, 1.0f, "BLK1"},
                              {{10, 0, 0}, false, 2.0f, "BLK2<EOC>start"},
                              {{10, 20, 0}, false, 3.0f, ""}},
                             {EndMill(1, 8.0, "flat\nD8"), Drill(2, 5.0)}));
    // Has neither moves nor tools, so walking the list must step across an operation without a
    // position of its own.
    list.push_back(Operation(20, "empty", {}));
    // Uses tool number 1 again, with the same diameter as in the first operation but an empty
    // comment.
    list.push_back(Operation(30, "finish",
                             {{{10, 20, -5}, false, 1.5f, "N40"}, {{0, 20, -5}, true, 0.5f, "N50"}},
                             {EndMill(1, 8.0, "")}));
    return list;
}

// The loaded operation, and the move of an operation, by indexes.
inline opCollection::qvVeskanOperationIterator OperationAt(const qvVeskanFacade& core, size_t index)
{
    // Steps without a range check, so the index must not exceed the number of operations.
    opCollection::qvVeskanOperationIterator operation = core.GetOperationsBegin();
    for (size_t i = 0; i < index; ++i)
        ++operation;
    return operation;
}

// Both indexes count from zero and are not checked: MoveAt(core, 2, 1) is the last move of
// ThreeOperations, block number 4.
inline opCollection::qvVeskanComplexMoveIterator MoveAt(const qvVeskanFacade& core,
                                                        size_t operation, size_t index)
{
    opCollection::qvVeskanComplexMoveIterator move = OperationAt(core, operation).GetMovesBegin();
    for (size_t i = 0; i < index; ++i)
        ++move;
    return move;
}

// Records every notification as a short text, in order.
class Recorder : public qvVeskanPluginNotificationHandler
{
public:
    // Without a facade the events are still recorded, but with no position after them.
    explicit Recorder(qvVeskanFacade* facade = nullptr) : m_facade(facade) {}

    void OnCollisionEvent(const qvVeskanCollisionInformation& info) override
    {
        Add("1:" + info.GetFirstObjectCollidingComponentId() + "-" +
            info.GetSecondObjectCollidingComponentId() + At());
    }
    void OnOutOfRangeEvent(const std::string& axis, const oorType& kind) override
    {
        Add("2:" + axis + std::to_string(int(kind)) + At());
    }
    void OnChangedSimulationState(qvVeskanSimulationStatus& status) override
    {
        Add("4:" + std::to_string(status.GetState()));
    }
    void OnLastSimulationStepCompleted() override { Add("5"); }
    void OnChangedToolPathPosition() override { Add("6" + At()); }
    void OnChangedOperation() override { Add("7"); }
    void OnToolPathInvalidated() override { Add("10"); }
    void OnNewToolPathLoaded() override { Add("11"); }
    void OnMachineDefinitionInvalidated() override { Add("13"); }
    void OnNewMachineDefinitionLoaded() override { Add("14"); }
    void OnVerificationFailed(opCollection::qvVeskanOperationIterator op,
                              opCollection::qvVeskanComplexMoveIterator move,
                              const std::string& first, const std::string& second,
                              const double& completion, unsigned kinds) override
    {
        // Uses the operation and move handed over, not the facade's current position. The
        // completion is cut to a whole percent, where At rounds it.
        Add("16:" + std::to_string(op.GetOperationNumber()) + "/" +
            std::to_string(move.GetNciNr()) + " " + first + "-" + second + " " +
            std::to_string(int(completion * 100)) + " " + std::to_string(kinds));
    }
    void OnBeginRestart() override { Add("22"); }
    void OnRestart() override { Add("23"); }
    void OnSimulationMetricsChanged() override { Add("31"); }

    // The position as "@nci/percent" when a facade is known.
    std::string At() const
    {
        // An empty move list has no current move to ask for, so the position is left out.
        if (m_facade == nullptr || m_facade->IsMoveListEmpty())
            return "";
        double completion = 0.0;
        const auto move = m_facade->GetCurrentMove(completion);
        const auto op = m_facade->GetCurrentOperation();
        // At the end of an operation's moves there is no block number to read, so the operation's
        // number stands in, as in "@op20".
        if (move == op.GetMovesEnd())
            return "@op" + std::to_string(op.GetOperationNumber());
        // Adding 0.5 rounds the percent: 0.29 * 100 comes out just under 29 in a double and would
        // otherwise be cut to 28.
        return "@" + std::to_string(move.GetNciNr()) + "/" +
               std::to_string(int(completion * 100 + 0.5));
    }
    void Add(const std::string& event)
    {
        // Stored before the reaction runs, so the reaction finds its event already last in the
        // list, and notifications it causes are recorded after it.
        m_events.push_back(event);
        if (m_reaction)
            m_reaction(event);
    }

    // Not owned, and may be null; a facade given here must live as long as events arrive.
    qvVeskanFacade* m_facade;
    std::vector<std::string> m_events;
    // Optional: lets a test act from inside a notification, for instance by calling the facade
    // again.
    std::function<void(const std::string&)> m_reaction;
};

} // namespace core_fixtures
