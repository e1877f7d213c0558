#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/core/qvIVeskGuiWindows.h"
#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

namespace opCollection
{
class qvVeskanOperationIterator;
} // namespace opCollection

class wxPGProperty;
class qvVeskViewStatsList;

// The line numbers, times (seconds) and distances (display unit) of one
// operation, or of all of them.
struct qvVeskStatsOperationRecord
{
    uint32_t firstNciNr = 0;
    uint32_t lastNciNr = 0;
    double totalTime = 0.0;
    double feedTime = 0.0;
    double rapidTime = 0.0;
    double totalDistance = 0.0;
    double feedDistance = 0.0;
    double rapidDistance = 0.0;
};

// The statistics pane: the current move, its operation and the totals of
// the loaded simulation, in a property list. It only reads.
class qvVeskViewStats : public wxPanel, public qvVeskGuiControl, public qvIVeskStatisticsView
{
public:
    static constexpr int kListId = 1001;
    static constexpr const char* kSection = "VeskProperties";

    // The groups whose expansion is kept, in the order of their flags.
    enum Group
    {
        kMoveGroup,
        kOperationGroup,
        kTotalGroup,
        kToolTipGroup,
        kToolCenterGroup,
        kAxesGroup,
        kMinMaxGroup,
        kGroupCount
    };
    // The registry value of each flag.
    static const char* const kExpansionValueNames[kGroupCount];

    // A time in seconds as hours, minutes, seconds and tenths.
    class TimeFormat
    {
    public:
        static std::string Format(double seconds);
    };

    // One walk over the loaded operations: a record per operation, their
    // sums and the tool counts.
    class Totals
    {
    public:
        // With invalid times every time and distance is 0.
        void Compute(const opCollection::qvVeskanOperationIterator& begin,
                     const opCollection::qvVeskanOperationIterator& end, bool invalidTimes);
        void Clear();

        const std::vector<qvVeskStatsOperationRecord>& GetRecords() const { return m_records; }
        // An operation without moves has a zero record that holds no line.
        bool HasMoves(size_t record) const { return m_hasMoves[record]; }
        const qvVeskStatsOperationRecord& GetTotal() const { return m_total; }
        int GetOperationCount() const { return m_operationCount; }
        int GetToolCount() const { return m_toolCount; }
        int GetToolChangeCount() const { return m_toolChangeCount; }
        // Every move of every operation.
        unsigned GetMoveCount() const { return m_moveCount; }

    private:
        std::vector<qvVeskStatsOperationRecord> m_records;
        std::vector<bool> m_hasMoves;
        qvVeskStatsOperationRecord m_total;
        int m_operationCount = 0;
        int m_toolCount = 0;
        int m_toolChangeCount = 0;
        unsigned m_moveCount = 0;
    };

    explicit qvVeskViewStats(wxWindow* parent);
    ~qvVeskViewStats() override;

    // The rows for the loaded simulation, filled.
    void BuildProperties() override;
    // Every group's values, then one redraw. Not wxWindow::Refresh, which
    // it hides for callers of this class only.
    void Refresh() override;
    void UpdateTotals(bool redraw);
    void UpdateMoveGroup(bool redraw) override;
    void UpdateOperationGroup(bool redraw);
    // Keeps the expansion of the groups and removes every row.
    void ClearProperties() override;
    void SetTimeValue(wxPGProperty* row, double seconds);

    qvVeskViewStatsList* GetList() const { return m_list; }
    const Totals& GetTotals() const { return m_totals; }
    size_t GetCurrentOperationIndex() const { return m_currentOperation; }
    bool IsExpanded(Group group) const { return m_expanded[group] != 0; }

private:
    void RedrawList();
    // Empty property pointers for every row.
    void ForgetRows();
    wxPGProperty* GroupRow(Group group) const;
    void SetText(wxPGProperty* row, const std::string& text);
    std::string DistanceText(double distance) const;
    std::string FeedText(double feed) const;
    // 0 metric, 1 inch.
    int UnitIndex() const;

    qvVeskViewStatsList* m_list = nullptr;
    Totals m_totals;
    size_t m_currentOperation = 0;

    wxPGProperty* m_moveGroup = nullptr;
    wxPGProperty* m_operationGroup = nullptr;
    wxPGProperty* m_totalGroup = nullptr;
    wxPGProperty* m_moveNumber = nullptr;
    wxPGProperty* m_feedRate = nullptr;
    wxPGProperty* m_moveTime = nullptr;
    wxPGProperty* m_toolTipGroup = nullptr;
    wxPGProperty* m_toolCenterGroup = nullptr;
    wxPGProperty* m_axesGroup = nullptr;
    wxPGProperty* m_minMaxGroup = nullptr;
    wxPGProperty* m_operation = nullptr;
    wxPGProperty* m_tool = nullptr;
    // Time, feed time, rapid time, distance, feed distance, rapid distance.
    wxPGProperty* m_operationValues[6] = {};
    wxPGProperty* m_totalValues[6] = {};
    wxPGProperty* m_operationCount = nullptr;
    wxPGProperty* m_toolCount = nullptr;
    wxPGProperty* m_toolChangeCount = nullptr;

    std::vector<wxPGProperty*> m_toolTipRows;
    std::vector<wxPGProperty*> m_toolCenterRows;
    std::vector<wxPGProperty*> m_axisRows;
    std::vector<wxPGProperty*> m_additionalInfoRows;
    std::vector<wxPGProperty*> m_minMaxRows;

    // 1 expanded.
    uint8_t m_expanded[kGroupCount];

    // Metric and inch. Taken when the rows are built: the texts are there
    // only once the GUI has loaded them.
    std::string m_distanceUnits[2];
    std::string m_feedUnits[2];
    std::string m_ofLastNumber;
};
