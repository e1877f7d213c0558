#pragma once

#include <string>
#include <vector>

namespace qvtest
{

// Runs a program found on PATH with these arguments (the first is the
// program), without a shell, its output discarded; returns its exit status,
// or -1 when it cannot be started or does not exit normally.
int RunProgram(const std::vector<std::string>& arguments);

// The same in the given working folder, its standard error kept in errors
// (read from a file beside the folder, so nothing lands in it).
int RunProgramIn(const std::vector<std::string>& arguments, const std::string& folder,
                 std::string& errors);

// Runs the program as RunProgramIn does, in a fresh folder, with
// OMP_WAIT_POLICY set to `waitPolicy` (nullptr: not set) and the OpenMP run
// time's verbose display on: the last spin count the run time displayed
// (one display per start of the image), empty when it showed none.
std::string LastOpenMPSpinCount(const std::vector<std::string>& arguments, const char* waitPolicy);

// A program started by its path, without a shell, with the arguments given
// (the first is the program) and this process's environment with the
// variables given ("NAME=value") put over it; its standard output and
// error are kept. Still running as the object goes, it is killed.
class ChildProgram
{
public:
    ChildProgram(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& variables);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool IsStarted() const { return m_id > 0; }
    long GetId() const { return m_id; }
    // Whether it has not ended yet.
    bool IsRunning();
    // Waits up to the time for its end: its exit status, or -1 when it did
    // not end in time (it goes on running) or did not exit normally.
    int Wait(double seconds);
    // What it wrote to its standard error, and to its standard output, so far.
    std::string GetErrors() const;
    std::string GetOutput() const;

private:
    long m_id = -1;
    bool m_ended = false;
    int m_status = -1;
    std::string m_outputFile;
    std::string m_errorFile;
};

} // namespace qvtest
