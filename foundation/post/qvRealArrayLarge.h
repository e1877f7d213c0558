#pragma once

#include "foundation/misc/qvException.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace misc
{

// An array kept in blocks of a fixed element count, so that no single
// allocation grows with the number of elements (the moves of a whole tool
// path). Resize always adds one block beyond the whole blocks the count
// needs; with the partial flag that block holds only the remainder.
template <class T> class qvRealArrayLarge
{
public:
    qvRealArrayLarge(uint64_t blockSize, bool partialLastBlock)
        : m_count(0), m_blockSize(blockSize), m_partialLastBlock(partialLastBlock)
    {
        if (blockSize == 0)
            throw qvException(0, "qvRealArrayLarge: Block size must not be zero", nullptr);
    }
    ~qvRealArrayLarge() { FreeBlocks(m_blocks); }
    qvRealArrayLarge(const qvRealArrayLarge&) = delete;
    qvRealArrayLarge& operator=(const qvRealArrayLarge&) = delete;

    // Replaces the contents by count default-constructed elements. A failed
    // allocation frees what it made and leaves the array as it was.
    void Resize(uint64_t count)
    {
        std::vector<T*> blocks;
        if (count != 0)
        {
            const uint64_t whole = count / m_blockSize;
            try
            {
                blocks.reserve(static_cast<std::size_t>(whole + 1));
                for (uint64_t i = 0; i <= whole; ++i)
                    blocks.push_back(new T[static_cast<std::size_t>(BlockLength(count, i))]());
            }
            catch (...)
            {
                FreeBlocks(blocks);
                throw;
            }
        }
        m_blocks.swap(blocks);
        FreeBlocks(blocks);
        m_count = count;
    }

    uint64_t GetSize() const { return m_count; }
    uint64_t GetBlockSize() const { return m_blockSize; }
    std::size_t GetBlockCount() const { return m_blocks.size(); }
    // Elements the block was made with.
    uint64_t GetBlockLength(std::size_t block) const { return BlockLength(m_count, block); }

    T& operator[](uint64_t index)
    {
        return m_blocks[static_cast<std::size_t>(index / m_blockSize)][index % m_blockSize];
    }
    const T& operator[](uint64_t index) const
    {
        return m_blocks[static_cast<std::size_t>(index / m_blockSize)][index % m_blockSize];
    }

private:
    uint64_t BlockLength(uint64_t count, uint64_t block) const
    {
        if (m_partialLastBlock && block >= count / m_blockSize)
            return count % m_blockSize;
        return m_blockSize;
    }

    static void FreeBlocks(std::vector<T*>& blocks)
    {
        for (T* block : blocks)
            delete[] block;
        blocks.clear();
    }

    uint64_t m_count;
    uint64_t m_blockSize;
    bool m_partialLastBlock;
    std::vector<T*> m_blocks;
};

} // namespace misc
