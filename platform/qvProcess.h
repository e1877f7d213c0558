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

private:
    void Reap(bool block);

    long m_id = -1;
    bool m_ended = false;
    int m_status = -1;
};

// The system's text for an error number.
std::string GetErrorText(int error);

} // namespace platform
