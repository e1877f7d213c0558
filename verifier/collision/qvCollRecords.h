#pragma once

#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profTippunkt.h"
#include "verifier/collision/qvTolerance.h"

#include <memory>
#include <vector>

// The pose, motion and check-distance records shared by the collision
// primitives.

namespace cc
{

// A point and a unit direction: the tool tip and the axis into the tool.
struct qvCollPose
{
    qvCollPose() = default;
    // Normalises the direction; a zero direction throws qvcadcamException 2189.
    qvCollPose(const double point[3], const double direction[3]);
    void SetPointAndUnitDirection(const double point[3], const double direction[3]);

    double m_point[3] = {0.0, 0.0, 0.0};
    double m_direction[3] = {0.0, 0.0, 1.0};
};

// The poses at the start and the end of a move.
struct qvCollMotion
{
    qvCollMotion() = default;
    qvCollMotion(const double startPoint[3], const double endPoint[3],
                 const double startDirection[3], const double endDirection[3]);
    // One direction for both ends.
    qvCollMotion(const double startPoint[3], const double endPoint[3], const double direction[3]);

    // The pose at t: the point interpolated linearly, the direction by
    // InterpolateDirection.
    qvCollPose PoseAt(double t) const;

    double m_startPoint[3] = {0.0, 0.0, 0.0};
    double m_endPoint[3] = {0.0, 0.0, 0.0};
    double m_startDirection[3] = {0.0, 0.0, 1.0};
    double m_endDirection[3] = {0.0, 0.0, 1.0};
};

// The check distance derived from a tolerance: a quarter of it, never more
// than 0.01 / 4 mm (0.01 / 100 in inch units, with the factor 25).
struct qvCheckTolerance
{
    explicit qvCheckTolerance(const qvTolerance& tolerance);

    // Length of the current move; a move longer than 1 divides the check
    // distance by its length, shorter ones keep the previous value.
    void SetLength(double x);
    double GetRelativeCheckDistance() const { return m_relativeCheckDistance; }
    // checkDistance / 4^k (times 4^-k for negative k).
    double GetDistanceTolerance(int k) const;

    double m_tolerance;
    double m_length;
    double m_checkDistance;
    double m_relativeCheckDistance;
    double m_unitsFactor;
    double m_maxCheckDistance;
};

// normalise(start direction + t (end direction - start direction)); a zero
// vector throws qvcadcamException 2189.
void InterpolateDirection(const qvCollMotion& motion, double t, double direction[3]);

// True when the points of X and Y are closer than distanceLimit and
// 1 - (DX.DY)^2 is below angleLimit^2 (both strict).
bool IsStaticMotion(double distanceLimit, double angleLimit, const qvCollPose& X,
                    const qvCollPose& Y);

// The motion of a piece's base point and axis in the form the closed-form
// checks need.
class qvPreCalcValues
{
public:
    explicit qvPreCalcValues(const qvCheckTolerance& checkTolerance);
    qvPreCalcValues(const qvPreCalcValues& other) = default;
    qvPreCalcValues& operator=(const qvPreCalcValues& other) = default;
    virtual ~qvPreCalcValues();

    // Base points P0 + offset D0 and P1 + offset D1, directions as given.
    virtual void Set(double offset, const double P0[3], const double P1[3], const double D0[3],
                     const double D1[3]);
    virtual void SetFromMotion(const qvCollMotion& motion, double offset);

    // True when X stays on or below the base plane during the whole move.
    bool IsBehindBasePlane(const double X[3]) const;

    double m_B0[3];
    double m_B1[3];
    double m_D0[3];
    double m_D1[3];
    double m_deltaB[3];
    double m_deltaD[3];
    double m_deltaDSquared;
    double m_twiceD0DeltaD;
    double m_relativeCheckDistance;
    qvCheckTolerance m_checkTolerance;
};

class qvPreCalcCylinder : public qvPreCalcValues
{
public:
    qvPreCalcCylinder(double radius, double height, const qvCheckTolerance& checkTolerance);

