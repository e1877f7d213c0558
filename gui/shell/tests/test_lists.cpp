// The operation list and the move list: their layout without a display, and
// the windows over the GUI core and the core stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskDialogChangePosition.h"
#include "gui/analysis/qvVeskDialogMoveListSettings.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskBarMoveList.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskDialogMoveList.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMoveList.h"
#include "gui/shell/qvVeskOperationList.h"
#include "gui/shell/qvVeskSliderMoveList.h"
#include "gui/shell/qvVeskSplitter.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitLoop.h"
#include "testing/qvTempFolder.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

namespace test_lists
{
namespace
{

// The nested layout class does the arithmetic for the list and needs no window, so the first group
// of tests builds it directly.
typedef qvVeskMoveList::Layout Layout;

// --- the layout, without a display ------------------------------------------

TEST(MoveListLayout, TheWindowIsCentredOnTheCurrentMove)
{
    // Each value equals its index, so dereferencing a returned iterator gives the position of the
    // move it points to.
    const std::vector<int> moves = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case
    {
        const char* name;
        size_t size;
        int visible;
        int current;
        // The moves shown and the current one's row.
        int first;
        int last;
        int above;
    };
    // Half the rows, rounded down, go above the current move: 4 rows on move 5 give 2 above and
    // moves 3 to 6. Near an end the window slides to stay full, so move 9 in 3 rows shows 7 to 9
    // with 2 above. With fewer moves than rows it shrinks to the moves there are.
    const Case cases[] = {
        {"first move, 3 rows", 10, 3, 0, 0, 2, 0},
        {"last move, 3 rows", 10, 3, 9, 7, 9, 2},
        {"middle move, 3 rows", 10, 3, 5, 4, 6, 1},
        {"one row", 10, 1, 5, 5, 5, 0},
        {"even rows: the extra one above", 10, 4, 5, 3, 6, 2},
        {"second move, 5 rows", 10, 5, 1, 0, 4, 1},
        {"fewer moves than rows", 2, 5, 1, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto begin = moves.begin();
        // The end iterator limits the list, not the vector: with size 2 only moves 0 and 1 may be
        // returned, although eight more follow in memory.
        const auto end = moves.begin() + static_cast<long>(c.size);
        std::vector<int>::const_iterator first;
        std::vector<int>::const_iterator last;
        // Two results come back: the return value is the number of rows above the current move,
        // and the last two arguments receive the range.
        const int above = Layout::TakeWindow(begin, end, begin + c.current, c.visible, first, last);
        EXPECT_EQ(c.above, above);
        EXPECT_EQ(c.first, *first);
        // The range is half open, so the last move shown lies one before the returned end.
        EXPECT_EQ(c.last, *(last - 1));
    }
}

TEST(MoveListLayout, OneColumnPerTokenOfTheAxisOrder)
{
    struct Case
    {
        const char* order;
        std::vector<std::string> names;
    };
    // Quotes keep a name with a blank in one column and are dropped from the name. Runs of blanks
    // count as one separator, and an empty order gives no columns at all.
    const Case cases[] = {
        {"X Y Z", {"X", "Y", "Z"}},
        {"X \"C axis\" Z", {"X", "C axis", "Z"}},
        {"\"A B\"", {"A B"}},
        {"  X   Y ", {"X", "Y"}},
        {"", {}},
    };
    // One layout serves all the cases, so SetColumns must replace the earlier columns; appending
    // would show up in the second case.
    Layout layout;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.order);
        layout.SetColumns(c.order);
        std::vector<std::string> names;
        for (const qvVeskMoveList::Column& column : layout.GetColumns())
        {
            names.push_back(column.name);
            // New columns start at zero width, and stay there until MeasureColumns runs.
            EXPECT_EQ(0, column.width);
            EXPECT_EQ(0, column.widestWidth);
        }
        EXPECT_EQ(c.names, names);
    }
}

TEST(MoveListLayout, IconKindFromTheAdditionalInformation)
{
    // The bits have a priority. Either bit of 0x18 gives kind 1 even beside 0x04, as in 0x1C; then
    // 0x04 gives kind 0 even beside the low bits, as in 0x07; then either bit of 0x03 gives kind
    // 2. With none of these the result is -1, no icon.
    const struct
    {
        uint32_t info;
        int kind;
    } cases[] = {{0x18, 1}, {0x08, 1}, {0x10, 1}, {0x1C, 1},  {0x04, 0},  {0x07, 0},
                 {0x03, 2}, {0x01, 2}, {0x02, 2}, {0x00, -1}, {0x20, -1}, {0x40, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, Layout::GetIconKind(c.info)) << std::hex << c.info;
}

TEST(MoveListLayout, RowsAndHeaderFollowTheFontAndTheHeight)
{
    Layout layout;
    // Row: h + 2 (at least 10); header: h + 5.
    layout.SetFontHeight(-13);
    // The sign of the font height is dropped: -13 counts as 13, giving 13 + 2 = 15 and 13 + 5 =
    // 18.
    EXPECT_EQ(15, layout.GetRowHeight());
    EXPECT_EQ(18, layout.GetHeaderHeight());
    layout.SetFontHeight(6);
    // 6 + 2 = 8 is raised to the least row height of 10, while the header has no such limit here
    // and stays at 6 + 5 = 11.
    EXPECT_EQ(10, layout.GetRowHeight());
    EXPECT_EQ(11, layout.GetHeaderHeight());

    layout.SetFontHeight(13);
    const struct
    {
        // What remains after the fixed 24 pixels is divided by the row height of 15, rounding
        // down: 59 still gives 3 rows and 60 gives 4. The result is at least 1, even for a height
        // of 10 that does not hold the fixed part.
        int height;
        int rows;
    } cases[] = {// The header, the band's overhang twice and its extra height: 24.
                 {24 + 45, 3}, {24 + 59, 3}, {24 + 60, 4}, {24 + 14, 1}, {24, 1}, {10, 1}};
    for (const auto& c : cases)
    {
        layout.SetClientSize(300, c.height);
        EXPECT_EQ(c.rows, layout.GetVisibleRowCount()) << c.height;
        // One pixel of the client width is kept back from the columns, whatever the height.
        EXPECT_EQ(299, layout.GetAvailableWidth());
    }
}

// Six pixels a character, seven in bold.
int FakeWidth(const std::string& text, bool bold)
{
    // Widths that depend only on the length let the expected pixels be worked out by hand,
    // whatever fonts the machine has.
    return static_cast<int>(text.size()) * (bold ? 7 : 6);
}

TEST(MoveListLayout, ColumnWidthsGrowUntilReset)
{
    Layout layout;
    layout.SetFontHeight(13);
    layout.SetColumns("X Y");
    // 120 pixels available.
    layout.SetClientSize(121, 100);
    layout.SetRowCount(1);
    layout.SetCurrentRow(0);
    // The steps refill this one row in place. It is also the current row, so its cells are
    // measured in bold.
    qvVeskMoveList::Row& row = layout.GetRow(0);

    struct Step
    {
        const char* name;
        std::string second;
        bool reset;
        bool widened;
        int width0, width1;
        int content1, widest1;
    };
    // Header: 4 + 6 + 1 = 11. The current row's cells in bold: "1.0" is 21,
    // + 4 + 1, + 14 for the icon in the first column: 40; "2.0" 26,
    // "12345.000" 68. 40 + 26 = 66 leaves 54 to share: both 60.
    // 60 + 68 = 128 is too wide: back to the widest, 40 + 68 = 108, and the
    // 12 left go to the first column (120 - 68).
    const Step steps[] = {
        {"first measure", "2.0", false, true, 60, 60, 26, 26},
        {"a wider text", "12345.000", false, true, 52, 68, 68, 68},
        {"narrow again: widths stay", "2.0", false, false, 52, 68, 26, 68},
        {"after a reset", "2.0", true, true, 60, 60, 26, 26},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        row.cells = {"1.0", step.second};
        row.mismatch = false;
        if (step.reset)
            layout.ResetColumnWidths();
        // The result tells whether a column had to grow. After a reset it is true again for a text
        // that was measured before, because the widths start over from zero.
        EXPECT_EQ(step.widened, layout.MeasureColumns(FakeWidth));
        const std::vector<qvVeskMoveList::Column>& columns = layout.GetColumns();
        EXPECT_EQ(step.width0, columns[0].width);
        EXPECT_EQ(step.width1, columns[1].width);
        // The first column's content is 40 in each step, since its text does not change: 21 for
        // the bold text, 5 for padding and line, 14 for the icon.
        EXPECT_EQ(40, columns[0].contentWidth);
        EXPECT_EQ(step.content1, columns[1].contentWidth);
        EXPECT_EQ(step.widest1, columns[1].widestWidth);
        // As long as the contents fit, the columns fill the available width exactly: 60 + 60 at
        // first, 52 + 68 later.
        EXPECT_EQ(120, layout.GetWidthSum());
    }
}

TEST(MoveListLayout, TooNarrowAWindowGivesEveryColumnItsContent)
{
    Layout layout;
    layout.SetFontHeight(13);
    layout.SetColumns("X Y");
    // 61 pixels leave 60 for the columns, fewer than the 83 their contents need.
    layout.SetClientSize(61, 100);
    layout.SetRowCount(2);
    layout.SetCurrentRow(1);
    // Row 0 plain, row 1 current; a row whose cells do not fit the columns
    // is left out of the measure.
    layout.GetRow(0).cells = {"10.5", "7"};
    // Bold does not decide alone: "1" in bold needs only 7 + 19 = 26 in the first column, so the
    // plain "10.5" of row 0 sets its width.
    layout.GetRow(1).cells = {"1", "-2.25"};
    EXPECT_TRUE(layout.MeasureColumns(FakeWidth));
    // "10.5": 24 + 5 + 14 = 43; "-2.25" bold: 35 + 5 = 40; 83 > 60.
    EXPECT_EQ(43, layout.GetColumns()[0].width);
    EXPECT_EQ(40, layout.GetColumns()[1].width);
    // The sum exceeds the window: the columns are not squeezed to fit, so no text is cut to make
    // room.
    EXPECT_EQ(83, layout.GetWidestWidthSum());

    // One cell for two columns. Its 24 characters would need 144 + 19 = 163 pixels, so a width
    // change would reveal that the row had been measured after all.
    layout.GetRow(0).cells = {"a much longer first cell"};
    layout.GetRow(0).mismatch = true;
    EXPECT_FALSE(layout.MeasureColumns(FakeWidth));
    // Only row 1 is left to measure, so the content falls to the 26 of its bold "1". The column
    // itself keeps its 43, which is why nothing was reported as widened.
    EXPECT_EQ(4 + 7 + 1 + 14, layout.GetColumns()[0].contentWidth);
}

TEST(MoveListLayout, TheCurrentRowIsDrawnLowerOnItsBand)
{
    Layout layout;
    layout.SetFontHeight(13);
    layout.SetColumns("X Y");
    layout.SetClientSize(201, 200);
    layout.SetRowCount(3);
    // Has to be set before measuring and before asking for positions: the current row is measured
    // in bold, and it shifts itself and the rows below it.
    layout.SetCurrentRow(1);
    for (size_t r = 0; r < 3; ++r)
        layout.GetRow(r).cells = {"1", "2"};
    // GetColumnLeft and the cell boxes below are built from the column widths, which are zero
    // before this call.
    layout.MeasureColumns(FakeWidth);
    // Header 18, rows 15 from y 19; the current row 2 lower, later ones 4.
    EXPECT_EQ(19, layout.GetRowTop(0));
    EXPECT_EQ(19 + 15 + 2, layout.GetRowTop(1));
    EXPECT_EQ(19 + 30 + 4, layout.GetRowTop(2));
    // The band sticks out 2 pixels beyond each side of the 200 given, hence -2 and 204.
    const qvVeskMoveList::Box band = layout.GetBandBox(200);
    EXPECT_EQ(-2, band.x);
    EXPECT_EQ(204, band.width);
    EXPECT_EQ(18 + 15 + 1, band.y);
    // To 18 + 30 + 2 + 2 + 1.
    EXPECT_EQ(19, band.height);
    // Both columns share the 200 pixels; cells start after half the padding
    // and the icon's room in the first column.
    EXPECT_EQ(100, layout.GetColumnLeft(1));
    const qvVeskMoveList::Box first = layout.GetCellBox(0, 2);
    EXPECT_EQ(2 + 14, first.x);
    // From the 100 pixel column go the offset of 16 on the left, 2 of padding on the right and 1
    // for the separator, which leaves 81.
    EXPECT_EQ(100 - 2 - 1 - 16, first.width);
    EXPECT_EQ(19 + 30 + 4, first.y);
    EXPECT_EQ(102, layout.GetCellBox(1, 0).x);
    EXPECT_EQ(102, layout.GetHeaderTextBox(1).x);
    // The header text has 2 pixels of padding on both sides: 100 - 4 = 96.
    EXPECT_EQ(96, layout.GetHeaderTextBox(1).width);
}

// --- the windows over the GUI -------------------------------------------------

class ListsController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::AfterLoadToolPathInitialization;
};

// Keeps the move-list type and puts it back.
class MoveListType
{
public:
    explicit MoveListType(int type) : m_saved(qvVeskGuiFlags::GetMoveListType())
    {
        // The initializer has already saved the old type at this point, so the global flag can be
        // overwritten.
        qvVeskGuiFlags::SetMoveListType(type);
    }
    // Running in the destructor, this also restores the type when a failed ASSERT leaves the test
    // early; otherwise later tests would build their bars with the wrong type.
    ~MoveListType() { qvVeskGuiFlags::SetMoveListType(m_saved); }

private:
    int m_saved;
};

// Records the core's notifications instead of the controller while alive.
class CoreCalls
{
public:
    // The old handler has to be fetched before the body registers the new one, or there would be
    // nothing to put back.
    explicit CoreCalls(qvVeskanFacade* core)
        : m_core(core), m_saved(core->GetNotificationHandler()),
          m_recorder(new core_fixtures::Recorder(core))
    {
        m_core->RegisterNotificationHandler(
            misc::qvAutoPointer<qvVeskanPluginNotificationHandler>(m_recorder));
    }
    // Hands the core back to the earlier handler. The recorder may end with its registration, so
    // its events are not to be read after this.
    ~CoreCalls() { m_core->RegisterNotificationHandler(m_saved); }

