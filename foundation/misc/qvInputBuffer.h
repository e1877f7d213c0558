#pragma once

#include <cstddef>
#include <string>

namespace pack
{

// Bytes held in memory and read from the front. Failures throw
// misc::qvException (code 0).
class qvInputBuffer
{
public:
    explicit qvInputBuffer(const std::string& bytes);

    // Copies the next size bytes and moves past them: "Empty stream" when the
    // buffer holds nothing, "Not enough data in stream left" (the position
    // kept) when fewer remain. Nothing happens for 0 bytes.
    void Read(void* target, size_t size);

    size_t GetSize() const { return m_bytes.size(); }
    size_t GetPosition() const { return m_position; }
    // So that a reader can check a length before it allocates for it.
    size_t GetRemaining() const { return m_bytes.size() - m_position; }

private:
    std::string m_bytes;
    size_t m_position;
};

} // namespace pack
