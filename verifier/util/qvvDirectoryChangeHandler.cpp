/*
 * Runs a reload callback when one particular file changes, matching by lowered file name. A single
 * lock covers both running the callback and clearing it, which is how detaching waits for a reload
 * in progress.
 */
#include "verifier/util/qvvDirectoryChangeHandler.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "verifier/util/qvvDebugLog.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace Verifier
{
namespace
{

std::string LowerFileName(const std::string& path)
{
    std::string name = misc::ExtractFileName(path.c_str());
    misc::ToLower(name);
    return name;
}

// Stands in for the message box of a failed reload: a watcher thread shows
// no UI.
void ReportFailure(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    QVV_DEBUG_LOG_ALWAYS(text);
}

} // namespace

qvvDirectoryChangeHandler::qvvDirectoryChangeHandler(Reload reload, const std::string& fileName)
    : m_reload(std::move(reload)), m_lowerFileName(LowerFileName(fileName))
{
}

qvvDirectoryChangeHandler::~qvvDirectoryChangeHandler()
{
    Detach();
}

void qvvDirectoryChangeHandler::On_Modified(const std::string& fullPath)
{
    // Held through the whole callback, which may take further locks of its own; a caller of Detach
    // must not hold one of those, or the two threads wait for each other.
    misc::qvSyncLock lock(&m_reloadLock, true);
    if (!m_reload)
        return;
    try
    {
        m_reload(fullPath);
    }
    catch (const misc::qvException& e)
    {
        ReportFailure("Exception raised in qvvDirectoryChangeHandler::On_FileModified: " +
                      e.GetCompleteErrorMessage());
    }
    catch (...)
    {
        // Standard library exceptions end up here too, so their text is not reported.
        ReportFailure("Unknown exception raised in qvvDirectoryChangeHandler::On_FileModified");
    }
}

bool qvvDirectoryChangeHandler::On_Filter(uint32_t, const std::string& firstPath,
                                          const std::string&)
{
    // Folders are ignored on both sides: "C:\a\X.INI" matches a handler made for "x.ini".
    return LowerFileName(firstPath) == m_lowerFileName;
}

void qvvDirectoryChangeHandler::Detach()
{
    misc::qvSyncLock lock(&m_reloadLock, true);
    // An empty function makes later notifications return early.
    m_reload = Reload();
}

} // namespace Verifier
