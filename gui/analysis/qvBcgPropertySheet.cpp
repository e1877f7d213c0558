/*
 * Shows a set of pages in a modal wx property sheet and moves each page's values in and out at the
 * right moments. DoModal builds the dialog, creates and initialises the pages, activates the first
 * one and waits. Page changes, OK and Apply ask the active page through OnKillActive, which by
 * default runs its data exchange and may refuse. Windows and handles last for that one run, so
 * outside it the accessors give empty or neutral answers. A driver can work the controls in place
 * of the user, through the same handlers.
 */
#include "gui/analysis/qvBcgPropertySheet.h"

#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiResources.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace
{

// Numbers of the button texts within kSettingsTextsSection.
const int kApplyText = 56;
const int kDefaultsText = 58;
const int kCancelText = 63;

qvBcgPropertySheet::Driver g_driver;

// The sheet's own button numbers differ from those of wx. An id without a counterpart passes
// unchanged, which is how kIdDefaults finds the button created under that very id.
int WxButtonId(int id)
{
    switch (id)
    {
    case qvBcgPropertySheet::kIdOk:
        return wxID_OK;
    case qvBcgPropertySheet::kIdCancel:
        return wxID_CANCEL;
    case qvBcgPropertySheet::kIdApply:
        return wxID_APPLY;
    default:
        return id;
    }
}

// Setting a control's value in code sends no event in wx, so the click's event is built here. It
// is processed at once: being a command event, it climbs from the control to the page's window,
// where Create has bound OnCommand, and the handler has run when this returns.
void SendClick(wxWindow* control)
{
    wxEventType type = wxEVT_BUTTON;
    if (dynamic_cast<wxCheckBox*>(control) != nullptr)
        type = wxEVT_CHECKBOX;
    else if (dynamic_cast<wxRadioButton*>(control) != nullptr)
        type = wxEVT_RADIOBUTTON;
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (auto* check = dynamic_cast<wxCheckBox*>(control))
        event.SetInt(check->GetValue() ? 1 : 0);
    control->GetEventHandler()->ProcessEvent(event);
}

} // namespace

qvBcgPropertyPage::qvBcgPropertyPage(const std::string& title) : m_title(title) {}

qvBcgPropertyPage::~qvBcgPropertyPage() = default;

HWND qvBcgPropertyPage::Create(HWND book, qvBcgPropertySheet* sheet)
{
    auto* page = new wxPanel(platform::kit::ToWindow(book));
    m_page = platform::kit::ToHandle(page);
    m_sheet = sheet;
    // A page shown again starts unmodified, whatever its state was when the sheet last closed. The
    // handle and the sheet are set before CreateControls, so that the derived page can already use
    // them there.
    m_modified = false;
    CreateControls(m_page);
    // What a page's handlers throw is reported here: nothing may pass back
    // into the toolkit's loop.
    auto command = [this](wxCommandEvent& event)
    { RunReported([&] { OnCommand(event.GetId()); }); };
    page->Bind(wxEVT_BUTTON, command);
    page->Bind(wxEVT_CHECKBOX, command);
    page->Bind(wxEVT_RADIOBUTTON, command);
    page->Bind(platform::kit::QV_EVT_KIT_MESSAGE,
               [this](platform::kit::qvKitMessageEvent& event)
               {
                   // Other numbers are skipped so that further handlers of this event can have
                   // them. If LoadDefaults throws, no result is set.
                   if (event.GetNumber() != platform::kit::kMsgPageDefaults)
                   {
                       event.Skip();
                       return;
                   }
                   RunReported([&] { event.SetResult(LoadDefaults()); });
               });
    return m_page;
}

// Called while the dialog still exists but is about to go. With the sheet pointer cleared, a later
// SetModified only changes the flag.
void qvBcgPropertyPage::Destroyed()
{
    m_page = nullptr;
    m_sheet = nullptr;
}

bool qvBcgPropertyPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool qvBcgPropertyPage::OnSetActive()
{
    return true;
}

// The result of the data exchange decides: a value refused there keeps the page active, and stops
// OK and Apply as well.
bool qvBcgPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

// The values were stored before this, when the page was left or when ApplyPages asked the active
// page, so only the modified flag remains to be cleared.
void qvBcgPropertyPage::OnOK()
{
    SetModified(false);
}