    void Set(double offset, const double P0[3], const double P1[3], const double D0[3],
             const double D1[3]) override;
    void SetFromMotion(const qvCollMotion& motion, double offset) override;
    void Reset(double radius, double height, const qvCheckTolerance& checkTolerance,
               const qvCollMotion& motion, double offset);

    double m_radius;
    double m_height;
    double m_radiusSquared;
    double m_T0[3];
    double m_T1[3];
    double m_deltaT[3];

private:
    void UpdateTop();
};

class qvPreCalcSphere : public qvPreCalcValues
{
public:
    qvPreCalcSphere(double radius, const qvCheckTolerance& checkTolerance);

    void Reset(double radius, const qvCheckTolerance& checkTolerance, const qvCollMotion& motion,
               double offset);

    double m_radius;
    double m_radiusSquared;
};

class qvPreCalcCone : public qvPreCalcValues
{
public:
    qvPreCalcCone(double bottomRadius, double topRadius, double height,
                  const qvCheckTolerance& checkTolerance);
    qvPreCalcCone(const qvPreCalcCone& other);
    qvPreCalcCone& operator=(const qvPreCalcCone& other);
    ~qvPreCalcCone() override;

    void Set(double offset, const double P0[3], const double P1[3], const double D0[3],
             const double D1[3]) override;
    void SetFromMotion(const qvCollMotion& motion, double offset) override;
    void Reset(double bottomRadius, double topRadius, double height,
               const qvCheckTolerance& checkTolerance, const qvCollMotion& motion, double offset);

    const prof::Bewegung& GetMotion() const { return *m_motion; }

    double m_bottomRadius;
    double m_topRadius;
    double m_slope;
    double m_height;
    double m_T0[3];
    double m_T1[3];
    double m_deltaT[3];

private:
    void UpdateTopAndMotion();

    std::unique_ptr<prof::Bewegung> m_motion;
};

// A cylinder at one pose.
struct qvStaticCylinder
{
    qvStaticCylinder(double radius, double height);
    void Place(const qvCollPose& pose, double offset);

    double m_baseCentre[3];
    double m_topCentre[3];
    double m_radius;
    double m_height;
    double m_axis[3];
};

// A sphere at one pose.
struct qvStaticSphere
{
    explicit qvStaticSphere(double radius);
    void Place(const qvCollPose& pose, double offset);

    double m_radius;
    double m_centre[3];
};

// A cone at one pose, with the placement of its profile at the base centre.
struct qvStaticCone
{
    qvStaticCone(double bottomRadius, double topRadius, double height);
    void Place(const qvCollPose& pose, double offset);

    prof::Tippunkt m_placement;
    double m_bottomDiameter;
    double m_topDiameter;
    double m_height;
    double m_baseCentre[3];
    double m_topCentre[3];
    double m_axis[3];
    // (bottom diameter - top diameter) / (2 height).
    double m_radiusDecrease;
};

// The sub-motions of a motion that turns the axis too much for one check.
class qvDynamicPosVector
{
public:
    qvDynamicPosVector() = default;
    qvDynamicPosVector(const qvDynamicPosVector& other);
    qvDynamicPosVector& operator=(const qvDynamicPosVector& other);
    virtual ~qvDynamicPosVector();

    int Count() const { return static_cast<int>(m_segments.size()); }
    // Null at or beyond Count.
    const qvCollMotion* At(int i) const;
    void Clear();
    void AddSegment(const double P0[3], const double P1[3], const double D0[3], const double D1[3]);
    // Appends n pieces; piece k runs from t = k/n to (k + 1)/n, the last one
    // ending exactly at the end of the motion. n < 1 appends nothing.
    void Subdivide(const qvCollMotion& motion, int n);

private:
    std::vector<std::unique_ptr<qvCollMotion>> m_segments;
};

} // namespace cc
