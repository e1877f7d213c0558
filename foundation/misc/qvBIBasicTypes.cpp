/*
 * Decodes basic values from a byte stream, lowest byte first, under flags fixed at construction.
 * The operations of this class reach the stream through ReadBytes, which fills the whole buffer or
 * throws. Compact mode sends 32-bit integers to the 16-bit operations and doubles to the float
 * one, and a string reads its length through ReadSize and then its characters one by one. Nothing
 * in the data marks a value's type, so calls must follow the order and flags the data was written
 * with.
 */
#include "foundation/misc/qvBIBasicTypes.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvmiscException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace misc
{
namespace
{

constexpr uint32_t kEndOfStream = 2018;
constexpr uint32_t kSizeTooLarge = 2157;

// Compact doubles come back rounded to 6 decimals.
constexpr double kCompactScale = 1e6;

// A size read from the file is not trusted for an allocation up front.
constexpr size_t kLargestReserve = 64 * 1024;

// Takes unsigned types and gives the same result on any host byte order: the bytes 34 12 load as
// 0x1234.
template <class T> T LoadLittleEndian(const unsigned char* bytes)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | (static_cast<T>(bytes[i]) << (8 * i)));
    return value;
}

// Half away from zero, on the decimal digit after the last kept one.
double RoundCompact(double x)
{
    double shifted = x * (kCompactScale * 10.0);
    // 0.1f widens to 0.10000000149, becomes 1000000.0149 when scaled, 1000005.0149 here, and
    // 100000 after the division and cut, which gives 0.1 back.
    shifted += shifted >= 0.0 ? 5.0 : -5.0;
    return std::trunc(shifted / 10.0) / kCompactScale;
}

} // namespace

qvBIBasicTypes::qvBIBasicTypes(qvBinInputStream& stream, bool compact, bool wideStrings,
                               bool sizes64)
    : m_stream(stream), m_compact(compact), m_sizes64(sizes64), m_wideStrings(wideStrings)
{
}

void qvBIBasicTypes::ReadBytes(void* buffer, uint64_t count)
{
    // Read overwrites the count it is given, so the requested one is kept for the comparison.
    uint64_t delivered = count;
    m_stream.Read(buffer, delivered);
    if (delivered != count)
        throw qvmiscException(kEndOfStream);
}

qvBinInputStream& qvBIBasicTypes::operator>>(int64_t& value)
{
    unsigned char bytes[8];
    ReadBytes(bytes, sizeof(bytes));
    value = static_cast<int64_t>(LoadLittleEndian<uint64_t>(bytes));
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(std::string& value)
{
    // The length counts characters, so a wide string takes twice as many bytes.
    const uint32_t size = ReadSize();
    std::string text;
    text.reserve(std::min<size_t>(size, kLargestReserve));
    for (uint32_t i = 0; i < size; ++i)
    {
        if (m_wideStrings)
        {
            char16_t unit = 0;
            *this >> unit;
            char c = 0;
            // A unit without an ANSI byte becomes a zero character, which keeps the length as
            // read.
            text.push_back(WideToAnsi(unit, c) ? c : '\0');
        }
        else
        {
            char c = 0;
            *this >> c;
            text.push_back(c);
        }
    }
    // Swapped in last, so value keeps its old text when a read above throws.
    value.swap(text);
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::ReadCount64(uint64_t& value)
{
    int64_t count = 0;
    *this >> count;
    // The bits are kept as they are: -1 becomes 2^64 - 1.
    value = static_cast<uint64_t>(count);
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::ReadSize32(uint32_t& value)
{
    // This path follows the compact flag too, so a compact size takes 2 bytes and ends at 65535.
    if (!m_sizes64)
        return *this >> value;
    int64_t size = 0;
    *this >> size;
    if (size < 0 || size > 0x7FFFFFFF)
        throw qvmiscException(kSizeTooLarge);
    value = static_cast<uint32_t>(size);
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(uint64_t& value)
{
    unsigned char bytes[8];
    ReadBytes(bytes, sizeof(bytes));
    value = LoadLittleEndian<uint64_t>(bytes);
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(long double& value)
{
    double d = 0.0;
    *this >> d;
    value = d;
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(uint32_t& value)
{
    if (m_compact)
    {
        uint16_t shortValue = 0;
        *this >> shortValue;
        // Widened without sign: the bytes FF FF give 65535, where the signed operation gives -1.
        value = shortValue;
        return m_stream;
    }
    unsigned char bytes[4];
    ReadBytes(bytes, sizeof(bytes));
    value = LoadLittleEndian<uint32_t>(bytes);
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(char16_t& value)
{
    unsigned char bytes[2];
    ReadBytes(bytes, sizeof(bytes));
    value = static_cast<char16_t>(LoadLittleEndian<uint16_t>(bytes));
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(uint16_t& value)
{
    unsigned char bytes[2];
    ReadBytes(bytes, sizeof(bytes));
    value = LoadLittleEndian<uint16_t>(bytes);
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(unsigned char& value)
{
    ReadBytes(&value, 1);
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(int32_t& value)
{
    if (m_compact)
    {
        int16_t shortValue = 0;
        *this >> shortValue;
        value = shortValue;
        return m_stream;
    }
    unsigned char bytes[4];
    ReadBytes(bytes, sizeof(bytes));
    value = static_cast<int32_t>(LoadLittleEndian<uint32_t>(bytes));
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(int16_t& value)
{
    unsigned char bytes[2];
    ReadBytes(bytes, sizeof(bytes));
    value = static_cast<int16_t>(LoadLittleEndian<uint16_t>(bytes));
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(char& value)
{
    ReadBytes(&value, 1);
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(bool& value)
{
    unsigned char byte = 0;
    ReadBytes(&byte, 1);
    // Any nonzero byte counts as true.
    value = byte != 0;
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(float& value)
{
    unsigned char bytes[4];
    ReadBytes(bytes, sizeof(bytes));
    const uint32_t bits = LoadLittleEndian<uint32_t>(bytes);
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&value, &bits, sizeof(value));
    return m_stream;
}

qvBinInputStream& qvBIBasicTypes::operator>>(double& value)
{
    if (m_compact)
    {
        float single = 0.0f;
        *this >> single;
        // Rounding removes the digits that the float's widening brings in.
        value = RoundCompact(static_cast<double>(single));
        return m_stream;
    }
    unsigned char bytes[8];
    ReadBytes(bytes, sizeof(bytes));
    const uint64_t bits = LoadLittleEndian<uint64_t>(bytes);
    std::memcpy(&value, &bits, sizeof(value));
    return m_stream;
}

uint32_t qvBIBasicTypes::ReadSize()
{
    uint32_t size = 0;
    // Virtual, so a derived reader's size format applies here and to strings.
    ReadSize32(size);
    return size;
}

uint64_t qvBIBasicTypes::ReadSize64()
{
    uint64_t count = 0;
    ReadCount64(count);
    return count;
}

} // namespace misc
