// Saving a presentation: the stand-in writes a folder holding the files that
// the client asked the presentation to carry, each under its stored name.
#include "outside/veskan/core/qvVeskanFacade.h"

#include <vector>

#include "foundation/misc/qvException.h"
#include "platform/qvFiles.h"

void qvVeskanFacade::SaveAsExe(const std::string& path, bool /*flag*/,
                               const std::string& /*caption*/)
{
    std::vector<qvVeskanDependence> files;
    if (!m_handler.IsNull())
        m_handler->OnCreatePresentation(files);
    if (!platform::IsExistingDirectory(path) && !platform::CreateFolder(path))
        throw misc::qvException(0, "The presentation cannot be written: " + path, nullptr);
    for (const qvVeskanDependence& file : files)
        if (!platform::CopyFile(file.GetFilePath(), path + "/" + file.GetStoredName(), true))
            throw misc::qvException(0, "The presentation cannot carry " + file.GetFilePath(),
                                    nullptr);
}
