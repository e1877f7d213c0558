#pragma once

#include "foundation/misc/qvBinStream.h"

#include <cstdint>
#include <string>

namespace misc
{

// Writes basic types little-endian. In compact mode 32-bit integers keep
// their low 16 bits and doubles are stored as floats.
class qvBOBasicTypes
{
public:
    qvBOBasicTypes(qvBinOutputStream& stream, bool compact);

    bool IsCompact() const { return m_compact; }

    qvBinOutputStream& operator<<(float value);
    qvBinOutputStream& operator<<(bool value);
    qvBinOutputStream& operator<<(uint16_t value);
    qvBinOutputStream& operator<<(int16_t value);
    qvBinOutputStream& operator<<(uint32_t value);
    qvBinOutputStream& operator<<(int32_t value);
    qvBinOutputStream& operator<<(double value);
    // Throws 2578 before writing when the length does not fit its field.
    qvBinOutputStream& operator<<(const std::string& value);
    // A literal would otherwise be written as a bool.
    qvBinOutputStream& operator<<(const char* value) = delete;

private:
    void WriteBytes(const void* bytes, uint64_t count);

    bool m_compact;
    qvBinOutputStream& m_stream;
};

} // namespace misc
