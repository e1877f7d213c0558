#pragma once

#include <cstdint>
#include <map>

#include "gui/core/qvTInterval.h"

// The move slider's event lines: per key (0 axes out of range, 1 collisions,
// 2 verification failures) a background colour and sorted, disjoint
// intervals of slider values.
class qvVeskSliderEventLines
{
public:
    typedef mathdef::qvTInterval<uint64_t> Interval;
    // By start; starts and ends both ascend as the intervals are disjoint.
    // Held by value: a mark costs one node, not three allocations.
    typedef std::map<uint64_t, Interval> Intervals;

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
