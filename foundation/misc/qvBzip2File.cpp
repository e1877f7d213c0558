/*
 * Writes and reads a bzip2 stream that follows an 8-byte count of its uncompressed bytes.
 * OpenWrite puts a zero count in the file, Write compresses into it, and Close ends the stream and
 * goes back to store the real count; OpenRead takes the count and Read then unpacks in sequence.
 * Handle holds the library state and one buffer, which carries compressed bytes to the file when
 * writing and from it when reading. A failed stream keeps its error in m_status, so later calls on
 * it fail as well.
 */
#include "foundation/misc/qvBzip2File.h"

#include "foundation/misc/qvException.h"
#include "platform/qvDebugOutput.h"

#include <bzlib.h>

#include <algorithm>
#include <vector>

namespace pack
{

namespace
{

const int32_t kModeReading = 0;
const int32_t kModeWriting = 1;
const int32_t kModeClosed = 2;

const int kBlockSize = 9;
const int kVerbosity = 0;
const int kWorkFactor = 0;
const int kSmallDecompress = 0;

const size_t kIoBufferSize = 64 * 1024;
// bz_stream counts are 32-bit; longer requests go in pieces.
const uint64_t kMaxChunk = 1u << 30;

const char* const kOpenFailed = "File open failed!";
const char* const kReadFailed = "Couldn't read from the given handle!";
const char* const kWriteFailed = "Couldn't write to the given handle!";
const char* const kCloseFailed = "Unknown exception!";

const char* StatusText(int status)
{
    switch (status)
    {
    case BZ_SEQUENCE_ERROR:
        return "Sequence error!";
    case BZ_PARAM_ERROR:
        return "Parameter error!";
    case BZ_MEM_ERROR:
        return "Memory error!";
    case BZ_DATA_ERROR:
        return "Data error!";
    case BZ_DATA_ERROR_MAGIC:
        return "Unknown file format!";
    case BZ_IO_ERROR:
        return "IO error!";
    case BZ_UNEXPECTED_EOF:
        return "Unexpected EOF!";
    case BZ_OUTBUFF_FULL:
        return "Output buffer overflow!";
    case BZ_CONFIG_ERROR:
        return "Configuration error!";
    default:
        return "Unknown exception!";
    }
}

[[noreturn]] void ThrowText(const char* text)
{
    throw misc::qvException(0, text, nullptr);
}

[[noreturn]] void ThrowStatus(int status)
{
    ThrowText(StatusText(status));
}

bool WriteCount(FILE* file, uint64_t count)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(count >> (8 * i));
    return fwrite(bytes, 1, sizeof(bytes), file) == sizeof(bytes);
}

bool ReadCount(FILE* file, uint64_t& count)
{
    unsigned char bytes[8];
    if (fread(bytes, 1, sizeof(bytes), file) != sizeof(bytes))
        return false;
    // Cleared only after a full read, so a short field leaves the caller's count alone.
    count = 0;
    for (int i = 0; i < 8; ++i)
        count |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return true;
}

} // namespace

// The library's stream state with its file buffer; ends the stream when it goes.
struct qvBzip2File::Handle
{
    explicit Handle(bool writing) : m_writing(writing), m_buffer(kIoBufferSize) {}
    ~Handle()
    {
        // The library's end calls need a stream whose init succeeded.
        if (!m_initialised)
            return;
        if (m_writing)
            BZ2_bzCompressEnd(&m_stream);
        else
            BZ2_bzDecompressEnd(&m_stream);
    }
    // The library's state points back to m_stream, so a Handle has to stay at one address.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void Init()
    {
        const int status = m_writing
                               ? BZ2_bzCompressInit(&m_stream, kBlockSize, kVerbosity, kWorkFactor)
                               : BZ2_bzDecompressInit(&m_stream, kVerbosity, kSmallDecompress);
        if (status != BZ_OK)
            ThrowStatus(status);
        m_initialised = true;
    }

    // Hands what the compressor produced to the file.
    bool Flush(FILE* file)
    {
        // With 65000 of 65536 bytes still free, 536 go to the file. Zero is normal, as the
        // compressor gathers input before it emits a block.
        const size_t produced = m_buffer.size() - m_stream.avail_out;
        return produced == 0 || fwrite(m_buffer.data(), 1, produced, file) == produced;
    }

