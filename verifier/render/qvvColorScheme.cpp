/*
 * Keeps a colour scale sorted as entries are added and looks colours up in it as steps.
 */
#include "verifier/render/qvvColorScheme.h"

#include "verifier/util/qvvDebugLog.h"

#include <algorithm>
#include <sstream>

namespace Verifier
{
namespace
{

// NaN fails both comparisons and passes through unchanged.
float ClampChannel(float channel)
{
    if (channel < 0.0f)
        return 0.0f;
    if (channel > 1.0f)
        return 1.0f;
    return channel;
}

} // namespace

int qvvColorScheme::Add(float value, float red, float green, float blue)
{
    if (qvvIsDebugLogOn())
    {
        std::ostringstream text;
        text << "virtual int QVVKV_API Add(" << value << "," << red << "," << green << "," << blue
             << ")";
        QVV_DEBUG_LOG_ALWAYS(text.str());
    }
    const qvvColor colour(ClampChannel(red), ClampChannel(green), ClampChannel(blue));
    // Kept as an index, since the insertion may reallocate and invalidate iterators. A new entry
    // goes before one of equal value, so with 1, 2, 2 a lookup of 2 finds the newer of the two.
    const std::size_t index =
        std::lower_bound(begin(), end(), value,
                         [](const Entry& entry, float key) { return entry.first < key; }) -
        begin();
    insert(begin() + static_cast<std::ptrdiff_t>(index), Entry(value, colour));
    return static_cast<int>(index);
}

bool qvvColorScheme::GetValueColor(float value, qvvColor& colour) const
{
    if (empty())
        return false;
    // A linear walk, not a binary search: scaling by a negative factor leaves
    // the entries unsorted, and the rule is defined on their order.
    if (size() == 1 || value <= front().first)
    {
        colour = front().second;
        return true;
    }
    for (size_type k = 1; k < size(); ++k)
    {
        // The upper threshold belongs to the step: with thresholds 1, 2 and 3, the value 2 gives
        // the second colour and 2.5 the third.
        if ((*this)[k - 1].first < value && value <= (*this)[k].first)
        {
            colour = (*this)[k].second;
            return true;
        }
    }
    colour = back().second;
    return true;
}

} // namespace Verifier
