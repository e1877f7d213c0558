/*
 * Edits and reads a colour scale held as a vector of threshold and colour pairs. Add finds its
 * place by binary search and so relies on ascending thresholds, SetItemData removes and re-adds an
 * entry whose threshold changes, and GetValueColor walks the entries as steps. Index arguments
 * pass through CheckedEntry, which throws before the vector is touched. Adding and removing shift
 * later entries, so indices and references held from before may no longer fit.
 */
#include "verifier/util/qvvColorScheme.h"

#include "verifier/util/qvvDebugLog.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace Verifier
{
namespace
{

const char* const kSubscriptError = "invalid vector<T> subscript";

// NaN fails both comparisons and passes through; qvvColor::ToByte then makes it 0.
float ClampChannel(float channel)
{
    if (channel < 0.0f)
        return 0.0f;
    if (channel > 1.0f)
        return 1.0f;
    return channel;
}

// Values, channels and the like in the stream's default float format.
template <class... T> std::string TraceLine(const char* head, const T&... arguments)
{
    std::ostringstream text;
    text << head;
    const char* separator = "";
    ((text << separator << arguments, separator = ","), ...);
    // Only the closing parenthesis is added here; the head text brings the opening one.
    text << ")";
    return text.str();
}

} // namespace

qvvColorScheme::Entry& qvvColorScheme::CheckedEntry(uint32_t index)
{
    if (index >= size())
        throw std::out_of_range(kSubscriptError);
    return (*this)[index];
}

const qvvColorScheme::Entry& qvvColorScheme::CheckedEntry(uint32_t index) const
{
    if (index >= size())
        throw std::out_of_range(kSubscriptError);
    return (*this)[index];
}

int qvvColorScheme::GetItemData(uint32_t index, float& value, float& red, float& green,
                                float& blue) const
{
    // Logged before the lookup, so the line shows what the caller passed in, not the entry's data.
    QVV_DEBUG_LOG(TraceLine("virtual int QVVKV_API GetItemData(", index, value, red, green, blue));
    const Entry& entry = CheckedEntry(index);
    value = entry.first;
    red = entry.second.GetRed();
    green = entry.second.GetGreen();
    blue = entry.second.GetBlue();
    return 0;
}

int qvvColorScheme::SetItemData(uint32_t index, float value, float red, float green, float blue)
{
    QVV_DEBUG_LOG(TraceLine("virtual int QVVKV_API SetItemData(", index, value, red, green, blue));
    Entry& entry = CheckedEntry(index);
    if (value != entry.first)
    {
        // A new threshold may belong elsewhere, so the returned index can differ: with thresholds
        // 1, 2, 3, setting entry 0 to 2.5 leaves 2, 3 and Add returns 1. The reference above is
        // invalid after Remove. The re-added entry gets alpha 127, while the path below keeps the
        // old alpha.
        Remove(index);
        return Add(value, red, green, blue);
    }
    // Clamped here too: a channel outside 0..1 has no byte.
    entry.second.SetRed(ClampChannel(red));
    entry.second.SetGreen(ClampChannel(green));
    entry.second.SetBlue(ClampChannel(blue));
    return static_cast<int>(index);
}

void qvvColorScheme::MultiplyValues(float factor)
{
    // The end marker must stay exactly equal to kOpenEndValue to be recognised next time; doubling
    // 3e38 would also exceed the float range.
    for (Entry& entry : *this)
        if (entry.first != kOpenEndValue)
            entry.first *= factor;
}

void qvvColorScheme::AddToValues(float summand)
{
    for (Entry& entry : *this)
        if (entry.first != kOpenEndValue)
            entry.first += summand;
}

int qvvColorScheme::Add(float value, float red, float green, float blue)
{
    QVV_DEBUG_LOG(TraceLine("virtual int QVVKV_API Add(", value, red, green, blue));
    const qvvColor colour(ClampChannel(red), ClampChannel(green), ClampChannel(blue));
    // Finds the first entry whose threshold is not below the value: adding 2 to 1, 2, 3 gives
    // index 1, ahead of the existing 2.
    const std::size_t index =
        std::lower_bound(begin(), end(), value,
                         [](const Entry& entry, float key) { return entry.first < key; }) -
        begin();
    insert(begin() + static_cast<std::ptrdiff_t>(index), Entry(value, colour));
    return static_cast<int>(index);
}

void qvvColorScheme::Remove(uint32_t index)
{
    // Called for its range check alone, since erase does not check its iterator.
    CheckedEntry(index);
    erase(begin() + static_cast<std::ptrdiff_t>(index));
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
        // The upper threshold belongs to its step: with thresholds 1, 2, 3 the value 2 takes entry
        // 1 and 2.1 takes entry 2.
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
