#include "presentation/qvVeskGuiPresentationApp.h"

#include <memory>

#include "gui/core/qvVeskanGui.h"
#include "platform/qvFiles.h"
#include "platform/qvMessageBox.h"
#include "platform/qvSharedLibrary.h"

namespace
{

const char* const kCaption = "qvveskanpresentation";
// The library is loaded by its path beside the program, never through the
// system's search: a library of that name elsewhere is not ours.
const char* const kGuiLibraryName = "libqvVeskDefGui.so";
// The loaded GUI library, for the life of the process (volatile: a store
// never read is kept).
platform::qvSharedLibrary* volatile g_guiLibrary = nullptr;
const char* const kProgramExtension = ".exe";
const char* const kParametersExtension = ".bin";

typedef qvVeskanGui* (*CreateFunction)();

} // namespace

std::string qvVeskGuiPresentationApp::GetParametersFileName(const std::string& programPath)
{
    const std::string extension = kProgramExtension;
    if (programPath.size() >= extension.size() &&
        programPath.compare(programPath.size() - extension.size(), extension.size(), extension) ==
            0)
        return programPath.substr(0, programPath.size() - extension.size()) + kParametersExtension;
    return programPath + kParametersExtension;
}

std::string qvVeskGuiPresentationApp::GetGuiLibraryFileName(const std::string& programPath)
{
    const size_t slash = programPath.find_last_of('/');
    return (slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1)) +
           kGuiLibraryName;
}

void qvVeskGuiPresentationApp::Fail(const std::string& text)
{
    platform::ShowMessageBox(kCaption, text, platform::MessageBoxOk);
    m_exitCode = 1;
}

bool qvVeskGuiPresentationApp::InitInstance()
{
    // Windows' common controls and OLE have no counterpart here: wx starts
    // with the GUI library.
    try
    {
        const std::string program = platform::GetExecutablePath();
        std::unique_ptr<platform::qvSharedLibrary> library(new platform::qvSharedLibrary);
        if (program.empty() || !library->Load(GetGuiLibraryFileName(program)))
        {
            Fail(std::string("qvVeskDefGUI.dll could not be loaded. ") + "\n" +
                 (program.empty() ? "The program's own path is not known."
                                  : library->GetLastError()));
            return false;
        }
        const CreateFunction creator =
            reinterpret_cast<CreateFunction>(library->GetSymbol("CreateVeskanGui"));
        if (creator == nullptr)
        {
            Fail("Veskan: Could not retrieve GUI creator");
            return false;
        }
        // The library stays loaded until the process ends: the GUI is never
        // freed and its objects live until then. Held here, not dropped, so
        // that it stays reachable.
        g_guiLibrary = library.release();
        qvVeskanGui* gui = creator();
        if (gui == nullptr)
        {
            Fail("Veskan: Could not create GUI instance");
            return false;
        }
        gui->InitializePresentation(nullptr, GetParametersFileName(program).c_str());
        gui->RunApplication();
    }
    catch (...)
    {
        Fail("An unknown exception has occured, the presentation facade could not be created.");
    }
    return false;
}
