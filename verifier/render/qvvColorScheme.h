#pragma once

#include "verifier/util/qvvColor.h"

#include <utility>
#include <vector>

namespace Verifier
{

// A colour scale: (threshold, colour) entries in ascending threshold order,
// read as a step function (no interpolation between entries).
class qvvColorScheme : public std::vector<std::pair<float, qvvColor>>
{
public:
    typedef std::pair<float, qvvColor> Entry;

    qvvColorScheme() = default;

    // Inserts before the first entry whose value is not below `value`, with
    // the channels clamped to 0..1 and the alpha byte 127; returns the index.
    int Add(float value, float red, float green, float blue);
    int GetCount() const { return static_cast<int>(size()); }
    void Clear() { clear(); }

    void SetLimit(float limit) { m_limit = limit; }
    float GetLimit() const { return m_limit; }
    void SetOffset(float offset) { m_offset = offset; }
    float GetOffset() const { return m_offset; }

    // The colour of `value`: the first entry's at or below its threshold,
    // else the first entry k >= 1 with threshold(k - 1) < value <=
    // threshold(k), else the last entry's (also for NaN). A scale of one
    // entry always gives it. An empty scale gives no colour: false, and
    // `colour` is left as it was.
    bool GetValueColor(float value, qvvColor& colour) const;

private:
    // Set at construction and never read.
    bool m_flag = true;
    float m_limit = -0.1f;
    float m_offset = 0.0f;
};

} // namespace Verifier
