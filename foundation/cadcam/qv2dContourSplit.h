#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"

namespace intersect
{

// What the split does with an element that a kernel cannot place.
enum qvImpossibleSplitOption : unsigned
{
    IMPOSSIBLE_SPLIT_TO_FIRST = 1,
    IMPOSSIBLE_SPLIT_TO_SECOND = 2,
    IMPOSSIBLE_SPLIT_TO_BOTH = 3,
    IMPOSSIBLE_SPLIT_DROP = 4,
    IMPOSSIBLE_SPLIT_THROW = 5,
};

// Cuts visited geometry by a directed line: pieces left of it (and pieces lying
// along it) are appended to the first output, pieces right of it to the
// second. The outputs are not owned and must outlive the visitor.
template <class T, class C> class qv2dContourSplit : public cadcam::qv2dGeometryVisitor<T>
{
public:
    qv2dContourSplit(const cadcam::qv2dLine<T>& splitLine, C& firstOutput, C& secondOutput,
                     unsigned impossibleSplitOption);

    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void VisitContour(const cadcam::qv2dContour<T>& contour);
    void VisitPolyLine(const cadcam::qv2dPolyLine<T>& polyline);
    void SplitLine(const cadcam::qv2dLine<T>& line);
    void SplitArc(const cadcam::qv2dArc<T>& arc);
    void SplitCurve(const cadcam::qv2dGeometry<T>& curve);
    void HandleImpossibleSplit(const cadcam::qv2dGeometry<T>& element);

    C& m_firstOutput;
    C& m_secondOutput;
    cadcam::qv2dLine<T> m_splitLine;
    unsigned m_impossibleSplitOption;
};

extern template class qv2dContourSplit<double, cadcam::qv2dContour<double>>;

// Cuts the contour at the height: pieces below it go to below, pieces above it
// and elements lying at the height to above. The cut spans the whole x range
// of the contour.
void SplitContourAtHeight(const cadcam::qv2dContour<double>& contour, double height,
                          cadcam::qv2dContour<double>& below, cadcam::qv2dContour<double>& above);

} // namespace intersect
