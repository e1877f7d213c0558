/*
 * Shows simulation events as rows under collapsible groups in a data view control. The grid m_grid
 * owns the rows and decides their order, m_model presents its layout to the control as a flat
 * list, and BlockRenderer paints the tree look. A change goes to the grid first; Relayout or
 * ShowNewRows then updates the layout, and ShowLayout passes it to the model and restores the
 * selection, which is kept as an id or key. New rows may wait behind m_modified during a
 * simulation. Widths, sorting and closed groups are saved as one text in the settings.
 */
#include "gui/analysis/qvVeskReport.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "foundation/misc/qvConversions.h"
#include "gui/analysis/qvVeskReportEvents.h"
#include "gui/analysis/qvVeskReportModel.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlagScope.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskOperationColours.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "outside/veskan/core/qvToolpathColorScheme.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitText.h"
#include "platform/qvSettingsStore.h"

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/time.h>

namespace
{

// Section of the text resources from which the column titles, menu texts and the pending gouge
// message are taken.
const char* const kReportSection = "VeskReport";
const char* const kCommentSeparator = "<EOC>";
const char* const kStateName = "ReportGrid";
const char* const kStateValue = "0";

// Titles, widths and shown state of the five columns. The block column also
// holds the group captions and two levels of indentation, so it starts
// wider than the others.
struct ColumnLook
{
    int title;
    int width;
    bool shown;
};
// Indexed by the grid's column number, so the order must follow the column constants of
// qvVeskReportGrid.
const ColumnLook kColumns[qvVeskReportGrid::kColumnCount] = {
    {1, 160, true}, {2, 20, false}, {15, 20, false}, {3, 50, false}, {4, 100, true}};
// The message column never auto-sizes below this.
const int kMinimumMessageWidth = 40;
// The caption text's rectangle is inset this much.
const int kCaptionInset = 3;
const int kSquareLeft = 2;
const int kSquareRadius = 3;
// The expander glyph's width and height.
const int kExpanderSize = 8;

using platform::kit::FromAnsi;

} // namespace

// The block column: rows show their label; groups their expander glyph and
// caption, operation groups with the operation's colour square. Each level
// is indented by its own steps: the control shows a flat list.
class qvVeskReport::BlockRenderer : public wxDataViewCustomRenderer
{
public:
    // The variant type is a plain pointer because the cell needs the whole node, not just a text.
    // ActivateCell is called only for renderers made activatable.
    explicit BlockRenderer(qvVeskReport& report)
        : wxDataViewCustomRenderer("void*", wxDATAVIEW_CELL_ACTIVATABLE), m_report(report)
    {
    }

