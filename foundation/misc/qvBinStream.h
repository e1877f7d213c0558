#pragma once

#include <cstdint>

namespace misc
{

// The byte source every binary reader of the system reads through.
class qvBinInputStream
{
public:
    // Reads up to count bytes; on return count holds the bytes delivered.
    virtual void Read(void* buffer, uint64_t& count) = 0;
    virtual ~qvBinInputStream() = default;
};

// The byte sink every binary writer of the system writes through.
class qvBinOutputStream
{
public:
    virtual void Write(const void* buffer, uint64_t& count) = 0;
    virtual ~qvBinOutputStream() = default;
};

} // namespace misc
