/*
 * Shows machining statistics as read-only rows of a property grid and keeps them in step with
 * playback. BuildProperties creates the rows and fills them; the update methods then only write
 * new texts into them. UpdateTotals walks all operations into m_totals, UpdateMoveGroup finds the
 * record that holds the current line and stores its index in m_currentOperation, and
 * UpdateOperationGroup shows the record at that index, so a full refresh runs them in that order.
 * ClearProperties has to run before destruction if folds made since the last build are to reach
 * the registry.
 */
#include "gui/analysis/qvVeskViewStats.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <set>

#include "foundation/misc/qvConversions.h"
#include "gui/analysis/qvVeskGuiExtendedAttributeVisitor.h"
#include "gui/analysis/qvVeskViewStatsList.h"
#include "gui/core/qvVeskException.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitText.h"

#include <wx/image.h>

namespace
{

// Texts of the section.
enum TextId : uint32_t
{
    kTextMoveGroup = 23,
    kTextOperationGroup = 24,
    kTextTotalGroup = 25,
    kTextMoveNumber = 26,
    kTextFeedRate = 27,
    kTextMoveTime = 28,
    kTextToolTipGroup = 29,
    kTextAxesGroup = 30,
    kTextOperation = 31,
    kTextTool = 32,
    // Start of a run of six ids, 33 to 38, one for each value row in the order of kValueNames. The
    // rows compute their label as this id plus the row index, so the run must stay unbroken.
    kTextFirstValue = 33,
    kTextOperationCount = 39,
    kTextToolCount = 40,
    kTextToolChangeCount = 41,
    kTextOfLastNumber = 42,
    kTextMetricDistance = 44,
    kTextInchDistance = 45,
    kTextMetricFeed = 46,
    kTextInchFeed = 47,
    kTextToolCenterGroup = 48,
    kTextMinMaxGroup = 49,
    kTextFeedMinMax = 50,
};

// Must equal the size of m_operationValues and m_totalValues in the class, which are declared with
// 6 and are filled and reset by loops up to this count.
const int kValueRows = 6;
// Icons of the value rows: time, feed time, rapid time, distance, feed
// distance, rapid distance.
const unsigned kValueIcons[kValueRows] = {983, 982, 981, 986, 985, 984};
// Joined to a group prefix to form the property name, as in "Operation.FeedTime" and
// "Total.FeedTime", so the two groups can share this table without a clash of names.
const char* const kValueNames[kValueRows] = {"Time",     "FeedTime",     "RapidTime",
                                             "Distance", "FeedDistance", "RapidDistance"};
const char* const kCoordinates[3] = {"X", "Y", "Z"};

// printf into a string of any length.
std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The text is formatted twice, first to measure and then to write. A va_list is used up by the
    // first pass, so that pass gets a copy.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // vsnprintf returns a negative number on an encoding error, and the result is then an empty
    // string. The length excludes the terminator, which is why the second pass is told size() + 1.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

wxString Label(uint32_t id)
{
    return platform::kit::FromAnsi(GetResourceText(id, qvVeskViewStats::kSection));
}

// Hands back the pointer with its own type, so a new row can be wrapped directly inside the Append
// call.
template <class Row> Row* ReadOnly(Row* row)
{
    row->ChangeFlag(wxPG_PROP_READONLY, true);
    return row;
}

wxPGProperty* TextRow(const wxString& label, const std::string& name)
{
    return ReadOnly(new wxStringProperty(label, wxString::FromUTF8(name), wxEmptyString));
}

} // namespace

// Indexed by Group, so the order must follow that enum. The names are also the keys of what users
// have stored: a renamed entry is no longer found and its group starts expanded.
const char* const qvVeskViewStats::kExpansionValueNames[kGroupCount] = {
    "m_expMoveGroup",  "m_expOpGroup", "m_expTotalGroup", "m_expToolTip",
    "m_expToolCenter", "m_expAxises",  "m_expMinMax"};

// --- the list and its rows ----------------------------------------------------

qvVeskViewStatsList::qvVeskViewStatsList(wxWindow* parent, int id)
    : wxPropertyGrid(parent, id, wxDefaultPosition, parent->GetClientSize(), wxPG_DEFAULT_STYLE)
{
    // Every value changes during playback: bold would mark them all.
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxPG_BOLD_MODIFIED);
}

