/*
 * Passes a host's edits on to one colour scale and asks the owning engine settings for a full
 * redraw once entries have changed. Add places an entry by ascending value, and SetItemData goes
 * through Remove and Add when an entry's value changes. Limit and offset are plain forwards
 * without a redraw.
 */
#include "verifier/engine/qvvColorSchemeIface.h"

#include "verifier/engine/qvvEngineSettings.h"
#include "verifier/util/qvvColorScheme.h"

namespace Verifier
{

qvvColorSchemeIface::qvvColorSchemeIface(qvvColorScheme* scale, qvvEngineSettings* owner)
    : m_scale(scale), m_owner(owner)
{
}

void qvvColorSchemeIface::RequestRedraw()
{
    m_owner->GetRedrawState().Request(qvvRedrawState::REQUEST_FULL_REDRAW);
}

// The scale's GetItemData, SetItemData and Add write trace lines; the host's
// handle does their work on the entries directly and requests a redraw
// instead. The scale's other edits write none and serve as they are.
int qvvColorSchemeIface::GetItemData(uint32_t index, float& value, float& red, float& green,
                                     float& blue) const
{
    const qvvColorScheme::Entry& entry = m_scale->CheckedEntry(index);
    value = entry.first;
    red = entry.second.GetRed();
    green = entry.second.GetGreen();
    blue = entry.second.GetBlue();
    return 0;
}

int qvvColorSchemeIface::SetItemData(uint32_t index, float value, float red, float green,
                                     float blue)
{
    qvvColorScheme::Entry& entry = m_scale->CheckedEntry(index);
    // A new value may belong elsewhere in the order, so the entry is taken out and inserted again,
    // and the returned index can differ from the one passed. With values 1, 2, 3, giving entry 0
    // the value 2.5 leaves 2, 3 and returns 1. The reference must not be used after Remove.
    if (value != entry.first)
    {
        Remove(index);
        return Add(value, red, green, blue);
    }
    // The colour type clamps each channel into 0..1.
    entry.second.SetRed(red);
    entry.second.SetGreen(green);
    entry.second.SetBlue(blue);
    RequestRedraw();
    return static_cast<int>(index);
}

void qvvColorSchemeIface::MultiplyValues(float factor)
{
    m_scale->MultiplyValues(factor);
    RequestRedraw();
}

void qvvColorSchemeIface::AddToValues(float summand)
{
    m_scale->AddToValues(summand);
    RequestRedraw();
}

int qvvColorSchemeIface::Add(float value, float red, float green, float blue)
{
    const qvvColor colour(red, green, blue);
    qvvColorScheme& scale = *m_scale;
    std::size_t index = 0;
    // Stops at the first value that is not below the new one, so an equal value goes in front of
    // the existing one: adding 2 to 1, 2, 3 gives index 1. An empty scale gives 0. The search
    // relies on ascending values.
    while (index < scale.size() && scale[index].first < value)
        ++index;
    scale.insert(scale.begin() + static_cast<std::ptrdiff_t>(index),
                 qvvColorScheme::Entry(value, colour));
    RequestRedraw();
    return static_cast<int>(index);
}

void qvvColorSchemeIface::Remove(uint32_t index)
{
    m_scale->Remove(index);
    RequestRedraw();
}

int qvvColorSchemeIface::GetCount() const
{
    return m_scale->GetCount();
}

void qvvColorSchemeIface::Clear()
{
    m_scale->Clear();
    RequestRedraw();
}

void qvvColorSchemeIface::SetLimit(float limit)
{
    m_scale->SetLimit(limit);
}

float qvvColorSchemeIface::GetLimit() const
{
    return m_scale->GetLimit();
}

void qvvColorSchemeIface::SetOffset(float offset)
{
    m_scale->SetOffset(offset);
}

float qvvColorSchemeIface::GetOffset() const
{
    return m_scale->GetOffset();
}

} // namespace Verifier
