/*
 * Declares the concrete tool shapes that points, lines and triangles are checked against: six
 * whole ones and three cut across the axis. They share one virtual interface, in which a pose or a
 * motion is set first and the checks then work on that state. The macros split this interface.
 * Kinds built on a params template declare only the shape part and take the state part from the
 * template. The two torus kinds and the lens declare both parts and hold their record or params
 * object themselves. Accept leads a visitor to the concrete type, and Clone copies an object
 * through its base.
 */
#pragma once

#include "verifier/collision/profTorusChecker.h"
#include "verifier/collision/qvCollParams.h"
#include "verifier/collision/qvCollParamsPrimitive.h"
#include "verifier/collision/qvCollPrimitiveGeo.h"

#include <cstdint>
#include <memory>

// The nine collision primitives. Each one is measured along the tool axis
// from the pose point; its bottom lies at the offset given at construction.

// The operations every kind implements for its own shape.
#define QV_COLL_PRIMITIVE_KIND_SHAPE(Kind)                                                         \
    void Accept(qvCollPrimitiveGeoConstVisitor& visitor) const override;                           \
    void Accept(qvCollPrimitiveGeoVisitor& visitor) override;                                      \
    Kind* Clone() const override;                                                                  \
    double GetBoundingRadius() const override;                                                     \
    double GetBottom() const override;                                                             \
    double GetTop() const override;                                                                \
    qvCheckRes CheckPoint(const cadcam::qvTPoint3d<double>& point) const override;                 \
    qvCheckRes CheckLine(const qvCollLine& line) const override;                                   \
    qvCheckRes CheckTriangle(const qvCollTriangle& triangle) const override;

// The state operations of a kind that keeps its state itself.
#define QV_COLL_PRIMITIVE_KIND_OPERATIONS(Kind)                                                    \
    QV_COLL_PRIMITIVE_KIND_SHAPE(Kind)                                                             \
    void SetMotion(const qvCollMotion& motion) override;                                           \
    void SetPosition(const qvCollPose& pose) override;                                             \
    const qvCollMotion& GetMotion() const override;                                                \
    const qvCollPose& GetPosition() const override;                                                \
    bool IsMoving() const override;                                                                \
    const qvCheckTolerance& GetCheckTolerance() const override;                                    \
    const qvTolerance& GetTolerance() const override;

// The cut operations of a truncated kind that keeps its cuts itself. Of the three truncated kinds
// only the torus expands this; the other two build on qvCollParamsTruncatedPrimitive.
#define QV_COLL_TRUNCATED_KIND_OPERATIONS                                                          \
    double GetLowerCut() const override;                                                           \
    double GetUpperCut() const override;                                                           \
    double GetLowerCutRadius() const override;                                                     \
    double GetUpperCutRadius() const override;

namespace cc
{

class qvCollCylinder : public qvCollParamsPrimitive<qvCollPrimitiveGeo, qvCollCylinderParams>
{
public:
    qvCollCylinder(const double& offset, const double& radius, const double& height, uint32_t tag,
                   const qvTolerance& tolerance);
    qvCollCylinder(const qvCollCylinder& other);
    ~qvCollCylinder() override;

    QV_COLL_PRIMITIVE_KIND_SHAPE(qvCollCylinder)

    double GetOffset() const;
    double GetRadius() const;
    double GetHeight() const;
    // The tag plays no part in the geometry: the params object stores it and hands it back. It is
    // unsigned here, while cone and lens carry an int.
    uint32_t GetTag() const;
};

// The offset is that of the lowest point, not of the centre. With offset 2 and radius 5 the centre
// lies at 7 and the sphere ends at 12.
class qvCollSphere : public qvCollParamsPrimitive<qvCollPrimitiveGeo, qvCollSphereParams>
{
public:
    qvCollSphere(const double& offset, const double& radius, const qvTolerance& tolerance);
    qvCollSphere(const qvCollSphere& other);
    ~qvCollSphere() override;

    QV_COLL_PRIMITIVE_KIND_SHAPE(qvCollSphere)

    double GetOffset() const;
    double GetRadius() const;
};

// The ring radius is outer radius - tube radius.
class qvCollTorus : public qvCollPrimitiveGeo
{
public:
    // The outer radius reaches to the outside of the ring, not to the middle of the tube: outer
    // radius 10 and tube radius 2 give a ring radius of 8.
    qvCollTorus(const double& offset, const double& outerRadius, const double& tubeRadius,
                const qvTolerance& tolerance);
    qvCollTorus(const qvCollTorus& other);
    ~qvCollTorus() override;

    QV_COLL_PRIMITIVE_KIND_OPERATIONS(qvCollTorus)

    double GetOffset() const;
    double GetOuterRadius() const;
    double GetTubeRadius() const;

private:
    // The one field of this class, so dimensions, offset and motion have no second copy here that
    // would need to be kept in step.
    prof::TorusChecker m_record;
};

class qvCollCone : public qvCollParamsPrimitive<qvCollPrimitiveGeo, qvCollConeParams>
{
public:
    qvCollCone(const double& offset, const double& bottomRadius, const double& topRadius,
               const double& height, int tag, const qvTolerance& tolerance);
    qvCollCone(const qvCollCone& other);
    ~qvCollCone() override;

    QV_COLL_PRIMITIVE_KIND_SHAPE(qvCollCone)

