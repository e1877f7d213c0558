#pragma once

#include <cstddef>
#include <vector>

// A sorted set of closed intervals of doubles, kept as one vector of
// (low, high) pairs in ascending order.
class qvIntervalVector
{
public:
    qvIntervalVector() = default;
    // [low, high], or nothing when high < low.
    qvIntervalVector(double low, double high);
    qvIntervalVector(const qvIntervalVector& other) = default;
    qvIntervalVector& operator=(const qvIntervalVector& other) = default;

    void Clear() { m_values.clear(); }

    // Unites [low, high] with the set, merging every interval that meets it
    // within the tolerance; nothing happens when high + tolerance < low.
    void AddDoubleInterval(double low, double high, double tolerance);
    // Removes [low, high]; nothing happens when high + tolerance < low.
    void SubtractInterval(double low, double high, double tolerance);
    // Keeps the overlaps [max of the lows, min of the highs] with the other
    // set's intervals; intervals overlap when each low is at most the other's
    // high plus the tolerance.
    void Intersect(const qvIntervalVector& other, double tolerance);

    std::size_t GetNumberOfIntervals() const { return m_values.size() / 2; }
    bool IsEmpty() const { return m_values.empty(); }
    double GetLow(std::size_t interval) const { return m_values[2 * interval]; }
    double GetHigh(std::size_t interval) const { return m_values[2 * interval + 1]; }
    const std::vector<double>& GetValues() const { return m_values; }

private:
    void CheckPairs() const;

    std::vector<double> m_values;
};
