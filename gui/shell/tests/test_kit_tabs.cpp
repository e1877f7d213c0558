/*
 * Checks docking bars that share one place as tabs. Attaching one pane to another puts both as
 * pages into a wxAuiNotebook, which the dock manager then holds in place of the target. The tests
 * act through the frame's calls by pane name, then compare the notebook's tabs, its selection and
 * the manager's pane records. Close clicks are sent as wx events and pass through the
 * OnCloseDockingBar hook, and the workspace tests save and load the tabs in a settings folder of
 * their own. Names and captions differ throughout: pane "Report" has the tab text "Report bar".
 */
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/qvSettingsStore.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>

#include <set>
#include <string>
#include <vector>

namespace test_kit_tabs
{
namespace
{

using platform::SettingsKey;
using platform::kit::qvBcgFrame;
using Names = std::vector<std::string>;

const char* const kKeyPath = "Quorvin\\KitTabs\\Workspace";
// A tabbed bar is named after the pane it was first made on, here "Report". Later checks use this
// name like that of any other pane.
const char* const kBar = "Tabs-Report";

// A kit frame whose close hook notes what it was asked and refuses some bars.
class TabsFrame : public qvBcgFrame
{
public:
    bool OnCloseDockingBar(wxWindow* bar) override
    {
        // The request is noted before the decision, so refused closes are recorded as well.
        asked.push_back(bar);
        return refused.count(bar) == 0;
    }
    std::vector<wxWindow*> asked;
    std::set<wxWindow*> refused;
};

class KitTabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what earlier tests left in the queue before a new frame is built.
        platform::kit::PumpPending();
        MakeFrame();
    }
    void TearDown() override
    {
        // The frame's deletion is put off by wx; the pump completes it, which also matters to the
        // tests that call TearDown and SetUp themselves.
        m_frame->Destroy();
        platform::kit::PumpPending();
    }

    // A centre view, two bars at the bottom, two on the right, two in an
    // outer left layer and a toolbar.
    void MakeFrame()
    {
        m_frame = new TabsFrame;
        ASSERT_TRUE(m_frame->Create(nullptr, "tabs", wxDefaultPosition, wxSize(900, 700),
                                    wxDEFAULT_FRAME_STYLE));
        Add("View", wxAUI_DOCK_CENTRE);
        Add("Report", wxAUI_DOCK_BOTTOM);
        Add("Machine", wxAUI_DOCK_BOTTOM);
        Add("Stats", wxAUI_DOCK_RIGHT);
        Add("Analysis", wxAUI_DOCK_RIGHT);
        Add("Sliders", wxAUI_DOCK_LEFT);
        Add("Moves", wxAUI_DOCK_LEFT);
        // Fixed layers, rows and positions give these bars places that a tabbed bar can be
        // compared with later. The best size of "Moves" serves the same check.
        Pane("Sliders").Layer(1).Row(0).Position(0);
        Pane("Moves").Layer(1).Row(0).Position(1).BestSize(180, 300);
        ASSERT_NE(nullptr, m_frame->AddToolbarPane("Tools", "Tools"));
        // Changes to pane records take effect with the next layout, and the tests read window
        // rectangles.
        m_frame->RecalcLayout();
    }

    void Add(const std::string& name, int direction)
    {
        // The caption is the name plus " bar", so a mix-up of name and caption shows in the
        // checks.
        ASSERT_TRUE(m_frame->AddPane(new wxPanel(m_frame), name, name + " bar", direction));
    }

    wxAuiPaneInfo& Pane(const std::string& name)
    {
        // This is the manager's own record, so writing to it changes the pane. A name the manager
        // does not hold gives a record whose IsOk is false, and that includes a pane that has
        // become a page.
        return m_frame->GetDockManager().GetPane(wxString::FromUTF8(name));
    }

    wxAuiNotebook* Notebook(const std::string& bar = kBar)
    {
        // Gives null when there is no such pane or its window is not a notebook.
        return dynamic_cast<wxAuiNotebook*>(m_frame->GetPaneWindow(bar));
    }

