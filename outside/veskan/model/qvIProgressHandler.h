#pragma once

#include <cstdint>

// The core's progress interfaces. The slot order is the core's: a process
// and the dialog that runs it are built by different libraries.
class qvIProgressHandler
{
public:
    // True once the user asked to stop.
    virtual bool IsCanceled() = 0;
    virtual void SetRange(unsigned int range) = 0;
    // A position beyond the range widens the range to position + 10. Both
    // return the milliseconds since the previous position update.
    virtual uint32_t SetPosition(unsigned int position) = 0;
    virtual uint32_t Step(int steps) = 0;
    virtual void SetStepText(const char* text) = 0;
    virtual void SetCaption(const char* caption) = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    // Bit 1 removes the system menu and the minimise box.
    virtual void SetOptions(int options) = 0;
    virtual ~qvIProgressHandler() = default;
};

// Work that reports its progress; the result is the process's own.
class qvIProgressProcess
{
public:
    virtual int Run(qvIProgressHandler* handler) = 0;
    virtual ~qvIProgressProcess() = default;
};

// Runs a process under a progress display.
class qvIProgressProcessRunner
{
public:
    virtual int Run(qvIProgressProcess* process, qvIProgressHandler* handler) = 0;
    virtual ~qvIProgressProcessRunner() = default;
};
