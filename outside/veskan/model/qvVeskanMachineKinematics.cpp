/*
 * Turns machine axis values back into the place of the tool in part coordinates. A
 * qvMachineKinematics object inverts the definition's matrices once; each pose then goes from axis
 * values to tip and axis by the kind of machine, and last out of the workpiece frame. Poses,
 * limits and the rotary step count share one value order, linear axes first, so an index means the
 * same axis in each. PostedToolLength can supply the tool length that a pose needs. What cannot be
 * computed leaves as misc::qvException.
 */
#include "outside/veskan/model/qvVeskanMachineKinematics.h"

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/misc/qvException.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "outside/veskan/model/qvVeskanCADCAMInputOperation.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"

#include <algorithm>
#include <cmath>

namespace veskan
{

namespace
{

using Point = post::qvMachDef::Point;
using Matrix = post::qvMachDef::Matrix;

constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// Being noreturn, it lets a switch end in a refusal without a dummy result after it.
[[noreturn]] void Refuse(const std::string& text)
{
    throw misc::qvException(0, text, nullptr);
}

Point Unit(const Point& p)
{
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // Written as a negated comparison so that a length that is not a number is refused along with
    // zero.
    if (!(length > 0.0))
        Refuse("the machine gives the tool no axis");
    return Point(p.x / length, p.y / length, p.z / length);
}

// Applies only the upper left 3x3 part: a direction must turn with the matrix but not move with
// its translation column.
Point Direction(const Matrix& m, const Point& d)
{
    return Point(m(0, 0) * d.x + m(0, 1) * d.y + m(0, 2) * d.z,
                 m(1, 0) * d.x + m(1, 1) * d.y + m(1, 2) * d.z,
                 m(2, 0) * d.x + m(2, 1) * d.y + m(2, 2) * d.z);
}

// Has to run before the values are read, since they come as a bare pointer. Surplus values are
// accepted and ignored.
void RequireValues(size_t count, size_t needed)
{
    if (count < needed)
        Refuse("the machine has " + std::to_string(needed) + " axes, the move " +
               std::to_string(count));
}

} // namespace

// Keeps a reference to the definition but takes its matrices now, so a later change of the
// matrices in the definition does not reach this object.
qvMachineKinematics::qvMachineKinematics(const post::qvMachDef& definition)
    : m_definition(definition)
{
    // The posting maps part coordinates into the workpiece frame first.
    const post::qvMachDef::MatrixPointer& workpiece = definition.GetWorkpieceTransform();
    m_hasWorkpiece = !workpiece.IsNull();
    if (m_hasWorkpiece)
        m_toPart = mathdef::Invert4x4(*workpiece);
    m_axesIdentity = definition.AreAxesIdentity();
    if (!m_axesIdentity)
    {
        // Axes that are not identity need their matrix; without this test the next line would
        // dereference null.
        if (definition.GetInverseAxesMatrix().IsNull())
            Refuse("Accessing QV_NULL pointer");
        // The definition stores the inverse axes matrix, so inverting it again gives the way from
        // axis values to world coordinates. Only the 3-axis case uses it.
        m_fromAxes = mathdef::Invert4x4(*definition.GetInverseAxesMatrix());
    }
}

qvToolPose qvMachineKinematics::ComputeToolPose(const Point& partOrigin, double toolLength,
                                                const double* v, size_t count) const
{
    const post::qvMachDef& definition = m_definition;
    Point tip, axis;
    switch (definition.GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
    {
        RequireValues(count, 3);
        Point world(v[0], v[1], v[2]);
        if (!m_axesIdentity)
            cadcam::Transform(world, m_fromAxes);
        // With spindle direction (0, 0, 1), length 100, and part origin and offset zero, the
        // values (10, 20, 130) give the tip (10, 20, 30).
        tip = world - partOrigin - definition.GetSpindleDirection() * toolLength -
              post::GetMachineTranslationOffset(definition);
        axis = definition.GetSpindleDirection();
        break;
    }
    case post::qvMachDef::AXES_4:
    {
        RequireValues(count, 4);
        // The cast is unchecked: a definition that reports four axes has to be a qv4axMachDef. The
        // 5-axis case relies on the same rule.
        const auto& four = static_cast<const post::qv4axMachDef&>(definition);
        tip =
            post::Compute4axPartPoint(four, partOrigin, toolLength, Point(v[0], v[1], v[2]), v[3]);
        // The tool is turned by the negated rotary angle about an axis through the zero point, as
        // only the direction counts. This call takes radians, whereas the tip calculation above is
        // handed the value in degrees.
        axis =
            post::RotatePointAroundAxis(four.GetSpindleDirection(), post::Get4axKinematicAxis(four),
                                        Point(), -v[3] * kDegreesToRadians);
        break;
    }
    case post::qvMachDef::AXES_5:
    {
        RequireValues(count, 5);
        const auto& five = static_cast<const post::qv5axMachDef&>(definition);
        // As in the 4-axis case, the tip takes the angles as they stand and the orientation takes
        // them in radians.
        tip = post::Compute5axPartPoint(five, partOrigin, toolLength, Point(v[0], v[1], v[2]), v[3],
                                        v[4]);
        axis = post::Compute5axToolOrientation(five, v[3] * kDegreesToRadians,
                                               v[4] * kDegreesToRadians);
        break;
    }
    default:
        Refuse("the kinematics of 6-axis machines are not supported");
    }
    qvToolPose pose{tip, Unit(axis)};
    if (m_hasWorkpiece)
    {
        // The posting applies the workpiece transform first, so it is undone last. The axis is
        // made unit length again because the matrix may scale.
        cadcam::Transform(pose.m_tip, m_toPart);
        pose.m_axis = Unit(Direction(m_toPart, pose.m_axis));
    }
    return pose;
}

// Builds the inverses for this one call. For many moves keep a qvMachineKinematics object instead.
qvToolPose ComputeToolPose(const post::qvMachDef& definition, const Point& partOrigin,
                           double toolLength, const double* v, size_t count)
{
    return qvMachineKinematics(definition).ComputeToolPose(partOrigin, toolLength, v, count);
}

// Axes turn together, so the largest turn decides and not the sum. Rotary values going from (10,
// 0) to (12.5, -4) turn by 2.5 and 4 degrees, which gives 4 steps. If the lists differ in length,
// the surplus values are ignored.
size_t CountRotarySteps(const std::vector<double>& from, const std::vector<double>& to)
{
    // X, Y and Z come first in every kind.
    constexpr size_t kTranslationAxes = 3;
    size_t steps = 1;
    for (size_t i = kTranslationAxes; i < from.size() && i < to.size(); ++i)
    {
        const double turn = std::fabs(to[i] - from[i]) / kRotaryStepDegrees;
        if (std::isfinite(turn))
            steps = std::max(steps, static_cast<size_t>(std::ceil(turn)));
    }
    return steps;
}

std::vector<qvMachineAxisLimit> GetMachineAxisLimits(const post::qvMachDef& definition)
{
    const Point& low = definition.GetMinimum();
    const Point& high = definition.GetMaximum();
    std::vector<qvMachineAxisLimit> limits = {{low.x, high.x}, {low.y, high.y}, {low.z, high.z}};
    switch (definition.GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        break;
    case post::qvMachDef::AXES_4:
    {
        const auto& four = static_cast<const post::qv4axMachDef&>(definition);
        limits.push_back({four.GetMinAngle(), four.GetMaxAngle()});
        break;
    }
    case post::qvMachDef::AXES_5:
    {
        const auto& five = static_cast<const post::qv5axMachDef&>(definition);
        limits.push_back({five.GetFirstMinAngle(), five.GetFirstMaxAngle()});
        limits.push_back({five.GetSecondMinAngle(), five.GetSecondMaxAngle()});
        break;
    }
    default:
        Refuse("the kinematics of 6-axis machines are not supported");
    }
    return limits;
}

namespace
{

// The prefix of the transforms that place a tool on the spindle.
const char* const kHolderTransformName = "holder_transform";

} // namespace

double PostedToolLength(const qvVeskanCADCAMInputOperation& operation,
                        const post::qvMachDef& definition)
{
    for (const auto& entry : operation.GetTransforms())
    {
        if (entry.first.compare(0, std::char_traits<char>::length(kHolderTransformName),
                                kHolderTransformName) != 0)
            continue;
        // Dividing by the norm makes the result independent of the length of the spindle vector. A
        // zero vector gives no direction to measure along, so the length counts as 0.
        const cadcam::qvTPoint3d<double>& s = definition.GetSpindleDirection();
        const double norm = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        if (!(norm > 0.0))
            return 0.0;
        const auto& m = entry.second;
        // Projects the translation column on the spindle. A translation of (0, 0, -100) with
        // spindle (0, 0, 1) gives -100, which is returned as length 100 in the case that is not
        // forward.
        const double along = (m(0, 3) * s.x + m(1, 3) * s.y + m(2, 3) * s.z) / norm;
        // The holder is moved back along the spindle by the length, except on
        // 5-axis machines of configuration 0, which have no tool term.
        const bool forward =
            definition.GetNumberOfAxes() == post::qvMachDef::AXES_5 &&
            static_cast<const post::qv5axMachDef&>(definition).GetConfiguration() == 0;
        return forward ? along : -along;
    }
    return 0.0;
}

} // namespace veskan