    // The tab texts in the notebook, in order.
    Names Tabs(const std::string& bar = kBar)
    {
        Names tabs;
        wxAuiNotebook* notebook = Notebook(bar);
        // Without a notebook the list stays empty. Hidden pages are not in the notebook, so they
        // are missing from the list too.
        for (size_t i = 0; notebook != nullptr && i < notebook->GetPageCount(); ++i)
            tabs.push_back(notebook->GetPageText(i).utf8_string());
        return tabs;
    }

    std::string Selected(const std::string& bar = kBar)
    {
        wxAuiNotebook* notebook = Notebook(bar);
        // A notebook without a selected page reports a negative index, which becomes an empty
        // text. The bar itself must exist.
        const int selection = notebook->GetSelection();
        return selection < 0 ? ""
                             : notebook->GetPageText(static_cast<size_t>(selection)).utf8_string();
    }

    // Report, Machine, Stats and Analysis in one tabbed bar, Report selected.
    void MakeFourTabs()
    {
        // The first call creates the tabbed bar and the others append to it, by the name of a page
        // or of the bar. Without activation "Report" stays selected.
        ASSERT_TRUE(m_frame->AttachAsTab("Machine", "Report", false));
        ASSERT_TRUE(m_frame->AttachAsTab("Stats", "Report", false));
        ASSERT_TRUE(m_frame->AttachAsTab("Analysis", kBar, false));
    }

    // What the user's click on a pane's close button sends the manager.
    void ClickPaneClose(const std::string& name)
    {
        // The event goes straight to the manager, so the frame's own close handling runs without a
        // mouse.
        wxAuiManagerEvent click(wxEVT_AUI_PANE_BUTTON);
        click.SetManager(&m_frame->GetDockManager());
        click.SetPane(&Pane(name));
        click.SetButton(wxAUI_BUTTON_CLOSE);
        m_frame->GetDockManager().ProcessEvent(click);
    }

    // What the user's click on the close button of a tab sends its notebook.
    void ClickTabClose(const std::string& page)
    {
        wxAuiNotebook* notebook = Notebook(m_frame->GetTabbedBarOf(page));
        // The notebook finds the page from the tab control that sent the event and the index
        // within that control. The id, the event object and the selection therefore all come from
        // the control, and the page has to be shown.
        wxAuiTabCtrl* tabs = notebook->GetActiveTabCtrl();
        wxAuiNotebookEvent click(wxEVT_AUINOTEBOOK_BUTTON, tabs->GetId());
        click.SetEventObject(tabs);
        click.SetInt(wxAUI_BUTTON_CLOSE);
        click.SetSelection(tabs->GetIdxFromWindow(m_frame->GetPaneWindow(page)));
        tabs->GetEventHandler()->ProcessEvent(click);
    }

    TabsFrame* m_frame = nullptr;
};

