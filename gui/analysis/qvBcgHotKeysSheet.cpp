/*
 * Runs the modal hot-key sheet and the list part of its pages. Create has the derived page build
 * its controls and name its list, then listens to the list's selection events. User clicks and
 * selections made in code both end in OnItemChanged, which keeps the selected row and the mark up
 * to date. A lost selection is repaired a little later, by a message the page posts to itself. The
 * sheet takes its run from the base sheet and replaces only the button texts and the driver.
 */
#include "gui/analysis/qvBcgHotKeysSheet.h"

#include "gui/core/qvVeskGuiResources.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/strconv.h>
#include <wx/textctrl.h>

namespace
{

const char* const kTextsSection = "hotkeysdlg";
const int kOkText = 7;
const int kCancelText = 8;

// Kept apart from the base sheet's driver, so that setting one does not steer the other kind of
// sheet.
qvBcgHotKeysSheet::Driver g_driver;

wxListCtrl* ToList(HWND list)
{
    return static_cast<wxListCtrl*>(platform::kit::ToWindow(list));
}

} // namespace

qvBcgHotKeysPage::qvBcgHotKeysPage() = default;

qvBcgHotKeysPage::~qvBcgHotKeysPage() = default;

HWND qvBcgHotKeysPage::Create(HWND book, qvBcgPropertySheet* sheet)
{
    // Cleared before the base call, because that call runs CreateControls, where the page names
    // its list with SetList; clearing afterwards would lose it. The selection mark is left alone
    // and so survives from one showing to the next.
    m_list = nullptr;
    m_selectedRow = -1;
    m_reselectPending = false;
    const HWND handle = qvBcgPropertyPage::Create(book, sheet);
    wxWindow* page = platform::kit::ToWindow(handle);
    // The base class has already bound the same event, but wx tries the handler bound last first.
    // Only the reselect message is taken here; Skip passes others, such as the defaults request,
    // on to the base handler.
    page->Bind(platform::kit::QV_EVT_KIT_MESSAGE,
               [this](platform::kit::qvKitMessageEvent& event)
               {
                   if (event.GetNumber() != platform::kit::kMsgUser)
                   {
                       event.Skip();
                       return;
                   }
                   OnReselect();
                   event.SetResult(1);
               });
    if (wxListCtrl* list = ToList(m_list))
    {
        list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event)
                   { OnItemChanged(static_cast<int>(event.GetIndex()), true); });
        list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& event)
                   { OnItemChanged(static_cast<int>(event.GetIndex()), false); });
    }
    return handle;
}

void qvBcgHotKeysPage::Destroyed()
{
    // The base call clears the page handle, so a deselect event that still arrives while the
    // window goes down posts nothing.
    qvBcgPropertyPage::Destroyed();
    m_list = nullptr;
    m_reselectPending = false;
}

void qvBcgHotKeysPage::OnRowSelected(int) {}

// In a move from row 2 to row 5 the deselect of 2 can come before the select of 5, so a deselect
// alone does not mean that the list is left empty. m_selectedRow keeps the old row until then. The
// pending flag limits the page to one message at a time and is set only when posting worked, so a
// later deselect can try again.
void qvBcgHotKeysPage::OnItemChanged(int row, bool selected)
{
    if (selected)
    {
        m_selectedRow = row;
        m_selectionMark = row;
        OnRowSelected(row);
        return;
    }
    // The list must not stay without a selection: look again once the
    // click that deselected has been handled.
    if (!m_reselectPending && GetPageHandle() != nullptr &&
        platform::kit::PostWindowMessage(GetPageHandle(), platform::kit::kMsgUser, 0, 0))
        m_reselectPending = true;
}

void qvBcgHotKeysPage::OnReselect()
{
    m_reselectPending = false;
    // Nothing is done when another row has taken the selection meanwhile. The old row is checked
    // against the present count, as the list may have been refilled: row 6 of a list now holding 4
    // rows is not selected again.
    if (m_list != nullptr && GetListSelection() < 0 && m_selectedRow >= 0 &&
        m_selectedRow < GetListRowCount())
        SelectRow(m_selectedRow);
}

int qvBcgHotKeysPage::GetListRowCount() const
{
    wxListCtrl* list = ToList(m_list);
    return list == nullptr ? 0 : list->GetItemCount();
}

