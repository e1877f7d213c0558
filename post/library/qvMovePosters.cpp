/*
 * Turns a tool move into a posted move for 3-axis and 4-axis machines. The move is first copied
 * into a 5-axis move by a visitor, then the machine position is computed from the part origin, the
 * tool length and the part point, and the result is checked for finite values before the posted
 * move is built. The 4-axis path finds the rotary angle before the position, since the position
 * depends on it, and may then place the point on the table, which can change both. The posters
 * work on their own normalised machine copies.
 */
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostConstants.h"

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/misc/qvException.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qvCNCMoveGrabber.h"
#include "post/library/qvFiniteInput.h"

#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;

// Rotary angles up to this size count as zero when the selection value may replace them.
constexpr double kZeroAngle = 1e-12;

// Brings the different move kinds to one form, so the posting code reads position, orientation and
// auxiliary data in one way. The pointer is tested first because the visitor call goes through it.
cadcam::qv5axMove Grab(const misc::qvAutoPointer<cadcam::qvCNCMove>& move)
{
    if (move.IsNull())
        misc::ThrowNullPointerAccess();
    cadcam::qv5axMove grabbed;
    qvCNCMoveGrabber grabber(grabbed);
    move->AcceptVisitor(grabber);
    return grabbed;
}

// Works on a copy because Normalize changes the object; the 3-axis constructor can thus initialise
// its member with a definition that is already normalised.
template <class D> D Normalized(const D& definition)
{
    D copy(definition);
    copy.Normalize();
    return copy;
}

// The matrix whose columns are the machine's axis directions: it takes a
// point along those axes back to the world.
qvMachDef::Matrix AxesMatrix(const qvMachDef& definition)
{
    qvMachDef::Matrix axes;
    axes.SetIdentity();
    const Point* columns[3] = {&definition.GetXAxisDirection(), &definition.GetYAxisDirection(),
                               &definition.GetZAxisDirection()};
    // Direction number column fills that column: a Y axis direction of (0, 0, 1) sets axes(2, 1)
    // to 1.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            axes(row, column) = (*columns[column])[row];
    return axes;
}

} // namespace

// Rotates first and then translates. A quarter turn about Z with translation (10, 0, 0) takes (1,
// 0, 0) to (0, 1, 0) and then to (10, 1, 0).
Point qvTransformation3d::Apply(const Point& p) const
{
    const double(&r)[3][3] = m_rotation;
    return Point(r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z + m_translation.x,
                 r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z + m_translation.y,
                 r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z + m_translation.z);
}

qv3axMovePoster::qv3axMovePoster(const qv3axMachDef& definition, const qvLTXParam& parameters,
                                 const Point& partOrigin, double toolLength)
    : m_definition(Normalized(definition)), m_parameters(parameters), m_partOrigin(partOrigin),
      m_toolLength(toolLength)
{
    RequireFinitePlacement(partOrigin, toolLength);
}

// An empty pointer brings the position formula back.
void qv3axMovePoster::SetTransfor3d(const misc::qvAutoPointer<qvTransformation3d>& transformation)
{
    m_transformation = transformation;
}

qvPosted3axMove qv3axMovePoster::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                          qvPostedMove::Types type, int index, bool inserted,
                                          bool withoutRecord) const
{
    return PostGrabbed(Grab(move), type, index, inserted, withoutRecord);
}

qvPosted3axMove qv3axMovePoster::PostGrabbed(const cadcam::qv5axMove& move,
                                             qvPostedMove::Types type, int index, bool inserted,
                                             bool withoutRecord) const
{
    const Point& p = move.GetPosition();
    // A transformation places the part itself: origin and tool length are in it.
    const Point m = m_transformation.IsNull()
                        ? Compute3axMachinePosition(*this, m_partOrigin, m_toolLength, p)
                        : m_transformation->Apply(p);
    // Checked before the posted move is built, so a non-finite coordinate never gets into one.
    RequireFiniteAxes(m, {});
    // Without a record, the auxiliary data, the index and the inserted mark are left out of the
    // posted move.
    if (withoutRecord)
        return qvPosted3axMove(m, p, move.GetOrientation(), move.GetValue2(), move.GetFlag(), type);
    return qvPosted3axMove(m, p, move.GetOrientation(), move.GetValue2(), move.GetFlag(), type,
                           move.GetAuxVector1(), move.GetAuxVector2(), move.GetAuxInteger(),
                           move.GetAuxVectorsPresent(), index, inserted);
}

qv4axMovePoster::qv4axMovePoster(const qv4axMachDef& definition, const qvLTXParam& parameters,
                                 const Point& partOrigin, double toolLength)
    : m_definition(definition), m_parameters(parameters), m_partOrigin(partOrigin),
      m_toolLength(toolLength), m_tableRotation(definition)
{
    RequireFinitePlacement(partOrigin, toolLength);
    // PlacementTarget compares the rotary direction with exact unit values, so it depends on this:
    // a direction of (0, 0, 2) would match no axis there.
    m_definition.Normalize();
}