qvVeskGroupProperty::qvVeskGroupProperty(const wxString& label, const wxString& name)
    : wxPropertyCategory(label, name)
{
}

qvVeskIconedProperty::qvVeskIconedProperty(const wxString& label, const wxString& name,
                                           int displayKind, unsigned imageId)
    : wxStringProperty(label, name, wxEmptyString), m_displayKind(displayKind)
{
    // Set here because these rows are created directly and do not pass through ReadOnly.
    ChangeFlag(wxPG_PROP_READONLY, true);
    wxImage image;
    // If the picture cannot be loaded, m_image stays invalid and FitIcon leaves the row with its
    // plain label.
    if (LoadGuiPng(static_cast<int>(imageId), image))
        m_image = wxBitmap(image);
}

// Scales from the untouched m_image on each call, so repeated fitting does not degrade the
// picture. The cell is set only when there is something to show; with another display kind or no
// usable image the row keeps the cell it has.
void qvVeskIconedProperty::FitIcon(int cellWidth, int cellHeight)
{
    m_shown = wxBitmap();
    if (m_displayKind != kIconDisplayKind || !m_image.IsOk() || m_image.GetWidth() <= 0 ||
        m_image.GetHeight() <= 0)
        return;
    // The smallest of the three factors keeps the proportions and fits both directions, and 1.0
    // stops small icons from being enlarged. A 32 by 32 icon in a cell 100 wide and 17 high gets
    // min(1, 16/32, 100/32) = 0.5 and becomes 16 by 16.
    const double scale = std::min({1.0, double(cellHeight - 1) / m_image.GetHeight(),
                                   double(cellWidth) / m_image.GetWidth()});
    const int width = static_cast<int>(m_image.GetWidth() * scale);
    const int height = static_cast<int>(m_image.GetHeight() * scale);
    // A cell of height 1 or width 0 gives scale 0, and a very flat image can round down to no
    // pixels; neither can be scaled to a bitmap.
    if (width <= 0 || height <= 0)
        return;
    m_shown = scale < 1.0
                  ? wxBitmap(m_image.ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_HIGH))
                  : m_image;
    SetCell(0, wxPGCell(GetLabel(), m_shown));
}

// --- the time format and the totals ---------------------------------------------

std::string qvVeskViewStats::TimeFormat::Format(double seconds)
{
    // A duration is never negative; what is not a number shows as none.
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    // Counted in tenths, so that 2.3 s is not shown as 2,2 s by the binary
    // remainder of 2.3 - 2.
    const double maximum = double(std::numeric_limits<int64_t>::max() / 2);
    // The limit is half the int64 range because the full maximum rounds up to 2^63 as a double,
    // which no longer fits when cast back. Tenths are cut off, not rounded.
    const int64_t tenths = static_cast<int64_t>(std::min(std::trunc(seconds * 10.0), maximum));
    const int64_t s = tenths / 10;
    // For 3725.5 s, tenths is 37255 and s is 3725, which gives "1h:02m:05,5s". Hours are not
    // wrapped into days. The leading :: is needed because this method's own name hides the printf
    // helper.
    return ::Format("%" PRId64 "h:%02" PRId64 "m:%02" PRId64 ",%01" PRId64 "s", s / 3600,
                    (s / 60) % 60, s % 60, tenths % 10);
}

void qvVeskViewStats::Totals::Clear()
{
    m_records.clear();
    m_hasMoves.clear();
    m_total = qvVeskStatsOperationRecord();
    m_operationCount = 0;
    m_toolCount = 0;
    m_toolChangeCount = 0;
    m_moveCount = 0;
}

