/*
 * Models machine axes as coordinate transforms whose local matrix follows a single value, either a
 * shift along a direction or a turn about a line. SetValue stores the value, obtains the matrix
 * from the derived class through GetMotionMatrix, installs it and reports how the value stands to
 * the limits. SetMatrix turns the direction with the new placement and then runs SetValue again.
 * Motion matrices are built from the local direction, not from the turned one, so the placement is
 * not applied twice.
 */
#include "post/machine/mkdAxis.h"

#include "foundation/misc/qvcadcamException.h"
#include "post/library/qvPostConstants.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/qvMachineConstants.h"
#include "post/machine/qvValueValidator.h"

#include <cmath>

namespace veskan
{

namespace
{

constexpr double kDefaultMinimum = -1000.0;
constexpr double kDefaultMaximum = 1000.0;

cadcam::qvTPoint3d<float> Normalized(const cadcam::qvTPoint3d<float>& direction)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                   direction.z * direction.z);
    // Written as a negation so that a NaN length is refused along with one that is too short. A
    // direction of (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    if (!(length > kAxisDirectionZero))
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return cadcam::qvTPoint3d<float>(direction.x / length, direction.y / length,
                                     direction.z / length);
}

} // namespace

// m_localDirection copies the normalized m_direction, so m_direction has to be declared first in
// the class.
mkdAxis::mkdAxis(const std::string& name, const cadcam::qvTPoint3d<float>& direction,
                 measures::qvUnitsFactory::Units units)
    : mkdCoordinateTransform(name, units), m_direction(Normalized(direction)),
      m_localDirection(m_direction), m_value(0.0), m_minimum(kDefaultMinimum),
      m_maximum(kDefaultMaximum), m_initialAxisValue(0.0)
{
}

mkdAxis::mkdAxis(const mkdAxis& other) = default;

mkdAxis::~mkdAxis() = default;

// Does nothing by default; the derived axes scale those of their values that are lengths.
void mkdAxis::Scale(measures::qvUnitsFactory::Units /*units*/, const double& /*factor*/) {}

void mkdAxis::SetMatrix(const mkdMatrix& matrix)
{
    mkdKinematicObject::SetMatrix(matrix);
    const mkdMatrix& placement = GetMatrix();
    // Only the upper 3x3 part is applied, since a translation must not alter a direction. A
    // placement turned by 90 degrees about z takes a local (1, 0, 0) to (0, 1, 0).
    for (int row = 0; row < 3; ++row)
        m_direction[row] = placement(row, 0) * m_localDirection.x +
                           placement(row, 1) * m_localDirection.y +
                           placement(row, 2) * m_localDirection.z;
    SetValue(m_value);
}

// The value is stored and applied before it is judged, so a refused value still moves the axis and
// the caller has to act on the result. With the default limits and no validator, 1000 is
// WITHIN_LIMITS, while 1200 returns ABOVE_MAXIMUM and the axis stands at 1200. A validator's
// refusal takes precedence over the limits.
int mkdAxis::SetValue(const double& value)
{
    m_value = value;
    SetLocalMatrix(GetMotionMatrix());
    if (HasValueValidator() && !m_valueValidator->IsValid(m_value))
        return NOT_ALLOWED;
    if (m_minimum > m_value)
        return BELOW_MINIMUM;
    if (m_maximum < m_value)
        return ABOVE_MAXIMUM;
    return WITHIN_LIMITS;
}

mkdTranslationalAxis::mkdTranslationalAxis(const std::string& name,
                                           const cadcam::qvTPoint3d<float>& direction,
                                           measures::qvUnitsFactory::Units units)
    : mkdAxis(name, direction, units)
{
}

mkdTranslationalAxis::mkdTranslationalAxis(const mkdTranslationalAxis& other) = default;

mkdTranslationalAxis::~mkdTranslationalAxis() = default;

// Limits and initial value are lengths here: a factor of 25.4 takes a maximum of 1000 to 25400.
// The direction keeps its unit length.
void mkdTranslationalAxis::Scale(measures::qvUnitsFactory::Units /*units*/, const double& factor)
{
    SetMinValue(GetMinValue() * factor);
    SetMaxValue(GetMaxValue() * factor);
    SetInitialAxisValue(GetInitialAxisValue() * factor);
}

void mkdTranslationalAxis::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdTranslationalAxis::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

mkdMatrix mkdTranslationalAxis::GetMotionMatrix() const
{
    const float distance = static_cast<float>(GetValue());
    const cadcam::qvTPoint3d<float>& direction = GetLocalDirection();
    mkdMatrix motion = IdentityMatrix();
    // The shift goes into the last column: a value of 5 along (0, 0, 1) gives (0, 0, 5).
    motion(0, 3) = distance * direction.x;
    motion(1, 3) = distance * direction.y;
    motion(2, 3) = distance * direction.z;
    return motion;
}

mkdRotationalAxis::mkdRotationalAxis(const std::string& name,
                                     const cadcam::qvTPoint3d<float>& direction,
                                     const cadcam::qvTPoint3d<float>& basePoint,
                                     measures::qvUnitsFactory::Units units)
    : mkdAxis(name, direction, units), m_basePoint(basePoint)
{
}

mkdRotationalAxis::mkdRotationalAxis(const mkdRotationalAxis& other) = default;

mkdRotationalAxis::~mkdRotationalAxis() = default;

// The limits are angles and do not depend on the length unit, so only the base point is scaled.
void mkdRotationalAxis::Scale(measures::qvUnitsFactory::Units /*units*/, const double& factor)
{
    const float rounded = static_cast<float>(factor);
    m_basePoint.Set(m_basePoint.x * rounded, m_basePoint.y * rounded, m_basePoint.z * rounded);
}

void mkdRotationalAxis::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdRotationalAxis::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

mkdMatrix mkdRotationalAxis::GetMotionMatrix() const
{
    // The value is in degrees. The angle is rounded to float before the cosine is taken, so 90
    // degrees leaves about -4.4e-8 in c instead of zero.
    const float angle = static_cast<float>(GetValue() * post::kDegToRad);
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float t = 1.0f - c;
    const cadcam::qvTPoint3d<float>& d = GetLocalDirection();
    const float x = d.x;
    const float y = d.y;
    const float z = d.z;

    mkdMatrix motion = IdentityMatrix();
    // The standard axis-angle matrix, which is a pure rotation only for a direction of unit
    // length, as Normalized provides.
    motion(0, 0) = x * x + c * (1.0f - x * x);
    motion(0, 1) = x * y * t - z * s;
    motion(0, 2) = x * z * t + y * s;
    motion(1, 0) = x * y * t + z * s;
    motion(1, 1) = y * y + c * (1.0f - y * y);
    motion(1, 2) = y * z * t - x * s;
    motion(2, 0) = x * z * t - y * s;
    motion(2, 1) = y * z * t + x * s;
    motion(2, 2) = z * z + c * (1.0f - z * z);
    // The line through the base point stays in place: P - R P.
    const cadcam::qvTPoint3d<float>& p = m_basePoint;
    // Must follow the nine rotation entries, which it reads. For 90 degrees about z and a base
    // point (1, 0, 0), R P is (0, 1, 0) and the column becomes (1, -1, 0), which maps the base
    // point onto itself.
    for (int row = 0; row < 3; ++row)
        motion(row, 3) =
            p[row] - (motion(row, 0) * p.x + motion(row, 1) * p.y + motion(row, 2) * p.z);
    return motion;
}

} // namespace veskan
