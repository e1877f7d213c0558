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

qvBcgHotKeysSheet::Driver g_driver;

// Interface texts come in the ANSI code page.
wxString ToWx(const std::string& text)
{
    return platform::kit::FromAnsi(text);
}

std::string FromWx(const wxString& text)
{
    return platform::kit::ToAnsi(text);
}

wxListCtrl* ToList(HWND list)
{
    return static_cast<wxListCtrl*>(platform::kit::ToWindow(list));
}

int WxButtonId(int id)
{
    return id == qvBcgHotKeysSheet::kIdOk ? wxID_OK : wxID_CANCEL;
}

} // namespace

qvBcgHotKeysPage::qvBcgHotKeysPage() = default;

qvBcgHotKeysPage::~qvBcgHotKeysPage() = default;

HWND qvBcgHotKeysPage::Create(HWND book)
{
    auto* page = new wxPanel(platform::kit::ToWindow(book));
    m_page = platform::kit::ToHandle(page);
    m_list = nullptr;
    m_selectedRow = -1;
    m_reselectPending = false;
    CreateControls(m_page);
    page->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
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
    return m_page;
}

void qvBcgHotKeysPage::Destroyed()
{
    m_page = nullptr;
    m_list = nullptr;
    m_reselectPending = false;
}

void qvBcgHotKeysPage::OnRowSelected(int) {}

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
    if (!m_reselectPending && m_page != nullptr &&
        platform::kit::PostWindowMessage(m_page, platform::kit::kMsgUser, 0, 0))
        m_reselectPending = true;
}

void qvBcgHotKeysPage::OnReselect()
{
    m_reselectPending = false;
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
    return FromWx(list->GetItemText(row, column));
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

void qvBcgHotKeysPage::PressButton(int id)
{
    wxWindow* page = platform::kit::ToWindow(m_page);
    wxWindow* button = page == nullptr ? nullptr : page->FindWindow(id);
    if (button == nullptr || !button->IsEnabled())
        return;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

HWND qvBcgHotKeysPage::GetControlHandle(int id) const
{
    wxWindow* page = platform::kit::ToWindow(m_page);
    return page == nullptr ? nullptr : platform::kit::ToHandle(page->FindWindow(id));
}

std::string qvBcgHotKeysPage::GetControlText(int id) const
{
    wxWindow* control = platform::kit::ToWindow(GetControlHandle(id));
    if (control == nullptr)
        return std::string();
    if (auto* field = dynamic_cast<wxTextCtrl*>(control))
        return FromWx(field->GetValue());
    return FromWx(control->GetLabel());
}

bool qvBcgHotKeysPage::IsControlEnabled(int id) const
{
    wxWindow* control = platform::kit::ToWindow(GetControlHandle(id));
    return control != nullptr && control->IsEnabled();
}

void qvBcgHotKeysPage::SetControlText(int id, const std::string& text)
{
    if (wxWindow* control = platform::kit::ToWindow(GetControlHandle(id)))
        control->SetLabel(ToWx(text));
}

void qvBcgHotKeysPage::InitListColumns(const std::string& first, const std::string& second)
{
    wxListCtrl* list = ToList(m_list);
    if (list == nullptr)
        return;
    list->DeleteAllColumns();
    list->InsertColumn(0, ToWx(first));
    list->InsertColumn(1, ToWx(second));
    list->SetColumnWidth(0, platform::kit::ToWindow(m_page)->GetClientSize().GetWidth() / 2);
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
    const long row = list->InsertItem(list->GetItemCount(), ToWx(first));
    list->SetItem(row, 1, ToWx(second));
}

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
    std::swap(g_driver, driver);
    return driver;
}

qvBcgHotKeysSheet::qvBcgHotKeysSheet(const std::string& title, HWND parent, int firstPage)
    : m_title(title), m_parent(parent), m_firstPage(firstPage)
{
}

qvBcgHotKeysSheet::~qvBcgHotKeysSheet() = default;

void qvBcgHotKeysSheet::EnableVisualManagerStyle(bool enable, bool)
{
    m_visualManagerStyle = enable;
}

void qvBcgHotKeysSheet::AddPage(qvBcgHotKeysPage* page)
{
    m_pages.push_back(page);
}

int qvBcgHotKeysSheet::GetActivePage() const
{
    auto* dialog = static_cast<wxPropertySheetDialog*>(platform::kit::ToWindow(m_window));
    return dialog == nullptr ? -1 : dialog->GetBookCtrl()->GetSelection();
}

std::string qvBcgHotKeysSheet::GetButtonText(int id) const
{
    wxWindow* dialog = platform::kit::ToWindow(m_window);
    wxWindow* button = dialog == nullptr ? nullptr : dialog->FindWindow(WxButtonId(id));
    return button == nullptr ? std::string() : FromWx(button->GetLabel());
}

void qvBcgHotKeysSheet::PressButton(int id)
{
    wxWindow* dialog = platform::kit::ToWindow(m_window);
    wxWindow* button = dialog == nullptr ? nullptr : dialog->FindWindow(WxButtonId(id));
    if (button == nullptr)
        return;
    wxCommandEvent event(wxEVT_BUTTON, WxButtonId(id));
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void qvBcgHotKeysSheet::OnInitDialog()
{
    wxWindow* dialog = platform::kit::ToWindow(m_window);
    if (wxWindow* ok = dialog->FindWindow(wxID_OK))
        ok->SetLabel(ToWx(GetResourceTextOrLabel(kOkText, kTextsSection)));
    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL))
        cancel->SetLabel(ToWx(GetResourceTextOrLabel(kCancelText, kTextsSection)));
}

int qvBcgHotKeysSheet::DoModal()
{
    if (wxTheApp == nullptr)
        return kIdCancel;
    wxPropertySheetDialog dialog(platform::kit::ToWindow(m_parent), wxID_ANY, ToWx(m_title));
    dialog.CreateButtons(wxOK | wxCANCEL);
    m_window = platform::kit::ToHandle(&dialog);
    wxBookCtrlBase* book = dialog.GetBookCtrl();
    for (qvBcgHotKeysPage* page : m_pages)
        book->AddPage(platform::kit::ToWindow(page->Create(platform::kit::ToHandle(book))),
                      ToWx(page->GetTitle()));
    // Laid out first: the pages size their columns by their width.
    dialog.LayoutDialog();
    OnInitDialog();
    for (qvBcgHotKeysPage* page : m_pages)
    {
        page->OnInitDialog();
        platform::kit::ToWindow(page->GetPageHandle())->InvalidateBestSize();
    }
    // The texts changed the controls' sizes: the sheet and every page are
    // laid out again, hidden pages too.
    dialog.LayoutDialog();
    for (qvBcgHotKeysPage* page : m_pages)
        platform::kit::ToWindow(page->GetPageHandle())->Layout();
    if (m_firstPage >= 0 && static_cast<size_t>(m_firstPage) < m_pages.size())
        book->SetSelection(static_cast<size_t>(m_firstPage));

    if (g_driver)
    {
        Driver driver = g_driver;
        dialog.CallAfter(
            [this, driver, &dialog]
            {
                driver(*this);
                if (dialog.IsModal())
                    dialog.EndModal(wxID_CANCEL);
            });
    }
    const int answer = dialog.ShowModal();
    for (qvBcgHotKeysPage* page : m_pages)
        page->Destroyed();
    m_window = nullptr;
    return answer == wxID_OK ? kIdOk : kIdCancel;
}
