#pragma once

// What other modules reach of the GUI's windows: the main frame's creation
// interface (the answer to message 0x62B) and the wrappers of what it makes.
// Plain tables of virtual functions without data and without wx: a module
// built without the GUI's toolkit calls them through the pointer it holds.
// Windows travel as opaque handles; what a module creates here it destroys
// through the same interface, never with its own allocator.

#include "gui/shell/qvVeskCommandTable.h"
#include "platform/kit/qvVeskGuiLayoutManager.h"
#include "platform/qvWindowHandle.h"

#include <cstdint>
#include <string>
#include <vector>

class qvIProgressHandler;
class qvIProgressProcess;
class qvVeskGuiGridWrapper;
namespace platform
{
namespace kit
{
class qvBcgFrame;
} // namespace kit
} // namespace platform

// A device context (the toolkit's wxDC behind it), a brush and a message,
// as opaque as the windows.
typedef void* HDC;
typedef void* HBRUSH;
// 0x00BBGGRR.
typedef uint32_t COLORREF;

// Texts of toolbar buttons and menu items, by command or item number.
typedef std::string (*qvVeskGuiTextFunction)(int number);
// Fills the status-bar prompt of a command; an empty text lets the next
// callback answer.
typedef void (*qvVeskGuiPromptCallback)(unsigned command, std::string& text);
// Runs after a window layout was loaded.
typedef void (*qvVeskGuiLayoutCallback)(platform::kit::qvBcgFrame* frame);

// A message map with no entries: what a dialog's message map is chained to.
struct qvVeskGuiMessageMap
{
    const qvVeskGuiMessageMap* base;
    const void* entries;
};

// A dialog of another module given the shell's look; the module forwards its
// dialog's messages here.
class qvVeskGuiDialogWrapper
{
public:
    virtual ~qvVeskGuiDialogWrapper() = default;
    // Fills the dialog's client area with the look's dialog background.
    virtual bool OnEraseBackground(HDC dc) = 0;
    // The brush a control of that kind (CTLCOLOR_*) is painted with; null
    // for the toolkit's own.
    virtual HBRUSH OnCtlColor(HDC dc, HWND control, unsigned kind) = 0;
    virtual bool PreTranslateMessage(void* message) = 0;
    // An accelerator command (high word 1) closes an open context menu first.
    virtual bool OnCommand(uintptr_t wParam, intptr_t lParam) = 0;
    // Ends the styling and deletes the wrapper.
    virtual void DestroyDialog() = 0;
    virtual const qvVeskGuiMessageMap* GetMessageMapInfo() = 0;
};

// A toolbar made by the factory; buttons are named by their commands.
class qvVeskGuiToolbarWrapper
{
public:
    virtual ~qvVeskGuiToolbarWrapper() = default;
    virtual HWND GetHwnd() = 0;
    virtual void SetButtonStyle(int command, unsigned style) = 0;
    virtual bool IsButtonChecked(int command) = 0;
    virtual bool ToggleButtonCheck(int command) = 0;
    virtual int GetButtonImage(int command) = 0;
    virtual void SetButtonImage(int command, int image) = 0;
    // An empty list changes nothing.
    virtual void AddComboBox(int command, const std::vector<std::string>& items) = 0;
    virtual void SelectComboItem(int command, int item) = 0;
    // -1 when the button is not a combo box.
    virtual int GetComboSelection(int command) = 0;
    virtual void SetTextFunction(qvVeskGuiTextFunction text, bool recordImages) = 0;
    virtual void UpdateButtons() = 0;
    // While the toolbar handles a click or asks for its buttons' states.
    virtual bool IsInMouseClick() = 0;

    // Style bits of a button that the toolbar shows: checked, disabled.
    static constexpr unsigned kStyleChecked = 0x10000;
    static constexpr unsigned kStyleDisabled = 0x40000;
};