    // The node is borrowed from the grid and replaced for each cell the control prepares, so it
    // must not be used beyond that cell.
    bool SetValue(const wxVariant& value) override
    {
        m_node = static_cast<const qvVeskReportNode*>(value.GetVoidPtr());
        return true;
    }
    bool GetValue(wxVariant& value) const override
    {
        value = wxVariant(static_cast<void*>(const_cast<qvVeskReportNode*>(m_node)));
        return true;
    }
    // An operation group needs extra room for the colour square and for the inset on both sides of
    // its caption. The height leaves at least one pixel above and below the square.
    wxSize GetSize() const override
    {
        const wxString text = Text();
        const wxSize size = GetTextExtent(text);
        const bool operationGroup = m_node != nullptr && m_node->isGroup &&
                                    !static_cast<const qvVeskReportGroup*>(m_node)->byType;
        return wxSize(Indent() + size.x +
                          (operationGroup ? kCaptionIndent + 2 * kCaptionInset : 0),
                      std::max(size.y, kSquareSize + 2));
    }
    // The glyph takes the last indent step before the text. A group at depth 0 has its glyph in
    // the first step and its caption from the second on; at depth 1 both move one step to the
    // right. ActivateCell relies on the same geometry.
    bool Render(wxRect rect, wxDC* dc, int state) override
    {
        if (m_node == nullptr)
            return false;
        const int indent = Indent();
        if (!m_node->isGroup)
        {
            RenderText(Text(), indent, rect, dc, state);
            return true;
        }
        const qvVeskReportGroup& group = *static_cast<const qvVeskReportGroup*>(m_node);
        const bool selected = (state & wxDATAVIEW_CELL_SELECTED) != 0;
        DrawExpander(*dc, wxRect(rect.x + indent - kLevelIndent, rect.y, kLevelIndent, rect.height),
                     m_report.IsGroupOpen(group),
                     wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                          : wxSYS_COLOUR_WINDOWTEXT));
        const wxRect caption(rect.x + indent, rect.y, std::max(rect.width - indent, 0),
                             rect.height);
        if (group.byType)
        {
            // Drawn directly, as RenderText would use its own text colour. A selected group goes
            // through RenderText and so keeps the colour of the selection.
            if (group.pendingGouges && !selected)
            {
                dc->SetTextForeground(*wxRED);
                dc->DrawLabel(Text(), caption, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
            }
            else
                RenderText(Text(), indent, rect, dc, state);
            return true;
        }
        const qvVeskGuiController* controller = m_report.GetGuiController();
        // Without a core there is no operation to show.
        if (controller == nullptr || controller->GetCoreFacade() == nullptr)
            return true;
        if (!group.knownOperation)
        {
            RenderText(Text(), indent, rect, dc, state);
            return true;
        }
        wxColour colour(*wxBLACK);
        // Groups count operations one higher than the colour lookup does: operation 3 asks for
        // colour 2. An operation without a colour gets a black square.
        if (!m_report.GetOperationColour(group.operation - 1, colour))
            colour = *wxBLACK;
        // The current operation is highlighted like a selected group, which is why
        // UpdateCurrentOperation repaints when it changes.
        DrawOperationCaption(*dc, caption, Text(), colour,
                             selected || group.operation == m_report.GetCurrentOperationIndex());
        return true;
    }
    // A click on a group's glyph toggles the group; other activations are
    // the control's (double click, Enter: OnActivated).
    bool ActivateCell(const wxRect&, wxDataViewModel*, const wxDataViewItem& item, unsigned int,
                      const wxMouseEvent* mouse) override
    {
        const qvVeskReportNode* node = m_report.NodeOf(item);
        if (mouse == nullptr || node == nullptr || !node->isGroup)
            return false;
        // The mouse position is relative to the cell, so this must match where Render puts the
        // glyph: at depth 1 it spans from one kLevelIndent up to, but not including, two.
        const int glyph = qvVeskReportGrid::Depth(*node) * kLevelIndent;
        if (mouse->GetX() < glyph || mouse->GetX() >= glyph + kLevelIndent)
            return false;
        m_report.ToggleGroupLater(static_cast<const qvVeskReportGroup*>(node)->key);
        return true;
    }

private:
    // Past the glyph of the node's level.
    int Indent() const
    {
        return m_node == nullptr ? 0 : (qvVeskReportGrid::Depth(*m_node) + 1) * kLevelIndent;
    }
    wxString Text() const
    {
        if (m_node == nullptr)
            return wxString();
        if (m_node->isGroup)
            return FromAnsi(static_cast<const qvVeskReportGroup*>(m_node)->caption);
        return FromAnsi(static_cast<const qvVeskReportRow*>(m_node)->label);
    }

    qvVeskReport& m_report;
    const qvVeskReportNode* m_node = nullptr;
};

qvVeskReport::qvVeskReport(wxWindow* parent, wxWindowID id)
    : wxDataViewCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxDV_SINGLE)
{
    // The images are filled before the model is made, as the model is given them.
    CreateReportImageList(m_images);
    m_model = new qvVeskReportModel(m_grid, m_images);
    AssociateModel(m_model);
    // The control holds the model from here.
    m_model->DecRef();

    // Columns are appended in the grid's order, so that GetColumn can be called with the grid's
    // column numbers.
    for (int column = 0; column < qvVeskReportGrid::kColumnCount; ++column)
    {
        const ColumnLook& look = kColumns[column];
        m_widths[column] = look.width;
        wxDataViewRenderer* renderer = nullptr;
        if (column == qvVeskReportGrid::kBlockColumn)
            renderer = new BlockRenderer(*this);
        else if (column == qvVeskReportGrid::kTypeColumn)
            renderer = new wxDataViewBitmapRenderer();
        else
            renderer = new wxDataViewTextRenderer();
        // SetStateText asks for this property too: a saved sort column that is not sortable is
        // left aside.
        const bool sortable =
            column == qvVeskReportGrid::kBlockColumn || column == qvVeskReportGrid::kMessageColumn;
        wxDataViewColumn* added = new wxDataViewColumn(
            FromAnsi(GetResourceTextOrLabel(look.title, kReportSection)), renderer,
            static_cast<unsigned int>(column), look.width, wxALIGN_LEFT,
            wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_REORDERABLE |
                (sortable ? wxDATAVIEW_COL_SORTABLE : 0) |
                (look.shown ? 0 : wxDATAVIEW_COL_HIDDEN));
        AppendColumn(added);
    }
    GetColumn(qvVeskReportGrid::kBlockColumn)->SetSortOrder(true);

    Bind(wxEVT_SIZE, &qvVeskReport::OnSize, this);
    Bind(wxEVT_DATAVIEW_COLUMN_SORTED, &qvVeskReport::OnSorted, this);
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &qvVeskReport::OnActivated, this);
    Bind(wxEVT_KEY_DOWN, &qvVeskReport::OnKeyDown, this);
    Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &qvVeskReport::OnContextMenu, this);
    // The ids form a range, so the id of kCommandAutoResize has to lie between these two for
    // OnCommand to receive it.
    Bind(wxEVT_MENU, &qvVeskReport::OnCommand, this, kCommandCollapseAll, kCommandExpandAll);
}

