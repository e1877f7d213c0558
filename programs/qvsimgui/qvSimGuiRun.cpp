/*
 * Hosts the simulation GUI from its library for one run and reports on it. SimGuiMain checks the
 * options, loads the library, writes the settings file and runs one SimGuiSession; machine, NC
 * input and mode reach the GUI only through that file, so it must be written before the GUI is
 * initialized. RunGui then starts a timer and enters the GUI's own loop, in which the ticks drive
 * a small state machine through the commands, the wait for the run, the picture and the end.
 * Report writes progress to stdout, while Fail writes to stderr and turns the exit status to 1
 * without stopping the run by itself.
 */
#include "programs/qvsimgui/qvSimGuiRun.h"

#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskanGui.h"
#include "gui/shell/qvVeskGuiFactory.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanNotificationRecords.h"
#include "outside/veskan/core/qvVeskanViewService.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"
#include "platform/qvFiles.h"
#include "platform/qvPrivateProfile.h"
#include "platform/qvProcess.h"
#include "programs/guihost/qvGuiHost.h"
#include "programs/hostkit/qvHostCommandLine.h"
#include "programs/qvsimgui/qvSimGuiJobBar.h"
#include "programs/qvsimgui/qvSimGuiOptions.h"

#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menuitem.h>
#include <wx/panel.h>
#include <wx/propgrid/propgrid.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

namespace
{

namespace fs = std::filesystem;

const char* const kProgram = "qvsimgui";
const char* const kLibraryName = "libqvVeskDefGui.so";
const char* const kTextsName = "qvVeskan_res.dll";
const char* const kLauncherName = "Pandrel";
const char* const kSettingsName = "gui_settings.ini";
const char* const kSection = "startup";
const size_t kValueSize = 4096;
// One step of the session's state machine. With five settling ticks the window gets about half a
// second to draw.
const int kTickMs = 100;
// Ticks between raising the window and reading its pixels: it draws again meanwhile.
const int kSettleTicks = 5;
// File > report of the GUI frame.
const int kCreateReportCommand = 35966;
const int kHostShowTimeoutMs = 5000;
const wxSize kHostSize(1100, 800);

fs::path ProgramFolder()
{
    return fs::path(platform::GetExecutablePath()).parent_path();
}

// The file beside the program, else the build's.
std::string BesideOrBuilt(const char* name, const char* built)
{
    // The error code keeps exists from throwing; a path that cannot be examined counts as absent.
    // The build's path is returned without a check of its own.
    const fs::path beside = ProgramFolder() / name;
    std::error_code error;
    return fs::exists(beside, error) ? beside.string() : std::string(built);
}

void WriteStartup(const std::string& file, const char* key, const std::string& value)
{
    if (!platform::WritePrivateProfileString(kSection, key, value, file))
        HostRefuse("cannot write settings " + file);
}

std::string Rect(const wxRect& rect)
{
    std::ostringstream text;
    // Position, then size: a rectangle at 10, 20 of 800 by 600 reads "10,20 800x600".
    text << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    return text.str();
}

// A failed wx check is a line on stderr, never a box that stops the user.
void LogAssertion(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message)
{
    std::cerr << kProgram << ": wx check failed at " << file.utf8_string() << ":" << line << " in "
              << function.utf8_string() << ": " << condition.utf8_string() << " "
              << message.utf8_string() << std::endl;
}

// The titles of the GUI's menu bar (the frame's toolbar named "MenuBar"),
// without their mnemonic marks.
std::string MenuTitles(const wxWindow& frame)
{
    // A frame without such a window, or with one of another class, gives null here and so an empty
    // list of titles.
    const auto* bar = dynamic_cast<const wxAuiToolBar*>(frame.FindWindow("MenuBar"));
    std::string titles;
    if (bar == nullptr)
        return titles;
    for (size_t i = 0; i < bar->GetToolCount(); ++i)
    {
        const wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
        if (tool == nullptr || tool->GetKind() == wxITEM_SEPARATOR)
            continue;
        // The separator goes before every title but the first, so "&File" and "&View" become
        // "File, View".
        titles += (titles.empty() ? "" : ", ") + wxStripMenuCodes(tool->GetLabel()).utf8_string();
    }
    return titles;
}

wxRect ScreenClientRect(const wxWindow& window)
{
    // The client size carries no position, so the client area's own origin is converted to screen
    // coordinates to go with it.
    return wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
}

// One run of the GUI: the host's window when asked, the GUI's start from the
// settings file, the commands, the run, the picture and the end.
class SimGuiSession : public wxEvtHandler
{
public:
    SimGuiSession(qvGuiHost& host, const qvSimGuiOptions& options, std::string settings)
        : m_host(host), m_options(options), m_settings(std::move(settings))
    {
    }

