#pragma once

#include "foundation/misc/qvBinStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace qvtest
{

// Collects what a binary writer produces.
class MemoryOutput : public misc::qvBinOutputStream
{
public:
    void Write(const void* buffer, uint64_t& count) override
    {
        m_bytes.append(static_cast<const char*>(buffer), count);
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Delivers what is left and reports the count, as a counting stream does.
class MemoryInput : public misc::qvBinInputStream
{
public:
    explicit MemoryInput(std::string bytes) : m_bytes(std::move(bytes)) {}
    void Read(void* buffer, uint64_t& count) override
    {
        const uint64_t available = m_bytes.size() - m_position;
        count = std::min(count, available);
        if (count != 0)
            std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
    }
    size_t Left() const { return m_bytes.size() - m_position; }

private:
    std::string m_bytes;
    size_t m_position = 0;
};

} // namespace qvtest