qvVeskReport::~qvVeskReport()
{
    SaveState();
    // The view may still ask while it goes; the grid goes first.
    m_model->Detach();
}

// Copies what is shown out of the iterators: block number, label, tool and operation index. The
// operation iterator itself is stored as well. The caller gets ownership and hands it to the grid.
std::unique_ptr<qvVeskReportRow>
qvVeskReport::MakeRow(const opCollection::qvVeskanComplexMoveIterator& move,
                      const opCollection::qvVeskanOperationIterator& operation, uint32_t type,
                      const std::string& message) const
{
    std::unique_ptr<qvVeskReportRow> row(new qvVeskReportRow);
    row->block = move.GetNciNr();
    row->label = qvVeskReportEventMap::BlockLabel(
        row->block, move.GetCommentWithoutSeparators(kCommentSeparator));
    row->type = type;
    row->tool = GetToolIndex(operation);
    row->operation = GetOperationIndex(operation);
    row->message = message;
    row->operationIterator = operation;
    return row;
}

void qvVeskReport::SetGuiController(qvVeskGuiController* controller)
{
    // Saving comes before the base class takes the new controller, because SaveState does nothing
    // without one.
    if (controller == nullptr && m_guiController != nullptr)
        SaveState();
    qvVeskGuiControl::SetGuiController(controller);
    // The cached indexes belong to the operations of the former controller.
    m_indexes.Reset();
}

// The grid owns the row; the returned pointer is for the caller to look at. Without a controller
// the simulation counts as not running, so the row is shown at once unless layouts are deferred.
qvVeskReportRow* qvVeskReport::AddEventRow(const opCollection::qvVeskanComplexMoveIterator& move,
                                           const opCollection::qvVeskanOperationIterator& operation,
                                           uint32_t type, const std::string& message)
{
    std::unique_ptr<qvVeskReportRow> row = MakeRow(move, operation, type, message);
    qvVeskGuiFlagScope adding(m_adding);
    qvVeskReportRow* added = m_grid.Add(std::move(row));
    // While the simulation runs, one layout per timer period replaces one
    // per event.
    if (m_deferred > 0 || IsRunning())
        m_modified = true;
    else
        ShowNewRows();
    return added;
}

bool qvVeskReport::IsRunning() const
{
    return m_guiController != nullptr && m_guiController->IsSimulationRunning();
}

// Shows rows that AddEventRow left waiting. While layouts are deferred or the simulation runs
// m_modified stays set, so the rows are not forgotten; during a run UpdateCurrentOperation shows
// them.
void qvVeskReport::FlushLayout()
{
    if (!m_modified || m_deferred > 0 || IsRunning())
        return;
    ShowNewRows();
    m_modified = false;
}

// The layout is renewed whenever a row was removed. The relayout argument decides about the
// selection: true drops it, false selects the same row or group again if it still exists. When no
// row has the type, nothing changes, not even the selection.
void qvVeskReport::RemoveRowsOfType(uint32_t type, bool relayout)
{
    qvVeskGuiFlagScope removing(m_removing);
    // Taken before the removal, which may delete the selected node.
    const Choice chosen = relayout ? Choice() : GetChoice();
    if (m_grid.RemoveType(type) == 0)
        return;
    if (relayout)
        UnselectAll();
    // Shown rows that are gone must leave the view in any case.
    Relayout(chosen);
}

