#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace pack
{

// Closes a run-time library stream when its owner goes.
struct qvFileCloser
{
    void operator()(FILE* file) const
    {
        if (file != nullptr)
            fclose(file);
    }
};
typedef std::unique_ptr<FILE, qvFileCloser> qvFilePointer;

// One bzip2 stream behind an 8-byte count of the uncompressed bytes, on an
// already opened stream. A successful open takes the stream over: Close (or
// the destructor) closes it.
class qvBzip2File
{
public:
    qvBzip2File();
    ~qvBzip2File();
    qvBzip2File(const qvBzip2File&) = delete;
    qvBzip2File& operator=(const qvBzip2File&) = delete;

    void OpenWrite(FILE* file);
    void OpenRead(FILE* file);

    void Write(const void* buffer, uint64_t count);
    // Delivers up to count bytes and sets count to what was delivered; false
    // once the stream has ended.
    bool Read(void* buffer, uint64_t& count);

    // Finishes the stream (writing: also the count field) and closes the
    // file; returns the result of closing it. Failures throw, but the file is
    // closed and the object back in its initial state either way.
    int Close();

private:
    struct Handle;

    void Reset();

    qvFilePointer m_file;
    std::unique_ptr<Handle> m_handle;
    int32_t m_mode;
    uint64_t m_count;
};

} // namespace pack
