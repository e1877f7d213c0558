// The main frame as the creation interface of other modules' windows. The
// window library keeps one resource store and one window map for all
// modules, so the operations have no module state to enter and leave.

#include "gui/shell/qvVeskFrame.h"

#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/shell/qvVeskBarEx.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskGridCtrl.h"
#include "gui/shell/qvVeskGuiDialogEx.h"
#include "gui/shell/qvVeskMenuResources.h"
#include "gui/shell/qvVeskSplitter.h"
#include "gui/shell/qvVeskToolbarEx.h"
#include "platform/kit/qvBcgResizeManager.h"
#include "platform/kit/qvBcgSlider.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/listctrl.h>
#include <wx/menu.h>

using platform::kit::ToHandle;
using platform::kit::ToWindow;

namespace
{

// The splitter's window id and its panes' first size.
const int kSplitterId = 0xE900;
const int kSplitterPaneHeight = 50;
// Serves twice in CreateBarEx: as the bar's window size and as the best size its dock pane is
// given.
const wxSize kBarSize(250, 250);

// Numbers depth first with one counter shared by all levels. With A, a submenu B holding C and D,
// then E, the calls are A text(0), B text(1), C text(1), D text(2), E text(4): B's own step comes
// after its children have moved the counter to 3.
void NumberItems(wxMenu& menu, qvVeskGuiTextFunction text, int& counter)
{
    for (wxMenuItem* item : menu.GetMenuItems())
    {
        if (!item->IsSeparator())
            item->SetItemLabel(platform::kit::FromAnsi(text(counter)));
        // A submenu goes on from its parent's number.
        if (wxMenu* submenu = item->GetSubMenu())
            NumberItems(*submenu, text, counter);
        // A separator gets no label but still uses up a number, so the items after it keep their
        // place in the count.
        ++counter;
    }
}

// A menu bar resource shows its first popup; a popup resource itself.
bool IsMenuBar(const wxMenu& menu)
{
    // An empty menu would pass the loop below unchallenged, and TakeFirstPopup would then look for
    // an item at position 0 that does not exist.
    if (menu.GetMenuItemCount() == 0)
        return false;
    for (const wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSubMenu())
            return false;
    return true;
}

// The first popup, out of its menu and owned by the caller.
wxMenu* TakeFirstPopup(wxMenu& menu)
{
    // Remove takes the item out of the menu without deleting it, so the item has to be deleted
    // here.
    wxMenuItem* item = menu.Remove(menu.FindItemByPosition(0));
    wxMenu* popup = item->GetSubMenu();
    // A menu item deletes its submenu along with itself. Letting go of the popup first is what
    // keeps it alive past the delete below.
    item->SetSubMenu(nullptr);
    // The popup's parent is the menu it came from, which the caller frees soon after; the link
    // must not outlast it.
    popup->SetParent(nullptr);
    delete item;
    return popup;
}

} // namespace

// Records a created object under the pointer its caller will hand back. When the window is
// destroyed by other means, such as by its parent, the record goes with it, so a later Destroy
// call finds nothing and does not delete twice.
void qvVeskFrame::Track(wxWindow* window, const void* object)
{
    m_created->insert(object);
    // The handler holds the set weakly and does not capture the frame: a window may be destroyed
    // after the frame has released the set, and then there is nothing to update.
    const std::weak_ptr<CreatedObjects> created = m_created;
    window->Bind(wxEVT_DESTROY,
                 [created, window, object](wxWindowDestroyEvent& event)
                 {
                     event.Skip();
                     const std::shared_ptr<CreatedObjects> objects = created.lock();
                     // Destroy events travel up from child windows, so the handler also hears of
                     // the window's children. Only the window's own end may remove the record.
                     if (objects != nullptr && event.GetEventObject() == window)
                         objects->erase(object);
                 });
}

// Tests and removes in one step. Null, an unknown pointer and a second call for the same object
// all give false, and the Destroy methods delete only on true.
bool qvVeskFrame::Forget(const void* object)
{
    return object != nullptr && m_created->erase(object) > 0;
}

// The wrapper is not tracked, unlike the windows made below: its caller owns it and must pass it
// to DestroyDialogWrapper no more than once.
qvVeskGuiDialogWrapper* qvVeskFrame::CreateDialogWrapper(HWND dialog)
{
    return new qvVeskGuiDialogEx(dialog, this);
}

void qvVeskFrame::DestroyDialogWrapper(qvVeskGuiDialogWrapper* wrapper)
{
    delete wrapper;
}

qvVeskGuiGridWrapper* qvVeskFrame::CreateGrid()
{
    auto* grid = new qvVeskGridCtrl;
    qvVeskGuiGridWrapper* wrapper = grid;
    // The key is the interface pointer, as DestroyGrid receives it. It may differ in address from
    // the grid object, so the two must not be mixed up here.
    Track(grid, wrapper);
    return wrapper;
}