bool qvBcgPropertyPage::DoDataExchange(bool)
{
    return true;
}

void qvBcgPropertyPage::SetModified(bool modified)
{
    m_modified = modified;
    // There is no sheet before Create and after Destroyed; the flag is then kept without touching
    // a button.
    if (m_sheet != nullptr)
        m_sheet->UpdateApplyButton();
}

wxWindow* qvBcgPropertyPage::GetPageWindow() const
{
    return platform::kit::ToWindow(m_page);
}

wxWindow* qvBcgPropertyPage::GetControl(int id) const
{
    wxWindow* page = GetPageWindow();
    return page == nullptr ? nullptr : page->FindWindow(id);
}

HWND qvBcgPropertyPage::GetControlHandle(int id) const
{
    return platform::kit::ToHandle(GetControl(id));
}

void qvBcgPropertyPage::PressButton(int id)
{
    wxWindow* control = GetControl(id);
    if (control == nullptr || !control->IsEnabled())
        return;
    // The value changes before the event goes out, as with a real click, so the handler reads the
    // new state. An unchecked box becomes checked and its event carries 1; a radio button is only
    // ever switched on.
    if (auto* check = dynamic_cast<wxCheckBox*>(control))
        check->SetValue(!check->GetValue());
    else if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        radio->SetValue(true);
    SendClick(control);
}

void qvBcgPropertyPage::TypeText(int id, const std::string& text)
{
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetControl(id)))
        edit->SetValue(platform::kit::FromAnsi(text));
}

void qvBcgPropertyPage::SelectListText(int id, const std::string& text)
{
    // The search respects case. When no item matches, FindString gives wxNOT_FOUND, and setting
    // that clears the selection.
    if (auto* list = dynamic_cast<wxChoice*>(GetControl(id)))
        list->SetSelection(list->FindString(platform::kit::FromAnsi(text), true));
}

void qvBcgPropertyPage::MoveSlider(int id, int position)
{
    if (auto* slider = dynamic_cast<wxSlider*>(GetControl(id)))
        slider->SetValue(position);
}

// For a text field the text is its content; for other controls it is the label.
std::string qvBcgPropertyPage::GetControlText(int id) const
{
    wxWindow* control = GetControl(id);
    if (control == nullptr)
        return std::string();
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control))
        return platform::kit::ToAnsi(edit->GetValue());
    return platform::kit::ToAnsi(control->GetLabel());
}

std::string qvBcgPropertyPage::GetListText(int id) const
{
    auto* list = dynamic_cast<wxChoice*>(GetControl(id));
    return list == nullptr ? std::string() : platform::kit::ToAnsi(list->GetStringSelection());
}

std::vector<std::string> qvBcgPropertyPage::GetListItems(int id) const
{
    std::vector<std::string> items;
    if (auto* list = dynamic_cast<wxChoice*>(GetControl(id)))
        for (unsigned i = 0; i < list->GetCount(); ++i)
            items.push_back(platform::kit::ToAnsi(list->GetString(i)));
    return items;
}

int qvBcgPropertyPage::GetSliderPosition(int id) const
{
    auto* slider = dynamic_cast<wxSlider*>(GetControl(id));
    return slider == nullptr ? -1 : slider->GetValue();
}

bool qvBcgPropertyPage::IsChecked(int id) const
{
    wxWindow* control = GetControl(id);
    if (auto* check = dynamic_cast<wxCheckBox*>(control))
        return check->GetValue();
    if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        return radio->GetValue();
    return false;
}

bool qvBcgPropertyPage::IsControlEnabled(int id) const
{
    wxWindow* control = GetControl(id);
    // Asks for the control's own state, regardless of whether a parent window is disabled.
    // PressButton is stricter and uses IsEnabled, which counts the parents too.
    return control != nullptr && control->IsThisEnabled();
}

void qvBcgPropertyPage::SetControlText(int id, const std::string& text)
{
    if (wxWindow* control = GetControl(id))
        control->SetLabel(platform::kit::FromAnsi(text));
}

// For filling a text field from the page's own code: no text event is sent, so the change does not
// look like the user's typing.
void qvBcgPropertyPage::SetControlValue(int id, const std::string& text)
{
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetControl(id)))
        edit->ChangeValue(platform::kit::FromAnsi(text));
}