    // The order is fixed: wx is acquired before the timer and windows are made, the texts are
    // loaded before the button labels are taken from them, and timer and host window go before wx
    // is released. The status is 1 once anything has called Fail.
    int Run()
    {
        if (!platform::kit::AcquireWx())
            HostRefuse("cannot start the GUI: no display");
        wxSetAssertHandler(LogAssertion);
        // Unattended, the GUI's boxes and wx's own complaints stay text on
        // stderr, wx's chatter of its debug build away; with a user they show.
        LoadTexts();
        if (!m_options.m_exitWhenDone)
            platform::kit::InstallMessageBoxHandler(ButtonLabels());
        else
        {
            // SetActiveTarget hands back the former log target, which the caller then owns, hence
            // the delete.
            delete wxLog::SetActiveTarget(new wxLogStderr);
            wxLog::SetLogLevel(wxLOG_Warning);
        }
        Report("settings: " + m_settings);
        m_timer = std::make_unique<wxTimer>(this);
        Bind(wxEVT_TIMER, &SimGuiSession::OnTick, this);
        // When the host window was asked for but does not come up, the GUI is not started;
        // MakeHostWindow has already marked the failure, and the clean-up below still runs.
        if (!m_options.m_inWindow || MakeHostWindow())
            RunGui();
        m_timer.reset();
        // Destroy may only queue a top-level window for deletion, so the pending events are pumped
        // afterwards, while wx is still held.
        if (m_hostFrame)
            m_hostFrame->Destroy();
        platform::kit::PumpPending();
        platform::kit::ReleaseWx();
        return m_failed ? 1 : 0;
    }

private:
    // The phases only go forward. Settling is skipped when no screenshot is wanted, and Finish
    // goes straight to Done from whichever phase it is called in.
    enum class Phase
    {
        Commands,
        Running,
        Settling,
        Done
    };

    void Report(const std::string& line) { std::cout << line << std::endl; }

    void Fail(const std::string& text)
    {
        std::cerr << kProgram << ": " << text << std::endl;
        // The flag is never cleared, so a later success does not hide an earlier failure.
        m_failed = true;
    }

    bool MakeHostWindow()
    {
        // wx deletes the frame after Destroy, and the panel with it as its child, so neither is
        // held by an owning pointer.
        m_hostFrame = new wxFrame(nullptr, wxID_ANY, kProgram, wxDefaultPosition, kHostSize);
        m_hostFrame->CreateStatusBar();
        m_hostFrame->SetStatusText(wxString::FromUTF8(m_options.m_machine));
        // The frame's only child fills its client area.
        m_hostWindow = new wxPanel(m_hostFrame);
        m_hostWindow->Bind(platform::kit::QV_EVT_KIT_MESSAGE,
                           [](platform::kit::qvKitMessageEvent& event)
                           {
                               // The GUI's exit asks this host to close it.
                               if (event.GetNumber() == platform::kit::kMsgChildExit)
                                   platform::kit::PostQuitMessage(0);
                               else
                                   event.Skip();
                           });
        m_hostFrame->Bind(wxEVT_CLOSE_WINDOW,
                          [](wxCloseEvent& event)
                          {
                              // The GUI goes first, then this window.
                              if (event.CanVeto())
                                  event.Veto();
                              platform::kit::PostQuitMessage(0);
                          });
        m_hostFrame->Show();
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kHostShowTimeoutMs);
        // Show can return before the display has the window up. Events are pumped meanwhile, for
        // without them it might never appear, and the wait is limited to five seconds.
        while (!m_hostWindow->IsShownOnScreen() && std::chrono::steady_clock::now() < end)
        {
            platform::kit::PumpPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The loop ends on success and on timeout alike, so the state is asked once more.
        if (!m_hostWindow->IsShownOnScreen())
        {
            Fail("the host window did not come up on the display");
            return false;
        }
        Report("host client area: " + Rect(ScreenClientRect(*m_hostWindow)));
        return true;
    }

