#pragma once

// A rotationally symmetric tool piece in its local frame: the tool axis is +z
// and the tool tip is the origin. Points and vectors are three doubles in
// local coordinates; a wedge argument may be null.

namespace prof
{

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
