#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{

// A file opened for reading from front to back, closed with the object.
class ReadOnlyFile
{
public:
    // Opens the file; IsOpen tells whether that worked. A folder is not opened.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // False when the size cannot be taken.
    bool GetSize(uint64_t& size) const;
    // Sets the absolute position; false unless it is reached.
    bool Seek(uint64_t position);
    // Reads up to size bytes at the position and moves past them; the count
    // read, which is short only at the end of the file or on an error.
    size_t Read(void* buffer, size_t size);

private:
    int m_fd;
};

} // namespace platform
