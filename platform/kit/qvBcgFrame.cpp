/*
 * Runs a main frame whose panes and toolbars are laid out by a wxAuiManager, and adds what the
 * manager lacks: panes grouped as tabs, toolbars that wrap into rows, a saved workspace and
 * commands offered to other windows first. A name stands for a pane, for a page or for a whole
 * tabbed bar, so most pane methods first ask FindTabbedBar which it is. Pages live in
 * m_tabbedBars, shown or not, and only the shown ones are in the notebook. Changes mostly go into
 * the manager's pane records and take effect at its Update. Create must succeed before panes are
 * added.
 */
#include "platform/kit/qvBcgFrame.h"

#include "platform/kit/qvBcgBar.h"
#include "platform/kit/qvBcgToolbar.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvSettingsStore.h"

#include <wx/menu.h>

#include <wx/aui/auibook.h>

#include <algorithm>
#include <map>
#include <utility>

namespace platform
{
namespace kit
{
namespace
{

// The kit's narrow texts are the system's: in the ANSI code page.
wxString FrameToWx(const std::string& text)
{
    return FromAnsi(text);
}

// The value is stored as UTF-8 with its exact byte length and no terminator; ReadString relies on
// that length to rebuild the text.
bool WriteString(SettingsKey& key, const std::string& name, const wxString& value)
{
    const wxScopedCharBuffer bytes = value.utf8_str();
    return key.SetValue(name, kSettingsTypeString, bytes.data(),
                        static_cast<uint32_t>(bytes.length())) == kSettingsSuccess;
}

bool ReadString(const SettingsKey& key, const std::string& name, wxString& value)
{
    uint32_t size = 0;
    // The first query asks only for the size. The second fills a buffer of that size and reports
    // the length again, to which the buffer is then cut.
    if (key.QueryValue(name, nullptr, nullptr, &size) != kSettingsSuccess)
        return false;
    std::string bytes(size, '\0');
    if (key.QueryValue(name, nullptr, size > 0 ? &bytes[0] : nullptr, &size) != kSettingsSuccess)
        return false;
    bytes.resize(size);
    value = wxString::FromUTF8(bytes.data(), bytes.size());
    return true;
}

int ToCommand(int wxId)
{
    // A negative answer means the id has no command of its own, so the id itself is passed on.
    const int command = GetCommandOfWxId(wxId);
    return command >= 0 ? command : wxId;
}

template <typename T> void EraseFirst(std::vector<T>& items, const T& item)
{
    // One entry goes per call, so an item that was added twice stays registered until it is
    // removed twice.
    const auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end())
        items.erase(found);
}

// Toolbar bars keep no state of their own in the workspace.
bool KeepsState(wxWindow* window)
{
    // A window that is not a qvBcgToolbar counts as keeping its state, so plain wxAuiToolBar panes
    // get a record in the workspace too.
    const qvBcgToolbar* toolbar = dynamic_cast<const qvBcgToolbar*>(window);
    return toolbar == nullptr || toolbar->KeepsStateInWorkspace();
}

// What the manager draws around a docked toolbar: its gripper and borders.
constexpr int kToolbarFrameWidth = 14;

// Pages keep their fixed order, so tabs neither move nor split.
constexpr long kTabbedBarStyle =
    wxAUI_NB_TOP | wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_CLOSE_ON_ACTIVE_TAB;

bool IsDockingPane(const wxAuiPaneInfo& pane)
{
    // Floating is not tested, so a floating pane still counts. The centre pane and the toolbars do
    // not, and AttachAsTab refuses them.
    return pane.IsOk() && !pane.IsToolbar() && pane.dock_direction != wxAUI_DOCK_CENTRE;
}

// The event keeps its check flag in a protected member; a pointer to it
// named through a derived class is the legal way to clear it.
struct UpdateUIAccess : wxUpdateUIEvent
{
    static constexpr bool wxUpdateUIEvent::*kSetChecked = &UpdateUIAccess::m_setChecked;
};

// A handler that serves both a check item and a plain one (a toolbar's
// button and a menu's entry) checks whatever asks.
void DropCheckOfPlainItem(wxUpdateUIEvent& event)
{
    if (!event.GetSetChecked())
        return;
    // Not wxDynamicCast: it static-casts to wxMenu first, which is undefined
    // for the toolbars that send this event too.
    const wxMenu* menu = dynamic_cast<const wxMenu*>(event.GetEventObject());
    if (menu == nullptr)
        return;
    const wxMenuItem* item = menu->FindItem(event.GetId());
    if (item != nullptr && !item->IsCheckable())
        event.*UpdateUIAccess::kSetChecked = false;
}

} // namespace

qvBcgFrame::qvBcgFrame()
{
    // Bound before the window exists, so events sent while Create runs already arrive here.
    // WrapToolbarRows then finds no panes and changes nothing.
    Bind(wxEVT_MENU_OPEN, &qvBcgFrame::OnMenuOpen, this);
    Bind(wxEVT_MENU_HIGHLIGHT, &qvBcgFrame::OnMenuHighlight, this);
    Bind(wxEVT_MENU_CLOSE, &qvBcgFrame::OnMenuClose, this);
    Bind(wxEVT_AUI_PANE_CLOSE, &qvBcgFrame::OnPaneClose, this);
    Bind(wxEVT_SIZE, &qvBcgFrame::OnSize, this);
}

qvBcgFrame::~qvBcgFrame()
{
    // No command reaches a target once the window goes.
    m_commandTargets.clear();
    m_commandTargets.shrink_to_fit();
    // The manager lets go of the frame before its panes are destroyed.
    m_dockManager.UnInit();
}

bool qvBcgFrame::Create(wxWindow* parent, const wxString& title, const wxPoint& position,
                        const wxSize& size, long style)
{
    if (!wxFrame::Create(parent, wxID_ANY, title, position, size, style))
        return false;
    // The manager needs an existing window, so this follows the frame's own creation.
    m_dockManager.SetManagedWindow(this);
    return true;
}

bool qvBcgFrame::AddPane(wxWindow* window, const std::string& name, const std::string& caption,
                         int direction)
{
    // HasPane also knows pages and tabbed bars, so one name is never used for two of them. The new
    // pane is placed by the next Update of the manager, which this method leaves to the caller,
    // for example through RecalcLayout.
    if (window == nullptr || HasPane(name))
        return false;
    wxAuiPaneInfo pane;
    pane.Name(FrameToWx(name)).Caption(FrameToWx(caption)).Direction(direction);
    if (direction == wxAUI_DOCK_CENTRE)
        pane.CenterPane();
    return m_dockManager.AddPane(window, pane);
}

wxAuiToolBar* qvBcgFrame::AddToolbarPane(const std::string& name, const std::string& caption)
{
    if (HasPane(name))
        return nullptr;
    auto* toolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_OVERFLOW);
    toolbar->SetOverflowVisible(false);
    toolbar->Realize();
    if (!AddToolbarPane(toolbar, name, caption))
    {
        // No pane took the toolbar, so the frame's new child is destroyed here. The other overload
        // leaves a refused toolbar to its caller.
        toolbar->Destroy();
        return nullptr;
    }
    return toolbar;
}

