/*
 * Tests the two colour lists of the analysis bar against a real tool-path manager, the first list
 * for keyed draw modes and the second for interval modes. The fixture builds both in a hidden
 * frame; its Show puts a scheme and its draw mode into the manager's settings, initialises the
 * list that suits the mode and hands it back. A test then selects, types, clicks or calls the list
 * and compares the scheme's keys and red components with what it expects. Owner stands in for the
 * bar and counts the change reports and button updates. Most tests walk a table of cases, so a new
 * case is usually one more row.
 */
#include "foundation/misc/qvException.h"
#include "gui/analysis/qvColorListControl.h"
#include "gui/analysis/qvColorListControl2.h"
#include "gui/analysis/qvColorListControlEdit.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <memory>
#include <string>
#include <vector>

namespace test_color_lists
{
namespace
{

using tpgraphic::qvToolpathColorScheme;
// A counted pointer: each list that is initialised with a manager holds one more reference, which
// the last test counts.
typedef misc::qvAutoPointer<tpgraphic::qvToolpathBaseManager> Manager;

// The analysis bar as the lists see it: counts what they ask of it.
class Owner : public qvColorListOwner
{
public:
    // Only reports of a change are counted; a call with false leaves the count as it is.
    void SetModified(bool modified) override
    {
        if (modified)
            ++m_modified;
    }
    void UpdateToolbarButtons() override { ++m_updates; }
    // Null unless a test sets a core; only the per-tool test does.
    qvVeskanFacade* GetColorListCore() const override { return m_core; }

    int m_modified = 0;
    int m_updates = 0;
    qvVeskanFacade* m_core = nullptr;
};

// Expected captions are looked up in the resources like this, so most tests need no wording of
// their own.
std::string Text(uint32_t id, const std::string& section)
{
    return GetResourceText(id, section);
}

std::string Ansi(const wxString& text)
{
    return platform::kit::ToAnsi(text);
}

// Entry i gets red 0.1 * (i + 1), so entries can be told apart by colour.
qvToolpathColorScheme Scheme(int mode, const std::vector<std::string>& keys)
{
    qvToolpathColorScheme scheme(mode);
    // Green and blue are the same for each entry. As bytes, truncated, they are 127 and 63, and
    // the first three reds are 25, 51 and 76, which are the numbers the swatch and dialog tests
    // expect.
    for (size_t i = 0; i < keys.size(); ++i)
        scheme.AddRGB(keys[i], 0.1f * static_cast<float>(i + 1), 0.5f, 0.25f);
    return scheme;
}

using core_fixtures::Keys;
using core_fixtures::Reds;

// Reads the text the grid displays, as opposed to Keys, which reads the scheme behind it.
std::vector<std::string> Column(const wxGrid& grid, int col)
{
    std::vector<std::string> cells;
    for (int row = 0; row < grid.GetNumberRows(); ++row)
        cells.push_back(Ansi(grid.GetCellValue(row, col)));
    return cells;
}

void ExpectColour(const mmedia::qvColor& expected, const mmedia::qvColor& actual)
{
    EXPECT_FLOAT_EQ(expected.GetRed(), actual.GetRed());
    EXPECT_FLOAT_EQ(expected.GetGreen(), actual.GetGreen());
    EXPECT_FLOAT_EQ(expected.GetBlue(), actual.GetBlue());
}

// Both lists in a hidden frame, over a manager whose settings the tests set.
class ColorLists : public ::testing::Test
{
protected:
    // The lists are children of the frame, so destroying the frame destroys them too; no test may
    // delete them itself.
    void SetUp() override
    {
        m_frame =
            new wxFrame(nullptr, wxID_ANY, "colour lists", wxDefaultPosition, wxSize(500, 400));
        m_list = new qvColorListControl(m_frame, &m_owner);
        m_list2 = new qvColorListControl2(m_frame, &m_owner);
        m_list->SetSize(0, 0, 480, 300);
        m_list2->SetSize(0, 0, 480, 300);
        m_manager = Manager(new tpgraphic::qvToolpathBaseManager);
    }
    // The colour chooser is static and would outlive the test, along with the references to locals
    // that a test's lambda captures, so it is reset here. The frame is deleted only when pending
    // events run, hence the pump, which has to happen while the owner and the manager still exist.
    void TearDown() override
    {
        qvColorListGrid::SetColourChooser(nullptr);
        m_frame->Destroy();
        platform::kit::PumpPending();
    }

    // The list the bar shows for the mode, set up as the bar does.
    qvColorListGrid& Show(int mode, const std::vector<std::string>& keys, bool editable = true)
    {
        return Show(Scheme(mode, keys), editable);
    }
    // Also takes a scheme that carries more than keys, such as the operation records of the
    // per-tool test.
    qvColorListGrid& Show(const qvToolpathColorScheme& scheme, bool editable = true)
    {
        // Mode and scheme have to be in the settings before Initialize, because the list receives
        // nothing but the manager and takes both from there.
        tpgraphic::qvToolpathGraphicIniParams& params = m_manager->GetGraphicIniParams();
        params.SetDrawMode(scheme.GetDrawMode());
        params.GetColorSchemeList().SetToolpathColorScheme(scheme);
        // Modes 4, 5, 8, 9, 11, 12, 16 and 17 go to the interval list, the others to the first
        // list.
        qvColorListGrid& list = qvColorListControl2::IsIntervalMode(scheme.GetDrawMode())
                                    ? static_cast<qvColorListGrid&>(*m_list2)
                                    : static_cast<qvColorListGrid&>(*m_list);
        list.Initialize(m_manager);
        list.SetEditable(editable);
        // Counting starts after the set-up, so a test sees only the calls its own actions cause.
        m_owner.m_modified = 0;
        m_owner.m_updates = 0;
        return list;
    }
    // Each row is added to the selection, so the old one has to be cleared first. The order given
    // matters to the delete test, which looks at the last row of it.
    static void Select(qvColorListGrid& list, const std::vector<int>& rows)
    {
        list.ClearSelection();
        for (int row : rows)
            list.SelectRow(row, true);
    }
    // Types the text into the cell's editor and leaves it.
    static void Type(qvColorListGrid& list, int row, int col, const std::string& text)
    {
        // Goes through the editor as a user would: End is what hands the text to the list. A
        // failed assertion leaves only this helper, not the calling test.
        list.EditCell(row, col);
        ASSERT_NE(nullptr, list.GetEditor());
        list.GetEditor()->ChangeValue(platform::kit::FromAnsi(text));
        list.GetEditor()->End();
    }

