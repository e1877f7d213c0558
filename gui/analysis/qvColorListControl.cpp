/*
 * Shows a colour scheme as a grid in which row i stands for entry i, with a swatch in column 0 and
 * up to three text columns chosen by draw mode. The base class's Initialize calls SetMode,
 * InsertColumns and FillList here in that order, since columns and texts both depend on
 * m_drawMode. Edits go to m_scheme, and the rows are then rebuilt or extended from it. Tool rows
 * differ: their texts come from the scheme's operation records and the owner's core, matched by
 * position.
 */
#include "gui/analysis/qvColorListControl.h"

#include <vector>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvVeskanFacade.h"

namespace
{

const char* const kSection = "qvVeskan";
const char* const kToolTypesSection = "ToolTypes";
const float kNewEntryGrey = 0.5f;
const int kColumnCount = 4;

struct Column
{
    uint32_t title; // 0: a blank title
    int width;
};

// Columns 1 to 3 by draw mode; a width 0 hides the column.
struct ModeColumns
{
    Column columns[3];
};

// The titles are text numbers for GetResourceText. Unused columns stay in the grid at width 0, so
// a mode change only alters titles and widths: mode 2 gives widths 60, 200 and 0, hiding column 3.
ModeColumns ColumnsOfMode(int mode)
{
    switch (mode)
    {
    case 1:
        return {{{126, 60}, {0, 200}, {0, 200}}};
    case 2:
        return {{{127, 60}, {0, 200}, {0, 0}}};
    case 3:
        return {{{128, 60}, {0, 0}, {0, 0}}};
    case 4:
    case 5:
    case 8:
    case 9:
    case 11:
    case 12:
    case 16:
    case 17:
        return {{{131, 110}, {132, 110}, {0, 0}}};
    case 6:
    case 7:
    case 10:
        return {{{110, 110}, {0, 0}, {0, 0}}};
    case 13:
        return {{{143, 110}, {0, 0}, {0, 0}}};
    case 14:
        return {{{144, 200}, {0, 0}, {0, 0}}};
    case 15:
        return {{{145, 200}, {0, 0}, {0, 0}}};
    default:
        return {{{127, 60}, {0, 0}, {0, 0}}};
    }
}

// The modes whose rows show their entry's colour and in which entries are
// added.
bool ShowsEntryColours(int mode)
{
    return (mode >= 1 && mode <= 3) || mode == 6 || mode == 7 || mode == 10 ||
           (mode >= 13 && mode <= 15);
}

// Mode 0 takes new entries too, although RowColour paints its swatches black.
bool AddsEntries(int mode)
{
    return mode == 0 || ShowsEntryColours(mode);
}

struct ToolRow
{
    int number;
    std::string text;
};

// The distinct tools of the records in their first order, each with the tool
// text of its first record.
std::vector<ToolRow>
DistinctTools(const std::vector<tpgraphic::qvToolpathColorScheme::OpInfoStruct>& records)
{
    // Tool numbers 5, 5, 3 give two rows, 5 and 3; FillToolRow relies on this order to find the
    // tool of a row.
    std::vector<ToolRow> tools;
    for (const auto& record : records)
    {
        bool known = false;
        for (const ToolRow& tool : tools)
            known = known || tool.number == record.m_toolNumber;
        if (!known)
            tools.push_back({record.m_toolNumber, record.m_toolText});
    }
    return tools;
}

} // namespace

qvColorListControl::qvColorListControl(wxWindow* parent, qvColorListOwner* owner, wxWindowID id)
    : qvColorListGrid(parent, owner, id)
{
}

void qvColorListControl::SetMode(int mode)
{
    if (!StoreMode(mode))
        throw misc::qvException(0, "Wrong mode passed to control!", nullptr);
}

// SetColumn appends what is missing, so the columns are made from left to right; the titles and
// widths given here last only until UpdateColumns sets those of the mode.
void qvColorListControl::InsertColumns()
{
    SetColumn(0, "  ", kSwatchWidth);
    SetColumn(1, GetResourceText(127, kSection), 60);
    SetColumn(2, " ", 0);
    SetColumn(3, " ", 0);
    UpdateColumns();
}

void qvColorListControl::UpdateColumns()
{
    if (GetNumberCols() < kColumnCount)
        return;
    const ModeColumns mode = ColumnsOfMode(m_drawMode);
    SetColSize(0, kSwatchWidth);
    for (int col = 1; col < kColumnCount; ++col)
    {
        const Column& column = mode.columns[col - 1];
        SetColumn(col, column.title != 0 ? GetResourceText(column.title, kSection) : " ",
                  column.width);
    }
}

void qvColorListControl::FillList()
{
    RemoveAllRows();
    int row = 0;
    for (auto it = m_scheme.GetListBegin(); it != m_scheme.GetListEnd(); ++it, ++row)
    {
        AppendRow();
        FillRow(row, it->first);
    }
    UpdateOwnerButtons();
    Refresh();
}

// Clears the text columns first, as a mode that fills fewer of them, or a row that finds no tool,
// would otherwise keep old texts. Column 0 holds no text: its renderer asks RowColour.
void qvColorListControl::FillRow(int row, const std::string& key)
{
    for (int col = 1; col < GetNumberCols(); ++col)
        SetCell(row, col, "");
    switch (m_drawMode)
    {
    case 1:
        FillToolRow(row);
        break;
    case 2:
    {
        SetCell(row, 1, FormatValue(key));
        tpgraphic::qvToolpathColorScheme::OpInfoStruct info;
        if (m_scheme.GetOpInfo(row, info))
            SetCell(row, 2, info.m_operationText);
        break;
    }
    case 18:
        break;
    default:
        SetCell(row, 1, FormatValue(key));
        break;
    }
}