TEST_F(KitTabs, AttachedBarsFollowInOrderAndActivateOnlyWhenAsked)
{
    // The steps build on each other: the first makes the bar from two panes, the second adds a
    // page through another page and selects it, and the third uses the bar's name and leaves the
    // selection alone.
    const struct
    {
        const char* name;
        const char* target;
        bool activate;
        Names tabs;
        const char* selected;
    } steps[] = {
        {"Machine", "Report", false, {"Report bar", "Machine bar"}, "Report bar"},
        // A page stands for its tabbed bar, and so does the bar's own name.
        {"Stats", "Machine", true, {"Report bar", "Machine bar", "Stats bar"}, "Stats bar"},
        {"Analysis",
         kBar,
         false,
         {"Report bar", "Machine bar", "Stats bar", "Analysis bar"},
         "Stats bar"},
    };
    wxWindow* const report = m_frame->GetPaneWindow("Report");
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Taken before attaching, to show afterwards that the same window was moved and not
        // replaced.
        wxWindow* const window = m_frame->GetPaneWindow(step.name);
        ASSERT_TRUE(m_frame->AttachAsTab(step.name, step.target, step.activate));
        EXPECT_EQ(step.tabs, Tabs());
        EXPECT_EQ(step.selected, Selected());
        // The bar's caption follows the selected tab.
        EXPECT_EQ(step.selected, Pane(kBar).caption.utf8_string());
        // Still found by name, as the same window, now inside the notebook.
        EXPECT_TRUE(m_frame->HasPane(step.name));
        EXPECT_EQ(window, m_frame->GetPaneWindow(step.name));
        EXPECT_EQ(Notebook(), window->GetParent());
        EXPECT_TRUE(m_frame->IsPaneShown(step.name));
        EXPECT_EQ(kBar, m_frame->GetTabbedBarOf(step.name));
        // Only the selected page is on screen.
        EXPECT_EQ(step.activate, window->IsShown());
    }
    // "Stats" is selected by now, so the window of "Report" has to be hidden.
    EXPECT_EQ(report->IsShown(), Selected() == "Report bar");
    EXPECT_EQ((Names{"Report", "Machine", "Stats", "Analysis"}), m_frame->GetTabbedPages(kBar));
    // The name of a page and that of its bar give the same list. A pane without tabs gives an
    // empty one.
    EXPECT_EQ(m_frame->GetTabbedPages(kBar), m_frame->GetTabbedPages("Analysis"));
    EXPECT_TRUE(m_frame->GetTabbedPages("Moves").empty());
    EXPECT_EQ("", m_frame->GetTabbedBarOf("Moves"));
    // The bar is not a page of itself, so it has no tabbed bar either.
    EXPECT_EQ("", m_frame->GetTabbedBarOf(kBar));

    // The manager holds the tabbed bar in place of its pages.
    Names managed;
    const wxAuiPaneInfoArray& panes = m_frame->GetDockManager().GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        managed.push_back(panes[i].name.utf8_string());
    // The four panes that became pages have left the manager, and the bar stands at the end as the
    // pane added last.
    EXPECT_EQ((Names{"View", "Sliders", "Moves", "Tools", kBar}), managed);

    // Selecting a tab with the mouse gives the bar that tab's caption.
    Notebook()->SetSelection(3);
    EXPECT_EQ("Analysis bar", Pane(kBar).caption.utf8_string());
}

TEST_F(KitTabs, TabbedBarTakesTheTargetsPlace)
{
    const struct
    {
        const char* name;
        const char* target;
        bool targetShown;
    } cases[] = {
        {"Stats", "Report", true},
        // Second in an outer row, with a best size of its own.
        {"Machine", "Moves", true},
        {"Sliders", "Analysis", false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.target);
        // Each case needs panes that are not yet attached, so the frame is built anew.
        TearDown();
        SetUp();
        // With a hidden target the new bar is hidden as well, and so are both its pages, although
        // the attached pane was visible and activation was asked for.
        m_frame->ShowPane(row.target, row.targetShown);
        // A copy is needed, because the target's record leaves the manager when it becomes a page.
        const wxAuiPaneInfo before = Pane(row.target);
        const wxRect rect = m_frame->GetPaneWindow(row.target)->GetRect();
        ASSERT_TRUE(m_frame->AttachAsTab(row.name, row.target, true));

        // The bar's name comes from the target, not from the pane being attached.
        const std::string bar = qvBcgFrame::GetTabbedBarName(row.target);
        EXPECT_EQ(bar, m_frame->GetTabbedBarOf(row.target));
        const wxAuiPaneInfo& after = Pane(bar);
        ASSERT_TRUE(after.IsOk());
        EXPECT_EQ(before.dock_direction, after.dock_direction);
        EXPECT_EQ(before.dock_layer, after.dock_layer);
        EXPECT_EQ(before.dock_row, after.dock_row);
        EXPECT_EQ(before.dock_pos, after.dock_pos);
        EXPECT_EQ(before.best_size, after.best_size);
        EXPECT_EQ(row.targetShown, after.IsShown());
        EXPECT_EQ(row.targetShown, m_frame->IsPaneShown(row.target));
        EXPECT_EQ(row.targetShown, m_frame->IsPaneShown(row.name));
        if (row.targetShown)
        {
            EXPECT_FALSE(rect.IsEmpty());
            // The notebook fills exactly the rectangle that the target had. The comparison is made
            // only for a visible target.
            EXPECT_EQ(rect, Notebook(bar)->GetRect());
        }
    }
}

