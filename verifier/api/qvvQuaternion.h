#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <cmath>

namespace MATH
{

// The arc cosine in radians, made safe for cosines that rounding pushed just
// outside [-1, 1]: those and the values next to the ends snap to 0 or pi.
template <class T> T SafeAcos(T cosine)
{
    const double c = static_cast<double>(cosine);
    if (c > 1.0 + 1e-12 || std::fabs(c - 1.0) <= 1e-10)
        return T(0);
    if (c < -(1.0 + 1e-12) || std::fabs(c + 1.0) <= 1e-10)
        return static_cast<T>(3.1415927f);
    return static_cast<T>(std::acos(c));
}

// A rotation as w + (x, y, z); used as an orientation it turns the tool's
// own +Z axis into the machine frame.
template <class T> class Quaternion
{
public:
    Quaternion() : w(1), x(0), y(0), z(0) {}
    Quaternion(T w_, T x_, T y_, T z_) : w(w_), x(x_), y(y_), z(z_) {}

    // The rotation by `angle` degrees about the axis; an axis of no length
    // gives the identity (or the half turn about X when cos(angle / 2) < 0).
    static Quaternion FromAngleAxis(T angle, const cadcam::qvTPoint3d<T>& axis)
    {
        const double half = angle * Pi() / 360.0;
        const T cosine = static_cast<T>(std::cos(half));
        const T length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        if (length <= kZeroAxisLength)
            return cosine >= 0 ? Quaternion() : Quaternion(0, 1, 0, 0);
        const T factor = static_cast<T>(std::sin(half)) / length;
        return Quaternion(cosine, axis.x * factor, axis.y * factor, axis.z * factor);
    }

    // The orientation whose +Z axis is the (unit) direction, turned first by
    // `angle` degrees about its own axis.
    static Quaternion FromDirection(const cadcam::qvTPoint3d<T>& direction, T angle)
    {
        Quaternion tilt;
        if (direction.x != 0 || direction.y != 0)
            tilt = FromAngleAxis(static_cast<T>(std::acos(direction.z) * 180.0 / Pi()),
                                 cadcam::qvTPoint3d<T>(-direction.y, direction.x, 0));
        else if (direction.z < 0)
            tilt = Quaternion(0, 1, 0, 0);
        return tilt * FromAngleAxis(angle, cadcam::qvTPoint3d<T>(0, 0, 1));
    }

    // The Hamilton product this x other, normalised.
    Quaternion operator*(const Quaternion& o) const
    {
        Quaternion r(w * o.w - (x * o.x + y * o.y + z * o.z), w * o.x + x * o.w + y * o.z - z * o.y,
                     w * o.y + y * o.w + z * o.x - x * o.z, w * o.z + z * o.w + x * o.y - y * o.x);
        const T length = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
        return Quaternion(r.w / length, r.x / length, r.y / length, r.z / length);
    }

    bool operator==(const Quaternion& o) const
    {
        return w == o.w && x == o.x && y == o.y && z == o.z;
    }
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    // The inverse rotation of a unit quaternion: -w with the same vector part
    // is the same rotation as the conjugate.
    Quaternion Inverse() const
    {
        if (w == 0 || w == 1)
            return *this;
        return Quaternion(-w, x, y, z);
    }

    // 2 (u.v) u + (w^2 - u.u) v + 2 w (u x v), u the vector part.
    cadcam::qvTPoint3d<T> Rotate(const cadcam::qvTPoint3d<T>& v) const
    {
        const T uv = x * v.x + y * v.y + z * v.z;
        const T scale = w * w - (x * x + y * y + z * z);
        const T crossX = y * v.z - z * v.y;
        const T crossY = z * v.x - x * v.z;
        const T crossZ = x * v.y - y * v.x;
        return cadcam::qvTPoint3d<T>(2 * uv * x + scale * v.x + 2 * w * crossX,
                                     2 * uv * y + scale * v.y + 2 * w * crossY,
                                     2 * uv * z + scale * v.z + 2 * w * crossZ);
    }

    // The turn in degrees, for a rotate call that takes angle and axis.
    T GetAngleDegrees() const
    {
        const double halfPi = std::acos(0.0);
        const double vectorLength = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
        return static_cast<T>(std::atan2(vectorLength, double(w)) * (180.0 / halfPi));
    }

    // The unit axis of the turn; (0, 0, 1) when there is no turn to take it
    // from.
    cadcam::qvTPoint3d<T> GetAxis() const
    {
        const T length = std::sqrt(x * x + y * y + z * z);
        if (length == 0)
            return cadcam::qvTPoint3d<T>(0, 0, 1);
        return cadcam::qvTPoint3d<T>(x / length, y / length, z / length);
    }

    // Normalised linear blend; a blend that cancels to nothing is moved a
    // little towards q1.
    static Quaternion Nlerp(const Quaternion& q1, const Quaternion& q2, T t)
    {
        if (q1 == q2)
            return q1;
        for (;;)
        {
            const Quaternion r = Blend(q1, T(1) - t, q2, t);
            const T sum = r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z;
            if (sum != 0)
            {
                const T length = std::sqrt(sum);
                return Quaternion(r.w / length, r.x / length, r.y / length, r.z / length);
            }
            t -= kNlerpRetreat;
        }
    }

    // Spherical interpolation along the shorter arc; orientations whose dot
    // product is at least 1 - threshold are blended linearly instead.
    static Quaternion Slerp(const Quaternion& q1, const Quaternion& q2, T t, T threshold)
    {
        if (t <= kSlerpStartLimit)
            return q1;
        if (t >= kSlerpEndLimit)
            return q2;
        Quaternion other = q2;
        T dot = q1.w * q2.w + q1.x * q2.x + q1.y * q2.y + q1.z * q2.z;
        if (dot < 0)
        {
            other = Quaternion(-q2.w, -q2.x, -q2.y, -q2.z);
            dot = -dot;
        }
        if (dot >= T(1) - threshold)
            return Nlerp(q1, other, t);
        const T theta = SafeAcos(dot);
        const T sinTheta = std::sin(theta);
        const Quaternion r = Blend(q1, std::sin((T(1) - t) * theta), other, std::sin(t * theta));
        return Quaternion(r.w / sinTheta, r.x / sinTheta, r.y / sinTheta, r.z / sinTheta);
    }

    T w;
    T x;
    T y;
    T z;

private:
    static constexpr T kZeroAxisLength = static_cast<T>(0.00001);
    static constexpr T kNlerpRetreat = static_cast<T>(0.00001);
    static constexpr T kSlerpStartLimit = static_cast<T>(1e-6);
    static constexpr T kSlerpEndLimit = static_cast<T>(0.999999);

    static double Pi() { return 2.0 * std::acos(0.0); }
    static Quaternion Blend(const Quaternion& a, T wa, const Quaternion& b, T wb)
    {
        return Quaternion(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y,
                          wa * a.z + wb * b.z);
    }
};

// The threshold every orientation blend of the simulation passes to Slerp.
constexpr float kSlerpThreshold = 0.98481f;

// The tool's place at one instant: tip position and orientation.
template <class T> struct Frame
{
    Frame() = default;
    Frame(const cadcam::qvTPoint3d<T>& position, const Quaternion<T>& orientation)
        : m_position(position), m_orientation(orientation)
    {
    }

    cadcam::qvTPoint3d<T> m_position;
    Quaternion<T> m_orientation;
};

} // namespace MATH
