#pragma once

#include <string>
#include <vector>

#include "gui/analysis/qvVeskReportEvents.h"
#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskGuiControl.h"
#include "outside/veskan/core/qvVeskanNotificationRecords.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "outside/veskan/core/qvVeskanPluginNotificationHandler.h"

#include <wx/panel.h>

class qvVeskReport;
struct qvVeskReportRow;
class wxDataViewEvent;

// The report pane: collisions, axes out of range, failed verification
// checks and gouges, kept in an event map and shown in the report grid.
// The returned texts are the messages of new rows, the widened message of a
// collision range, else empty.
class qvVeskViewReport : public wxPanel, public qvVeskGuiControl, public qvIVeskReportView
{
public:
    static constexpr int kReportId = 106;

    explicit qvVeskViewReport(wxWindow* parent);
    ~qvVeskViewReport() override;

    // names and values: the objects involved and, for collisions, the two
    // margins as texts.
    std::string AddEvent(const opCollection::qvVeskanComplexMoveIterator& move,
                         const opCollection::qvVeskanOperationIterator& operation, int type,
                         const std::string& message, const std::vector<std::string>& names,
                         const std::vector<std::string>& values);
    std::string AddEvent(const opCollection::qvVeskanComplexMoveIterator& move,
                         const opCollection::qvVeskanOperationIterator& operation, int type,
                         const std::string& message);
    // Nothing while the core's axes are moved by hand.
    std::string AddCollision(const qvVeskanCollisionInformation& collision,
                             const opCollection::qvVeskanOperationIterator& operation,
                             const opCollection::qvVeskanComplexMoveIterator& move) override;
    // text: the axis; a kind other than 0, 1, 2 adds nothing.
    std::string AddOutOfRange(const std::string& text,
                              qvVeskanPluginNotificationHandler::oorType kind,
                              const opCollection::qvVeskanOperationIterator& operation,
                              const opCollection::qvVeskanComplexMoveIterator& move) override;
    // One event per set check bit 0 to 3; the messages, each ending "\n".
    std::string AddVerificationFailure(const opCollection::qvVeskanOperationIterator& operation,
                                       const opCollection::qvVeskanComplexMoveIterator& move,
                                       const std::string& first, const std::string& second,
                                       unsigned kinds) override;
    // One row, at the move given, that says verification cannot run and
    // why; nothing while the report holds it or a failure of verification.
    std::string AddVerificationUnavailable(const opCollection::qvVeskanOperationIterator& operation,
                                           const opCollection::qvVeskanComplexMoveIterator& move,
                                           const std::string& message) override;
    // Replaces the gouges; an entry whose block no operation holds is left
    // out, the others still show.
    void AddGougeReport(const qvVeskanGougeReport& report) override;
    // Takes the gouge marks off the moves and the gouge rows out.
    void ClearGouges() override;
    void ClearReport() override;

    bool HasEvents(int type) const { return m_events.HasEvents(type); }
    // Throws misc::qvException 0 for a type without events.
    const qvVeskReportEventMap::Groups& GetEvents(int type) const
    {
        return m_events.GetEvents(type);
    }

    void LoadGridState() override;
    void UpdateCurrentOperation() override;
    // The report grid's placeholder gouge rows, for the controller.
    void UpdatePendingGougeRows(bool remove) override;
    bool WriteReport(const qvVeskGuiController& controller, const std::string& path) override;
    void SetGuiController(qvVeskGuiController* controller) override;

    qvVeskReport* GetReport() const { return m_report; }
    size_t GetGougeMoveCount() const { return m_gougeMoves.size(); }
    // Moves the simulation to the first move of the row's operation at or
    // after its block; false when there is none.
    bool GoToRow(const qvVeskReportRow& row);

private:
    void OnSelectionChanged(wxDataViewEvent& event);

    qvVeskReport* m_report = nullptr;
    qvVeskReportEventMap m_events;
    bool m_clearing = false;
    std::vector<opCollection::qvVeskanComplexMoveIterator> m_gougeMoves;
};