TEST_F(KitTabs, RefusedAttachmentsChangeNothing)
{
    ASSERT_TRUE(m_frame->AttachAsTab("Machine", "Report", false));
    // An ordinary pane takes the name that a tabbed bar on "Analysis" would need, which sets up
    // the last case.
    Add("Tabs-Analysis", wxAUI_DOCK_RIGHT);
    m_frame->RecalcLayout();
    const struct
    {
        const char* why;
        const char* name;
        const char* target;
    } cases[] = {
        {"unknown pane", "Nothing", "Report"},
        {"unknown target", "Stats", "Nothing"},
        {"toolbar pane", "Tools", "Report"},
        {"toolbar target", "Stats", "Tools"},
        {"centre pane", "View", "Report"},
        {"centre target", "Stats", "View"},
        {"itself", "Stats", "Stats"},
        {"a page to its own bar", "Machine", "Report"},
        {"a page to another pane", "Machine", "Stats"},
        {"a tabbed bar", kBar, "Stats"},
        {"the new bar's name taken", "Stats", "Analysis"},
    };
    // The perspective string describes the panes the manager holds, so one comparison notices a
    // pane that was moved, added, removed or hidden.
    const wxString perspective = m_frame->GetDockManager().SavePerspective();
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.why);
        // Activation is asked for, so a refusal that came too late would also show as a changed
        // selection.
        EXPECT_FALSE(m_frame->AttachAsTab(row.name, row.target, true));
        EXPECT_EQ(perspective, m_frame->GetDockManager().SavePerspective());
        EXPECT_EQ((Names{"Report bar", "Machine bar"}), Tabs());
        EXPECT_EQ("Report bar", Selected());
    }
}

TEST_F(KitTabs, HiddenPagesComeBackAtTheirOwnPlace)
{
    MakeFourTabs();
    const Names all = {"Report bar", "Machine bar", "Stats bar", "Analysis bar"};
    const struct
    {
        Names hide;
        Names left;
        const char* selectedWhileHidden;
    } cases[] = {
        {{"Machine"}, {"Report bar", "Stats bar", "Analysis bar"}, "Report bar"},
        {{"Report"}, {"Machine bar", "Stats bar", "Analysis bar"}, "Machine bar"},
        {{"Analysis"}, {"Report bar", "Machine bar", "Stats bar"}, "Report bar"},
        // Shown again in the reverse order of hiding.
        {{"Stats", "Report", "Machine"}, {"Analysis bar"}, "Analysis bar"},
    };
    // Hiding the selected "Report" passes the selection to its neighbour "Machine", while hiding
    // an unselected page leaves it where it is. In the last row three pages go and "Analysis" is
    // all that remains.
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.hide.front());
        for (const std::string& name : row.hide)
        {
            ASSERT_TRUE(m_frame->ShowPane(name, false));
            EXPECT_FALSE(m_frame->IsPaneShown(name));
            // The window stays, out of sight, and the page keeps its name.
            EXPECT_TRUE(m_frame->HasPane(name));
            ASSERT_NE(nullptr, m_frame->GetPaneWindow(name));
            EXPECT_FALSE(m_frame->GetPaneWindow(name)->IsShown());
        }
        EXPECT_EQ(row.left, Tabs());
        EXPECT_EQ(row.selectedWhileHidden, Selected());
        EXPECT_EQ(row.selectedWhileHidden, Pane(kBar).caption.utf8_string());
        EXPECT_TRUE(m_frame->IsPaneShown(kBar));
        // The last row comes back as "Machine", "Report", "Stats". "Machine" goes before
        // "Analysis", "Report" to the front and "Stats" between "Machine" and "Analysis", so the
        // place depends on the original order and not on the order of showing.
        for (auto name = row.hide.rbegin(); name != row.hide.rend(); ++name)
            ASSERT_TRUE(m_frame->ShowPane(*name, true));
        EXPECT_EQ(all, Tabs());
        // Showing selects nothing: the selection stays where it went.
        EXPECT_EQ(row.selectedWhileHidden, Selected());
        EXPECT_EQ((Names{"Report", "Machine", "Stats", "Analysis"}), m_frame->GetTabbedPages(kBar));
        // Each row expects to start with "Report" selected, and the row before may have moved the
        // selection.
        ASSERT_TRUE(m_frame->ActivatePane("Report"));
    }
}

