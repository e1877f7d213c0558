// Writes the six built-in layouts from a real frame, so that they name its
// panes as the frame of this build names them. Run it again whenever the
// frame's panes or toolbars change, then rebuild the GUI library:
//
//   cmake --build build --target qvMakeBuiltinLayouts
//   xvfb-run -a build/gui/qvMakeBuiltinLayouts gui/core/layouts
//
// Each layout is the workspace the frame saves (the panes' arrangement and
// each toolbar's record) after its panes were shown or hidden as the layout
// wants. The frame carries the exit toolbar, and with the verifier the
// material-removal toolbar, so that loading a layout shows them where they
// exist.
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiBuiltinLayouts.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiLayoutFile.h"
#include "gui/shell/qvVeskFrame.h"
#include "platform/kit/qvKitLoop.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

enum class Windows
{
    All,
    AllButSimulation,
    None
};

struct Layout
{
    unsigned int id;
    const char* file;
    bool verifier;
    Windows windows;
};

const Layout kLayouts[] = {
    {qvVeskGuiLayout::kLayoutAllWindowsVerifier, "409-all-windows-verifier.layout", true,
     Windows::All},
    {qvVeskGuiLayout::kLayoutDefaultVerifier, "410-default-verifier.layout", true,
     Windows::AllButSimulation},
    {qvVeskGuiLayout::kLayoutNoWindowsVerifier, "411-no-windows-verifier.layout", true,
     Windows::None},
    {qvVeskGuiLayout::kLayoutAllWindows, "412-all-windows.layout", false, Windows::All},
    {qvVeskGuiLayout::kLayoutDefault, "413-default.layout", false, Windows::AllButSimulation},
    {qvVeskGuiLayout::kLayoutNoWindows, "414-no-windows.layout", false, Windows::None},
};

const char* const kScratchKey = "qvMakeBuiltinLayouts";

bool Shown(const std::string& name, Windows windows)
{
    if (windows == Windows::None)
        return false;
    return !(windows == Windows::AllButSimulation && name == qvVeskFrame::kPaneSimulation);
}

void Arrange(qvVeskFrame& frame, Windows windows)
{
    // The docking bars, a tabbed bar for its pages; toolbars and the view
    // always show.
    std::vector<std::string> bars;
    wxAuiPaneInfoArray& panes = frame.GetDockManager().GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
    {
        const wxAuiPaneInfo& pane = panes.Item(i);
        const std::string name = pane.name.ToStdString();
        if (pane.IsToolbar() || pane.dock_direction == wxAUI_DOCK_CENTRE)
            frame.ShowPane(name, true);
        else if (frame.GetTabbedPages(name).empty())
            bars.push_back(name);
        else
            for (const std::string& page : frame.GetTabbedPages(name))
                bars.push_back(page);
    }
    for (const std::string& name : bars)
        frame.ShowPane(name, Shown(name, windows));
    frame.RecalcLayout();
}

void Write(const Layout& layout, const std::filesystem::path& folder)
{
    qvVeskGuiFlags::SetAllowExitToolbar(true);
    qvVeskFrame* frame = new qvVeskFrame;
    if (!frame->Create())
        throw std::runtime_error("the frame could not be created");
    if (layout.verifier)
        frame->CreateVerifierToolbar();
    Arrange(*frame, layout.windows);
    const std::string key = std::string(kScratchKey) + "\\" + std::to_string(layout.id);
    if (!frame->SaveWorkspace(key))
        throw std::runtime_error("the workspace could not be saved");
    qvVeskGuiLayout::SaveLayoutFile(key, (folder / layout.file).string());
    frame->Destroy();
    platform::kit::PumpPending();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder of the layout files>\n", argv[0]);
        return 2;
    }
    // The workspaces go to a settings store of their own.
    char scratch[] = "/tmp/qvMakeBuiltinLayouts.XXXXXX";
    if (mkdtemp(scratch) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("QV_SETTINGS_HOME", scratch, 1);
    int status = 0;
    if (!platform::kit::AcquireWx())
    {
        std::fprintf(stderr, "wx could not be started (is there a display?)\n");
        status = 1;
    }
    else
    {
        try
        {
            for (const Layout& layout : kLayouts)
            {
                Write(layout, argv[1]);
                std::printf("%s\n", layout.file);
            }
        }
        catch (const misc::qvException& e)
        {
            std::fprintf(stderr, "%s\n", e.GetErrorMessage().c_str());
            status = 1;
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "%s\n", e.what());
            status = 1;
        }
        platform::kit::ReleaseWx();
    }
    std::filesystem::remove_all(scratch);
    return status;
}
