#pragma once

#include "verifier/api/qvVeskanVerifierColorScheme.h"
#include "verifier/util/qvvColor.h"

#include <utility>
#include <vector>

namespace Verifier
{

// A colour scale: (threshold, colour) entries in ascending threshold order,
// read as a step function (no interpolation between entries). The host
// edits it through the colour-scheme interface it implements.
class qvvColorScheme : public qvVeskanVerifierColorScheme,
                       public std::vector<std::pair<float, qvvColor>>
{
public:
    typedef std::pair<float, qvvColor> Entry;

    // The catch-all value of a scale's last entry; the bulk value
    // operations leave it alone.
    static constexpr float kOpenEndValue = 3e38f;

    qvvColorScheme() = default;

    // GetItemData, SetItemData and Add write a debug line of their
    // arguments first when "ShowDebugMessages" is on.
    int GetItemData(uint32_t index, float& value, float& red, float& green,
                    float& blue) const override;
    int SetItemData(uint32_t index, float value, float red, float green, float blue) override;
    void MultiplyValues(float factor) override;
    void AddToValues(float summand) override;
    // Channels clamped to 0..1, alpha byte 127; a value equal to existing
    // ones goes before them.
    int Add(float value, float red, float green, float blue) override;
    void Remove(uint32_t index) override;
    int GetCount() const override { return static_cast<int>(size()); }
    void Clear() override { clear(); }

    void SetLimit(float limit) override { m_limit = limit; }
    float GetLimit() const override { return m_limit; }
    void SetOffset(float offset) override { m_offset = offset; }
    float GetOffset() const override { return m_offset; }

    // The colour of `value`: the first entry's at or below its threshold,
    // else the first entry k >= 1 with threshold(k - 1) < value <=
    // threshold(k), else the last entry's (also for NaN). A scale of one
    // entry always gives it. An empty scale gives no colour: false, and
    // `colour` is left as it was.
    bool GetValueColor(float value, qvvColor& colour) const;

    // The checked entry access of the interface: std::out_of_range
    // "invalid vector<T> subscript" for an index at or above the count.
    Entry& CheckedEntry(uint32_t index);
    const Entry& CheckedEntry(uint32_t index) const;

private:
    // Set at construction and never read.
    bool m_flag = true;
    float m_limit = -0.1f;
    float m_offset = 0.0f;
};

} // namespace Verifier