// A docking bar made by the factory, hosting one window of the caller.
class qvVeskGuiBarWrapper : public qvVeskGuiLayoutManager
{
public:
    virtual HWND GetHwnd() = 0;
    virtual void Show(bool show) = 0;
    virtual bool IsVisible() = 0;
    // The value that records in the GUI's registry that the user closed the bar.
    virtual void SetRegistryName(const char* name) = 0;
    // Null, creating nothing, for a null window.
    virtual qvVeskGuiDialogWrapper* AttachWindow(HWND window, bool scrollable) = 0;
};

// The main frame's creation interface.
class qvVeskGuiFactory
{
public:
    virtual ~qvVeskGuiFactory() = default;

    virtual qvVeskGuiDialogWrapper* CreateDialogWrapper(HWND dialog) = 0;
    virtual void DestroyDialogWrapper(qvVeskGuiDialogWrapper* wrapper) = 0;
    // Not yet a window (qvVeskGuiGridWrapper.h).
    virtual qvVeskGuiGridWrapper* CreateGrid() = 0;
    virtual void DestroyGrid(qvVeskGuiGridWrapper* grid) = 0;
    // Not yet windows: the caller creates them.
    virtual HWND CreateListCtrl() = 0;
    virtual void DestroyListCtrl(HWND list) = 0;
    virtual HWND CreateSlider() = 0;
    virtual void DestroySlider(HWND slider) = 0;
    // The view classes are the toolkit's class names of the panes' windows.
    virtual HWND CreateSplitter(HWND parent, const char* topViewClass, const char* bottomViewClass,
                                int width) = 0;
    virtual void DestroySplitter(HWND splitter) = 0;
    virtual qvVeskGuiLayoutManager* CreateResizeManager(HWND dialog) = 0;
    virtual void DestroyResizeManager(qvVeskGuiLayoutManager* manager) = 0;
    // Without a parent the toolbar is a hidden child of the frame.
    virtual qvVeskGuiToolbarWrapper* CreateToolbarEx(HWND parent, int smallResource,
                                                     int largeResource, int width) = 0;
    virtual void DestroyToolbarEx(qvVeskGuiToolbarWrapper* toolbar) = 0;
    virtual qvVeskGuiBarWrapper* CreateBarEx(int id, int pngIcon) = 0;
    virtual void DestroyBarEx(qvVeskGuiBarWrapper* bar) = 0;
    virtual HWND CreateToolTip(HWND parent) = 0;
    virtual void DestroyToolTip(HWND toolTip) = 0;
    // False, storing nothing, when the user cancels.
    virtual bool ChooseColor(COLORREF initial, COLORREF* chosen) = 0;
    virtual int AddCommandImage(int smallNormal, int smallHighlighted, int smallDisabled,
                                int largeNormal, int largeHighlighted, int largeDisabled) = 0;
    virtual void* GetModuleState() = 0;
    virtual void SetLayoutCallback(qvVeskGuiLayoutCallback callback) = 0;
    virtual void AddPromptCallback(qvVeskGuiPromptCallback callback) = 0;
    virtual void RemovePromptCallback(qvVeskGuiPromptCallback callback) = 0;
    virtual void AddCommandTarget(HWND window) = 0;
    virtual void RemoveCommandTarget(HWND window) = 0;
    virtual void AddBarToWindowMenu(qvVeskGuiBarWrapper* bar, unsigned command) = 0;
    virtual void RemoveBarFromWindowMenu(qvVeskGuiBarWrapper* bar) = 0;
    virtual void SetImageLookup(qvVeskCommandImageLookup lookup) = 0;
    virtual void RecalcLayout() = 0;
    // Numbers the menu's items for the text function and shows its first
    // popup at the cursor.
    virtual void ShowContextMenu(int menuResource, qvVeskGuiTextFunction text) = 0;
    virtual void CloseContextMenu() = 0;
    virtual bool IsContextMenuOpen() = 0;
    virtual void WriteRegistry(const char* name, int value) = 0;
    virtual int ReadRegistry(const char* name, int defaultValue) = 0;
    virtual int Execute(qvIProgressProcess* process, qvIProgressHandler* handler) = 0;
    virtual void SetPendingGougeRows(bool pending) = 0;
};
