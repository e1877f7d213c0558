#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cstdint>
#include <vector>

namespace cadcam
{

// Moves polylines sideways by a distance: offset segments, circular joins
// where the offset side opens up, and trimming of whatever comes closer than
// the distance to the input. The result is always a new contour, possibly
// without elements.
template <class T> class qv2dPolygonOffseter
{
public:
    qv2dPolygonOffseter() = default;
    qv2dPolygonOffseter(int32_t crossoverMode, int32_t secondSetting, int32_t rightSide);
    virtual ~qv2dPolygonOffseter() = default;

    // 0 selects a crossover handling that does not exist: Offset throws 2180.
    void SetCrossoverMode(int32_t mode) { m_crossoverMode = mode; }
    // Kept for callers; the computation does not read it.
    void SetSecondSetting(int32_t value) { m_secondSetting = value; }
    // Non-zero: the curve lies right of the direction of travel.
    void SetRightSide(int32_t rightSide) { m_rightSide = rightSide; }
    int32_t GetRightSide() const { return m_rightSide; }

    misc::qvAutoPointer<qv2dContour<T>> Offset(const qv2dPolyLine<T>& input, T distance) const;
    misc::qvAutoPointer<qv2dContour<T>> OffsetPolylines(const std::vector<qv2dPolyLine<T>>& inputs,
                                                        T distance) const;

private:
    int32_t m_crossoverMode = 1;
    int32_t m_secondSetting = 1;
    int32_t m_rightSide = 1;
};

// Moves the start by startDistance and the end by endDistance along the left
// unit normal; a line without length throws 2189.
void OffsetLine(qv2dLine<double>& line, double startDistance, double endDistance);
// The segments of the polyline, each moved by distance to the right.
misc::qvAutoPointer<qv2dContour<double>> OffsetSegments(const qv2dPolyLine<double>& polyline,
                                                        double distance);
void AddJoinArcs(qv2dContour<double>& raw, const qv2dPolyLine<double>& polyline, double distance,
                 double tolerance);
bool NeedsJoin(const qv2dLine<double>& a, const qv2dLine<double>& b);
misc::qvAutoPointer<qv2dGeometry<double>>
CreateJoinArc(const qv2dLine<double>& a, const qv2dLine<double>& b, double distance,
              double tolerance, const misc::qvAutoPointer<qv2dPoint<double>>& vertex);

extern template class qv2dPolygonOffseter<double>;

} // namespace cadcam
