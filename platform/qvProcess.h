#pragma once

#include <string>
#include <vector>

namespace platform
{

// A program this process starts with an argument vector, never through a
// shell. The object does not end the program when it goes.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (a path, or with searchPath a name looked up on
    // PATH) with the arguments, the first of them its argv[0], in the folder
    // (empty: this process's current one) and this process's environment.
    // 0 when it started, else the system's error number (a program that
    // cannot be run, a folder that cannot be entered).
    int Start(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& folder, bool searchPath);

    bool IsStarted() const { return m_id > 0; }
    // Whether it has started and not ended yet; never blocks.
    bool IsRunning();
    // Blocks until it has ended.
    void Wait();
    // Once it has ended: its exit code, or 128 + the signal that ended it.
    int GetExitStatus() const { return m_status; }
    // Sends the signal to the program while it has not been collected;
    // false when it was not sent.
    bool SendSignal(int signalNumber);

private:
    void Reap(bool block);

    long m_id = -1;
    bool m_ended = false;
    int m_status = -1;
};

// The system's text for an error number.
std::string GetErrorText(int error);

// This process's id.
long GetOwnProcessId();

// Whether a process of this id exists (one of another user too).
bool IsProcessAlive(long id);

// When the environment lacks `name`: sets it to `value` and runs this
// program again in this process with the same arguments (argv[0] first,
// `argc` of them), so that libraries which read the variable once when they
// are loaded see it. Returns only when the variable was set already, or when
// the program could not be run again (the variable is set then all the same).
void RestartWithEnvironment(const char* name, const char* value, int argc, const char* const* argv);

// Freed memory stays with the process instead of going back to the system
// at every free, unless the user tuned glibc's allocator through the
// environment. A big stock's meshes and vertex arrays are made and freed
// block by block, and the renderer's work for every frame likewise: with
// glibc's defaults each large block is mapped afresh and each free hands
// the pages back, and drawing waits more on page faults than on the renderer.
void KeepFreedMemory();

// While an object lives, the signals that ask a process to end (SIGINT,
// SIGTERM, SIGHUP; those the process was started to ignore stay ignored)
// are only noted, so that the owner can end what it started and clean up
// before it ends. The previous handling returns when the object goes. One
// object at a time.
class TerminationSignals
{
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first such signal since an object was made, 0 for none.
    static int GetReceived();
};

} // namespace platform
