/*
 * Adapts standard streams to the binary stream interface. An object either owns a file stream it
 * opened itself or borrows one from the caller, held by the same auto pointer either way. A
 * transfer that is too long, or that leaves the stream in a bad state, ends in an exception with
 * the code for its direction.
 */
#include "foundation/misc/qvStdStreams.h"

#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvmiscException.h"

#include <istream>
#include <limits>
#include <ostream>

namespace misc
{
namespace
{

constexpr uint32_t kEndOfInput = 2148;
constexpr uint32_t kEndOfOutput = 2149;

constexpr uint64_t kLargestTransfer = std::numeric_limits<uint32_t>::max();

} // namespace

qvStdInputStream::qvStdInputStream(const std::string& fileName)
    : m_stream(new qvIFStream(fileName.c_str(), std::ios::in | std::ios::binary))
{
}

qvStdInputStream::qvStdInputStream(std::istream& stream) : m_stream(&stream)
{
    // Without this the auto pointer would delete a stream that belongs to the caller.
    m_stream.GiveUpOwnership();
}

void qvStdInputStream::Read(void* buffer, uint64_t& count)
{
    try
    {
        // Counts above 4294967295 are refused before the stream is touched.
        if (count > kLargestTransfer)
            throw qvmiscException(kEndOfInput);
        m_stream->read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        // A short read sets the end and fail bits. Reading exactly up to the last byte sets
        // neither, so it succeeds.
        if (!m_stream->good())
            throw qvmiscException(kEndOfInput);
    }
    catch (const qvException& e)
    {
        // Callers catch the base class; the code, text and history stay.
        throw qvException(e);
    }
    catch (...)
    {
        // Covers streams set to throw their own exceptions, such as std::ios_base::failure.
        throw qvmiscException(kEndOfInput);
    }
}

qvStdInputStream::~qvStdInputStream() = default;

qvStdOutputStream::qvStdOutputStream(const std::string& fileName)
    : m_stream(new qvOFStream(fileName.c_str(), std::ios::out | std::ios::trunc | std::ios::binary,
                              qvOFStream::ENCODING_ASCII))
{
}

qvStdOutputStream::qvStdOutputStream(std::ostream* stream) : m_stream(stream)
{
    m_stream.GiveUpOwnership();
}

qvStdOutputStream::~qvStdOutputStream() = default;

void qvStdOutputStream::Write(const void* buffer, uint64_t& count)
{
    try
    {
        if (count > kLargestTransfer)
            throw qvmiscException(kEndOfOutput);
        m_stream->write(static_cast<const char*>(buffer), static_cast<std::streamsize>(count));
        if (!m_stream->good())
            throw qvmiscException(kEndOfOutput);
    }
    catch (const qvException& e)
    {
        throw qvException(e);
    }
    catch (...)
    {
        throw qvmiscException(kEndOfOutput);
    }
}

} // namespace misc