bool qvBcgFrame::AddToolbarPane(wxAuiToolBar* toolbar, const std::string& name,
                                const std::string& caption)
{
    if (toolbar == nullptr || HasPane(name))
        return false;
    toolbar->SetName(FrameToWx(name));
    // Toolbars stand side by side in the top row, in the order they are added.
    wxAuiPaneInfo pane;
    // The position is the count of toolbars so far: with two already added, the third gets 2.
    // WrapToolbarRows later replaces these ordinals by pixel offsets, which keep the same order.
    pane.Name(FrameToWx(name))
        .Caption(FrameToWx(caption))
        .ToolbarPane()
        .Top()
        .Row(0)
        .Position(static_cast<int>(m_toolbarNames.size()));
    if (!m_dockManager.AddPane(toolbar, pane))
        return false;
    m_toolbarNames.push_back(name);
    return true;
}

bool qvBcgFrame::RemovePane(const std::string& name)
{
    // FindTabbedBar answers for a page as well as for the bar's own name, and comparing the names
    // tells the two apart. A tabbed bar cannot be removed by name; it goes when its last page
    // does.
    TabbedBar* bar = FindTabbedBar(name);
    if (bar != nullptr && bar->name == name)
        return false;
    if (bar != nullptr)
    {
        const auto page = std::find_if(bar->pages.begin(), bar->pages.end(),
                                       [&name](const TabbedPage& p) { return p.name == name; });
        // A hidden page is still listed in the bar but is not in the notebook, so it has no index
        // to remove.
        const int index = bar->notebook->GetPageIndex(page->window);
        if (index != wxNOT_FOUND)
            bar->notebook->RemovePage(static_cast<size_t>(index));
        // Out of the notebook, which may go now.
        page->window->Hide();
        // The notebook destroys its children with itself, so the page must be the frame's child
        // again before the notebook is destroyed below.
        page->window->Reparent(this);
        bar->pages.erase(page);
        if (bar->pages.empty())
        {
            // Kept apart because erasing the bar's entry makes the bar pointer invalid, while the
            // notebook is still needed afterwards.
            wxAuiNotebook* notebook = bar->notebook;
            m_dockManager.DetachPane(notebook);
            // The bar points into the vector, so its distance from the first element is the index
            // to erase.
            m_tabbedBars.erase(m_tabbedBars.begin() + (bar - m_tabbedBars.data()));
            notebook->Destroy();
        }
        else
            UpdateTabbedCaption(*bar);
        m_dockManager.Update();
        return true;
    }
    wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(name));
    if (!pane.IsOk())
        return false;
    // Detaching drops the pane's record, and the reference with it, so the window is read first.
    // The window itself is not destroyed and stays a child of the frame.
    wxWindow* window = pane.window;
    m_dockManager.DetachPane(window);
    m_toolbarNames.erase(std::remove(m_toolbarNames.begin(), m_toolbarNames.end(), name),
                         m_toolbarNames.end());
    m_dockManager.Update();
    return true;
}

bool qvBcgFrame::HasPane(const std::string& name) const
{
    // The manager has no const lookup, hence the cast. For an unknown name it returns an empty
    // record whose IsOk is false.
    return const_cast<wxAuiManager&>(m_dockManager).GetPane(FrameToWx(name)).IsOk() ||
           FindTabbedBar(name) != nullptr;
}