std::string qvBcgHotKeysPage::GetListText(int row, int column) const
{
    wxListCtrl* list = ToList(m_list);
    if (list == nullptr || row < 0 || row >= list->GetItemCount())
        return std::string();
    return platform::kit::ToAnsi(list->GetItemText(row, column));
}

int qvBcgHotKeysPage::GetListSelection() const
{
    wxListCtrl* list = ToList(m_list);
    if (list == nullptr)
        return -1;
    return static_cast<int>(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

int qvBcgHotKeysPage::GetTopVisibleRow() const
{
    wxListCtrl* list = ToList(m_list);
    return list == nullptr ? -1 : static_cast<int>(list->GetTopItem());
}

void qvBcgHotKeysPage::ClickRow(int row)
{
    SelectRow(row);
}

void qvBcgHotKeysPage::ClickEmptySpace()
{
    wxListCtrl* list = ToList(m_list);
    if (list == nullptr)
        return;
    const int selected = GetListSelection();
    if (selected < 0)
        return;
    list->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
    // Not every list tells of a change made in code; the user's click would.
    if (m_selectedRow == selected && !m_reselectPending)
        OnItemChanged(selected, false);
}

void qvBcgHotKeysPage::InitListColumns(const std::string& first, const std::string& second)
{
    wxListCtrl* list = ToList(m_list);
    if (list == nullptr)
        return;
    list->DeleteAllColumns();
    list->InsertColumn(0, platform::kit::FromAnsi(first));
    list->InsertColumn(1, platform::kit::FromAnsi(second));
    // Uses the page's current width, so the page must be laid out before; 401 pixels give a first
    // column of 200.
    list->SetColumnWidth(0, GetPageWindow()->GetClientSize().GetWidth() / 2);
    list->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
}

void qvBcgHotKeysPage::ClearList()
{
    if (wxListCtrl* list = ToList(m_list))
        list->DeleteAllItems();
}

void qvBcgHotKeysPage::AppendListRow(const std::string& first, const std::string& second)
{
    wxListCtrl* list = ToList(m_list);
    if (list == nullptr)
        return;
    const long row = list->InsertItem(list->GetItemCount(), platform::kit::FromAnsi(first));
    list->SetItem(row, 1, platform::kit::FromAnsi(second));
}

// The mark moves before the checks, so it takes the given row even when the list has no such row.
// If the list reports the change by itself, m_selectedRow already equals the row at the end, and
// OnRowSelected is not run a second time.
void qvBcgHotKeysPage::SelectRow(int row)
{
    m_selectionMark = row;
    wxListCtrl* list = ToList(m_list);
    if (list == nullptr || row < 0 || row >= list->GetItemCount())
        return;
    const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    list->SetItemState(row, state, state);
    list->EnsureVisible(row);
    // Not every list tells of a selection made in code; the user's click would.
    if (m_selectedRow != row || GetListSelection() != row)
        OnItemChanged(row, true);
}

qvBcgHotKeysSheet::Driver qvBcgHotKeysSheet::SetDriver(Driver driver)
{
    // After the swap the parameter holds the former driver, which the caller can keep and put back
    // later.
    std::swap(g_driver, driver);
    return driver;
}

qvBcgHotKeysSheet::qvBcgHotKeysSheet(const std::string& title, HWND parent, int firstPage)
    : qvBcgPropertySheet(title, parent, firstPage, false)
{
}

std::function<void()> qvBcgHotKeysSheet::MakeDriver()
{
    if (!g_driver)
        return std::function<void()>();
    Driver driver = g_driver;
    return [this, driver] { driver(*this); };
}

// The base version is not called, so this sheet gets no defaults button. The layout follows the
// texts because they change the widths the buttons need.
bool qvBcgHotKeysSheet::OnInitDialog()
{
    wxWindow* dialog = platform::kit::ToWindow(GetWindowHandle());
    if (wxWindow* ok = dialog->FindWindow(wxID_OK))
        ok->SetLabel(platform::kit::FromAnsi(GetResourceTextOrLabel(kOkText, kTextsSection)));
    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL))
        cancel->SetLabel(
            platform::kit::FromAnsi(GetResourceTextOrLabel(kCancelText, kTextsSection)));
    dialog->Layout();
    return true;
}