void qvVeskFrame::DestroyGrid(qvVeskGuiGridWrapper* grid)
{
    if (Forget(grid))
        delete grid;
}

HWND qvVeskFrame::CreateListCtrl()
{
    // The control is only constructed; its own Create, which gives it a parent, is not called
    // here.
    auto* list = new wxListCtrl;
    Track(list, ToHandle(list));
    return ToHandle(list);
}

// Works for any window tracked by its handle, which is why the slider and the splitter are
// destroyed through it too. The record is checked before the handle is turned into a window, so a
// handle whose window is gone is not followed.
void qvVeskFrame::DestroyListCtrl(HWND list)
{
    if (Forget(list))
        delete ToWindow(list);
}

HWND qvVeskFrame::CreateSlider()
{
    auto* slider = new platform::kit::qvBcgSlider;
    Track(slider, ToHandle(slider));
    return ToHandle(slider);
}

void qvVeskFrame::DestroySlider(HWND slider)
{
    DestroyListCtrl(slider);
}

// Builds two panes, one above the other. A parent that is gone or a splitter that cannot be
// created gives null; a view that cannot be made merely leaves its pane empty.
HWND qvVeskFrame::CreateSplitter(HWND parent, const char* topViewClass, const char* bottomViewClass,
                                 int width)
{
    if (!platform::kit::IsWindowAlive(parent))
        return nullptr;
    auto* splitter = new qvVeskSplitter;
    if (!splitter->CreateStatic(ToWindow(parent), 2, 1, platform::kit::GetWxCommandId(kSplitterId)))
    {
        delete splitter;
        return nullptr;
    }
    Track(splitter, ToHandle(splitter));
    const char* const classes[] = {topViewClass, bottomViewClass};
    for (int row = 0; row < 2; ++row)
    {
        // The view classes are found by name in the wxWidgets run-time class table, so a class has
        // to be registered there to be created.
        const wxClassInfo* info = classes[row] != nullptr
                                      ? wxClassInfo::FindClass(wxString::FromUTF8(classes[row]))
                                      : nullptr;
        wxObject* object = info != nullptr ? info->CreateObject() : nullptr;
        // The named class may exist without being a window. Such an object is deleted below and
        // its row skipped; deleting null is harmless when nothing was created.
        auto* view = dynamic_cast<wxWindow*>(object);
        if (view == nullptr)
        {
            delete object;
            continue;
        }
        view->Create(splitter, qvVeskSplitter::GetPaneWindowId(row, 0), wxDefaultPosition,
                     wxSize(width, kSplitterPaneHeight));
        splitter->SetRowInfo(row, kSplitterPaneHeight);
    }
    splitter->RecalcLayout();
    splitter->Show();
    return ToHandle(splitter);
}

void qvVeskFrame::DestroySplitter(HWND splitter)
{
    DestroyListCtrl(splitter);
}

qvVeskGuiLayoutManager* qvVeskFrame::CreateResizeManager(HWND dialog)
{
    // Not tracked: the caller owns the manager and gives it back through DestroyResizeManager.
    auto* manager = new platform::kit::qvBcgResizeManager;
    manager->Attach(ToWindow(dialog));
    return manager;
}

void qvVeskFrame::DestroyResizeManager(qvVeskGuiLayoutManager* manager)
{
    delete manager;
}

// A wrapper comes back in every case, tracked before anything can fail, so the caller can destroy
// it the same way whether or not its window was made.
qvVeskGuiToolbarWrapper* qvVeskFrame::CreateToolbarEx(HWND parent, int smallResource,
                                                      int largeResource, int width)
{
    // The icon size is settled here, and the one chosen resource is then passed for both resource
    // arguments of CreateToolbar.
    const int resource = qvVeskGuiFlags::GetLargeIcons() ? largeResource : smallResource;
    auto* toolbar = new qvVeskToolbarEx;
    qvVeskGuiToolbarWrapper* wrapper = toolbar;
    Track(toolbar, wrapper);
    wxWindow* owner = ToWindow(parent);
    // A parent that is gone makes no window.
    if (parent != nullptr && !platform::kit::IsWindowAlive(parent))
        return wrapper;
    try
    {
        ::CreateToolbar(*toolbar, owner != nullptr ? owner : this, resource, resource);
    }
    catch (...)
    {
        // The caller sees a wrapper without a window.
        return wrapper;
    }
    // Without a parent the toolbar was made a child of the frame, and it stays hidden there,
    // unsized.
    if (owner == nullptr)
    {
        toolbar->Hide();
        return wrapper;
    }
    // Inside the caller's window: no gripper, one row across its width.
    toolbar->SetWindowStyleFlag(toolbar->GetWindowStyleFlag() & ~wxAUI_TB_GRIPPER);
    // Realize lays out the tools under the changed style, so it has to come before the best height
    // is asked for.
    toolbar->Realize();
    toolbar->SetSize(0, 0, width, toolbar->GetBestSize().y);
    toolbar->Show();
    return wrapper;
}

