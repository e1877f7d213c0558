/*
 * Divides the slider's channel among operations and converts between values and pixel positions.
 * The two segment builders turn move counts or time values into starts and a total, which Rebuild
 * then lays out as boundaries and per-segment scales. Both conversions first find the segment, by
 * boundary or by start, and then apply its scale, so they depend on the last Rebuild. Boundaries
 * and starts must not decrease, because the lookups are binary searches.
 */
#include "gui/shell/qvVeskSliderScale.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gui/core/qvVeskGuiTolerances.h"

// Counts 3, 0 and 5 give starts 0, 3 and 3 and a total of 8. The empty operation shares its start
// with the next one.
std::vector<qvVeskSliderScale::Segment>
qvVeskSliderScale::SegmentsOfCounts(const std::vector<uint64_t>& counts, uint64_t& total)
{
    std::vector<Segment> segments(counts.size());
    total = 0;
    for (size_t i = 0; i < counts.size(); ++i)
    {
        segments[i].start = total;
        segments[i].count = counts[i];
        total += counts[i];
    }
    return segments;
}

std::vector<qvVeskSliderScale::Segment>
qvVeskSliderScale::SegmentsOfValues(const std::vector<OperationValues>& operations, uint64_t& total)
{
    std::vector<Segment> segments(operations.size());
    total = 0;
    for (size_t i = 0; i < operations.size(); ++i)
    {
        // An empty operation sits where the last one ended: a start of 0
        // would catch every later value in the search by start.
        segments[i].start = operations[i].hasMoves ? operations[i].first : total;
        if (!operations[i].hasMoves)
            continue;
        // The count runs from the end of the operation before, not from this one's first value:
        // ends of 100 and 250 give counts of 100 and 150. An end that does not advance counts as
        // 0.
        segments[i].count = operations[i].last > total ? operations[i].last - total : 0;
        total = std::max(total, operations[i].last);
    }
    return segments;
}

void qvVeskSliderScale::Clear()
{
    m_compressed = false;
    m_timeBased = false;
    m_crowded = false;
    m_total = 0;
    m_rangeMaximum = 0;
    m_pixelOffset = 0;
    m_pixelLength = 0;
    m_segments.clear();
    m_boundaries.clear();
}

void qvVeskSliderScale::Rebuild(std::vector<Segment> segments, uint64_t total, bool timeBased,
                                int pixelOffset, int pixelLength)
{
    Clear();
    m_timeBased = timeBased;
    if (segments.empty() || total == 0 || pixelLength <= 0)
        return;
    m_segments = std::move(segments);
    m_total = total;
    m_pixelOffset = pixelOffset;
    m_pixelLength = pixelLength;
    const uint64_t length = static_cast<uint64_t>(pixelLength);
    // With no more values than pixels the range is the values themselves, 0 to 99 for 100 moves;
    // otherwise it is the pixels, 0 to 300 for 1000 moves on 300 pixels.
    m_rangeMaximum = static_cast<int64_t>(total <= length ? total - 1 : length);

    const size_t n = m_segments.size();
    m_boundaries.assign(n + 1, pixelOffset);
    if (n + 1 >= length)
    {
        // One pixel per operation; every position shows its operation's start.
        m_crowded = true;
        for (size_t i = 0; i <= n; ++i)
            m_boundaries[i] = pixelOffset + static_cast<int>(i);
        return;
    }
    // A single move spreads over the whole channel.
    const long double ratio = static_cast<long double>(std::max<uint64_t>(total - 1, 1)) / length;
    // Starts are rounded to the nearest pixel: with a total of 1001 on 500 pixels the ratio is 2,
    // and a start of 300 lands at pixel 150. The minimum keeps a start at the total inside the
    // channel.
    for (size_t j = 1; j < n; ++j)
    {
        const long double pixel = m_segments[j].start / ratio + 0.5L;
        m_boundaries[j] = pixelOffset + static_cast<int>(std::min<long double>(pixel, length));
    }
    m_boundaries[n] = pixelOffset + pixelLength;
    if (length < total)
    {
        m_compressed = true;
        SpreadCollapsedSegments();
    }
    ComputeScales();
}

