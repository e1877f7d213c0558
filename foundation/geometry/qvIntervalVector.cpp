/*
 * Unites, subtracts and intersects sets of closed intervals held as a flat vector of low and high
 * values. Each operation builds its result in a separate vector and swaps it in at the end. The
 * loops rely on the pairs being complete and ascending; union and subtraction finish by checking
 * that the number of values is even.
 */
#include "foundation/geometry/qvIntervalVector.h"

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <utility>

qvIntervalVector::qvIntervalVector(double low, double high)
{
    // Equal ends are kept as an interval of a single point.
    if (!(high < low))
    {
        m_values.push_back(low);
        m_values.push_back(high);
    }
}

void qvIntervalVector::CheckPairs() const
{
    if (m_values.size() % 2 != 0)
        throw misc::qvException(0, "Intervals were damaged after union", nullptr);
}

void qvIntervalVector::AddDoubleInterval(double low, double high, double tolerance)
{
    if (!(high + tolerance < low))
    {
        // Grow the new interval over every interval it meets.
        for (std::size_t i = 0; i + 1 < m_values.size(); i += 2)
        {
            // With tolerance 0, adding [2,6] to [1,3] and [5,7] lowers low to 1 at the first pair
            // and raises high to 7 at the second.
            const double p0 = m_values[i];
            const double p1 = m_values[i + 1];
            if (low - tolerance > p0 && p1 + tolerance >= low)
                low = p0;
            if (high + tolerance >= p0 && p1 - tolerance > high)
                high = p1;
        }
        std::vector<double> kept;
        kept.reserve(m_values.size() + 2);
        // Ends covered by the grown interval disappear, which is what merges its neighbours: in
        // the example 1, 3, 5 and 7 all go and [1,7] remains.
        for (double v : m_values)
            if (v < low - tolerance || v > high + tolerance)
                kept.push_back(v);
        const std::size_t n = kept.size();
        kept.push_back(low);
        kept.push_back(high);
        // Move both ends forward to their sorted places.
        for (std::size_t pos = n; pos > 0 && kept[pos - 1] - tolerance > kept[pos]; --pos)
            std::swap(kept[pos - 1], kept[pos]);
        for (std::size_t pos = n + 1; pos > 0 && kept[pos - 1] - tolerance > kept[pos]; --pos)
            std::swap(kept[pos - 1], kept[pos]);
        m_values.swap(kept);
    }
    CheckPairs();
}

void qvIntervalVector::SubtractInterval(double low, double high, double tolerance)
{
    if (high + tolerance < low)
        return;
    std::vector<double> result;
    result.reserve(m_values.size() + 2);
    for (std::size_t i = 0; i + 1 < m_values.size(); i += 2)
    {
        const double a = m_values[i];
        const double b = m_values[i + 1];
        // The two tests are independent, so one interval can leave two pieces: [0,10] without
        // [4,6] gives [0,4] and [6,10]. One that is covered passes neither test and vanishes, and
        // the min and max keep an interval lying wholly to one side unchanged.
        if (low - tolerance > a)
        {
            result.push_back(a);
            result.push_back(std::min(low, b));
        }
        if (b - tolerance > high)
        {
            result.push_back(std::max(high, a));
            result.push_back(b);
        }
    }
    m_values.swap(result);
    CheckPairs();
}

void qvIntervalVector::Intersect(const qvIntervalVector& other, double tolerance)
{
    std::vector<double> result;
    const std::vector<double>& b = other.m_values;
    std::size_t first = 0;
    for (std::size_t i = 0; i + 1 < m_values.size(); i += 2)
    {
        const double aLow = m_values[i];
        const double aHigh = m_values[i + 1];
        // Both sets ascend: intervals of the other set wholly below this one
        // are below every later one too.
        while (first + 1 < b.size() && b[first + 1] + tolerance < aLow)
            first += 2;
        // Scans with its own index and leaves first alone, because one interval of the other set
        // can overlap several here: [0,2] and [3,5] with [1,4] give [1,2] and [3,4].
        for (std::size_t j = first; j + 1 < b.size(); j += 2)
        {
            if (b[j] > aHigh + tolerance)
                break;
            if (aLow <= b[j + 1] + tolerance)
            {
                result.push_back(std::max(aLow, b[j]));
                result.push_back(std::min(aHigh, b[j + 1]));
            }
        }
    }
    m_values.swap(result);
}
