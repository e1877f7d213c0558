/*
 * Turns a CNC move into axis values for a machine with two rotary axes and picks one of two
 * solutions for it. PostCNCMove reads the move, ComputeSolutions finds both angle pairs with their
 * positions and lets table placement or the pole handler adjust them, and the result holds the
 * primary move plus the mirror's differing values. SelectSolution then chooses by limits, settings
 * and the previous move, and FixSingularAngles fills in an angle that the solution left open. When
 * a step here replaces an angle, the machine position is replaced with it, because the two must
 * describe the same part point.
 */
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvPostConstants.h"

#include "post/library/qv4axKinematics.h"
#include "post/library/qvCNCMoveGrabber.h"
#include "post/library/qvFiniteInput.h"
#include "post/library/qvPoleHandler.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostLimitChecks.h"
#include "post/library/qvTableRotation.h"

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/misc/qvException.h"
#include "foundation/post/qvAngleHelpers.h"

#include <algorithm>
#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;
using Solutions = qvPosted5axTPCreator::qv5axSolutions;

// The interpolation types that involve the solver.
constexpr int32_t kPoleHandlerInterpolation = 1;
constexpr int32_t kTableRotationInterpolation = 4;
// Translational limits steer the choice at this tolerance.
constexpr double kTranslationalTolerance = 1e-12;
// An angle this close to 0 is the one the inverse kinematics left at the pole.
constexpr double kSolverZeroAngle = 1e-12;
// Neighbours agree on an angle this closely.
constexpr double kNeighbourAngleTolerance = 1e-6;

const qv5axMachDef& As5axDefinition(const qvMachDef& definition)
{
    // The pointer form of dynamic_cast gives null instead of throwing std::bad_cast, so a wrong
    // machine type is reported as a post error.
    const qv5axMachDef* fiveAxis = dynamic_cast<const qv5axMachDef*>(&definition);
    if (fiveAxis == nullptr)
        throw qvPostException(5031);
    return *fiveAxis;
}

} // namespace

qvPosted5axMove GetMirrorMove(const qvPosted5axPair& pair)
{
    // Part position, orientation, feed and singularity come with the copy of the primary; the five
    // stored mirror values then replace position and angles.
    qvPosted5axMove mirror(pair.first);
    mirror.SetMachinePosition(Point(pair.second.x, pair.second.y, pair.second.z));
    mirror.SetAngle(pair.second.firstAngle, 0);
    mirror.SetAngle(pair.second.secondAngle, 1);
    return mirror;
}

qv5axPostSolver::qv5axPostSolver(const qvMachDef& definition, const qvLTXParam& parameters,
                                 const Point& partOrigin, double toolLength)
    : m_definition(As5axDefinition(definition)), m_parameters(parameters), m_partOrigin(partOrigin),
      m_toolLength(toolLength)
{
    RequireFinitePlacement(partOrigin, toolLength);
    // PlaceOnTable relies on unit directions when it reads a dot product as a cosine.
    m_definition.Normalize();
    CreatePoleHandler();
}

qv5axPostSolver::qv5axPostSolver(const qv5axPostSolver& other)
    : m_definition(other.m_definition), m_parameters(other.m_parameters),
      m_partOrigin(other.m_partOrigin), m_toolLength(other.m_toolLength),
      m_placementMode(other.m_placementMode)
{
    CreatePoleHandler();
}

qv5axPostSolver& qv5axPostSolver::operator=(const qv5axPostSolver& other)
{
    if (this != &other)
    {
        m_definition = other.m_definition;
        m_parameters = other.m_parameters;
        m_partOrigin = other.m_partOrigin;
        m_toolLength = other.m_toolLength;
        m_placementMode = other.m_placementMode;
        // Comes last because the new parameters decide whether a handler exists, and it is given
        // the new origin and tool length.
        CreatePoleHandler();
    }
    return *this;
}

// Defined here because qvPoleHandler is a complete type in this file, while the header only
// declares it.
qv5axPostSolver::~qv5axPostSolver() = default;

