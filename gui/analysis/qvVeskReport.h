#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/analysis/qvVeskReportGrid.h"
#include "gui/core/qvVeskGuiControl.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"

#include <wx/dataview.h>
#include <wx/imaglist.h>

class qvVeskReportModel;

// The grid of the report view: one row per event or run of blocks, grouped
// by operation and event type, ordered by block number.
class qvVeskReport : public wxDataViewCtrl, public qvVeskGuiControl
{
public:
    // Context-menu commands.
    static constexpr int kCommandCollapseAll = 35977;
    static constexpr int kCommandAutoResize = 35978;
    static constexpr int kCommandExpandAll = 35979;
    // Placeholder rows' message and the pending gouge group's caption.
    static constexpr uint32_t kPendingGougeText = 18;
    // Side of the operation's colour square in its group caption.
    static constexpr int kSquareSize = 12;
    // The caption starts this far right of the row's left edge.
    static constexpr int kCaptionIndent = 16;
    // Each level of the layout is indented this much; a group's expander
    // glyph takes the last such step before its caption.
    static constexpr int kLevelIndent = 16;

    qvVeskReport(wxWindow* parent, wxWindowID id);
    ~qvVeskReport() override;
    // The controller lets go before the window goes: the grid state is
    // saved then.
    void SetGuiController(qvVeskGuiController* controller) override;

    // Rows added while one lives wait for FlushLayout: many rows, one layout.
    class DeferredLayout
    {
    public:
        explicit DeferredLayout(qvVeskReport& report) : m_report(report) { ++m_report.m_deferred; }
        ~DeferredLayout() { --m_report.m_deferred; }
        DeferredLayout(const DeferredLayout&) = delete;
        DeferredLayout& operator=(const DeferredLayout&) = delete;

    private:
        qvVeskReport& m_report;
    };
    // Lays out rows that wait, unless the simulation runs: then the next
    // UpdateCurrentOperation does.
    void FlushLayout();

    // The new row; shown at once unless the simulation runs, then with the
    // next UpdateCurrentOperation.
    qvVeskReportRow* AddEventRow(const opCollection::qvVeskanComplexMoveIterator& move,
                                 const opCollection::qvVeskanOperationIterator& operation,
                                 uint32_t type, const std::string& message);
    void RemoveRowsOfType(uint32_t type, bool relayout);
    void RemoveAllRows();
    // Placeholder gouge rows, one per operation (false), or their removal
    // (true); only while SetPendingGougeRows is on.
    void UpdatePendingGougeRows(bool remove);
    void SetPendingGougeRows(bool on) { m_pendingGougeRowsEnabled = on; }
    bool GetPendingGougeRows() const { return m_pendingGougeRowsEnabled; }
    // Marks the group of the controller's current operation; lays out rows
    // added or changed since the last time.
    void UpdateCurrentOperation();
    void MarkModified() { m_modified = true; }
    bool IsModified() const { return m_modified; }
    bool IsAdding() const { return m_adding; }
    bool IsRemoving() const { return m_removing; }
    bool IsRepositioning() const { return m_repositioning; }
    // 1-based; 0 before the first UpdateCurrentOperation.
    int32_t GetCurrentOperationIndex() const { return m_currentOperation; }

    int32_t GetOperationIndex(const opCollection::qvVeskanOperationIterator& operation) const;
    int32_t GetToolIndex(const opCollection::qvVeskanOperationIterator& operation) const;
    static const opCollection::qvVeskanOperationIterator&
    GetRowOperation(const qvVeskReportRow& row)
    {
        return row.operationIterator;
    }
    static uint32_t GetRowBlockNumber(const qvVeskReportRow& row) { return row.block; }

    // Writes a cell of a row that exists; a row that is gone is left alone.
    void SetRowLabel(uint64_t id, const std::string& label);
    void SetRowMessage(uint64_t id, const std::string& message);

    // Column widths, sort order, closed groups and auto-sizing under
    // "ReportGrid"; a state that does not read leaves the present one.
    void SaveState();
    void LoadState();
    std::string GetStateText() const;
    bool SetStateText(const std::string& text);