wxWindow* qvBcgFrame::GetPaneWindow(const std::string& name) const
{
    const wxAuiPaneInfo& pane = const_cast<wxAuiManager&>(m_dockManager).GetPane(FrameToWx(name));
    if (pane.IsOk())
        return pane.window;
    // Hidden pages are found as well, because the bar's list keeps them while they are out of the
    // notebook. The name of a tabbed bar was answered above with its notebook.
    const TabbedBar* bar = FindTabbedBar(name);
    const TabbedPage* page = bar != nullptr ? FindPage(*bar, name) : nullptr;
    return page != nullptr ? page->window : nullptr;
}

wxAuiToolBar* qvBcgFrame::FindToolbar(const std::string& name) const
{
    for (const std::string& toolbar : m_toolbarNames)
    {
        if (toolbar == name)
            return dynamic_cast<wxAuiToolBar*>(GetPaneWindow(name));
    }
    return nullptr;
}

bool qvBcgFrame::ShowPane(const std::string& name, bool show)
{
    TabbedBar* bar = FindTabbedBar(name);
    // A page is shown or hidden inside its bar without being selected; ActivatePane is the one
    // that brings it to the front. The bar's own name falls through and is treated like an
    // ordinary pane.
    if (bar != nullptr && bar->name != name)
    {
        ShowPage(*bar, name, show, false);
        m_dockManager.Update();
        return true;
    }
    wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(name));
    if (!pane.IsOk())
        return false;
    pane.Show(show);
    m_dockManager.Update();
    return true;
}

bool qvBcgFrame::IsPaneShown(const std::string& name) const
{
    auto& manager = const_cast<wxAuiManager&>(m_dockManager);
    const TabbedBar* bar = FindTabbedBar(name);
    // A page counts as shown when it has a tab and its bar is shown, even if another tab is in
    // front of it.
    if (bar != nullptr && bar->name != name)
        return bar->notebook->GetPageIndex(FindPage(*bar, name)->window) != wxNOT_FOUND &&
               manager.GetPane(FrameToWx(bar->name)).IsShown();
    const wxAuiPaneInfo& pane = manager.GetPane(FrameToWx(name));
    return pane.IsOk() && pane.IsShown();
}

bool qvBcgFrame::ActivatePane(const std::string& name)
{
    TabbedBar* bar = FindTabbedBar(name);
    if (bar == nullptr || bar->name == name)
        return ShowPane(name, true);
    ShowPage(*bar, name, true, true);
    m_dockManager.Update();
    return true;
}

std::string qvBcgFrame::GetTabbedBarName(const std::string& firstPageName)
{
    return "Tabs-" + firstPageName;
}

// Moves a docking pane into the tabbed bar of the target, making that bar first if the target
// stands alone. Attaching "Output" to "Find" makes "Tabs-Find" with the pages Find and Output;
// attaching "Log" to "Find", "Output" or "Tabs-Find" then joins the same bar. It returns false,
// with nothing moved, for equal names, a name that is already a page or a bar, and panes that are
// no docking panes.
bool qvBcgFrame::AttachAsTab(const std::string& name, const std::string& target, bool activate)
{
    // A page is no pane of the manager, so this also refuses pages.
    const wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(name));
    if (name == target || !IsDockingPane(pane) || IsTabbedBar(name))
        return false;
    // Copied by value: detaching and adding panes below changes the manager's records, so
    // references to them must not be used afterwards.
    TabbedPage page{name, pane.window, pane.caption, pane.icon};
    if (FindTabbedBar(target) == nullptr)
    {
        const std::string barName = GetTabbedBarName(target);
        if (!IsDockingPane(m_dockManager.GetPane(FrameToWx(target))) || HasPane(barName))
            return false;
        // Positions are settled first: the new pane then sorts where the
        // target stood.
        m_dockManager.Update();
        // A copy of the target's whole record. The notebook is added with it and so takes over its
        // side, row, position and visibility.
        wxAuiPaneInfo place = m_dockManager.GetPane(FrameToWx(target));
        TabbedPage first{target, place.window, place.caption, place.icon};
        auto* notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition,
                                           first.window->GetSize(), kTabbedBarStyle);
        m_dockManager.DetachPane(first.window);
        // Adding the page makes the window a child of the notebook, which is why it had to leave
        // the manager first.
        notebook->AddPage(first.window, first.caption, true, first.icon);
        // A floating target's frame went with it; the manager makes another.
        place.frame = nullptr;
        place.Name(FrameToWx(barName)).Caption(first.caption).Icon(wxBitmapBundle());
        m_dockManager.AddPane(notebook, place);
        notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &qvBcgFrame::OnTabClose, this);
        notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &qvBcgFrame::OnTabChanged, this);
        m_tabbedBars.push_back(TabbedBar{barName, notebook, {first}});
    }
    // Looked up after the possible push_back, which may move the bars in memory. By now the target
    // is in a bar, so the result is not null.
    TabbedBar& bar = *FindTabbedBar(target);
    m_dockManager.DetachPane(page.window);
    bar.pages.push_back(page);
    // Attaching leaves the bar shown or hidden as it was.
    const bool barShown = m_dockManager.GetPane(FrameToWx(bar.name)).IsShown();
    // The page is last in the list and not yet in the notebook, so it is inserted behind the shown
    // tabs. ShowPage also marks the bar's pane as shown, which the next line sets back.
    ShowPage(bar, name, true, activate);
    m_dockManager.GetPane(FrameToWx(bar.name)).Show(barShown);
    m_dockManager.Update();
    return true;
}

