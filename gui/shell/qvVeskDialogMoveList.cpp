/*
 * Builds the move-list panel, a list with a vertical slider beside it, and the plain window that
 * hosts this panel in a splitter. UpdateContent pulls the state from the controller: it compares
 * the current operation with a held copy, renews columns and slider range when they differ, then
 * moves the slider and refreshes the rows. In the other direction, scroll events go to the slider
 * object, and the settings command writes a new precision to the controller. Create must succeed
 * before the content methods are used, since they go straight to the list and the slider.
 */
#include "gui/shell/qvVeskDialogMoveList.h"

#include <algorithm>
#include <chrono>

#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/shell/qvIVeskAnalysisWindows.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskMenuResources.h"
#include "gui/shell/qvVeskMoveList.h"
#include "gui/shell/qvVeskSliderMoveList.h"
#include "platform/kit/qvKitText.h"

#include <wx/menu.h>
#include <wx/statbox.h>

namespace
{

// The move-list type at which OnSize shrinks the panel to nothing.
const int kCollapsedType = 2;
// The template's layout in pixels: the list's place on the left, the slider
// along the right edge.
const wxSize kTemplateSize(220, 160);
const int kMargin = 2;
// With a client area of 220 by 160 the list's box is 220 - 22 - 3 * 2 = 192 wide and 156 high, and
// the slider stands at x = 196.
const int kSliderWidth = 22;
// A menu opened by keyboard stands this far into the client area.
const int kKeyboardMenuOffset = 5;
const int kMenuTitleText = 3;
const char* const kTextSection = "VeskMoveList";

// One refresh tick for every move-list dialog.
std::chrono::steady_clock::time_point& LastPlayRefresh()
{
    static std::chrono::steady_clock::time_point last;
    return last;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(qvVeskDialogMoveList, wxPanel);

qvVeskDialogMoveList::qvVeskDialogMoveList() = default;

qvVeskDialogMoveList::qvVeskDialogMoveList(wxWindow* parent)
{
    Create(parent);
}

qvVeskDialogMoveList::~qvVeskDialogMoveList() = default;

bool qvVeskDialogMoveList::Create(wxWindow* parent)
{
    if (!wxPanel::Create(parent, kTemplateId, wxDefaultPosition, kTemplateSize))
        return false;
    const wxSize client = GetClientSize();
    // The box only marks the list's place. It must exist before AttachToDialog, which is given its
    // id.
    new wxStaticBox(this, kPlaceholderId, "", wxPoint(kMargin, kMargin),
                    wxSize(client.x - kSliderWidth - 3 * kMargin, client.y - 2 * kMargin));
    m_slider = new qvVeskSliderMoveList();
    if (!m_slider->Create(this, kSliderId, wxPoint(client.x - kSliderWidth - kMargin, kMargin),
                          wxSize(kSliderWidth, client.y - 2 * kMargin),
                          qvVeskSliderMoveList::TBS_VERT | qvVeskSliderMoveList::TBS_NOTICKS))
        return false;
    // The range stays empty until UpdateContent meets an operation and calls SetMaximum.
    m_slider->SetRange(0, 0);
    m_slider->SetPosition64(0);
    m_slider->SetPageSize64(0);

    m_list = new qvVeskMoveList();
    if (!m_list->AttachToDialog(this, kPlaceholderId))
        return false;
    // The list grows both ways, while the slider keeps its width, follows the right edge and grows
    // in height only.
    AddControlById(kPlaceholderId, kWidthHeight);
    AddControlById(kSliderId, kMoveXHeight);
    Attach(this);
    m_list->SetupFonts();
    Attach(this);
    Bind(wxEVT_SIZE, &qvVeskDialogMoveList::OnSize, this);
    // Each trackbar code has an event type of its own, so the handler is bound once per code. The
    // loop relies on the codes from TB_LINEUP to TB_ENDTRACK being consecutive.
    for (int code = qvVeskSliderMoveList::TB_LINEUP; code <= qvVeskSliderMoveList::TB_ENDTRACK;
         ++code)
        Bind(wxEventTypeTag<wxScrollEvent>(qvVeskSliderMoveList::GetEventType(code)),
             &qvVeskDialogMoveList::OnScroll, this);
    Bind(wxEVT_CONTEXT_MENU, &qvVeskDialogMoveList::OnContextMenu, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnSettings(); },
        GetItemIdOfCommand(kCommandSettings));
    // The item is enabled even without a controller; OnSettings makes that test itself.
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); },
        GetItemIdOfCommand(kCommandSettings));
    return true;
}