    // The members are built before SetUp and destroyed after TearDown, so the settings folder, the
    // texts and the box recorder outlast the windows.
    qvtest::TempSettingsHome m_home;
    qvguitest::ShippedTexts m_texts;
    qvguitest::BoxRecorder m_boxes;
    Owner m_owner;
    Manager m_manager;
    // These three are plain pointers: the frame belongs to the windowing library once created, and
    // the lists belong to the frame.
    wxFrame* m_frame = nullptr;
    qvColorListControl* m_list = nullptr;
    qvColorListControl2* m_list2 = nullptr;
};

// Keys fitting each draw mode's value kind, three per scheme.
std::vector<std::string> KeysOfMode(int mode)
{
    // The number is the value kind: 3 for real thresholds, 1 for texts, 2 for whole numbers. Modes
    // 0 and 18 fall under whole numbers.
    switch (qvColorListControl2::IsIntervalMode(mode)                              ? 3
            : (mode == 6 || mode == 7 || mode == 10 || (mode >= 13 && mode <= 15)) ? 1
                                                                                   : 2)
    {
    case 3:
        // The last value has more decimals than any mode shows, so it must appear as 3.00, or
        // 3.000 in mode 17, while the scheme keeps its own spelling.
        return {"0.5", "1.25", "3.0004"};
    case 1:
        return {"alpha", "beta", "gamma"};
    default:
        return {"1", "2", "5"};
    }
}

TEST_F(ColorLists, EveryDrawModeShowsItsListColumnsRowsAndColours)
{
    const std::string below = Text(33, "Toolpath");
    const std::string above = Text(34, "Toolpath");
    const mmedia::qvColor black(0.0f, 0.0f, 0.0f);
    // 0 to 18 are all the modes the lists know; the test of refused modes uses -1 and 19, just
    // outside.
    for (int mode = 0; mode <= 18; ++mode)
    {
        SCOPED_TRACE(mode);
        const std::vector<std::string> keys = KeysOfMode(mode);
        const qvColorListGrid& list = Show(mode, keys);
        const qvToolpathColorScheme scheme = Scheme(mode, keys);
        EXPECT_EQ(mode, list.GetMode());
        EXPECT_EQ(qvColorListGrid::kSwatchWidth, list.GetColSize(0));
        EXPECT_EQ("  ", Ansi(list.GetColLabelValue(0)));
        // The interval modes are written out here instead of asked for, so that a change to
        // IsIntervalMode fails the test rather than moving the expectation along with it.
        const bool interval = mode == 4 || mode == 5 || mode == 8 || mode == 9 || mode == 11 ||
                              mode == 12 || mode == 16 || mode == 17;
        ASSERT_EQ(interval, qvColorListControl2::IsIntervalMode(mode));
        if (interval)
        {
            EXPECT_EQ(qvColorListControlBase::Real, list.GetValueKind());
            ASSERT_EQ(3, list.GetNumberCols());
            EXPECT_EQ(Text(131, "qvVeskan"), Ansi(list.GetColLabelValue(1)));
            EXPECT_EQ(Text(132, "qvVeskan"), Ansi(list.GetColLabelValue(2)));
            EXPECT_EQ(90, list.GetColSize(1));
            // n + 1 rows: the open intervals below the first and above the
            // last threshold included; three decimals in mode 17 only.
            const std::vector<std::string> low =
                mode == 17 ? std::vector<std::string>{below, "0.500", "1.250", "3.000"}
                           : std::vector<std::string>{below, "0.50", "1.25", "3.00"};
            const std::vector<std::string> high =
                mode == 17 ? std::vector<std::string>{"0.500", "1.250", "3.000", above}
                           : std::vector<std::string>{"0.50", "1.25", "3.00", above};
            EXPECT_EQ(low, Column(list, 1));
            EXPECT_EQ(high, Column(list, 2));
            // An entry paints the interval above its threshold.
            ExpectColour(scheme.GetListBegin()[0].second, list.RowColour(1));
            ExpectColour(scheme.GetListBegin()[1].second, list.RowColour(2));
            // The value columns are 90 wide after Initialize and 110 after this call, at the list
            // width of 480 the fixture sets.
            m_list2->UpdateColumns();
            EXPECT_EQ(110, list.GetColSize(1));
            EXPECT_EQ(110, list.GetColSize(2));
        }
        else
        {
            ASSERT_EQ(4, list.GetNumberCols());
            ASSERT_EQ(3, list.GetNumberRows());
            const bool text = mode == 6 || mode == 7 || mode == 10 || (mode >= 13 && mode <= 15);
            EXPECT_EQ(text ? qvColorListControlBase::Text : qvColorListControlBase::Integer,
                      list.GetValueKind());
            // Modes 1 and 2 fill from their operations; 18 stays blank.
            if (mode == 18)
            {
                // Three rows exist, one per key, but their value cells are empty.
                EXPECT_EQ((std::vector<std::string>{"", "", ""}), Column(list, 1));
            }
            else if (mode != 1)
            {
                // Mode 2 is compared as well, since its first value column holds the keys. Mode 1
                // is left to the per-tool test, which supplies the records its rows describe.
                EXPECT_EQ(keys, Column(list, 1));
            }
            // Of the modes in this list only 0 and 18 are left out; their rows are black whatever
            // colours the scheme holds.
            const bool coloured = (mode >= 1 && mode <= 3) || mode == 6 || mode == 7 ||
                                  mode == 10 || (mode >= 13 && mode <= 15);
            ExpectColour(coloured ? scheme.GetListBegin()[2].second : black, list.RowColour(2));
        }
    }
}

TEST_F(ColorLists, ColumnTitlesAndWidthsFollowTheDrawMode)
{
    // The title is a text id, and a width of 0 hides that column. Only modes 1 and 2 have
    // something to show beyond the first value column.
    struct Case
    {
        int mode;
        uint32_t title;
        int width;
        int width2;
        int width3;
    };
    const std::vector<Case> cases = {
        {0, 127, 60, 0, 0},   {1, 126, 60, 200, 200}, {2, 127, 60, 200, 0}, {3, 128, 60, 0, 0},
        {6, 110, 110, 0, 0},  {7, 110, 110, 0, 0},    {10, 110, 110, 0, 0}, {13, 143, 110, 0, 0},
        {14, 144, 200, 0, 0}, {15, 145, 200, 0, 0},   {18, 127, 60, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Show(c.mode, {});
        EXPECT_EQ(Text(c.title, "qvVeskan"), Ansi(m_list->GetColLabelValue(1)));
        EXPECT_EQ(c.width, m_list->GetColSize(1));
        EXPECT_EQ(c.width2, m_list->GetColSize(2));
        EXPECT_EQ(c.width3, m_list->GetColSize(3));
        // An empty scheme gives no rows.
        EXPECT_EQ(0, m_list->GetNumberRows());
    }
    // The rule of one row more than thresholds does not hold for an empty scheme: it gives no
    // rows, not a single open interval.
    Show(4, {});
    EXPECT_EQ(0, m_list2->GetNumberRows());
}

TEST_F(ColorLists, UnknownModesAndAMissingManagerAreRefused)
{
    struct Case
    {
        qvColorListGrid* list;
        int mode;
        const char* text;
    };
    const std::vector<Case> cases = {
        {m_list, 19, "Wrong mode passed to control!"},
        {m_list, -1, "Wrong mode passed to control!"},
        {m_list2, 19, "Unknown drawing mode.\nPlease review the code."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        try
        {
            // Both lists throw on a mode outside 0 to 18, each with its own message and with error
            // code 0.
            c.list->SetMode(c.mode);
            ADD_FAILURE() << "no exception";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ(c.text, e.GetErrorMessage());
        }
        // Stored before the check.
        EXPECT_EQ(c.mode, c.list->GetMode());
    }

    // Mode 3 is a known draw mode, so the interval list accepts it here; only laying out the
    // columns shows that it is none of its own.
    m_list2->SetMode(3);
    try
    {
        m_list2->UpdateColumns();
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Check the color list control implementation!", e.GetErrorMessage());
    }

    try
    {
        // An empty pointer is refused with an exception and not taken as a list without a manager.
        m_list->Initialize(Manager());
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
}

TEST_F(ColorLists, ValuesAreFormattedAndSplitByKind)
{
    struct Case
    {
        int mode;
        qvColorListControl2* list2; // else the first list
        const char* key;
        const char* formatted;
        const char* low;
        const char* high;
        const char* mid;
    };
    // Whole numbers are cut, 7.9 to 7, and the middle goes to the lower neighbour: 3 and 4 give 3,
    // -7 and -2 give -5 for -4.5. Text that is no number gives an empty string. Reals are rounded
    // to the mode's decimals, so the middle of 0.001 and 0.002 is 0.00 in mode 12, while mode 17
    // keeps three places and can tell such values apart.
    const std::vector<Case> cases = {
        {3, nullptr, "7.9", "7", "3", "4", "3"},
        {3, nullptr, "abc", "", "-7", "-2", "-5"},
        {3, nullptr, "-12", "-12", "abc", "4", ""},
        {13, nullptr, "any text", "any text", "a", "b", "undefined"},
        {12, m_list2, "1.006", "1.01", "1", "2", "1.50"},
        {12, m_list2, "abc", "", "0.001", "0.002", "0.00"},
        {17, m_list2, "2", "2.000", "0.001", "0.003", "0.002"},
        {4, m_list2, "-0.5", "-0.50", "-1", "0", "-0.50"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.key);
        qvColorListGrid& list = Show(c.mode, {});
        // Makes sure the case ran on the list it was written for.
        ASSERT_EQ(c.list2 != nullptr, &list == m_list2);
        EXPECT_EQ(c.formatted, list.FormatValue(c.key));
        EXPECT_EQ(c.mid, list.MidValue(c.low, c.high));
    }
}

TEST_F(ColorLists, EditorKeysMoveBetweenCells)
{
    // Ten rows of four columns.
    std::vector<std::string> keys;
    for (int i = 1; i <= 10; ++i)
        keys.push_back(std::to_string(i));
    qvColorListGrid& list = Show(3, keys);
    const int last = list.GetNumberRows() - 1;
    // The page depends on the row height and the list's size, so the expected row is worked out
    // from it and capped at the last row.
    const int page = list.GetRowsPerPage();
    struct Case
    {
        const char* name;
        int row, col;
        int key;
        bool ctrl, shift, up;
        int toRow, toCol; // the same cell: the editor stays
    };
    // Tab runs through columns 1 to 3 and on to the next row, never into the swatch column 0.
    // Columns 2 and 3 are visited although mode 3 gives them width 0. At either end of the grid
    // the move is refused and the editor stays on its cell.
    const std::vector<Case> cases = {
        {"tab", 0, 1, WXK_TAB, false, false, false, 0, 2},
        {"tab past the last column", 0, 3, WXK_TAB, false, false, false, 1, 1},
        {"tab at the end", last, 3, WXK_TAB, false, false, false, last, 3},
        {"shift tab", 1, 2, WXK_TAB, false, true, false, 1, 1},
        {"shift tab from column 1", 1, 1, WXK_TAB, false, true, false, 0, 3},
        {"shift tab at the start", 0, 1, WXK_TAB, false, true, false, 0, 1},
        {"enter", 0, 2, WXK_RETURN, false, false, false, 1, 2},
        {"ctrl up", 4, 1, WXK_UP, true, false, false, 3, 1},
        {"ctrl up on row 0", 0, 1, WXK_UP, true, false, false, 0, 1},
        {"ctrl down", 4, 2, WXK_DOWN, true, false, false, 5, 2},
        {"ctrl down on the last row", last, 2, WXK_DOWN, true, false, false, last, 2},
        {"ctrl home", 6, 1, WXK_HOME, true, false, false, 0, 1},
        {"ctrl end", 2, 1, WXK_END, true, false, false, last, 1},
        {"page down", 0, 1, WXK_PAGEDOWN, false, false, true, std::min(page, last), 1},
        {"page down at the end", last - 1, 1, WXK_PAGEDOWN, false, false, true, last, 1},
        {"page up", 1, 2, WXK_PAGEUP, false, false, true, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        list.EditCell(c.row, c.col);
        qvColorListControlEdit* editor = list.GetEditor();
        ASSERT_NE(nullptr, editor);
        // Page up and page down act when the key is released, the other keys when it is pressed.
        // The key counts as handled even where there is nowhere to go.
        EXPECT_TRUE(c.up ? editor->HandleKeyUp(c.key)
                         : editor->HandleKeyDown(c.key, c.ctrl, c.shift));
        // A move may replace the editor, so it is fetched from the list again and the earlier
        // pointer is not used.
        ASSERT_NE(nullptr, list.GetEditor());
        EXPECT_EQ(c.toRow, list.GetEditor()->GetRow());
        EXPECT_EQ(c.toCol, list.GetEditor()->GetCol());
    }

    // Enter on the last row opens the same cell again.
    list.EditCell(last, 1);
    qvColorListControlEdit* editor = list.GetEditor();
    EXPECT_TRUE(editor->HandleKeyDown(WXK_RETURN, false, false));
    // The position is the same but the editor object is a new one, so a pointer kept across a
    // handled key must not be relied on.
    EXPECT_NE(editor, list.GetEditor());
    EXPECT_EQ(last, list.GetEditor()->GetRow());
    // Without Ctrl the arrows stay the text control's own.
    EXPECT_FALSE(list.GetEditor()->HandleKeyDown(WXK_UP, false, false));
    EXPECT_FALSE(list.GetEditor()->HandleKeyDown(WXK_HOME, false, false));
    EXPECT_EQ(last, list.GetEditor()->GetRow());
    // The keys reach the editor as window events too.
    wxKeyEvent tab(wxEVT_KEY_DOWN);
    tab.m_keyCode = WXK_TAB;
    list.EditCell(0, 1);
    // Sent as a window event, the Tab has to pass through the editor's event binding, which the
    // direct calls above skip.
    list.GetEditor()->ProcessWindowEvent(tab);
    ASSERT_NE(nullptr, list.GetEditor());
    EXPECT_EQ(2, list.GetEditor()->GetCol());
    // Scrolling and resizing a column end the edit.
    wxScrollWinEvent scroll(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
    list.ProcessWindowEvent(scroll);
    EXPECT_EQ(nullptr, list.GetEditor());
    list.EditCell(0, 1);
    wxGridSizeEvent resize(list.GetId(), wxEVT_GRID_COL_SIZE, &list, 1);
    list.ProcessWindowEvent(resize);
    EXPECT_EQ(nullptr, list.GetEditor());

    // Escape closes the editor without a change.
    list.EditCell(last, 1);
    // ChangeValue puts in a valid key that differs from the old one, so an Escape that committed
    // the text would show in the keys.
    list.GetEditor()->ChangeValue("77");
    EXPECT_TRUE(list.GetEditor()->HandleKeyDown(WXK_ESCAPE, false, false));
    EXPECT_EQ(nullptr, list.GetEditor());
    EXPECT_EQ(keys, Keys(list.GetColorScheme()));
    // Still 0 after all the moves as well: leaving a cell with its text untouched reports no
    // change.
    EXPECT_EQ(0, m_owner.m_modified);
}

TEST_F(ColorLists, AClickOnAValueCellSelectsTheRowAndOpensTheEditor)
{
    qvColorListGrid& list = Show(13, {"a", "b", "c"}, false);
    // The value column comes first, so that the click on the swatch also has to close the editor
    // the first click opened.
    for (int col : {1, 0})
    {
        SCOPED_TRACE(col);
        wxGridEvent click(list.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &list, 2, col);
        list.ProcessWindowEvent(click);
        EXPECT_EQ(std::vector<int>{2}, list.GetSelectedRowList());
        // Whatever the mode and the editable flag; not over the swatch.
        if (col == 1)
        {
            ASSERT_NE(nullptr, list.GetEditor());
            EXPECT_EQ(2, list.GetEditor()->GetRow());
        }
        else
        {
            EXPECT_EQ(nullptr, list.GetEditor());
        }
    }
}

TEST_F(ColorLists, TypedKeysReachTheSchemeNormalisedOrNotAtAll)
{
    // Keys and reds are given in scheme order after the edit; together they show whether a colour
    // moved with its key.
    struct Case
    {
        const char* name;
        int mode;
        bool editable;
        int row, col;
        const char* text;
        std::vector<std::string> keys;
        std::vector<float> reds;
    };
    // First list: keys 1, 2, 5; second list: thresholds 0.5, 1.25, 3 in
    // rows (below, 0.5), (0.5, 1.25), (1.25, 3), (3, above).
    const std::vector<Case> cases = {
        {"sequence", 3, true, 0, 1, "7.9", {"2", "5", "7"}, {0.2f, 0.3f, 0.1f}},
        {"not a number", 3, true, 0, 1, "abc", {"1", "2", "5"}, {0.1f, 0.2f, 0.3f}},
        {"a key held by another entry", 3, true, 0, 1, "2", {"1", "2", "5"}, {0.1f, 0.2f, 0.3f}},
        {"not editable", 3, false, 0, 1, "7", {"1", "2", "5"}, {0.1f, 0.2f, 0.3f}},
        {"column 2", 3, true, 0, 2, "7", {"1", "2", "5"}, {0.1f, 0.2f, 0.3f}},
        {"text mode", 13, true, 0, 1, "7", {"1", "2", "5"}, {0.1f, 0.2f, 0.3f}},
        {"first threshold", 12, true, 0, 2, "0.75", {"0.75", "1.25", "3.0"}, {0.1f, 0.2f, 0.3f}},
        {"middle row low", 12, true, 2, 1, "0.1", {"0.10", "0.5", "3.0"}, {0.1f, 0.2f, 0.3f}},
        {"middle row high", 12, true, 2, 2, "2", {"0.5", "1.25", "2.00"}, {0.1f, 0.2f, 0.3f}},
        {"last threshold", 12, true, 3, 1, "4", {"0.5", "1.25", "4.00"}, {0.1f, 0.2f, 0.3f}},
        // The keys move, the colours keep their intervals.
        {"past the next", 12, true, 0, 2, "2", {"1.25", "2.00", "3.0"}, {0.1f, 0.2f, 0.3f}},
        {"fixed text below", 12, true, 0, 1, "0.1", {"0.5", "1.25", "3.0"}, {0.1f, 0.2f, 0.3f}},
        {"fixed text above", 12, true, 3, 2, "9", {"0.5", "1.25", "3.0"}, {0.1f, 0.2f, 0.3f}},
        {"real not a number", 12, true, 1, 2, "abc", {"0.5", "1.25", "3.0"}, {0.1f, 0.2f, 0.3f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool interval = qvColorListControl2::IsIntervalMode(c.mode);
        qvColorListGrid& list = Show(c.mode,
                                     interval ? std::vector<std::string>{"0.5", "1.25", "3.0"}
                                              : std::vector<std::string>{"1", "2", "5"},
                                     c.editable);
        const std::vector<std::string> before = Keys(list.GetColorScheme());
        Type(list, c.row, c.col, c.text);
        EXPECT_EQ(nullptr, list.GetEditor());
        EXPECT_EQ(c.keys, Keys(list.GetColorScheme()));
        const std::vector<float> reds = Reds(list.GetColorScheme());
        ASSERT_EQ(c.reds.size(), reds.size());
        for (size_t i = 0; i < reds.size(); ++i)
            EXPECT_FLOAT_EQ(c.reds[i], reds[i]);
        // A change is reported exactly once, and an input that was rejected or has no effect is
        // not reported at all.
        EXPECT_EQ(before != c.keys ? 1 : 0, m_owner.m_modified);
        if (before != c.keys && !interval)
        {
            // The rows are sorted again after the edit: the typed 7 stands in the last row
            // although it was entered in the first.
            EXPECT_EQ(c.keys.back(), Ansi(list.GetCellValue(2, 1)));
        }
    }

    // Leaving with the text unchanged sends nothing.
    qvColorListGrid& list = Show(3, {"1", "2", "5"});
    list.EditCell(1, 1);
    list.GetEditor()->End();
    EXPECT_EQ(0, m_owner.m_modified);
}

TEST_F(ColorLists, AddRangeInsertsBetweenNeighbours)
{
    // The red a new entry gets when there is no neighbour whose colour it could take over.
    const float g = 0.5f;
    struct Case
    {
        const char* name;
        int mode;
        std::vector<std::string> keys;
        std::vector<int> selected;
        std::vector<std::string> after;
        std::vector<float> reds; // of the entries after
    };
    // The first list halves the gap between the selected key and the next one, so 3 and 9 give 6,
    // in the colour of the selected entry. With no selection it works from row 0, and at the last
    // row it adds nothing. In the interval list the open rows use the nearest pair of thresholds:
    // with 1, 2, 4, row 0 gives 1.50 and row 3 gives 3.00. With a single threshold the new one
    // lands on the selected side, 0 giving -0.50 or 0.50.
    const std::vector<Case> cases = {
        {"empty, text keys", 13, {}, {}, {"1.000"}, {g}},
        {"empty, integer keys", 3, {}, {}, {"1"}, {g}},
        {"between two", 3, {"1", "3", "9"}, {1}, {"1", "3", "6", "9"}, {0.1f, 0.2f, 0.2f, 0.3f}},
        {"no selection: after the first", 3, {"2", "6"}, {}, {"2", "4", "6"}, {0.1f, 0.1f, 0.2f}},
        // 3 and 4 give 3 again: the scheme holds it already.
        {"no room", 3, {"3", "4"}, {0}, {"3", "4"}, {0.1f, 0.2f}},
        {"at the last row", 3, {"1", "3"}, {1}, {"1", "3"}, {0.1f, 0.2f}},
        {"texts", 13, {"a", "b"}, {0}, {"a", "b", "undefined"}, {0.1f, 0.2f, 0.1f}},
        {"a mode without adding", 18, {"1", "3"}, {0}, {"1", "3"}, {0.1f, 0.2f}},
        {"empty interval list", 4, {}, {}, {"1.00"}, {g}},
        {"empty, mode 17", 17, {}, {}, {"1.000"}, {g}},
        {"one threshold, below", 4, {"2"}, {0}, {"1.00", "2"}, {g, 0.1f}},
        {"one threshold 0, below", 4, {"0"}, {}, {"-0.50", "0"}, {g, 0.1f}},
        {"one threshold 0, above", 8, {"0"}, {1}, {"0", "0.50"}, {0.1f, 0.1f}},
        {"below the first",
         12,
         {"1", "2", "4"},
         {0},
         {"1", "1.50", "2", "4"},
         {0.1f, 0.1f, 0.2f, 0.3f}},
        {"above the last",
         12,
         {"1", "2", "4"},
         {3},
         {"1", "2", "3.00", "4"},
         {0.1f, 0.2f, 0.2f, 0.3f}},
        {"inside", 16, {"1", "2", "4"}, {1}, {"1", "1.50", "2", "4"}, {0.1f, 0.1f, 0.2f, 0.3f}},
        {"mode 17 precision",
         17,
         {"0.001", "0.003"},
         {1},
         {"0.001", "0.002", "0.003"},
         {0.1f, 0.1f, 0.2f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvColorListGrid& list = Show(c.mode, c.keys);
        Select(list, c.selected);
        list.AddRange();
        EXPECT_EQ(c.after, Keys(list.GetColorScheme()));
        const std::vector<float> reds = Reds(list.GetColorScheme());
        ASSERT_EQ(c.reds.size(), reds.size());
        for (size_t i = 0; i < reds.size(); ++i)
            EXPECT_FLOAT_EQ(c.reds[i], reds[i]) << i;
        const size_t n = c.after.size();
        // A list with n thresholds has n + 1 rows, so one threshold added to an empty interval
        // list gives two rows at once.
        EXPECT_EQ(
            static_cast<int>(qvColorListControl2::IsIntervalMode(c.mode) && n > 0 ? n + 1 : n),
            list.GetNumberRows());
        // The caller marks the scheme changed.
        EXPECT_EQ(0, m_owner.m_modified);
    }

    // A list that is not editable ignores the call, even with room for a key between 1 and 3.
    qvColorListGrid& shown = Show(3, {"1", "3"}, false);
    Select(shown, {0});
    shown.AddRange();
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), Keys(shown.GetColorScheme()));
}

TEST_F(ColorLists, AddEntryAppendsARowWhenEditable)
{
    for (bool editable : {true, false})
    {
        SCOPED_TRACE(editable);
        qvColorListGrid& list = Show(13, {"a"}, editable);
        list.AddEntry("b", 1, 0, 0);
        EXPECT_EQ(editable ? 2 : 1, list.GetNumberRows());
        EXPECT_EQ(editable ? 2u : 1u, list.GetColorScheme().Size());
        // AddEntry reports the change itself, whereas AddRange leaves that to its caller. The
        // button update is only required to come at least once.
        EXPECT_EQ(1, m_owner.m_modified);
        EXPECT_LE(1, m_owner.m_updates);
    }
}

TEST_F(ColorLists, DeleteSelectedRemovesEachEntryOnce)
{
    struct Case
    {
        const char* name;
        int mode;
        std::vector<int> selected;
        std::vector<std::string> after;
    };
    // Interval row 0 stands for entry 0 and each later row r for entry r - 1. Rows 0, 1 and 3
    // therefore mean entries 0 and 2, and deleting entry 0 a second time would wrongly take "b" as
    // well.
    const std::vector<Case> cases = {
        {"first list, rows 0 and 2", 13, {0, 2}, {"b"}},
        {"first list, all", 13, {0, 1, 2}, {}},
        // Rows 0 and 1 of the interval list both stand for entry 0.
        {"interval list, rows 0 and 1", 12, {0, 1}, {"b", "c"}},
        {"interval list, rows 0, 1 and 3", 12, {0, 1, 3}, {"b"}},
        {"interval list, the open row above", 12, {3}, {"a", "b"}},
        {"nothing selected", 12, {}, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool interval = qvColorListControl2::IsIntervalMode(c.mode);
        // The letters are no numbers, yet the interval list keeps them: deleting goes by row and
        // never reads the keys as values.
        qvColorListGrid& list = Show(c.mode, {"a", "b", "c"});
        Select(list, c.selected);
        list.DeleteSelected();
        EXPECT_EQ(c.after, Keys(list.GetColorScheme()));
        const int n = static_cast<int>(c.after.size());
        EXPECT_EQ(interval && n > 0 ? n + 1 : n, list.GetNumberRows());
        // The last selected row index is selected again while it exists.
        if (!c.selected.empty() && c.selected.back() < list.GetNumberRows())
        {
            // Of these cases only interval rows 0 and 1 get here: two entries remain, which makes
            // three rows, so row 1 still exists. In the others the last selected row is gone.
            EXPECT_EQ(std::vector<int>{c.selected.back()}, list.GetSelectedRowList());
        }
    }

    qvColorListGrid& shown = Show(13, {"a", "b"}, false);
    Select(shown, {0});
    shown.DeleteSelected();
    EXPECT_EQ(2u, shown.GetColorScheme().Size());
}

TEST_F(ColorLists, ColoursAreEditedThroughTheColourDialog)
{
    int asked = 0;
    wxColour initial;
    // The chooser takes the place of the colour dialog: it receives the current colour, fills in
    // the chosen one and returns whether the user accepted.
    qvColorListGrid::SetColourChooser(
        [&](wxWindow*, const wxColour& current, wxColour& chosen)
        {
            ++asked;
            initial = current;
            chosen = wxColour(255, 0, 51);
            return true;
        });
    struct Case
    {
        const char* name;
        int mode;
        bool editable;
        int row;
        int entry; // -1: no dialog
    };
    // Interval row 2 lies above the second threshold and so edits entry 1. The two open rows are
    // not offered for editing.
    const std::vector<Case> cases = {
        {"first list", 13, true, 1, 1},      {"not editable", 13, false, 1, -1},
        {"interval row", 12, true, 2, 1},    {"open row below", 12, true, 0, -1},
        {"open row above", 12, true, 3, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        asked = 0;
        qvColorListGrid& list = Show(c.mode, {"a", "b", "c"}, c.editable);
        // The double click is on column 0, the swatch, which is where colours are edited.
        wxGridEvent click(list.GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, &list, c.row, 0);
        list.ProcessWindowEvent(click);
        EXPECT_EQ(c.entry >= 0 ? 1 : 0, asked);
        const std::vector<float> reds = Reds(list.GetColorScheme());
        // Only the edited entry may change; the others keep their reds 0.1, 0.2 and 0.3.
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(i == c.entry ? 1.0f : 0.1f * static_cast<float>(i + 1), reds[i]) << i;
        if (c.entry >= 0)
        {
            // The row's colour preselected, the chosen bytes divided by 255.
            EXPECT_EQ(wxColour(51, 127, 63), initial);
            std::string key;
            float red = 0, green = 0, blue = 0;
            list.GetColorScheme().GetRGB(c.entry, key, red, green, blue);
            EXPECT_FLOAT_EQ(0.0f, green);
            EXPECT_FLOAT_EQ(0.2f, blue);
        }
        EXPECT_EQ(c.entry >= 0 ? 1 : 0, m_owner.m_modified);
    }
    // Neither an edit that worked nor a row that cannot be edited puts up a message.
    EXPECT_TRUE(m_boxes.Texts().empty());

    // A cancelled dialog changes nothing.
    qvColorListGrid::SetColourChooser([](wxWindow*, const wxColour&, wxColour&) { return false; });
    qvColorListGrid& list = Show(13, {"a", "b"});
    list.EditRowColour(0);
    EXPECT_FLOAT_EQ(0.1f, Reds(list.GetColorScheme())[0]);
    EXPECT_EQ(0, m_owner.m_modified);

    // The entry went while the dialog was open: the edit fails and says so.
    qvColorListGrid::SetColourChooser(
        [&list](wxWindow*, const wxColour&, wxColour& chosen)
        {
            // Index 0 stays valid after this, as "b" moves up to it, so the edit has to notice
            // that its own entry is gone and must not colour the next one.
            list.GetColorScheme().RemoveRGB("a");
            chosen = *wxWHITE;
            return true;
        });
    list.EditRowColour(0);
    // In the words of the (German) texts.
    EXPECT_EQ(std::vector<std::string>{"Die Farbe konnte nicht bearbeitet werden!"},
              m_boxes.Texts());
}

TEST_F(ColorLists, TheSwatchPaintsTheRowColour)
{
    struct Case
    {
        int mode;
        int row;
        unsigned char red, green, blue;
    };
    // Components times 255, truncated.
    const std::vector<Case> cases = {
        {4, 0, 255, 0, 0},    {4, 3, 0, 18, 177},   {8, 0, 52, 236, 112}, {17, 3, 255, 0, 0},
        {11, 0, 47, 226, 72}, {12, 3, 0, 51, 206},  {16, 3, 76, 127, 63}, {12, 1, 25, 127, 63},
        {13, 2, 76, 127, 63}, {12, 0, 47, 226, 72}, {18, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.row));
        qvColorListGrid& list = Show(c.mode, {"1", "2", "3"});
        wxBitmap bitmap(qvColorListGrid::kSwatchWidth, 12);
        {
            // The block ends the drawing context before the bitmap is read, since a bitmap should
            // not be converted while it is still selected into one.
            wxMemoryDC dc(bitmap);
            // A white ground makes a pixel the renderer missed stand out, as no case expects
            // white.
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            wxGridCellAttr* attr = list.GetOrCreateCellAttr(c.row, 0);
            wxGridCellRenderer* renderer = list.GetCellRenderer(c.row, 0);
            // Drawn as a selected cell, so that the selection colour must not cover or tint the
            // swatch.
            renderer->Draw(list, *attr, dc, wxRect(0, 0, qvColorListGrid::kSwatchWidth, 12), c.row,
                           0, true);
            // The grid hands out the renderer and the attribute with a reference added for the
            // caller; without these two calls both would leak.
            renderer->DecRef();
            attr->DecRef();
        }
        const wxImage image = bitmap.ConvertToImage();
        // The first point is the very corner and the last is on the bottom row, so a border or
        // margin around the colour would fail.
        for (const wxPoint& p : {wxPoint(0, 0), wxPoint(9, 6), wxPoint(17, 11)})
        {
            EXPECT_EQ(c.red, image.GetRed(p.x, p.y));
            EXPECT_EQ(c.green, image.GetGreen(p.x, p.y));
            EXPECT_EQ(c.blue, image.GetBlue(p.x, p.y));
        }
    }
}

TEST_F(ColorLists, PerToolRowsDescribeTheToolsOfTheCore)
{
    // Create and Destroy are static, so a core left over from elsewhere is removed before this
    // test makes its own.
    qvVeskanFacade::Destroy();
    qvVeskanFacade* core =
        qvVeskanFacade::Create(nullptr, nullptr, qvVeskanStartUpParams(""), nullptr);
    core_fixtures::OperationList operations = core_fixtures::ThreeOperations();
    core->LoadOperations(operations, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
    m_owner.m_core = core;
    // Tools 1 (end mill, d 8) and 2 (drill, d 5) of the core; 9 of none.
    int millType = 0;
    int drillType = 0;
    // Relies on the first operation holding just tools 1 and 2: whatever is not number 1 is taken
    // for the drill.
    for (auto tool = core->GetOperationsBegin().GetToolsBegin();
         tool != core->GetOperationsBegin().GetToolsEnd(); ++tool)
        (tool->GetNumber() == 1 ? millType : drillType) = tool->GetType();

    typedef qvToolpathColorScheme::OpInfoStruct Info;
    // Tool 1 appears in two records with different texts, tool 2 has no text, and tool 9 does not
    // exist in the core.
    std::vector<Info> records(4);
    records[0].m_operationIndex = 0;
    records[0].m_toolNumber = 1;
    records[0].m_toolText = "flat";
    records[0].m_operationText = "rough";
    records[1].m_operationIndex = 0;
    records[1].m_toolNumber = 2;
    records[1].m_operationText = "rough";
    records[2].m_operationIndex = 2;
    records[2].m_toolNumber = 1;
    records[2].m_toolText = "other text";
    records[2].m_operationText = "finish";
    records[3].m_operationIndex = 1;
    records[3].m_toolNumber = 9;
    records[3].m_toolText = "ghost";
    records[3].m_operationText = "empty";
    qvToolpathColorScheme tools = Scheme(1, {"1", "2", "9"});
    tools.SetOpInfoList(records);

    const std::string ops = Text(154, "qvVeskan");
    Show(tools);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "9"}), Column(*m_list, 1));
    // The first record's text wins, so tool 1 shows "flat". Without a text the last comma is
    // dropped too. A tool the core does not have gets an empty type and diameter 0.00 but keeps
    // the text of its record.
    EXPECT_EQ(
        (std::vector<std::string>{Text(millType, "ToolTypes") + ", d=8.00, flat",
                                  Text(drillType, "ToolTypes") + ", d=5.00", ", d=0.00, ghost"}),
        Column(*m_list, 2));
    // Record indices count from 0 and are shown from 1: tool 1 is used by operations 0 and 2 and
    // reads 1,3.
    EXPECT_EQ((std::vector<std::string>{ops + "1,3", ops + "1", ops + "2"}), Column(*m_list, 3));

    // Per operation: the operation texts of the records.
    qvToolpathColorScheme byOperation = Scheme(2, {"0", "1", "2", "3"});
    byOperation.SetOpInfoList(records);
    Show(byOperation);
    // The rows follow the records by position, not by operation index: the second row reads
    // "rough" from the second record, although operation 1 is the one named "empty".
    EXPECT_EQ((std::vector<std::string>{"rough", "rough", "finish", "empty"}), Column(*m_list, 2));

    // The lists live on until TearDown and ask the owner for the core, so the pointer is cleared
    // before the core goes.
    m_owner.m_core = nullptr;
    qvVeskanFacade::Destroy();
}

TEST_F(ColorLists, ListsShareTheManagerWithoutTakingItOver)
{
    EXPECT_EQ(1, m_manager.GetCount());
    Show(3, {"1"});
    Show(4, {"1"});
    // One reference is the fixture's and one belongs to each of the two lists.
    EXPECT_EQ(3, m_manager.GetCount());
    // A second manager replaces the first.
    Manager other(new tpgraphic::qvToolpathBaseManager);
    m_list->Initialize(other);
    // The first list has let go of the old manager; the fixture and the second list still hold it.
    EXPECT_EQ(2, m_manager.GetCount());
    m_frame->Destroy();
    platform::kit::PumpPending();
    // TearDown destroys m_frame, so it needs a living frame again. The two list pointers are dead
    // from here on and must not be used.
    m_frame = new wxFrame(nullptr, wxID_ANY, "after");
    EXPECT_EQ(1, m_manager.GetCount());
    EXPECT_EQ(1, other.GetCount());
}

} // namespace
} // namespace test_color_lists
