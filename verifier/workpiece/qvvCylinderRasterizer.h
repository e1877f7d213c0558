#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"

namespace Verifier
{

class qvvListSurfaceView;

// A finite cylinder in the axis order of one view (the nails run along z):
// every nail gets the one interval in which its line crosses the cylinder.
class qvvCylinderRasterizer
{
public:
    typedef cadcam::qvTPoint3d<float> Point;

    // A zero axis, radius or height is refused with misc::qvException.
    qvvCylinderRasterizer(const Point& axis, const Point& base, float radius, float height);

    // False when the line along z through (x, y) misses the infinite
    // cylinder; else the crossing, clipped at the caps, with its normals. An
    // end at +-3e38 means the nail gets nothing.
    bool IntersectNail(float x, float y, float& zmin, float& zmax, Point& entryNormal,
                       Point& exitNormal) const;

    const Point& GetAxis() const { return m_axis; }
    const Point& GetBase() const { return m_base; }
    float GetHeight() const { return m_height; }

private:
    void SetUp();
    Point MantleNormal(float x, float y, float z) const;

    Point m_axis;
    Point m_base;
    float m_radius;
    float m_height;
    bool m_axisVertical = false;
    bool m_axisHorizontal = false;
    cadcam::qvTPoint2d<float> m_direction2d;
    float m_radius2 = 0.0f;
    float m_axial = 0.0f;
    float m_radial = 0.0f;
    float m_inverseZ = 0.0f;
    Point m_top;
    float m_bottomPlane = 0.0f;
    float m_topPlane = 0.0f;
};

// Empties the view, then gives every nail the cylinder's interval (heights
// from the view's nail origin). A nail that cannot be written throws "Could
// not get dexel from dexelfield! Coordinates out of range!".
void RasterizeCylinderIntoView(const qvvListSurfaceView& view,
                               const qvvCylinderRasterizer& rasterizer);

} // namespace Verifier
