#pragma once

#include <exception>
#include <string>

#include "gui/core/qvVeskGuiApi.h"

namespace misc
{
class qvException;
}

// Turns every error that reaches a reporting site into one message box.
class QVGUI_API qvVeskExceptionHandler
{
public:
    static void HandleErr(const misc::qvException& e);
    static void HandleErr(const std::exception& e);
    // For an exception of any other type, inside a catch-all handler.
    static void HandleErr();

    // The texts of the boxes, as the handlers build them.
    static std::string GetErrorMsg(const misc::qvException& e);
    static std::string GetErrorMsg(const std::exception& e);

    // Reports the calling thread's last system error for an operation.
    static void UnknownError(const char* operationName);
};

// Reports whatever the current handler caught, in the catching order of the
// GUI: std::exception, then misc::qvException, then anything else. Call it
// only inside a catch block.
QVGUI_API void ReportCurrentException();

// Runs a step and reports what it throws; false when it threw.
template <class Step> bool RunReported(Step&& step)
{
    try
    {
        step();
        return true;
    }
    catch (...)
    {
        ReportCurrentException();
        return false;
    }
}