std::vector<std::string> qvBcgFrame::GetTabbedPages(const std::string& anyPageOrTabbedBarName) const
{
    std::vector<std::string> names;
    // Lists hidden pages too, in their fixed order. The result is empty if the name belongs to no
    // tabbed bar.
    if (const TabbedBar* bar = FindTabbedBar(anyPageOrTabbedBarName))
    {
        for (const TabbedPage& page : bar->pages)
            names.push_back(page.name);
    }
    return names;
}

std::string qvBcgFrame::GetTabbedBarOf(const std::string& name) const
{
    const TabbedBar* bar = FindTabbedBar(name);
    // Empty for a pane that stands alone and also for the name of a tabbed bar itself.
    return bar != nullptr && bar->name != name ? bar->name : std::string();
}

void qvBcgFrame::SetPaneIcon(const std::string& name, const wxIcon& icon)
{
    const wxBitmapBundle bundle = icon.IsOk() ? wxBitmapBundle(icon) : wxBitmapBundle();
    TabbedBar* bar = FindTabbedBar(name);
    if (bar != nullptr && bar->name != name)
    {
        for (TabbedPage& page : bar->pages)
        {
            if (page.name != name)
                continue;
            // Stored in the page even when it has no tab now, since ShowPage takes the icon from
            // here when it inserts the tab again.
            page.icon = bundle;
            const int index = bar->notebook->GetPageIndex(page.window);
            if (index != wxNOT_FOUND)
                bar->notebook->SetPageBitmap(static_cast<size_t>(index), bundle);
        }
        return;
    }
    wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(name));
    if (!pane.IsOk())
        return;
    pane.Icon(bundle);
    m_dockManager.Update();
}

wxIcon qvBcgFrame::GetPaneIcon(const std::string& name) const
{
    const TabbedBar* bar = FindTabbedBar(name);
    // An unknown name finds neither page nor pane; the manager's empty record then supplies the
    // icon and the result is an empty wxIcon.
    const TabbedPage* page = bar != nullptr && bar->name != name ? FindPage(*bar, name) : nullptr;
    const wxBitmapBundle& icon =
        page != nullptr ? page->icon
                        : const_cast<wxAuiManager&>(m_dockManager).GetPane(FrameToWx(name)).icon;
    return icon.IsOk() ? icon.GetIcon(wxDefaultSize) : wxIcon();
}

void qvBcgFrame::SetPaneCaption(const std::string& name, const std::string& caption)
{
    TabbedBar* bar = FindTabbedBar(name);
    if (bar != nullptr && bar->name != name)
    {
        for (TabbedPage& page : bar->pages)
        {
            if (page.name != name)
                continue;
            page.caption = FrameToWx(caption);
            const int index = bar->notebook->GetPageIndex(page.window);
            if (index != wxNOT_FOUND)
                bar->notebook->SetPageText(static_cast<size_t>(index), page.caption);
        }
        // The bar carries the caption of its selected page, so renaming that page must change the
        // bar as well.
        UpdateTabbedCaption(*bar);
        m_dockManager.Update();
        return;
    }
    wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(name));
    if (pane.IsOk())
        pane.Caption(FrameToWx(caption));
}

std::string qvBcgFrame::GetPaneCaption(const std::string& name) const
{
    const TabbedBar* bar = FindTabbedBar(name);
    // For a tabbed bar's own name the page is null, and the answer is the pane's caption, which
    // follows the selected tab.
    const TabbedPage* page = bar != nullptr && bar->name != name ? FindPage(*bar, name) : nullptr;
    if (page != nullptr)
        return ToAnsi(page->caption);
    const wxAuiPaneInfo& pane = const_cast<wxAuiManager&>(m_dockManager).GetPane(FrameToWx(name));
    return pane.IsOk() ? ToAnsi(pane.caption) : std::string();
}

// OnPaneClose and OnTabClose ask this before anything is hidden: true lets the pane or page close,
// false keeps it.
bool qvBcgFrame::OnCloseDockingBar(wxWindow*)
{
    return true;
}

qvBcgFrame::TabbedBar* qvBcgFrame::FindTabbedBar(const std::string& pageOrBarName)
{
    // The const overload does the search; without as_const this would call itself. The pointer
    // holds only until a bar is added to or erased from m_tabbedBars.
    return const_cast<TabbedBar*>(std::as_const(*this).FindTabbedBar(pageOrBarName));
}

const qvBcgFrame::TabbedBar* qvBcgFrame::FindTabbedBar(const std::string& pageOrBarName) const
{
    for (const TabbedBar& bar : m_tabbedBars)
    {
        if (bar.name == pageOrBarName || FindPage(bar, pageOrBarName) != nullptr)
            return &bar;
    }
    return nullptr;
}

