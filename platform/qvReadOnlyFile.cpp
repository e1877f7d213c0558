/*
 * Reads a file through a POSIX descriptor that the object owns. When opening fails the descriptor
 * stays -1, and GetSize, Seek and Read then report failure or 0 without a system call.
 */
#include "platform/qvReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace platform
{

ReadOnlyFile::ReadOnlyFile(const std::string& path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    struct stat info;
    // Opening a folder read-only succeeds on POSIX systems, so the type has to be checked
    // afterwards.
    if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || S_ISDIR(info.st_mode)))
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReadOnlyFile::GetSize(uint64_t& size) const
{
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool ReadOnlyFile::Seek(uint64_t position)
{
    // off_t is signed: a larger position would turn negative in the cast.
    if (m_fd < 0 || position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    const off_t target = static_cast<off_t>(position);
    return ::lseek(m_fd, target, SEEK_SET) == target;
}

size_t ReadOnlyFile::Read(void* buffer, size_t size)
{
    if (m_fd < 0)
        return 0;
    char* const bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::read(m_fd, bytes + done, size - done);
        // A signal that interrupts the read is no end of file; the loop also joins short reads.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

} // namespace platform
