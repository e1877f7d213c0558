/*
 * Serves reads from its own copy of the bytes, advancing after each copy.
 */
#include "foundation/misc/qvInputBuffer.h"

#include "foundation/misc/qvException.h"

#include <cstring>

namespace pack
{

qvInputBuffer::qvInputBuffer(const std::string& bytes) : m_bytes(bytes), m_position(0) {}

void qvInputBuffer::Read(void* target, size_t size)
{
    if (m_bytes.empty())
        throw misc::qvException(0, "Empty stream", nullptr);
    if (size == 0)
        return;
    // Comparing with the remainder avoids a sum of position and size that could wrap.
    if (size > GetRemaining())
        throw misc::qvException(0, "Not enough data in stream left", nullptr);
    std::memcpy(target, m_bytes.data() + m_position, size);
    m_position += size;
}

} // namespace pack
