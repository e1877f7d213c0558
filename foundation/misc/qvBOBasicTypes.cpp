/*
 * Encodes basic values lowest byte first and passes them to the output stream through WriteBytes.
 * Signed integers are cast to their unsigned counterparts, and compact mode sends 32-bit integers
 * on to the 16-bit operation and doubles to the float one. A string is its length, written as a
 * uint32_t, followed by its bytes without a terminator.
 */
#include "foundation/misc/qvBOBasicTypes.h"

#include "foundation/misc/qvmiscException.h"

#include <cstring>
#include <limits>

namespace misc
{
namespace
{

constexpr uint32_t kStringTooBig = 2578;

template <class T> void StoreLittleEndian(T value, unsigned char* bytes)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

qvBOBasicTypes::qvBOBasicTypes(qvBinOutputStream& stream, bool compact)
    : m_compact(compact), m_stream(stream)
{
}

void qvBOBasicTypes::WriteBytes(const void* bytes, uint64_t count)
{
    m_stream.Write(bytes, count);
}

qvBinOutputStream& qvBOBasicTypes::operator<<(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    unsigned char bytes[4];
    StoreLittleEndian(bits, bytes);
    WriteBytes(bytes, sizeof(bytes));
    return m_stream;
}

qvBinOutputStream& qvBOBasicTypes::operator<<(bool value)
{
    const unsigned char byte = value ? 1 : 0;
    WriteBytes(&byte, 1);
    return m_stream;
}

qvBinOutputStream& qvBOBasicTypes::operator<<(uint16_t value)
{
    unsigned char bytes[2];
    StoreLittleEndian(value, bytes);
    WriteBytes(bytes, sizeof(bytes));
    return m_stream;
}

qvBinOutputStream& qvBOBasicTypes::operator<<(int16_t value)
{
    // -2 becomes 0xFFFE and is written as FE FF; the cast loses no bits.
    return *this << static_cast<uint16_t>(value);
}

qvBinOutputStream& qvBOBasicTypes::operator<<(uint32_t value)
{
    // Only values up to 65535 survive this: 70000 is stored as 4464.
    if (m_compact)
        return *this << static_cast<uint16_t>(value);
    unsigned char bytes[4];
    StoreLittleEndian(value, bytes);
    WriteBytes(bytes, sizeof(bytes));
    return m_stream;
}

qvBinOutputStream& qvBOBasicTypes::operator<<(int32_t value)
{
    // Compact mode is applied in the unsigned operation; -1 ends up as FF FF there.
    return *this << static_cast<uint32_t>(value);
}

qvBinOutputStream& qvBOBasicTypes::operator<<(double value)
{
    if (m_compact)
        return *this << static_cast<float>(value);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    unsigned char bytes[8];
    StoreLittleEndian(bits, bytes);
    WriteBytes(bytes, sizeof(bytes));
    return m_stream;
}

qvBinOutputStream& qvBOBasicTypes::operator<<(const std::string& value)
{
    // A cut length would put every later value of the file out of step.
    const uint64_t largest =
        m_compact ? std::numeric_limits<uint16_t>::max() : std::numeric_limits<uint32_t>::max();
    // In compact mode 65536 characters would be stored as length 0, so the limit is that of the
    // field actually written.
    if (value.size() > largest)
        throw qvmiscException(kStringTooBig);
    *this << static_cast<uint32_t>(value.size());
    if (!value.empty())
        WriteBytes(value.data(), value.size());
    return m_stream;
}

} // namespace misc
