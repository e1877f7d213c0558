/*
 * Edits a scheme of thresholds as a grid of intervals, where column 1 shows the lower and column 2
 * the upper bound of a row. Inner thresholds therefore appear in two cells, and row and entry
 * numbers differ by one on one side. User actions turn rows into entries or keys, change m_scheme
 * by key, and let FillList rebuild the rows. SetMode must come before the other calls, because
 * value kind, columns, precision and end colours follow from the mode.
 */
#include "gui/analysis/qvColorListControl2.h"

#include <set>
#include <vector>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiResources.h"

namespace
{

const char* const kSection = "qvVeskan";
const char* const kToolpathSection = "Toolpath";
const uint32_t kBelowText = 33;
const uint32_t kAboveText = 34;
const float kNewEntryGrey = 0.5f;
const int kValueWidth = 110;
const int kInitialValueWidth = 90;

// The colours of the open rows below the first and above the last threshold.
struct OpenColours
{
    mmedia::qvColor below;
    mmedia::qvColor above;
};

bool OpenColoursOfMode(int mode, OpenColours& colours)
{
    switch (mode)
    {
    case 4:
    case 5:
        colours = {mmedia::qvColor(1.0f, 0.0f, 0.0f), mmedia::qvColor(0.0f, 0.071f, 0.698f)};
        return true;
    case 8:
    case 9:
    case 17:
        colours = {mmedia::qvColor(0.204f, 0.929f, 0.443f), mmedia::qvColor(1.0f, 0.0f, 0.0f)};
        return true;
    case 11:
    case 12:
        colours = {mmedia::qvColor(0.188f, 0.89f, 0.286f), mmedia::qvColor(0.0f, 0.201f, 0.808f)};
        return true;
    case 16:
        colours = {mmedia::qvColor(1.0f, 0.0f, 0.0f), mmedia::qvColor()};
        return true;
    default:
        return false;
    }
}

// The texts new thresholds start from: the first one of an empty scheme,
// and the lower neighbour of a single threshold (the other one when the
// threshold is 0).
struct AddTexts
{
    const char* first;
    const char* zero;
    const char* other;
};

// The values feed lowerOf in AddRange. With the single threshold 4 the neighbour is 0 and the new
// key 2; with the threshold 0 it is -1 in modes 4 and 5, giving -0.5, and 1 elsewhere, giving 0.5.
AddTexts AddTextsOfMode(int mode)
{
    if (mode == 4 || mode == 5)
        return {"1.000", "0.000", "-1.000"};
    return {"1.00000", "0.00000", "1.00000"};
}

} // namespace

qvColorListControl2::qvColorListControl2(wxWindow* parent, qvColorListOwner* owner, wxWindowID id)
    : qvColorListGrid(parent, owner, id)
{
}

bool qvColorListControl2::IsIntervalMode(int mode)
{
    // The modes of real thresholds are the ones shown as intervals.
    return KindOfMode(mode) == Real;
}

void qvColorListControl2::SetMode(int mode)
{
    if (!StoreMode(mode))
        throw misc::qvException(0, "Unknown drawing mode.\nPlease review the code.", nullptr);
}

// Used by FormatValue and MidValue, so it sets the precision of keys stored by an edit as well as
// of those shown.
int qvColorListControl2::RealPrecision() const
{
    return m_drawMode == tpgraphic::qvToolpathColorScheme::kToolAxisChange ? 3 : 2;
}

void qvColorListControl2::InsertColumns()
{
    SetColumn(0, "  ", kSwatchWidth);
    SetColumn(1, GetResourceText(131, kSection), kInitialValueWidth);
    SetColumn(2, GetResourceText(132, kSection), kInitialValueWidth);
}

// Throws for modes without thresholds, which SetMode itself still accepts.
void qvColorListControl2::UpdateColumns()
{
    if (!IsIntervalMode(m_drawMode))
        throw misc::qvException(0, "Check the color list control implementation!", nullptr);
    SetColumn(1, GetResourceText(131, kSection), kValueWidth);
    SetColumn(2, GetResourceText(132, kSection), kValueWidth);
    SetColSize(0, kSwatchWidth);
}

void qvColorListControl2::FillList()
{
    RemoveAllRows();
    const int n = EntryCount();
    // An empty scheme gets no row at all, not one unbounded interval. Thresholds 1 and 2 give
    // three rows: below 1, 1 to 2, above 2.
    if (n > 0)
    {
        AppendRows(n + 1);
        for (int row = 0; row <= n; ++row)
            RefreshRow(row);
    }
    UpdateOwnerButtons();
    Refresh();
}

void qvColorListControl2::RefreshRow(int row)
{
    const int n = EntryCount();
    if (row < 0 || row > n || row >= GetNumberRows())
        return;
    SetCell(row, 1,
            row == 0 ? GetResourceText(kBelowText, kToolpathSection) : FormatValue(KeyAt(row - 1)));
    SetCell(row, 2,
            row == n ? GetResourceText(kAboveText, kToolpathSection) : FormatValue(KeyAt(row)));
}