    void SetAutoResize(bool on);
    bool IsAutoResize() const { return m_autoResize; }
    void ExpandAllGroups();
    void CollapseAllGroups();
    // A group shows its inner groups or rows while open; closed ones are
    // kept by key across layouts and in the state text.
    bool IsGroupOpen(const qvVeskReportGroup& group) const { return m_grid.IsOpen(group); }
    void SetGroupOpen(const qvVeskReportGroup& group, bool open);

    // The selected row; null for none or a group.
    const qvVeskReportRow* GetSelectedRow() const;
    const qvVeskReportGrid& GetGrid() const { return m_grid; }
    const wxImageList& GetImages() const { return m_images; }
    // The control's item of a node it shows; invalid for one it does not.
    wxDataViewItem ItemOf(const qvVeskReportNode* node) const;
    // Null for an item that shows no node.
    const qvVeskReportNode* NodeOf(const wxDataViewItem& item) const;
    // The nodes the control shows, line by line.
    const std::vector<qvVeskReportNode*>& GetShownNodes() const;

    // The operation's colour in the per-operation colour scheme; false when
    // the core offers none, and the square shows black.
    virtual bool GetOperationColour(int operationIndex, wxColour& colour) const;
    // An operation group's caption: the colour square, then the text;
    // selected in the colours of a focused grid.
    static void DrawOperationCaption(wxDC& dc, const wxRect& rect, const wxString& caption,
                                     const wxColour& square, bool selected);
    // A group's expander glyph, centred in the rectangle: a triangle that
    // points right while closed and down while open.
    static void DrawExpander(wxDC& dc, const wxRect& rect, bool open, const wxColour& colour);

private:
    class BlockRenderer;
    // The selected node by what survives a new layout: a row's id or a
    // group's key.
    struct Choice
    {
        uint64_t row = 0;
        std::string group;
    };

    std::unique_ptr<qvVeskReportRow>
    MakeRow(const opCollection::qvVeskanComplexMoveIterator& move,
            const opCollection::qvVeskanOperationIterator& operation, uint32_t type,
            const std::string& message) const;
    bool IsRunning() const;
    // Read before the grid changes its layout: the control's lines still
    // name the nodes then.
    Choice GetChoice() const;
    // Groups the rows anew and shows them; closed groups stay closed, the
    // chosen node stays selected.
    void Relayout(const Choice& chosen);
    // Shows the rows added since the last layout in their places.
    void ShowNewRows();
    // Shows the grid's layout, keeping the lines that stay (keep) or
    // handing the control the whole list.
    void ShowLayout(bool keep, const Choice& chosen);
    // Opens a closed group, closes an open one; later, for the native
    // control is still at work in the click or activation that asks.
    void ToggleGroupLater(const std::string& key);
    void ToggleGroup(const std::string& key);
    void OnSize(wxSizeEvent& event);
    void OnSorted(wxDataViewEvent& event);
    void OnActivated(wxDataViewEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxDataViewEvent& event);
    void OnCommand(wxCommandEvent& event);
    void ResizeColumns();
    std::string StateKey() const;

    qvVeskReportGrid m_grid;
    // Mutable: filled on the first question after a load.
    mutable qvVeskReportOperationIndexes m_indexes;
    wxImageList m_images;
    qvVeskReportModel* m_model = nullptr;
    bool m_adding = false;
    bool m_pendingGougeRowsEnabled = false;
    bool m_removing = false;
    bool m_modified = false;
    bool m_repositioning = false;
    bool m_autoResize = true;
    int m_deferred = 0;
    // The widths last set or seen on the screen: a column not on the
    // screen tells none, one just set tells the old one.
    int m_widths[qvVeskReportGrid::kColumnCount] = {};
    int32_t m_currentOperation = 0;
    // The group whose expander glyph was last clicked, and when: the double
    // click's activation must not toggle it once more.
    std::string m_glyphGroup;
    long long m_glyphTime = 0;
};