    // Returned by reference so that a test can clear the events between two steps.
    std::vector<std::string>& Events() { return m_recorder->m_events; }

private:
    qvVeskanFacade* m_core;
    misc::qvAutoPointer<qvVeskanPluginNotificationHandler> m_saved;
    // A plain pointer for reading the events. Ownership went to the auto pointer given to the
    // core, so this class does not delete it.
    core_fixtures::Recorder* m_recorder;
};

// A GUI over the core stand-in. Operation 0: 30 moves, X = the move's index,
// axes X, "C 1" and Z; operation 1: comment "b", 2 moves; operation 2: no
// comment, 2 moves.
class Lists : public ::testing::Test
{
protected:
    // Indices run from 0 to 29, so 29 is both the last move and the slider's upper end.
    static constexpr int kLongMoves = 30;

    void SetUp() override
    {
        // Has to come before any window is made; TearDown gives it back as its last step.
        ASSERT_TRUE(platform::kit::AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        // The settings file lies in the test's own folder, so a value saved by one test, such as a
        // row height, does not reach the next.
        qvguitest::CreateTestGui(m_controller, m_home.File("gui.ini"));
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(m_core, nullptr);
        std::vector<core_fixtures::Move> moves;
        // X carries the index, so the X cell of a row tells which move it shows: "15.000" is move
        // 15. The other two axes stay constant.
        for (int i = 0; i < kLongMoves; ++i)
            moves.push_back({{float(i), 0.5f, -1.0f}, false, 1.0f, ""});
        // The flag marks a rapid move, so the second of these is shown as G0 and the first as G1.
        const std::vector<core_fixtures::Move> two = {{{1, 2, 3}, false, 1.0f, ""},
                                                      {{4, 5, 6}, true, 1.0f, ""}};
        core_fixtures::OperationList operations;
        // The name "C 1" contains a blank, so it checks that the axis order is split by quotes and
        // not at each blank. The other operations take the fixture's own axis names.
        operations.push_back(core_fixtures::Operation(7, "a", moves, {}, {"X", "C 1", "Z"}));
        operations.push_back(core_fixtures::Operation(8, "b", two));
        operations.push_back(core_fixtures::Operation(9, "", two));
        m_core->LoadOperations(operations, 1, qvVeskanFacade::GraphicPointer());
        // The operations went straight into the core, so the controller has to be told separately
        // that a tool path is there. ListsController makes this call public for that purpose.
        m_controller.AfterLoadToolPathInitialization();
        m_frame = new wxFrame(nullptr, wxID_ANY, "lists");
        // The frame sizes a sole child to itself: the windows made here sit
        // on this one instead.
        m_holder = new wxWindow(m_frame, wxID_ANY);
    }

    void TearDown() override
    {
        // wx only queues the deletion of a top-level window. The pending events are therefore
        // pumped further down, before wx is released, so that the frame and the windows on it end
        // while wx still runs.
        m_frame->Destroy();
        m_controller.ShutDown();
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
    }

    // Looked up in the core at each call, so the index also holds after a test has loaded other
    // operations.
    opCollection::qvVeskanOperationIterator Operation(size_t index) const
    {
        return core_fixtures::OperationAt(*m_core, index);
    }
    opCollection::qvVeskanComplexMoveIterator Move(size_t operation, size_t index) const
    {
        return core_fixtures::MoveAt(*m_core, operation, index);
    }
    // The list in the controller's own frame. It follows calls made through the controller,
    // whereas a dialog from MakeDialog is updated by the test itself.
    qvVeskOperationList* FrameOperationList() const
    {
        return m_controller.GetFrame()->GetBarMoveList()->GetOperationList();
    }
    qvVeskDialogMoveList* FrameMoveListDialog() const
    {
        return m_controller.GetFrame()->GetBarMoveList()->GetMoveListDialog();
    }
    size_t CurrentMoveIndex() const
    {
        // GetCurrentMove needs somewhere to put how far the move is completed; only the index
        // matters here.
        double completion = 0.0;
        return m_core->GetCurrentMove(completion).GetMoveIndex();
    }
    // A move-list dialog of its own whose list shows `rows` rows.
    qvVeskDialogMoveList* MakeDialog(int rows)
    {
        // The holder is the parent and owns the dialog, so the tests do not delete it.
        qvVeskDialogMoveList* dialog = new qvVeskDialogMoveList(m_holder);
        dialog->SetGuiController(&m_controller);
        // The end iterator matches no loaded operation, so the first UpdateContent fills columns,
        // rows and slider for the current one. After ClearHeldOperation it would clear the list
        // instead.
        dialog->SetHeldOperation(m_core->GetOperationsEnd());
        qvVeskMoveList* list = dialog->GetMoveList();
        // The height below reverses the layout's own row count. With a row height of 15 and a
        // header of 18, three rows need 18 + 6 + 45 = 69 pixels, and the layout gets exactly 3
        // back from that.
        const Layout& layout = list->GetLayout();
        // Wide enough for the block, three axes, the kind and the feed.
        list->SetClientSize(320, layout.GetHeaderHeight() + 2 * Layout::kBandOverhang +
                                     Layout::kBandExtraHeight + rows * layout.GetRowHeight());
        return dialog;
    }

    // Declared before the controller and so destroyed after it: the folder with the settings file
    // outlasts the object that uses it.
    qvtest::TempSettingsHome m_home;
    // In place for the whole test. A test that counts message boxes makes a recorder of its own
    // around the part it checks.
    qvguitest::BoxRecorder m_boxes;
    ListsController m_controller;
    qvVeskanFacade* m_core = nullptr;
    wxFrame* m_frame = nullptr;
    wxWindow* m_holder = nullptr;
};

TEST_F(Lists, OperationRowsShowTheTextTheNumberAndTheComment)
{
    qvVeskOperationList* list = FrameOperationList();
    list->FillOperations();
    const std::string text = GetResourceText(127, "qvVeskan");
    // The number is the row's place counted from 1, not the 7, 8 or 9 passed to the fixture. An
    // empty comment still leaves the colon and the blank.
    const std::vector<std::string> expected = {text + " 1: a", text + " 2: b", text + " 3: "};
    ASSERT_EQ(3, list->GetRowCount());
    // The texts are compared twice, in the list's own data and in the control the user sees, so
    // that the two cannot drift apart unnoticed.
    wxListCtrl* control = dynamic_cast<wxListCtrl*>(list->GetListWindow());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(3, control->GetItemCount());
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ(expected[static_cast<size_t>(row)], list->GetRowText(row)) << row;
        EXPECT_EQ(expected[static_cast<size_t>(row)], control->GetItemText(row).utf8_string());
    }
    // No row is marked after a fill until the controller tells.
    EXPECT_EQ(-1, list->GetCurrentRow());
    // Loading left the core on operation 0, so row 0 gets the mark and the image that goes with
    // it.
    list->ShowCurrentOperation();
    EXPECT_EQ(0, list->GetCurrentRow());
    EXPECT_EQ(qvVeskOperationList::kImageCurrent, list->GetRowImage(0));
    EXPECT_EQ(qvVeskOperationList::kImageOrdinary, list->GetRowImage(1));
    EXPECT_EQ(2, list->GetImageList()->GetImageCount());