void qvVeskViewStats::Totals::Compute(const opCollection::qvVeskanOperationIterator& begin,
                                      const opCollection::qvVeskanOperationIterator& end,
                                      bool invalidTimes)
{
    // Starting from zero lets the same object be computed again and again without adding to the
    // earlier sums.
    Clear();
    std::set<long> allTools;
    std::set<long> previousTools;
    bool anyTools = false;
    // Pushes one record for each operation, even one without moves, so that a record's index is
    // the operation's place in the walk. The index m_currentOperation depends on this.
    for (opCollection::qvVeskanOperationIterator operation = begin; operation != end; ++operation)
    {
        qvVeskStatsOperationRecord record;
        const opCollection::qvVeskanComplexMoveIterator movesEnd = operation.GetMovesEnd();
        opCollection::qvVeskanComplexMoveIterator move = operation.GetMovesBegin();
        // An operation without moves has no first or last move to read.
        const bool hasMoves = move != movesEnd;
        if (hasMoves)
        {
            opCollection::qvVeskanComplexMoveIterator last = movesEnd;
            // The end iterator is stepped back to reach the last move, which is valid only because
            // hasMoves has been checked.
            --last;
            record.firstNciNr = move.GetNciNr();
            record.lastNciNr = last.GetNciNr();
            // Overwritten by each operation that has moves, so the total ends with the last line
            // of the last of them. The total's firstNciNr is not set and stays 0.
            m_total.lastNciNr = record.lastNciNr;
        }
        std::set<long> tools;
        for (opCollection::qvVeskanToolIterator tool = operation.GetToolsBegin();
             tool != operation.GetToolsEnd(); ++tool)
        {
            // The insert reports whether the number is new, so a tool used in several operations
            // counts once.
            if (allTools.insert(tool->GetNumber()).second)
                ++m_toolCount;
            tools.insert(tool->GetNumber());
        }
        // An operation without tools keeps the tools there are: it changes
        // none, and the next one is compared with the last that had tools.
        if (!tools.empty())
        {
            // Each tool that the previous set lacks is one change, and the first operation with
            // tools brings none. With tool sets {1}, {1, 2}, none and {3}, tool 2 and then tool 3
            // are new, giving 2 changes and 3 tools. With {1}, {2}, {1} there are 2 changes but
            // only 2 tools, since a return to an earlier tool counts again.
            if (anyTools)
                for (long number : tools)
                    if (previousTools.count(number) == 0)
                        ++m_toolChangeCount;
            // Swapping avoids a copy; the older set ends up in the local variable and goes away
            // with this pass of the loop.
            previousTools.swap(tools);
            anyTools = true;
        }
        // Every move counts: an operation's first runs on from the last
        // move before it, and the core measured how far and how long.
        for (; move != movesEnd; ++move)
        {
            ++m_moveCount;
            // The move has already been counted, so the move count stays right while times and
            // distances remain 0.
            if (invalidTimes)
                continue;
            // Time goes wholly to rapid or to feed by the kind of move, whereas the two partial
            // distances come from the measure as it gives them.
            const cadcam::qvMoveMeasure& measure = move.GetMeasure();
            record.totalTime += measure.m_time;
            record.totalDistance += measure.GetDistance();
            record.feedDistance += measure.m_feedDistance;
            record.rapidDistance += measure.m_rapidDistance;
            (move.IsRapid() ? record.rapidTime : record.feedTime) += measure.m_time;
        }
        m_total.totalTime += record.totalTime;
        m_total.feedTime += record.feedTime;
        m_total.rapidTime += record.rapidTime;
        m_total.totalDistance += record.totalDistance;
        m_total.feedDistance += record.feedDistance;
        m_total.rapidDistance += record.rapidDistance;
        m_records.push_back(record);
        m_hasMoves.push_back(hasMoves);
        ++m_operationCount;
    }
}

// --- the pane -------------------------------------------------------------------

qvVeskViewStats::qvVeskViewStats(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 300))
{
    std::fill(m_expanded, m_expanded + kGroupCount, uint8_t(1));
    // Created as a child of this panel, so wxWidgets destroys it together with the panel.
    m_list = new qvVeskViewStatsList(this, kListId);
    m_list->SetSize(0, 0, GetClientSize().x, GetClientSize().y);
    // The list does not follow the panel's size by itself, so it is fitted to the client area on
    // each size event. Skip lets other handlers see the event too.
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             event.Skip();
             if (m_list != nullptr)
                 m_list->SetSize(0, 0, GetClientSize().x, GetClientSize().y);
         });
    // A value that is not stored reads as 1, expanded. Any stored number other than 1 means
    // collapsed.
    for (int group = 0; group < kGroupCount; ++group)
        m_expanded[group] = qvVeskGuiController::ReadRegistry(kExpansionValueNames[group], 1) == 1;
}