    void RunGui()
    {
        // The GUI is made by the host object and has to go back to it through FreeVeskanGui, which
        // happens below whether or not the GUI started.
        m_gui = m_host.CreateVeskanGui();
        if (m_gui == nullptr)
        {
            Fail("the GUI library could not make its GUI");
            return;
        }
        // The panel's handle is passed only with --in-window; otherwise the GUI gets a null
        // parent.
        m_gui->Initialize(m_hostWindow ? platform::kit::ToHandle(m_hostWindow) : nullptr,
                          m_settings);
        // Initialize's outcome is judged by the view window: no handle means that the GUI did not
        // start, and all steps that need a frame are skipped.
        m_frame = m_gui->GetViewHWND();
        if (m_frame == nullptr)
            Fail("the GUI did not start (its messages say why)");
        else
        {
            CheckLoads();
            AddJob();
            ReportVerification();
            wxWindow* frame = platform::kit::ToWindow(m_frame);
            Report("GUI window: " + Rect(ScreenClientRect(*frame)));
            const wxSize size = frame->GetSize();
            // The title exists only for a top-level window; any other kind of window is reported
            // with an empty one.
            const auto* top = dynamic_cast<const wxTopLevelWindow*>(frame);
            const std::string title = top != nullptr ? top->GetTitle().utf8_string() : "";
            Report("window: \"" + title + "\" " + std::to_string(size.x) + "x" +
                   std::to_string(size.y));
            Report("menus: " + MenuTitles(*frame));
            // The timer has to start before RunApplication, which holds control until the GUI's
            // loop ends: the whole of Advance runs from ticks inside that call.
            m_timer->Start(kTickMs);
            m_gui->RunApplication();
            m_timer->Stop();
            // These reports read the core, so they come after the loop but before the GUI is
            // freed.
            ReportSimulation();
            if (m_materialMode)
                ReportMaterial();
            // The bar's destructor may call the frame's factory, so the bar is dropped while the
            // GUI still exists.
            m_jobBar.reset();
        }
        m_host.FreeVeskanGui(m_gui);
        m_gui = nullptr;
    }

    // A failed load is recorded and the session goes on, so the GUI still opens and later steps
    // still report.
    void CheckLoads()
    {
        qvVeskanFacade* core = m_gui->GetCoreFacade();
        if (!m_options.m_machine.empty())
        {
            if (core == nullptr || !core->IsMachineLoaded())
                Fail("the GUI could not load the machine " + m_options.m_machine);
            else
                Report("machine: " + m_options.m_machine);
        }
        if (!m_options.m_nc.empty())
        {
            // Success is judged by the operations in the core. The count stays 0 without a core,
            // so that case is reported as a failed load too.
            size_t operations = 0;
            if (core != nullptr)
                for (auto op = core->GetOperationsBegin(); op != core->GetOperationsEnd(); ++op)
                    ++operations;
            if (operations == 0)
                Fail("the GUI could not load the NC file " + m_options.m_nc);
            else
                Report("NC input: " + m_options.m_nc + ", " + std::to_string(operations) +
                       " operations");
        }
    }

    // What the host adds to the GUI through its frame's factory: the
    // report's gouge rows, the Job bar, and the launcher its presentations
    // are packed with.
    void AddJob()
    {
        qvVeskanFacade* core = m_gui->GetCoreFacade();
        // The frame answers this message with the factory's address as the message result, hence
        // the cast. The session uses the factory but does not own it.
        auto* factory = reinterpret_cast<qvVeskGuiFactory*>(
            platform::kit::SendWindowMessage(m_frame, platform::kit::kMsgGuiFactory, 0, 0));
        if (factory == nullptr || core == nullptr)
        {
            Fail("the GUI's frame gave no factory");
            return;
        }
        factory->SetPendingGougeRows(true);
        const std::string launcher = FindSimGuiLauncher();
        core->SetPresentationLauncher(launcher);
        Report("presentation launcher: " + launcher);
        m_jobBar = std::make_unique<qvSimGuiJobBar>(m_frame, *factory, m_texts);
        // The name is read from the settings, not from the options, so an NC file set there
        // without --nc is listed as well. With an empty move list the bar shows no name, even if
        // the settings hold one.
        const std::string nc =
            platform::GetPrivateProfileString(kSection, "ncfile", "", kValueSize, m_settings);
        if (!m_jobBar->Show(JobFigures(*core, core->IsMoveListEmpty() ? "" : nc, m_texts)))
        {
            Fail("the Job bar has no grid");
            return;
        }
        Report("job bar: " + m_jobBar->GetCaption());
        for (const std::string& row : m_jobBar->ReadRows())
            Report("job " + row);
    }

