#pragma once

#include <cstdint>
#include <vector>

// The move slider's scale: one segment per operation laid over the pixels
// of the channel, and the mapping between slider values (moves or scaled
// time) and trackbar positions.
class qvVeskSliderScale
{
public:
    struct Segment
    {
        // Values per pixel; 0 when every pixel of the segment shows its start.
        double scale = 0.0;
        // COLORREF, 0x00BBGGRR.
        uint32_t colour = kDefaultColour;
        uint64_t count = 0;
        uint64_t start = 0;
    };
    // What one operation covers in the value metric.
    struct OperationValues
    {
        bool hasMoves = false;
        uint64_t first = 0;
        uint64_t last = 0;
    };

    static constexpr uint32_t kDefaultColour = 0x808080;

    // Starts are the moves before each operation; the total is all moves.
    static std::vector<Segment> SegmentsOfCounts(const std::vector<uint64_t>& counts,
                                                 uint64_t& total);
    // Starts are the values of the first moves; an operation without moves
    // starts where the one before ended. The total is the last value.
    static std::vector<Segment> SegmentsOfValues(const std::vector<OperationValues>& operations,
                                                 uint64_t& total);

    // No segments, range 0..0.
    void Clear();
    // Lays the segments over pixelLength pixels from pixelOffset. Nothing is
    // laid (range 0..0) without segments, without a total or without pixels.
    void Rebuild(std::vector<Segment> segments, uint64_t total, bool timeBased, int pixelOffset,
                 int pixelLength);

    // The painted colour of segment i (COLORREF); nothing past the segments.
    void SetSegmentColour(size_t i, uint32_t colour)
    {
        if (i < m_segments.size())
            m_segments[i].colour = colour;
    }

    // Trackbar position to value, and value to position (relative to the
    // pixel offset).
    uint64_t PositionToValue(uint64_t position) const;
    uint64_t ValueToPosition(uint64_t value) const;
    // Whether positions are pixels rather than values: the moves outnumber
    // the pixels, the metric is time, or the operations fill every pixel.
    bool MapsPositions() const { return m_compressed || m_timeBased || m_crowded; }

    bool IsCompressed() const { return m_compressed; }
    bool IsEmpty() const { return m_boundaries.empty(); }
    uint64_t GetTotal() const { return m_total; }
    int64_t GetRangeMaximum() const { return m_rangeMaximum; }
    int GetPixelOffset() const { return m_pixelOffset; }
    int GetPixelLength() const { return m_pixelLength; }
    const std::vector<Segment>& GetSegments() const { return m_segments; }
    std::vector<Segment>& GetSegments() { return m_segments; }
    const std::vector<int>& GetBoundaries() const { return m_boundaries; }

private:
    // Gives every operation a pixel, taken from the widest segment.
    void SpreadCollapsedSegments();
    void ComputeScales();
    size_t SegmentOfPixel(int64_t pixel) const;
    size_t SegmentOfValue(uint64_t value) const;

    bool m_compressed = false;
    bool m_timeBased = false;
    bool m_crowded = false;
    uint64_t m_total = 0;
    int64_t m_rangeMaximum = 0;
    int m_pixelOffset = 0;
    int m_pixelLength = 0;
    std::vector<Segment> m_segments;
    // n + 1 for n segments, in client pixels along the channel.
    std::vector<int> m_boundaries;
};