// Gives a zero-width segment one pixel by shifting the boundaries between it and the widest
// segment. Boundaries 0, 10, 10, 20 become 0, 9, 10, 20. Rebuild comes here only with fewer
// segments than pixels, so the widest has at least two and does not collapse itself. The first and
// last boundaries stay fixed.
void qvVeskSliderScale::SpreadCollapsedSegments()
{
    const size_t n = m_segments.size();
    std::vector<int>& b = m_boundaries;
    // Up to the last boundary, so that a short last operation is seen too.
    for (size_t v = 1; v <= n; ++v)
    {
        if (b[v] != b[v - 1])
            continue;
        size_t widest = 0;
        for (size_t w = 1; w < n; ++w)
            if (b[w + 1] - b[w] > b[widest + 1] - b[widest])
                widest = w;
        if (widest < v)
        {
            for (size_t k = widest + 1; k < v; ++k)
                --b[k];
        }
        else
        {
            for (size_t k = v; k <= widest; ++k)
                ++b[k];
        }
    }
}

// Spreads the count so that a segment's last pixel shows its last value: 101 values on 11 pixels
// give 10 per pixel. A single pixel has no distance to spread over and gets 0.
void qvVeskSliderScale::ComputeScales()
{
    const size_t n = m_segments.size();
    const std::vector<int>& b = m_boundaries;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        Segment& segment = m_segments[i];
        segment.scale = b[i] + 1 >= b[i + 1] || segment.count == 0
                            ? 0.0
                            : static_cast<double>(segment.count - 1) / (b[i + 1] - b[i] - 1);
    }
    // The last segment also owns the pixel at the channel's end, so its full width is the divisor:
    // 101 values over a width of 10 give 10.
    Segment& last = m_segments[n - 1];
    last.scale = last.count == 0 || b[n] <= b[n - 1]
                     ? 0.0
                     : static_cast<double>(last.count - 1) / (b[n] - b[n - 1]);
}

size_t qvVeskSliderScale::SegmentOfPixel(int64_t pixel) const
{
    // The last of boundaries 1 .. n - 1 at or before the pixel.
    const size_t n = m_segments.size();
    if (n < 2)
        return 0;
    const auto first = m_boundaries.begin() + 1;
    const auto last = m_boundaries.begin() + static_cast<std::ptrdiff_t>(n);
    const auto after =
        std::upper_bound(first, last, pixel, [](int64_t p, int boundary) { return p < boundary; });
    return static_cast<size_t>(after - m_boundaries.begin()) - 1;
}

// Among equal starts the last segment wins, so an empty operation gives way to the one after it. A
// value before the first start falls to segment 0.
size_t qvVeskSliderScale::SegmentOfValue(uint64_t value) const
{
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), value,
                                        [](uint64_t v, const Segment& s) { return v < s.start; });
    return after == m_segments.begin() ? 0 : static_cast<size_t>(after - m_segments.begin()) - 1;
}

uint64_t qvVeskSliderScale::PositionToValue(uint64_t position) const
{
    // Here positions already are values, so no conversion is needed.
    if (!MapsPositions() || m_boundaries.empty())
        return position;
    const int64_t pixel = static_cast<int64_t>(position) + m_pixelOffset;
    const size_t i = SegmentOfPixel(pixel);
    const Segment& segment = m_segments[i];
    if (std::fabs(segment.scale) < veskgui::kSliderScaleZero)
        return segment.start;
    const int64_t along = std::max<int64_t>(0, pixel - m_boundaries[i]);
    // For a segment that starts at value 300 on pixel 30 with a scale of 10, pixel 35 gives 350,
    // rounded to the nearest value.
    return segment.start + static_cast<uint64_t>(along * segment.scale + 0.5);
}

uint64_t qvVeskSliderScale::ValueToPosition(uint64_t value) const
{
    if (m_segments.empty())
        return value;
    const size_t i = SegmentOfValue(value);
    const Segment& segment = m_segments[i];
    const int64_t base = static_cast<int64_t>(m_boundaries[i]) - m_pixelOffset;
    // A scale of 0 would be a division by zero below; the whole segment sits at its first pixel
    // instead.
    if (segment.scale == 0.0)
        return static_cast<uint64_t>(base);
    const uint64_t along = value > segment.start ? value - segment.start : 0;
    return static_cast<uint64_t>(along / segment.scale + 0.5) + static_cast<uint64_t>(base);
}