    // The Job bar speaks the GUI's language: the texts the settings name, else
    // those beside them, in the user's language; without them its own words.
    void LoadTexts()
    {
        std::string file = platform::GetPrivateProfileString(kSection, "resourcefilename", "",
                                                             kValueSize, m_settings);
        if (file.empty())
            file = (fs::path(m_settings).parent_path() / kTextsName).string();
        // A failure needs no report: Text and ButtonLabels ask IsLoaded before they use the texts.
        try
        {
            m_texts.SetFile(file);
        }
        catch (const std::exception&)
        {
        }
    }

    // The box's buttons in the texts' words, else the kit's own.
    platform::kit::qvKitMessageBoxLabels ButtonLabels() const
    {
        platform::kit::qvKitMessageBoxLabels labels;
        // Each text id is paired with the label it fills.
        const std::pair<uint32_t, std::string*> words[] = {
            {1, &labels.ok}, {2, &labels.cancel}, {3, &labels.yes}, {4, &labels.no}};
        for (const auto& word : words)
        {
            // The try stands inside the loop so that one missing word leaves only its own label at
            // the kit's default and the others are still fetched.
            try
            {
                if (m_texts.IsLoaded())
                    *word.second = m_texts.GetMsg(word.first, "MessageBox");
            }
            catch (...)
            {
            }
        }
        return labels;
    }

    // In material mode: whether the stock is cut, or why not.
    void ReportVerification()
    {
        // The mode comes from the settings file, so material mode counts whether --mode wrote it
        // or the file already had it. The flag is kept for MeasureView and ReportMaterial later.
        m_materialMode = platform::GetPrivateProfileString(kSection, "simmode", "", kValueSize,
                                                           m_settings) == "material";
        qvVeskanFacade* core = m_gui->GetCoreFacade();
        if (!m_materialMode || core == nullptr)
            return;
        if (core->IsVerifierAvailable())
            Report("verification: on");
        else
            Report("verification: unavailable (" + core->GetVerifierUnavailableReason() + ")");
    }

    // After the run: what was cut, and where the view and the stock were on
    // the window (the screenshot's pixels).
    void ReportMaterial()
    {
        qvVeskanFacade* core = m_gui != nullptr ? m_gui->GetCoreFacade() : nullptr;
        if (core == nullptr)
            return;
        double removed = 0.0;
        // A false result drops the line, so a volume of 0.000 is printed only when the core gave
        // one.
        if (core->GetRemovedVolume(removed))
        {
            char text[64];
            std::snprintf(text, sizeof text, "%.3f", removed);
            Report(std::string("removed volume: ") + text);
        }
        // The rectangles are set by MeasureView near the end of the run. If the user closed the
        // GUI earlier, there is nothing to print.
        if (!m_viewKnown)
            return;
        Report("view: " + Rect(m_view));
        if (m_stockKnown)
            Report("workpiece on screen: " + Rect(m_stock));
    }

    // The view's place on the GUI's window and the stock's pixels in it, as
    // the picture shows them.
    void MeasureView()
    {
        // Runs while the windows still exist and stores plain rectangles, since ReportMaterial
        // prints them only after the GUI's loop has ended.
        qvVeskanFacade* core = m_gui->GetCoreFacade();
        const wxWindow* frame = platform::kit::ToWindow(m_frame);
        if (core == nullptr || frame == nullptr)
            return;
        auto* view = static_cast<qvVeskanViewService*>(core->GetViewService());
        const wxWindow* canvas = platform::kit::ToWindow(view->GetViewHWND());
        if (canvas == nullptr)
            return;
        const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
        const wxPoint corner = canvas->ClientToScreen(wxPoint(0, 0));
        // Both corners are in screen coordinates, so their difference is the place within the
        // frame's client area, which is also the picture's area. With the frame at 100,50 and the
        // canvas at 310,130 the view lies at 210,80.
        m_view = wxRect(corner - origin, canvas->GetClientSize());
        m_viewKnown = true;
        qvVeskanViewService::PixelBox box;
        m_stockKnown = view->FindStockPixels(box);
        // The box is counted from the view's corner and is shifted onto the frame: x 15 in a view
        // at x 210 becomes 225.
        if (m_stockKnown)
            m_stock = wxRect(m_view.x + box.m_x, m_view.y + box.m_y, box.m_width, box.m_height);
    }

