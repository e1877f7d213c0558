#include "gui/shell/qvVeskSliderEventLines.h"

#include <algorithm>
#include <iterator>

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
    Intervals& intervals = found->second.intervals;
    Interval added(a, b);

    // Every interval ending before the new start compares as "after"; the
    // walk starts at the first one that does not, found by search.
    Intervals::iterator at = intervals.lower_bound(added.Start());
    if (at != intervals.begin())
    {
        const Intervals::iterator previous = std::prev(at);
        if (previous->second.End() >= added.Start())
            at = previous;
    }
    while (at != intervals.end())
    {
        switch (at->second.Compare(added))
        {
        case Interval::kEqual:
        case Interval::kInside:
            return false;
        case Interval::kBefore:
            intervals.emplace_hint(at, added.Start(), added);
            return true;
        case Interval::kOverlapsHead:
        case Interval::kOverlapsTail:
        case Interval::kContainsThis:
            added = Interval(std::min(added.Start(), at->second.Start()),
                             std::max(added.End(), at->second.End()));
            at = intervals.erase(at);
            break;
        default:
            ++at;
            break;
        }
    }
    intervals.emplace_hint(intervals.end(), added.Start(), added);
    return true;
}

void qvVeskSliderEventLines::Clear()
{
    for (auto& line : m_lines)
        line.second.intervals.clear();
}