qvBcgFrame::TabbedBar* qvBcgFrame::FindTabbedBarOf(const wxAuiNotebook* notebook)
{
    for (TabbedBar& bar : m_tabbedBars)
    {
        if (bar.notebook == notebook)
            return &bar;
    }
    return nullptr;
}

const qvBcgFrame::TabbedPage* qvBcgFrame::FindPage(const TabbedBar& bar, const std::string& name)
{
    for (const TabbedPage& page : bar.pages)
    {
        if (page.name == name)
            return &page;
    }
    return nullptr;
}

bool qvBcgFrame::IsTabbedBar(const std::string& name) const
{
    const TabbedBar* bar = FindTabbedBar(name);
    return bar != nullptr && bar->name == name;
}

// Puts a page's tab in or takes it out, and shows or hides the bar's pane to match. The name must
// be a page of this bar, as the lookup result is used unchecked. With select false the tab in
// front stays in front where there is one. Only the records change here; the manager's Update is
// left to the callers.
void qvBcgFrame::ShowPage(TabbedBar& bar, const std::string& name, bool show, bool select)
{
    const TabbedPage& page = *FindPage(bar, name);
    wxAuiNotebook& notebook = *bar.notebook;
    wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(bar.name));
    int index = notebook.GetPageIndex(page.window);
    if (show)
    {
        if (index == wxNOT_FOUND)
        {
            // Back among the shown pages that come before it.
            size_t place = 0;
            // Counts the shown pages listed before this one. In the order A, B, C, D with B and C
            // hidden, showing C counts only A and inserts it at index 1, between A and D.
            for (const TabbedPage& other : bar.pages)
            {
                if (&other == &page)
                    break;
                if (notebook.GetPageIndex(other.window) != wxNOT_FOUND)
                    ++place;
            }
            // Remembered as a window, not an index, since inserting a tab before the selected one
            // shifts it: if only C is shown at 0 and A comes back, C moves to 1.
            wxWindow* selected = notebook.GetCurrentPage();
            notebook.InsertPage(place, page.window, page.caption, false, page.icon);
            if (!select && selected != nullptr)
                notebook.ChangeSelection(static_cast<size_t>(notebook.GetPageIndex(selected)));
            index = static_cast<int>(place);
        }
        // Even without a request to select, a notebook with no selection gets this page.
        if (select || notebook.GetSelection() == wxNOT_FOUND)
            notebook.ChangeSelection(static_cast<size_t>(index));
        pane.Show();
    }
    else if (index != wxNOT_FOUND)
    {
        // RemovePage takes the tab away without destroying the window, so the page can be shown
        // again later. An empty bar is hidden rather than removed.
        notebook.RemovePage(static_cast<size_t>(index));
        page.window->Hide();
        if (notebook.GetPageCount() == 0)
            pane.Hide();
    }
    // ChangeSelection sends no page-changed event, so OnTabChanged does not run for it and the
    // caption is set here.
    UpdateTabbedCaption(bar);
}

void qvBcgFrame::UpdateTabbedCaption(TabbedBar& bar)
{
    // With no page selected nothing matches, and the bar keeps the caption it has.
    const wxWindow* selected = bar.notebook->GetCurrentPage();
    for (const TabbedPage& page : bar.pages)
    {
        if (page.window == selected)
            m_dockManager.GetPane(FrameToWx(bar.name)).Caption(page.caption);
    }
}

// Writes each page as its name, a colon and a state: 0 hidden, 1 shown, 2 shown and selected. Find
// shown, Output selected and Log hidden give "Find:1;Output:2;Log:0". LoadTabs reads this form
// back.
std::string qvBcgFrame::SaveTabs(const TabbedBar& bar) const
{
    std::string value;
    for (const TabbedPage& page : bar.pages)
    {
        const bool shown = bar.notebook->GetPageIndex(page.window) != wxNOT_FOUND;
        const bool selected = shown && bar.notebook->GetCurrentPage() == page.window;
        if (!value.empty())
            value += ';';
        value += page.name + ':' + (selected ? '2' : shown ? '1' : '0');
    }
    return value;
}

void qvBcgFrame::LoadTabs(TabbedBar& bar, const std::string& value)
{
    // The arrangement already said whether the bar shows.
    wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(bar.name));
    // Read before the loop because ShowPage shows and hides this pane as tabs come and go; the
    // last line settles it again.
    const bool barShown = pane.IsShown();
    std::string selected;
    size_t start = 0;
    // Equality still enters, so an empty value gives one empty entry, which is skipped. After the
    // last entry start is size + 1 and the loop ends.
    while (start <= value.size())
    {
        size_t end = value.find(';', start);
        if (end == std::string::npos)
            end = value.size();
        const std::string entry = value.substr(start, end - start);
        start = end + 1;
        // The last colon counts, so a name may contain colons, and exactly one character must
        // follow it. In "Output:2" the colon is at 6 and the size is 8, which fits; "Output:" and
        // "Output:12" are skipped.
        const size_t colon = entry.rfind(':');
        if (colon == std::string::npos || colon + 2 != entry.size())
            continue;
        const std::string name = entry.substr(0, colon);
        const char state = entry[colon + 1];
        if (FindPage(bar, name) == nullptr || state < '0' || state > '2')
            continue;
        ShowPage(bar, name, state != '0', false);
        if (state == '2')
            selected = name;
    }
    // The selection waits until each entry is applied, since showing and hiding other tabs could
    // move it.
    if (!selected.empty())
        ShowPage(bar, selected, true, true);
    pane.Show(barShown && bar.notebook->GetPageCount() > 0);
}