std::string qvBcgPropertyPage::GetControlValue(int id) const
{
    auto* edit = dynamic_cast<wxTextCtrl*>(GetControl(id));
    return edit == nullptr ? std::string() : platform::kit::ToAnsi(edit->GetValue());
}

// Sends no event, so filling the page does not run OnCommand; PressButton is the way that does.
void qvBcgPropertyPage::SetCheck(int id, bool checked)
{
    wxWindow* control = GetControl(id);
    if (auto* check = dynamic_cast<wxCheckBox*>(control))
        check->SetValue(checked);
    else if (auto* radio = dynamic_cast<wxRadioButton*>(control))
        radio->SetValue(checked);
}

void qvBcgPropertyPage::EnableControl(int id, bool enable)
{
    if (wxWindow* control = GetControl(id))
        control->Enable(enable);
}

void qvBcgPropertyPage::Invalidate()
{
    if (wxWindow* page = GetPageWindow())
        page->Refresh();
}

qvBcgPropertySheet::Driver qvBcgPropertySheet::SetDriver(Driver driver)
{
    // The swap leaves the former driver in the parameter, so a caller can restore it afterwards.
    std::swap(g_driver, driver);
    return driver;
}

// The kit's look for the sheet and its pages, client area only; wx draws
// them natively either way.
qvBcgPropertySheet::qvBcgPropertySheet(const std::string& title, HWND parent, int firstPage)
    : m_title(title), m_parent(parent), m_firstPage(firstPage), m_visualManagerStyle(true)
{
}

qvBcgPropertySheet::qvBcgPropertySheet(const std::string& title, HWND parent, int firstPage,
                                       bool withApply)
    : m_title(title), m_parent(parent), m_firstPage(firstPage), m_withApply(withApply)
{
}

void qvBcgPropertySheet::EnableVisualManagerStyle(bool enable, bool)
{
    m_visualManagerStyle = enable;
}

std::function<void()> qvBcgPropertySheet::MakeDriver()
{
    if (!g_driver)
        return std::function<void()>();
    // The sheet works with a copy, so a driver that calls SetDriver while it runs does not replace
    // itself under its own feet.
    Driver driver = g_driver;
    return [this, driver] { driver(*this); };
}

qvBcgPropertySheet::~qvBcgPropertySheet() = default;

// The pages must outlive the sheet's run, as only pointers are kept. Add them before DoModal: it
// sizes m_shown to the page count, and PageActivated indexes it without a check.
void qvBcgPropertySheet::AddPage(qvBcgPropertyPage* page)
{
    m_pages.push_back(page);
}

// Gives null while the sheet is not shown, and also for Apply in a sheet made without it; callers
// rely on that to skip the button.
wxWindow* qvBcgPropertySheet::FindButton(int id) const
{
    wxWindow* dialog = platform::kit::ToWindow(m_window);
    return dialog == nullptr ? nullptr : dialog->FindWindow(WxButtonId(id));
}

int qvBcgPropertySheet::GetActivePage() const
{
    // The unchecked cast holds because DoModal is the one place that sets m_window, to a
    // wxPropertySheetDialog.
    auto* dialog = static_cast<wxPropertySheetDialog*>(platform::kit::ToWindow(m_window));
    return dialog == nullptr ? -1 : dialog->GetBookCtrl()->GetSelection();
}

bool qvBcgPropertySheet::IsShown() const
{
    auto* dialog = static_cast<wxDialog*>(platform::kit::ToWindow(m_window));
    // IsModal turns false as soon as EndModal is called, so a driver that has pressed OK sees the
    // sheet as ended.
    return dialog != nullptr && dialog->IsModal();
}

bool qvBcgPropertySheet::SetActivePage(int index)
{
    auto* dialog = static_cast<wxPropertySheetDialog*>(platform::kit::ToWindow(m_window));
    if (dialog == nullptr || index < 0 || static_cast<size_t>(index) >= m_pages.size())
        return false;
    const int active = GetActivePage();
    if (active == index)
        return true;
    // Not every book honours a veto of a change made in code: the page is
    // asked first, and the change then made without events.
    if (active >= 0 && !m_pages[static_cast<size_t>(active)]->OnKillActive())
        return false;
    dialog->GetBookCtrl()->ChangeSelection(static_cast<size_t>(index));
    // ChangeSelection sends no page events, so the handler bound in DoModal does not run and the
    // activation is done by hand.
    PageActivated(index);
    return true;
}