TEST_F(KitTabs, TheLastHiddenPageHidesTheBarAndTheFirstShownShowsIt)
{
    ASSERT_TRUE(m_frame->AttachAsTab("Machine", "Report", false));
    ASSERT_TRUE(m_frame->ShowPane("Report", false));
    // One page is left, so the bar stays.
    EXPECT_TRUE(m_frame->IsPaneShown(kBar));
    ASSERT_TRUE(m_frame->ShowPane("Machine", false));
    EXPECT_FALSE(m_frame->IsPaneShown(kBar));
    // The bar is hidden but still exists, with a notebook that has no tabs.
    EXPECT_TRUE(Tabs().empty());

    // Activating a hidden page shows the bar with that page selected.
    ASSERT_TRUE(m_frame->ActivatePane("Machine"));
    EXPECT_TRUE(m_frame->IsPaneShown(kBar));
    // "Report" was hidden by itself and does not come back with the bar.
    EXPECT_EQ(Names{"Machine bar"}, Tabs());
    ASSERT_TRUE(m_frame->ActivatePane("Report"));
    // "Report" returns to its place in front, although "Machine" was shown first.
    EXPECT_EQ((Names{"Report bar", "Machine bar"}), Tabs());
    EXPECT_EQ("Report bar", Selected());
    ASSERT_TRUE(m_frame->ActivatePane("Machine"));
    EXPECT_EQ("Machine bar", Selected());

    // Hiding the bar itself keeps its pages, which then count as hidden.
    ASSERT_TRUE(m_frame->ShowPane(kBar, false));
    EXPECT_FALSE(m_frame->IsPaneShown("Report"));
    // The tabs remain in the notebook, unlike when pages are hidden one by one.
    EXPECT_EQ((Names{"Report bar", "Machine bar"}), Tabs());
    ASSERT_TRUE(m_frame->ShowPane("Report", true));
    // Showing one page shows the bar, and "Machine", which was not hidden on its own, is visible
    // with it.
    EXPECT_TRUE(m_frame->IsPaneShown("Machine"));
    EXPECT_FALSE(m_frame->ActivatePane("Nothing"));
}

class KitTabsWorkspace : public KitTabs
{
protected:
    std::string StoredTabs()
    {
        SettingsKey key;
        EXPECT_EQ(platform::kSettingsSuccess, key.Create(kKeyPath));
        // The first query has no buffer and only yields the size; the second fills a string of
        // that size.
        uint32_t size = 0;
        if (key.QueryValue(kBar, nullptr, nullptr, &size) != platform::kSettingsSuccess)
            return "(none)";
        std::string value(size, '\0');
        key.QueryValue(kBar, nullptr, &value[0], &size);
        return value;
    }

    void StoreTabs(const std::string& value)
    {
        // Writes any text in place of the frame's own value, so a test can offer content that
        // SaveWorkspace would not produce.
        SettingsKey key;
        ASSERT_EQ(platform::kSettingsSuccess, key.Create(kKeyPath));
        ASSERT_EQ(platform::kSettingsSuccess,
                  key.SetValue(kBar, platform::kSettingsTypeString, value.data(),
                               static_cast<uint32_t>(value.size())));
    }

    // The folder is declared first because the next member takes its path, and it is removed only
    // after the environment has been restored. Both exist before SetUp, so the frame is created
    // with the settings already redirected.
    qvtest::TempFolder m_settings;
    qvshelltest::ScopedEnvironment m_home{"QV_SETTINGS_HOME", m_settings.Path().c_str()};
};

