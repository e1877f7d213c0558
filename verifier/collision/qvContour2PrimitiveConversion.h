#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dGeometryVisitor.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvProfileToShapeIf.h"

namespace cc
{

class qvPrimitiveVector;

// Turns a polyline profile (x = radius, y = height, from the tip up) into
// cylinders and cones: one per segment that is not horizontal.
class qvShapesProfileCreator : public cadcam::qvProfileToShapeIf<double>
{
public:
    // The vector is borrowed and must outlive the creator.
    qvShapesProfileCreator(qvPrimitiveVector* vector, int tag);

    // Every height of the profile is raised by the offset.
    void Run(const cadcam::qv2dPolyLine<double>& profile, double offset);

    void OnCylinder(double radius, double heightChange, double baseHeight) override;
    void OnCone(double radius1, double radius2, double heightChange, double baseHeight) override;

private:
    qvPrimitiveVector* m_vector;
    double m_offset;
    int m_tag;
};

// Turns a contour of lines and arcs into primitives: lines become cylinders
// or cones, arcs whichever revolved arc kind fits them. An arc that reaches
// to the axis side of its centre cannot be placed: with splitting allowed it
// is polygonised and converted as a polyline, otherwise the visit stops and
// reports the arc's start.
class qvContour2PrimitiveConversion : public cadcam::qv2dGeometryVisitor<double>
{
public:
    // The vector is borrowed and must outlive the conversion.
    qvContour2PrimitiveConversion(qvPrimitiveVector* vector, int tag, double offset,
                                  bool splitAllowed);
    virtual ~qvContour2PrimitiveConversion();

    qvContour2PrimitiveConversion(const qvContour2PrimitiveConversion&) = delete;
    qvContour2PrimitiveConversion& operator=(const qvContour2PrimitiveConversion&) = delete;

    bool IsFailed() const { return m_failed; }
    void ClearFailed();
    // The start of the arc that could not be placed; empty when none failed.
    misc::qvAutoPointer<cadcam::qv2dPoint<double>> GetFailurePoint() const;

    // The visits below are of the double kinds.
    using T = double;
    QV_2D_GEOMETRY_VISIT_OVERRIDES

private:
    void VisitElements(const cadcam::qv2dContour<double>& contour);
    void ConvertArc(const cadcam::qv2dArc<double>& arc);
    void ConvertLine(const cadcam::qv2dLine<double>& line);

    qvPrimitiveVector* m_vector;
    int m_tag;
    double m_offset;
    bool m_splitAllowed;
    bool m_failed;
    misc::qvAutoPointer<cadcam::qv2dPoint<double>> m_failurePoint;
};

// Converts a contour of lines and arcs; arcs that cannot be placed are split.
void ConvertContourGeometry(const cadcam::qv2dGeometry<double>& geometry, double offset, int tag,
                            qvPrimitiveVector& vector);

// Fits lines and arcs to a polyline profile and converts them. Where an arc
// cannot be placed, the polyline's segment at its start is taken as it is and
// the rest is fitted again.
void ConvertPolylineProfile(const cadcam::qv2dContour<double>& contour, double offset, int tag,
                            qvPrimitiveVector& vector);

} // namespace cc