// The row picks its tool by position among the distinct tools, not by the entry's key, so rows
// beyond their number stay blank.
void qvColorListControl::FillToolRow(int row)
{
    const auto& records = m_scheme.GetOpInfoList();
    const std::vector<ToolRow> tools = DistinctTools(records);
    if (row < 0 || static_cast<size_t>(row) >= tools.size())
        return;
    const ToolRow& tool = tools[static_cast<size_t>(row)];
    SetCell(row, 1, misc::from_value(tool.number));

    std::string typeName;
    double diameter = 0.0;
    qvVeskanFacade* core = m_owner != nullptr ? m_owner->GetColorListCore() : nullptr;
    if (core != nullptr)
    {
        // The first tool with this number in any operation supplies type and diameter, and the
        // flag stops both loops. Without a core or a match the type stays empty and the diameter
        // 0.
        bool found = false;
        for (auto op = core->GetOperationsBegin(); !found && op != core->GetOperationsEnd(); ++op)
            for (auto it = op.GetToolsBegin(); !found && it != op.GetToolsEnd(); ++it)
                if (it->GetNumber() == tool.number)
                {
                    typeName =
                        GetResourceText(static_cast<uint32_t>(it->GetType()), kToolTypesSection);
                    diameter = it->GetDiameter();
                    found = true;
                }
    }
    std::string description = typeName + ", d=" + misc::from_value(diameter, 2);
    if (!tool.text.empty())
        description += ", " + tool.text;
    SetCell(row, 2, description);

    // Operation indices count from 0 and are shown from 1: indices 0 and 2 for this tool put "1,3"
    // after the leading text.
    std::string operations = GetResourceText(154, kSection);
    bool first = true;
    for (const auto& record : records)
        if (record.m_toolNumber == tool.number)
        {
            if (!first)
                operations += ",";
            operations += misc::from_value(record.m_operationIndex + 1);
            first = false;
        }
    SetCell(row, 3, operations);
}

mmedia::qvColor qvColorListControl::RowColour(int row) const
{
    if (!ShowsEntryColours(m_drawMode))
        return mmedia::qvColor(0.0f, 0.0f, 0.0f);
    return ColourAt(row);
}

int qvColorListControl::ColourEntryOfRow(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_scheme.Size() ? row : -1;
}

void qvColorListControl::RefreshRow(int row)
{
    if (row >= 0 && row < GetNumberRows())
        FillRow(row, KeyAt(row));
}

void qvColorListControl::CommitEdit(int row, int col, const std::string& text)
{
    // Only the sequence numbers are typed in.
    if (m_drawMode != tpgraphic::qvToolpathColorScheme::kSequence || !m_isEditable || col != 1)
        return;
    const std::string oldKey = KeyAt(row);
    if (oldKey.empty())
        return;
    // FormatValue brings the typed text into the form of the keys. It returns an empty string when
    // the text does not convert, and the old key then stays.
    const std::string newKey = FormatValue(text);
    if (newKey.empty() || !m_scheme.SetRGBProperty(oldKey, newKey))
        return;
    // The new number may belong in another row, so the list is sorted and rebuilt rather than one
    // cell rewritten.
    m_scheme.Sort(true, false);
    FillList();
    MarkModified();
    UpdateOwnerButtons();
    Refresh();
}

// Inserts an entry halfway between the first selected row and the one after it, in the colour of
// the former; without a selection row 0 serves. With integer keys 10 and 20 and the first row
// selected, the new key is 15.
void qvColorListControl::AddRange()
{
    if (!m_isEditable || !AddsEntries(m_drawMode))
        return;
    const std::vector<int> selected = GetSelectedRowList();
    if (selected.empty() && m_scheme.Empty())
    {
        m_scheme.AddRGB(FormatValue("1.000"), kNewEntryGrey, kNewEntryGrey, kNewEntryGrey);
        Refill();
        return;
    }
    const int s = selected.empty() ? 0 : selected.front();
    const int b = s + 1;
    // At the last row there is no next key: the last key again would be a
    // second entry of the same key, so nothing is added.
    if (static_cast<size_t>(b) < m_scheme.Size())
    {
        const mmedia::qvColor colour = ColourAt(b - 1);
        m_scheme.AddRGB(MidValue(KeyAt(b - 1), KeyAt(b)), colour.GetRed(), colour.GetGreen(),
                        colour.GetBlue());
    }
    m_scheme.Sort(true, false);
    Refill();
}

void qvColorListControl::AddEntry(const std::string& key, float red, float green, float blue)
{
    if (m_isEditable)
    {
        m_scheme.AddRGB(key, red, green, blue);
        FillRow(AppendRow(), key);
    }
    Refresh();
    MarkModified();
    UpdateOwnerButtons();
}

void qvColorListControl::DeleteSelected()
{
    if (!m_isEditable)
        return;
    // Ends an open editor, so that its text is committed before the rows and keys are read.
    TakeFocus();
    const std::vector<int> rows = GetSelectedRowList();
    if (rows.empty())
        return;
    // From the last row up, so earlier removals shift none of the later.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        const std::string key = KeyAt(*it);
        DeleteRows(*it, 1);
        m_scheme.RemoveRGB(key);
    }
    FillList();
    UpdateOwnerButtons();
    // Selects the row that now has the index of the last deleted one; SelectOnly selects nothing
    // when the list has become too short for it.
    SelectOnly(rows.back());
    TakeFocus();
    Refresh();
}