qvVeskViewStats::~qvVeskViewStats()
{
    // The flags as they stand: only ClearProperties takes them from the groups.
    for (int group = 0; group < kGroupCount; ++group)
        qvVeskGuiController::WriteRegistry(kExpansionValueNames[group], m_expanded[group]);
}

// Returns null while the group's row does not exist. The array must list the rows in the order of
// the Group enum, as the flags and registry names are looked up with the same index.
wxPGProperty* qvVeskViewStats::GroupRow(Group group) const
{
    wxPGProperty* const groups[kGroupCount] = {m_moveGroup,    m_operationGroup,  m_totalGroup,
                                               m_toolTipGroup, m_toolCenterGroup, m_axesGroup,
                                               m_minMaxGroup};
    return groups[group];
}

// Needed after the list is cleared, because the list owns the rows and deletes them. With null
// pointers a later update passes over the rows, as SetText checks for null.
void qvVeskViewStats::ForgetRows()
{
    m_moveGroup = m_operationGroup = m_totalGroup = nullptr;
    m_moveNumber = m_feedRate = m_moveTime = nullptr;
    m_toolTipGroup = m_toolCenterGroup = m_axesGroup = m_minMaxGroup = nullptr;
    m_operation = m_tool = nullptr;
    std::fill(m_operationValues, m_operationValues + kValueRows, nullptr);
    std::fill(m_totalValues, m_totalValues + kValueRows, nullptr);
    m_operationCount = m_toolCount = m_toolChangeCount = nullptr;
}

void qvVeskViewStats::ClearProperties()
{
    // The flags are read only if every group row exists. On the first build, or after a build that
    // failed before its last group, there is nothing complete to read, and the flags from the
    // registry or from the previous rows must survive.
    bool allGroups = true;
    for (int group = 0; group < kGroupCount; ++group)
        allGroups = allGroups && GroupRow(Group(group)) != nullptr;
    if (allGroups)
        for (int group = 0; group < kGroupCount; ++group)
            m_expanded[group] = !GroupRow(Group(group))->HasFlag(wxPG_PROP_COLLAPSED);
    m_currentOperation = 0;
    m_totals.Clear();
    m_toolTipRows.clear();
    m_toolCenterRows.clear();
    m_axisRows.clear();
    m_additionalInfoRows.clear();
    m_minMaxRows.clear();
    // Comes after the flags have been read, since this deletes the group rows they are read from.
    if (m_list != nullptr)
        m_list->Clear();
    ForgetRows();
}