void qvVeskDialogMoveList::SetGuiController(qvVeskGuiController* controller)
{
    // The slider exists only after Create, and Create does not pass the controller on, so set the
    // controller after it.
    qvVeskGuiControl::SetGuiController(controller);
    if (m_slider != nullptr)
        m_slider->SetGuiController(controller);
}

void qvVeskDialogMoveList::OnScroll(wxScrollEvent& event)
{
    // Scroll events from other controls travel on to the parents instead of being taken for a move
    // change.
    if (m_slider == nullptr || event.GetEventObject() != m_slider)
    {
        event.Skip();
        return;
    }
    m_slider->OnSliderScroll(qvVeskSliderMoveList::GetTrackbarCode(event.GetEventType()),
                             event.GetPosition());
}

std::unique_ptr<wxMenu> qvVeskDialogMoveList::MakeContextMenu() const
{
    std::unique_ptr<wxMenu> menu = LoadMenuResource(kContextMenuId);
    // An empty menu has no first item to rename, so it goes back as it is.
    if (menu == nullptr || menu->GetMenuItemCount() == 0)
        return menu;
    try
    {
        menu->FindItemByPosition(0)->SetItemLabel(
            platform::kit::FromAnsi(GetGuiResourceDll().GetMsg(kMenuTitleText, kTextSection)));
    }
    catch (...)
    {
        // The resource's own text stays.
    }
    return menu;
}

wxPoint qvVeskDialogMoveList::GetContextMenuPoint(const wxPoint& screenPoint) const
{
    if (screenPoint != wxDefaultPosition)
        return screenPoint;
    return ClientToScreen(wxPoint(kKeyboardMenuOffset, kKeyboardMenuOffset));
}

void qvVeskDialogMoveList::OnContextMenu(wxContextMenuEvent& event)
{
    std::unique_ptr<wxMenu> menu = MakeContextMenu();
    if (menu == nullptr)
        return;
    // PopupMenu wants client coordinates, hence the way back from screen ones. It returns only
    // when the menu is closed, so the local owner outlives the menu.
    PopupMenu(menu.get(), ScreenToClient(GetContextMenuPoint(event.GetPosition())));
}

void qvVeskDialogMoveList::OnSettings()
{
    if (m_guiController == nullptr)
        return;
    // A negative precision becomes 0 first; cast directly, -1 would turn into a huge unsigned
    // number.
    unsigned precision = static_cast<unsigned>(std::max(0, m_guiController->GetPrecision()));
    if (RequireVeskAnalysisWindows().AskMoveListPrecision(this, precision))
        m_guiController->SetPrecision(static_cast<int>(precision), true);
}

void qvVeskDialogMoveList::OnSize(wxSizeEvent&)
{
    if (qvVeskGuiFlags::GetMoveListType() == kCollapsedType)
    {
        // SetSize raises a size event again; the test ends that recursion once the panel is 0 by
        // 0.
        if (GetSize() != wxSize(0, 0))
            SetSize(0, 0);
        return;
    }
    const wxSize client = GetClientSize();
    Resize(client.x, client.y);
}

