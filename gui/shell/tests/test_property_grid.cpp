/*
 * Drives the property grid in a real shown frame and checks stored values, editor contents, drawn
 * pixels and the change messages its host receives. The fixture builds a frame with a host panel,
 * makes grids through the wrapper interface and deletes them before the frame goes. Helpers send
 * mouse and key events straight to a window's handler, so the effects can be checked as soon as
 * they return. The messages of each grid land in one shared list in order of arrival, so tests
 * that count reports in a loop empty it after setting up a cell and before editing it. Pixel
 * checks read the X screen and wait for a steady picture first.
 */
#include "gui/shell/qvVeskGridCtrl.h"
#include "gui/shell/qvVeskGridCtrlEditors.h"
#include "gui/shell/qvVeskGridCtrlItem.h"
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitText.h"
#include "testing/qvXWindows.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_property_grid
{
namespace
{

using platform::kit::PumpPending;
using platform::kit::qvKitMessageEvent;

// What the host window heard.
struct Message
{
    unsigned number = 0;
    uintptr_t wParam = 0;
    // The tests expect the row in the low 16 bits and the column in the high 16: row 1, column 0
    // gives 0x00000001, and row 1, column 1 gives 0x00010001.
    intptr_t lParam = 0;
    // Row and column stay -1 when the event is not a cell-changed event, so such a message cannot
    // pass for one about cell 0,0.
    int row = -1;
    int col = -1;
    int id = 0;
};

// A click of the left button at a point of the window.
void Click(wxWindow* window, const wxPoint& at)
{
    // The release has to follow the press, as with a real button. ProcessEvent runs the handlers
    // before it returns, so no pumping is needed between the click and the checks after it.
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        // The flag tells the button's state at the time of the event: held on the press, already
        // let go on the release.
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
}

// Clicks the left part of a cell, away from its spin buttons.
void ClickCell(qvVeskGridCtrl* grid, int row, int col)
{
    // The cell's own rectangle is used even where the cell lies inside a merged range, so a test
    // can aim at the second cell of a merge. Five pixels from the left edge keeps clear of the
    // spin band at the right end.
    const wxRect cell = grid->GetOwnCellRect(row, col);
    Click(grid->GetGridWindow(), wxPoint(cell.x + 5, cell.y + cell.height / 2));
}

// One step of the open editor's spin control, by a click on its upper or
// lower half.
void ClickSpin(qvVeskGridCtrl* grid, bool up)
{
    // An editor with a visible spin control must be open. A failed assertion leaves this helper
    // but not the calling test, whose own value checks then fail as well.
    qvVeskGridSpinButton* spin = grid->GetItemEditor()->GetSpin();
    ASSERT_TRUE(spin != nullptr && spin->IsShown());
    const wxSize size = spin->GetClientSize();
    // One pixel inside the top edge steps up and one inside the bottom edge steps down: at a
    // height of 20 the click lands at y 1 or y 18.
    Click(spin, wxPoint(size.x / 2, up ? 1 : size.y - 2));
}

// A key as the window gets it: pressed, then as a character unless the
// press was taken.
void PressKey(wxWindow* window, int key)
{
    for (const wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR})
    {
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.SetEventObject(window);
        // ProcessEvent says false when no handler took the event or the handler skipped it; only
        // then does the loop go on to the character event.
        if (window->GetEventHandler()->ProcessEvent(event))
            return;
    }
}

// Reads a cell that must convert to a number. A failed read is recorded without stopping the test,
// and the odd start value then makes the caller's comparison fail too.
int IntOf(qvVeskGridCtrl* grid, int row, int col)
{
    int value = -12345;
    EXPECT_TRUE(grid->GetIntValue(row, col, value));
    return value;
}

std::string TextOf(qvVeskGridCtrl* grid, int row, int col)
{
    std::string value;
    EXPECT_TRUE(grid->GetTextValue(row, col, value));
    return value;
}

// Reads the open editor's text control, not the stored cell value, so a test can check that the
// two agree after a step.
std::string EditorText(qvVeskGridCtrl* grid)
{
    return platform::kit::ToAnsi(grid->GetItemEditor()->GetTextCtrl()->GetValue());
}

// The grid window as the screen shows it, once the X server painted it.
wxImage Shot(qvVeskGridCtrl* grid)
{
    wxWindow* window = grid->GetGridWindow();
    qvtest::XDisplay display;
    wxTopLevelWindow* frame = static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    // Each fixture frame has the same title, also in other test processes, so the search below
    // pairs the title with this process's id.
    const std::string title = frame->GetTitle().utf8_string();
    grid->ForceRefresh();
    const wxPoint origin = window->GetScreenPosition();
    const wxSize size = window->GetClientSize();
    // Tests of other processes share the display and may cover ours, and a
    // loaded server paints late: the picture counts once it holds still with
    // nothing above the window.
    std::vector<unsigned char> pixels;
    // The first picture is compared with an empty buffer and so does not count; three matches in a
    // row need four equal reads. At 20 ms a round, 300 rounds bound the sleeping to six seconds.
    for (int steady = 0, round = 0; steady < 3 && round < 300; ++round)
    {
        PumpPending();
        wxMilliSleep(20);
        const std::vector<qvtest::XWindowState> ours = display.FindWindows(title, getpid());
        if (ours.empty() || !display.IsUncovered(ours.back().id))
        {
            // A covered window is raised and the count starts again, because pixels read while
            // something lay above it would show the other window.
            if (!ours.empty())
                display.Raise(ours.back().id);
            steady = 0;
            continue;
        }
        std::vector<unsigned char> again = display.ReadScreen(origin.x, origin.y, size.x, size.y);
        // The comparison must come before the move, which replaces the former picture with the new
        // one.
        steady = again == pixels ? steady + 1 : 0;
        pixels = std::move(again);
    }
    // Each pixel takes three bytes, red, green and blue. With any other size the copy below would
    // not match the image's buffer, so the failure is recorded and a blank image of the expected
    // size returned, which callers can still index.
    if (pixels.size() != static_cast<size_t>(size.x) * size.y * 3)
    {
        ADD_FAILURE() << "the screen cannot be read";
        return wxImage(size.x, size.y);
    }
    // The image is not cleared first, since the copy fills each of its bytes.
    wxImage image(size.x, size.y, false);
    std::copy(pixels.begin(), pixels.end(), image.GetData());
    return image;
}

// Compares channel by channel. For pure red a pixel of (231, 24, 24) still counts, while (230, 0,
// 0) is 25 off in red and does not. The channels are widened to int before the subtraction, so a
// negative difference is handled by abs.
bool Near(const wxImage& image, int x, int y, const wxColour& colour)
{
    const int tolerance = 24;
    return std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
           std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
           std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance;
}

// Pixels of the colour in a rectangle of the picture.
int CountColour(const wxImage& image, const wxRect& rect, const wxColour& colour)
{
    int count = 0;
    // GetRight and GetBottom name the last column and row inside the rectangle, hence the + 1: x
    // 10 and width 5 give GetRight 14, and columns 10 to 14 are read. The rectangle must lie
    // within the picture.
    for (int x = rect.x; x < rect.GetRight() + 1; ++x)
        for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
            count += Near(image, x, y, colour) ? 1 : 0;
    return count;
}

// The band at a cell's right end where spin buttons are drawn.
wxRect SpinBand(qvVeskGridCtrl* grid, int row, int col)
{
    const wxRect cell = grid->GetOwnCellRect(row, col);
    // The band stops one pixel short of the cell's last column and last row. For a cell from x 0
    // to 199 it ends at 198 and begins kGridSpinWidth pixels before 199.
    return wxRect(cell.GetRight() - kGridSpinWidth, cell.y, kGridSpinWidth, cell.height - 1);
}

// Arrow pixels of spin buttons in the cell's band.
int SpinArrowPixels(qvVeskGridCtrl* grid, const wxImage& image, int row, int col)
{
    // Anything drawn in the button text colour counts, cell text included. The test that uses this
    // keeps its cells to one character, so that their text does not reach into the band.
    return CountColour(image, SpinBand(grid, row, col),
                       wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
}

// A host window in a shown frame; it records the change messages it gets.
class PropertyGrid : public ::testing::Test
{
protected:
    // If the host never shows up on screen, the failed assertion keeps the test body from running,
    // while TearDown still does its work.
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "grid host", wxPoint(0, 0), wxSize(460, 380));
        m_host = new wxPanel(m_frame, wxID_ANY, wxPoint(0, 0), wxSize(460, 380));
        m_host->Bind(platform::kit::QV_EVT_KIT_MESSAGE,
                     [this](qvKitMessageEvent& event)
                     {
                         Message message;
                         message.number = event.GetNumber();
                         message.wParam = event.GetWParam();
                         message.lParam = event.GetLParam();
                         message.id = event.GetId();
                         // Other messages may arrive under the same event type; the cast picks out
                         // those that carry a full row and column, which lParam cannot hold past
                         // 16 bits.
                         if (auto* changed = dynamic_cast<qvVeskGridCellChangedEvent*>(&event))
                         {
                             message.row = changed->GetRow();
                             message.col = changed->GetColumn();
                         }
                         // The message is stored before the callback runs, so the callback and any
                         // message it causes find the list in true order.
                         m_messages.push_back(message);
                         if (m_onMessage)
                             m_onMessage(message);
                     });
        m_frame->Show();
        ASSERT_TRUE(qvshelltest::PumpUntil([this] { return m_host->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        // The callback may hold references to locals of a test body that has already ended, so it
        // is dropped before deleting the grids could send anything.
        m_onMessage = nullptr;
        // As the factory destroys them: through the interface.
        for (qvVeskGuiGridWrapper* grid : m_grids)
            delete grid;
        // Grids go before the frame, since a window destroys its remaining children and a later
        // delete would then free them twice. Destroying a frame is itself deferred, hence the pump
        // after it.
        m_frame->Destroy();
        PumpPending();
    }

    // A grid as a host makes one through the factory: created, then columns
    // and rows.
    qvVeskGridCtrl* MakeGrid(int cols, int rows, int id = 7,
                             const qvVeskGuiRect& rect = {10, 10, 410, 170})
    {
        // The rectangle holds left, top, right and bottom, not a size: the default is 400 wide and
        // 160 high.
        qvVeskGridCtrl* grid = new qvVeskGridCtrl;
        qvVeskGuiGridWrapper* wrapper = grid;
        // Registered before Create, so TearDown deletes the grid even if creation fails.
        m_grids.push_back(wrapper);
        // ASSERT_TRUE cannot stand here, because it returns without a value and this function
        // returns a grid.
        EXPECT_TRUE(wrapper->Create(m_host, rect, id));
        for (int col = 0; col < cols; ++col)
            wrapper->InsertColumn(col, "column " + std::to_string(col));
        for (int row = 0; row < rows; ++row)
            wrapper->AddRow();
        // Layout and pending events are settled before a test asks for cell rectangles to click
        // in.
        wrapper->AdjustLayout();
        PumpPending();
        return grid;
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_host = nullptr;
    // Grids still to be deleted by TearDown. A test that deletes one itself must take it out of
    // this list.
    std::vector<qvVeskGuiGridWrapper*> m_grids;
    // Shared by the grids of a test; the id in each message tells which grid sent it.
    std::vector<Message> m_messages;
    // Runs inside the grid's notification, before control returns to the grid, so a test can act
    // as a host that writes back while being told.
    std::function<void(const Message&)> m_onMessage;
};

TEST_F(PropertyGrid, CreateMakesAHeaderlessChildWhoseColumnsShareItsWidth)
{
    qvVeskGridCtrl* grid = new qvVeskGridCtrl;
    m_grids.push_back(grid);
    // Made by the factory, not yet a window.
    EXPECT_EQ(nullptr, grid->GetHwnd());
    EXPECT_EQ(nullptr, grid->GetNotifyWindow());
    // A refused creation leaves the object unmade but usable: the later call with a real host
    // succeeds.
    EXPECT_FALSE(grid->Create(nullptr, {0, 0, 100, 100}, 3));
    EXPECT_EQ(nullptr, grid->GetHwnd());
    // Without a window every operation is harmless.
    grid->InsertColumn(0, "a");
    grid->AddRow();
    grid->SetIntValue(0, 0, 1);
    int value = 5;
    EXPECT_FALSE(grid->GetIntValue(0, 0, value));
    EXPECT_EQ(5, value);

    // Right minus left and bottom minus top give the window's size, so this rectangle becomes 300
    // by 200 at 10, 20.
    ASSERT_TRUE(grid->Create(m_host, {10, 20, 310, 220}, 3));
    EXPECT_EQ(static_cast<HWND>(grid), grid->GetHwnd());
    EXPECT_EQ(static_cast<HWND>(m_host), grid->GetNotifyWindow());
    EXPECT_EQ(m_host, grid->GetParent());
    EXPECT_EQ(3, grid->GetId());
    EXPECT_EQ(wxRect(10, 20, 300, 200), grid->GetRect());
    EXPECT_TRUE(grid->IsShown());
    EXPECT_EQ(0, grid->GetColLabelSize());
    EXPECT_EQ(0, grid->GetRowLabelSize());
    // A grid that already has its window refuses to be created again, even with a valid host.
    EXPECT_FALSE(grid->Create(m_host, {0, 0, 100, 100}, 4));

    for (int col = 0; col < 3; ++col)
        grid->InsertColumn(col, "c");
    grid->AddRow();
    const int width = grid->GetClientSize().x;
    // The last column takes what the division leaves over: a client width of 298 would give 99, 99
    // and 100, so the columns fill the width without a gap.
    EXPECT_EQ(width / 3, grid->GetColSize(0));
    EXPECT_EQ(width / 3, grid->GetColSize(1));
    EXPECT_EQ(width - 2 * (width / 3), grid->GetColSize(2));
    // Resized, the columns share the new width.
    grid->SetSize(420, 200);
    PumpPending();
    const int wider = grid->GetClientSize().x;
    // Makes sure the new size has reached the grid; without this the share checks below could pass
    // on the old width.
    EXPECT_GT(wider, width);
    EXPECT_EQ(wider / 3, grid->GetColSize(0));
    EXPECT_EQ(wider, grid->GetColSize(0) + grid->GetColSize(1) + grid->GetColSize(2));

    EXPECT_EQ(grid->GetRowSize(0), grid->GetRowPixelHeight(0));
    EXPECT_GT(grid->GetRowPixelHeight(0), 0);
    // Only row 0 exists, so the row after it and row -1 have a height of zero.
    EXPECT_EQ(0, grid->GetRowPixelHeight(1));
    EXPECT_EQ(0, grid->GetRowPixelHeight(-1));
}

TEST_F(PropertyGrid, ValuesConvertAsTheyCanAndOtherwiseLeaveTheOutput)
{
    // One cell is enough, and it makes row 1 and column 1 the first indexes out of range for the
    // last part of the test.
    qvVeskGridCtrl* grid = MakeGrid(1, 1);
    enum Setter
    {
        None,
        Int,
        Double,
        Text,
        Boolean
    };
    struct Case
    {
        const char* name;
        Setter setter;
        int intValue;
        double doubleValue;
        std::string textValue;
        // When a conversion flag is false, the value next to it is not used; the output must then
        // keep what it held before the call.
        bool intConverts;
        int asInt;
        bool doubleConverts;
        double asDouble;
        std::string asText;
    };
    // Reading text back gives at most 259 characters, while the cell goes on showing the full 300.
    // The table therefore expects a cut copy, and the display check further down uses the
    // original.
    const std::string longText(300, 'a');
    // A real beyond the int range, such as 3e9, fails as an int yet still reads as a double. Text
    // converts through its number, so "0.5" reads as int 0, the even neighbour. A true Boolean
    // reads as -1 in each form.
    const Case cases[] = {
        {"untouched", None, 0, 0, "", true, 0, true, 0.0, ""},
        {"int", Int, -7, 0, "", true, -7, true, -7.0, "-7"},
        {"double", Double, 0, 1.25, "", true, 1, true, 1.25, "1.250000"},
        // Halves go to the even neighbour.
        {"double 2.5", Double, 0, 2.5, "", true, 2, true, 2.5, "2.500000"},
        {"double 3.5", Double, 0, 3.5, "", true, 4, true, 3.5, "3.500000"},
        {"double -2.5", Double, 0, -2.5, "", true, -2, true, -2.5, "-2.500000"},
        {"double past int", Double, 0, 3e9, "", false, 0, true, 3e9, "3000000000.000000"},
        {"number text", Text, 0, 0, "42", true, 42, true, 42.0, "42"},
        {"real text", Text, 0, 0, "0.5", true, 0, true, 0.5, "0.5"},
        {"word", Text, 0, 0, "abc", false, 0, false, 0, "abc"},
        {"empty text", Text, 0, 0, "", false, 0, false, 0, ""},
        {"long text", Text, 0, 0, longText, false, 0, false, 0, longText.substr(0, 259)},
        {"Boolean", Boolean, 0, 0, "", true, -1, true, -1.0, "-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh item per case keeps the kind and value of the case before from carrying over.
        grid->ReplaceItem(0, 0, std::make_unique<qvVeskGridCtrlItem>());
        switch (c.setter)
        {
        case None:
            break;
        case Int:
            grid->SetIntValue(0, 0, c.intValue);
            break;
        case Double:
            grid->SetDoubleValue(0, 0, c.doubleValue);
            break;
        case Text:
            grid->SetTextValue(0, 0, c.textValue);
            break;
        case Boolean:
            // The Boolean comes in through a new item built from a bool value, not through one of
            // the setters used above.
            grid->ReplaceItem(0, 0, std::make_unique<qvVeskGridCtrlItem>(qvBcgGridValue(true)));
            break;
        }
        // No case converts to 12345, nor to 0.125 below, so an output left alone can be told from
        // one that was written.
        int asInt = 12345;
        EXPECT_EQ(c.intConverts, grid->GetIntValue(0, 0, asInt));
        EXPECT_EQ(c.intConverts ? c.asInt : 12345, asInt);
        double asDouble = 0.125;
        EXPECT_EQ(c.doubleConverts, grid->GetDoubleValue(0, 0, asDouble));
        EXPECT_EQ(c.doubleConverts ? c.asDouble : 0.125, asDouble);
        EXPECT_EQ(c.asText, TextOf(grid, 0, 0));
        // The cell shows its whole text.
        EXPECT_EQ(c.setter == Text ? c.textValue : c.asText,
                  platform::kit::ToAnsi(grid->GetCellValue(0, 0)));
    }

    // Cells that do not exist: setters change nothing, getters say false.
    grid->SetIntValue(0, 0, 3);
    // Here x is the row and y the column: one past the end and one before the start in each
    // direction.
    for (const wxPoint cell : {wxPoint(1, 0), wxPoint(0, 1), wxPoint(-1, 0), wxPoint(0, -1)})
    {
        SCOPED_TRACE(std::to_string(cell.x) + "," + std::to_string(cell.y));
        grid->SetIntValue(cell.x, cell.y, 9);
        grid->SetDoubleValue(cell.x, cell.y, 9.0);
        grid->SetTextValue(cell.x, cell.y, "9");
        grid->AllowEdit(cell.x, cell.y, false);
        grid->MergeCells(0, 0, cell.x, cell.y);
        grid->SetComboItem(cell.x, cell.y, {"9"});
        grid->SetSpinItem(cell.x, cell.y, 9, 0, 10, 0, false);
        grid->SetTextColor(cell.x, cell.y, 0xFF);
        int i = 1;
        double d = 1.0;
        std::string t = "keep";
        EXPECT_FALSE(grid->GetIntValue(cell.x, cell.y, i));
        EXPECT_FALSE(grid->GetDoubleValue(cell.x, cell.y, d));
        EXPECT_FALSE(grid->GetTextValue(cell.x, cell.y, t));
        EXPECT_EQ(1, i);
        EXPECT_EQ(1.0, d);
        EXPECT_EQ("keep", t);
    }
    // The 3 written before the loop and the unchanged 1 by 1 size show that none of the calls
    // above fell back on a real cell or added one.
    EXPECT_EQ(3, IntOf(grid, 0, 0));
    EXPECT_EQ(1, grid->GetNumberRows());
    EXPECT_EQ(1, grid->GetNumberCols());
}

TEST_F(PropertyGrid, TypedEditsKeepTheCellsKindAndAreReportedOnce)
{
    // The last part edits row 65537, so the grid needs more rows than 16 bits can number.
    qvVeskGridCtrl* grid = MakeGrid(2, 70000, 9);
    struct Edit
    {
        const char* name;
        // The kind picks the setter, and with it the start value: 5, 0.5 or "old".
        int kind; // 0 int, 1 double, 2 text
        const char* typed;
        bool changes;
        const char* text;
        qvBcgGridValue::Kind kindAfter;
    };
    const Edit edits[] = {
        {"number into int", 0, "12", true, "12", qvBcgGridValue::Integer},
        {"word into int", 0, "abc", false, "5", qvBcgGridValue::Integer},
        {"same int", 0, "5", false, "5", qvBcgGridValue::Integer},
        {"number into double", 1, "1.5", true, "1.500000", qvBcgGridValue::Real},
        {"word into double", 1, "x", false, "0.500000", qvBcgGridValue::Real},
        {"number into text", 2, "7", true, "7", qvBcgGridValue::Text},
    };
    for (const Edit& e : edits)
    {
        SCOPED_TRACE(e.name);
        if (e.kind == 0)
            grid->SetIntValue(1, 1, 5);
        else if (e.kind == 1)
            grid->SetDoubleValue(1, 1, 0.5);
        else
            grid->SetTextValue(1, 1, "old");
        // Emptied after the setter, so that what is counted below comes from the edit alone.
        m_messages.clear();
        ClickCell(grid, 1, 1);
        ASSERT_TRUE(grid->IsCellEditControlShown());
        EXPECT_EQ(1, grid->GetClickedRow());
        EXPECT_EQ(1, grid->GetClickedColumn());
        // Only the editor's text changes here; the cell takes it when the editor closes. A word
        // cannot become a number, so a numeric cell keeps its old value, and neither that nor
        // retyping the same number is reported.
        grid->GetItemEditor()->GetTextCtrl()->SetValue(e.typed);
        grid->DisableCellEditControl();
        EXPECT_EQ(e.text, TextOf(grid, 1, 1));
        EXPECT_EQ(e.kindAfter, grid->GetItem(1, 1)->GetValue().GetKind());
        ASSERT_EQ(e.changes ? 1u : 0u, m_messages.size());
        if (e.changes)
        {
            EXPECT_EQ(1136u, m_messages[0].number);
            EXPECT_EQ(0u, m_messages[0].wParam);
            EXPECT_EQ(0x00010001, m_messages[0].lParam);
            EXPECT_EQ(1, m_messages[0].row);
            EXPECT_EQ(1, m_messages[0].col);
            EXPECT_EQ(9, m_messages[0].id);
        }
    }

    // Past 16 bits the message's lParam wraps the row; the event keeps it.
    const int far = 65537;
    m_messages.clear();
    // The row lies far below the visible part, so it is reached through the cursor and opened with
    // F2 instead of a click.
    grid->GoToCell(far, 1);
    PressKey(grid->GetGridWindow(), WXK_F2);
    ASSERT_TRUE(grid->IsCellEditControlShown());
    grid->GetItemEditor()->GetTextCtrl()->SetValue("far");
    grid->DisableCellEditControl();
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ(far, m_messages[0].row);
    EXPECT_EQ(1, m_messages[0].col);
    // 65537 is 0x10001; its low 16 bits are 1, so with column 1 the lParam equals that of row 1.
    EXPECT_EQ(0x00010001, m_messages[0].lParam);
}

TEST_F(PropertyGrid, ASpinStepsByTwoFromAnOddValue)
{
    qvVeskGridCtrl* grid = MakeGrid(2, 2);
    struct Case
    {
        int start;
        int minimum;
        int maximum;
        int delta; // +1 a click up, -1 a click down, 0 a zero step
        int expected;
    };
    // An even value moves by one and an odd one by two, then the result is held within the limits:
    // 4 goes up to 5, 3 to 5, and 9 would reach 11 but stops at 10. A zero step takes an odd 3
    // down to 1 and leaves an even 4 alone.
    const Case cases[] = {
        {3, 0, 10, 1, 5},      {3, 0, 10, -1, 1},  {3, 0, 10, 0, 1},  {4, 0, 10, 1, 5},
        {4, 0, 10, -1, 3},     {9, 0, 10, 1, 10},  {1, 0, 10, -1, 0}, {-3, -10, 10, 1, -1},
        {-3, -10, 10, -1, -5}, {10, 0, 10, 1, 10}, {4, 0, 10, 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + " by " + std::to_string(c.delta));
        grid->SetSpinItem(1, 0, c.start, c.minimum, c.maximum, 77, false);
        m_messages.clear();
        ClickCell(grid, 1, 0);
        ASSERT_TRUE(grid->IsCellEditControlShown());
        // A click is always up or down, so a zero step has to be given to the control directly.
        if (c.delta == 0)
            grid->GetItemEditor()->GetSpin()->Step(0);
        else
            ClickSpin(grid, c.delta > 0);
        EXPECT_EQ(c.expected, IntOf(grid, 1, 0));
        EXPECT_EQ(std::to_string(c.expected), EditorText(grid));
        EXPECT_EQ(qvBcgGridValue::Integer, grid->GetItem(1, 0)->GetValue().GetKind());
        // A step that moved is reported once; the control at its end or not
        // moving reports nothing.
        ASSERT_EQ(c.expected != c.start ? 1u : 0u, m_messages.size());
        if (!m_messages.empty())
        {
            EXPECT_EQ(1136u, m_messages[0].number);
            EXPECT_EQ(0u, m_messages[0].wParam);
            EXPECT_EQ(0x00000001, m_messages[0].lParam);
            EXPECT_EQ(1, m_messages[0].row);
            EXPECT_EQ(0, m_messages[0].col);
        }
        // Closing the editor after steps reports nothing more.
        grid->DisableCellEditControl();
        EXPECT_EQ(c.expected != c.start ? 1u : 0u, m_messages.size());
        // The caller's number given to SetSpinItem stays with the item through the steps.
        EXPECT_EQ(77, static_cast<qvVeskGridCtrlItem*>(grid->GetItem(1, 0))->GetSpinData());
    }

    // Two clicks up from an odd value: 7, 9; then at the maximum it stays.
    grid->SetSpinItem(1, 0, 5, 0, 9, 0, false);
    ClickCell(grid, 1, 0);
    ClickSpin(grid, true);
    EXPECT_EQ(7, IntOf(grid, 1, 0));
    ClickSpin(grid, true);
    EXPECT_EQ(9, IntOf(grid, 1, 0));
    ClickSpin(grid, true);
    EXPECT_EQ(9, IntOf(grid, 1, 0));
}

TEST_F(PropertyGrid, AHostWriteDuringASpinStepIsIgnored)
{
    qvVeskGridCtrl* grid = MakeGrid(2, 2);
    grid->SetSpinItem(0, 1, 2, 0, 10, 0, false);
    bool updatingWhenTold = false;
    // The host answers each report by writing 100 into the reported cell, while the grid is still
    // inside the edit that caused it.
    m_onMessage = [&](const Message& message)
    {
        updatingWhenTold = grid->IsSpinUpdating();
        grid->SetIntValue(message.row, message.col, 100);
    };
    ClickCell(grid, 0, 1);
    ClickSpin(grid, true);
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_TRUE(updatingWhenTold);
    // The even 2 steps up to 3, and the 100 written during the step is dropped.
    EXPECT_EQ(3, IntOf(grid, 0, 1));
    EXPECT_FALSE(grid->IsSpinUpdating());
    grid->DisableCellEditControl();

    // Outside a step the host's writes count, also from a change message.
    grid->SetIntValue(0, 1, 6);
    EXPECT_EQ(6, IntOf(grid, 0, 1));
    ClickCell(grid, 1, 0);
    grid->GetItemEditor()->GetTextCtrl()->SetValue("typed");
    grid->DisableCellEditControl();
    // One report from the step and one from the typed edit. The host's own writes send none, which
    // also keeps the callback from calling itself without end.
    ASSERT_EQ(2u, m_messages.size());
    EXPECT_FALSE(updatingWhenTold);
    // The typed text is stored first and then overwritten by the callback, as no spin step is
    // under way this time.
    EXPECT_EQ(100, IntOf(grid, 1, 0));
}

TEST_F(PropertyGrid, ADropDownNeedsOptionsAndShowsTheFirst)
{
    qvVeskGridCtrl* grid = MakeGrid(2, 2);
    grid->SetTextValue(0, 0, "before");
    // An empty list of options changes nothing: the item, its text and its plain text editor stay.
    grid->SetComboItem(0, 0, {});
    EXPECT_NE(nullptr, dynamic_cast<qvVeskGridCtrlItem*>(grid->GetItem(0, 0)));
    EXPECT_EQ("before", TextOf(grid, 0, 0));
    ClickCell(grid, 0, 0);
    EXPECT_TRUE(grid->GetItemEditor()->GetTextCtrl()->IsShown());
    grid->DisableCellEditControl();

    grid->SetComboItem(0, 0, {"alpha", "beta", "gamma"});
    auto* combo = dynamic_cast<qvVeskGridCtrlComboItem*>(grid->GetItem(0, 0));
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), combo->GetOptions());
    EXPECT_EQ("alpha", TextOf(grid, 0, 0));
    EXPECT_EQ("alpha", platform::kit::ToAnsi(grid->GetCellValue(0, 0)));
    EXPECT_TRUE(combo->IsAllowEdit());

    struct Choice
    {
        int index;
        const char* value;
        size_t messages;
    };
    // No option chosen keeps the value; the chosen one is reported once.
    const Choice choices[] = {
        {2, "gamma", 1}, {wxNOT_FOUND, "gamma", 0}, {2, "gamma", 0}, {0, "alpha", 1}};
    for (const Choice& c : choices)
    {
        SCOPED_TRACE(c.index);
        m_messages.clear();
        ClickCell(grid, 0, 0);
        ASSERT_TRUE(grid->IsCellEditControlShown());
        wxComboBox* list = grid->GetComboEditor()->GetComboBox();
        ASSERT_TRUE(list->IsShown());
        ASSERT_EQ(3u, list->GetCount());
        EXPECT_EQ("beta", list->GetString(1));
        // Selecting from code sends no event, so the grid learns of the choice when the editor
        // closes.
        list->SetSelection(c.index);
        grid->DisableCellEditControl();
        EXPECT_EQ(c.value, TextOf(grid, 0, 0));
        ASSERT_EQ(c.messages, m_messages.size());
        if (c.messages != 0)
        {
            EXPECT_EQ(0, m_messages[0].row);
            EXPECT_EQ(0, m_messages[0].col);
        }
    }
}

TEST_F(PropertyGrid, ABooleanCellCannotBeMadeEditable)
{
    qvVeskGridCtrl* grid = MakeGrid(2, 2);
    struct Case
    {
        const char* name;
        bool boolean;
        bool allow;
        bool edits;
    };
    const Case cases[] = {
        {"Boolean allowed", true, true, false},
        {"Boolean refused", true, false, false},
        {"plain refused", false, false, false},
        {"plain allowed", false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new item each round, so an AllowEdit from the round before leaves no trace.
        grid->ReplaceItem(1, 1,
                          std::make_unique<qvVeskGridCtrlItem>(c.boolean ? qvBcgGridValue(false)
                                                                         : qvBcgGridValue(4)));
        // Before AllowEdit is called, a number can be edited and a Boolean cannot.
        EXPECT_EQ(!c.boolean, grid->GetItem(1, 1)->IsAllowEdit());
        grid->AllowEdit(1, 1, c.allow);
        EXPECT_EQ(c.edits, grid->GetItem(1, 1)->IsAllowEdit());
        EXPECT_EQ(!c.edits, grid->IsReadOnly(1, 1));
        ClickCell(grid, 1, 1);
        EXPECT_EQ(c.edits, grid->IsCellEditControlShown());
        // The click is recorded all the same.
        EXPECT_EQ(1, grid->GetClickedRow());
        // Also reached when no editor opened, where it does nothing.
        grid->DisableCellEditControl();
    }
}

TEST_F(PropertyGrid, MergingASpinCellMovesItsButtonsToTheSecondCell)
{
    struct Case
    {
        const char* name;
        bool secondIsDropDown;
    };
    const Case cases[] = {{"plain second", false}, {"drop-down second", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvVeskGridCtrl* grid = MakeGrid(2, 3);
        // Starts at an even 4, so the single click down at the end of the round gives 3.
        grid->SetSpinItem(1, 0, 4, 0, 10, 0, false);
        if (c.secondIsDropDown)
            grid->SetComboItem(1, 1, {"a", "b"});
        // The same number without spin buttons, for comparison: its band must show no arrow
        // pixels.
        grid->SetIntValue(2, 0, 4);
        wxImage before = Shot(grid);
        EXPECT_GT(SpinArrowPixels(grid, before, 1, 0), 6);
        EXPECT_EQ(0, SpinArrowPixels(grid, before, 1, 1));
        EXPECT_EQ(0, SpinArrowPixels(grid, before, 2, 0));

        // The first cell becomes the main one of a range one row high and two columns wide.
        grid->MergeCells(1, 0, 1, 1);
        grid->AdjustLayout();
        int rows = 0;
        int cols = 0;
        EXPECT_EQ(wxGrid::CellSpan_Main, grid->GetCellSize(1, 0, &rows, &cols));
        EXPECT_EQ(1, rows);
        EXPECT_EQ(2, cols);
        auto* first = static_cast<qvVeskGridCtrlItem*>(grid->GetItem(1, 0));
        const wxImage after = Shot(grid);
        // A drop-down cannot take over the buttons, so they stay with the first cell.
        if (c.secondIsDropDown)
        {
            EXPECT_TRUE(first->IsShowSpin());
            EXPECT_GT(SpinArrowPixels(grid, after, 1, 0), 6);
            EXPECT_EQ(0, SpinArrowPixels(grid, after, 1, 1));
        }
        else
        {
            // The cast holds in this branch alone, where the second cell is a plain item.
            auto* second = static_cast<qvVeskGridCtrlItem*>(grid->GetItem(1, 1));
            EXPECT_FALSE(first->IsShowSpin());
            EXPECT_TRUE(second->IsShowSpin());
            EXPECT_TRUE(second->IsArrowCursor());
            EXPECT_EQ(0, SpinArrowPixels(grid, after, 1, 0));
            EXPECT_GT(SpinArrowPixels(grid, after, 1, 1), 6);
        }

        // A click on the second cell edits the range's main cell; its spin
        // control sits at the range's right end and steps the main cell.
        m_messages.clear();
        // The click falls on the covered second cell, yet the grid records and edits the main cell
        // at column 0.
        ClickCell(grid, 1, 1);
        ASSERT_TRUE(grid->IsCellEditControlShown());
        EXPECT_EQ(1, grid->GetClickedRow());
        EXPECT_EQ(0, grid->GetClickedColumn());
        const wxRect spin = grid->GetItemEditor()->GetSpin()->GetRect();
        EXPECT_TRUE(grid->GetOwnCellRect(1, 1).Contains(spin.GetTopLeft()));
        ClickSpin(grid, false);
        EXPECT_EQ(3, IntOf(grid, 1, 0));
        ASSERT_EQ(1u, m_messages.size());
        EXPECT_EQ(0, m_messages[0].col);
        grid->DisableCellEditControl();
        // The next round puts a grid at the same place and reads the screen there, so this one
        // must be gone. It leaves the list as well, or TearDown would delete it twice.
        delete m_grids.back();
        m_grids.pop_back();
    }
}

TEST_F(PropertyGrid, GridsEditedInTurnKeepToTheirOwnCells)
{
    qvVeskGridCtrl* a = MakeGrid(2, 3, 7, {10, 10, 410, 170});
    qvVeskGridCtrl* b = MakeGrid(2, 3, 8, {10, 190, 410, 350});
    // Each start value is even, so a click moves it by one: 10 to 11, 40 to 39, 20 to 19 and 60 to
    // 61. A step sent to the wrong cell or grid would show up in these sums.
    a->SetSpinItem(0, 0, 10, 0, 100, 0, false);
    a->SetSpinItem(2, 1, 40, 0, 100, 0, true);
    b->SetSpinItem(0, 0, 20, 0, 100, 0, false);
    b->SetSpinItem(2, 1, 60, 0, 100, 0, false);

    ClickCell(a, 0, 0);
    ClickSpin(a, true);
    // Grid a's editor is still open when grid b is clicked, which is where state shared between
    // grids would mix up their cells.
    ClickCell(b, 2, 1);
    ClickSpin(b, true);
    // Grid a's next cell is reached by the keyboard: no click names it.
    a->SetFocus();
    // The editor must close before the arrow keys can move the cursor, which the first click left
    // at 0,0; two down and one right lead to 2,1.
    a->DisableCellEditControl();
    PressKey(a->GetGridWindow(), WXK_DOWN);
    PressKey(a->GetGridWindow(), WXK_DOWN);
    PressKey(a->GetGridWindow(), WXK_RIGHT);
    EXPECT_EQ(2, a->GetGridCursorRow());
    EXPECT_EQ(1, a->GetGridCursorCol());
    PressKey(a->GetGridWindow(), WXK_F2);
    ASSERT_TRUE(a->IsCellEditControlShown());
    // Opening the editor from the keyboard also updates the clicked cell, though no click took
    // place there.
    EXPECT_EQ(2, a->GetClickedRow());
    EXPECT_EQ(1, a->GetClickedColumn());
    ClickSpin(a, false);
    ClickCell(b, 0, 0);
    ClickSpin(b, false);

    EXPECT_EQ(11, IntOf(a, 0, 0));
    EXPECT_EQ(39, IntOf(a, 2, 1));
    EXPECT_EQ(19, IntOf(b, 0, 0));
    EXPECT_EQ(61, IntOf(b, 2, 1));
    struct Heard
    {
        int id;
        int row;
        int col;
    };
    // The order follows the four steps as they alternate between grids 7 and 8.
    const Heard heard[] = {{7, 0, 0}, {8, 2, 1}, {7, 2, 1}, {8, 0, 0}};
    ASSERT_EQ(4u, m_messages.size());
    for (size_t i = 0; i < m_messages.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].id, m_messages[i].id);
        EXPECT_EQ(heard[i].row, m_messages[i].row);
        EXPECT_EQ(heard[i].col, m_messages[i].col);
    }
}

TEST_F(PropertyGrid, SpinEditorsShowTheArrowAndAReadOnlyOneOnlySteps)
{
    qvVeskGridCtrl* a = MakeGrid(2, 2, 7, {10, 10, 410, 170});
    qvVeskGridCtrl* b = MakeGrid(2, 2, 8, {10, 190, 410, 350});
    // The last argument makes the editor's text read-only; the spin control still works, as the
    // final click shows by taking 2 to 3.
    a->SetSpinItem(0, 0, 2, 0, 10, 0, true);
    b->SetIntValue(0, 0, 2);
    // Asks the text control which cursor it wants by sending it the event; HasCursor is true once
    // a handler has set one. A plain cell's editor sets none and keeps its usual cursor.
    auto cursorAsked = [](qvVeskGridCtrl* grid)
    {
        wxTextCtrl* text = grid->GetItemEditor()->GetTextCtrl();
        wxSetCursorEvent event(3, 3);
        event.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(event);
        return event.HasCursor();
    };
    // Both editors stay open at once, one in each grid, so the answers come from two live
    // controls.
    ClickCell(a, 0, 0);
    ClickCell(b, 0, 0);
    EXPECT_TRUE(cursorAsked(a));
    EXPECT_FALSE(cursorAsked(b));
    EXPECT_FALSE(a->GetItemEditor()->GetTextCtrl()->IsEditable());
    EXPECT_TRUE(b->GetItemEditor()->GetTextCtrl()->IsEditable());
    EXPECT_FALSE(b->GetItemEditor()->IsSpinShown());
    ClickSpin(a, true);
    EXPECT_EQ(3, IntOf(a, 0, 0));
}

TEST_F(PropertyGrid, TextColourIsTheCellsOwnAndGoesWithItsRow)
{
    qvVeskGridCtrl* grid = MakeGrid(2, 2);
    // Both cells hold the same wide text, so colour is the one difference the pixel counts can
    // show.
    for (int col = 0; col < 2; ++col)
        grid->SetTextValue(0, col, "WWWWWWWW");
    // COLORREF red.
    grid->SetTextColor(0, 0, 0x000000FF);
    const wxColour red(255, 0, 0);
    const wxImage image = Shot(grid);
    EXPECT_GT(CountColour(image, grid->GetOwnCellRect(0, 0), red), 20);
    EXPECT_EQ(0, CountColour(image, grid->GetOwnCellRect(0, 1), red));

    // A merge and an open editor are set up first, so that removing the rows has both to clear
    // away.
    grid->MergeCells(1, 0, 1, 1);
    ClickCell(grid, 0, 1);
    grid->RemoveAllRows();
    EXPECT_EQ(0, grid->GetNumberRows());
    EXPECT_FALSE(grid->IsCellEditControlShown());
    EXPECT_EQ(-1, grid->GetClickedRow());
    // Two rows again, so that cells 0,0 and 1,0 exist once more and can be checked for leftover
    // text, colour and span.
    grid->AddRow();
    grid->AddRow();
    EXPECT_EQ("", TextOf(grid, 0, 0));
    EXPECT_EQ(grid->GetDefaultCellTextColour(), grid->GetCellTextColour(0, 0));
    int rows = 0;
    int cols = 0;
    EXPECT_EQ(wxGrid::CellSpan_None, grid->GetCellSize(1, 0, &rows, &cols));
}

} // namespace
} // namespace test_property_grid
