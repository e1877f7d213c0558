#pragma once

#include "foundation/misc/qvBinStream.h"

#include <cstdint>
#include <string>

namespace misc
{

// Reads basic types little-endian. The flags say how the file was written:
// compact (32-bit integers in 2 bytes, doubles as floats), strings of 16-bit
// units, and sizes of 8 bytes. Operations that read "as" another type call
// that type's operation, so an override in a derived reader reaches them too.
class qvBIBasicTypes
{
public:
    qvBIBasicTypes(qvBinInputStream& stream, bool compact, bool wideStrings, bool sizes64);
    virtual ~qvBIBasicTypes() = default;

    virtual qvBinInputStream& operator>>(int64_t& value);
    virtual qvBinInputStream& operator>>(std::string& value);
    // 8 bytes through the signed 64-bit operation.
    virtual qvBinInputStream& ReadCount64(uint64_t& value);
    // With 64-bit sizes: 8 bytes below 2^31, else 2157; otherwise a uint32_t.
    virtual qvBinInputStream& ReadSize32(uint32_t& value);
    virtual qvBinInputStream& operator>>(uint64_t& value);
    virtual qvBinInputStream& operator>>(long double& value);
    virtual qvBinInputStream& operator>>(uint32_t& value);
    virtual qvBinInputStream& operator>>(char16_t& value);
    virtual qvBinInputStream& operator>>(uint16_t& value);
    virtual qvBinInputStream& operator>>(unsigned char& value);
    virtual qvBinInputStream& operator>>(int32_t& value);
    virtual qvBinInputStream& operator>>(int16_t& value);
    virtual qvBinInputStream& operator>>(char& value);
    virtual qvBinInputStream& operator>>(bool& value);
    virtual qvBinInputStream& operator>>(float& value);
    virtual qvBinInputStream& operator>>(double& value);

    uint32_t ReadSize();
    uint64_t ReadSize64();

private:
    // Exactly count bytes, else 2018.
    void ReadBytes(void* buffer, uint64_t count);

    qvBinInputStream& m_stream;
    bool m_compact;
    bool m_sizes64;
    bool m_wideStrings;
};

} // namespace misc
