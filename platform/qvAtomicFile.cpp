/*
 * Replaces a file's content by way of a temporary file in the same folder, which keeps the final
 * rename within one file system. The first error is kept, and the later steps that depend on
 * success are skipped.
 */
#include "platform/qvAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

bool WriteAll(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size())
    {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

int ReplaceFileContent(const std::string& target, const std::string& content, unsigned newFileMode)
{
    struct stat info;
    const bool exists = ::stat(target.c_str(), &info) == 0;
    const mode_t mode = exists ? (info.st_mode & 07777) : static_cast<mode_t>(newFileMode);

    // Together with the process id this keeps the names of concurrent calls apart; O_EXCL catches
    // leftovers, and only such a clash is retried.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = target + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;

    int error = 0;
    // The umask may have taken bits away in open, so an existing target's mode is set again.
    if (exists && ::fchmod(fd, mode) != 0)
        error = errno;
    // Flushed before the rename, so the target's name never leads to unwritten data.
    if (error == 0 && (!WriteAll(fd, content) || ::fsync(fd) != 0))
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.c_str());
    return error;
}

} // namespace platform