void qv5axPostSolver::CreatePoleHandler()
{
    // The handler holds references into this object, so every object makes
    // its own.
    m_poleHandler = misc::qvAutoPointer<qvPoleHandler>();
    if (m_parameters.GetInterpolationType() == kPoleHandlerInterpolation)
        m_poleHandler = misc::qvAutoPointer<qvPoleHandler>(
            new qvPoleHandler(*this, m_partOrigin, m_toolLength));
}

Point qv5axPostSolver::MachinePosition(const Point& partPoint, double firstAngle,
                                       double secondAngle) const
{
    return Compute5axMachinePosition(m_definition, m_partOrigin, m_toolLength, partPoint,
                                     firstAngle, secondAngle);
}

void qv5axPostSolver::ComputeSolutions(const cadcam::qv5axMove& move, double poleTolerance,
                                       double previousFirstAngle, bool preferSmallRotation,
                                       Solutions& solutions) const
{
    // The sentinel is compared exactly, so a caller has to pass kUseParameterTolerance itself and
    // not a computed value near it.
    const double tolerance = poleTolerance == kUseParameterTolerance
                                 ? m_parameters.GetPoleAngleTolerance()
                                 : poleTolerance;
    solutions = Compute5axSolutions(m_definition, move.GetOrientation(), tolerance,
                                    m_parameters.GetToolPathTolerance(), preferSmallRotation);
    solutions.position1 =
        MachinePosition(move.GetPosition(), solutions.firstAngle1, solutions.secondAngle1);
    solutions.position2 =
        MachinePosition(move.GetPosition(), solutions.firstAngle2, solutions.secondAngle2);

    // Runs after both positions are known, since PlaceOnTable reads a coordinate of position1. The
    // pole handler exists for interpolation type 1 and this step needs type 4, so at most one of
    // the two adjustments applies to a move.
    if (m_parameters.GetInterpolationType() == kTableRotationInterpolation)
        PlaceOnTable(move.GetPosition(), move.GetOrientation(), solutions);

    // Settle is tried when the first angle is the open one (singular 1). If it succeeds, the
    // mirror gets the same position and first angle, and singular 0 keeps FixSingularAngles from
    // replacing the settled angle later.
    if (!m_poleHandler.IsNull() && solutions.singular == 1 &&
        m_poleHandler->Settle(move.GetPosition(), previousFirstAngle, solutions.position1,
                              solutions.firstAngle1))
    {
        solutions.position2 = solutions.position1;
        solutions.firstAngle2 = solutions.firstAngle1;
        solutions.singular = 0;
    }
}

qvPosted5axPair qv5axPostSolver::PostCNCMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                             qvPostedMove::Types type, int32_t sourceIndex,
                                             bool inserted, double poleTolerance, bool light,
                                             double previousFirstAngle,
                                             bool preferSmallRotation) const
{
    if (move.IsNull())
        misc::ThrowNullPointerAccess();
    cadcam::qv5axMove grabbed;
    qvCNCMoveGrabber grabber(grabbed);
    move->AcceptVisitor(grabber);

    Solutions solutions;
    ComputeSolutions(grabbed, poleTolerance, previousFirstAngle, preferSmallRotation, solutions);
    // Both solutions are checked, not just the primary, since SelectSolution may later return
    // either.
    RequireFiniteAxes(solutions.position1, {solutions.firstAngle1, solutions.secondAngle1});
    RequireFiniteAxes(solutions.position2, {solutions.firstAngle2, solutions.secondAngle2});

    // The light form leaves out the auxiliary data, source index and inserted flag; position,
    // angles and singularity are the same in both forms.
    qvPosted5axPair pair =
        light ? qvPosted5axPair(qvPosted5axMove(solutions.position1, grabbed.GetPosition(),
                                                grabbed.GetOrientation(), solutions.firstAngle1,
                                                solutions.secondAngle1, solutions.singular,
                                                grabbed.GetValue2(), grabbed.GetFlag(), type),
                                qvMirrorAngle())
              : qvPosted5axPair(
                    qvPosted5axMove(solutions.position1, grabbed.GetPosition(),
                                    grabbed.GetOrientation(), solutions.firstAngle1,
                                    solutions.secondAngle1, solutions.singular, grabbed.GetValue2(),
                                    grabbed.GetFlag(), type, grabbed.GetAuxVector1(),
                                    grabbed.GetAuxVector2(), grabbed.GetAuxInteger(),
                                    grabbed.GetAuxVectorsPresent(), sourceIndex, inserted),
                    qvMirrorAngle());
    pair.second.firstAngle = solutions.firstAngle2;
    pair.second.secondAngle = solutions.secondAngle2;
    pair.second.x = solutions.position2.x;
    pair.second.y = solutions.position2.y;
    pair.second.z = solutions.position2.z;
    return pair;
}