void qvVeskViewStats::BuildProperties()
{
    // Done before the checks below, so that without a core the pane ends up empty and does not
    // keep rows of the former simulation.
    ClearProperties();
    if (m_list == nullptr || m_guiController == nullptr ||
        m_guiController->GetCoreFacade() == nullptr)
        return;
    const qvVeskanFacade* core = m_guiController->GetCoreFacade();
    m_distanceUnits[0] = GetResourceText(kTextMetricDistance, kSection);
    m_distanceUnits[1] = GetResourceText(kTextInchDistance, kSection);
    m_feedUnits[0] = GetResourceText(kTextMetricFeed, kSection);
    m_feedUnits[1] = GetResourceText(kTextInchFeed, kSection);
    m_ofLastNumber = GetResourceText(kTextOfLastNumber, kSection);

    // The names of the additional information come from the first move. They
    // are checked before any row exists, so that a refused table leaves the
    // list empty.
    std::vector<std::string> infoNames;
    if (!core->IsMoveListEmpty())
    {
        const opCollection::qvVeskanComplexMoveIterator first =
            core->GetOperations().GetTheFirstMove();
        if (first.HasExtendedAttributes())
        {
            const qvVeskGuiExtendedAttributeVisitor visitor(first.GetExtendedAttributes());
            const misc::qvAutoPointer<qvAdditionalInfoAttribute>& info =
                visitor.GetAdditionalInfo();
            if (!info.IsNull())
                for (auto line = info->GetTableBegin(); line != info->GetTableEnd(); ++line)
                {
                    // A line must be a pair of name and value. The throw happens while the list is
                    // neither frozen nor filled, so there is nothing to undo.
                    if (line->size() != 2)
                        ThrowGuiException(3);
                    infoNames.push_back(line->front());
                }
        }
    }

    // Holds back painting while the rows are added. Every way out has to thaw the list again,
    // which is why the catch block below does so before passing the exception on.
    m_list->Freeze();
    try
    {
        const int statisticsType = qvVeskGuiFlags::GetStatisticsType();
        m_moveGroup = m_list->Append(new qvVeskGroupProperty(Label(kTextMoveGroup), "Move"));
        m_moveNumber = m_list->AppendIn(m_moveGroup, TextRow(Label(kTextMoveNumber), "MoveNumber"));
        m_feedRate = m_list->AppendIn(m_moveGroup, TextRow(Label(kTextFeedRate), "FeedRate"));
        m_moveTime = m_list->AppendIn(m_moveGroup, TextRow(Label(kTextMoveTime), "MoveTime"));
        // Adds a subgroup with X, Y and Z rows. The group name is put in front of each coordinate,
        // as in "ToolTip.X" and "ToolCenter.X", to keep the property names apart.
        const auto pointGroup =
            [&](uint32_t text, const std::string& name, std::vector<wxPGProperty*>& rows)
        {
            wxPGProperty* group =
                m_list->AppendIn(m_moveGroup, new qvVeskGroupProperty(Label(text), name));
            for (const char* coordinate : kCoordinates)
                rows.push_back(
                    m_list->AppendIn(group, TextRow(coordinate, name + "." + coordinate)));
            return group;
        };
        m_toolTipGroup = pointGroup(kTextToolTipGroup, "ToolTip", m_toolTipRows);
        m_toolCenterGroup = pointGroup(kTextToolCenterGroup, "ToolCenter", m_toolCenterRows);
        m_axesGroup =
            m_list->AppendIn(m_moveGroup, new qvVeskGroupProperty(Label(kTextAxesGroup), "Axes"));
        const qvVeskGuiState& state = m_guiController->GetUIUpdateData();
        // UpdateMoveGroup walks the axes with the same test on the type and matches rows by
        // position, so the two loops must select alike.
        for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
            if (axis->type == 1)
                m_axisRows.push_back(m_list->AppendIn(
                    m_axesGroup, TextRow(platform::kit::FromAnsi(axis->name),
                                         "Axis." + std::to_string(m_axisRows.size()))));
        m_minMaxGroup = pointGroup(kTextMinMaxGroup, "MinMax", m_minMaxRows);
        // The feed range becomes the fourth entry, after X, Y and Z; UpdateMoveGroup addresses it
        // by index 3.
        m_minMaxRows.push_back(
            m_list->AppendIn(m_minMaxGroup, TextRow(Label(kTextFeedMinMax), "MinMax.Feed")));
        // Named by position, "Info.0", "Info.1" and so on, so that two lines with the same name in
        // the table still get distinct properties.
        for (const std::string& name : infoNames)
            m_additionalInfoRows.push_back(m_list->AppendIn(
                m_moveGroup, TextRow(platform::kit::FromAnsi(name),
                                     "Info." + std::to_string(m_additionalInfoRows.size()))));

        m_operationGroup =
            m_list->Append(new qvVeskGroupProperty(Label(kTextOperationGroup), "Operation"));
        m_operation =
            m_list->AppendIn(m_operationGroup, TextRow(Label(kTextOperation), "Operation.Number"));
        m_tool = m_list->AppendIn(m_operationGroup, TextRow(Label(kTextTool), "Operation.Tool"));
        // Label, name and icon are all picked by the same i: row 3 gets text 36, "Distance" and
        // icon 986. The update methods write the values in this order as well.
        const auto valueRows =
            [&](wxPGProperty* group, const std::string& prefix, wxPGProperty** rows)
        {
            for (int i = 0; i < kValueRows; ++i)
                rows[i] = m_list->AppendIn(
                    group, new qvVeskIconedProperty(Label(kTextFirstValue + i),
                                                    wxString::FromUTF8(prefix + kValueNames[i]),
                                                    statisticsType, kValueIcons[i]));
        };
        valueRows(m_operationGroup, "Operation.", m_operationValues);

        m_totalGroup = m_list->Append(new qvVeskGroupProperty(Label(kTextTotalGroup), "Total"));
        const auto countRow = [&](uint32_t text, const char* name) {
            return m_list->AppendIn(m_totalGroup,
                                    ReadOnly(new wxIntProperty(Label(text), name, 0)));
        };
        m_operationCount = countRow(kTextOperationCount, "Total.Operations");
        m_toolCount = countRow(kTextToolCount, "Total.Tools");
        m_toolChangeCount = countRow(kTextToolChangeCount, "Total.ToolChanges");
        valueRows(m_totalGroup, "Total.", m_totalValues);
    }
    catch (...)
    {
        m_list->Thaw();
        throw;
    }
    m_list->SetWindowStyleFlag(m_list->GetWindowStyleFlag() | wxPG_SPLITTER_AUTO_CENTER);
    m_list->Thaw();

    const int rowHeight = m_list->GetRowHeight();
    const int nameWidth = m_list->GetSplitterPosition();
    // Done after the rows are in the list, because the space for an icon is taken from the list's
    // row height and splitter position. The casts hold because valueRows puts nothing but iconed
    // rows into these two arrays.
    for (int i = 0; i < kValueRows; ++i)
    {
        static_cast<qvVeskIconedProperty*>(m_operationValues[i])->FitIcon(nameWidth, rowHeight);
        static_cast<qvVeskIconedProperty*>(m_totalValues[i])->FitIcon(nameWidth, rowHeight);
    }

    // The totals come first: without records UpdateMoveGroup returns at once. The operation group
    // comes last, when m_currentOperation points to the record of the current move.
    UpdateTotals(false);
    UpdateMoveGroup(false);
    UpdateOperationGroup(false);
    RedrawList();

    // The new rows take over the folds that ClearProperties saved at the start, so a rebuild does
    // not open or close what the user had set.
    for (int group = 0; group < kGroupCount; ++group)
    {
        wxPGProperty* row = GroupRow(Group(group));
        if (m_expanded[group] != 0)
            m_list->Expand(row);
        else
            m_list->Collapse(row);
        // A group without rows keeps its flag as well.
        row->SetExpanded(m_expanded[group] != 0);
    }
}

