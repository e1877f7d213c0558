#pragma once

#include "foundation/misc/qvBinStream.h"
#include "foundation/misc/qvBzip2File.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace pack
{

// Writes a whole file packed by bzip2 (streamed) or by zlib (collected in
// memory and packed in one go at Close).
class qvCompressedOutputFileStream : public misc::qvBinOutputStream
{
public:
    // useBzip2 picks the bzip2 method, otherwise zlib.
    qvCompressedOutputFileStream(const std::string& fileName, bool useBzip2);
    // Closes when still open; errors are logged, not thrown.
    ~qvCompressedOutputFileStream() override;
    qvCompressedOutputFileStream(const qvCompressedOutputFileStream&) = delete;
    qvCompressedOutputFileStream& operator=(const qvCompressedOutputFileStream&) = delete;

    // Closes a file still open first.
    void Open(const std::string& fileName);
    void Write(const void* buffer, uint64_t& count) override;
    // Puts everything into the file and closes it, reporting every failure.
    // A closed stream ignores further calls.
    void Close();

private:
    struct FreeDeleter
    {
        void operator()(unsigned char* data) const { std::free(data); }
    };

    void Append(const void* buffer, uint64_t count);
    void WriteZlibFile(qvFilePointer file);

    int32_t m_method;
    qvFilePointer m_file;
    std::unique_ptr<unsigned char, FreeDeleter> m_data;
    uint32_t m_capacity;
    uint32_t m_used;
    qvBzip2File m_bzip2;
    bool m_open;
};

// Reads a file written by qvCompressedOutputFileStream; the method follows
// from the file's first four bytes.
class qvCompressedInputFileStream : public misc::qvBinInputStream
{
public:
    explicit qvCompressedInputFileStream(const std::string& fileName);
    ~qvCompressedInputFileStream() override;
    qvCompressedInputFileStream(const qvCompressedInputFileStream&) = delete;
    qvCompressedInputFileStream& operator=(const qvCompressedInputFileStream&) = delete;

    void Read(void* buffer, uint64_t& count) override;
    // The unpacked size of a zlib-packed file; a bzip2 one does not say.
    bool GetUnpackedSize(uint64_t& size) const;

private:
    void LoadZlib();

    bool m_zlib;
    qvFilePointer m_file;
    std::vector<unsigned char> m_data;
    uint32_t m_size;
    uint32_t m_position;
    qvBzip2File m_bzip2;
};

} // namespace pack
