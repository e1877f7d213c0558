#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "gui/core/qvTInterval.h"

// The move slider's event lines: per key (0 axes out of range, 1 collisions,
// 2 verification failures) a background colour and sorted, disjoint
// intervals of slider values.
class qvVeskSliderEventLines
{
public:
    typedef mathdef::qvTInterval<uint64_t> Interval;

    // Sorted, disjoint intervals kept as plain bounds in blocks of bounded
    // size: playback order appends to the last block, a scattered mark moves
    // the rest of one block only, and a line costs a few allocations, not one
    // per mark. Read as (start, interval) pairs, ascending.
    class Intervals
    {
        struct Block;

    public:
        typedef std::pair<const uint64_t, Interval> value_type;

        // Marks per block; a full block splits in halves.
        static constexpr size_t kBlockSize = 256;

        class const_iterator
        {
        public:
            typedef std::input_iterator_tag iterator_category;
            typedef Intervals::value_type value_type;
            typedef std::ptrdiff_t difference_type;
            // The interval is made on reading; nothing holds one to point at.
            typedef value_type reference;
            struct pointer
            {
                value_type value;
                const value_type* operator->() const { return &value; }
            };

            const_iterator() = default;

            reference operator*() const;
            pointer operator->() const { return pointer{**this}; }
            const_iterator& operator++();
            const_iterator operator++(int);
            bool operator==(const const_iterator& other) const
            {
                return m_block == other.m_block && m_index == other.m_index;
            }
            bool operator!=(const const_iterator& other) const { return !(*this == other); }

        private:
            friend class Intervals;
            const_iterator(const Block* block, const Block* blocksEnd)
                : m_block(block), m_blocksEnd(blocksEnd)
            {
            }

            const Block* m_block = nullptr;
            const Block* m_blocksEnd = nullptr;
            size_t m_index = 0;
        };
        typedef const_iterator iterator;

        const_iterator begin() const;
        const_iterator end() const;
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        void clear();

        // Merges [a, b] by the codes of Interval::Compare: intervals that
        // overlap or touch it become one. False when the codes leave the line
        // as it was.
        bool Merge(uint64_t a, uint64_t b);

    private:
        struct Bounds
        {
            uint64_t start;
            uint64_t end;
        };
        struct Block
        {
            // End of the block's last interval, so that the search for a
            // block stays in one array.
            uint64_t lastEnd;
            std::vector<Bounds> bounds;
        };

        void Append(const Bounds& added);
        void Insert(size_t block, size_t at, const Bounds& added);
        void Absorb(size_t block, size_t at, const Bounds& added);

        // Never an empty block.
        std::vector<Block> m_blocks;
        size_t m_size = 0;
    };

    struct Line
    {
        // COLORREF, 0x00BBGGRR.
        uint32_t colour = 0;
        Intervals intervals;
    };

    static constexpr int kOutOfRange = 0;
    static constexpr int kCollision = 1;
    static constexpr int kVerification = 2;
    static constexpr int kLineCount = 3;

    qvVeskSliderEventLines();

    // Merges [a, b] into the line: touching or overlapping intervals become
    // one. False when nothing changed or the key is unknown.
    bool Add(int key, uint64_t a, uint64_t b);
    // Empties the lines; their colours stay.
    void Clear();

    const std::map<int, Line>& GetLines() const { return m_lines; }
    // Null for an unknown key.
    const Line* GetLine(int key) const;

private:
    std::map<int, Line> m_lines;
};