    // Without operations the list is empty and the mark does nothing.
    m_core->UnloadToolpath();
    list->FillOperations();
    EXPECT_EQ(0, list->GetRowCount());
    list->ShowCurrentOperation();
    EXPECT_EQ(-1, list->GetCurrentRow());
}

TEST_F(Lists, SelectingARowMakesItsOperationCurrentUnlessItIsMarked)
{
    qvVeskOperationList* list = FrameOperationList();
    wxWindow* control = list->GetListWindow();
    // Move 4 and not move 0: selecting an operation jumps to its first move, so a needless call
    // for the marked row would show as index 0.
    m_controller.SetCurrentMove(Operation(0), Move(0, 4));
    ASSERT_EQ(0, list->GetCurrentRow());
    // Made after the move was set, so its list starts empty. While it lives the controller does
    // not get the core's notifications, so the mark cannot move by way of them.
    CoreCalls calls(m_core);
    // Sends the event a click on a row would cause. ProcessEvent handles it before returning, so
    // the results can be checked on the next line.
    const auto select = [control](long row)
    {
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, control->GetId());
        event.m_itemIndex = row;
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    };

    // The marked row: no call, the core stays on its move.
    select(0);
    EXPECT_TRUE(calls.Events().empty());
    EXPECT_EQ(4u, CurrentMoveIndex());

