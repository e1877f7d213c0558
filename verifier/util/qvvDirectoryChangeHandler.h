#pragma once

#include "foundation/misc/qvDirectoryChangeWatcher.h"
#include "foundation/misc/qvSyncObjects.h"

#include <functional>
#include <string>

namespace Verifier
{

// Reloads the debug settings when their file in the watched folder is
// written. The file name is matched without regard to case.
class qvvDirectoryChangeHandler : public misc::CDirectoryChangeHandler
{
public:
    // Reads the file at the path it is given and tells the listeners; may
    // throw.
    typedef std::function<void(const std::string& path)> Reload;

    qvvDirectoryChangeHandler(Reload reload, const std::string& fileName);
    ~qvvDirectoryChangeHandler() override;

    // A failed reload is reported as a debug line and on stderr; nothing
    // escapes.
    void On_Modified(const std::string& fullPath) override;
    bool On_Filter(uint32_t changeKind, const std::string& firstPath,
                   const std::string& secondPath) override;

    // No reload from now on; waits for one that runs.
    void Detach();

private:
    Reload m_reload;
    std::string m_lowerFileName;
    misc::qvCriticalSectionEx m_reloadLock;
};

} // namespace Verifier