    double GetOffset() const;
    double GetBottomRadius() const;
    double GetTopRadius() const;
    // Can differ from the constructor argument, since the params object raises a height of 0 to
    // 1e-9.
    double GetHeight() const;
    int GetTag() const;
};

// Never split: the envelope check follows the turning axis itself.
class qvCollBarrel : public qvCollParamsPrimitive<qvCollPrimitiveGeo, qvCollBarrelParams>
{
public:
    // The offset comes fifth here but first in qvCollTruncatedBarrel. The arguments are doubles in
    // both, so a wrong order still compiles.
    qvCollBarrel(const double& height, const double& topRadius, const double& bulgeRadius,
                 const double& centreDistance, const double& offset, const qvTolerance& tolerance);
    qvCollBarrel(const qvCollBarrel& other);
    ~qvCollBarrel() override;

    QV_COLL_PRIMITIVE_KIND_SHAPE(qvCollBarrel)

    double GetHeight() const;
    double GetTopRadius() const;
    // The largest radius the arc can reach. The barrel attains it only if the arc's centre height
    // lies between bottom and top.
    double GetBulgeRadius() const;
    // How far the arc's centre lies beyond the axis, on the side away from the wall. Bulge radius
    // 5 and centre distance 5 give an arc of radius 10.
    double GetCentreDistance() const;
    double GetOffset() const;
};

class qvCollLens : public qvCollPrimitiveGeo
{
public:
    // The width is a full diameter, while the flat radius is a radius. Width 10 and flat radius 1
    // leave 10 / 2 - 1 = 4 for the arc to span.
    qvCollLens(const double& arcRadius, const double& width, const double& offset, int tag,
               const qvTolerance& tolerance, const double& flatRadius);
    qvCollLens(const qvCollLens& other);
    ~qvCollLens() override;

    QV_COLL_PRIMITIVE_KIND_OPERATIONS(qvCollLens)

    double GetArcRadius() const;
    double GetWidth() const;
    double GetOffset() const;
    int GetTag() const;
    double GetFlatRadius() const;
    // Derived from arc radius, width and flat radius, not given by the caller. Top and bounding
    // radius both build on it.
    double GetLensHeight() const;

private:
    // Owned by this lens alone. The copy constructor makes a new params object, so moving a clone
    // leaves the source where it is.
    std::unique_ptr<qvCollLensParams> m_params;
};

// The piece between two cuts, placed so that its lower cut plane lies at the offset. With offset
// 10 and cuts 2 and 9, the uncut sphere starts at 8 and the piece runs from 10 to 17.
class qvCollTruncatedSphere : public qvCollParamsTruncatedPrimitive<qvCollTruncatedSphereParams>
{
public:
    // Cuts from the lowest point of the full sphere.
    qvCollTruncatedSphere(const double& offset, const double& radius, const qvTolerance& tolerance,
                          const double& lowerCut, const double& upperCut);
    qvCollTruncatedSphere(const qvCollTruncatedSphere& other);
    ~qvCollTruncatedSphere() override;

    QV_COLL_PRIMITIVE_KIND_SHAPE(qvCollTruncatedSphere)

    double GetOffset() const;
    double GetRadius() const;

private:
    // The cut radii alone do not bound the piece. For radius 5 and cuts 2 and 9 they are 4 and 3,
    // yet the sphere is 5 wide at height 5 between them.
    double WidestRadius() const;
};

class qvCollTruncatedBarrel : public qvCollParamsTruncatedPrimitive<qvCollTruncatedBarrelParams>
{
public:
    // The cuts are heights above the bottom of the uncut barrel. A cut beyond the reach of the arc
    // makes the params object throw prof::Werkzeugfehler.
    qvCollTruncatedBarrel(const double& offset, const double& height, const double& topRadius,
                          const double& bulgeRadius, const double& centreDistance,
                          const qvTolerance& tolerance, const double& lowerCut,
                          const double& upperCut);
    qvCollTruncatedBarrel(const qvCollTruncatedBarrel& other);
    ~qvCollTruncatedBarrel() override;

    QV_COLL_PRIMITIVE_KIND_SHAPE(qvCollTruncatedBarrel)

    double GetOffset() const;
    double GetHeight() const;
    double GetTopRadius() const;
    double GetBulgeRadius() const;
    double GetCentreDistance() const;

private:
    // As with the sphere, the bulge may lie between the cuts. An arc of radius 10 with centre
    // height 6 and centre distance 5 has radius 3 at heights 0 and 12, but 5 at height 6.
    double WidestRadius() const;
};

class qvCollTruncatedTorus : public qvCollPrimitiveTruncatedGeo
{
public:
    qvCollTruncatedTorus(const double& offset, const double& outerRadius, const double& tubeRadius,
                         const qvTolerance& tolerance, const double& lowerCut,
                         const double& upperCut);
    qvCollTruncatedTorus(const qvCollTruncatedTorus& other);
    ~qvCollTruncatedTorus() override;

    QV_COLL_PRIMITIVE_KIND_OPERATIONS(qvCollTruncatedTorus)
    QV_COLL_TRUNCATED_KIND_OPERATIONS

    double GetOffset() const;
    double GetOuterRadius() const;
    double GetTubeRadius() const;

private:
    // The record's piece is the uncut torus, its origin lower cut below the
    // offset.
    prof::TorusChecker m_record;
    // Both cuts count from the bottom of the uncut torus, so the piece is as high as their
    // difference.
    double m_lowerCut;
    double m_upperCut;
    double m_lowerCutRadius;
    double m_upperCutRadius;
    double WidestRadius() const;
};

} // namespace cc

#undef QV_COLL_PRIMITIVE_KIND_SHAPE
#undef QV_COLL_PRIMITIVE_KIND_OPERATIONS
#undef QV_COLL_TRUNCATED_KIND_OPERATIONS