void qvBcgPropertySheet::PageActivated(int index)
{
    // Marked before OnSetActive, and never unmarked during the run: ApplyPages uses it to leave
    // out pages the user has not seen.
    m_shown[static_cast<size_t>(index)] = true;
    m_pages[static_cast<size_t>(index)]->OnSetActive();
}

std::string qvBcgPropertySheet::GetButtonText(int id) const
{
    wxWindow* button = FindButton(id);
    return button == nullptr ? std::string() : platform::kit::ToAnsi(button->GetLabel());
}

bool qvBcgPropertySheet::IsButtonEnabled(int id) const
{
    wxWindow* button = FindButton(id);
    return button != nullptr && button->IsEnabled();
}

wxRect qvBcgPropertySheet::GetButtonRect(int id) const
{
    wxWindow* button = FindButton(id);
    return button == nullptr ? wxRect() : button->GetRect();
}

wxRect qvBcgPropertySheet::GetTabControlRect() const
{
    auto* dialog = static_cast<wxPropertySheetDialog*>(platform::kit::ToWindow(m_window));
    return dialog == nullptr ? wxRect() : dialog->GetBookCtrl()->GetRect();
}

void qvBcgPropertySheet::PressButton(int id)
{
    wxWindow* button = FindButton(id);
    if (button == nullptr || !button->IsEnabled())
        return;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void qvBcgPropertySheet::UpdateApplyButton()
{
    bool modified = false;
    for (const qvBcgPropertyPage* page : m_pages)
        modified = modified || page->IsModified();
    if (wxWindow* apply = FindButton(kIdApply))
        apply->Enable(modified);
}

// Only the active page is asked, because the others were asked when they were left. With three
// pages of which 0 and then 1 were shown, page 1 is asked first, then pages 0 and 1 get OnOK and
// page 2 gets nothing. A refusal stops before any OnOK.
bool qvBcgPropertySheet::ApplyPages()
{
    const int active = GetActivePage();
    if (active >= 0 && !m_pages[static_cast<size_t>(active)]->OnKillActive())
        return false;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_shown[i])
            m_pages[i]->OnOK();
    return true;
}

void qvBcgPropertySheet::OnDefaults()
{
    const int active = GetActivePage();
    // Sent as a message rather than called directly, so it passes through the handler bound in
    // Create, which reports what LoadDefaults throws.
    if (active >= 0)
        platform::kit::SendWindowMessage(m_pages[static_cast<size_t>(active)]->GetPageHandle(),
                                         platform::kit::kMsgPageDefaults, 0, 0);
}

bool qvBcgPropertySheet::OnInitDialog()
{
    if (wxWindow* apply = FindButton(kIdApply))
        apply->SetLabel(
            platform::kit::FromAnsi(GetResourceText(kApplyText, kSettingsTextsSection)));
    if (wxWindow* cancel = FindButton(kIdCancel))
        cancel->SetLabel(
            platform::kit::FromAnsi(GetResourceText(kCancelText, kSettingsTextsSection)));

    // The defaults button: the OK button's size, at the tab control's left,
    // where the row stands with its own texts.
    wxWindow* dialog = platform::kit::ToWindow(m_window);
    // The new labels may have changed the buttons' sizes, so the row is laid out before the OK
    // button's place is read. With OK at x 200, y 300 and the tabs at x 5, the new button stands
    // at x 5, y 300. It is in no sizer, so a later layout does not move it.
    dialog->Layout();
    wxRect place = GetButtonRect(kIdOk);
    place.SetX(GetTabControlRect().GetLeft());
    auto* defaults = new wxButton(dialog, kIdDefaults, "Copy", place.GetPosition(), place.GetSize(),
                                  wxTAB_TRAVERSAL);
    m_defaultsButton = platform::kit::ToHandle(defaults);
    defaults->SetLabel(
        platform::kit::FromAnsi(GetResourceText(kDefaultsText, kSettingsTextsSection)));
    defaults->SetFont(dialog->GetFont());
    // The label must not grow the button beyond the OK button's size.
    defaults->SetSize(place);
    defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDefaults(); });
    return true;
}

