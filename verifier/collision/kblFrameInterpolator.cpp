/*
 * Turns a start and an end frame into a continuous move and answers where the tool is at t, how
 * fast a point on it travels and about how far. The constructor settles the motion type first and
 * then derives the terms for that type, so the queries only switch on m_type and read stored
 * values.
 */
#include "verifier/collision/kblFrameInterpolator.h"

#include "verifier/util/qvvTraceFormat.h"

#include <cmath>

namespace Korbel
{

namespace
{

// Squared lengths below this count as zero in the screw reconstruction.
template <typename T> constexpr T HelicalSmallValue();
template <> constexpr float HelicalSmallValue<float>()
{
    return kFloatSmallSquare;
}
template <> constexpr double HelicalSmallValue<double>()
{
    return kDoubleSmallValue;
}

template <typename T> const char* InterpolatorName();
template <> const char* InterpolatorName<float>()
{
    return "Korbel::FrameInterpolator<float>::FrameInterpolator";
}
template <> const char* InterpolatorName<double>()
{
    return "Korbel::FrameInterpolator<double>::FrameInterpolator";
}

// Step of the numeric velocity of the spherical model.
template <typename T> constexpr T VelocityStep()
{
    // Measured in t, so it is a fraction of the move and not a length.
    return static_cast<T>(kDoubleKitTolerance);
}

} // namespace

template <typename T>
FrameInterpolator<T>::FrameInterpolator(const Frame<T>& start, const Frame<T>& end, int32_t type)
    : m_start(start), m_end(end), m_type(type)
{
    // Without a turn there is no axis to build a screw about. From here on m_type counts, not the
    // type argument.
    if (start.m_orientation.Equals(end.m_orientation, KitTolerance<T>()))
        m_type = LINEAR;

    if (m_type == LINEAR)
        m_relative = end.m_orientation - start.m_orientation;
    else
        m_relative = Quaternion<T>::Multiply(end.m_orientation, start.m_orientation.Conjugate());

    if (m_type == HELICAL && !SetUpHelical())
    {
        Verifier::TraceFormat("%s: error constructing HELICAL interpolator", InterpolatorName<T>());
        // A wrong screw axis would sweep the tool somewhere else entirely.
        m_type = SPHERICAL;
        // The failed attempt has already written these three, so they go back to zero.
        m_center = Vector<T, 3>();
        m_axial = Vector<T, 3>();
        m_angle = T(0);
    }

    // Runs after the fallback, so a rejected screw gets the velocity terms of a SPHERICAL move.
    if (m_type == SPHERICAL || m_type == HELICAL)
        m_omega = T(2) * m_relative.Log();
    if (m_type == SPHERICAL)
        m_velocity = end.m_position - start.m_position;
    else if (m_type == HELICAL)
        m_velocity = m_axial - m_omega.Cross(m_center);
}

// Needs m_relative to hold the turn from start to end. Splits the move into a slide along the
// turn's axis and a rotation about a parallel line through m_center.
template <typename T> bool FrameInterpolator<T>::SetUpHelical()
{
    const Quaternion<T>& rotation = m_relative;
    const Vector<T, 3> axis = rotation.Axis();
    const Vector<T, 3> shift = m_end.m_position - rotation.Rotate(m_start.m_position);
    // The rotation moves points only at right angles to the axis, so the part of shift along the
    // axis is the slide alone.
    m_axial = axis.Dot(shift) * axis;

    const Vector<T, 3> s = m_start.m_position.ProjectToPlane(axis);
    const Vector<T, 3> e = m_end.m_position.ProjectToPlane(axis);
    m_center = T(0.5) * (s + e);
    const Vector<T, 3> chord = e - s;
    // Without a chord the start lies on the axis and the midpoint is already the centre; k would
    // be 0 / 0.
    if (chord.SquaredLength() > HelicalSmallValue<T>())
    {
        // The centre lies on the bisector of the chord: slide it there until
        // the turn carries s onto e.
        const Vector<T, 3> residual =
            e - rotation.Rotate(s) - (m_center - rotation.Rotate(m_center));
        const Vector<T, 3> p = axis.Cross(chord);
        const Vector<T, 3> image = p - rotation.Rotate(p);
        // Moving the centre by k * p changes the error by k * image. For a quarter turn about z
        // from (1, 0) to (0, 1), the midpoint is (0.5, 0.5), p is (-1, -1), residual (-1, 0) and
        // image (-2, 0), so k is 0.5 and the centre (0, 0).
        T k = residual.Length() / image.Length();
        if (image.Dot(residual) < T(0))
            k = -k;
        m_center += k * p;
    }
    m_angle = m_relative.AngleDegrees() / T(180) * kPi<T>;

    const Vector<T, 3> miss =
        rotation.Rotate(m_start.m_position - m_center) + m_center + m_axial - m_end.m_position;
    // Also false for NaN.
    return miss.SquaredLength() <= HelicalSmallValue<T>();
}

template <typename T> Frame<T> FrameInterpolator<T>::GetFrame(T t) const
{
    if (t <= T(0))
        return m_start;
    if (t >= T(1))
        return m_end;
    const Vector<T, 3> position = (T(1) - t) * m_start.m_position + t * m_end.m_position;
    switch (m_type)
    {
    case LINEAR:
    {
        Quaternion<T> orientation = (T(1) - t) * m_start.m_orientation + t * m_end.m_orientation;
        // A blend of two different unit quaternions is shorter than 1 and would scale the tool
        // without this.
        return Frame<T>(position, orientation.Normalize());
    }
    case SPHERICAL:
        return Frame<T>(position,
                        Quaternion<T>::Multiply(m_relative.Power(t), m_start.m_orientation));
    case HELICAL:
    {
        const Quaternion<T> turn = m_relative.Power(t);
        return Frame<T>(turn.Rotate(m_start.m_position - m_center) + t * m_axial + m_center,
                        Quaternion<T>::Multiply(turn, m_start.m_orientation));
    }
    default:
        return Frame<T>();
    }
}

template <typename T>
Vector<T, 3> FrameInterpolator<T>::PointVelocity(T t, const Vector<T, 3>& point) const
{
    if (t < T(0))
        t = T(0);
    if (t > T(1))
        t = T(1);
    switch (m_type)
    {
    case LINEAR:
        return m_relative.Rotate(point) + (m_end.m_position - m_start.m_position);
    case SPHERICAL:
    {
        const T h = VelocityStep<T>();
        // Tool coordinates at t: the difference below then follows one point fixed to the tool.
        const Vector<T, 3> local = GetFrame(t).Inverse().Apply(point);
        // At the end of the move a forward step would see the clamped end
        // frame and give no velocity at all.
        if (t + h > T(1))
            return (point - GetFrame(t - h).Apply(local)) / h;
        return (GetFrame(t + h).Apply(local) - point) / h;
    }
    case HELICAL:
        // The same as m_omega x (point - m_center) + m_axial, with the constant part computed once
        // in the constructor.
        return m_omega.Cross(point) + m_velocity;
    default:
        return Vector<T, 3>();
    }
}

template <typename T> T FrameInterpolator<T>::Length(const Vector<T, 3>& point) const
{
    const Vector<T, 3> d = m_end.m_position - m_start.m_position;
    switch (m_type)
    {
    case LINEAR:
    // The point plays no part here: the straight path of the frame origin stands for the move, and
    // the turn adds nothing.
    case SPHERICAL:
        return d.Length();
    case HELICAL:
    {
        const Vector<T, 3> w = m_start.Apply(point).ProjectToPlane(m_axial);
        const T r2 = (w - m_center).SquaredLength();
        return std::sqrt(d.SquaredLength() + r2 * m_angle * m_angle);
    }
    default:
        return T(0);
    }
}

// The header declares these two as extern, so the member bodies are compiled here; another scalar
// type would not link.
template class FrameInterpolator<float>;
template class FrameInterpolator<double>;

} // namespace Korbel