qvPosted4axMove qv4axMovePoster::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                          qvPostedMove::Types type, int index, bool inserted,
                                          double snapAngle, bool withoutRecord) const
{
    return PostGrabbed(Grab(move), type, index, inserted, snapAngle, withoutRecord);
}

qvPosted4axMove qv4axMovePoster::PostGrabbed(const cadcam::qv5axMove& move,
                                             qvPostedMove::Types type, int index, bool inserted,
                                             double snapAngle, bool withoutRecord) const
{
    // The marker value is compared exactly; a snap angle that merely comes close to it is used as
    // given.
    const double snap =
        snapAngle == kUseParameterTolerance ? m_parameters.GetPoleAngleTolerance() : snapAngle;
    double theta =
        Compute4axAngle(*this, move.GetOrientation(), snap, m_parameters.GetToolPathTolerance());
    bool place = m_parameters.GetInterpolationType() == 4 && m_tableRotation.IsUsable();
    // At a zero angle the selection value takes over when the switch is set. Placement is turned
    // off with it, so that this angle is posted unchanged. It has to happen before the position is
    // computed, which uses the final theta.
    if (m_tableRotation.IsUsable() && std::fabs(theta) <= kZeroAngle && m_parameters.Get4axSwitch())
    {
        theta = m_parameters.GetSelectionValue();
        place = false;
    }
    const Point& p = move.GetPosition();
    Point m = Compute4axMachinePosition(*this, m_partOrigin, m_toolLength, p, theta);
    // Theta goes in twice: by value as the coordinate to place at, and by reference as the angle
    // that placement may change. The copy keeps the first unaffected by the second.
    if (place)
        PlaceOnTable(m, theta, theta);
    // Comes after placement, so it covers the position and the angle that are really posted.
    RequireFiniteAxes(m, {theta});
    if (withoutRecord)
        return qvPosted4axMove(m, p, move.GetOrientation(), theta, move.GetValue2(), move.GetFlag(),
                               type);
    return qvPosted4axMove(m, p, move.GetOrientation(), theta, move.GetValue2(), move.GetFlag(),
                           type, move.GetAuxVector1(), move.GetAuxVector2(), move.GetAuxInteger(),
                           move.GetAuxVectorsPresent(), index, inserted);
}

// Returns the given value unless the mode is 0 to 3, the rotary axis lies exactly along X, Y or Z,
// and the linear axis belonging to the mode has equal limits. Either sign of the rotary direction
// counts.
double qv4axMovePoster::PlacementTarget(double value) const
{
    const int mode = m_tableRotation.GetMode();
    if (mode < 0 || mode > 3)
        return value;
    const Point& a = m_definition.GetRotaryAxisDirection();
    const Point& lo = m_definition.GetMinimum();
    const Point& hi = m_definition.GetMaximum();
    // Odd modes take the first of the two axes across the rotary axis and even modes the second:
    // for a rotary axis along Z, modes 1 and 3 give X, modes 0 and 2 give Y.
    const bool odd = mode == 1 || mode == 3;
    // The linear axis that the mode's in-plane coordinate drives.
    int axis = -1;
    if (a.x == 0.0 && a.y == 0.0 && std::fabs(a.z) == 1.0)
        axis = odd ? 0 : 1;
    else if (a.x == 0.0 && std::fabs(a.y) == 1.0 && a.z == 0.0)
        axis = odd ? 0 : 2;
    else if (std::fabs(a.x) == 1.0 && a.y == 0.0 && a.z == 0.0)
        axis = odd ? 1 : 2;
    // Equal minimum and maximum mean that the axis cannot move. The limits are compared exactly,
    // so even a tiny travel counts as free.
    if (axis < 0 || lo[axis] != hi[axis])
        return value;
    // The point is placed relative to the rotary axis and the holder offset
    // comes back on top, so the machine coordinate itself ends on the fixed value.
    const Point shift =
        m_definition.GetRotaryAxisPoint() + GetMachineTranslationOffset(m_definition);
    // With X fixed at 100 and a shift of 30 the target is 70; PlaceOnTable adds the 30 back and
    // ends at 100.
    return lo[axis] - shift[axis];
}

// Changes the point and the angle in place. The point goes from machine axes to the world, then
// relative to the rotary axis, and after placement the two steps are undone in reverse order.
void qv4axMovePoster::PlaceOnTable(Point& m, double value, double& angle) const
{
    const double target = PlacementTarget(value);
    const bool frame = !m_definition.AreAxesIdentity();
    // Placed in the world: back from the machine's axes first.
    if (frame)
        cadcam::Transform(m, AxesMatrix(m_definition));
    // About the table's own axis line, so that the placed position is the
    // machine position of the part point at the placed angle.
    const Point shift =
        m_definition.GetRotaryAxisPoint() + GetMachineTranslationOffset(m_definition);
    Point placed = m - shift;
    // May change the angle as well as the point, so the caller must use both results together.
    m_tableRotation.Place(placed, target, angle);
    m = placed + shift;
    // The shift was added in the world, so the change back to the machine's axes has to come last.
    if (frame)
        cadcam::Transform(m, *m_definition.GetInverseAxesMatrix());
}

} // namespace post
