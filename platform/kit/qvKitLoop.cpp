#include "platform/kit/qvKitLoop.h"

#include "platform/kit/qvKitInternal.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/weakref.h>

#include <deque>

namespace platform
{
namespace kit
{
namespace
{

// The application wx runs when the kit started it.
class KitApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

int g_users = 0;
bool g_startedHere = false;

// The thread's message queue. wx's own pending events are handled per
// handler, not in one order, so posted messages and quit requests wait here
// and are delivered from one wx callback in the order they were posted.
struct Entry
{
    bool quit = false;
    int exitCode = 0;
    wxWeakRef<wxWindow> window;
    unsigned number = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

std::deque<Entry> g_queue;
bool g_drainScheduled = false;
// A quit request has been reached and no loop has consumed it yet.
bool g_quitReached = false;
int g_quitCode = 0;

void Drain();

void ScheduleDrain()
{
    if (g_drainScheduled || g_queue.empty() || wxTheApp == nullptr)
        return;
    g_drainScheduled = true;
    wxTheApp->CallAfter(&Drain);
}

void Drain()
{
    g_drainScheduled = false;
    // Only what was queued before this round: messages posted by handlers
    // wait for the next round, so the GUI's own events are not starved.
    size_t count = g_queue.size();
    while (count-- > 0 && !g_queue.empty() && !g_quitReached)
    {
        Entry entry = g_queue.front();
        g_queue.pop_front();
        if (entry.quit)
        {
            g_quitReached = true;
            g_quitCode = entry.exitCode;
            return;
        }
        wxWindow* window = entry.window.get();
        if (window != nullptr && !window->IsBeingDeleted())
            detail::DeliverMessage(window, entry.number, entry.wParam, entry.lParam);
    }
    ScheduleDrain();
}

// Takes the quit request that ended a loop; what was posted after it stays queued.
int ConsumeQuit()
{
    const int code = g_quitCode;
    g_quitReached = false;
    g_quitCode = 0;
    ScheduleDrain();
    return code;
}

} // namespace

namespace detail
{

bool QueueMessage(wxWindow* window, unsigned number, uintptr_t wParam, intptr_t lParam)
{
    if (wxTheApp == nullptr)
        return false;
    Entry entry;
    entry.window = window;
    entry.number = number;
    entry.wParam = wParam;
    entry.lParam = lParam;
    g_queue.push_back(entry);
    ScheduleDrain();
    return true;
}

} // namespace detail

bool AcquireWx()
{
    if (g_users > 0)
    {
        ++g_users;
        return true;
    }
    if (wxTheApp == nullptr)
    {
        static int argc = 1;
        static char name[] = "qvVeskDefGui";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new KitApp);
        if (!wxEntryStart(argc, argv))
            return false;
        if (!wxTheApp->CallOnInit())
        {
            wxEntryCleanup();
            return false;
        }
        g_startedHere = true;
    }
    ++g_users;
    detail::InstallTimerProvider();
    return true;
}

void ReleaseWx()
{
    if (g_users == 0 || --g_users > 0)
        return;
    // Before wx ends: its timers go with it.
    detail::RemoveTimerProvider();
    g_queue.clear();
    g_drainScheduled = false;
    g_quitReached = false;
    if (g_startedHere)
    {
        g_startedHere = false;
        wxTheApp->OnExit();
        wxEntryCleanup();
        // Windows destroyed by the clean-up may have posted to a queue that no loop will see.
        g_queue.clear();
        g_drainScheduled = false;
    }
}

bool IsWxRunning()
{
    return wxTheApp != nullptr;
}

int RunMessageLoop(std::function<bool(long idleCount)> onIdle)
{
    if (wxTheApp == nullptr)
        return -1;
    wxGUIEventLoop loop;
    wxEventLoopActivator activator(&loop);
    // A quit that an earlier pump reached was consumed there.
    g_quitReached = false;
    ScheduleDrain();
    bool idle = true;
    long idleCount = 0;
    while (!g_quitReached)
    {
        while (idle && !g_quitReached && !loop.Pending())
        {
            const bool callerWantsMore = onIdle && onIdle(idleCount++);
            // wx's own idle work: its posted events (the message queue's
            // deliveries among them) and the windows' update-UI events.
            wxTheApp->ProcessPendingEvents();
            const bool wxWantsMore = wxTheApp->ProcessIdle() || wxTheApp->HasPendingEvents();
            if (!callerWantsMore && !wxWantsMore)
                idle = false;
        }
        if (g_quitReached)
            break;
        loop.Dispatch();
        idle = true;
        idleCount = 0;
    }
    return ConsumeQuit();
}

void PostQuitMessage(int exitCode)
{
    if (wxTheApp == nullptr)
        return;
    Entry entry;
    entry.quit = true;
    entry.exitCode = exitCode;
    g_queue.push_back(entry);
    ScheduleDrain();
}

bool PumpPending()
{
    if (wxTheApp == nullptr)
        return false;
    // Bounded, as idle handlers may keep asking for more.
    const int kMaxRounds = 1000;
    wxGUIEventLoop loop;
    wxEventLoopActivator activator(&loop);
    for (int round = 0; round < kMaxRounds && !g_quitReached; ++round)
    {
        bool busy = false;
        while (loop.Pending() && !g_quitReached && round++ < kMaxRounds)
        {
            loop.Dispatch();
            busy = true;
        }
        if (wxTheApp->HasPendingEvents())
        {
            wxTheApp->ProcessPendingEvents();
            busy = true;
        }
        if (wxTheApp->ProcessIdle())
            busy = true;
        if (!busy)
            break;
    }
    if (!g_quitReached)
        return false;
    ConsumeQuit();
    return true;
}

namespace
{
int g_timerHolds = 0;
} // namespace

qvKitTimerHold::qvKitTimerHold()
{
    ++g_timerHolds;
}

qvKitTimerHold::~qvKitTimerHold()
{
    --g_timerHolds;
}

bool AreTimersHeld()
{
    return g_timerHolds > 0;
}

} // namespace kit
} // namespace platform