void qvBcgFrame::RecalcLayout()
{
    m_dockManager.Update();
}

std::string qvBcgFrame::GetToolbarValueName(const std::string& toolbarName)
{
    return "Toolbar-" + toolbarName;
}

bool qvBcgFrame::SaveWorkspace(const std::string& settingsKeyPath)
{
    SettingsKey key;
    if (key.Create(settingsKeyPath) != kSettingsSuccess)
        return false;
    // The perspective holds the arrangement of all panes; toolbars and tabbed bars get further
    // values under their own names. In the loops below the write stands left of the &&, so one
    // failure does not keep the later values from being written.
    bool written = WriteString(key, kPerspectiveValue, m_dockManager.SavePerspective());
    for (const std::string& name : m_toolbarNames)
    {
        wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(name));
        if (pane.IsOk() && KeepsState(pane.window))
            written =
                WriteString(key, GetToolbarValueName(name), m_dockManager.SavePaneInfo(pane)) &&
                written;
    }
    for (const TabbedBar& bar : m_tabbedBars)
        written = WriteString(key, bar.name, FrameToWx(SaveTabs(bar))) && written;
    return written;
}

// Applies a saved arrangement to the panes, toolbars and tabbed bars that exist now; it makes
// none, so they must be added beforehand. A false result means that the perspective was missing or
// not accepted. A toolbar or bar without a record of its own is passed over.
bool qvBcgFrame::LoadWorkspace(const std::string& settingsKeyPath)
{
    // Asking must not leave an empty key behind.
    if (!SettingsKey::Exists(settingsKeyPath))
        return false;
    SettingsKey key;
    wxString perspective;
    if (key.Create(settingsKeyPath) != kSettingsSuccess ||
        !ReadString(key, kPerspectiveValue, perspective))
        return false;
    // The manager is told not to update yet, so the toolbar records and the tabs are applied first
    // and everything is laid out once at the end.
    if (!m_dockManager.LoadPerspective(perspective, false))
        return false;
    // Each toolbar then takes its own record.
    for (const std::string& name : m_toolbarNames)
    {
        wxString info;
        wxAuiPaneInfo& pane = m_dockManager.GetPane(FrameToWx(name));
        if (pane.IsOk() && KeepsState(pane.window) &&
            ReadString(key, GetToolbarValueName(name), info))
            m_dockManager.LoadPaneInfo(info, pane);
    }
    for (TabbedBar& bar : m_tabbedBars)
    {
        wxString tabs;
        // Must come after LoadPerspective, because LoadTabs takes from the pane whether the bar is
        // to be shown.
        if (ReadString(key, bar.name, tabs))
            LoadTabs(bar, tabs.utf8_string());
        // The stored caption may be of another page than the selected one.
        UpdateTabbedCaption(bar);
    }
    m_dockManager.Update();
    return true;
}

void qvBcgFrame::AddCommandTarget(wxWindow* target)
{
    m_commandTargets.push_back(target);
}

void qvBcgFrame::RemoveCommandTarget(wxWindow* target)
{
    EraseFirst(m_commandTargets, target);
}

void qvBcgFrame::AddView(qvBcgView* view, unsigned command)
{
    m_views.push_back(view);
    // Both lists run in parallel: the command at an index belongs to the view at the same index. A
    // command of 0 gives the view no entry in the window menu.
    m_viewCommands.push_back(command);
}

void qvBcgFrame::RemoveView(qvBcgView* view)
{
    const auto found = std::find(m_views.begin(), m_views.end(), view);
    if (found == m_views.end())
        return;
    // The index is worked out while the iterator is still valid, so the command goes before the
    // view.
    m_viewCommands.erase(m_viewCommands.begin() + (found - m_views.begin()));
    m_views.erase(found);
}

void qvBcgFrame::AddPromptCallback(qvBcgPromptCallback callback)
{
    m_promptCallbacks.push_back(callback);
}

void qvBcgFrame::RemovePromptCallback(qvBcgPromptCallback callback)
{
    EraseFirst(m_promptCallbacks, callback);
}

std::string qvBcgFrame::GetMessageString(unsigned command) const
{
    std::string text;
    for (qvBcgPromptCallback callback : m_promptCallbacks)
    {
        // Cleared for each callback so that every one starts from an empty text. The first to fill
        // it wins, and the menu item's help text is used only if none does.
        text.clear();
        callback(command, text);
        if (!text.empty())
            return text;
    }
    const wxMenuBar* menuBar = GetMenuBar();
    const wxMenuItem* item =
        menuBar != nullptr ? menuBar->FindItem(GetWxCommandId(static_cast<int>(command))) : nullptr;
    return item != nullptr ? ToAnsi(item->GetHelp()) : std::string();
}