    int SimulationState() const
    {
        qvVeskanFacade* core = m_gui != nullptr ? m_gui->GetCoreFacade() : nullptr;
        // Without a core the run counts as stopped, so the wait in Advance cannot hang on it.
        return core == nullptr ? qvVeskanSimulationStatus::Stopped
                               : core->GetSimulationStatus().GetState();
    }

    void ReportSimulation()
    {
        const char* const words[] = {"stopped", "paused", "running"};
        const int state = SimulationState();
        // The state is the index into the words, so their order must follow the status values. A
        // state outside the three prints nothing.
        if (state >= 0 && state <= 2)
            Report(std::string("simulation: ") + words[state]);
    }

    void OnTick(wxTimerEvent&)
    {
        // A command may open a modal dialog whose loop ticks on.
        if (m_busy || m_phase == Phase::Done)
            return;
        m_busy = true;
        // Exceptions are stopped here, before they reach the event loop that called the handler.
        // Both handlers record the failure and end the run.
        try
        {
            Advance();
        }
        catch (const std::exception& e)
        {
            Fail(e.what());
            Finish();
        }
        catch (...)
        {
            Fail("the run failed");
            Finish();
        }
        // Reached after a caught exception as well, so later ticks are not shut out.
        m_busy = false;
    }

    void Advance()
    {
        // The GUI's user may have closed it meanwhile.
        if (!platform::kit::IsWindowAlive(m_frame))
        {
            Finish();
            return;
        }
        switch (m_phase)
        {
        case Phase::Commands:
            // All commands run within one tick, in the order given. One that does not run is
            // recorded as a failure, and the rest are still sent.
            for (const int command : m_options.m_commands)
            {
                const bool ran = platform::kit::RunWindowCommand(m_frame, command);
                Report("command " + std::to_string(command) + (ran ? ": ran" : ": not run"));
                if (!ran)
                    Fail("the GUI did not run command " + std::to_string(command) +
                         " (no such command, or not enabled)");
            }
            // The simulation's state is looked at from the next tick on, not in the one that sent
            // the commands.
            m_phase = Phase::Running;
            return;
        case Phase::Running:
            // Only --run makes the session wait, and only while the state is Running: a paused
            // simulation ends the wait just as a stopped one does.
            if (m_options.m_run && SimulationState() == qvVeskanSimulationStatus::Running)
                return;
            if (m_options.m_screenshot.empty())
            {
                // Without a picture there is nothing to settle, so the view is measured at once.
                if (m_materialMode)
                    MeasureView();
                Finish();
                return;
            }
            // The picture is read from the screen, where a window lying on top would be copied
            // too.
            RaiseGui();
            m_phase = Phase::Settling;
            return;
        case Phase::Settling:
            // The count goes up before the comparison: with a limit of 5, four ticks return and
            // the fifth takes the picture.
            if (++m_settleTicks < kSettleTicks)
                return;
            // Measured in the same tick as the picture, so that the reported rectangles fit its
            // pixels.
            if (m_materialMode)
                MeasureView();
            TakeScreenshot();
            Finish();
            return;
        case Phase::Done:
            return;
        }
    }

    void RaiseGui()
    {
        // With --in-window the GUI lies inside the host's frame, so that frame has to come to the
        // front first.
        if (m_hostFrame)
            m_hostFrame->Raise();
        wxWindow* frame = platform::kit::ToWindow(m_frame);
        frame->Raise();
        frame->Refresh();
    }

    void TakeScreenshot()
    {
        const wxWindow* frame = platform::kit::ToWindow(m_frame);
        const wxRect rect = ScreenClientRect(*frame);
        wxBitmap bitmap(rect.width, rect.height, 24);
        {
            // The inner block ends the memory DC before the bitmap is converted; a bitmap still
            // selected into a DC should not be used elsewhere.
            wxScreenDC screen;
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
        }
        // Saving needs a registered PNG handler, which wx does not set up by itself. It is added
        // only if absent, and wx takes ownership of it.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        // A failure is this program's one line, not a box of wx's.
        wxLogNull quiet;
        if (!bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(m_options.m_screenshot),
                                              wxBITMAP_TYPE_PNG))
        {
            Fail("cannot write the screenshot " + m_options.m_screenshot);
            return;
        }
        Report("screenshot: " + m_options.m_screenshot + " (" + std::to_string(rect.width) + "x" +
               std::to_string(rect.height) + ")");
    }