void qvVeskReport::RemoveAllRows()
{
    qvVeskGuiFlagScope removing(m_removing);
    m_grid.RemoveAll();
    m_indexes.Reset();
    Relayout(Choice());
}

// Without remove, existing rows of the gouge type give way to one placeholder row per operation
// that has moves, placed at its first move. With remove, the pending rows are taken out again.
// Nothing happens while the feature is disabled.
void qvVeskReport::UpdatePendingGougeRows(bool remove)
{
    if (!m_pendingGougeRowsEnabled)
        return;
    const Choice chosen = GetChoice();
    if (remove)
    {
        qvVeskGuiFlagScope removing(m_removing);
        m_grid.RemovePending();
        Relayout(chosen);
        return;
    }
    // Passing false keeps the selection over this first layout; the choice taken above serves the
    // final one.
    RemoveRowsOfType(qvVeskReportGrid::kGougeType, false);
    if (m_guiController != nullptr)
    {
        const std::string text = GetResourceText(kPendingGougeText, kReportSection);
        const opCollection::qvVeskanOperationIterator end = m_guiController->GetOperationsEnd();
        {
            // One layout for all operations.
            qvVeskGuiFlagScope adding(m_adding);
            for (opCollection::qvVeskanOperationIterator operation =
                     m_guiController->GetOperationsBegin();
                 operation != end; ++operation)
            {
                // An operation without moves has no block to go to.
                if (operation.GetNumberOfMoves() == 0)
                    continue;
                // The row is added first because AddPending needs the id it has in the grid.
                m_grid.AddPending(m_grid
                                      .Add(MakeRow(operation.GetMovesBegin(), operation,
                                                   qvVeskReportGrid::kGougeType, text))
                                      ->id);
            }
        }
    }
    Relayout(chosen);
    Refresh();
    // Paints at once instead of waiting for the next paint event.
    Update();
}

// Also brings waiting rows into view, and unlike FlushLayout it does so while the simulation runs.
// The control is repainted only if the operation changed, since Render compares its groups with
// m_currentOperation.
void qvVeskReport::UpdateCurrentOperation()
{
    if (m_guiController == nullptr)
        return;
    const int32_t index = GetOperationIndex(m_guiController->GetCurrentOperation());
    const bool changed = index != m_currentOperation;
    m_currentOperation = index;
    if (m_modified)
        ShowNewRows();
    if (changed)
        Refresh();
    m_modified = false;
}

// Gives -1 without a controller. The cache is brought up to date with the current range of
// operations before each lookup, so callers need not announce changes.
int32_t
qvVeskReport::GetOperationIndex(const opCollection::qvVeskanOperationIterator& operation) const
{
    if (m_guiController == nullptr)
        return -1;
    m_indexes.Update(m_guiController->GetOperationsBegin(), m_guiController->GetOperationsEnd());
    return m_indexes.GetOperationIndex(operation);
}

int32_t qvVeskReport::GetToolIndex(const opCollection::qvVeskanOperationIterator& operation) const
{
    if (m_guiController == nullptr)
        return -1;
    m_indexes.Update(m_guiController->GetOperationsBegin(), m_guiController->GetOperationsEnd());
    return m_indexes.GetToolIndex(operation);
}

// An unknown id is ignored, so a caller may still hold the id of a removed row. Only the cell is
// announced as changed; no new layout is asked for here.
void qvVeskReport::SetRowLabel(uint64_t id, const std::string& label)
{
    qvVeskReportRow* row = m_grid.Find(id);
    if (row == nullptr)
        return;
    row->label = label;
    m_model->NodeChanged(row, qvVeskReportGrid::kBlockColumn);
}

// Works like SetRowLabel: with the list sorted by message, the row is not moved to a new place by
// this call.
void qvVeskReport::SetRowMessage(uint64_t id, const std::string& message)
{
    qvVeskReportRow* row = m_grid.Find(id);
    if (row == nullptr)
        return;
    row->message = message;
    m_model->NodeChanged(row, qvVeskReportGrid::kMessageColumn);
}

// Remembers the selection by row id or group key instead of by pointer, so that it can be found
// again after nodes were removed or laid out anew. With nothing selected both stay empty, and
// ShowLayout then selects nothing.
qvVeskReport::Choice qvVeskReport::GetChoice() const
{
    Choice chosen;
    const qvVeskReportNode* node = NodeOf(GetSelection());
    if (node == nullptr)
        return chosen;
    if (node->isGroup)
        chosen.group = static_cast<const qvVeskReportGroup*>(node)->key;
    else
        chosen.row = static_cast<const qvVeskReportRow*>(node)->id;
    return chosen;
}

