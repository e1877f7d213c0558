// A stand-in for the GUI library, for the presentation program's tests.
// With the creator it writes each call of the program to the file named by
// QV_FAKE_GUI_RECORD, one line each; QV_FAKE_GUI_MODE "null" makes the
// creator return none, "throw" makes it throw.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "gui/core/qvVeskanGui.h"

namespace qvFakeGui
{

void Record(const std::string& line)
{
    const char* path = std::getenv("QV_FAKE_GUI_RECORD");
    if (path != nullptr)
        std::ofstream(path, std::ios::app) << line << "\n";
}

#ifdef QV_FAKE_GUI_CREATOR
class FakeGui : public qvVeskanGui
{
public:
    void Initialize(HWND, const std::string&) override { Record("Initialize"); }
    void Initialize(HWND, const qvVeskanStartUpParams&) override { Record("Initialize"); }
    void Initialize(HWND, const qvVeskGuiStartUpParams&) override { Record("Initialize"); }
    void InitializePresentation(HWND hostWindow, const char* parametersFile) override
    {
        Record(std::string("InitializePresentation ") + (hostWindow ? "window" : "no window") +
               " " + (parametersFile ? parametersFile : "(null)"));
    }
    void RunApplication() override { Record("RunApplication"); }
    HWND GetViewHWND() const override { return nullptr; }
    qvVeskanFacade* GetCoreFacade() override { return nullptr; }
    int Execute(qvIProgressProcess*, qvIProgressHandler*) override { return 0; }
    qvIProgressHandler* CreateProgressDialog() override { return nullptr; }
};
#endif

} // namespace qvFakeGui

extern "C"
{
#ifdef QV_FAKE_GUI_CREATOR
    __attribute__((visibility("default"))) qvVeskanGui* CreateVeskanGui()
    {
        qvFakeGui::Record("CreateVeskanGui");
        const char* mode = std::getenv("QV_FAKE_GUI_MODE");
        if (mode != nullptr && std::strcmp(mode, "null") == 0)
            return nullptr;
        if (mode != nullptr && std::strcmp(mode, "throw") == 0)
            throw std::string("no GUI");
        static qvFakeGui::FakeGui gui;
        return &gui;
    }
#endif
    // A library without the GUI's exports still exports something.
    __attribute__((visibility("default"))) int qvFakeGuiVersion()
    {
        return 1;
    }
}