    // The statistics bar's list among the frame's windows: the property
    // list that holds the total time.
    static wxPropertyGrid* FindStatistics(wxWindow* window)
    {
        // Searches depth first from the given window. A property grid without that row does not
        // end the search, so other grids in the frame are passed over.
        auto* grid = dynamic_cast<wxPropertyGrid*>(window);
        if (grid != nullptr && grid->GetPropertyByName("Total.Time") != nullptr)
            return grid;
        for (wxWindow* child : window->GetChildren())
            if (wxPropertyGrid* found = FindStatistics(child))
                return found;
        return nullptr;
    }

    // The statistics bar's rows as its window shows them.
    void ReportStatistics()
    {
        wxPropertyGrid* stats = FindStatistics(platform::kit::ToWindow(m_frame));
        if (stats == nullptr)
            return;
        // Names as the grid's properties carry them. A row the grid lacks is left out without a
        // failure.
        for (const char* name : {"MoveNumber", "Total.Time", "Total.FeedTime", "Total.RapidTime",
                                 "Total.Distance", "Total.FeedDistance", "Total.RapidDistance"})
        {
            const wxPGProperty* row = stats->GetPropertyByName(name);
            if (row != nullptr)
                Report(std::string("statistics ") + name + ": " +
                       row->GetValueAsString().utf8_string());
        }
    }

    // The frame's own report command, its save dialog answered with the file.
    void ExportReport()
    {
        const std::string path = m_options.m_report;
        // For the length of one command the kit's file dialog is replaced by a function that
        // returns the wanted path as if the user had chosen it. The path is captured by value.
        const platform::kit::qvKitFileDialogRunner previous = platform::kit::SetFileDialogRunner(
            [path](bool, const std::string&, const std::string&, const std::string&,
                   std::string& chosen)
            {
                chosen = path;
                return platform::kit::kKitFileOk;
            });
        const bool ran = platform::kit::RunWindowCommand(m_frame, kCreateReportCommand);
        // The former runner is put back straight away, as the GUI may stay open and its user's own
        // dialogs must ask again.
        platform::kit::SetFileDialogRunner(previous);
        if (!ran || !fs::exists(path))
            Fail("the GUI did not write the report " + path);
        else
            Report("report: " + path);
    }

    void Finish()
    {
        // The test for Done lets the statistics and the export happen at most once, and both need
        // the frame's windows to be alive.
        if (m_phase != Phase::Done && platform::kit::IsWindowAlive(m_frame))
        {
            ReportStatistics();
            if (!m_options.m_report.empty())
                ExportReport();
        }
        m_phase = Phase::Done;
        // With a user present the GUI stays open. The timer ticks on, but OnTick returns at once
        // in the Done phase.
        if (!m_options.m_exitWhenDone)
            return;
        m_timer->Stop();
        // Ends the GUI's loop, which brings control back to RunGui after RunApplication.
        platform::kit::PostQuitMessage(0);
    }

    qvGuiHost& m_host;
    // Held by reference, so the options must outlive the session; SimGuiMain keeps them in a local
    // next to it.
    const qvSimGuiOptions& m_options;
    const std::string m_settings;
    // Owned through m_host, and null outside the span between creation and FreeVeskanGui.
    qvVeskanGui* m_gui = nullptr;
    misc::qvResourceDll m_texts;
    std::unique_ptr<qvSimGuiJobBar> m_jobBar;
    HWND m_frame = nullptr;
    // The weak reference turns null when wx destroys the frame, so Run and RaiseGui can test it
    // before use.
    wxWeakRef<wxFrame> m_hostFrame;
    wxPanel* m_hostWindow = nullptr;
    std::unique_ptr<wxTimer> m_timer;
    Phase m_phase = Phase::Commands;
    // Counts the ticks spent in Settling only.
    int m_settleTicks = 0;
    // True while Advance is working, so that a tick from a nested loop does not enter it again.
    bool m_busy = false;
    bool m_failed = false;
    bool m_materialMode = false;
    bool m_viewKnown = false;
    bool m_stockKnown = false;
    wxRect m_view;
    wxRect m_stock;
};

} // namespace

