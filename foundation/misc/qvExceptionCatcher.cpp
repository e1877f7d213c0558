/*
 * Runs a task and keeps whatever it throws as a qvException in m_exception instead of letting it
 * escape. The constructor notes the floating-point exception setting, and Run applies it before
 * calling the task. Other exception types are turned into a qvException with code 0 or the
 * allocation error. A task that succeeds leaves m_exception untouched.
 */
#include "foundation/misc/qvExceptionCatcher.h"

#include "foundation/misc/qvFloatException.h"

#include <exception>
#include <string>
#include <typeinfo>

namespace misc
{

namespace
{

constexpr uint32_t kAllocationErrorCode = 2913;
constexpr const char* kAllocationErrorText = "Error alloc memory.";

// Made before any task runs, so that a failure can be kept even when there
// is no memory left to describe it.
const qvAutoPointer<qvException>& OutOfMemoryError()
{
    static const qvAutoPointer<qvException> error(
        new qvException(kAllocationErrorCode, kAllocationErrorText, nullptr));
    return error;
}

bool IsAllocationFailure(const std::exception& e)
{
    // The text of name() differs between compilers, hence the substring search. Building the
    // string may itself throw, so Run calls this inside a try.
    const std::string name = typeid(e).name();
    return name.find("bad_alloc") != std::string::npos ||
           name.find("length_error") != std::string::npos;
}

} // namespace

qvExceptionCatcher::qvExceptionCatcher(const Task& task)
    : m_task(task), m_floatExceptions(QueryFloatExceptions())
{
    // Without this call the shared error would first be built inside a catch block, where its own
    // allocation could fail and escape Run.
    OutOfMemoryError();
}

qvExceptionCatcher::~qvExceptionCatcher() = default;

void qvExceptionCatcher::Run()
{
    try
    {
        if (m_floatExceptions != 0)
            EnableFloatExceptions(m_floatExceptions);
        m_task();
        return;
    }
    catch (const qvException& e)
    {
        ResetFloatExceptions(QV_FE_ALL);
        try
        {
            // The virtual copy keeps the thrown class.
            m_exception = e.GetCopy();
        }
        catch (...)
        {
            m_exception = OutOfMemoryError();
        }
    }
    catch (const std::exception& e)
    {
        ResetFloatExceptions(QV_FE_ALL);
        try
        {
            if (IsAllocationFailure(e))
                m_exception = OutOfMemoryError()->GetCopy();
            else
                m_exception = qvAutoPointer<qvException>(new qvException(0, e.what(), nullptr));
        }
        catch (...)
        {
            m_exception = OutOfMemoryError();
        }
    }
    catch (...)
    {
        ResetFloatExceptions(QV_FE_ALL);
        try
        {
            m_exception =
                qvAutoPointer<qvException>(new qvException(0, "Unknown exception!", nullptr));
        }
        catch (...)
        {
            m_exception = OutOfMemoryError();
        }
    }
}

} // namespace misc
