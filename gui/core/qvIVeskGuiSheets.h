#pragma once

#include "platform/qvWindowHandle.h"

#include <string>

class qvIProgressHandler;
class qvVeskanKeyboardBindings;
class qvVeskanMouseBindings;
class qvVeskGuiControllerParams;
class qvVeskGuiKeyboardBindings;
class qvVeskGuiNotificationHandler;

// The modal sheets and the progress dialog the controller opens. The
// analysis windows implement it and install it when the library loads, so
// the controller needs none of their headers.
class qvIVeskGuiSheets
{
public:
    virtual ~qvIVeskGuiSheets() = default;

    // The hot-key sheet over the bindings given (copies: the caller keeps
    // them only on OK). True when it was closed with OK.
    virtual bool RunHotKeys(const std::string& title, qvVeskanKeyboardBindings& keyboard,
                            qvVeskanKeyboardBindings& keyboardDefaults,
                            qvVeskanMouseBindings& mouse, qvVeskanMouseBindings& mouseDefaults,
                            qvVeskGuiKeyboardBindings& gui,
                            qvVeskGuiKeyboardBindings& guiDefaults) = 0;

    // The settings sheet over params. The pages may set params up as they
    // are made; restore receives params as they stood before the sheet
    // opened. True when it was cancelled.
    virtual bool RunSettings(const std::string& title, HWND parent,
                             qvVeskGuiNotificationHandler* handler,
                             qvVeskGuiControllerParams& params, qvVeskGuiControllerParams& restore,
                             bool collisionEngineAvailable, bool verificationMode,
                             const std::string& iniFileName) = 0;

    // A progress dialog over parent; the caller owns it.
    virtual qvIProgressHandler* CreateProgressDialog(HWND parent, void* moduleState) = 0;
};

// The installed sheets; null before the analysis windows installed theirs.
qvIVeskGuiSheets* GetVeskGuiSheets();
// Installs sheets (null removes them) and answers those installed before.
qvIVeskGuiSheets* SetVeskGuiSheets(qvIVeskGuiSheets* sheets);
