#include "gui/shell/qvVeskSliderEventLines.h"

#include <algorithm>

typedef qvVeskSliderEventLines::Intervals Intervals;

Intervals::const_iterator::reference Intervals::const_iterator::operator*() const
{
    const Bounds& bounds = m_block->bounds[m_index];
    return value_type(bounds.start, Interval(bounds.start, bounds.end));
}

Intervals::const_iterator& Intervals::const_iterator::operator++()
{
    if (++m_index == m_block->bounds.size())
    {
        ++m_block;
        m_index = 0;
    }
    return *this;
}

Intervals::const_iterator Intervals::const_iterator::operator++(int)
{
    const const_iterator before = *this;
    ++*this;
    return before;
}

Intervals::const_iterator Intervals::begin() const
{
    return const_iterator(m_blocks.data(), m_blocks.data() + m_blocks.size());
}

Intervals::const_iterator Intervals::end() const
{
    const Block* blocksEnd = m_blocks.data() + m_blocks.size();
    return const_iterator(blocksEnd, blocksEnd);
}

void Intervals::clear()
{
    m_blocks.clear();
    m_size = 0;
}

bool Intervals::Merge(uint64_t a, uint64_t b)
{
    const Interval added(a, b);
    const Bounds bounds{added.Start(), added.End()};
    // Playback brings marks after every interval of the line: each of them
    // compares as "after" and the mark goes to the end.
    if (m_blocks.empty() || bounds.start > m_blocks.back().lastEnd)
    {
        Append(bounds);
        return true;
    }

    // The walk passes every interval that ends before the mark; the first
    // that does not decides. One exists, as the last block ends at or after
    // the mark's start.
    const auto block = std::lower_bound(m_blocks.begin(), m_blocks.end(), bounds.start,
                                        [](const Block& candidate, uint64_t start)
                                        { return candidate.lastEnd < start; });
    const auto at = std::lower_bound(block->bounds.begin(), block->bounds.end(), bounds.start,
                                     [](const Bounds& candidate, uint64_t start)
                                     { return candidate.end < start; });
    const size_t blockIndex = static_cast<size_t>(block - m_blocks.begin());
    const size_t atIndex = static_cast<size_t>(at - block->bounds.begin());
    switch (Interval(at->start, at->end).Compare(added))
    {
    case Interval::kEqual:
    case Interval::kInside:
        return false;
    case Interval::kBefore:
        Insert(blockIndex, atIndex, bounds);
        return true;
    default:
        // Head or tail overlap, or the mark contains the interval.
        Absorb(blockIndex, atIndex, bounds);
        return true;
    }
}

void Intervals::Append(const Bounds& added)
{
    if (m_blocks.empty() || m_blocks.back().bounds.size() >= kBlockSize)
    {
        // Blocks filled in playback order stay full: they never take a mark
        // before their last.
        m_blocks.push_back(Block{added.end, {}});
        m_blocks.back().bounds.reserve(kBlockSize);
    }
    m_blocks.back().bounds.push_back(added);
    m_blocks.back().lastEnd = added.end;
    ++m_size;
}

void Intervals::Insert(size_t block, size_t at, const Bounds& added)
{
    // The mark lies before an interval of the block, so its last end stays.
    if (m_blocks[block].bounds.size() >= kBlockSize)
    {
        const size_t half = kBlockSize / 2;
        Block upper{m_blocks[block].lastEnd, {}};
        upper.bounds.reserve(kBlockSize);
        std::vector<Bounds>& lower = m_blocks[block].bounds;
        upper.bounds.assign(lower.begin() + half, lower.end());
        lower.erase(lower.begin() + half, lower.end());
        m_blocks[block].lastEnd = lower.back().end;
        m_blocks.insert(m_blocks.begin() + block + 1, std::move(upper));
        if (at >= half)
        {
            ++block;
            at -= half;
        }
    }
    std::vector<Bounds>& bounds = m_blocks[block].bounds;
    bounds.insert(bounds.begin() + at, added);
    ++m_size;
}

void Intervals::Absorb(size_t block, size_t at, const Bounds& added)
{
    std::vector<Bounds>& bounds = m_blocks[block].bounds;
    Bounds& merged = bounds[at];
    merged.start = std::min(merged.start, added.start);
    merged.end = std::max(merged.end, added.end);

    // The followers start after the widened mark's start: each either lies
    // after its end (the walk stops) or overlaps its tail or lies inside it,
    // and is swallowed. They may run on into later blocks.
    size_t last = at + 1;
    while (last < bounds.size() && bounds[last].start <= merged.end)
        merged.end = std::max(merged.end, bounds[last++].end);
    const bool reachesBlockEnd = last == bounds.size();
    m_size -= last - (at + 1);
    bounds.erase(bounds.begin() + at + 1, bounds.begin() + last);
    if (reachesBlockEnd)
    {
        // Whole blocks go in one erase, so a mark over most of the line does
        // not move the block array once per block.
        size_t next = block + 1;
        while (next < m_blocks.size() && m_blocks[next].lastEnd <= merged.end)
        {
            m_size -= m_blocks[next].bounds.size();
            ++next;
        }
        if (next < m_blocks.size())
        {
            std::vector<Bounds>& following = m_blocks[next].bounds;
            size_t swallowed = 0;
            while (swallowed < following.size() && following[swallowed].start <= merged.end)
                merged.end = std::max(merged.end, following[swallowed++].end);
            m_size -= swallowed;
            if (swallowed == following.size())
                ++next;
            else
                following.erase(following.begin(), following.begin() + swallowed);
        }
        m_blocks.erase(m_blocks.begin() + block + 1, m_blocks.begin() + next);
    }
    // Erasing later blocks moved none before them: merged is still valid.
    m_blocks[block].lastEnd = m_blocks[block].bounds.back().end;
}

qvVeskSliderEventLines::qvVeskSliderEventLines()
{
    m_lines[kOutOfRange].colour = 0x808000;
    m_lines[kCollision].colour = 0xFF0000;
    m_lines[kVerification].colour = 0xFFFF00;
}

const qvVeskSliderEventLines::Line* qvVeskSliderEventLines::GetLine(int key) const
{
    const auto found = m_lines.find(key);
    return found == m_lines.end() ? nullptr : &found->second;
}

bool qvVeskSliderEventLines::Add(int key, uint64_t a, uint64_t b)
{
    const auto found = m_lines.find(key);
    if (found == m_lines.end())
        return false;
    return found->second.intervals.Merge(a, b);
}

void qvVeskSliderEventLines::Clear()
{
    for (auto& line : m_lines)
        line.second.intervals.clear();
}