int qvBcgPropertySheet::DoModal()
{
    // Returns before a window or page is created, so the pages get neither Create nor Destroyed.
    if (wxTheApp == nullptr)
        return kIdCancel;
    wxPropertySheetDialog dialog(platform::kit::ToWindow(m_parent), wxID_ANY,
                                 platform::kit::FromAnsi(m_title));
    // The buttons must exist before the layout and before FindButton looks for them.
    dialog.CreateButtons(m_withApply ? wxOK | wxCANCEL | wxAPPLY : wxOK | wxCANCEL);
    m_window = platform::kit::ToHandle(&dialog);
    m_shown.assign(m_pages.size(), false);
    // The pages' windows go with the dialog, whichever way this ends.
    struct Closing
    {
        // Declared after the dialog and so destroyed before it: the pages drop their handles while
        // the windows still exist. It also runs when creating or initialising a page throws.
        qvBcgPropertySheet& sheet;
        ~Closing()
        {
            for (qvBcgPropertyPage* page : sheet.m_pages)
                page->Destroyed();
            sheet.m_window = nullptr;
            sheet.m_defaultsButton = nullptr;
        }
    } closing{*this};

    wxBookCtrlBase* book = dialog.GetBookCtrl();
    for (qvBcgPropertyPage* page : m_pages)
        book->AddPage(platform::kit::ToWindow(page->Create(platform::kit::ToHandle(book), this)),
                      platform::kit::FromAnsi(page->GetTitle()));
    // Laid out first: pages may size their columns by their width.
    dialog.LayoutDialog();
    for (qvBcgPropertyPage* page : m_pages)
    {
        page->OnInitDialog();
        // Filling in the texts may have changed the space a page needs; without this the next
        // layout could use the cached size.
        platform::kit::ToWindow(page->GetPageHandle())->InvalidateBestSize();
    }
    // The texts changed the controls' sizes: the sheet and every page are
    // laid out again, hidden pages too.
    dialog.LayoutDialog();
    for (qvBcgPropertyPage* page : m_pages)
        platform::kit::ToWindow(page->GetPageHandle())->Layout();
    UpdateApplyButton();
    // Runs after the last layout, since it places the defaults button by the positions found
    // there.
    OnInitDialog();

    // A first page outside the range falls back to page 0: with three pages, both -1 and 5 open
    // the first.
    size_t first = 0;
    if (m_firstPage >= 0 && static_cast<size_t>(m_firstPage) < m_pages.size())
        first = static_cast<size_t>(m_firstPage);
    if (!m_pages.empty())
    {
        book->ChangeSelection(first);
        PageActivated(static_cast<int>(first));
    }

    // The page events are bound only now, so that adding the pages and choosing the first one does
    // not ask any page to let go.
    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING,
               [this](wxBookCtrlEvent& event)
               {
                   const int old = event.GetOldSelection();
                   bool left = true;
                   if (old >= 0 &&
                       !RunReported([&] { left = m_pages[size_t(old)]->OnKillActive(); }))
                       left = false;
                   if (!left)
                       event.Veto();
               });
    book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED,
               [this](wxBookCtrlEvent& event)
               {
                   if (event.GetSelection() >= 0)
                       RunReported([&] { PageActivated(event.GetSelection()); });
               });
    dialog.Bind(
        wxEVT_BUTTON,
        [this, &dialog](wxCommandEvent&)
        {
            // Stays false when a page refuses or throws, and the sheet then remains open. The
            // event is not skipped, so the dialog's own OK handling does not close it regardless.
            bool applied = false;
            RunReported([&] { applied = ApplyPages(); });
            if (applied)
                dialog.EndModal(wxID_OK);
        },
        wxID_OK);
    dialog.Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { RunReported([&] { ApplyPages(); }); }, wxID_APPLY);

    // Queued before ShowModal, the call runs once the modal loop handles pending events. The
    // driver is copied into it, as the local one ends with this block. The IsModal test keeps a
    // sheet that the driver already closed from being ended twice.
    if (std::function<void()> driver = MakeDriver())
        dialog.CallAfter(
            [driver, &dialog]
            {
                driver();
                if (dialog.IsModal())
                    dialog.EndModal(wxID_CANCEL);
            });
    const int answer = dialog.ShowModal();
    // Any answer but OK counts as Cancel.
    return answer == wxID_OK ? kIdOk : kIdCancel;
}