void qvBcgFrame::OnMenuHighlight(wxMenuEvent& event)
{
    const int id = event.GetMenuId();
    // Separators and negative ids have no prompt text, so they are left to the default handling.
    if (id == wxID_SEPARATOR || id == wxID_NONE || id < 0)
    {
        event.Skip();
        return;
    }
    DoGiveHelp(FromAnsi(GetMessageString(static_cast<unsigned>(ToCommand(id)))), true);
}

void qvBcgFrame::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The manager, pushed before the frame, has taken the new size; the
    // rows are settled before anything is drawn at it.
    WrapToolbarRows();
}

// Gives the shown toolbars docked at the top new rows and pixel offsets for the present width. At
// width 400, bars of 186, 186 and 86 take 200, 200 and 100 with their frames: the first two stand
// at 0 and 200 and fill the row exactly, the third would reach 500 and opens row 1 at 0.
bool qvBcgFrame::WrapToolbarRows()
{
    const int width = GetClientSize().x;
    // With no client width each bar would open a row of its own, so the rows are left alone.
    if (width <= 0)
        return false;
    // The docked toolbars of each layer at the top, in the order they stand.
    std::map<int, std::vector<wxAuiPaneInfo*>> layers;
    wxAuiPaneInfoArray& panes = m_dockManager.GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
    {
        wxAuiPaneInfo& pane = panes.Item(i);
        if (pane.IsToolbar() && pane.IsShown() && pane.IsDocked() &&
            pane.dock_direction == wxAUI_DOCK_TOP && pane.window != nullptr)
            layers[pane.dock_layer].push_back(&pane);
    }
    bool changed = false;
    for (auto& layer : layers)
    {
        std::vector<wxAuiPaneInfo*>& bars = layer.second;
        // Row first, then position, gives the order the bars stand in; bars with equal places keep
        // the manager's order.
        std::stable_sort(bars.begin(), bars.end(),
                         [](const wxAuiPaneInfo* a, const wxAuiPaneInfo* b) {
                             return a->dock_row != b->dock_row ? a->dock_row < b->dock_row
                                                               : a->dock_pos < b->dock_pos;
                         });
        // A toolbar that does not fit beside the others opens the next row,
        // so that no button hides behind a chevron.
        int row = 0;
        int used = 0;
        for (wxAuiPaneInfo* bar : bars)
        {
            // A layout keeps the size a toolbar had when it was saved; its
            // buttons may have grown since (menu buttons with their arrow),
            // and the bar measures itself anew only when laid out again.
            if (auto* toolbar = dynamic_cast<wxAuiToolBar*>(bar->window))
                toolbar->Realize();
            const wxSize best = bar->window->GetBestSize();
            if (bar->best_size != best)
            {
                bar->best_size = best;
                changed = true;
            }
            const int barWidth = best.x + kToolbarFrameWidth;
            // The first bar of a row is never moved on, so one wider than the frame takes a row
            // alone and leaves no empty row before it.
            if (used > 0 && used + barWidth > width)
            {
                ++row;
                used = 0;
            }
            if (bar->dock_row != row || bar->dock_pos != used)
            {
                bar->dock_row = row;
                bar->dock_pos = used;
                changed = true;
            }
            used += barWidth;
        }
    }
    // Only a real change lays the panes out again, so repeated calls at one width cost no further
    // layout.
    if (changed)
        m_dockManager.Update();
    return changed;
}

void qvBcgFrame::UpdateAfterLayout()
{
    // The rows are settled first, so the callback and OnAfterLayout see the final places of the
    // toolbars.
    WrapToolbarRows();
    if (m_layoutCallback != nullptr)
        m_layoutCallback(this);
    OnAfterLayout();
}

// Offers menu commands and state requests to the registered windows before the frame's own
// handlers. The first target that handles the event ends the search, in the order they were added;
// if none does, the event goes on as usual. The exit command skips the targets, though requests
// for its state do not.
bool qvBcgFrame::TryBefore(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // While a target is at work, m_routing sends events that reach the frame in the meantime down
    // the normal path, so they do not start another round over the targets.
    if ((type == wxEVT_MENU || type == wxEVT_UPDATE_UI) && !m_routing &&
        !m_commandTargets.empty() &&
        !(type == wxEVT_MENU && ToCommand(event.GetId()) == static_cast<int>(kCommandAppExit)))
    {
        m_routing = true;
        // A target may add or remove targets while it runs.
        const std::vector<wxWindow*> targets = m_commandTargets;
        for (wxWindow* target : targets)
        {
            // The copied list may name a window that an earlier target has just destroyed, so each
            // one is tested when its turn comes.
            if (target == this || !IsWindowAlive(ToHandle(target)))
                continue;
            // The target's own handlers only: the event must not climb back
            // to the frame.
            if (target->GetEventHandler()->ProcessEventLocally(event))
            {
                m_routing = false;
                return true;
            }
        }
        m_routing = false;
    }
    return wxFrame::TryBefore(event);
}

bool qvBcgFrame::ProcessEvent(wxEvent& event)
{
    // The handlers set the check flag, so it can be looked at and dropped only after they have
    // run.
    const bool handled = wxFrame::ProcessEvent(event);
    if (event.GetEventType() == wxEVT_UPDATE_UI)
        DropCheckOfPlainItem(static_cast<wxUpdateUIEvent&>(event));
    return handled;
}