void qvVeskFrame::DestroyToolbarEx(qvVeskGuiToolbarWrapper* toolbar)
{
    if (Forget(toolbar))
        delete toolbar;
}

// The id doubles as caption and as the stem of the pane name: id 120 gives "Bar-120", and if that
// pane exists, "Bar-120-2", then "Bar-120-3". Names must differ because the icon and the later
// removal find the pane by name.
qvVeskGuiBarWrapper* qvVeskFrame::CreateBarEx(int id, int pngIcon)
{
    const std::string caption = std::to_string(id);
    auto* bar = new qvVeskBarEx;
    qvVeskGuiBarWrapper* wrapper = bar;
    Track(bar, wrapper);
    // A bar that could not be created is returned without a pane, but it is already tracked and
    // can be destroyed as usual.
    if (!bar->Create(this, caption, id))
        return wrapper;
    bar->SetSize(kBarSize);
    std::string name = "Bar-" + caption;
    for (int copy = 2; HasPane(name); ++copy)
        name = "Bar-" + caption + "-" + std::to_string(copy);
    bar->SetPaneName(name);
    // The set doubles as a sign of life for the frame: once it is released, the callback must not
    // touch the frame.
    const std::weak_ptr<CreatedObjects> alive = m_created;
    bar->SetFrame(this, this,
                  [this, alive](qvVeskBarEx& gone)
                  {
                      // The frame's members went first when the frame goes.
                      if (alive.expired())
                          return;
                      RemoveView(&gone);
                      RemovePane(gone.GetPaneName());
                  });
    AddPane(bar, name, caption, wxAUI_DOCK_LEFT);
    // The pane can be looked up by its window only after AddPane has registered it.
    GetDockManager().GetPane(bar).BestSize(kBarSize).Gripper(true);
    const wxIcon icon = LoadPngIcon(pngIcon);
    if (icon.IsOk())
        SetPaneIcon(name, icon);
    qvBcgFrame::RecalcLayout();
    return wrapper;
}

void qvVeskFrame::DestroyBarEx(qvVeskGuiBarWrapper* bar)
{
    if (Forget(bar))
        delete bar;
}

HWND qvVeskFrame::CreateToolTip(HWND)
{
    // The window library shows tips per window and has no tip control to give.
    return nullptr;
}

void qvVeskFrame::DestroyToolTip(HWND)
{
    // CreateToolTip gives none.
}

// Returns whether the user confirmed a colour. On cancel the caller's variable is left as it was,
// and a null pointer is allowed when only the answer matters.
bool qvVeskFrame::ChooseColor(COLORREF initial, COLORREF* chosen)
{
    uint32_t colour = initial;
    if (platform::kit::RunColourDialog(initial, colour, platform::kit::ToHandle(this)) !=
        platform::kit::kKitColourOk)
        return false;
    if (chosen != nullptr)
        *chosen = colour;
    return true;
}

int qvVeskFrame::AddCommandImage(int smallNormal, int smallHighlighted, int smallDisabled,
                                 int largeNormal, int largeHighlighted, int largeDisabled)
{
    // The global function has the same name as this method; without the leading colons the call
    // would come back here without end.
    return ::AddCommandImage(smallNormal, smallHighlighted, smallDisabled, largeNormal,
                             largeHighlighted, largeDisabled);
}

void* qvVeskFrame::GetModuleState()
{
    // The base class is named for the same reason in this and the following forwarding methods: an
    // unqualified call would find this class's own method first.
    return qvBcgFrame::GetModuleState();
}

void qvVeskFrame::SetLayoutCallback(qvVeskGuiLayoutCallback callback)
{
    qvBcgFrame::SetLayoutCallback(callback);
}

void qvVeskFrame::AddPromptCallback(qvVeskGuiPromptCallback callback)
{
    qvBcgFrame::AddPromptCallback(callback);
}

void qvVeskFrame::RemovePromptCallback(qvVeskGuiPromptCallback callback)
{
    qvBcgFrame::RemovePromptCallback(callback);
}

void qvVeskFrame::AddCommandTarget(HWND window)
{
    qvBcgFrame::AddCommandTarget(ToWindow(window));
}

