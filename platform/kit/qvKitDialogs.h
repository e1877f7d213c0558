#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qvWindowHandle.h"
class wxMenu;
class wxPoint;
class wxWindow;

namespace platform
{
namespace kit
{

// The kit's modal dialogs run through replaceable runners: each has a wx
// default, and tests put scripted answers in its place. Each Set... returns
// the runner it replaces; an empty runner restores the default.

// A message box with its own buttons, each a label and the result it gives.
typedef std::vector<std::pair<std::string, int>> qvKitMessageBoxButtons;
typedef std::function<int(const std::string& caption, const std::string& text,
                          const qvKitMessageBoxButtons& buttons, int defaultResult)>
    qvKitMessageBoxRunner;

// The result of the button pressed; defaultResult when the box is dismissed
// otherwise, cannot be shown or has no buttons.
int RunMessageBox(const std::string& caption, const std::string& text,
                  const qvKitMessageBoxButtons& buttons, int defaultResult);
qvKitMessageBoxRunner SetMessageBoxRunner(qvKitMessageBoxRunner runner);

// The words on the kit box's buttons, in the ANSI code page.
struct qvKitMessageBoxLabels
{
    std::string ok = "OK";
    std::string cancel = "Cancel";
    std::string yes = "Yes";
    std::string no = "No";
};

// Makes platform::ShowMessageBox show the kit's box (through the runner
// above, with these button labels) while wx runs. With QV_MESSAGEBOX=stderr
// in the environment the box without UI stays, for automation, and false is
// returned.
bool InstallMessageBoxHandler(const qvKitMessageBoxLabels& labels = qvKitMessageBoxLabels());

// The colour dialog, opened with its custom colours shown, with the colour
// as 0x00BBGGRR, over the parent window (none for null). Returns 1 with the
// chosen colour, or 2 when cancelled (chosen unchanged).
const int kKitColourOk = 1;
const int kKitColourCancel = 2;
typedef std::function<int(uint32_t initial, uint32_t& chosen)> qvKitColourDialogRunner;
int RunColourDialog(uint32_t initial, uint32_t& chosen, HWND parent = nullptr);
qvKitColourDialogRunner SetColourDialogRunner(qvKitColourDialogRunner runner);

// A file dialog: open or save, the extension added to a name typed without
// one, the initial file name, and the filter "desc|pat;pat|desc|pat||".
// Returns 1 with the chosen path, or 2 when cancelled (path unchanged).
const int kKitFileOk = 1;
const int kKitFileCancel = 2;
typedef std::function<int(bool open, const std::string& defaultExtension,
                          const std::string& initialName, const std::string& filter,
                          std::string& path)>
    qvKitFileDialogRunner;
int RunFileDialog(bool open, const std::string& defaultExtension, const std::string& initialName,
                  const std::string& filter, std::string& path);
qvKitFileDialogRunner SetFileDialogRunner(qvKitFileDialogRunner runner);

// Controls that an extension template adds below a file dialog's own:
// check boxes and one-line edits by id, texts in the ANSI code page. The
// dialog is told when it opens, when a check box is clicked and when a file
// was chosen; a runner for tests drives the controls through the owner of
// the extension.
class qvKitFileDialogExtension
{
public:
    struct Control
    {
        int id = 0;
        bool check = false;
        std::string label;
        bool checked = false;
        bool enabled = true;
        std::string text;
    };

    virtual ~qvKitFileDialogExtension() = default;

    virtual void OnInitDialog() {}
    virtual void OnClicked(int /*id*/) {}
    virtual void OnFileOk() {}

    void AddCheck(int id, const std::string& label, bool checked, bool enabled = true);
    void AddEdit(int id, const std::string& text, bool enabled = true);
    // Null for an id the template lacks.
    Control* Find(int id);
    const Control* Find(int id) const;
    std::vector<Control>& GetControls() { return m_controls; }

private:
    std::vector<Control> m_controls;
};

// As above, with the extension's controls; null runs a plain dialog.
int RunFileDialog(bool open, const std::string& defaultExtension, const std::string& initialName,
                  const std::string& filter, std::string& path,
                  qvKitFileDialogExtension* extension);

// A context menu at a screen point: the runner gives the wx id of the item
// chosen (wxID_NONE for none); the command then reaches the owner as a menu
// event, as the menus of the kit's context-menu manager do.
typedef std::function<int(wxWindow* owner, wxMenu& menu, const wxPoint& screenPoint)>
    qvKitPopupMenuRunner;
int RunPopupMenu(wxWindow* owner, wxMenu& menu, const wxPoint& screenPoint);
qvKitPopupMenuRunner SetPopupMenuRunner(qvKitPopupMenuRunner runner);

// The filter as wx takes it: the empty pairs that end the text are dropped.
std::string ToWxWildcard(const std::string& filter);
// The path with "." + extension appended when its file name has no extension.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

} // namespace kit
} // namespace platform
