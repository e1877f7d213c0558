#pragma once

#include "foundation/misc/qvConversions.h"

#include <string>

// The file name of a source path: the text after its last '\' or '/', or the
// whole path when it has neither.
using misc::ExtractFileName;

// Prefixes of the debug lines: the verifier's own, and its utility part's.
extern const char* const kVerifierDebugLinePrefix;
extern const char* const kUtilDebugLinePrefix;

// True when the current debug settings have "ShowDebugMessages" on.
bool qvvIsDebugLogOn();

// One debug line, when "ShowDebugMessages" is on: "ORIBEL: " + the file name
// of `file` + " (" + line + "):\t " + message + "\n", written in one call to
// the debugger output so that lines of different threads never mix.
void qvvDebugLog(const char* file, int line, const std::string& message);

// The same line whatever the setting says, for the few lines that are always
// written (the settings' monitoring line, the engine's destruction line, the
// binary input stream's version line with kUtilDebugLinePrefix).
void qvvDebugLogAlways(const char* file, int line, const std::string& message,
                       const char* prefix = kVerifierDebugLinePrefix);

// At call sites: the message expression is evaluated only when the line is
// written.
#define QVV_DEBUG_LOG(message)                                                                     \
    do                                                                                             \
    {                                                                                              \
        if (qvvIsDebugLogOn())                                                                     \
            qvvDebugLogAlways(__FILE__, __LINE__, (message));                                      \
    } while (false)

#define QVV_DEBUG_LOG_ALWAYS(message) qvvDebugLogAlways(__FILE__, __LINE__, (message))
