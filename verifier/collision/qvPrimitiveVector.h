#pragma once

#include "verifier/collision/qvCollCoreBasics.h"
#include "verifier/collision/qvTolerance.h"

#include <cstddef>
#include <memory>
#include <vector>

// The visits of both visitors below, one for each kind.
#define QV_COLL_PRIMITIVE_GEO_VISITS                                                               \
    void Visit(qvCollTruncatedBarrel& primitive) override;                                         \
    void Visit(qvCollTruncatedTorus& primitive) override;                                          \
    void Visit(qvCollTruncatedSphere& primitive) override;                                         \
    void Visit(qvCollLens& primitive) override;                                                    \
    void Visit(qvCollBarrel& primitive) override;                                                  \
    void Visit(qvCollTorus& primitive) override;                                                   \
    void Visit(qvCollSphere& primitive) override;                                                  \
    void Visit(qvCollCylinder& primitive) override;                                                \
    void Visit(qvCollCone& primitive) override;                                                    \
    void Visit(qvCollPrimitiveGeo& primitive) override;

namespace cc
{

// The ordered primitives of one tool part, sharing one tolerance. The add
// operations settle degenerate shapes (a torus without a hole is a sphere, a
// cone with equal radii a cylinder); visiting a primitive appends a copy of
// it made through them.
class qvPrimitiveVector : public qvCollPrimitiveGeoVisitor
{
public:
    qvPrimitiveVector(const qvTolerance& tolerance, bool enabled);
    // Deletes every primitive.
    virtual ~qvPrimitiveVector();

    qvPrimitiveVector(const qvPrimitiveVector&) = delete;
    qvPrimitiveVector& operator=(const qvPrimitiveVector&) = delete;

    size_t Count() const { return m_primitives.size(); }
    // Borrowed; an index at or past Count throws std::out_of_range.
    qvCollPrimitiveGeo* At(size_t index) const { return m_primitives.at(index); }
    double GetTolerance() const { return m_tolerance.GetValue(); }
    bool IsEnabled() const { return m_enabled; }

    void Clear();
    // Takes ownership, also when appending fails.
    void PushBack(qvCollPrimitiveGeo* primitive);

    // Offsets are the heights of the primitives' lowest points above the tool
    // tip (of the lower cut for the truncated kinds).
    void AddCylinder(double radius, double height, double offset, int tag);
    // The centre lies at offset + radius.
    void AddSphere(double radius, double offset);
    // Throws 7003 "torus majorRad == 0" when the tube is wider than the outer
    // radius; without a hole the torus is a sphere of the tube radius.
    void AddTorus(double outerRadius, double tubeRadius, double offset);
    void AddCone(double lowerRadius, double upperRadius, double height, double offset, int tag);
    // The profile arc has the radius bulge radius + centre distance; its
    // centre lies the centre distance beyond the axis.
    void AddBarrel(double topRadius, double bulgeRadius, double height, double centreDistance,
                   double offset);
    void AddLens(double width, double arcRadius, double offset, int tag, double flatRadius);
    // Cuts from the lowest point of the full sphere.
    void AddTruncatedSphere(double sphereRadius, double offset, double lowerCut, double upperCut);
    void AddTruncatedBarrel(double offset, double height, double topRadius, double bulgeRadius,
                            double centreDistance, double lowerCut, double upperCut);
    // A circular arc revolved about the axis: its centre lies at radius
    // maximumRadius - arcRadius; the heights are those of its ends above the
    // lowest point of the full circle, the offset that of its lower end.
    // Gives a barrel, a truncated sphere, a truncated barrel (spindle) or a
    // truncated torus.
    void AddArc(double maximumRadius, double arcRadius, double offset, double lowerHeight,
                double upperHeight);

    // Re-creation of the visited primitive.
    QV_COLL_PRIMITIVE_GEO_VISITS

private:
    friend std::unique_ptr<qvPrimitiveVector> JoinPrimitiveVectors(const qvPrimitiveVector& first,
                                                                   const qvPrimitiveVector& second);

    void Append(std::unique_ptr<qvCollPrimitiveGeo> primitive);
    void AppendCopiesTo(qvPrimitiveVector& target) const;

    std::vector<qvCollPrimitiveGeo*> m_primitives;
    qvTolerance m_tolerance;
    bool m_enabled;
};

// A new vector with the tolerance and the enabled flag of the first: copies
// of the first's primitives, then of the second's, each only when its vector
// is enabled. Vectors of different tolerances are refused.
std::unique_ptr<qvPrimitiveVector> JoinPrimitiveVectors(const qvPrimitiveVector& first,
                                                        const qvPrimitiveVector& second);

// Tells which of the four kinds that have intersectors a primitive is; the
// other kinds answer no to every question.
class qvPrimitiveTypeInfo : public qvCollPrimitiveGeoVisitor
{
public:
    // Visits the primitive at once; one of no concrete kind throws
    // "Unknown Primitive".
    explicit qvPrimitiveTypeInfo(qvCollPrimitiveGeo& primitive);
    virtual ~qvPrimitiveTypeInfo();

    bool IsCone() const { return m_isCone; }
    bool IsCylinder() const { return m_isCylinder; }
    bool IsSphere() const { return m_isSphere; }
    bool IsTorus() const { return m_isTorus; }

    QV_COLL_PRIMITIVE_GEO_VISITS

private:
    void Set(bool cone, bool cylinder, bool sphere, bool torus);

    bool m_isCone;
    bool m_isCylinder;
    bool m_isSphere;
    bool m_isTorus;
};

} // namespace cc

#undef QV_COLL_PRIMITIVE_GEO_VISITS
