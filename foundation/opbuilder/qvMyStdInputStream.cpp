/*
 * Fills a buffer from a standard stream and reports through the count how much arrived, even when
 * the stream throws.
 */
#include "foundation/opbuilder/qvMyStdInputStream.h"

#include <istream>
#include <limits>

namespace misc
{

qvMyStdInputStream::qvMyStdInputStream(std::istream& stream) : m_stream(&stream) {}

qvMyStdInputStream::~qvMyStdInputStream() = default;

void qvMyStdInputStream::Read(void* buffer, uint64_t& count)
{
    constexpr uint64_t largest = static_cast<uint64_t>(std::numeric_limits<std::streamsize>::max());
    // The stream's read takes a signed length, so a count above its maximum is cut down and cannot
    // turn negative.
    const uint64_t asked = count < largest ? count : largest;
    uint64_t delivered = 0;
    try
    {
        m_stream->read(static_cast<char*>(buffer), static_cast<std::streamsize>(asked));
        delivered = static_cast<uint64_t>(m_stream->gcount());
    }
    catch (...)
    {
        // A stream set to throw still tells what it delivered.
        delivered = static_cast<uint64_t>(m_stream->gcount());
    }
    count = delivered;
}

} // namespace misc