TEST_F(KitTabsWorkspace, PagesShownAndSelectedComeBack)
{
    MakeFourTabs();
    ASSERT_TRUE(m_frame->ShowPane("Machine", false));
    ASSERT_TRUE(m_frame->ActivatePane("Stats"));
    ASSERT_TRUE(m_frame->SaveWorkspace(kKeyPath));
    // Pages are stored in their order with a state: 0 is hidden, 1 is shown and 2 is shown and
    // selected.
    EXPECT_EQ("Report:1;Machine:0;Stats:2;Analysis:1", StoredTabs());
    // The other values keep their names.
    SettingsKey key;
    ASSERT_EQ(platform::kSettingsSuccess, key.Create(kKeyPath));
    Names values;
    ASSERT_EQ(platform::kSettingsSuccess, key.ListValues(values));
    EXPECT_EQ(
        (Names{qvBcgFrame::kPerspectiveValue, qvBcgFrame::GetToolbarValueName("Tools"), kBar}),
        values);

    // Every part of the saved state is changed first, so each check after loading proves that
    // something was restored.
    ASSERT_TRUE(m_frame->ShowPane("Machine", true));
    ASSERT_TRUE(m_frame->ShowPane("Analysis", false));
    ASSERT_TRUE(m_frame->ActivatePane("Report"));
    ASSERT_TRUE(m_frame->ShowPane("Moves", false));
    ASSERT_TRUE(m_frame->LoadWorkspace(kKeyPath));
    EXPECT_EQ((Names{"Report bar", "Stats bar", "Analysis bar"}), Tabs());
    EXPECT_EQ("Stats bar", Selected());
    EXPECT_EQ("Stats bar", Pane(kBar).caption.utf8_string());
    EXPECT_FALSE(m_frame->IsPaneShown("Machine"));
    EXPECT_FALSE(m_frame->GetPaneWindow("Machine")->IsShown());
    EXPECT_TRUE(m_frame->IsPaneShown("Analysis"));
    // "Moves" is an ordinary pane, which shows that loading restores more than the tabs.
    EXPECT_TRUE(m_frame->IsPaneShown("Moves"));

    // A bar closed as a whole comes back closed, its pages hidden.
    ClickPaneClose(kBar);
    ASSERT_TRUE(m_frame->SaveWorkspace(kKeyPath));
    // Opens the bar again, which gives the load something to undo.
    ASSERT_TRUE(m_frame->ActivatePane("Analysis"));
    ASSERT_TRUE(m_frame->LoadWorkspace(kKeyPath));
    EXPECT_FALSE(m_frame->IsPaneShown(kBar));
    EXPECT_TRUE(Tabs().empty());
}