// With three thresholds, row 0 normally takes the fixed lower colour, rows 1 and 2 the colours of
// entries 0 and 1, and row 3 the fixed upper colour. Row 0 is tested first, so n is at least 1
// when the last row asks for entry n - 1.
mmedia::qvColor qvColorListControl2::RowColour(int row) const
{
    const int n = EntryCount();
    OpenColours open;
    const bool known = OpenColoursOfMode(m_drawMode, open);
    if (row == 0)
        return known ? open.below : mmedia::qvColor();
    if (row == n)
    {
        // The last entry's own colour shows only for the axis pole.
        if (m_drawMode == tpgraphic::qvToolpathColorScheme::kAxisPole)
            return ColourAt(n - 1);
        return known ? open.above : mmedia::qvColor();
    }
    return row > 0 && row < n ? ColourAt(row - 1) : mmedia::qvColor();
}

int qvColorListControl2::ColourEntryOfRow(int row) const
{
    // The open rows have fixed colours.
    return row >= 1 && row <= EntryCount() - 1 ? row - 1 : -1;
}

void qvColorListControl2::CommitEdit(int row, int col, const std::string& text)
{
    if (!IsIntervalMode(m_drawMode) || !m_isEditable)
        return;
    const int n = EntryCount();
    if (row < 0 || row > n || (col != 1 && col != 2))
        return;
    // Row 0, column 1 and row n, column 2 hold the fixed texts.
    if ((row == 0 && col == 1) || (row == n && col == 2))
        return;
    // A row's lower bound is the entry before it, its upper bound the entry of the same number: in
    // row 2, column 1 is entry 1 and column 2 is entry 2.
    const int entry = col == 1 ? row - 1 : row;
    const std::string oldKey = KeyAt(entry);
    const std::string newKey = FormatValue(text);
    if (oldKey.empty() || newKey.empty() || !m_scheme.SetRGBProperty(oldKey, newKey))
        return;
    m_scheme.Sort(true, true);
    // The threshold also bounds a neighbouring row and may have changed places, so all rows are
    // rebuilt.
    FillList();
    MarkModified();
    UpdateOwnerButtons();
    Refresh();
}

void qvColorListControl2::AddBetween(const std::string& low, const std::string& high,
                                     const mmedia::qvColor& colour)
{
    m_scheme.AddRGB(MidValue(low, high), colour.GetRed(), colour.GetGreen(), colour.GetBlue());
}

// Splits the interval of the first selected row. The two open rows have no midpoint, so row 0
// splits the first closed interval and row n the last one; a lone threshold is paired with a
// neighbour from AddTexts. With thresholds 1, 2 and 3, row 0 adds 1.5 and row 3 adds 2.5, each in
// the colour of the interval it halves.
void qvColorListControl2::AddRange()
{
    if (!m_isEditable || !IsIntervalMode(m_drawMode))
        return;
    const AddTexts texts = AddTextsOfMode(m_drawMode);
    const mmedia::qvColor grey(kNewEntryGrey, kNewEntryGrey, kNewEntryGrey);
    const std::vector<int> selected = GetSelectedRowList();
    const int n = EntryCount();
    if (selected.empty() && n == 0)
    {
        m_scheme.AddRGB(FormatValue(texts.first), grey.GetRed(), grey.GetGreen(), grey.GetBlue());
        Refill();
        return;
    }
    // The lower neighbour of a single threshold.
    const auto lowerOf = [&texts](const std::string& t)
    {
        float value = 0.0f;
        try
        {
            misc::to_value(t, value);
        }
        catch (const misc::qvException&)
        {
        }
        return std::string(value == 0.0f ? texts.other : texts.zero);
    };
    const int s = selected.empty() ? 0 : selected.front();
    if (s == 0 || s >= n)
    {
        const bool below = s == 0;
        if (n >= 2)
        {
            const int low = below ? 0 : n - 2;
            AddBetween(KeyAt(low), KeyAt(low + 1), ColourAt(low));
        }
        else if (n == 1)
        {
            const std::string t = FormatValue(KeyAt(0));
            AddBetween(lowerOf(t), t, below ? grey : ColourAt(0));
        }
    }
    else
    {
        AddBetween(KeyAt(s - 1), KeyAt(s), ColourAt(s - 1));
    }
    m_scheme.Sort(true, false);
    Refill();
}

void qvColorListControl2::AddEntry(const std::string& key, float red, float green, float blue)
{
    if (m_isEditable)
    {
        m_scheme.AddRGB(key, red, green, blue);
        const int row = AppendRow();
        SetCell(row, 1, FormatValue(key));
    }
    Refresh();
    MarkModified();
    UpdateOwnerButtons();
}

void qvColorListControl2::DeleteSelected()
{
    if (!m_isEditable)
        return;
    TakeFocus();
    const std::vector<int> rows = GetSelectedRowList();
    if (rows.empty())
        return;
    // Rows 0 and 1 both stand for entry 0: each entry goes once.
    std::set<int> entries;
    // Row 0 stands for its upper threshold, the other rows for their lower one: with three
    // thresholds, rows 0, 1 and 3 give entries 0 and 2.
    for (int row : rows)
        entries.insert(row == 0 ? 0 : row - 1);
    // The keys are collected before the first removal, because removing an entry renumbers those
    // after it, while a key still names the same entry.
    std::vector<std::string> keys;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        keys.push_back(KeyAt(*it));
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        DeleteRows(*it, 1);
    for (const std::string& key : keys)
        m_scheme.RemoveRGB(key);
    FillList();
    UpdateOwnerButtons();
    SelectOnly(rows.back());
    TakeFocus();
    Refresh();
}
