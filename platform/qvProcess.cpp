/*
 * Starts and watches child programs, and offers helpers for the current process. A child is
 * spawned once per object; polling and waiting both go through one function that collects its exit
 * status, after which its id is no longer used. The termination-signal object swaps in handlers
 * that just note the first signal, for its owner to poll, and puts the earlier handlers back when
 * it is destroyed. Its state is global, so one such object should exist at a time.
 */
#include "platform/qvProcess.h"

#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform
{

ChildProcess::~ChildProcess()
{
    // An ended program is collected; a running one is left to run.
    if (IsStarted() && !m_ended)
        Reap(false);
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& folder, bool searchPath)
{
    // The first argument becomes the program's argv[0], so the list may not be empty.
    if (IsStarted() || program.empty() || arguments.empty())
        return EINVAL;
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which outlive the spawn call.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    int result = 0;
    // The folder change takes place in the child; the caller's working folder stays as it is.
    if (!folder.empty())
        result = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t id = 0;
    if (result == 0)
        result = searchPath
                     ? posix_spawnp(&id, program.c_str(), &actions, nullptr, argv.data(), environ)
                     : posix_spawn(&id, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return result;
    // Set after success, so a failed start leaves the object as it was.
    m_id = id;
    m_ended = false;
    m_status = -1;
    return 0;
}

bool ChildProcess::IsRunning()
{
    if (!IsStarted() || m_ended)
        return false;
    Reap(false);
    return !m_ended;
}

void ChildProcess::Wait()
{
    if (IsStarted() && !m_ended)
        Reap(true);
}

void ChildProcess::Reap(bool block)
{
    int status = 0;
    pid_t result;
    // With WNOHANG the call returns at once, with 0 while the child still runs. An interrupted
    // wait is repeated.
    do
        result = ::waitpid(static_cast<pid_t>(m_id), &status, block ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return;
    // An error also counts as ended, with status -1, so that callers do not keep polling a child
    // that cannot be waited for.
    m_ended = true;
    if (result < 0)
        m_status = -1;
    else if (WIFEXITED(status))
        m_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_status = 128 + WTERMSIG(status);
}

bool ChildProcess::SendSignal(int signalNumber)
{
    // A collected id may already belong to another process.
    return IsStarted() && !m_ended && ::kill(static_cast<pid_t>(m_id), signalNumber) == 0;
}

std::string GetErrorText(int error)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in the buffer.
    return ::strerror_r(error, buffer, sizeof(buffer));
}

long GetOwnProcessId()
{
    return static_cast<long>(::getpid());
}

void RestartWithEnvironment(const char* name, const char* value, int argc, const char* const* argv)
{
    // A variable that is already set ends the call. This also stops the restarted program, which
    // inherits it, from restarting again.
    if (::getenv(name) != nullptr || ::setenv(name, value, 0) != 0 || argc < 1)
        return;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(const_cast<char*>(argv[i]));
    arguments.push_back(nullptr);
    // The running image, whatever argv[0] says or PATH finds.
    ::execv("/proc/self/exe", arguments.data());
}

void KeepFreedMemory()
{
    // Settings made through the environment take precedence over the ones below.
    if (::getenv("GLIBC_TUNABLES") != nullptr || ::getenv("MALLOC_TRIM_THRESHOLD_") != nullptr ||
        ::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr)
        return;
    // The largest threshold glibc takes on 64-bit systems.
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

bool IsProcessAlive(long id)
{
    // For kill, zero and negative ids address process groups, not one process.
    if (id <= 0)
        return false;
    // Signal 0 checks without sending anything. EPERM means that the process exists but belongs to
    // someone else.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

namespace
{

const int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
// This type can be written in a signal handler and read by the interrupted code without tearing.
volatile std::sig_atomic_t g_received = 0;
struct sigaction g_previous[3];
bool g_installed[3] = {false, false, false};

void OnTerminationSignal(int signalNumber)
{
    if (g_received == 0)
        g_received = signalNumber;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    g_received = 0;
    for (int i = 0; i < 3; ++i)
    {
        struct sigaction current;
        // A signal the process was told to ignore stays ignored, as SIGHUP does under nohup.
        if (::sigaction(kTerminationSignals[i], nullptr, &current) != 0 ||
            current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = &OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        // Waits and reads go on; the owner polls for what arrived.
        action.sa_flags = SA_RESTART;
        g_installed[i] = ::sigaction(kTerminationSignals[i], &action, &g_previous[i]) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    // Restores just the handlers that were replaced; for a skipped signal g_previous holds nothing
    // to put back.
    for (int i = 0; i < 3; ++i)
        if (g_installed[i])
        {
            ::sigaction(kTerminationSignals[i], &g_previous[i], nullptr);
            g_installed[i] = false;
        }
}

// Gives 0 until one of the signals arrives, then the number of the first; later ones do not change
// it.
int TerminationSignals::GetReceived()
{
    return static_cast<int>(g_received);
}

} // namespace platform
