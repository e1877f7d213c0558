/*
 * Builds the text of an error and shows it in a box. The HandleErr overload for misc::qvException
 * is where the other forms end: they wrap their text in a new qvException and hand it on.
 * UnknownError shows its own text directly, and ReportCurrentException picks the form by
 * rethrowing.
 */
#include "gui/core/qvVeskExceptionHandler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/model/qvVeskanUtils.h"

namespace
{

const char* const kErrorPrefix = "Error occured in program: ";
// The Win32 buffer of the formatted text holds 260 characters with its end.
const size_t kUnknownErrorLength = 259;

} // namespace

std::string qvVeskExceptionHandler::GetErrorMsg(const misc::qvException& e)
{
    // Stack entries follow without a separator: "a" and "b" end the text with "( a )( b )".
    std::string text = std::string(kErrorPrefix) + "\n" + e.GetErrorMessage();
    for (const auto& entry : e.GetExceptionStack())
        text += "( " + entry.second + " )";
    return text;
}

std::string qvVeskExceptionHandler::GetErrorMsg(const std::exception& e)
{
    return kErrorPrefix + misc::from_ascii(e.what());
}

void qvVeskExceptionHandler::HandleErr(const misc::qvException& e)
{
    qvVeskanUtils::MessageBoxA(GetErrorMsg(e));
}

void qvVeskExceptionHandler::HandleErr(const std::exception& e)
{
    HandleErr(misc::qvException(0, GetErrorMsg(e), nullptr));
}

void qvVeskExceptionHandler::HandleErr()
{
    std::string text;
    try
    {
        // The lookup can itself throw; the literal then keeps the report going.
        text = GetResourceText(16, "ErrorMessages");
    }
    catch (...)
    {
        text = "Unknown Exception occured!";
    }
    HandleErr(misc::qvException(0, text, nullptr));
}

void qvVeskExceptionHandler::UnknownError(const char* operationName)
{
    // Read first, because the calls below may change errno.
    const int code = errno;
    char text[kUnknownErrorLength + 1];
    std::snprintf(text, sizeof(text), "%s failed with error %d: %s", operationName, code,
                  std::strerror(code));
    qvVeskanUtils::MessageBoxA(text);
}

void ReportCurrentException()
{
    try
    {
        // With no exception being handled, this calls std::terminate.
        throw;
    }
    catch (const std::exception& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
}