void qvVeskViewStats::Refresh()
{
    UpdateTotals(false);
    UpdateMoveGroup(false);
    UpdateOperationGroup(false);
    RedrawList();
}

void qvVeskViewStats::RedrawList()
{
    if (m_list == nullptr)
        return;
    // Refresh only marks the window for painting; Update paints it at once, without waiting for
    // the event loop to become idle.
    m_list->Refresh(true);
    m_list->Update();
}

void qvVeskViewStats::SetText(wxPGProperty* row, const std::string& text)
{
    // A row may be missing, since the update methods can be called before BuildProperties or after
    // ClearProperties.
    if (row != nullptr)
        row->SetValue(wxVariant(platform::kit::FromAnsi(text)));
}

void qvVeskViewStats::SetTimeValue(wxPGProperty* row, double seconds)
{
    SetText(row, TimeFormat::Format(seconds));
}

int qvVeskViewStats::UnitIndex() const
{
    // Without a controller or a core the index is 0, so the unit arrays can be read in any state.
    const qvVeskanFacade* core =
        m_guiController != nullptr ? m_guiController->GetCoreFacade() : nullptr;
    return core != nullptr && core->GetDisplayUnitSystem() == qvVeskanFacade::kInch ? 1 : 0;
}

// The unit text is appended, not made part of the format: a text holding a
// '%' must not reach printf.
std::string qvVeskViewStats::DistanceText(double distance) const
{
    // Shown without decimals: 1234.4 becomes "1234 " followed by the unit text. That text is empty
    // until BuildProperties has loaded it.
    return Format("%.0f ", distance) + m_distanceUnits[UnitIndex()];
}

