#pragma once

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvIntermediateDexelField.h"
#include "verifier/intersection/qvvScanSegments.h"
#include "verifier/intersection/qvvToolOutlines.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Verifier
{

// Sweeps a flat polygon through space and writes one envelope of the swept
// volume into an intermediate dexel field: the lower sweeper the lowest
// entry of every nail, the upper sweeper the highest exit. The polygon point
// (x, y) lies at (x, 0, y) of the tool frame, so its plane normal is the
// frame's y axis. Between flushes the faces of the swept edges accumulate;
// the caps close the volume at the start and at the end of each group.
class qvvPolygonSweeper
{
public:
    typedef cadcam::qvTPoint3d<float> Point;
    typedef SI::qvvPoint2f Point2;
    typedef qvvTFieldCoordinateScanner_RangeAndBounding<
        SI::qvvIntermediateDexelField::LowNailSetter>
        LowScanner;
    typedef qvvTFieldCoordinateScanner_RangeAndBounding<
        SI::qvvIntermediateDexelField::HighNailSetter>
        HighScanner;

    enum Side
    {
        kLowerSide = 0,
        kUpperSide = 1
    };

    // The two vertex motions of an edge measured along the plane normal.
    struct EdgeMotion
    {
        float m_b = 0.0f;
        float m_c = 0.0f;
    };

    // The contour is a closed polyline; its closing point is no vertex of
    // its own. A clockwise contour is reversed.
    qvvPolygonSweeper(LowScanner& scanner, const qvvFieldScanContainer& container,
                      float gridTolerance, const cadcam::qv2dPolyLine<double>& contour);
    qvvPolygonSweeper(HighScanner& scanner, const qvvFieldScanContainer& container,
                      float gridTolerance, const cadcam::qv2dPolyLine<double>& contour);
    ~qvvPolygonSweeper();
    qvvPolygonSweeper(const qvvPolygonSweeper&) = delete;
    qvvPolygonSweeper& operator=(const qvvPolygonSweeper&) = delete;

    // Starts at the frame: nothing is drawn, the start cap is still to come.
    void SetFrame(const MATH::Frame<float>& frame);
    // Writes the faces swept from the previous frame to this one, and the
    // start cap when the group begins here. A move in which no vertex gets
    // further than the grid tolerance draws nothing and keeps the frame.
    void Sweep(const MATH::Frame<float>& frame);
    // Draws the end cap of the group; the next sweep begins a new group at
    // the same frame.
    void Close();

    // Writes the faces of one edge moving from (p0, p1) to (p2, p3); n is
    // the polygon's plane normal. Returns the two motions along n (zero when
    // the quad is degenerate).
    EdgeMotion RasterizeLineSegmentMove(Point p0, Point p1, Point p2, Point p3, const Point& n);

    int GetSide() const { return m_side; }
    const MATH::Frame<float>& GetPreviousFrame() const { return m_previousFrame; }
    bool IsFlipped() const { return m_flipped; }
    const std::vector<Point2>& GetPolygon() const { return m_polygon; }
    float GetGridTolerance() const { return m_gridTolerance; }

private:
    qvvPolygonSweeper(LowScanner* low, HighScanner* high, const qvvFieldScanContainer& container,
                      float gridTolerance, const cadcam::qv2dPolyLine<double>& contour, int side);

    void ComputeVertices(const MATH::Frame<float>& frame, std::vector<Point>& vertices) const;
    void SnapRows(Point& a, Point& b) const;
    void DrawCap(const MATH::Frame<float>& frame, const std::vector<Point>& vertices,
                 const Point& normal);
    // The face's triangle with its normal (both as the scanner receives
    // them); nothing when the face is not seen from below.
    void ScanFace(SI::qvvTriangleOutline& face, const Point& a, const Point& b, const Point& c,
                  const Point& normal);
    void ScanPlane(SI::FaceScanning::qvvSegmentCollection& collection, const Point& point,
                   const Point& normal);
    // The upper sweeper hands everything on with its nail component negated.
    Point Handed(const Point& p) const { return m_side == kUpperSide ? Point(p.x, p.y, -p.z) : p; }

    LowScanner* m_lowScanner;
    HighScanner* m_highScanner;
    const qvvFieldScanContainer* m_container;
    float m_gridTolerance;

    bool m_hasPreviousFrame = false;
    MATH::Frame<float> m_previousFrame;
    bool m_startCapDone = false;
    bool m_flipped = false;

    std::vector<Point2> m_polygon;
    std::vector<std::shared_ptr<SI::FaceScanning::qvvLineSegment>> m_lines;
    SI::FaceScanning::qvvSegmentCollection m_collection;
    std::vector<Point> m_previousVertices;
    std::vector<Point> m_currentVertices;
    SI::qvvTriangleOutline m_firstFace;
    SI::qvvTriangleOutline m_secondFace;
    int m_side;
};

} // namespace Verifier
