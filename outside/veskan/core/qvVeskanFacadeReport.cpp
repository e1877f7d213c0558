/*
 * Walks the held operations move by move and writes a text report of tools, moves, axis-limit
 * violations, collisions, verification failures and time. Limits are tested through
 * LimitViolations, while collisions and verification failures are looked up in the facade's
 * injected tables by the move's running number. Findings gather in separate text buffers, because
 * the report puts a count ahead of its list. The file is opened after the walk and the last cancel
 * test, so a canceled run leaves an earlier report untouched.
 */
#include "outside/veskan/core/qvVeskanFacade.h"

#include <fstream>
#include <set>
#include <sstream>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "outside/veskan/core/qvVeskanOperationStore.h"
#include "outside/veskan/model/qvIProgressHandler.h"

namespace
{

// Moves between two progress positions.
constexpr unsigned kProgressMoves = 1024;

// As the command-line simulation names a move: the operation's number, the
// move's place in it counted from 1 and its label.
std::string TextMove(const opCollection::qvVeskanStoredOperation& operation, size_t move)
{
    // The index counts from 0 and must lie within m_moves: operation 7, index 0 and label "G0"
    // give "operation 7, move 1 (G0)".
    std::string text = "operation " + std::to_string(operation.m_operation.GetNumber()) +
                       ", move " + std::to_string(move + 1);
    const std::string label = operation.m_moves[move]->GetName();
    if (!label.empty())
        text += " (" + label + ")";
    return text;
}

} // namespace

void qvVeskanFacade::SimulateAllAndWriteReport(const std::string& path, qvIProgressHandler* handler)
{
    // The reference below points into held's store, so held has to live until the report is
    // written.
    const opCollection::qvVeskanOperationList held = m_operations;
    const auto& operations = held.GetStore()->GetOperations();
    if (handler != nullptr)
        handler->SetRange(held.GetNumberOfMoves());

    std::ostringstream violations, collisions, failures;
    size_t violationCount = 0, collisionCount = 0, failureCount = 0;
    size_t rapid = 0, feed = 0, toolChanges = 0;
    std::set<std::pair<long, std::string>> tools;
    bool haveTool = false;
    std::pair<long, std::string> lastTool;
    unsigned done = 0;
    for (size_t o = 0; o < operations.size(); ++o)
    {
        const opCollection::qvVeskanStoredOperation& operation = operations[o];
        // An operation without moves adds no tool and no tool change, yet the report's operation
        // count includes it.
        if (operation.m_moves.empty())
            continue;
        // The first tool of the operation is the one that cuts.
        const auto& entries = operation.m_operation.GetTools();
        if (!entries.empty())
        {
            const std::pair<long, std::string> key(entries.front().GetNumber(),
                                                   entries.front().GetName());
            tools.insert(key);
            // The first tool is no change: tools 1, 1, 2, 1 give two tools and two changes. An
            // operation without tools leaves lastTool as it was. Number and name together make the
            // key, so one number under two names counts as two tools.
            if (haveTool && key != lastTool)
                ++toolChanges;
            haveTool = true;
            lastTool = key;
        }
        for (size_t m = 0; m < operation.m_moves.size(); ++m)
        {
            ++(operation.m_moves[m]->GetRapid() ? rapid : feed);
            // LimitViolations takes positions in the operation list, so o must go on counting the
            // skipped operations.
            for (const AxisViolation& violation : LimitViolations(o, m))
            {
                const qvVeskanAxis& axis = m_machineAxes[violation.m_axis];
                ++violationCount;
                violations << "  " << TextMove(operation, m) << ": " << axis.GetAxisName();
                // An invalid value has no limit to print. Of the other kinds, below-minimum is
                // shown against the minimum and the rest against the maximum.
                if (violation.m_kind == qvVeskanPluginNotificationHandler::oorInvalidValue)
                    violations << " is no value\n";
                else
                    violations << " " << misc::from_double_value(violation.m_value, 4) << " beyond "
                               << misc::from_double_value(
                                      violation.m_kind ==
                                              qvVeskanPluginNotificationHandler::oorBelowMinimum
                                          ? axis.GetMinValue()
                                          : axis.GetMaxValue(),
                                      4)
                               << "\n";
            }
            // The injected tables are keyed by this number: a first number of 40 and m = 2 give
            // 42.
            const unsigned nci = operation.m_firstNci + static_cast<unsigned>(m);
            const auto collided = m_injectedCollisions.find(nci);
            if (collided != m_injectedCollisions.end())
                for (const qvVeskanCollisionInformation& information : collided->second)
                {
                    ++collisionCount;
                    collisions << "  " << TextMove(operation, m) << ": "
                               << information.GetFirstObjectCollidingComponentId() << " - "
                               << information.GetSecondObjectCollidingComponentId() << "\n";
                }
            const auto failed = m_injectedVerifications.find(nci);
            if (failed != m_injectedVerifications.end())
                for (const InjectedVerification& failure : failed->second)
                {
                    ++failureCount;
                    failures << "  " << TextMove(operation, m) << ": " << failure.m_first << " - "
                             << failure.m_second << ", kinds " << failure.m_kinds << "\n";
                }
            // The increment stands left of the handler test, so moves are counted without a
            // handler too. For 2500 moves the positions are 1024, 2048 and, after the loop, 2500.
            if (++done % kProgressMoves == 0 && handler != nullptr)
            {
                handler->SetPosition(done);
                if (handler->IsCanceled())
                    throw misc::qvException(0, "The simulation was canceled.", nullptr);
            }
        }
    }
    if (handler != nullptr)
    {
        handler->SetPosition(done);
        if (handler->IsCanceled())
            throw misc::qvException(0, "The simulation was canceled.", nullptr);
    }

    std::ostringstream out;
    out << "simulation report\n";
    out << "machine: " << (m_machineFileName.empty() ? "none" : m_machineFileName) << " (axes";
    for (const qvVeskanAxis& axis : m_machineAxes)
        out << " " << axis.GetAxisName();
    out << ")\n";
    out << "operations: " << operations.size() << ", tools: " << tools.size()
        << ", tool changes: " << toolChanges << "\n";
    out << "moves: " << held.GetNumberOfMoves() << " (rapid " << rapid << ", feed " << feed
        << ")\n";
    out << "axis-limit violations: " << violationCount << "\n" << violations.str();
    out << "collisions: " << collisionCount << "\n" << collisions.str();
    out << "verification failures: " << failureCount << "\n" << failures.str();
    if (held.GetStore()->HasValidTimes())
        out << "time: " << misc::from_double_value(held.GetStore()->GetTotalTime(), 3) << " s\n";
    else
        out << "time: unknown\n";

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string text = out.str();
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffered text, so the test comes after it; a write that fails only at
    // that point would otherwise be missed.
    file.close();
    if (!file)
        throw misc::qvException(0, "The report " + path + " cannot be written.", nullptr);
}