qvPosted5axMove qv5axPostSolver::SelectSolution(const qvPosted5axMove& previous,
                                                const qvPosted5axPair& pair,
                                                qvValidSolutions& valid) const
{
    const qvLTXParam::MachineLimits limits = m_parameters.GetMachineLimits();
    // Limits decide when exactly one solution lies inside them. If both or neither do, the
    // preference below decides, so the returned move can still be outside the limits.
    if (limits != qvLTXParam::NO_LIMITS)
    {
        const qvPosted5axMove mirror = GetMirrorMove(pair);
        const double tolerance = m_parameters.GetLimitTolerance();
        auto inside = [&](const qvPosted5axMove& move)
        {
            if (limits == qvLTXParam::TRANSLATION_LIMITS)
                return !ExceedsTranslationalLimits(move, m_definition, kTranslationalTolerance);
            // The rotary test the list check after the run uses as well.
            if (limits == qvLTXParam::ROTARY_LIMITS)
                return !Exceeds5axRotaryLimits(move, m_definition, tolerance);
            return !Exceeds5axRotaryLimits(move, m_definition, tolerance) &&
                   !ExceedsTranslationalLimits(move, m_definition, kTranslationalTolerance);
        };
        const bool valid1 = inside(pair.first);
        const bool valid2 = inside(mirror);
        // The flags are written under this setting and with limits switched on; otherwise valid
        // keeps what the caller passed in.
        if (m_parameters.GetFirstSolution())
        {
            valid.first = valid1;
            valid.second = valid2;
        }
        if (valid1 != valid2)
            return valid1 ? pair.first : mirror;
    }
    if (m_parameters.GetFirstSolution())
        return SelectByPrevious(previous, pair);
    if (m_parameters.GetSecondSolution())
        return GetMirrorMove(pair);
    return pair.first;
}

qvPosted5axMove qv5axPostSolver::SelectByPrevious(const qvPosted5axMove& previous,
                                                  const qvPosted5axPair& pair) const
{
    const double previousFirst = previous.GetAngle(0);
    const double previousSecond = previous.GetAngle(1);
    const double primaryFirst = mathdef::AngleDifference(pair.first.GetAngle(0), previousFirst);
    const double primarySecond = mathdef::AngleDifference(pair.first.GetAngle(1), previousSecond);
    const double mirrorFirst = mathdef::AngleDifference(pair.second.firstAngle, previousFirst);
    const double mirrorSecond = mathdef::AngleDifference(pair.second.secondAngle, previousSecond);
    // The solution that owns the largest of the four changes loses. From angles 0 and 0, a primary
    // of 10 and 40 and a mirror of 30 and 20 give a largest change of 40, owned by the primary, so
    // the mirror is returned. The equality tests need no tolerance because std::max returns one of
    // its inputs unchanged.
    const double largest = std::max({primaryFirst, primarySecond, mirrorFirst, mirrorSecond, 0.0});
    if (mirrorFirst == largest || mirrorSecond == largest)
        return pair.first;
    return GetMirrorMove(pair);
}

void qv5axPostSolver::FixSingularAngles(const qvPosted5axMove& previous,
                                        qvPosted5axMove& current) const
{
    // A previous move that is itself undetermined has no dependable angle to pass on, so current
    // then stays singular.
    const int32_t singular = current.GetSingularity();
    if (singular == 0 || previous.GetSingularity() != 0)
        return;
    double first = singular == 1 ? previous.GetAngle(0) : current.GetAngle(0);
    const double second = singular == 2 ? previous.GetAngle(1) : current.GetAngle(1);
    Point position = MachinePosition(current.GetPartPosition(), first, second);
    // A settled move keeps the handler's angle: its position belongs to it.
    if (!m_poleHandler.IsNull())
        m_poleHandler->Settle(current.GetPartPosition(), previous.GetAngle(0), position, first);
    if (singular == 1)
        current.SetAngle(first, 0);
    else
        current.SetAngle(second, 1);
    current.SetMachinePosition(position);
    // Clearing the mark lets the next move of a chain take its angle from this one.
    current.SetSingularity(0);
}

