/*
 * Provides the hot-key sheet, the settings sheet and the progress window behind the
 * qvIVeskGuiSheets interface. A static installer registers the one instance when the library loads
 * and withdraws it at unload, so callers reach these windows through the interface alone.
 */
#include "gui/core/qvIVeskGuiSheets.h"

#include "gui/analysis/qvBcgGraphicsBackgroundPage.h"
#include "gui/analysis/qvBcgHotKeysSheet.h"
#include "gui/analysis/qvBcgPropertySheet.h"
#include "gui/analysis/qvBcgSimulationProcessPage.h"
#include "gui/analysis/qvBcgToolpathPropertyPage.h"
#include "gui/analysis/qvVeskDialogProgress.h"
#include "gui/analysis/qvVeskPropPageKeyActions.h"
#include "gui/analysis/qvVeskPropPageMouseActions.h"
#include "gui/core/qvVeskGuiControllerParams.h"

namespace
{

class Sheets : public qvIVeskGuiSheets
{
public:
    bool RunHotKeys(const std::string& title, qvVeskanKeyboardBindings& keyboard,
                    qvVeskanKeyboardBindings& keyboardDefaults, qvVeskanMouseBindings& mouse,
                    qvVeskanMouseBindings& mouseDefaults, qvVeskGuiKeyboardBindings& gui,
                    qvVeskGuiKeyboardBindings& guiDefaults) override
    {
        qvBcgHotKeysSheet sheet(title, nullptr, 0);
        sheet.EnableVisualManagerStyle(true, true);
        // The key page writes into keyboard and gui as the user works, so a false result does not
        // mean that these sets are unchanged.
        qvVeskPropPageKeyActions keys(&keyboard, &keyboardDefaults, &gui, &guiDefaults);
        qvVeskPropPageMouseActions buttons(&mouse, &mouseDefaults);
        sheet.AddPage(&keys);
        sheet.AddPage(&buttons);
        return sheet.DoModal() == qvBcgHotKeysSheet::kIdOk;
    }

    bool RunSettings(const std::string& title, HWND parent, qvVeskGuiNotificationHandler* handler,
                     qvVeskGuiControllerParams& params, qvVeskGuiControllerParams& restore,
                     bool collisionEngineAvailable, bool verificationMode,
                     const std::string& iniFileName) override
    {
        qvBcgPropertySheet sheet(title, parent, 0);
        qvBcgSimulationProcessPage simulation(handler, params, collisionEngineAvailable,
                                              verificationMode, iniFileName);
        qvBcgToolpathPropertyPage toolpath(handler, params, iniFileName);
        // Taken once the pages set params up, as the sheet first shows them.
        restore = params;
        qvBcgGraphicsBackgroundPage background(handler, params, iniFileName);
        // The tabs follow this order, not the order of construction; the background page is built
        // after the copy into restore was taken.
        sheet.AddPage(&simulation);
        sheet.AddPage(&background);
        sheet.AddPage(&toolpath);
        // True means Cancel, the reverse of RunHotKeys; restore then holds the settings to go back
        // to.
        return sheet.DoModal() == qvBcgPropertySheet::kIdCancel;
    }

    qvIProgressHandler* CreateProgressDialog(HWND parent, void* moduleState) override
    {
        // Nothing here keeps or deletes the window; the raw pointer is the caller's.
        return new qvVeskDialogProgress(parent, moduleState);
    }
};

// Must stay above g_installer: statics of one file are destroyed in reverse order, so the pointer
// is withdrawn before the object goes.
Sheets g_sheets;

// Installed as the library loads, before any controller opens a sheet.
struct Installer
{
    Installer() { SetVeskGuiSheets(&g_sheets); }
    ~Installer() { SetVeskGuiSheets(nullptr); }
} g_installer;

} // namespace
