/*
 * Runs message boxes, file and colour dialogs and popup menus. Each entry function first looks for
 * a runner installed in its place and goes to wx only when there is none; without a wx application
 * the wx boxes and dialogs answer with the default or with cancel. InstallMessageBoxHandler leads
 * the platform's message boxes into RunMessageBox. A file dialog extension is set up before the
 * dialog, kept in step with its controls by ExtensionHook while it is open, and told of the result
 * when a file was accepted.
 */
#include "platform/kit/qvKitDialogs.h"

#include "platform/kit/qvKitText.h"
#include "platform/qvMessageBox.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform
{
namespace kit
{
namespace
{

// An empty runner means that the wx version is used.
qvKitMessageBoxRunner g_messageBoxRunner;
qvKitFileDialogRunner g_fileDialogRunner;
qvKitColourDialogRunner g_colourDialogRunner;
qvKitPopupMenuRunner g_popupMenuRunner;

// Texts are in the ANSI code page, paths are the file system's.
wxString DialogToWx(const std::string& text)
{
    return FromAnsi(text);
}

wxString FromPath(const std::string& path)
{
    return wxString::FromUTF8(path.c_str());
}

wxWindow* DialogParent()
{
    // Without a top window the dialogs open with no parent.
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

// Boxes of more buttons than a message dialog takes are laid out by hand.
int RunButtonDialog(const std::string& caption, const std::string& text,
                    const qvKitMessageBoxButtons& buttons, int defaultResult)
{
    wxDialog dialog(DialogParent(), wxID_ANY, DialogToWx(caption));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(&dialog, wxID_ANY, DialogToWx(text)), 0, wxALL, 12);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Escape is tied to the button whose result is the default; when no button has it, wxID_NONE
    // leaves Escape without effect.
    int escapeId = wxID_NONE;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Placed above the stock wx ids so that no button is taken for a standard one. The index
        // comes back by subtraction: the third button has wxID_HIGHEST + 3, which gives 2.
        const int id = wxID_HIGHEST + 1 + static_cast<int>(i);
        auto* button = new wxButton(&dialog, id, DialogToWx(buttons[i].first));
        // The id is captured by value, since the loop variable is gone by the time of the click.
        button->Bind(wxEVT_BUTTON, [&dialog, id](wxCommandEvent&) { dialog.EndModal(id); });
        row->Add(button, 0, wxALL, 4);
        if (buttons[i].second == defaultResult)
        {
            button->SetDefault();
            button->SetFocus();
            escapeId = id;
        }
    }
    column->Add(row, 0, wxALIGN_RIGHT | wxALL, 8);
    dialog.SetSizerAndFit(column);
    dialog.SetEscapeId(escapeId);
    const int chosen = dialog.ShowModal() - (wxID_HIGHEST + 1);
    // A dialog closed by other means returns a code outside the buttons' range and yields the
    // default result.
    if (chosen >= 0 && static_cast<size_t>(chosen) < buttons.size())
        return buttons[chosen].second;
    return defaultResult;
}

int RunWxMessageBox(const std::string& caption, const std::string& text,
                    const qvKitMessageBoxButtons& buttons, int defaultResult)
{
    if (wxTheApp == nullptr || buttons.empty())
        return defaultResult;
    if (buttons.size() > 3)
        return RunButtonDialog(caption, text, buttons, defaultResult);

    // The dialog's standard buttons carry the box's own labels, in order.
    static const int kIds[3][3] = {
        {wxID_OK}, {wxID_OK, wxID_CANCEL}, {wxID_YES, wxID_NO, wxID_CANCEL}};
    // Laid out like the id table: the row is the number of buttons less one, the column the
    // button's place.
    static const long kDefaults[3][3] = {{wxOK_DEFAULT},
                                         {wxOK_DEFAULT, wxCANCEL_DEFAULT},
                                         {wxYES_DEFAULT, wxNO_DEFAULT, wxCANCEL_DEFAULT}};
    const size_t set = buttons.size() - 1;
    // With two buttons the second one is wxID_CANCEL, so closing the box gives that button's
    // result; for a yes and no question this is no.
    long style = set == 0 ? wxOK : set == 1 ? wxOK | wxCANCEL : wxYES_NO | wxCANCEL;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        if (buttons[i].second == defaultResult)
            style |= kDefaults[set][i];
    }
    wxMessageDialog dialog(DialogParent(), DialogToWx(text), DialogToWx(caption), style);
    if (set == 0)
        dialog.SetOKLabel(DialogToWx(buttons[0].first));
    else if (set == 1)
        dialog.SetOKCancelLabels(DialogToWx(buttons[0].first), DialogToWx(buttons[1].first));
    else
        dialog.SetYesNoCancelLabels(DialogToWx(buttons[0].first), DialogToWx(buttons[1].first),
                                    DialogToWx(buttons[2].first));
    const int answer = dialog.ShowModal();
    // Turns the wx id back into the caller's result through the same row of the table: with three
    // buttons wxID_NO is column 1 and gives the second button's result.
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        if (kIds[set][i] == answer)
            return buttons[i].second;
    }
    return defaultResult;
}