// Lays out the whole grid, for changes such as removals or a new sort order. The choice must be
// taken before the change, as the old nodes may be gone by now.
void qvVeskReport::Relayout(const Choice& chosen)
{
    qvVeskGuiFlagScope repositioning(m_repositioning);
    m_grid.Relayout();
    ShowLayout(false, chosen);
}

// The cheaper way for added rows: they are placed into the existing layout, and the model is told
// to keep what it shows.
void qvVeskReport::ShowNewRows()
{
    if (!m_grid.HasNewRows())
        return;
    const Choice chosen = GetChoice();
    m_grid.PlaceNewRows();
    ShowLayout(true, chosen);
}

// Hands the grid's layout to the model, then looks up the chosen row or group again. Row id 0
// stands for no row. A choice that no longer exists leads to no selection call. Columns are fitted
// only when the model reports that it showed the list anew.
void qvVeskReport::ShowLayout(bool keep, const Choice& chosen)
{
    qvVeskGuiFlagScope repositioning(m_repositioning);
    const bool anew = m_model->ShowLayout(keep);
    const qvVeskReportNode* node = nullptr;
    if (chosen.row != 0)
        node = m_grid.Find(chosen.row);
    else if (!chosen.group.empty())
        node = m_grid.FindGroup(chosen.group);
    const wxDataViewItem item = ItemOf(node);
    if (item.IsOk() && GetSelection() != item)
        Select(item);
    if (anew && m_autoResize)
        ResizeColumns();
}

// The grid stores the keys of closed groups, so a group whose key is not in the set is open. The
// key stays in the set independently of the node, which keeps a group closed over later layouts.
void qvVeskReport::SetGroupOpen(const qvVeskReportGroup& group, bool open)
{
    if (IsGroupOpen(group) == open)
        return;
    if (open)
        m_grid.GetCollapsed().erase(group.key);
    else
        m_grid.GetCollapsed().insert(group.key);
    ShowLayout(true, GetChoice());
    // Its glyph turns.
    m_model->NodeChanged(&group, qvVeskReportGrid::kBlockColumn);
}

// Toggling changes the list of shown rows, so it waits until the control has finished handling the
// click. The key is captured by value, because the group may be gone when the call runs.
void qvVeskReport::ToggleGroupLater(const std::string& key)
{
    m_glyphGroup = key;
    m_glyphTime = wxGetLocalTimeMillis().GetValue();
    CallAfter([this, key]() { ToggleGroup(key); });
}

void qvVeskReport::ToggleGroup(const std::string& key)
{
    // Looked up again at the time of the call; a group removed in the meantime is skipped.
    const qvVeskReportGroup* group = m_grid.FindGroup(key);
    if (group != nullptr)
        SetGroupOpen(*group, !IsGroupOpen(*group));
}

void qvVeskReport::ExpandAllGroups()
{
    m_grid.GetCollapsed().clear();
    ShowLayout(true, GetChoice());
    // Many glyphs may have turned, so the whole control is repainted instead of announcing single
    // nodes.
    Refresh();
}

// Closes the operation groups only. Groups by type keep their own state and show it again once the
// operation is opened.
void qvVeskReport::CollapseAllGroups()
{
    for (const qvVeskReportGroup* operationGroup : m_grid.GetOperationGroups())
        m_grid.GetCollapsed().insert(operationGroup->key);
    ShowLayout(true, GetChoice());
    Refresh();
}

void qvVeskReport::OnActivated(wxDataViewEvent& event)
{
    const qvVeskReportNode* node = NodeOf(event.GetItem());
    if (node == nullptr || !node->isGroup)
    {
        event.Skip();
        return;
    }
    const std::string& key = static_cast<const qvVeskReportGroup*>(node)->key;
    // The clicks of a double click on the glyph have toggled the group.
    int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    if (interval <= 0)
        interval = 500;
    // With a limit of 500 ms, a glyph click at 1000 and an activation at 1200 belong together, and
    // the activation is dropped; one at 1600 toggles the group.
    if (key == m_glyphGroup && wxGetLocalTimeMillis().GetValue() - m_glyphTime <= interval)
        return;
    ToggleGroupLater(key);
    // ToggleGroupLater has just noted this group as clicked. Clearing the note lets a quick second
    // activation, such as Enter pressed twice, toggle again.
    m_glyphGroup.clear();
}