    // Another row: its operation from its first move, and the mark follows.
    select(2);
    EXPECT_FALSE(calls.Events().empty());
    EXPECT_EQ(Operation(2), m_core->GetCurrentOperation());
    EXPECT_EQ(0u, CurrentMoveIndex());
    EXPECT_EQ(2, list->GetCurrentRow());
    EXPECT_EQ(qvVeskOperationList::kImageOrdinary, list->GetRowImage(0));
    EXPECT_EQ(qvVeskOperationList::kImageCurrent, list->GetRowImage(2));

    // Moving the mark by code selects a row without calling back.
    m_core->SetCurrentMove(Operation(1), Move(1, 1));
    calls.Events().clear();
    list->ShowCurrentOperation();
    EXPECT_EQ(1, list->GetCurrentRow());
    EXPECT_TRUE(calls.Events().empty());
    // Had the programmatic selection called back, the operation would have started over at move 0.
    EXPECT_EQ(1u, CurrentMoveIndex());

    // A row past the operations does nothing.
    select(7);
    EXPECT_TRUE(calls.Events().empty());

    // Without a controller nothing is called.
    list->SetGuiController(nullptr);
    select(0);
    EXPECT_TRUE(calls.Events().empty());
    // The list belongs to the frame and lives on after this test's body, so it gets its controller
    // back.
    list->SetGuiController(&m_controller);
}

