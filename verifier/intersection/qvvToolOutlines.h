#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/intersection/qvvScanSegments.h"
#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/intersection/qvvSweepDirections.h"

namespace Verifier
{
namespace SI
{

class qvvSIUnitCircleSegment;

typedef cadcam::qvTPoint3d<float> qvvPoint3f;

inline qvvPoint2f XY(const qvvPoint3f& p)
{
    return qvvPoint2f(p.x, p.y);
}

// A tool disc seen from above: its ellipse when its axis points up.
class qvvDiscOutline
{
public:
    qvvDiscOutline(const qvvFieldScanContainer* container, float radius);

    void SetAtPosition(const qvvSolidPosition& position);
    void SetForMove(const qvvSolidPosition& position, const qvvSweepDirections& directions,
                    bool normalCounts);
    void SetForJoint(const qvvSolidPosition& position, const qvvSweepDirections& directions1,
                     const qvvSweepDirections& directions2, bool flag1, bool flag2);

    // Rebuilt on every call.
    FaceScanning::qvvSegmentCollection& GetCollection();
    bool IsInactive() const { return m_inactive; }
    float GetRadius() const { return m_radius; }

private:
    bool m_inactive = true;
    FaceScanning::qvvEllipseSegment m_ellipse;
    FaceScanning::qvvSegmentCollection m_collection;
    float m_radius;
};

// A circle of radius R perpendicular to the tool axis, moved along a move
// vector: the region its lower half sweeps.
class qvvSweptDiscOutline
{
public:
    explicit qvvSweptDiscOutline(const qvvFieldScanContainer* container);

    void Reset();
    void SetSides(const qvvPoint2f& c0, const qvvPoint2f& c1, const qvvPoint2f& t0,
                  const qvvPoint2f& t1);
    // t0, t1: the silhouette points of the start circle relative to c.
    void Set(const qvvPoint2f& c, const qvvSweepDirections& directions, float radius,
             const qvvPoint2f& t0, const qvvPoint2f& t1);
    void SetOrdered(const qvvPoint2f& c, const qvvSweepDirections& directions, float radius,
                    const qvvPoint2f& t0, const qvvPoint2f& t1);
    void SetAlongOwnAxis(const qvvPoint2f& c, const qvvDirectionVector& v, float radius,
                         const qvvPoint2f& t0, const qvvPoint2f& t1);
    void SetSweptCircle(const qvvPoint3f& centre, const qvvSweepDirections& directions,
                        float radius, bool sideFlag);
    void SetSweptCircleAlongAxis(const qvvPoint3f& centre, const qvvSweepDirections& directions,
                                 float radius);
    void SetSweptArc(const qvvPoint3f& centre, const qvvSweepDirections& directions, float radius,
                     const qvvAxisFrame& coneFrame, const qvvSIUnitCircleSegment& arc);

    // Clears the collection and adds the active, non-empty segments.
    void BuildCollection(FaceScanning::qvvSegmentCollection& collection);
    bool IsInactive() const { return m_inactive; }
    void SetInactive() { m_inactive = true; }

private:
    FaceScanning::qvvLineSegment m_sideLine1;
    FaceScanning::qvvLineSegment m_sideLine2;
    FaceScanning::qvvLineSegment m_endLine1;
    FaceScanning::qvvLineSegment m_endLine2;
    FaceScanning::qvvEllipseSegment m_endArc1;
    FaceScanning::qvvEllipseSegment m_endArc2;
    bool m_endLines = false;
    bool m_inactive = true;
};

// A swept-disc outline with its radius and collection, as a sweeper keeps
// it; it also gives the side outline of a cylinder (its disc swept along
// the axis vector, the axis times the height).
class qvvSweptDiscOutlineHolder
{
public:
    qvvSweptDiscOutlineHolder(const qvvFieldScanContainer* container, float radius);

    void SetSweptCircle(const qvvPoint3f& centre, const qvvSweepDirections& directions,
                        bool sideFlag);
    void SetSweptCircleAlongAxis(const qvvPoint3f& centre, const qvvSweepDirections& directions);
    void SetSweptArc(const qvvPoint3f& centre, const qvvSweepDirections& directions,
                     const qvvAxisFrame& coneFrame, const qvvSIUnitCircleSegment& arc);

    void SetSideStanding(const qvvSolidPosition& position, const qvvDirectionVector& axis);
    void SetSideMoveEnd(const qvvSolidPosition& position, const qvvDirectionVector& axis,
                        const qvvSweepDirections& directions);
    void SetSideJoint(const qvvSolidPosition& position, const qvvDirectionVector& axis,
                      const qvvSweepDirections& directions1, const qvvSweepDirections& directions2);

    FaceScanning::qvvSegmentCollection& GetCollection();
    bool IsInactive() const { return m_inactive; }
    float GetRadius() const { return m_radius; }

private:
    void SideTangentPoints(const qvvSweepDirections& directions, qvvPoint2f& t0,
                           qvvPoint2f& t1) const;

    qvvSweptDiscOutline m_outline;
    bool m_inactive = true;
    FaceScanning::qvvSegmentCollection m_collection;
    float m_radius;
};

// The lower half of a ball of radius R (the half on the side of -axis) at a
// position, move end or joint.
class qvvHalfSphereOutline
{
public:
    qvvHalfSphereOutline(const qvvFieldScanContainer* container, float radius);

