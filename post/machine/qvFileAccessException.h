#pragma once

#include "post/machine/qvVeskanException.h"

namespace exceptions
{

// A file that cannot be used: message 62, the path, message 63 and, for the
// modes 0 (reading), 1 (writing) and 2 (reading and writing), message 64 +
// mode. Code 62.
class qvFileAccessException : public qvVeskanException
{
public:
    qvFileAccessException(const std::string& path, int mode);
    qvFileAccessException(const qvFileAccessException& other) = default;

    QV_EXCEPTION_CLONE_DECL(qvFileAccessException)

    const std::string& GetPath() const { return m_path; }
    int GetMode() const { return m_mode; }

private:
    std::string m_path;
    int m_mode;
};

} // namespace exceptions

namespace veskan
{

// True when the existing file can be opened for writing; a missing file (a
// folder does not count) throws misc::qvException 0 "File does not exist: "
// path, one that cannot be written qvFileAccessException(path, 1).
bool CheckFileWritable(const std::string& path);

} // namespace veskan
