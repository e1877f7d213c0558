#pragma once

#include "verifier/collision/kblFrameInterpolator.h"

#include <cstdint>
#include <limits>
#include <list>
#include <vector>

namespace Korbel
{

// Where a ray meets the tool: at move parameter moveParam (-1 unset), ray
// parameter t, with the boundary normal.
struct RayHit
{
    double m_moveParam = -1.0;
    double m_t = 0.0;
    Vector<double, 3> m_normal;
};

// The part of a ray the tool sweeps over: from entry to exit.
struct RayInterval
{
    RayInterval()
    {
        m_entry.m_t = std::numeric_limits<double>::infinity();
        m_exit.m_t = -std::numeric_limits<double>::infinity();
    }
    // exit.t - entry.t, 0 for an empty interval.
    double Length() const { return m_exit.m_t >= m_entry.m_t ? m_exit.m_t - m_entry.m_t : 0.0; }
    bool IsEmpty() const { return !(m_exit.m_t >= m_entry.m_t); }
    // Takes the other's entry when it starts at or before this one, its exit
    // when it ends at or after this one; true when either was taken.
    bool Merge(const RayInterval& other);

    RayHit m_entry;
    RayHit m_exit;
};

// Sorted by entry.t; overlapping intervals are merged on the way in.
class RayIntervalList : public std::list<RayInterval>
{
public:
    void Add(const RayInterval& interval);
};

// The real roots of c2 x^2 + c1 x + c0, ascending: 1 when the equation is
// linear (|c2| < 1e-11), otherwise 0 or 2 (a double root comes twice).
int SolveQuadratic(double c0, double c1, double c2, double roots[2]);

// The intervals of a ray that a tool of revolution touches while it follows
// a move. The derived class gives the tool's shape through Distance and
// Intersect; this class samples the move, finds where the ray enters and
// leaves the swept tool and collects the extreme hits with their normals.
class DiscreteIntersections
{
public:
    // The interpolator is not owned and must outlive this object.
    explicit DiscreteIntersections(const FrameInterpolator<double>& interpolator);
    virtual ~DiscreteIntersections() = default;
    DiscreteIntersections(const DiscreteIntersections&) = delete;
    DiscreteIntersections& operator=(const DiscreteIntersections&) = delete;

    // A world ray; the direction of unit length.
    void SetRay(const Vector<double, 3>& point, const Vector<double, 3>& direction);
    // Clears the list; the number of intervals found.
    int ComputeIntervals(RayIntervalList& list);

    // Negative when the tool-local line meets the tool.
    virtual double Distance(const Vector<double, 3>& point,
                            const Vector<double, 3>& direction) const = 0;
    // 0, 1 or 2 hits of the tool-local line, sorted by t; moveParam untouched.
    virtual int Intersect(const Vector<double, 3>& point, const Vector<double, 3>& direction,
                          RayHit& first, RayHit& second) const = 0;

    // The move parameters at which the current ray enters or leaves the tool.
    std::vector<double> FindCrossings();

    double GetLength() const { return m_length; }
    double GetStep() const { return m_step; }
    int32_t GetLevels() const { return m_levels; }
    const std::vector<double>& GetParams() const { return m_params; }
    // Rays whose crossings did not pair up (their nails stay uncut).
    int64_t GetOddCrossingCount() const { return m_oddCrossingCount; }

private:
    struct ValueSlope
    {
        double m_value;
        double m_slope;
    };
    void LocalRayAt(double x, Vector<double, 3>& point, Vector<double, 3>& direction) const;
    double DistanceAt(double x) const;
    ValueSlope ValueAndSlope(double x, const std::vector<double>* roots) const;
    double Bisect(double a, double fa, double b, double fb) const;
    double EvaluateAt(double x, RayInterval& interval) const;
    double Refine(double a, double b, RayInterval& interval, const std::vector<double>& previous,
                  std::vector<double>& current) const;
    void ConvertNormals(RayIntervalList& list) const;

    Vector<double, 3> m_rayPoint;
    Vector<double, 3> m_rayDirection;
    const FrameInterpolator<double>* m_interpolator;
    double m_length = 0.0;
    Vector<double, 3> m_axis;
    std::vector<double> m_params;
    std::vector<Frame<double>> m_inverseFrames;
    std::vector<Vector<double, 3>> m_localDirections;
    std::vector<Vector<double, 3>> m_localPoints;
    double m_step = 1.0;
    int32_t m_levels = 0;
    int64_t m_oddCrossingCount = 0;
};

// The tool as a revolved polyline profile of (z, r) points.
class DiscreteIntersections1 : public DiscreteIntersections
{
public:
    struct Segment
    {
        double m_lowRatio;
        double m_highRatio;
        double m_dr;
        double m_dz;
    };

    DiscreteIntersections1(const FrameInterpolator<double>& interpolator,
                           const std::vector<Vector<double, 2>>& profile);

    double Distance(const Vector<double, 3>& point,
                    const Vector<double, 3>& direction) const override;
    int Intersect(const Vector<double, 3>& point, const Vector<double, 3>& direction, RayHit& first,
                  RayHit& second) const override;

    const std::vector<Vector<double, 2>>& GetProfile() const { return m_profile; }
    const std::vector<Segment>& GetSegments() const { return m_segments; }
    double GetCenter() const { return m_center; }
    double GetHalf() const { return m_half; }

private:
    std::vector<Vector<double, 2>> m_profile;
    double m_center = 0.0;
    double m_half = 0.0;
    std::vector<Segment> m_segments;
};

} // namespace Korbel