TEST_F(Lists, ThreeRowsShowTheMovesAroundTheCurrentOne)
{
    qvVeskDialogMoveList* dialog = MakeDialog(3);
    qvVeskMoveList* list = dialog->GetMoveList();
    ASSERT_EQ(3, list->GetLayout().GetVisibleRowCount());

    // Before anything is held the list is cleared.
    dialog->ClearHeldOperation();
    dialog->UpdateContent();
    EXPECT_TRUE(list->GetLayout().GetColumns().empty());
    dialog->SetHeldOperation(m_core->GetOperationsEnd());

    struct Case
    {
        const char* name;
        size_t move;
        std::vector<std::string> firstCells;
        int current;
    };
    // The middle move comes last on purpose: the precision check after the loop expects move 15 in
    // row 1.
    const Case cases[] = {
        {"first move", 0, {"0.000", "1.000", "2.000"}, 0},
        {"last move", 29, {"27.000", "28.000", "29.000"}, 2},
        {"middle move", 15, {"14.000", "15.000", "16.000"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Setting the move in the core does not refresh this separate dialog, hence the
        // UpdateContent that follows.
        m_core->SetCurrentMove(Operation(0), Move(0, c.move));
        dialog->UpdateContent();
        const Layout& layout = list->GetLayout();
        // The X column, after the block's.
        std::vector<std::string> firstCells;
        for (const qvVeskMoveList::Row& row : layout.GetRows())
        {
            // Cell 0 is the block and cell 1 is X. Using at() turns a row with too few cells into
            // a test failure instead of a read past the end.
            firstCells.push_back(row.cells.at(1));
            EXPECT_FALSE(row.mismatch);
        }
        EXPECT_EQ(c.firstCells, firstCells);
        EXPECT_EQ(c.current, layout.GetCurrentRow());
        // The slider stands at the move's place in its operation.
        EXPECT_EQ(kLongMoves - 1, dialog->GetSlider()->GetRangeMax());
        EXPECT_EQ(static_cast<int>(c.move), dialog->GetSlider()->GetPos());
    }
    // The block, the core's axis order (the quoted name is one column), the
    // move's kind and its feed.
    std::vector<std::string> names;
    for (const qvVeskMoveList::Column& column : list->GetLayout().GetColumns())
        names.push_back(column.name);
    EXPECT_EQ((std::vector<std::string>{"N", "X", "C 1", "Z", "G", "F"}), names);

    // Another precision: the rows again from the core.
    m_core->SetMoveListTextPrecision(1);
    // The current move is unchanged, but the cells hold finished text, so they have to be fetched
    // again: "15.000" becomes "15.0". The block "15" is the index of a move without a name and
    // takes no decimals.
    dialog->RefreshRows();
    EXPECT_EQ((std::vector<std::string>{"15", "15.0", "0.5", "-1.0", "G1", "600"}),
              list->GetLayout().GetRows().at(1).cells);

    // Another operation: its columns and its slider range.
    m_core->SetCurrentMove(Operation(1), Move(1, 1));
    dialog->UpdateContent();
    EXPECT_EQ(6u, list->GetLayout().GetColumns().size());
    EXPECT_EQ("X", list->GetLayout().GetColumns()[1].name);
    EXPECT_EQ(1, dialog->GetSlider()->GetRangeMax());
    EXPECT_EQ(1, dialog->GetSlider()->GetPos());
    // Three rows are visible, but the operation has only two moves, and no empty row is added.
    EXPECT_EQ(2u, list->GetLayout().GetRows().size());

    list->Clear();
    EXPECT_TRUE(list->GetLayout().GetRows().empty());
    EXPECT_TRUE(list->GetLayout().GetColumns().empty());
}

// Each row gives the move's block as the program names it (its number among
// the loaded moves without a name), its axis values, G0 or G1 and the feed
// of a feed move; a rapid move has none.
TEST_F(Lists, EveryMoveShowsItsBlockKindAndFeedBesideItsAxes)
{
    // The names cover three cases: one taken as it is, one whose leading blanks are cut to "12",
    // and an empty one replaced by the move's index, 2 for the third move.
    const std::vector<core_fixtures::Move> moves = {{{10, 20, 30}, true, 1.0f, "N40"},
                                                    {{11, 21, 31}, false, 1.0f, "  12"},
                                                    {{12, 22, 32}, false, 1.0f, ""}};
    core_fixtures::OperationList operations;
    operations.push_back(core_fixtures::Operation(7, "a", moves));
    // Replaces the operations loaded in SetUp, so the index for the unnamed move counts from this
    // list.
    m_core->LoadOperations(operations, 1, qvVeskanFacade::GraphicPointer());
    m_controller.AfterLoadToolPathInitialization();
    qvVeskDialogMoveList* dialog = MakeDialog(3);
    dialog->SetHeldOperation(m_core->GetOperationsEnd());
    // With the middle move current, the three rows show all three moves.
    m_core->SetCurrentMove(Operation(0), Move(0, 1));
    dialog->UpdateContent();
    std::vector<std::vector<std::string>> rows;
    for (const qvVeskMoveList::Row& row : dialog->GetMoveList()->GetLayout().GetRows())
    {
        EXPECT_FALSE(row.mismatch);
        rows.push_back(row.cells);
    }
    EXPECT_EQ(
        (std::vector<std::vector<std::string>>{{"N40", "10.000", "20.000", "30.000", "G0", ""},
                                               {"12", "11.000", "21.000", "31.000", "G1", "600"},
                                               {"2", "12.000", "22.000", "32.000", "G1", "600"}}),
        rows);
}

// Puts a driver in place of the user of the playback dialogs while alive.
class DialogDriver
{
public:
    // SetDriver returns the driver it replaces, so one call both installs the new one and yields
    // what the destructor has to put back.
    explicit DialogDriver(qvVeskModalDialog::Driver driver)
        : m_previous(qvVeskModalDialog::SetDriver(std::move(driver)))
    {
    }
    ~DialogDriver() { qvVeskModalDialog::SetDriver(m_previous); }
    // A copy would put the earlier driver back a second time, possibly while the original is still
    // in use.
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

private:
    qvVeskModalDialog::Driver m_previous;
};

TEST_F(Lists, TheMoveListSliderStepsTheCore)
{
    qvVeskDialogMoveList* dialog = FrameMoveListDialog();
    qvVeskSliderMoveList* slider = dialog->GetSlider();
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(&m_controller, slider->GetGuiController());
    // Set through the controller, so the frame's slider follows without an explicit update.
    m_controller.SetCurrentMove(Operation(0), Move(0, 5));
    ASSERT_EQ(5, slider->GetPos());
    ASSERT_EQ(kLongMoves - 1, slider->GetRangeMax());

    // A scroll code from the slider goes to its own handling.
    m_core->ClearNavigationCalls();
    // The slider stands at 8 while the core is still on move 5. The scroll event turns the
    // difference into steps: 8 - 5 = 3 forward.
    slider->SetPos(8);
    wxScrollEvent line(wxEVT_SCROLL_LINEDOWN, slider->GetId(), 8, wxVERTICAL);
    line.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(line);
    // Handles whatever the scroll event posted before the core's calls are compared.
    platform::kit::PumpPending();
    EXPECT_EQ((std::vector<std::string>{"GoNStepsFw(3)"}), m_core->GetNavigationCalls());

    struct Case
    {
        const char* name;
        bool playing;
        std::vector<std::string> typed;
        std::vector<std::string> calls;
        size_t boxes;
    };
    // The dialog's limits are the slider's range, 0 to 29.
    const Case cases[] = {
        {"forward", false, {"12"}, {"GoNStepsFw(4)"}, 0},
        {"back", false, {"0"}, {"GoNStepsBk(8)"}, 0},
        {"past the range, then in it", false, {"30", "9"}, {"GoNStepsFw(1)"}, 1},
        {"while playing", true, {"12"}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_controller.SetCurrentMove(Operation(0), Move(0, 8));
        ASSERT_EQ(8, slider->GetPos());
        // Comes after the start position is set, so only the calls caused by the dialog remain.
        m_core->ClearNavigationCalls();
        qvguitest::BoxRecorder boxes;
        // Stays empty when no dialog opens, which is how the playing case is recognised.
        std::string shown;
        // The driver holds references to the locals above. Being declared after them, it is taken
        // out before they end.
        DialogDriver driver(
            [&](qvVeskModalDialog& opened)
            {
                // The cast to a reference throws if another dialog was opened, so a wrong dialog
                // cannot pass as the right one.
                auto& change = dynamic_cast<qvVeskDialogChangePosition&>(opened);
                shown = change.GetEdit()->GetValue().utf8_string();
                EXPECT_EQ("Gehe zu Satz", change.GetTitle().utf8_string());
                // Each text is confirmed in the same open dialog, so a refused value can be
                // followed by a valid one.
                for (const std::string& text : c.typed)
                {
                    change.GetEdit()->SetValue(text);
                    change.PressOk();
                }
            });
        m_controller.SetPlayStatus(c.playing);
        wxMouseEvent click(wxEVT_RIGHT_DOWN);
        click.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(click);
        // Switched off before the next round, which has to set its start position without playback
        // running.
        m_controller.SetPlayStatus(false);
        EXPECT_EQ(c.playing ? "" : "8", shown);
        EXPECT_EQ(c.calls, m_core->GetNavigationCalls());
        EXPECT_EQ(c.boxes, boxes.Texts().size());
    }
}

TEST_F(Lists, TheContextMenuOpensTheSettings)
{
    qvVeskDialogMoveList* dialog = FrameMoveListDialog();
    std::unique_ptr<wxMenu> menu = dialog->MakeContextMenu();
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(1u, menu->GetMenuItemCount());
    const wxMenuItem* item = menu->FindItemByPosition(0);
    // The menu item carries the id derived from the command, the same id the event further down
    // uses to reach the handler.
    EXPECT_EQ(GetItemIdOfCommand(qvVeskDialogMoveList::kCommandSettings), item->GetId());
    EXPECT_EQ("Einstellungen", item->GetItemLabelText().utf8_string());
    // By keyboard the menu stands 5 pixels into the client area.
    EXPECT_EQ(dialog->ClientToScreen(wxPoint(5, 5)),
              dialog->GetContextMenuPoint(wxDefaultPosition));
    // A mouse position is already in screen coordinates and comes back unchanged;
    // wxDefaultPosition is what wx reports for a menu opened by key.
    EXPECT_EQ(wxPoint(120, 80), dialog->GetContextMenuPoint(wxPoint(120, 80)));

    struct Case
    {
        const char* name;
        const char* typed;
        bool ok;
        std::string shown;
        int precision;
    };
    // The precision is limited to 0 to 12: 15 becomes 12 and -3 becomes 0. In the cancelled case
    // the field still shows 9, but the controller keeps its 4.
    const Case cases[] = {
        {"too many digits", "15", true, "12", 12},
        {"negative", "-3", true, "0", 0},
        {"within", "7", true, "7", 7},
        {"cancelled", "9", false, "9", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sets the same start value for each case, so a precision accepted in one case does not
        // leak into the next.
        m_controller.SetPrecision(4, false);
        std::string initial;
        std::string shown;
        std::string title;
        DialogDriver driver(
            [&](qvVeskModalDialog& opened)
            {
                auto& settings = dynamic_cast<qvVeskDialogMoveListSettings&>(opened);
                title = settings.GetTitle().utf8_string();
                initial = settings.GetEdit()->GetValue().utf8_string();
                settings.GetEdit()->SetValue(c.typed);
                // The limits are applied when the field loses the focus. No real focus moves here,
                // so the handler is called directly, and the text is read only afterwards.
                settings.OnEditKillFocus();
                shown = settings.GetEdit()->GetValue().utf8_string();
                if (c.ok)
                    settings.PressOk();
            });
        wxCommandEvent command(wxEVT_MENU,
                               GetItemIdOfCommand(qvVeskDialogMoveList::kCommandSettings));
        command.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(command);
        EXPECT_EQ("Einstellungen der Satzliste", title);
        EXPECT_EQ("4", initial);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.precision, m_controller.GetPrecision());
    }
}

TEST_F(Lists, KeysStepTheCoreUnlessItPlays)
{
    qvVeskDialogMoveList* dialog = FrameMoveListDialog();
    qvVeskMoveList* list = dialog->GetMoveList();
    struct Case
    {
        const char* name;
        int key;
        bool playing;
        size_t from;
        // The core's move afterwards; the slider stands on it.
        size_t to;
    };
    // Steps complete the current move first: ten steps from the start of
    // move 0 end at the end of move 9; back from the end of move 5 they end
    // at the start of move 0.
    const Case cases[] = {
        {"Page Down", WXK_PAGEDOWN, false, 0, 9},
        {"Page Down while playing", WXK_PAGEDOWN, true, 0, 0},
        {"Page Up", WXK_PAGEUP, false, 5, 0},
        {"Page Up while playing", WXK_PAGEUP, true, 5, 5},
        {"Down", WXK_DOWN, false, 5, 6},
        {"Right", WXK_RIGHT, false, 5, 6},
        {"Up", WXK_UP, false, 5, 4},
        {"Left while playing", WXK_LEFT, true, 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        opCollection::qvVeskanOperationIterator operation = Operation(0);
        // The two ways of setting the position differ: choosing the operation puts the core at the
        // start of move 0, choosing a move puts it at that move's end. Page Down counts on the
        // former to end on move 9 and not move 10.
        if (c.from == 0)
            m_controller.SetCurrentOperation(operation);
        else
            m_controller.SetCurrentMove(Operation(0), Move(0, c.from));
        // Makes sure that the list is filled and the slider in place first; otherwise an ignored
        // key could not be told from a list with nothing to step through.
        ASSERT_FALSE(list->GetLayout().GetRows().empty());
        ASSERT_EQ(static_cast<int>(c.from), dialog->GetSlider()->GetPos());
        m_controller.SetPlayStatus(c.playing);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.key;
        key.SetEventObject(list);
        // The event goes to the list and not to the dialog, as it would with the focus on the
        // list.
        list->GetEventHandler()->ProcessEvent(key);
        m_controller.SetPlayStatus(false);
        EXPECT_EQ(c.to, CurrentMoveIndex());
        EXPECT_EQ(static_cast<int>(c.to), dialog->GetSlider()->GetPos());
    }
}

// The colour of a pixel as 0xRRGGBB.
uint32_t Pixel(const wxImage& image, int x, int y)
{
    // Each channel is widened before shifting, so that the byte values can be moved up into one
    // number for comparison.
    return (uint32_t(image.GetRed(x, y)) << 16) | (uint32_t(image.GetGreen(x, y)) << 8) |
           image.GetBlue(x, y);
}

// Paints the list into a bitmap filled with a known ground colour, so a pixel still in that colour
// was not painted. Without a size the list's client area is used.
wxImage PaintList(qvVeskMoveList* list, uint32_t ground = 0x123456, wxSize size = wxSize())
{
    if (size == wxSize())
        size = list->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner scope ends the device context before the conversion: wx needs the bitmap
        // released from it before its contents are read elsewhere.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(
            wxBrush(wxColour((ground >> 16) & 0xFF, (ground >> 8) & 0xFF, ground & 0xFF)));
        dc.Clear();
        list->Paint(dc);
    }
    return bitmap.ConvertToImage();
}

TEST_F(Lists, PaintShowsHeaderBandSeparatorsAndIcons)
{
    // Icons: move 14 kind 0, the current move 15 kind 1, move 16 kind 2.
    Move(0, 14).SetAdditionalInfo(0x04);
    // The information is set before UpdateContent, which turns it into the icon kind stored with
    // each row.
    Move(0, 15).SetAdditionalInfo(0x18);
    Move(0, 16).SetAdditionalInfo(0x03);
    qvVeskDialogMoveList* dialog = MakeDialog(3);
    qvVeskMoveList* list = dialog->GetMoveList();
    m_core->SetCurrentMove(Operation(0), Move(0, 15));
    dialog->UpdateContent();
    const Layout& layout = list->GetLayout();
    ASSERT_EQ(3u, layout.GetRows().size());
    EXPECT_EQ(0, layout.GetRows()[0].iconKind);
    EXPECT_EQ(1, layout.GetRows()[1].iconKind);
    EXPECT_EQ(2, layout.GetRows()[2].iconKind);

    const wxImage image = PaintList(list);
    const int width = list->GetClientSize().x;
    const int header = layout.GetHeaderHeight();
    // Close to the right edge, clear of the text on the left of the last column, so the pixels
    // read here show plain ground, lines or band.
    const int right = width - 2;
    // The columns share the width: the text is on the left of each.
    EXPECT_EQ(width - 1, layout.GetWidthSum());
    EXPECT_EQ(qvVeskMoveList::kHeaderRgb, Pixel(image, right, 1));
    EXPECT_EQ(qvVeskMoveList::kLineRgb, Pixel(image, right, header));
    // The first separator is drawn at the offset equal to the first column's width; one pixel
    // further the header's fill begins again.
    const int separator = layout.GetColumns()[0].width;
    EXPECT_EQ(qvVeskMoveList::kLineRgb, Pixel(image, separator, 1));
    EXPECT_EQ(qvVeskMoveList::kHeaderRgb, Pixel(image, separator + 1, 1));
    // Below the header the separators stop.
    EXPECT_EQ(qvVeskMoveList::kClientRgb, Pixel(image, separator, header + 3));
    // The band's fill on the current row, its frame just above.
    const qvVeskMoveList::Box band = layout.GetBandBox(width);
    EXPECT_EQ(qvVeskMoveList::kBandRgb, Pixel(image, right, band.y + 3));
    EXPECT_EQ(qvVeskMoveList::kBandFrameRgb, Pixel(image, right, band.y));
    EXPECT_EQ(qvVeskMoveList::kClientRgb, Pixel(image, right, band.y - 2));
    // The icons' middles, by kind: blue, red, orange on the strip.
    const uint32_t kindColours[] = {0x0000C8, 0xC80000, 0xE69600};
    for (int r = 0; r < 3; ++r)
    {
        // The icon stands on the bottom edge of its row, so its top is found by going up from
        // there by the icon's size.
        const int top = layout.GetRowTop(r) + layout.GetRowHeight() - qvVeskMoveList::kIconSize;
        const uint32_t expected = kindColours[layout.GetRows()[static_cast<size_t>(r)].iconKind];
        // Five pixels into the icon each way, away from its edges. The corner pixel checked next
        // belongs to the part that must stay transparent.
        EXPECT_EQ(expected, Pixel(image, 1 + 5, top + 5)) << r;
        // Magenta is clear.
        EXPECT_NE(0xFF00FFu, Pixel(image, 1, top));
    }

    // With the focus the band takes the other fill.
    wxFocusEvent focus(wxEVT_SET_FOCUS, list->GetId());
    focus.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(focus);
    EXPECT_TRUE(list->HasFocusFlag());
    EXPECT_EQ(qvVeskMoveList::kBandFocusedRgb, Pixel(PaintList(list), right, band.y + 3));

    // A double click on the header resets the widths.
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    // The last pixel row that still belongs to the header.
    click.m_y = header - 1;
    list->GetEventHandler()->ProcessEvent(click);
    // The layout is a reference into the list, so it shows the reset at once. The widths stay zero
    // until the next measurement.
    EXPECT_EQ(0, layout.GetWidthSum());
}

TEST_F(Lists, MoveListTypeTwoLeavesOnlyTheOperationList)
{
    // Set before the bar is built, so that the splitter and the dialog are created under this
    // type.
    MoveListType off(2);
    qvVeskBarMoveList* bar = new qvVeskBarMoveList(m_holder);
    bar->SetGuiController(&m_controller);
    bar->SetSize(200, 300);
    qvVeskSplitter* splitter = bar->GetSplitter();
    EXPECT_TRUE(splitter->IsFixed());
    EXPECT_EQ(qvVeskBarMoveList::kCollapsedRowHeight, splitter->GetRowHeight(0));
    EXPECT_EQ(0, splitter->GetRowHeight(1));
    // The upper pane takes the whole height of the bar, not just the collapsed row height that the
    // splitter reports.
    EXPECT_EQ(bar->GetClientSize().y, splitter->GetPane(0, 0)->GetSize().y);
    EXPECT_EQ(0, splitter->GetPane(1, 0)->GetSize().y);

    qvVeskDialogMoveList* dialog = bar->GetMoveListDialog();
    // The dialog and its list refuse any size under this type, so a later layout pass cannot bring
    // them back.
    dialog->SetSize(200, 100);
    EXPECT_EQ(wxSize(0, 0), dialog->GetSize());
    qvVeskMoveList* list = dialog->GetMoveList();
    list->SetSize(200, 100);
    EXPECT_EQ(wxSize(0, 0), list->GetSize());
    // Nothing painted: the ground stays.
    list->GetLayout().SetClientSize(100, 100);
    dialog->UpdateContent();
    // The size has to be passed, as the list's own client area is empty and would give no bitmap
    // to paint on.
    const wxImage image = PaintList(list, 0x123456, wxSize(50, 50));
    // ASSERT stops at the first painted pixel; otherwise up to 2500 failures could be reported.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            ASSERT_EQ(0x123456u, Pixel(image, x, y)) << x << "," << y;
}

TEST_F(Lists, TheBarKeepsTheOperationListsHeight)
{
    MoveListType on(1);
    {
        qvVeskBarMoveList* bar = new qvVeskBarMoveList(m_holder);
        EXPECT_FALSE(bar->GetSplitter()->IsFixed());
        // Nothing has been saved in this test's settings yet, so the initial height applies.
        EXPECT_EQ(qvVeskBarMoveList::kInitialRowHeight, bar->GetSplitter()->GetRowHeight(0));
        bar->SetGuiController(&m_controller);
        bar->GetSplitter()->SetRowInfo(0, 123);
        // The height is saved when the bar ends, so the bar has to be gone before the value is
        // read.
        bar->Destroy();
        platform::kit::PumpPending();
    }
    // The default of 0 differs from 123, so a value that was not written cannot pass.
    EXPECT_EQ(123, qvVeskGuiController::ReadRegistry(qvVeskBarMoveList::kScrollPosValue, 0));
    // The second bar has no controller set, which shows that the saved height is already applied
    // during construction.
    qvVeskBarMoveList* bar = new qvVeskBarMoveList(m_holder);
    EXPECT_EQ(123, bar->GetSplitter()->GetRowHeight(0));
}

} // namespace
} // namespace test_lists
