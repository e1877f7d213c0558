#pragma once

// A rotationally symmetric tool piece in its local frame: the tool axis is +z
// and the tool tip is the origin. Points and vectors are three doubles in
// local coordinates; a wedge argument may be null.

namespace prof
{

class Punkt;
class Kante;

// An extreme feature of a piece along a direction: kind 0 the point
// m_first, kind 1 the segment m_first-m_second, kind 2 the horizontal circle
// about m_first with m_radius.
struct SupportFeature
{
    int m_kind = 0;
    double m_first[3] = {0.0, 0.0, 0.0};
    double m_second[3] = {0.0, 0.0, 0.0};
    double m_radius = 0.0;
};

class Werkzeug
{
public:
    virtual ~Werkzeug();

    // dist: signed distance from the surface to P (negative inside; a piece
    // without an inside returns values >= 0); normal: unit vector from the
    // closest piece point towards P. sideLow = SignEps(normal . wedgeLow) and
    // sideHigh = SignEps(normal . wedgeHigh), each written when its wedge is
    // given. True when (no wedgeLow or sideLow <= 0) and (no wedgeHigh or
    // sideHigh >= 0): P is then the closest point of the simplex feature.
    virtual bool PointDistance(const double P[3], const double* wedgeLow, int* sideLow,
                               const double* wedgeHigh, int* sideHigh, double normal[3],
                               double* dist) const = 0;
    // Signed distance to the line through Q along dir (not necessarily unit);
    // normal from the piece towards the line. False when wedge is given and the
    // normal points against it.
    virtual bool LineDistance(const double Q[3], const double dir[3], const double* wedge,
                              const double* faceNormal, double normal[3], double* dist) const = 0;
    // Signed distance to the plane through Q (negative when the plane cuts the
    // piece); normal = +-unitNormal, from the piece towards the plane.
    virtual double PlaneDistance(const double Q[3], const double unitNormal[3],
                                 double normal[3]) const = 0;
    // As the distances; also store the closest piece point in m_contactPoint.
    virtual bool PointContact(const double P[3], const double* wedgeLow, int* sideLow,
                              const double* wedgeHigh, int* sideHigh, double normal[3],
                              double* dist) = 0;
    virtual bool LineContact(const double Q[3], const double dir[3], const double* wedge,
                             const double* faceNormal, double normal[3], double* dist) = 0;
    virtual double PlaneContact(const double Q[3], const double unitNormal[3],
                                double normal[3]) = 0;
    // Profile radius at height z; 0 outside the piece's height range.
    virtual double RadiusAt(double z) const = 0;

    // Translation sweeps. The interval of t in which P lies in the piece
    // moved by t * dir: 0 (never) or 2 with t[0] <= t[1].
    virtual int PointSweep(const Punkt* P, const double dir[3], double t[2]) const = 0;
    // For the plane n . x + offset = 0: 0 when it misses the piece, else 1
    // and a piece point in the plane.
    virtual int PlaneSectionPoint(const double n[3], double offset, double out[3]) const = 0;
    // The extreme features along +dir and -dir; offset is the caller's plane
    // offset, which the pieces ignore.
    virtual void SupportFeatures(const double dir[3], double offset, SupportFeature* maxSide,
                                 SupportFeature* minSide) const = 0;
    // -1, 0 or +1: the side of the outward normal at the surface point S
    // against d, within the piece's tolerance; both normals at a rim. motion
    // and sense (+1 at the entry, -1 at the exit) serve the disc.
    virtual int NormalSide(const double S[3], const double d[3], const double* motion,
                           int sense) const = 0;
    // Sweep against an edge lying in the plane n . x + a = 0 with the motion
    // e: the section moves along e until its points extreme along m reach the
    // edge line m . x + b = 0. Writes the entry (tEin, uEin) unless skipEin
    // and the exit (tAus, uAus) unless skipAus, u being the edge parameter of
    // the contact; an edge parameter out of range throws Werkzeugfehler. The
    // end points' PointSweep results and the plane's section point are
    // passed for the pieces that use them.
    virtual void EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,
                           const double m[3], double b, double* tEin, int skipEin, double* uEin,
                           double* tAus, int skipAus, double* uAus, int startResult,
                           const double* startInterval, int endResult, const double* endInterval,
                           const double* sectionPoint) const = 0;

    // Largest distance of a point of the piece from the local origin; the
    // motion bounds the rotational speed by angle * m_reach.
    double m_reach = 0.0;
    // Closest piece point found by the last contact query, local coordinates.
    double m_contactPoint[3] = {0.0, 0.0, 0.0};

protected:
    Werkzeug() = default;
    Werkzeug(const Werkzeug&) = default;
    Werkzeug& operator=(const Werkzeug&) = default;
};

// The overrides of Werkzeug's queries, which every piece declares alike.
#define PROF_PIECE_QUERIES                                                                         \
    bool PointDistance(const double P[3], const double* wedgeLow, int* sideLow,                    \
                       const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)     \
        const override;                                                                            \
    bool LineDistance(const double Q[3], const double dir[3], const double* wedge,                 \
                      const double* faceNormal, double normal[3], double* dist) const override;    \
    double PlaneDistance(const double Q[3], const double unitNormal[3], double normal[3])          \
        const override;                                                                            \
    bool PointContact(const double P[3], const double* wedgeLow, int* sideLow,                     \
                      const double* wedgeHigh, int* sideHigh, double normal[3], double* dist)      \
        override;                                                                                  \
    bool LineContact(const double Q[3], const double dir[3], const double* wedge,                  \
                     const double* faceNormal, double normal[3], double* dist) override;           \
    double PlaneContact(const double Q[3], const double unitNormal[3], double normal[3]) override; \
    double RadiusAt(double z) const override;                                                      \
    int PointSweep(const Punkt* P, const double dir[3], double t[2]) const override;               \
    int PlaneSectionPoint(const double n[3], double offset, double out[3]) const override;         \
    void SupportFeatures(const double dir[3], double offset, SupportFeature* maxSide,              \
                         SupportFeature* minSide) const override;                                  \
    int NormalSide(const double S[3], const double d[3], const double* motion, int sense)          \
        const override;                                                                            \
    void EdgeSweep(const Kante* edge, const double e[3], const double n[3], double a,              \
                   const double m[3], double b, double* tEin, int skipEin, double* uEin,           \
                   double* tAus, int skipAus, double* uAus, int startResult,                       \
                   const double* startInterval, int endResult, const double* endInterval,          \
                   const double* sectionPoint) const override;

// Base of the pieces with an axial extent that share the meridian routines
// (cones, cylinders, asymmetric barrels).
class Werkzeug_irreg : public Werkzeug
{
public:
    // Extent of the piece along the axis.
    double m_height;

protected:
    explicit Werkzeug_irreg(double height) : m_height(height) {}
};

} // namespace prof