void qvVeskDialogMoveList::SetHeldOperation(
    const opCollection::qvVeskanOperationIterator& operation)
{
    // The panel holds its own copy, so UpdateContent compares with the operation last shown,
    // whatever the caller does with its iterator.
    m_heldOperation = misc::qvAutoPointer<opCollection::qvVeskanOperationIterator>(
        new opCollection::qvVeskanOperationIterator(operation));
}

void qvVeskDialogMoveList::ClearHeldOperation()
{
    m_heldOperation = misc::qvAutoPointer<opCollection::qvVeskanOperationIterator>();
}

void qvVeskDialogMoveList::UpdateContent()
{
    // Tested before the controller, so the list is cleared even when no controller is set.
    if (m_heldOperation.IsNull())
    {
        m_list->Clear();
        return;
    }
    qvVeskGuiController* controller = m_guiController;
    if (controller == nullptr || controller->IsMoveListEmpty() ||
        !controller->GetUIUpdateData().IsMoveListEnabled())
        return;
    const opCollection::qvVeskanOperationIterator current = controller->GetCurrentOperation();
    if (current == controller->GetOperationsEnd())
        return;
    // Columns and range are costly to renew and depend only on the operation, so moves within the
    // same one skip this block.
    if (current != *m_heldOperation)
    {
        m_list->SetColumns(current.GetAxisOrder());
        SetHeldOperation(current);
        const unsigned moves = current.GetNumberOfMoves();
        // The slider counts moves from 0: 12 moves give the range 0..11. An operation without
        // moves gets 0 rather than -1.
        SetMaximum(moves > 0 ? static_cast<int>(moves) - 1 : 0);
    }
    if (m_heldOperation->GetNumberOfMoves() == 0)
        return;
    double completion = 0.0;
    const opCollection::qvVeskanComplexMoveIterator move = controller->GetCurrentMove(completion);
    // By the move's place in its operation: block numbers need not follow
    // one another.
    if (move != current.GetMovesEnd())
        SetSliderPosition(static_cast<int>(move.GetMoveIndex()));
    // Only the rows are throttled during playback. The slider was set above and follows each call;
    // when playback stands still, the rows are refreshed without delay.
    if (controller->GetPlayStatus())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - LastPlayRefresh() < std::chrono::milliseconds(kPlayRefreshMs))
            return;
        LastPlayRefresh() = now;
    }
    m_list->Update(controller->GetUIUpdateData());
}

void qvVeskDialogMoveList::RefreshRows()
{
    if (m_guiController != nullptr)
        m_list->Update(m_guiController->GetUIUpdateData());
    // The widths are reset after the rows are refilled, so that they fit the new texts.
    m_list->ResetColumnWidths();
    m_list->Refresh();
    // Qualified, because the list has an Update of its own that takes the controller's data; this
    // one paints at once.
    m_list->wxWindow::Update();
}

void qvVeskDialogMoveList::SetSliderPosition(int position)
{
    m_slider->SetSliderPosition(position);
}

void qvVeskDialogMoveList::SetMaximum(int maximum)
{
    m_slider->SetMaximum(maximum);
}

wxIMPLEMENT_DYNAMIC_CLASS(qvVeskViewMoveList, wxWindow);

qvVeskViewMoveList::qvVeskViewMoveList() = default;

qvVeskViewMoveList::qvVeskViewMoveList(wxWindow* parent, int id)
{
    Create(parent, id);
}

qvVeskViewMoveList::~qvVeskViewMoveList() = default;

bool qvVeskViewMoveList::Create(wxWindow* parent, int id)
{
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                          wxCLIP_SIBLINGS | wxCLIP_CHILDREN))
        return false;
    m_dialog = new qvVeskDialogMoveList();
    if (!m_dialog->Create(this))
        return false;
    Bind(wxEVT_SIZE, &qvVeskViewMoveList::OnSize, this);
    return true;
}

void qvVeskViewMoveList::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The panel fills the whole view, and its own OnSize then lays out the list and the slider.
    if (m_dialog != nullptr)
        m_dialog->SetSize(GetClientSize());
}