TEST_F(KitTabsWorkspace, MissingOrDamagedTabsLeaveThePagesAlone)
{
    MakeFourTabs();
    // Stores a complete workspace once; the cases then replace or delete nothing but the tabs
    // value.
    ASSERT_TRUE(m_frame->SaveWorkspace(kKeyPath));
    const struct
    {
        const char* why;
        const char* value;
        Names tabs;
        const char* selected;
    } cases[] = {
        {"missing", nullptr, {"Report bar", "Stats bar", "Analysis bar"}, "Stats bar"},
        {"empty", "", {"Report bar", "Stats bar", "Analysis bar"}, "Stats bar"},
        {"unknown pages and states",
         "Nothing:0;Report:7;Report;:1;Analysis:00",
         {"Report bar", "Stats bar", "Analysis bar"},
         "Stats bar"},
        // What is readable is applied; the pages it leaves out stay.
        {"in part",
         "Machine:2;Analysis:0;junk",
         {"Report bar", "Machine bar", "Stats bar"},
         "Machine bar"},
    };
    // Unusable entries are skipped one by one: an unknown page, the state 7, a page without a
    // state, a state without a page, and "00", which is not a single digit. In the last row
    // "Machine:2" shows and selects that page, "Analysis:0" hides the other, and "junk" is passed
    // over.
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.why);
        // Gives each row the same start, which differs from the saved state: "Machine" is hidden
        // and "Stats" selected. Tabs left alone by the load can then be told from restored ones.
        ASSERT_TRUE(m_frame->ShowPane("Machine", false));
        ASSERT_TRUE(m_frame->ShowPane("Analysis", true));
        ASSERT_TRUE(m_frame->ActivatePane("Stats"));
        SettingsKey key;
        ASSERT_EQ(platform::kSettingsSuccess, key.Create(kKeyPath));
        if (row.value == nullptr)
            key.DeleteValue(kBar);
        else
            StoreTabs(row.value);
        // Loading succeeds in each case, so a bad tabs value does not make the whole workspace
        // fail.
        ASSERT_TRUE(m_frame->LoadWorkspace(kKeyPath));
        EXPECT_EQ(row.tabs, Tabs());
        EXPECT_EQ(row.selected, Selected());
        EXPECT_EQ(row.selected, Pane(kBar).caption.utf8_string());
        EXPECT_TRUE(m_frame->IsPaneShown(kBar));
    }
}