    void SetStanding(const qvvSolidPosition& position, const qvvUnitVectorDirections& direction);
    void SetForMove(const qvvSolidPosition& position, const qvvUnitVectorDirections& orientation,
                    const qvvSweepDirections& directions);
    void SetForJoint(const qvvSolidPosition& position, const qvvUnitVectorDirections& orientation,
                     const qvvSweepDirections& directions1, const qvvSweepDirections& directions2);

    FaceScanning::qvvSegmentCollection& GetCollection();
    bool IsInactive() const { return m_inactive; }
    float GetRadius() const { return m_radius; }

private:
    struct Rim
    {
        FaceScanning::qvvEllipseSegment* arc;
        FaceScanning::qvvLineSegment* line;
        bool* flat;
    };

    void Reset();
    Rim GetRim(int k);
    void SetRim(Rim rim, const qvvPoint2f& centre, float minor, const qvvPoint2f& w,
                const qvvUnitVectorDirections& d);
    void SetHalfCircle(const qvvPoint2f& centre, const qvvPoint2f& side);
    void TrimCircle(const qvvPoint2f& d);
    void TrimParallel(Rim rim, const qvvPoint2f& q, const qvvPoint2f& d, float r);
    bool ConnectionPoint(const qvvPoint2f& qA, float a, const qvvPoint2f& qB, float b,
                         const qvvUnitVectorDirections& o, const qvvUnitVectorDirections& m,
                         qvvPoint2f& x) const;
    bool ConnectRim(Rim rim, const qvvUnitVectorDirections& d, const qvvPoint2f& x,
                    const qvvPoint2f& dPrime);
    // Rims i and j (1..3) against each other; false when they do not connect.
    bool JoinRims(int i, const qvvUnitVectorDirections& di, const qvvPoint2f& wi, float ri, int j,
                  const qvvUnitVectorDirections& dj, const qvvPoint2f& wj, float rj,
                  const qvvPoint2f& centre);

    bool m_inactive = true;
    FaceScanning::qvvEllipseSegment m_e0;
    FaceScanning::qvvEllipseSegment m_e1;
    FaceScanning::qvvEllipseSegment m_e2;
    FaceScanning::qvvEllipseSegment m_e3;
    FaceScanning::qvvLineSegment m_l1;
    FaceScanning::qvvLineSegment m_l2;
    FaceScanning::qvvLineSegment m_l3;
    bool m_f1 = false;
    bool m_f2 = false;
    bool m_f3 = false;
    FaceScanning::qvvSegmentCollection m_collection;
    float m_radius;
};

// The two points of the ellipse (major a, minor b, minor direction u) on the
// line through its centre along dir, relative to the centre.
void GetEllipsePointsOnLine(float a, float b, const qvvPoint2f& u, const qvvPoint2f& dir,
                            qvvPoint2f& first, qvvPoint2f& second);

// A plane face: a quadrilateral in x-y with its plane.
class qvvQuadOutline
{
public:
    explicit qvvQuadOutline(const qvvFieldScanContainer* container);

    void SetQuad(const qvvPoint2f& p1, const qvvPoint2f& p2, const qvvPoint2f& p3,
                 const qvvPoint2f& p4);
    // Inactive when the normal points upwards (the face is not seen from below).
    void SetFace(const qvvPoint3f& p1, const qvvPoint3f& p2, const qvvPoint3f& p3,
                 const qvvPoint3f& p4, const qvvPoint3f& point, const qvvPoint3f& normal);
    // The lower tangent face of a cylinder (axis vector in `axis`) swept along
    // the move of `move`.
    void SetSweptSide(const qvvSolidPosition& position, const qvvSweepDirections& axis,
                      const qvvSweepDirections& move, float radius);
    void SetInactive() { m_inactive = true; }

    void BuildCollection(FaceScanning::qvvSegmentCollection& collection);
    bool IsInactive() const { return m_inactive; }
    const qvvPoint3f& GetPlanePoint() const { return m_planePoint; }
    const qvvPoint3f& GetPlaneNormal() const { return m_planeNormal; }

private:
    bool m_inactive = true;
    FaceScanning::qvvLineSegment m_lines[4];
    qvvPoint3f m_planePoint;
    qvvPoint3f m_planeNormal;
};

// A quadrilateral outline with its collection.
class qvvQuadOutlineHolder : public qvvQuadOutline
{
public:
    explicit qvvQuadOutlineHolder(const qvvFieldScanContainer* container)
        : qvvQuadOutline(container)
    {
    }
    FaceScanning::qvvSegmentCollection& GetCollection()
    {
        BuildCollection(m_collection);
        return m_collection;
    }

private:
    FaceScanning::qvvSegmentCollection m_collection;
};

// A triangle face, seen when the orientation points upwards.
class qvvTriangleOutline
{
public:
    explicit qvvTriangleOutline(const qvvFieldScanContainer* container);

    void SetTriangle(const qvvPoint2f& apex, const qvvPoint2f& p1, const qvvPoint2f& p2,
                     const qvvUnitVectorDirections& orientation);
    // Empty while inactive.
    FaceScanning::qvvSegmentCollection& GetCollection();
    bool IsInactive() const { return m_inactive; }

private:
    bool m_inactive = true;
    FaceScanning::qvvLineSegment m_lines[3];
    FaceScanning::qvvSegmentCollection m_collection;
};

// Classification of a tool-contour line of height h between radii r1 and r2
// (negative radii count as 0) at tolerance t.
bool IsTooShort(float h, float r1, float r2, float t);
bool IsCylinderLike(float h, float r1, float r2, float t);
bool IsFlatLike(float h, float r1, float r2, float t);

} // namespace SI
} // namespace Verifier