// The extension's controls in the system's file dialog: their states go
// back into the extension on every click and once the dialog closes.
class ExtensionHook : public wxFileDialogCustomizeHook
{
public:
    // Only a reference is kept, so the extension must outlive the hook.
    explicit ExtensionHook(qvKitFileDialogExtension& extension) : m_extension(extension) {}

    void AddCustomControls(wxFileDialogCustomize& customizer) override
    {
        for (qvKitFileDialogExtension::Control& control : m_extension.GetControls())
        {
            Made made;
            made.id = control.id;
            if (control.check)
            {
                made.check = customizer.AddCheckBox(DialogToWx(control.label));
                made.check->SetValue(control.checked);
                made.check->Bind(wxEVT_CHECKBOX,
                                 [this, id = control.id](wxCommandEvent&)
                                 {
                                     // The order matters. Reading first lets OnClicked see what
                                     // the user has typed or ticked in the other controls, and
                                     // writing afterwards shows what it changed. Without the read,
                                     // the write would put old text back over the user's input.
                                     Read();
                                     m_extension.OnClicked(id);
                                     Write();
                                 });
            }
            else
            {
                made.edit = customizer.AddTextCtrl();
                made.edit->SetValue(DialogToWx(control.text));
            }
            m_made.push_back(made);
        }
        // The loop sets values only; this pass also applies each control's enabled state.
        Write();
    }

    // The controls go away with the dialog, so their last values have to be fetched here for
    // OnFileOk to see them.
    void TransferDataFromCustomControls() override { Read(); }

private:
    struct Made
    {
        int id = 0;
        // Exactly one of the two pointers is set, and it tells the kind of control. The controls
        // belong to wx and are not deleted here.
        wxFileDialogCheckBox* check = nullptr;
        wxFileDialogTextCtrl* edit = nullptr;
    };

    void Read()
    {
        for (const Made& made : m_made)
        {
            // Looked up by id each time, so ids must be unique and a control must not be removed
            // or renumbered while the dialog is open.
            qvKitFileDialogExtension::Control* control = m_extension.Find(made.id);
            if (made.check != nullptr)
                control->checked = made.check->GetValue();
            else
                control->text = ToAnsi(made.edit->GetValue());
        }
    }

    void Write()
    {
        for (const Made& made : m_made)
        {
            const qvKitFileDialogExtension::Control* control = m_extension.Find(made.id);
            // The cast gives both branches the common base type, which the conditional needs and
            // which is enough for Enable.
            wxFileDialogCustomControl* window =
                made.check != nullptr ? static_cast<wxFileDialogCustomControl*>(made.check)
                                      : made.edit;
            window->Enable(control->enabled);
            if (made.check != nullptr)
                made.check->SetValue(control->checked);
            else
                made.edit->SetValue(DialogToWx(control->text));
        }
    }

    qvKitFileDialogExtension& m_extension;
    std::vector<Made> m_made;
};

int RunWxFileDialog(bool open, const std::string& defaultExtension, const std::string& initialName,
                    const std::string& filter, std::string& path,
                    qvKitFileDialogExtension* extension = nullptr)
{
    if (wxTheApp == nullptr)
        return kKitFileCancel;
    const std::string wildcard = ToWxWildcard(filter);
    const long style = open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    // Splits the name at its last slash: "maps/old/a.txt" opens in "maps/old" with "a.txt"
    // proposed, while a plain "a.txt" leaves the folder empty.
    const size_t slash = initialName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : initialName.substr(0, slash);
    const std::string name =
        slash == std::string::npos ? initialName : initialName.substr(slash + 1);
    wxFileDialog dialog(DialogParent(), wxEmptyString, FromPath(folder), FromPath(name),
                        wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                         : DialogToWx(wildcard),
                        style);
    // The dialog does not own the hook, so the hook has to live until ShowModal has returned.
    std::unique_ptr<ExtensionHook> hook;
    if (extension != nullptr)
    {
        hook = std::make_unique<ExtensionHook>(*extension);
        dialog.SetCustomizeHook(*hook);
    }
    if (dialog.ShowModal() != wxID_OK)
        return kKitFileCancel;
    // The caller's path is written only here; after a cancel it keeps its old value.
    path = WithDefaultExtension(dialog.GetPath().utf8_string(), defaultExtension);
    return kKitFileOk;
}

