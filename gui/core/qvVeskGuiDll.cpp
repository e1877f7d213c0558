/*
 * Gives the GUI library a registry key and profile name of its own while it is loaded. The
 * reference at the end of the code creates the single object at load. Its constructor runs
 * InitInstance, which saves the names in force before setting the library's, and its destructor
 * runs ExitInstance, which puts them back.
 */
#include "gui/core/qvVeskGuiDll.h"

#include "platform/qvDebugOutput.h"

namespace
{

const char* const kLibraryRegistryKey = "Quorvin\\qvVeskDefGUI.dll";
const char* const kLibraryProfileName = "qvVeskDefGUI.dll";

} // namespace

qvVeskGuiDll::qvVeskGuiDll() : m_versionMajor(-1), m_versionMinor(-1)
{
    InitInstance();
}

qvVeskGuiDll::~qvVeskGuiDll()
{
    ExitInstance();
}

qvVeskGuiDll& qvVeskGuiDll::Instance()
{
    static qvVeskGuiDll application;
    return application;
}

bool qvVeskGuiDll::InitInstance()
{
    platform::OutputDebugString("ZIDEZIVO: Start Application\n");
    m_versionMajor = 10;
    m_versionMinor = 21;
    m_savedRegistryKey = GetRegistryKey();
    m_savedProfileName = GetProfileName();
    SetRegistryKey(kLibraryRegistryKey);
    SetProfileName(kLibraryProfileName);
    return true;
}

int qvVeskGuiDll::ExitInstance()
{
    SetRegistryKey(m_savedRegistryKey);
    SetProfileName(m_savedProfileName);
    platform::OutputDebugString("ZIDEZIVO: Exit Application\n");
    return 0;
}

namespace
{

// The identity is in place as soon as the library is loaded.
qvVeskGuiDll& g_loadedApplication = qvVeskGuiDll::Instance();

} // namespace
