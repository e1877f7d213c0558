#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/collision/qvCollCoreBasics.h"
#include "verifier/collision/qvCollRecords.h"

#include <memory>

namespace prof
{
class Bewegung;
class Kreisscheibe;
class Simplex;
class Tippunkt;
class Werkzeug;
class Werkzeugscheibe;
} // namespace prof

namespace cc
{

// A mesh triangle as the checks take it: the vertices by reference, its unit
// normal and a bounding sphere. Edges are taken X1->X2, X1->X3, X2->X3.
struct qvCollTriangle
{
    // Computes the normal and the bounding sphere (the centroid and the
    // largest vertex distance). A degenerate triangle gets a zero normal.
    qvCollTriangle(const cadcam::qvTPoint3d<double>& x1, const cadcam::qvTPoint3d<double>& x2,
                   const cadcam::qvTPoint3d<double>& x3);
    qvCollTriangle(const cadcam::qvTPoint3d<double>& x1, const cadcam::qvTPoint3d<double>& x2,
                   const cadcam::qvTPoint3d<double>& x3, const double normal[3],
                   const cadcam::qvTPoint3d<float>& centre, float radius);

    const cadcam::qvTPoint3d<double>& X1;
    const cadcam::qvTPoint3d<double>& X2;
    const cadcam::qvTPoint3d<double>& X3;
    double n[3];
    cadcam::qvTPoint3d<float> centre;
    float radius;
};

// A segment start + s direction, s in [0, 1].
struct qvCollLine
{
    qvCollLine() = default;
    qvCollLine(const cadcam::qvTPoint3d<double>& startPoint,
               const cadcam::qvTPoint3d<double>& directionVector)
        : start(startPoint), direction(directionVector)
    {
    }

    cadcam::qvTPoint3d<double> start;
    cadcam::qvTPoint3d<double> direction;
};

// One rotationally symmetric piece of a tool, at rest at a pose or moving
// along one move. Heights are measured along the axis from the pose point.
class qvCollPrimitiveGeo
{
public:
    qvCollPrimitiveGeo() = default;
    qvCollPrimitiveGeo(const qvCollPrimitiveGeo&) = default;
    qvCollPrimitiveGeo& operator=(const qvCollPrimitiveGeo&) = delete;
    virtual ~qvCollPrimitiveGeo();

    virtual void Accept(qvCollPrimitiveGeoConstVisitor& visitor) const;
    virtual void Accept(qvCollPrimitiveGeoVisitor& visitor);
    virtual void SetMotion(const qvCollMotion& motion) = 0;
    virtual void SetPosition(const qvCollPose& pose) = 0;
    // A new primitive of the same kind and state, owned by the caller.
    virtual qvCollPrimitiveGeo* Clone() const = 0;
    virtual double GetBoundingRadius() const = 0;
    virtual double GetBottom() const = 0;
    virtual double GetTop() const = 0;
    virtual const qvCollMotion& GetMotion() const = 0;
    virtual const qvCollPose& GetPosition() const = 0;
    virtual bool IsMoving() const = 0;
    virtual const qvCheckTolerance& GetCheckTolerance() const = 0;
    virtual const qvTolerance& GetTolerance() const = 0;
    virtual qvCheckRes CheckPoint(const cadcam::qvTPoint3d<double>& point) const = 0;
    virtual qvCheckRes CheckLine(const qvCollLine& line) const = 0;
    virtual qvCheckRes CheckTriangle(const qvCollTriangle& triangle) const = 0;
};

// The result of a moving profile check: 0 no contact, 2 contact over
// interval; any other code throws CollCoreException 7001.
qvCheckRes MakeCheckResFromProfileCode(int code, const double interval[2]);

// A piece cut by two planes normal to the axis; its tool disc holds the
// profile and a cap disc at each cut with a positive radius.
class qvCollPrimitiveTruncatedGeo : public qvCollPrimitiveGeo
{
public:
    qvCollPrimitiveTruncatedGeo();
    qvCollPrimitiveTruncatedGeo(const qvCollPrimitiveTruncatedGeo& other);
    ~qvCollPrimitiveTruncatedGeo() override;

    virtual double GetLowerCut() const = 0;
    virtual double GetUpperCut() const = 0;
    virtual double GetLowerCutRadius() const = 0;
    virtual double GetUpperCutRadius() const = 0;

    const prof::Werkzeugscheibe& GetDisc() const { return *m_disc; }

    // Contact of the moving cut profile with simplex over [from, to]: the
    // profile's interval, trimmed where the contact lies beyond a cut.
    static int CollideWithCuts(const prof::Bewegung& motion, const prof::Werkzeugscheibe& disc,
                               prof::Simplex& simplex, double interval[2], double from, double to);
    // Signed distance of the cut profile to simplex in the pose at t.
    static double DistanceWithCuts(const prof::Bewegung& motion, double t,
                                   const prof::Werkzeugscheibe& disc, prof::Simplex& simplex);
    // The same at a pose of the profile.
    static double DistanceWithCuts(const prof::Tippunkt& pose, const prof::Werkzeugscheibe& disc,
                                   prof::Simplex& simplex);

protected:
    // The kinds build their disc over their own profile once their parameters
    // exist (cut heights from the bottom of the uncut profile); a copy builds
    // one over the copied profile.
    void BuildDisc(prof::Werkzeug* profile, double lowerCut, double upperCut);

    // The widest radius of the cut piece, for an uncut profile widest (radius)
    // at height (from its bottom): that ring inside the cuts, else the rim of
    // the cut nearer to it.
    double WidestCutRadius(double height, double radius) const;

    // The piece at rest at the start of motion, or placed at pose: contact
    // (true, 0, 1) for a distance within 1e-12.
    qvCheckRes CheckCutAtRest(const prof::Bewegung& motion, prof::Simplex& simplex) const;
    qvCheckRes CheckCutAtRest(const prof::Tippunkt& pose, prof::Simplex& simplex) const;
    // The moving piece over the whole move.
    qvCheckRes CheckCutMoving(const prof::Bewegung& motion, prof::Simplex& simplex) const;

private:
    std::unique_ptr<prof::Werkzeugscheibe> m_disc;
};

} // namespace cc
