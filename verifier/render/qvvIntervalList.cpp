/*
 * Edits and queries sorted float intervals, with the clipping done here and the rest passed on to
 * the workpiece helpers.
 */
#include "verifier/render/qvvIntervalList.h"

#include "verifier/workpiece/qvvNailGroupField.h"

#include <algorithm>

namespace Verifier
{

void qvvIntervalList::Reset(List& list)
{
    FillFloatInterval(list);
}

void qvvIntervalList::Subtract(List& list, float a, float b)
{
    SubtractFloatInterval(list, a, b);
}

void qvvIntervalList::ClipBelow(List& list, float x)
{
    const List::iterator first = std::find_if(
        list.begin(), list.end(), [x](const qvvFloatInterval& i) { return i.second > x; });
    // With [0, 2] and [3, 5], x = 3.5 leaves [3.5, 5], while x = 2.5 falls in the gap and leaves
    // [3, 5] whole.
    list.erase(list.begin(), first);
    if (!list.empty() && x > list.front().first)
        list.front().first = x;
}

void qvvIntervalList::ClipAbove(List& list, float x)
{
    // An interval starting exactly at x goes too, so clipping does not shrink one to a point.
    while (!list.empty() && list.back().first >= x)
        list.pop_back();
    if (!list.empty() && x < list.back().second)
        list.back().second = x;
}

bool qvvIntervalList::ContainsValue(const List& list, float x)
{
    return IsInFreeInterval(list, x, x);
}

bool qvvIntervalList::ContainsRange(const List& list, float a, float b)
{
    return IsInFreeInterval(list, a, b);
}

} // namespace Verifier