std::string FindSimGuiLibrary()
{
    return BesideOrBuilt(kLibraryName, QV_SIMGUI_BUILD_LIBRARY);
}

std::string FindSimGuiLauncher()
{
    return BesideOrBuilt(kLauncherName, QV_SIMGUI_BUILD_LAUNCHER);
}

// Returns the absolute path of the settings file after writing the start-up keys. Keys of options
// not given mostly stay as they are, so a file can hold a machine from earlier. The key autostart
// is written as "0" when input is given without --run, which overrides a "1" left there; with
// neither input nor --run it is untouched.
std::string PrepareSimGuiSettings(const qvSimGuiOptions& options)
{
    const std::string file = options.m_settings.empty() ? (ProgramFolder() / kSettingsName).string()
                                                        : fs::absolute(options.m_settings).string();
    std::error_code error;
    // An absent settings file is accepted, while one that exists must be readable.
    if (fs::exists(file, error))
        RequireHostReadableFile("settings", file);
    // Comes before the first write, so a refusal leaves the settings file unchanged. A machine
    // already named in the file is enough for --nc.
    if (!options.m_nc.empty() && options.m_machine.empty() &&
        platform::GetPrivateProfileString(kSection, "machinefile", "", kValueSize, file).empty())
        HostRefuse("--nc needs a machine (--machine, or machinefile in the settings)");
    // Paths are stored absolute, so they do not depend on the folder the settings are later read
    // from.
    if (!options.m_machine.empty())
        WriteStartup(file, "machinefile", fs::absolute(options.m_machine).string());
    if (!options.m_nc.empty())
        WriteStartup(file, "ncfile", fs::absolute(options.m_nc).string());
    if (!options.m_machine.empty() || !options.m_nc.empty())
        WriteStartup(file, "autoload", "1");
    // Loaded without --run, the input waits for its user.
    if (options.m_run || !options.m_machine.empty() || !options.m_nc.empty())
        WriteStartup(file, "autostart", options.m_run ? "1" : "0");
    if (!options.m_mode.empty())
    {
        // The mode is read as the saved UI state, whatever the verifier was before.
        WriteStartup(file, "simmode", options.m_mode);
        WriteStartup(file, "saveuistate", "1");
        WriteStartup(file, "wasverifierenabled", "-1");
    }
    // The GUI finds its texts beside its settings or where they name them.
    if (platform::GetPrivateProfileString(kSection, "resourcefilename", "", kValueSize, file)
            .empty() &&
        !fs::exists(fs::path(file).parent_path() / kTextsName, error))
        WriteStartup(file, "resourcefilename", BesideOrBuilt(kTextsName, QV_SIMGUI_BUILD_TEXTS));
    return file;
}

int SimGuiMain(int argc, const char* const* argv)
{
    platform::KeepFreedMemory();
    return RunHostMain(
        kProgram, 1,
        [argc, argv]
        {
            // The program's own name is stepped over, as the parser expects only the arguments
            // after it.
            const qvSimGuiOptions options = ParseSimGuiOptions(argc - 1, argv + 1);
            if (options.m_help)
            {
                std::cout << SimGuiUsage();
                return 0;
            }
            if (!options.m_machine.empty())
                RequireHostReadableFile("machine", options.m_machine);
            if (!options.m_nc.empty())
                RequireHostReadableFile("NC file", options.m_nc);
            if (!options.m_screenshot.empty())
            {
                // Made absolute first, because a bare name such as "shot.png" has an empty parent
                // path; this way it resolves to the current folder. The check comes before the GUI
                // starts, so a wrong folder does not cost a whole run.
                const fs::path folder = fs::absolute(options.m_screenshot).parent_path();
                std::error_code error;
                if (!fs::is_directory(folder, error))
                    HostRefuse("cannot write the screenshot " + options.m_screenshot +
                               ": no folder " + folder.string());
            }
            const std::string library = FindSimGuiLibrary();
            std::cout << "library: " << library << std::endl;
            qvGuiHost host;
            if (!host.Load(library))
                HostRefuse("cannot load the GUI library " + library + ": " + host.GetLastError());
            // The settings are written only once the library has loaded, so a failed load does not
            // alter the file.
            const std::string settings = PrepareSimGuiSettings(options);
            // The session is a temporary that is destroyed at the end of this statement, and so
            // before the library is unloaded.
            const int status = SimGuiSession(host, options, settings).Run();
            host.Unload();
            return status;
        });
}
