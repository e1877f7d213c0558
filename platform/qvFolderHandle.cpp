/*
 * Writes files into a folder through a descriptor that the object holds open for its lifetime.
 * WriteFile creates a temporary file relative to that descriptor, fills and closes it, then
 * renames it onto the wanted name, so a reader of that name finds either the old content or the
 * complete new one. A failure after the creation leads to the temporary file being unlinked.
 */
#include "platform/qvFolderHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform
{
namespace
{

bool IsPlainName(const std::string& name)
{
    // A null character would cut the name short at c_str(), so a different file would be written.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // write may take fewer bytes than asked for; the loop goes on with the rest.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

FolderHandle::FolderHandle(const std::string& path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
{
}

FolderHandle::~FolderHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderHandle::WriteResult FolderHandle::WriteFile(const std::string& name, const char* data,
                                                  size_t size)
{
    if (m_fd < 0 || !IsPlainName(name))
        return CREATE_FAILED;

    // A short name of our own, so that a long entry name never makes the
    // temporary one too long.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = ".qvpart" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        fd = ::openat(m_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
        // Only a name already taken is worth another try, since the counter then gives a new one.
        if (fd < 0 && errno != EEXIST)
            return CREATE_FAILED;
    }
    if (fd < 0)
        return CREATE_FAILED;

    WriteResult result = WRITTEN;
    if (!WriteAll(fd, data, size))
        result = WRITE_FAILED;
    // close can still report a write error, so it has to come before the rename.
    if (::close(fd) != 0 && result == WRITTEN)
        result = WRITE_FAILED;
    // rename replaces a link of that name itself, never what it points to.
    if (result == WRITTEN && ::renameat(m_fd, temp.c_str(), m_fd, name.c_str()) != 0)
        result = CREATE_FAILED;
    if (result != WRITTEN)
        ::unlinkat(m_fd, temp.c_str(), 0);
    return result;
}

} // namespace platform