void qvVeskFrame::RemoveCommandTarget(HWND window)
{
    qvBcgFrame::RemoveCommandTarget(ToWindow(window));
}

// The set is searched by address alone, so a bar that has already been destroyed is turned away
// before it is cast or used.
void qvVeskFrame::AddBarToWindowMenu(qvVeskGuiBarWrapper* bar, unsigned command)
{
    // The window menu names each view it lists: a null one would have no name.
    if (bar != nullptr && m_created->count(bar) > 0)
        AddView(static_cast<qvVeskBarEx*>(bar), command);
}

void qvVeskFrame::RemoveBarFromWindowMenu(qvVeskGuiBarWrapper* bar)
{
    if (bar != nullptr)
        RemoveView(static_cast<qvVeskBarEx*>(bar));
}

void qvVeskFrame::SetImageLookup(qvVeskCommandImageLookup lookup)
{
    LoadCommandImages(lookup, "");
}

void qvVeskFrame::RecalcLayout()
{
    qvBcgFrame::RecalcLayout();
}

void qvVeskFrame::NumberMenuItems(wxMenu& menu, qvVeskGuiTextFunction text)
{
    int counter = 0;
    NumberItems(menu, text, counter);
}

// Prepares the menu now and shows it later from the event loop. The shared pointer in
// m_pActivePopupMenu marks which menu is current, and the delayed call acts only while its own
// menu still is.
void qvVeskFrame::ShowContextMenu(int menuResource, qvVeskGuiTextFunction text)
{
    // Taken now, because the pointer may have moved by the time the menu is shown.
    const wxPoint cursor = wxGetMousePosition();
    std::unique_ptr<wxMenu> menu = LoadMenuResource(menuResource);
    if (menu == nullptr)
        return;
    // Numbers the whole resource before a popup is taken out. The popup's first entry still gets
    // text(0), since a submenu goes on from its parent's number.
    if (text != nullptr)
        NumberMenuItems(*menu, text);
    // Either way the shared pointer becomes the popup's only owner. For a menu bar, what remains
    // of it is freed when this method returns.
    std::shared_ptr<wxMenu> popup(IsMenuBar(*menu) ? TakeFirstPopup(*menu) : menu.release());
    m_pActivePopupMenu = popup;
    // The kit's menus return at once and stay open; so does this one until
    // the loop shows it and the user is done with it.
    CallAfter(
        [this, popup, cursor]
        {
            // CloseContextMenu or a newer ShowContextMenu came in between, so this menu is dropped
            // unseen.
            if (m_pActivePopupMenu != popup)
                return;
            platform::kit::RunPopupMenu(this, *popup, wxPoint(cursor.x, cursor.y));
            // While the menu was open another may have become current; that one must keep its
            // mark.
            if (m_pActivePopupMenu == popup)
                m_pActivePopupMenu.reset();
        });
}

void qvVeskFrame::CloseContextMenu()
{
    // Drops only the frame's share. A menu that is still waiting will not be shown, and one that
    // is on screen lives on through the delayed call's copy.
    m_pActivePopupMenu.reset();
}

// True from the moment ShowContextMenu has prepared a menu, even before it appears.
bool qvVeskFrame::IsContextMenuOpen()
{
    return m_pActivePopupMenu != nullptr;
}

void qvVeskFrame::WriteRegistry(const char* name, int value)
{
    if (GetGuiController() != nullptr && name != nullptr)
        qvVeskGuiController::WriteRegistry(name, value);
}

// Without a controller or a name the default comes back, just as WriteRegistry then writes
// nothing.
int qvVeskFrame::ReadRegistry(const char* name, int defaultValue)
{
    if (GetGuiController() == nullptr || name == nullptr)
        return defaultValue;
    return qvVeskGuiController::ReadRegistry(name, defaultValue);
}

int qvVeskFrame::Execute(qvIProgressProcess* process, qvIProgressHandler* handler)
{
    qvVeskGuiController* controller = GetGuiController();
    // Without a controller the process is not run and the result is -1.
    return controller != nullptr ? controller->Execute(process, handler) : -1;
}

void qvVeskFrame::SetPendingGougeRows(bool pending)
{
    if (m_viewReport.object != nullptr)
        RequireVeskAnalysisWindows().SetPendingGougeRows(*m_viewReport.object, pending);
}

// Stores 0 under the bar's registry name when it is closed. Other windows and bars without such a
// name leave no entry, and the close is allowed in each case.
bool qvVeskFrame::OnCloseDockingBar(wxWindow* bar)
{
    const auto* barEx = dynamic_cast<const qvVeskBarEx*>(bar);
    if (barEx != nullptr && !barEx->GetRegistryName().empty())
        WriteRegistry(barEx->GetRegistryName().c_str(), 0);
    return true;
}