    void Compress(FILE* file, const char* data, uint64_t count)
    {
        if (m_status == BZ_OK && ferror(file))
            m_status = BZ_IO_ERROR;
        while (m_status == BZ_OK && count > 0)
        {
            const uint64_t chunk = std::min(count, kMaxChunk);
            m_stream.next_in = const_cast<char*>(data);
            m_stream.avail_in = static_cast<unsigned int>(chunk);
            // One call may fill the buffer before it has used all the input, so the buffer is
            // emptied and offered again until no input is left.
            while (m_status == BZ_OK && m_stream.avail_in > 0)
            {
                m_stream.next_out = m_buffer.data();
                m_stream.avail_out = static_cast<unsigned int>(m_buffer.size());
                const int status = BZ2_bzCompress(&m_stream, BZ_RUN);
                if (status != BZ_RUN_OK)
                    m_status = status;
                else if (!Flush(file))
                    m_status = BZ_IO_ERROR;
            }
            data += chunk;
            count -= chunk;
        }
        // Once bytes are lost the stream stays failed and is never finished
        // as if it were whole.
        if (m_status != BZ_OK)
            ThrowStatus(m_status);
    }

    bool Finish(FILE* file)
    {
        if (m_status != BZ_OK || ferror(file))
            return false;
        int status = BZ_FINISH_OK;
        // BZ_FINISH_OK means that output is still waiting, so the call repeats with an emptied
        // buffer. Without any Write this still yields a valid empty stream.
        while (status != BZ_STREAM_END)
        {
            m_stream.next_out = m_buffer.data();
            m_stream.avail_out = static_cast<unsigned int>(m_buffer.size());
            status = BZ2_bzCompress(&m_stream, BZ_FINISH);
            if (status != BZ_FINISH_OK && status != BZ_STREAM_END)
                return false;
            if (!Flush(file))
                return false;
        }
        // Brings out delayed write errors before Close stores the count.
        return fflush(file) == 0;
    }

    // Fills the output area set in m_stream; returns BZ_OK when it is full and
    // BZ_STREAM_END at the end of the stream.
    int Decompress(FILE* file)
    {
        for (;;)
        {
            // Input left from the last call is used up first; refilling earlier would overwrite
            // it.
            if (m_stream.avail_in == 0 && !m_inputEnded)
            {
                const size_t got = fread(m_buffer.data(), 1, m_buffer.size(), file);
                if (ferror(file))
                    return BZ_IO_ERROR;
                if (feof(file))
                    m_inputEnded = true;
                m_stream.next_in = m_buffer.data();
                m_stream.avail_in = static_cast<unsigned int>(got);
            }
            const int status = BZ2_bzDecompress(&m_stream);
            if (status != BZ_OK)
                return status;
            // Tested before the end of input, since a request can be filled by the very last bytes
            // read.
            if (m_stream.avail_out == 0)
                return BZ_OK;
            // The decoder still has room but nothing to read and saw no end mark: the file is cut
            // short.
            if (m_inputEnded && m_stream.avail_in == 0)
                return BZ_UNEXPECTED_EOF;
        }
    }

    uint64_t Uncompress(FILE* file, char* data, uint64_t wanted)
    {
        if (m_status == BZ_STREAM_END)
            return 0;
        if (m_status != BZ_OK)
            ThrowStatus(m_status);
        uint64_t delivered = 0;
        while (delivered < wanted)
        {
            const unsigned int chunk =
                static_cast<unsigned int>(std::min(wanted - delivered, kMaxChunk));
            m_stream.next_out = data + delivered;
            m_stream.avail_out = chunk;
            const int status = Decompress(file);
            // Counted before the status is looked at, because the end of the stream can come with
            // data: 1000 asked and 200 left free means 800 delivered.
            delivered += chunk - m_stream.avail_out;
            if (status == BZ_STREAM_END)
            {
                m_status = status;
                break;
            }
            if (status != BZ_OK)
            {
                // The decoder's state after an error is not to be trusted:
                // every later read reports the same error.
                m_status = status;
                ThrowStatus(status);
            }
        }
        return delivered;
    }

