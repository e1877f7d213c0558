#include "foundation/misc/qvCompressedFileStreams.h"

#include "foundation/misc/qvException.h"
#include "platform/qvDebugOutput.h"
#include "platform/qvFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace pack
{

namespace
{

const int32_t kMethodBzip2 = 1;
const int32_t kMethodZlib = 2;

const char kZlibMarker[4] = {'Z', 'L', 'I', 'B'};
const size_t kZlibHeaderSize = 12;
const int kZlibLevel = 1;
// The zlib header stores 32-bit sizes.
const uint64_t kMaxZlibSize = 0xFFFFFFFFu;
const uint64_t kInitialCapacity = 256 * 1024;
// Room for the packed data; the single-precision factor is the format's own.
const float kPackedSizeFactor = 1.15f;
// Deflate packs at most about 1032 bytes into one; a header claiming more
// than that is corrupt and must not make us allocate.
const uint64_t kMaxInflateRatio = 1032;
const uint64_t kInflateSlack = 1032;
// The first piece of a packed stream's buffer; it doubles from there.
const size_t kFirstInflateStep = size_t(1) << 20;

// Names longer than this trip the OS path limit the texts mention.
const size_t kMaxPathLength = 260;

const char* const kDecompressFailed = "Failed to decompress data";
const char* const kCompressFailed = "Failed to compress data";
const char* const kWriteFailed = "Failed to write compressed data";
const char* const kCloseFailed = "Failed to close compressed file";
const char* const kWriteClosed = "Write to a closed stream";
const char* const kZlibTooBig = "Data exceeds the 4 GiB limit of the zlib format";
const char* const kHandleReadFailed = "Couldn't read from the given handle!";

[[noreturn]] void ThrowText(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

[[noreturn]] void ThrowOpenFailed(const std::string& fileName, bool writing)
{
    std::string text = "File open failed.\n";
    if (writing && !platform::IsExistingFile(fileName))
        text += "File: '" + fileName + "'" + " doesn't exist";
    if (fileName.size() > kMaxPathLength)
        text += "File: '" + fileName + "'" +
                "\nFile path exceeds the maximum path length allowed by OS";
    throw misc::qvException(0, text, nullptr);
}

void PutUint32(unsigned char* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t GetUint32(const unsigned char* bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// Bytes from the current position to the end, or false when the file
// cannot tell.
bool BytesLeft(FILE* file, uint64_t& left)
{
    const long here = ftell(file);
    if (here < 0 || fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = ftell(file);
    if (end < here || fseek(file, here, SEEK_SET) != 0)
        return false;
    left = static_cast<uint64_t>(end - here);
    return true;
}

void LogSwallowed(const char* where, const std::string& what)
{
    platform::OutputDebugString(std::string(where) + ": closing failed: " + what);
}

} // namespace

qvCompressedOutputFileStream::qvCompressedOutputFileStream(const std::string& fileName,
                                                           bool useBzip2)
    : m_method(useBzip2 ? kMethodBzip2 : kMethodZlib), m_capacity(0), m_used(0), m_open(false)
{
    Open(fileName);
}

qvCompressedOutputFileStream::~qvCompressedOutputFileStream()
{
    try
    {
        Close();
    }
    catch (const misc::qvException& e)
    {
        LogSwallowed("pack::qvCompressedOutputFileStream", e.GetCompleteErrorMessage());
    }
    catch (const std::exception& e)
    {
        LogSwallowed("pack::qvCompressedOutputFileStream", e.what());
    }
}

void qvCompressedOutputFileStream::Open(const std::string& fileName)
{
    Close();
    qvFilePointer file(fopen(fileName.c_str(), "wb+"));
    if (!file)
        ThrowOpenFailed(fileName, true);
    if (m_method == kMethodBzip2)
    {
        m_bzip2.OpenWrite(file.get());
        file.release(); // the bzip2 file closes it now
    }
    else
    {
        m_file = std::move(file);
    }
    m_open = true;
}

void qvCompressedOutputFileStream::Write(const void* buffer, uint64_t& count)
{
    if (!m_open)
        ThrowText(kWriteClosed);
    if (m_method == kMethodBzip2)
        m_bzip2.Write(buffer, count);
    else
        Append(buffer, count);
}

void qvCompressedOutputFileStream::Append(const void* buffer, uint64_t count)
{
    if (count == 0)
        return;
    // Refused whole rather than cut to the 32 bits the header can hold.
    if (count > kMaxZlibSize - m_used)
        ThrowText(kZlibTooBig);
    const uint64_t needed = m_used + count;
    if (needed > m_capacity)
    {
        uint64_t capacity = m_capacity == 0 ? kInitialCapacity : 2 * uint64_t(m_capacity);
        while (capacity < needed)
            capacity *= 2;
        capacity = std::min(capacity, kMaxZlibSize);
        void* grown = std::realloc(m_data.get(), capacity);
        if (grown == nullptr)
            throw std::bad_alloc();
        m_data.release();
        m_data.reset(static_cast<unsigned char*>(grown));
        m_capacity = static_cast<uint32_t>(capacity);
    }
    std::memcpy(m_data.get() + m_used, buffer, count);
    m_used = static_cast<uint32_t>(needed);
}

void qvCompressedOutputFileStream::Close()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_method == kMethodBzip2)
    {
        if (m_bzip2.Close() != 0)
            ThrowText(kCloseFailed);
        return;
    }
    WriteZlibFile(std::move(m_file));
}

void qvCompressedOutputFileStream::WriteZlibFile(qvFilePointer file)
{
    // The buffer goes whatever happens: the stream is closed.
    std::unique_ptr<unsigned char, FreeDeleter> data(std::move(m_data));
    const uint32_t used = m_used;
    m_used = 0;
    m_capacity = 0;

    uLongf packedSize =
        kZlibHeaderSize + static_cast<uLongf>(used * static_cast<double>(kPackedSizeFactor));
    std::unique_ptr<Bytef[]> packed(new Bytef[packedSize]);
    const Bytef none = 0;
    if (compress2(packed.get(), &packedSize, data ? data.get() : &none, used, kZlibLevel) != Z_OK)
        ThrowText(kCompressFailed);
    data.reset();
    if (packedSize > kMaxZlibSize)
        ThrowText(kZlibTooBig);

    unsigned char header[kZlibHeaderSize];
    std::memcpy(header, kZlibMarker, sizeof(kZlibMarker));
    PutUint32(header + 4, static_cast<uint32_t>(packedSize));
    PutUint32(header + 8, used);
    if (fwrite(header, 1, sizeof(header), file.get()) != sizeof(header) ||
        fwrite(packed.get(), 1, packedSize, file.get()) != packedSize)
        ThrowText(kWriteFailed);
    // Buffered bytes meet the disk here, so its failure is a write failure too.
    if (fclose(file.release()) != 0)
        ThrowText(kCloseFailed);
}

qvCompressedInputFileStream::qvCompressedInputFileStream(const std::string& fileName)
    : m_zlib(false), m_size(0), m_position(0)
{
    // Linux opens a folder for reading; it is no file to read, as elsewhere.
    if (!platform::IsExistingDirectory(fileName))
        m_file.reset(fopen(fileName.c_str(), "rb"));
    if (!m_file)
        ThrowOpenFailed(fileName, false);

    // Shorter files are never taken as zlib-packed.
    char marker[sizeof(kZlibMarker)];
    if (fread(marker, 1, sizeof(marker), m_file.get()) == sizeof(marker) &&
        std::memcmp(marker, kZlibMarker, sizeof(marker)) == 0)
    {
        m_zlib = true;
        LoadZlib();
        return;
    }
    if (fseek(m_file.get(), 0, SEEK_SET) != 0)
        ThrowText(kHandleReadFailed);
    m_bzip2.OpenRead(m_file.get());
    m_file.release(); // the bzip2 file closes it now
}

qvCompressedInputFileStream::~qvCompressedInputFileStream()
{
    try
    {
        m_bzip2.Close();
    }
    catch (const misc::qvException& e)
    {
        LogSwallowed("pack::qvCompressedInputFileStream", e.GetCompleteErrorMessage());
    }
}

void qvCompressedInputFileStream::LoadZlib()
{
    unsigned char sizes[8];
    if (fread(sizes, 1, sizeof(sizes), m_file.get()) != sizeof(sizes))
        ThrowText(kDecompressFailed);
    const uint32_t packedSize = GetUint32(sizes);
    const uint32_t size = GetUint32(sizes + 4);

    // Both sizes come from outside: check them before allocating.
    uint64_t left = 0;
    if (!BytesLeft(m_file.get(), left) || packedSize > left ||
        size > packedSize * kMaxInflateRatio + kInflateSlack)
        ThrowText(kDecompressFailed);

    std::unique_ptr<Bytef[]> packed(new Bytef[std::max<uint32_t>(packedSize, 1)]);
    if (fread(packed.get(), 1, packedSize, m_file.get()) != packedSize)
        ThrowText(kDecompressFailed);
    m_file.reset();

    // The raw size is only the head's word, and a few megabytes may claim
    // gigabytes: the buffer grows with what the data really inflates to, so
    // a stream that breaks off early has taken no more than it gave.
    std::vector<unsigned char> data;
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK)
        ThrowText(kDecompressFailed);
    inflater.next_in = packed.get();
    inflater.avail_in = packedSize;
    int result = Z_OK;
    while (result == Z_OK)
    {
        if (data.size() == size)
        {
            // Full: the stream must end here, with no byte more.
            unsigned char extra = 0;
            inflater.next_out = &extra;
            inflater.avail_out = 1;
            result = inflate(&inflater, Z_FINISH);
            if (inflater.avail_out == 0)
                result = Z_DATA_ERROR;
            break;
        }
        const size_t produced = data.size();
        const size_t grown = std::min<size_t>(
            size, std::max<size_t>(kFirstInflateStep, std::max<size_t>(produced * 2, packedSize)));
        try
        {
            data.resize(grown);
        }
        catch (const std::bad_alloc&)
        {
            inflateEnd(&inflater);
            ThrowText(kDecompressFailed);
        }
        inflater.next_out = data.data() + produced;
        inflater.avail_out = static_cast<uInt>(grown - produced);
        result = inflate(&inflater, Z_NO_FLUSH);
        data.resize(grown - inflater.avail_out);
        if (result == Z_BUF_ERROR && inflater.avail_out != 0)
            break;
        if (result == Z_BUF_ERROR)
            result = Z_OK;
    }
    inflateEnd(&inflater);
    if (result != Z_STREAM_END || data.size() != size)
        ThrowText(kDecompressFailed);
    data.shrink_to_fit();
    m_data = std::move(data);
    m_size = size;
    m_position = 0;
}

bool qvCompressedInputFileStream::GetUnpackedSize(uint64_t& size) const
{
    if (!m_zlib)
        return false;
    size = m_size;
    return true;
}

void qvCompressedInputFileStream::Read(void* buffer, uint64_t& count)
{
    if (!m_zlib)
    {
        m_bzip2.Read(buffer, count);
        return;
    }
    if (count == 0)
        return;
    if (m_size == 0)
        ThrowText("Empty stream");
    // Compared in 64 bits: a count beyond 4 GiB is not cut to its low half.
    if (count > uint64_t(m_size - m_position))
        ThrowText("Not enough data in stream left");
    std::memcpy(buffer, m_data.data() + m_position, count);
    m_position += static_cast<uint32_t>(count);
}

} // namespace pack
