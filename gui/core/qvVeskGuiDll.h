/*
 * Declares the application object that carries the GUI library's registry key and profile name. It
 * keeps the earlier names from InitInstance until ExitInstance, so that they can be put back.
 */
#pragma once

#include <string>

#include "gui/core/qvVeskGuiApi.h"
#include "platform/kit/qvKitApp.h"

// The GUI library's application object: its registry identity.
class QVGUI_API qvVeskGuiDll : public platform::kit::qvKitApp
{
public:
    qvVeskGuiDll();
    ~qvVeskGuiDll() override;

    bool InitInstance() override;
    int ExitInstance() override;

    // The library's one object.
    static qvVeskGuiDll& Instance();

    int GetWorkspaceVersionMajor() const { return m_versionMajor; }
    int GetWorkspaceVersionMinor() const { return m_versionMinor; }

private:
    std::string m_savedRegistryKey;
    std::string m_savedProfileName;
    int m_versionMajor;
    int m_versionMinor;
};
