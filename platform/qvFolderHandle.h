#pragma once

#include <cstddef>
#include <string>

namespace platform
{

// A folder opened once, into which files are written by plain name. The
// folder itself is never reached through a symbolic link, and neither is a
// file written into it: each file is made under a fresh temporary name and
// renamed onto its name, replacing a file or a link of that name in one step.
class FolderHandle
{
public:
    enum WriteResult
    {
        WRITTEN,
        // the file could not be made or put under its name
        CREATE_FAILED,
        // its bytes could not all be written
        WRITE_FAILED
    };

    // Opens the folder; IsOpen tells whether that worked.
    explicit FolderHandle(const std::string& path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // Writes the bytes as the file of that name in the folder. The name must
    // be a plain name (no separator, not "." or ".."); anything else is
    // refused as CREATE_FAILED. On failure nothing of the new file is left.
    WriteResult WriteFile(const std::string& name, const char* data, size_t size);

private:
    int m_fd;
};

} // namespace platform