template <typename Runner> Runner Replace(Runner& slot, Runner runner)
{
    // After the swap the parameter holds the former runner, which goes back to the caller so that
    // it can be put in place again later.
    std::swap(slot, runner);
    return runner;
}

} // namespace

int RunMessageBox(const std::string& caption, const std::string& text,
                  const qvKitMessageBoxButtons& buttons, int defaultResult)
{
    // An installed runner answers even when there is no wx application.
    if (g_messageBoxRunner)
        return g_messageBoxRunner(caption, text, buttons, defaultResult);
    return RunWxMessageBox(caption, text, buttons, defaultResult);
}

qvKitMessageBoxRunner SetMessageBoxRunner(qvKitMessageBoxRunner runner)
{
    return Replace(g_messageBoxRunner, std::move(runner));
}

bool InstallMessageBoxHandler(const qvKitMessageBoxLabels& labels)
{
    const char* mode = std::getenv("QV_MESSAGEBOX");
    // This setting leaves the present message box handling in place, and the false result tells
    // the caller so.
    if (mode != nullptr && std::strcmp(mode, "stderr") == 0)
        return false;
    // The labels are captured by value because the handler stays installed after the caller's
    // object may be gone.
    SetMessageBoxHandler(
        [labels](const std::string& caption, const std::string& text, uint32_t style)
        {
            if (wxTheApp == nullptr)
            {
                // No GUI (any more): the box without UI answers, this handler
                // staying installed for when the GUI runs again.
                MessageBoxHandler self = SetMessageBoxHandler(MessageBoxHandler());
                // The handler is out of its place during this call, so the call cannot come back
                // to this lambda through it.
                const int answer = ShowMessageBox(caption, text, style);
                SetMessageBoxHandler(self);
                return answer;
            }
            // The low four bits choose the buttons and the rest of the style is ignored here: 0x24
            // counts as 4.
            const uint32_t set = style & 0xFu;
            if (set == MessageBoxYesNoCancel || set == MessageBoxYesNo)
            {
                // Closing a box that asks gives its safe answer.
                qvKitMessageBoxButtons buttons = {{labels.yes, MessageBoxAnswerYes},
                                                  {labels.no, MessageBoxAnswerNo}};
                if (set == MessageBoxYesNoCancel)
                    buttons.push_back({labels.cancel, MessageBoxAnswerCancel});
                return RunMessageBox(caption, text, buttons,
                                     set == MessageBoxYesNoCancel ? MessageBoxAnswerCancel
                                                                  : MessageBoxAnswerNo);
            }
            // Sets other than the four named ones also end up here and get a single OK button.
            qvKitMessageBoxButtons buttons = {{labels.ok, MessageBoxAnswerOk}};
            if (set == MessageBoxOkCancel)
                buttons.push_back({labels.cancel, MessageBoxAnswerCancel});
            return RunMessageBox(caption, text, buttons, MessageBoxAnswerOk);
        });
    return true;
}

int RunColourDialog(uint32_t initial, uint32_t& chosen, HWND parent)
{
    // The runner is not given the parent.
    if (g_colourDialogRunner)
        return g_colourDialogRunner(initial, chosen);
    if (wxTheApp == nullptr)
        return kKitColourCancel;
    wxColourData data;
    data.SetChooseFull(true);
    // Red is in the lowest byte of the packed value, so 0x0000FF is pure red.
    data.SetColour(wxColour(static_cast<unsigned long>(initial)));
    // A given handle is used as the wxWindow pointer itself; null falls back to the top window.
    wxColourDialog dialog(parent != nullptr ? static_cast<wxWindow*>(parent) : DialogParent(),
                          &data);
    if (dialog.ShowModal() != wxID_OK)
        return kKitColourCancel;
    // wx gives the colour in the same byte order.
    chosen = dialog.GetColourData().GetColour().GetRGB();
    return kKitColourOk;
}

qvKitColourDialogRunner SetColourDialogRunner(qvKitColourDialogRunner runner)
{
    return Replace(g_colourDialogRunner, std::move(runner));
}

