/*
 * Builds the error for an unusable file from numbered messages and the path, and offers a write
 * check that throws it with mode 1.
 */
#include "post/machine/qvFileAccessException.h"

#include "foundation/misc/qvFileSystem.h"
#include "foundation/post/qvFileHelpers.h"
#include "platform/qvFiles.h"

namespace exceptions
{

qvFileAccessException::qvFileAccessException(const std::string& path, int mode)
    : qvVeskanException(62, std::string()), m_path(path), m_mode(mode)
{
    MessageParts parts = {Message(62), Literal(path), Message(63)};
    // Mode 1 appends message 65; a mode outside 0 to 2 ends the text after message 63.
    if (mode >= 0 && mode <= 2)
        parts.push_back(Message(64 + mode));
    SetParts(parts);
}

QV_EXCEPTION_CLONE_IMPL(qvFileAccessException)

} // namespace exceptions

namespace veskan
{

bool CheckFileWritable(const std::string& path)
{
    // Tested first, so that a missing file is not reported as one that denies writing.
    if (!misc::qvFileSystem::FileExists(platform::ToSystemPath(path)))
        throw misc::qvException(0, "File does not exist: " + path, nullptr);
    if (!misc::IsFileWritable(path))
        throw exceptions::qvFileAccessException(path, 1);
    return true;
}

} // namespace veskan