wxIcon MakeIcon(int side)
{
    wxBitmap bitmap(side, side, 24);
    {
        // The inner block ends the DC before the bitmap is used, since a bitmap should not be read
        // while it is selected into a memory DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

TEST_F(KitTabs, IconsMarkPanesAndTabs)
{
    // Two sizes are enough to tell the icons apart; the checks do not look at pixels.
    const wxSize small(16, 16);
    const wxSize smaller(12, 12);
    m_frame->SetPaneIcon("Report", MakeIcon(small.x));
    m_frame->SetPaneIcon("Machine", MakeIcon(smaller.x));
    EXPECT_EQ(small, Pane("Report").icon.GetDefaultSize());
    EXPECT_EQ(small, m_frame->GetPaneIcon("Report").GetSize());
    // A pane without an icon and an unknown pane both give an invalid icon.
    EXPECT_FALSE(m_frame->GetPaneIcon("Stats").IsOk());
    EXPECT_FALSE(m_frame->GetPaneIcon("Nothing").IsOk());

    // The panes' icons become their tabs' bitmaps; the bar has none.
    ASSERT_TRUE(m_frame->AttachAsTab("Machine", "Report", false));
    ASSERT_TRUE(m_frame->AttachAsTab("Stats", "Report", false));
    // The tabs are Report, Machine and Stats, so index 2 belongs to the pane that had no icon when
    // it was attached.
    EXPECT_EQ(small, Notebook()->GetPageBitmap(0).GetSize());
    EXPECT_EQ(smaller, Notebook()->GetPageBitmap(1).GetSize());
    EXPECT_FALSE(Notebook()->GetPageBitmap(2).IsOk());
    EXPECT_FALSE(Pane(kBar).icon.IsOk());

    m_frame->SetPaneIcon("Stats", MakeIcon(small.x));
    // For a pane that is already a page, the new icon goes straight to its tab.
    EXPECT_EQ(small, Notebook()->GetPageBitmap(2).GetSize());
    EXPECT_EQ(small, m_frame->GetPaneIcon("Stats").GetSize());
    // A hidden page gets its icon and shows it when it comes back.
    ASSERT_TRUE(m_frame->ShowPane("Machine", false));
    // There is no tab to draw on while the page is hidden, so the icon has to be kept until the
    // page returns at index 1.
    m_frame->SetPaneIcon("Machine", MakeIcon(small.x));
    ASSERT_TRUE(m_frame->ShowPane("Machine", true));
    EXPECT_EQ(small, Notebook()->GetPageBitmap(1).GetSize());

    // An invalid icon clears it.
    m_frame->SetPaneIcon("Report", wxIcon());
    EXPECT_FALSE(Notebook()->GetPageBitmap(0).IsOk());
    EXPECT_FALSE(m_frame->GetPaneIcon("Report").IsOk());
    // The same holds for a pane outside a tabbed bar, where the icon sits in the manager's record.
    m_frame->SetPaneIcon("Moves", MakeIcon(small.x));
    m_frame->SetPaneIcon("Moves", wxIcon());
    EXPECT_FALSE(Pane("Moves").icon.IsOk());
}

TEST_F(KitTabs, CloseHookDecidesForPanesAndTabs)
{
    MakeFourTabs();
    wxWindow* const moves = m_frame->GetPaneWindow("Moves");
    wxWindow* const machine = m_frame->GetPaneWindow("Machine");
    // Each bar is first refused and then allowed. The refused close leaves it shown, which the
    // allowed one needs to start from.
    const struct
    {
        const char* name;
        bool tab;
        bool allow;
    } cases[] = {
        {"Moves", false, false},
        {"Moves", false, true},
        {"Machine", true, false},
        {"Machine", true, true},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::string(row.name) + (row.allow ? " allowed" : " refused"));
        wxWindow* window = row.tab ? machine : moves;
        // Emptied for each row, so the check below proves that one click asks once, for this
        // window.
        m_frame->asked.clear();
        m_frame->refused.clear();
        if (!row.allow)
            m_frame->refused.insert(window);
        if (row.tab)
            ClickTabClose(row.name);
        else
            ClickPaneClose(row.name);
        EXPECT_EQ(std::vector<wxWindow*>{window}, m_frame->asked);
        EXPECT_EQ(!row.allow, m_frame->IsPaneShown(row.name));
        // Closing only hides: the bar can come back.
        EXPECT_EQ(window, m_frame->GetPaneWindow(row.name));
    }
    EXPECT_EQ((Names{"Report bar", "Stats bar", "Analysis bar"}), Tabs());
    ASSERT_TRUE(m_frame->ShowPane("Machine", true));
    // The closed page returns to second place, just as a page hidden with ShowPane does.
    EXPECT_EQ((Names{"Report bar", "Machine bar", "Stats bar", "Analysis bar"}), Tabs());
}

TEST_F(KitTabs, ClosingATabbedBarAsksForEachShownPage)
{
    MakeFourTabs();
    // A hidden page has nothing to close, so "Machine" must not be among the windows asked about.
    ASSERT_TRUE(m_frame->ShowPane("Machine", false));
    const auto window = [this](const char* name) { return m_frame->GetPaneWindow(name); };

    // One page refuses: the bar stays with it alone.
    m_frame->refused.insert(window("Stats"));
    ClickPaneClose(kBar);
    // The pages are asked in tab order, and the refusal of "Stats" does not end the round:
    // "Analysis" is still asked.
    EXPECT_EQ((std::vector<wxWindow*>{window("Report"), window("Stats"), window("Analysis")}),
              m_frame->asked);
    EXPECT_TRUE(m_frame->IsPaneShown(kBar));
    // Pages that agreed are hidden even though the bar stays.
    EXPECT_EQ(Names{"Stats bar"}, Tabs());
    EXPECT_EQ("Stats bar", Pane(kBar).caption.utf8_string());

    m_frame->asked.clear();
    m_frame->refused.clear();
    ClickPaneClose(kBar);
    // Only "Stats" was still shown, so it is the only one asked this time.
    EXPECT_EQ(std::vector<wxWindow*>{window("Stats")}, m_frame->asked);
    EXPECT_FALSE(m_frame->IsPaneShown(kBar));
    for (const std::string& page : m_frame->GetTabbedPages(kBar))
        EXPECT_FALSE(m_frame->IsPaneShown(page)) << page;
    ASSERT_TRUE(m_frame->ShowPane("Analysis", true));
    EXPECT_TRUE(m_frame->IsPaneShown(kBar));
    // Closing hid the pages one by one, so showing "Analysis" brings the bar back without the
    // others. After hiding the bar with ShowPane, its tabs would have returned together.
    EXPECT_EQ(Names{"Analysis bar"}, Tabs());
}

} // namespace
} // namespace test_kit_tabs