void qvVeskReport::OnKeyDown(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    const bool left = code == WXK_LEFT || code == WXK_NUMPAD_LEFT;
    const bool right = code == WXK_RIGHT || code == WXK_NUMPAD_RIGHT;
    // The current item comes first, with the selection as substitute when there is none.
    wxDataViewItem item = GetCurrentItem();
    if (!item.IsOk())
        item = GetSelection();
    const qvVeskReportNode* node = NodeOf(item);
    if (!(left || right) || event.HasAnyModifiers() || node == nullptr || !node->isGroup)
    {
        event.Skip();
        return;
    }
    const qvVeskReportGroup& group = *static_cast<const qvVeskReportGroup*>(node);
    // Left closes an open group, Right opens a closed one; else the keys
    // keep their own meaning.
    if (IsGroupOpen(group) != left)
    {
        event.Skip();
        return;
    }
    SetGroupOpen(group, right);
}

wxDataViewItem qvVeskReport::ItemOf(const qvVeskReportNode* node) const
{
    return m_model->ItemOf(node);
}

const qvVeskReportNode* qvVeskReport::NodeOf(const wxDataViewItem& item) const
{
    return m_model->NodeOf(item);
}

const std::vector<qvVeskReportNode*>& qvVeskReport::GetShownNodes() const
{
    return m_model->GetShown();
}

void qvVeskReport::OnSorted(wxDataViewEvent& event)
{
    // Lets the control do its own handling of the event as well.
    event.Skip();
    const wxDataViewColumn* column = GetSortingColumn();
    if (column == nullptr)
        return;
    // The list does not sort itself: the grid lays the rows out in the new
    // order.
    const Choice chosen = GetChoice();
    // Uses the model column, which is the grid's number for the column wherever the user has moved
    // it.
    m_grid.SetSort(static_cast<int>(column->GetModelColumn()), column->IsSortOrderAscending());
    Relayout(chosen);
}

void qvVeskReport::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_autoResize)
        ResizeColumns();
}

// A client width of 500 with a block column of 160 gives the message 340; a width of 180 would
// leave 20, so the minimum of 40 applies.
void qvVeskReport::ResizeColumns()
{
    // The block column keeps its width; the message takes the rest.
    wxDataViewColumn* message = GetColumn(qvVeskReportGrid::kMessageColumn);
    const wxDataViewColumn* block = GetColumn(qvVeskReportGrid::kBlockColumn);
    if (message == nullptr || block == nullptr)
        return;
    // A width that is not positive is no usable width, so the remembered one stands in.
    const int blockWidth =
        block->GetWidth() > 0 ? block->GetWidth() : m_widths[qvVeskReportGrid::kBlockColumn];
    m_widths[qvVeskReportGrid::kMessageColumn] =
        std::max(GetClientSize().x - blockWidth, kMinimumMessageWidth);
    message->SetWidth(m_widths[qvVeskReportGrid::kMessageColumn]);
}

void qvVeskReport::SetAutoResize(bool on)
{
    m_autoResize = on;
    if (on)
        ResizeColumns();
}

void qvVeskReport::OnContextMenu(wxDataViewEvent& event)
{
    wxMenu menu;
    menu.Append(kCommandExpandAll, FromAnsi(GetResourceTextOrLabel(19, kReportSection)));
    menu.Append(kCommandCollapseAll, FromAnsi(GetResourceTextOrLabel(20, kReportSection)));
    menu.AppendSeparator();
    menu.AppendCheckItem(kCommandAutoResize, FromAnsi(GetResourceTextOrLabel(23, kReportSection)));
    // The check item must be appended before it can be checked.
    menu.Check(kCommandAutoResize, m_autoResize);
    wxPoint position = event.GetPosition();
    const wxDataViewItem selected = GetSelection();
    // Opened by the keyboard: below the selected row.
    if (position == wxDefaultPosition && selected.IsOk())
    {
        const wxRect rect = GetItemRect(selected);
        position = wxPoint(rect.GetLeft(), rect.GetBottom());
    }
    // Returns when the menu is closed, so the menu can live on the stack.
    PopupMenu(&menu, position);
}

void qvVeskReport::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case kCommandExpandAll:
        ExpandAllGroups();
        break;
    case kCommandCollapseAll:
        CollapseAllGroups();
        break;
    case kCommandAutoResize:
        SetAutoResize(!m_autoResize);
        break;
    default:
        event.Skip();
        break;
    }
}