std::string qvVeskViewStats::FeedText(double feed) const
{
    return Format("%.0f ", feed) + m_feedUnits[UnitIndex()];
}

void qvVeskViewStats::UpdateTotals(bool redraw)
{
    if (m_guiController == nullptr || m_guiController->GetCoreFacade() == nullptr)
        return;
    m_totals.Compute(m_guiController->GetOperationsBegin(), m_guiController->GetOperationsEnd(),
                     m_guiController->GetCoreFacade()->GetIsInvalidTimeBasedInfo());
    // The index was found in the former records and may lie past the end of the new ones. Going
    // back to 0 is enough, as UpdateMoveGroup walks on from there to the right record.
    if (m_currentOperation >= m_totals.GetRecords().size())
        m_currentOperation = 0;
    const qvVeskStatsOperationRecord& total = m_totals.GetTotal();
    SetTimeValue(m_totalValues[0], total.totalTime);
    SetTimeValue(m_totalValues[1], total.feedTime);
    SetTimeValue(m_totalValues[2], total.rapidTime);
    SetText(m_totalValues[3], DistanceText(total.totalDistance));
    SetText(m_totalValues[4], DistanceText(total.feedDistance));
    SetText(m_totalValues[5], DistanceText(total.rapidDistance));
    const std::pair<wxPGProperty*, int> counts[] = {
        {m_operationCount, m_totals.GetOperationCount()},
        {m_toolCount, m_totals.GetToolCount()},
        {m_toolChangeCount, m_totals.GetToolChangeCount()}};
    // The integer rows are given a long, the type in which wxIntProperty takes its numbers.
    for (const auto& count : counts)
        if (count.first != nullptr)
            count.first->SetValue(wxVariant(static_cast<long>(count.second)));
    if (redraw)
        RedrawList();
}

void qvVeskViewStats::UpdateOperationGroup(bool redraw)
{
    if (m_guiController == nullptr || m_guiController->GetCoreFacade() == nullptr)
        return;
    const opCollection::qvVeskanOperationIterator operation =
        m_guiController->GetCurrentOperation();
    // With no current operation the two texts stay as they were.
    if (operation != m_guiController->GetOperationsEnd())
    {
        SetText(m_operation,
                std::to_string(operation.GetOperationNumber()) + " - " + operation.GetComment());
        SetText(m_tool, qvVeskGuiController::GetToolText(operation));
    }
    const std::vector<qvVeskStatsOperationRecord>& records = m_totals.GetRecords();
    if (!records.empty())
    {
        // The texts above come from the controller, but these values come from the index left by
        // the last UpdateMoveGroup. Called alone after playback has moved to another operation,
        // this method would show the former operation's values.
        const qvVeskStatsOperationRecord& record = records[m_currentOperation];
        SetTimeValue(m_operationValues[0], record.totalTime);
        SetTimeValue(m_operationValues[1], record.feedTime);
        SetTimeValue(m_operationValues[2], record.rapidTime);
        SetText(m_operationValues[3], DistanceText(record.totalDistance));
        SetText(m_operationValues[4], DistanceText(record.feedDistance));
        SetText(m_operationValues[5], DistanceText(record.rapidDistance));
    }
    if (redraw)
        RedrawList();
}

