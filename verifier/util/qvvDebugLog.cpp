/*
 * Formats debug lines and hands them to the platform's debugger output. The switch is looked up in
 * the current settings on every call, so a reload takes effect from the next line on.
 */
#include "verifier/util/qvvDebugLog.h"

#include "platform/qvDebugOutput.h"
#include "verifier/util/qvvEngineDebug.h"

const char* const kVerifierDebugLinePrefix = "ORIBEL: ";
const char* const kUtilDebugLinePrefix = "QVVUtil: ";

bool qvvIsDebugLogOn()
{
    return qvvEngineDebug::GetInstance()->ShowDebugMessages;
}

void qvvDebugLog(const char* file, int line, const std::string& message)
{
    if (qvvIsDebugLogOn())
        qvvDebugLogAlways(file, line, message);
}

void qvvDebugLogAlways(const char* file, int line, const std::string& message, const char* prefix)
{
    // Composed whole first: one call per line.
    std::string text(prefix != nullptr ? prefix : "");
    text += ExtractFileName(file);
    text += " (";
    text += std::to_string(line);
    text += "):\t ";
    text += message;
    text += '\n';
    platform::OutputDebugString(text);
}