// Gives null for a selected group as well as for no selection, so callers get event rows only.
const qvVeskReportRow* qvVeskReport::GetSelectedRow() const
{
    const qvVeskReportNode* node = NodeOf(GetSelection());
    return node == nullptr || node->isGroup ? nullptr : static_cast<const qvVeskReportRow*>(node);
}

// Leaves the colour untouched when it returns false, which happens without a controller, without a
// core or when the scheme has no colour for the index.
bool qvVeskReport::GetOperationColour(int operationIndex, wxColour& colour) const
{
    const qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr || controller->GetCoreFacade() == nullptr)
        return false;
    uint32_t colorRef = 0;
    if (!GetOperationColorRef(controller->GetCoreFacade()->GetToolpathColorScheme(
                                  tpgraphic::qvToolpathColorScheme::kByOperation),
                              operationIndex, colorRef))
        return false;
    // The lowest byte is red, then green, then blue: 0xFF8000 gives red 0, green 128 and blue 255.
    colour = wxColour(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
    return true;
}

// The highlight is painted first, as it covers the whole rectangle; text and square go on top. The
// text is shortened with an ellipsis to the room right of the square, and left out when no room
// remains.
void qvVeskReport::DrawOperationCaption(wxDC& dc, const wxRect& rect, const wxString& caption,
                                        const wxColour& square, bool selected)
{
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    if (selected)
    {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(rect);
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    }
    wxRect area(rect.x + kCaptionIndent, rect.y, rect.width - kCaptionIndent, rect.height);
    area.Deflate(kCaptionInset);
    if (area.width > 0)
    {
        dc.SetTextForeground(text);
        dc.DrawLabel(wxControl::Ellipsize(caption, dc, wxELLIPSIZE_END, area.width), area,
                     wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    }
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.SetBrush(wxBrush(square));
    dc.DrawRoundedRectangle(rect.x + kSquareLeft, rect.y + rect.height / 2 - kSquareSize / 2,
                            kSquareSize, kSquareSize, kSquareRadius);
}

// With a size of 8, half is 4. The open glyph points down, 4 to either side of the centre and 3
// above and below it; the closed one is the same triangle turned to point right.
void qvVeskReport::DrawExpander(wxDC& dc, const wxRect& rect, bool open, const wxColour& colour)
{
    const int half = kExpanderSize / 2;
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    wxPoint points[3];
    if (open)
    {
        points[0] = wxPoint(centre.x - half, centre.y - half / 2 - 1);
        points[1] = wxPoint(centre.x + half, centre.y - half / 2 - 1);
        points[2] = wxPoint(centre.x, centre.y + half / 2 + 1);
    }
    else
    {
        points[0] = wxPoint(centre.x - half / 2 - 1, centre.y - half);
        points[1] = wxPoint(centre.x - half / 2 - 1, centre.y + half);
        points[2] = wxPoint(centre.x + half / 2 + 1, centre.y);
    }
    dc.SetPen(wxPen(colour, 1));
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(3, points);
}

// Produces text such as widths=160,20,20,50,100;sort=0,1;auto=1;closed= with the keys of closed
// groups after the last sign. SetStateText splits at semicolons and commas, so a key must contain
// neither to be read back.
std::string qvVeskReport::GetStateText() const
{
    std::ostringstream text;
    text << "widths=";
    for (int column = 0; column < qvVeskReportGrid::kColumnCount; ++column)
        text << (column == 0 ? "" : ",") << m_widths[column];
    text << ";sort=" << m_grid.GetSortColumn() << "," << (m_grid.IsSortAscending() ? 1 : 0);
    text << ";auto=" << (m_autoResize ? 1 : 0) << ";closed=";
    bool first = true;
    for (const std::string& key : m_grid.GetCollapsed())
    {
        text << (first ? "" : ",") << key;
        first = false;
    }
    return text.str();
}

namespace
{

// Empty parts in the middle are kept, but one at the end is not: a trailing separator adds
// nothing, and an empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

// A plain decimal number from 0 to limit.
bool ReadNumber(const std::string& text, long limit, long& value)
{
    // Signs and blanks are refused along with other characters. Nine digits reach 999999999 at
    // most, which fits a 32-bit long, so the conversion cannot overflow.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return value <= limit;
}

} // namespace

// Returns false for an unknown field, a field without an equals sign or a value out of range.
// Missing fields are allowed: widths and sorting then stay as they are, automatic resizing is
// switched on and no group is closed.
bool qvVeskReport::SetStateText(const std::string& text)
{
    const Choice chosen = GetChoice();
    // Read all first: a state that does not read changes nothing.
    std::vector<long> widths;
    // Stays -1 when the text has no sort field, which keeps the present sorting.
    long sortColumn = -1;
    long ascending = 1;
    long autoResize = 1;
    std::set<std::string> closed;
    const long kMaximumWidth = 100000;
    for (const std::string& field : Split(text, ';'))
    {
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string name = field.substr(0, equals);
        const std::string value = field.substr(equals + 1);
        if (name == "widths")
        {
            for (const std::string& width : Split(value, ','))
            {
                long number = 0;
                if (!ReadNumber(width, kMaximumWidth, number))
                    return false;
                widths.push_back(number);
            }
            // Counted after the loop, so too few widths, too many, or a repeated widths field make
            // the text invalid.
            if (widths.size() != qvVeskReportGrid::kColumnCount)
                return false;
        }
        else if (name == "sort")
        {
            const std::vector<std::string> parts = Split(value, ',');
            if (parts.size() != 2 ||
                !ReadNumber(parts[0], qvVeskReportGrid::kColumnCount - 1, sortColumn) ||
                !ReadNumber(parts[1], 1, ascending))
                return false;
        }
        else if (name == "auto")
        {
            if (!ReadNumber(value, 1, autoResize))
                return false;
        }
        else if (name == "closed")
        {
            for (const std::string& key : Split(value, ','))
                if (!key.empty())
                    closed.insert(key);
        }
        else
            return false;
    }
    for (size_t column = 0; column < widths.size(); ++column)
    {
        m_widths[column] = static_cast<int>(widths[column]);
        GetColumn(static_cast<unsigned int>(column))->SetWidth(m_widths[column]);
    }
    if (sortColumn >= 0)
    {
        wxDataViewColumn* column = GetColumn(static_cast<unsigned int>(sortColumn));
        if (column->IsSortable())
        {
            // The control's header and the grid keep the sort order separately, so both are set.
            column->SetSortOrder(ascending != 0);
            m_grid.SetSort(static_cast<int>(sortColumn), ascending != 0);
        }
    }
    m_autoResize = autoResize != 0;
    // Set before the layout, which depends on it. Keys of groups that do not exist at present are
    // taken over too.
    m_grid.GetCollapsed() = closed;
    Relayout(chosen);
    return true;
}

// Saving and loading share this path, so the state is found again under the same key.
std::string qvVeskReport::StateKey() const
{
    return qvVeskGuiController::GetRegistry() + kStateName;
}

// Takes over the widths on screen first, as GetStateText writes m_widths and not the widths of the
// control. If the settings key cannot be created, the state is silently not saved.
void qvVeskReport::SaveState()
{
    // The state belongs to a running GUI, which loads it with its layout.
    if (m_guiController == nullptr)
        return;
    // Widths the user dragged; the screen has them only while it shows them.
    if (IsShownOnScreen())
        for (unsigned int column = 0; column < qvVeskReportGrid::kColumnCount; ++column)
            if (GetColumn(column)->GetWidth() > 0)
                m_widths[column] = GetColumn(column)->GetWidth();
    platform::SettingsKey key;
    if (key.Create(StateKey()) != platform::kSettingsSuccess)
        return;
    const std::string text = GetStateText();
    key.SetValue(kStateValue, platform::kSettingsTypeString, text.data(),
                 static_cast<uint32_t>(text.size()));
}

void qvVeskReport::LoadState()
{
    // Asked first so that loading does not go on to Create for a key that was never saved.
    if (!platform::SettingsKey::Exists(StateKey()))
        return;
    platform::SettingsKey key;
    if (key.Create(StateKey()) != platform::kSettingsSuccess)
        return;
    uint32_t size = 0;
    uint32_t type = 0;
    // The first query has no buffer and gets just the type and size; the second reads into a
    // string of that size.
    if (key.QueryValue(kStateValue, &type, nullptr, &size) != platform::kSettingsSuccess ||
        type != platform::kSettingsTypeString)
        return;
    std::string text(size, '\0');
    if (key.QueryValue(kStateValue, &type, &text[0], &size) != platform::kSettingsSuccess)
        return;
    // The second query may report another size than the first, so the string is cut to what was
    // read.
    text.resize(size);
    // The result is not needed: a text that does not read leaves the report as it was.
    SetStateText(text);
}