// Fills the window menu with one entry per view. The menu is first recognised by its last item,
// the placeholder, which is then destroyed; from then on it is recognised by its pointer in
// m_windowMenu. Other popups are left untouched, and a placeholder of 0 turns the whole step off.
void qvBcgFrame::PrepareWindowMenu(wxMenu* popup)
{
    if (popup == nullptr || m_windowMenuPlaceholder == 0)
        return;
    if (popup == m_windowMenu)
    {
        // Shown before: its view entries are made again.
        for (int id : m_windowMenuItems)
        {
            // An entry may have left the menu since it was added, so it is looked up before it is
            // destroyed.
            if (popup->FindChildItem(id) != nullptr)
                popup->Destroy(id);
        }
    }
    else
    {
        const size_t count = popup->GetMenuItemCount();
        if (count == 0)
            return;
        wxMenuItem* last = popup->FindItemByPosition(count - 1);
        if (last->GetId() != GetWxCommandId(static_cast<int>(m_windowMenuPlaceholder)))
            return;
        popup->Destroy(last);
        m_windowMenu = popup;
    }
    m_windowMenuItems.clear();
    for (size_t index = 0; index < m_views.size(); ++index)
    {
        if (m_viewCommands[index] == 0)
            continue;
        const int id = GetWxCommandId(static_cast<int>(m_viewCommands[index]));
        // Its mark shows whether the view is shown.
        popup->AppendCheckItem(id, m_views[index]->GetLabel());
        m_windowMenuItems.push_back(id);
    }
    // Every item asks for its state now; one that nothing serves is disabled.
    for (wxMenuItem* item : popup->GetMenuItems())
    {
        if (item->IsSeparator() || item->IsSubMenu())
            continue;
        // Asks through the same route as a menu update, command targets included. The sender is
        // the frame and not a menu, so DropCheckOfPlainItem leaves the check flag alone, and
        // IsCheckable must be tested below.
        wxUpdateUIEvent state(item->GetId());
        state.SetEventObject(this);
        if (ProcessWindowEvent(state))
        {
            if (state.GetSetEnabled())
                item->Enable(state.GetEnabled());
            if (state.GetSetChecked() && item->IsCheckable())
                item->Check(state.GetChecked());
            if (state.GetSetText())
                item->SetItemLabel(state.GetText());
        }
        else
            item->Enable(false);
    }
}

void qvBcgFrame::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    PrepareWindowMenu(event.GetMenu());
}

void qvBcgFrame::OnPaneClose(wxAuiManagerEvent& event)
{
    // Not skipped: the manager would hand a skipped event to the frame again.
    const wxAuiPaneInfo* pane = event.GetPane();
    if (pane == nullptr)
        return;
    const std::string name = pane->name.utf8_string();
    // An ordinary pane has one window to ask, and a refusal vetoes the close. Without a veto the
    // manager goes on to close the pane itself.
    if (!IsTabbedBar(name))
    {
        if (!OnCloseDockingBar(pane->window))
            event.Veto();
        return;
    }
    // Each page is asked; the bar stays with the pages that refuse.
    TabbedBar& bar = *FindTabbedBar(name);
    bool kept = false;
    for (const TabbedPage& page : bar.pages)
    {
        // A page without a tab is hidden already and is not asked again.
        if (bar.notebook->GetPageIndex(page.window) == wxNOT_FOUND)
            continue;
        if (OnCloseDockingBar(page.window))
            ShowPage(bar, page.name, false, false);
        else
            kept = true;
    }
    if (kept)
    {
        // The veto keeps the bar open with the remaining tabs, and Update brings out the caption
        // that ShowPage may have changed.
        event.Veto();
        m_dockManager.Update();
    }
}

void qvBcgFrame::OnTabClose(wxAuiNotebookEvent& event)
{
    // The notebook would destroy the page; it is hidden instead.
    event.Veto();
    TabbedBar* bar = FindTabbedBarOf(dynamic_cast<wxAuiNotebook*>(event.GetEventObject()));
    if (bar == nullptr || event.GetSelection() < 0)
        return;
    wxWindow* window = bar->notebook->GetPage(static_cast<size_t>(event.GetSelection()));
    // The event gives only a tab index, and hidden pages make that differ from the place in the
    // list, so the page is matched by its window.
    for (const TabbedPage& page : bar->pages)
    {
        if (page.window == window && OnCloseDockingBar(window))
        {
            ShowPage(*bar, page.name, false, false);
            m_dockManager.Update();
            return;
        }
    }
}

void qvBcgFrame::OnTabChanged(wxAuiNotebookEvent& event)
{
    event.Skip();
    TabbedBar* bar = FindTabbedBarOf(dynamic_cast<wxAuiNotebook*>(event.GetEventObject()));
    if (bar == nullptr)
        return;
    // The selection changed in the notebook itself, so the bar's caption is brought in line here
    // and drawn by the Update.
    UpdateTabbedCaption(*bar);
    m_dockManager.Update();
}

void qvBcgFrame::OnMenuClose(wxMenuEvent& event)
{
    event.Skip();
    // What the popup covered is drawn again at once.
    Refresh();
    // Refresh only marks the area; Update paints it without waiting for the event loop.
    Update();
}

} // namespace kit
} // namespace platform