void qvVeskViewStats::UpdateMoveGroup(bool redraw)
{
    const std::vector<qvVeskStatsOperationRecord>& records = m_totals.GetRecords();
    // Relies on records from an earlier UpdateTotals; with none, the move rows are left untouched.
    if (records.empty() || m_guiController == nullptr ||
        m_guiController->GetCoreFacade() == nullptr)
        return;
    const qvVeskanFacade* core = m_guiController->GetCoreFacade();
    double completion = 0.0;
    const opCollection::qvVeskanComplexMoveIterator move =
        m_guiController->GetCurrentMove(completion);
    const opCollection::qvVeskanOperationIterator operation =
        m_guiController->GetCurrentOperation();
    // An operation without moves has no current move to show.
    if (operation == m_guiController->GetOperationsEnd() || move == operation.GetMovesEnd())
        return;
    const unsigned n = move.GetNciNr();

    // Operations without moves hold no line: the walk passes over them.
    const size_t start = m_currentOperation;
    // A reference, so the walk moves the member itself, and start keeps the old value for
    // comparison. Beginning at the last place makes the usual step during playback short.
    size_t& index = m_currentOperation;
    while (index > 0 && (!m_totals.HasMoves(index) || n < records[index].firstNciNr))
        --index;
    while (index + 1 < records.size() &&
           (!m_totals.HasMoves(index) || n > records[index].lastNciNr))
        ++index;
    // The operation's rows are rewritten only when the operation changes, not for each move. The
    // redraw is left to the end of this method or to the caller.
    if (index != start)
        UpdateOperationGroup(false);

    // The move's place among all moves, counted from 1, of all moves: block
    // numbers count from 0 and may skip.
    SetText(m_moveNumber, std::to_string(move.GetMovePlace() + 1) + m_ofLastNumber +
                              std::to_string(m_totals.GetMoveCount()));
    SetText(m_feedRate, FeedText(move.GetFeedRate()));
    SetTimeValue(m_moveTime, move.GetTime());

    const auto setPoint =
        [this](const std::vector<wxPGProperty*>& rows, const cadcam::qvTPoint3d<float>& point)
    {
        // Bounded by both the rows and the three coordinates, so empty row lists before a build
        // are passed over.
        for (size_t i = 0; i < rows.size() && i < 3; ++i)
            SetText(rows[i], misc::from_value(point[static_cast<int>(i)]));
    };
    setPoint(m_toolTipRows, core->GetToolTipInWorkpieceCoordinates());
    setPoint(m_toolCenterRows, core->GetToolCenterInWorkpieceCoordinates());

    const misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> manager =
        core->GetToolpathManager();
    cadcam::qvTPoint3d<double> minimum;
    cadcam::qvTPoint3d<double> maximum;
    double minimumFeed = 0.0;
    double maximumFeed = 0.0;
    // Both ranges must be available. If either is missing, all four rows are blanked, so that no
    // old range stays beside a new one.
    if (manager->GetMinMax(minimum, maximum) &&
        manager->GetFeedRateMinMax(minimumFeed, maximumFeed))
    {
        for (size_t i = 0; i < m_minMaxRows.size() && i < 3; ++i)
            SetText(m_minMaxRows[i], Format("%15.5f %15.5f", minimum[static_cast<int>(i)],
                                            maximum[static_cast<int>(i)]));
        if (m_minMaxRows.size() > 3)
            SetText(m_minMaxRows[3], Format("%15.5f %15.5f", minimumFeed, maximumFeed));
    }
    else
    {
        for (wxPGProperty* row : m_minMaxRows)
            SetText(row, "");
    }

    // Blanked first because this move may have no table, or fewer lines than the first move's, and
    // values of the previous move would otherwise remain.
    for (wxPGProperty* row : m_additionalInfoRows)
        SetText(row, "");
    if (!m_additionalInfoRows.empty() && move.HasExtendedAttributes())
    {
        const qvVeskGuiExtendedAttributeVisitor visitor(move.GetExtendedAttributes());
        const misc::qvAutoPointer<qvAdditionalInfoAttribute>& info = visitor.GetAdditionalInfo();
        if (!info.IsNull())
        {
            size_t row = 0;
            // Lines are matched to rows by position only; their names are not compared with the
            // labels taken from the first move. Lines beyond the last row are ignored.
            for (auto line = info->GetTableBegin();
                 line != info->GetTableEnd() && row < m_additionalInfoRows.size(); ++line, ++row)
                // Only the first move's table is checked: a shorter line here
                // shows nothing rather than reading past it.
                SetText(m_additionalInfoRows[row], line->size() >= 2 ? (*line)[1] : "");
        }
    }

    // Advances only for axes of type 1, so types 1, 0, 1 fill rows 0 and 1. The bound on row
    // covers a state that has gained axes since the rows were built.
    size_t row = 0;
    const qvVeskGuiState& state = m_guiController->GetUIUpdateData();
    for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd() && row < m_axisRows.size();
         ++axis)
        if (axis->type == 1)
            SetText(m_axisRows[row++], misc::from_value(axis->value));
    if (redraw)
        RedrawList();
}