void qv5axPostSolver::AdoptNeighbourAngles(const qvPosted5axMove& previous,
                                           const qvPosted5axMove& next,
                                           qvPosted5axMove& intermediate) const
{
    const int32_t singular = intermediate.GetSingularity();
    if (singular != 1 && singular != 2)
        return;
    if (previous.GetSingularity() == singular || next.GetSingularity() == singular)
        return;
    // Singularity 1 leaves angle index 0 open and 2 leaves index 1 open. The mark stays set
    // afterwards, so MaxRotaryStep still leaves this axis out.
    const int16_t index = singular == 1 ? 0 : 1;
    if (std::fabs(previous.GetAngle(index) - next.GetAngle(index)) > kNeighbourAngleTolerance)
        return;
    intermediate.SetAngle(previous.GetAngle(index), index);
    // The position follows the angle it now has.
    intermediate.SetMachinePosition(MachinePosition(
        intermediate.GetPartPosition(), intermediate.GetAngle(0), intermediate.GetAngle(1)));
}

void qv5axPostSolver::PlaceOnTable(const Point& partPoint, const Point& orientation,
                                   Solutions& solutions) const
{
    if (m_definition.GetConfiguration() != 2 || std::fabs(solutions.firstAngle1) > kSolverZeroAngle)
        return;
    Point unit = orientation;
    NormalizeMachDefDirection(unit);
    // A turn about the first axis doesn't change a tool direction parallel or opposite to it, so
    // the first angle is free to choose. Axis (0, 0, -1) and tool (0, 0, 1) give a dot product of
    // -1 and pass; a tilt of 0.001 radians leaves a gap of about 5e-7, far above 1e-12, and
    // returns.
    if (std::fabs(std::fabs(unit.Dot(m_definition.GetFirstRotaryDirection())) - 1.0) >
        kSolverZeroAngle)
        return;
    const qv4axMachDef table = Convert5axTo4axMachDef(m_definition);
    qvTableRotation rotation(table);
    rotation.SetUsable(true);
    rotation.SetMode(m_placementMode);
    const Point& d = table.GetRotaryAxisDirection();
    // Index of the coordinate the rotary axis runs along: 2 for Z, 1 for Y, 0 for X. The match is
    // exact, so an axis off these directions leaves the solutions untouched.
    int along = -1;
    if (std::fabs(d.Dot(Point(0.0, 0.0, 1.0))) == 1.0)
        along = 2;
    else if (std::fabs(d.Dot(Point(0.0, 1.0, 0.0))) == 1.0)
        along = 1;
    else if (std::fabs(d.Dot(Point(1.0, 0.0, 0.0))) == 1.0)
        along = 0;
    if (along < 0)
        return;
    // What turns with the table is the part point about the table's own axis
    // line; the tool and holder terms stay where they are.
    Point turning = partPoint + m_partOrigin - m_definition.GetFirstRotaryPoint();
    if (!m_definition.AreAxesIdentity())
        cadcam::Transform(turning, *m_definition.GetInverseAxesMatrix());
    // A turn doesn't change the coordinate along its own axis, so that one is taken from the
    // machine position already computed.
    turning[along] = solutions.position1[along];
    Point placed = turning;
    double angle = solutions.firstAngle1;
    // Of what Place hands back, the angle is kept and the point is dropped.
    rotation.Place(placed, solutions.firstAngle1, angle);
    solutions.firstAngle1 = angle;
    // The position is the one of the turned angle, so that both belong together.
    solutions.position1 = MachinePosition(partPoint, solutions.firstAngle1, solutions.secondAngle1);
    solutions.position2 = solutions.position1;
    solutions.firstAngle2 = solutions.firstAngle1;
}

} // namespace post
