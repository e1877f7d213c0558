#pragma once

#include <string>
#include <vector>

#include "gui/analysis/qvVeskReportModel.h"
#include "gui/core/qvVeskGuiControl.h"
#include "outside/veskan/core/qvVeskanNotificationRecords.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"

#include <wx/panel.h>

class wxListCtrl;

// The collision and gouge report: one row per event the simulation found,
// at the move where it happened.
class qvVeskViewReport : public wxPanel, public qvVeskGuiControl
{
public:
    explicit qvVeskViewReport(wxWindow* parent);
    ~qvVeskViewReport() override;

    void ClearReport();
    // Takes the gouge marks off the moves listed and removes the gouge rows.
    void DropGougeEntries();
    // Shows the rows again.
    void Refresh();
    // Replaces the gouge rows; entries whose block is not loaded are skipped.
    void AddGougeRows(const qvVeskanGougeReport& report);
    // The row's text; "" and no row while the core is moved by hand.
    std::string AddCollisionRow(const qvVeskanCollisionInformation& collision,
                                opCollection::qvVeskanOperationIterator operation,
                                opCollection::qvVeskanComplexMoveIterator move, double completion);
    // kind 0 below the minimum, 1 above the maximum, 2 an invalid value.
    std::string AddOutOfRangeRow(const std::string& axis, int kind,
                                 opCollection::qvVeskanOperationIterator operation,
                                 opCollection::qvVeskanComplexMoveIterator move, double completion);
    // One row per set bit 0 to 3 of kinds; the texts each end with "\n".
    std::string AddVerificationFailureRows(opCollection::qvVeskanOperationIterator operation,
                                           opCollection::qvVeskanComplexMoveIterator move,
                                           const std::string& first, const std::string& second,
                                           double completion, unsigned kinds);
    // false: one "no collisions" row per operation in place of the gouge
    // rows; true: removes those rows.
    void RefreshOperationRows(bool remove);
    // Lays the report out again when the current operation changed.
    void FollowCurrentOperation();

    const qvVeskReportModel& GetModel() const { return m_model; }
    const std::vector<qvVeskanCollisionInformation>& GetCollisions() const { return m_collisions; }
    size_t GetGougeMoveCount() const { return m_gougeMoves.size(); }
    // The rows the list control shows.
    int GetShownRowCount() const;
    int GetLayoutCount() const { return m_layoutCount; }

private:
    void AddRow(int type, const std::string& text,
                const opCollection::qvVeskanOperationIterator& operation,
                const opCollection::qvVeskanComplexMoveIterator& move, double completion,
                bool operationRow = false);

    wxListCtrl* m_list = nullptr;
    qvVeskReportModel m_model;
    std::vector<qvVeskanCollisionInformation> m_collisions;
    std::vector<opCollection::qvVeskanComplexMove> m_gougeMoves;
    // The operation the report followed last; none before.
    long m_followedOperation = -1;
    int m_layoutCount = 0;
};