int RunFileDialog(bool open, const std::string& defaultExtension, const std::string& initialName,
                  const std::string& filter, std::string& path)
{
    if (g_fileDialogRunner)
        return g_fileDialogRunner(open, defaultExtension, initialName, filter, path);
    return RunWxFileDialog(open, defaultExtension, initialName, filter, path);
}

qvKitFileDialogRunner SetFileDialogRunner(qvKitFileDialogRunner runner)
{
    return Replace(g_fileDialogRunner, std::move(runner));
}

int RunFileDialog(bool open, const std::string& defaultExtension, const std::string& initialName,
                  const std::string& filter, std::string& path, qvKitFileDialogExtension* extension)
{
    if (extension == nullptr)
        return RunFileDialog(open, defaultExtension, initialName, filter, path);
    // Comes before the dialog is built, so that controls added or changed here are there when the
    // hook creates them.
    extension->OnInitDialog();
    int result = kKitFileCancel;
    // A runner gets no extension: the hook is not made and no clicks are reported, but
    // OnInitDialog and OnFileOk still run around it.
    if (g_fileDialogRunner)
        result = g_fileDialogRunner(open, defaultExtension, initialName, filter, path);
    else
        result = RunWxFileDialog(open, defaultExtension, initialName, filter, path, extension);
    // By now the hook has stored the controls' final states, so OnFileOk can rely on them. After a
    // cancel it is not called.
    if (result == kKitFileOk)
        extension->OnFileOk();
    return result;
}

int RunPopupMenu(wxWindow* owner, wxMenu& menu, const wxPoint& screenPoint)
{
    if (owner == nullptr)
        return wxID_NONE;
    // The selection function wants client coordinates, hence the conversion; a runner gets the
    // screen point unchanged.
    const int chosen =
        g_popupMenuRunner
            ? g_popupMenuRunner(owner, menu, screenPoint)
            : owner->GetPopupMenuSelectionFromUser(menu, owner->ScreenToClient(screenPoint));
    if (chosen != wxID_NONE)
    {
        // The selection function only returns the chosen id and sends no menu event, so one is
        // sent by hand, for a runner's choice as well. The handlers have finished when this
        // function returns.
        wxCommandEvent event(wxEVT_MENU, chosen);
        event.SetEventObject(owner);
        owner->ProcessWindowEvent(event);
    }
    return chosen;
}

qvKitPopupMenuRunner SetPopupMenuRunner(qvKitPopupMenuRunner runner)
{
    return Replace(g_popupMenuRunner, std::move(runner));
}

void qvKitFileDialogExtension::AddCheck(int id, const std::string& label, bool checked,
                                        bool enabled)
{
    Control control;
    control.id = id;
    control.check = true;
    control.label = label;
    control.checked = checked;
    control.enabled = enabled;
    m_controls.push_back(control);
}

void qvKitFileDialogExtension::AddEdit(int id, const std::string& text, bool enabled)
{
    // The check flag and the label stay at their defaults; the hook makes a text field, without a
    // label, for a control that is not a check box.
    Control control;
    control.id = id;
    control.text = text;
    control.enabled = enabled;
    m_controls.push_back(control);
}

qvKitFileDialogExtension::Control* qvKitFileDialogExtension::Find(int id)
{
    // The first control with the id wins, so a second one with the same id could not be reached.
    for (Control& control : m_controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

const qvKitFileDialogExtension::Control* qvKitFileDialogExtension::Find(int id) const
{
    // Casting const away is harmless because the other overload only searches, and the result is
    // const again.
    return const_cast<qvKitFileDialogExtension*>(this)->Find(id);
}

std::string ToWxWildcard(const std::string& filter)
{
    std::string wildcard = filter;
    // Filters may end in extra bars that wx does not expect: "Text|*.txt||" becomes "Text|*.txt".
    // A filter of bars alone becomes empty, and the file dialog then uses the wx default wildcard.
    while (!wildcard.empty() && wildcard.back() == '|')
        wildcard.pop_back();
    return wildcard;
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension)
{
    std::string ext = extension;
    // The extension may come with or without its dot; ".txt" and "txt" give the same result.
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    // Only the last part of the path is searched for a dot. With "txt", "v1.2/map" becomes
    // "v1.2/map.txt", while "map.old" and a path ending in a slash stay as they are.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (ext.empty() || name.empty() || name.find('.') != std::string::npos)
        return path;
    return path + "." + ext;
}

} // namespace kit
} // namespace platform