    bool m_writing;
    bool m_initialised = false;
    bool m_inputEnded = false;
    // BZ_OK while usable, BZ_STREAM_END once decoding has reached the end, otherwise the first
    // error.
    int m_status = BZ_OK;
    bz_stream m_stream{};
    std::vector<char> m_buffer;
};

qvBzip2File::qvBzip2File() : m_mode(kModeClosed), m_count(0) {}

qvBzip2File::~qvBzip2File()
{
    if (m_mode == kModeClosed)
        return;
    // A destructor must not throw, so the failure goes only to the debug output; call Close to
    // learn of it.
    try
    {
        Close();
    }
    catch (const misc::qvException& e)
    {
        platform::OutputDebugString("pack::qvBzip2File: closing failed: " +
                                    e.GetCompleteErrorMessage());
    }
}

void qvBzip2File::Reset()
{
    m_file.reset();
    m_handle.reset();
    m_mode = kModeClosed;
    m_count = 0;
}

void qvBzip2File::OpenWrite(FILE* file)
{
    // Checked first, so a null argument leaves a file that is already open untouched.
    if (file == nullptr)
        ThrowText(kOpenFailed);
    Close();
    try
    {
        m_mode = kModeWriting;
        m_count = 0;
        // Holds the place for the count. Close seeks to offset 0 to overwrite it, so the file has
        // to be seekable and positioned at its start.
        if (!WriteCount(file, 0))
            ThrowText(kWriteFailed);
        m_handle.reset(new Handle(true));
        m_handle->Init();
    }
    catch (...)
    {
        // The caller keeps the file when the open fails.
        Reset();
        throw;
    }
    m_file.reset(file);
}

void qvBzip2File::OpenRead(FILE* file)
{
    if (file == nullptr)
        ThrowText(kOpenFailed);
    Close();
    try
    {
        m_mode = kModeReading;
        // Leaves the file at the first compressed byte, where decoding starts.
        if (!ReadCount(file, m_count))
            ThrowText(kReadFailed);
        m_handle.reset(new Handle(false));
        m_handle->Init();
    }
    catch (...)
    {
        Reset();
        throw;
    }
    m_file.reset(file);
}

void qvBzip2File::Write(const void* buffer, uint64_t count)
{
    if (m_mode != kModeWriting)
        ThrowStatus(BZ_SEQUENCE_ERROR);
    m_handle->Compress(m_file.get(), static_cast<const char*>(buffer), count);
    m_count += count;
}

bool qvBzip2File::Read(void* buffer, uint64_t& count)
{
    if (m_mode != kModeReading)
        ThrowStatus(BZ_SEQUENCE_ERROR);
    const uint64_t wanted = count;
    count = 0; // stays 0 when the read throws
    count = m_handle->Uncompress(m_file.get(), static_cast<char*>(buffer), wanted);
    // The last bytes can come together with false, so callers use count before they stop.
    return m_handle->m_status == BZ_OK;
}

int qvBzip2File::Close()
{
    if (m_mode == kModeClosed)
        return 0;
    // Everything is moved out and the object reset before a step can fail, so a throw below leaves
    // it closed and reusable.
    qvFilePointer file(std::move(m_file));
    std::unique_ptr<Handle> handle(std::move(m_handle));
    const bool writing = m_mode == kModeWriting;
    const uint64_t count = m_count;
    Reset();

    const char* failure = nullptr;
    if (writing)
    {
        // The count is stored only behind a finished stream; otherwise the zero from OpenWrite
        // stays.
        if (!handle->Finish(file.get()))
            failure = kCloseFailed;
        else if (fseek(file.get(), 0, SEEK_SET) != 0 || !WriteCount(file.get(), count))
            failure = kWriteFailed;
    }
    handle.reset();
    // Released so that the file is closed once and fclose's result can be returned; a nonzero
    // result is not thrown.
    const int result = fclose(file.release());
    if (failure != nullptr)
        ThrowText(failure);
    return result;
}

} // namespace pack
