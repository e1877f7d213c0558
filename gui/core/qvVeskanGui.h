#pragma once

#include <string>

#include "platform/qvWindowHandle.h"

class qvVeskanFacade;
class qvVeskanStartUpParams;
class qvVeskGuiStartUpParams;
class qvIProgressProcess;
class qvIProgressHandler;

// The interface hosts compile against; the GUI library's single facade
// implements it. The slot order is fixed: hosts call through it.
class qvVeskanGui
{
public:
    virtual ~qvVeskanGui() = default;
    virtual void Initialize(HWND hostWindow, const std::string& settingsFile) = 0;
    virtual void Initialize(HWND hostWindow, const qvVeskanStartUpParams& params) = 0;
    virtual void Initialize(HWND hostWindow, const qvVeskGuiStartUpParams& params) = 0;
    virtual void InitializePresentation(HWND hostWindow, const char* parametersFile) = 0;
    virtual void RunApplication() = 0;
    virtual HWND GetViewHWND() const = 0;
    virtual qvVeskanFacade* GetCoreFacade() = 0;
    virtual int Execute(qvIProgressProcess* process, qvIProgressHandler* handler) = 0;
    virtual qvIProgressHandler* CreateProgressDialog() = 0;
    virtual void InitializeResources(const std::string& /*resourceLibrary*/) {}
};
