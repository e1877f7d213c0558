#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"

#include <cstdint>
#include <functional>

namespace misc
{

// Runs a task on a worker thread so that nothing it throws leaves the
// thread: the error is kept, as a copy of its own class, for the owner to
// throw again once the worker has finished. The worker also gets the
// floating-point exceptions that were unmasked where the catcher was made.
class qvExceptionCatcher
{
public:
    typedef std::function<void()> Task;

    explicit qvExceptionCatcher(const Task& task);
    virtual ~qvExceptionCatcher();

    // Runs the task on the calling thread; never throws.
    void Run();
    // The kept exception; empty when the task has not failed. Read it only
    // after the worker has finished.
    qvAutoPointer<qvException> GetException() const { return m_exception; }

private:
    Task m_task;
    qvAutoPointer<qvException> m_exception;
    uint32_t m_floatExceptions;
};

} // namespace misc
