/*
 * Divides the motion between two posted moves of a 3-axis or 4-axis machine by posting further
 * moves in between. Interpolate takes a count from the part distance and, on 4 axes, from the
 * rotary turn, then walks a fraction t evenly between the two ends and builds one move per t. Each
 * move is blended from the pair and posted again through PostGrabbed, or, in the linear mode of 4
 * axes, computed straight from the blended rotary angle. A null list means that nothing is to be
 * inserted; a returned list holds neither of the two ends. PostMoveAtAngle uses the same 4-axis
 * blending for a single move at a wanted rotary angle.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvAngleHelpers.h"
#include "foundation/tools/qvMovePair.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostAngles.h"
#include "post/library/qvPostConstants.h"
#include "post/library/qvPostException.h"

#include <climits>
#include <cmath>

namespace post
{

namespace
{

using Point = qvMachDef::Point;

// An angle change must exceed the step by this much to be divided.
constexpr double kAngleStepMargin = 1e-12;
// Steps of the inserted chain and of the direct move agree this closely.
constexpr double kStepGainTolerance = 1e-6;

Point Normalized(const Point& a)
{
    if (a.x == 0.0 && a.y == 0.0 && a.z == 0.0)
        throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
    return a * (1.0 / a.Length());
}

Point Lerp(const Point& a, const Point& b, double t)
{
    return a * (1.0 - t) + b * t;
}

// Exact on purpose: it decides whether two directions need blending at all, and a rounded arc
// cosine could give a tiny angle for equal ones.
bool SamePoint(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A move without a record carries no extra data either.
bool CarriesExtraData(const qvPostedMove& move)
{
    // The record is asked for first, so HasExtraData is not called on a move that has none.
    return !move.HasNoInput() && move.HasExtraData();
}

// trunc(q) as a count; a non-finite or huge quotient saturates.
int Count(double q)
{
    // The comparison is false for NaN, which therefore takes the cap too. The cap lies one below
    // INT_MAX so that DistanceCount can add one to it.
    return q < static_cast<double>(INT_MAX - 1) ? static_cast<int>(q) : INT_MAX - 1;
}

// The distance count of both posters.
int DistanceCount(const qvLTXParam& parameters, const qvPostedMove& first,
                  const qvPostedMove& second)
{
    if (!parameters.GetUseLinearStep())
        return 0;
    const double d = (second.GetPartPosition() - first.GetPartPosition()).Length();
    // A distance equal to the step is not divided. With a step of 2.5, a distance of 6 gives
    // trunc(2.4) + 1 = 3 moves, hence four pieces of 1.5; a distance of 10 gives 5 moves and six
    // pieces of about 1.67.
    const double step = parameters.GetLinearStep();
    // A step of zero or less would divide without end.
    if (!(step > 0.0) || !(step < d))
        return 0;
    return Count(d / step) + 1;
}

// Carries only position, orientation, feed rate and the rapid flag. The auxiliary data is filled
// with neutral values and marked absent; callers that need it set it afterwards.
cadcam::qv5axMove PosedMove(const qvPostedMove& move)
{
    return cadcam::qv5axMove(move.GetPartPosition(), move.GetToolOrientation(), Point(),
                             Point(0.0, 0.0, 1.0), 0, false, move.GetFeedRate(), move.IsRapid(), 0,
                             0.0);
}

// The angle between two orientations; opposite ones cannot be blended.
double OrientationAngle(const Point& a, const Point& b, bool normalise)
{
    // Equal orientations give exactly 0.0, which PostIntermediateMove reads as "keep the first
    // orientation".
    if (SamePoint(a, b))
        return 0.0;
    // Without normalise the dot product is taken as the cosine itself, so both orientations must
    // have unit length. Interpolate relies on that; PostMoveAtAngle asks for the division by the
    // lengths.
    const double dot = a.Dot(b);
    const double g = ClampedAcos(normalise ? dot / (a.Length() * b.Length()) : dot);
    if (g == kPi)
        throw qvPostException(5087);
    return g;
}

// The result 0.0 stands both for missing extra data and for equal directions, so
// PostIntermediateMove checks again whether both moves carry data before it uses the angle.
double ExtraVectorAngle(const qvPostedMove& first, const qvPostedMove& second)
{
    if (!CarriesExtraData(first) || !CarriesExtraData(second))
        return 0.0;
    const Point& y = first.GetExtraVector();
    const Point& w = second.GetExtraVector();
    return ClampedAcos(y.Dot(w) / (y.Length() * w.Length()));
}

} // namespace

int qv3axMovePoster::GetSubdivisionCount(const qvPostedMove& first,
                                         const qvPostedMove& second) const
{
    return DistanceCount(m_parameters, first, second);
}

misc::qvAutoPointer<qvPosted3axMoveList> qv3axMovePoster::Interpolate(const qvPosted3axMove& first,
                                                                      const qvPosted3axMove& second,
                                                                      bool withoutRecord) const
{
    misc::qvAutoPointer<qvPosted3axMoveList> list;
    // Rapid moves stay undivided unless the posting switch is on.
    if (second.IsRapid() && !m_parameters.GetPostingSwitch())
        return list;
    const int n = GetSubdivisionCount(first, second);
    if (n == 0)
        return list;
    qvPosted3axMoveList moves;
    moves.reserve(n);
    // The n moves cut the motion into n + 1 equal pieces: n = 3 gives h = 0.25 and t = 0.25, 0.5,
    // 0.75. The ends t = 0 and t = 1 are the two moves that exist already.
    const double h = 1.0 / (n + 1);
    double t = h;
    for (int i = 0; i < n; ++i, t += h)
        moves.push_back(PostIntermediateMove(first, second, t, withoutRecord));
    // The result is allocated only once every move has been posted, so an exception on the way
    // leaves the caller without a partial list.
    list = misc::qvAutoPointer<qvPosted3axMoveList>(new qvPosted3axMoveList);
    list->swap(moves);
    return list;
}

qvPosted3axMove qv3axMovePoster::PostIntermediateMove(const qvPosted3axMove& first,
                                                      const qvPosted3axMove& second, double t,
                                                      bool withoutRecord) const
{
    if (withoutRecord)
    {
        // Without records there is no extra data to read, so the pair is blended as plain 3-axis
        // moves and the auxiliary values are neutral ones.
        const cadcam::qv3axMove a(PosedMove(first));
        const cadcam::qv3axMove b(PosedMove(second));
        cadcam::qv5axMove blend(cadcam::InterpolateMoves3ax(1.0 - t, a, t, b), Point(),
                                Point(0.0, 0.0, 1.0), 0, false);
        // Feed rate and rapid flag are not blended: the inserted move is part of the motion
        // towards the second move and takes both from it.
        blend.SetValue2(second.GetFeedRate());
        blend.SetFlag(second.IsRapid());
        return PostGrabbed(blend, second.GetType(), 0, false, true);
    }
    // The extra data comes from the records; a move without one is post error 5048.
    const auto withExtras = [](const qvPostedMove& move)
    {
        cadcam::qv5axMove m = PosedMove(move);
        m.SetAuxVector1(move.GetExtraPoint());
        m.SetAuxVector2(move.GetExtraVector());
        m.SetAuxInteger(move.GetExtraValue());
        m.SetAuxVectorsPresent(move.HasExtraData());
        return m;
    };
    cadcam::qv5axMove blend =
        cadcam::InterpolateMoves5ax(1.0 - t, withExtras(first), t, withExtras(second));
    blend.SetValue2(second.GetFeedRate());
    blend.SetFlag(second.IsRapid());
    // The type comes from the second move, but the input index is that of the first.
    return PostGrabbed(blend, second.GetType(), first.GetInputMoveIndex(), true, false);
}

int qv4axMovePoster::GetSubdivisionCount(const qvPostedMove& first,
                                         const qvPostedMove& second) const
{
    return DistanceCount(m_parameters, first, second);
}

int qv4axMovePoster::GetAngleSubdivisionCount(const qvPosted4axMove& first,
                                              const qvPosted4axMove& second) const
{
    // Holds even when the posting switch lets rapids be divided; they are then divided by distance
    // only.
    if (second.IsRapid())
        return 0;
    const double change = mathdef::AngleDifference(first.GetAngle(), second.GetAngle());
    const double step = m_parameters.GetAngleStep();
    if (!(step > 0.0) || !(step + kAngleStepMargin < change))
        return 0;
    // One less than the distance rule would give, yet each piece still turns less than the step: a
    // change of 10 with a step of 3 gives 3 moves and four pieces of 2.5, and a change of 9 gives
    // 3 moves and pieces of 2.25.
    return Count(change / step);
}

misc::qvAutoPointer<qvPosted4axMoveList>
qv4axMovePoster::Interpolate(const qvPosted4axMove& first, const qvPosted4axMove& second) const
{
    misc::qvAutoPointer<qvPosted4axMoveList> list;
    if (second.IsRapid() && !m_parameters.GetPostingSwitch())
        return list;
    const int distanceCount = GetSubdivisionCount(first, second);
    const int angleCount = GetAngleSubdivisionCount(first, second);
    // The larger count satisfies both steps at once: 3 by distance and 5 by angle insert 5 moves.
    const int n = distanceCount > angleCount ? distanceCount : angleCount;
    if (n == 0)
        return list;
    // Both angles belong to the pair and not to t, so they are computed once before the loop.
    // Opposite orientations throw here in the linear mode too, although that mode does not use the
    // angle.
    const double g =
        OrientationAngle(first.GetToolOrientation(), second.GetToolOrientation(), false);
    const double e = first.HasNoInput() ? 0.0 : ExtraVectorAngle(first, second);
    // Serves as a mode switch here: any value other than 0 selects the linear blend, and its size
    // has no effect on the number of moves.
    const bool linear = m_parameters.GetInterpolationCount() != 0;
    qvPosted4axMoveList moves;
    moves.reserve(n);
    const double h = 1.0 / (n + 1);
    double t = h;
    for (int i = 0; i < n; ++i, t += h)
        moves.push_back(linear
                            ? InterpolateLinear(first, second, t)
                            : PostIntermediateMove(first, second, kUseParameterTolerance, g, e, t));
    // Posted through the kinematics, the chain may turn no less than the direct
    // move did; then it is of no use.
    if (!linear && !ReducesLargestStep(first, second, moves))
        return list;
    list = misc::qvAutoPointer<qvPosted4axMoveList>(new qvPosted4axMoveList);
    list->swap(moves);
    return list;
}

// Compares the largest single turn r and the largest part distance q along the chain with those of
// the direct move.
bool qv4axMovePoster::ReducesLargestStep(const qvPosted4axMove& first,
                                         const qvPosted4axMove& second,
                                         const qvPosted4axMoveList& list) const
{
    const bool distances = m_parameters.GetUseLinearStep();
    double r = 0.0, q = 0.0;
    const qvPosted4axMove* previous = &first;
    const auto step = [&](const qvPosted4axMove& next)
    {
        const double turn = mathdef::AngleDifference(previous->GetAngle(), next.GetAngle());
        if (turn > r)
            r = turn;
        if (distances)
        {
            const double d = (next.GetPartPosition() - previous->GetPartPosition()).Length();
            if (d > q)
                q = d;
        }
        previous = &next;
    };
    for (const qvPosted4axMove& move : list)
        step(move);
    // The last piece, from the final inserted move to the second one, counts as well; without it a
    // large turn left at the end would go unnoticed.
    step(second);
    const double direct = mathdef::AngleDifference(first.GetAngle(), second.GetAngle());
    // The chain gains only if its largest turn is smaller than the direct one by more than the
    // tolerance: 90 against 30 is a gain, 90 against 90 is not.
    const bool angleGain = !(direct < r || std::fabs(direct - r) <= kStepGainTolerance);
    if (!distances)
        return angleGain;
    const double e = (second.GetPartPosition() - first.GetPartPosition()).Length();
    // A chain without any gain in angle is still kept when its longest part step differs from the
    // direct distance, as with 2.5 against 10.
    return angleGain || std::fabs(e - q) > kStepGainTolerance;
}

// Blends only the part position and the rotary angle; orientation and machine position are then
// derived from that angle, so the four values agree with each other. Extra data of the pair is not
// carried over.
qvPosted4axMove qv4axMovePoster::InterpolateLinear(const qvPosted4axMove& first,
                                                   const qvPosted4axMove& second, double t) const
{
    const Point part = Lerp(first.GetPartPosition(), second.GetPartPosition(), t);
    const double angle = BlendAngles(first.GetAngle(), second.GetAngle(), t, 1.0 - t);
    // The angle is held in degrees. The orientation needs it in radians, while the machine
    // position below takes it unconverted.
    const Point orientation = Compute4axToolOrientation(*this, angle * kDegToRad);
    const Point machine = Compute4axMachinePosition(*this, m_partOrigin, m_toolLength, part, angle);
    if (first.HasNoInput())
        return qvPosted4axMove(machine, part, orientation, angle, second.GetFeedRate(),
                               second.IsRapid(), second.GetType());
    return qvPosted4axMove(machine, part, orientation, angle, second.GetFeedRate(),
                           second.IsRapid(), second.GetType(), Point(), Point(0.0, 0.0, 1.0), 0,
                           false, first.GetInputMoveIndex(), true);
}

// The caller supplies g and e, the angles between the tool orientations and between the extra
// vectors of the pair. Only directions are turned along an arc; positions and extra points are
// blended on a straight line.
qvPosted4axMove qv4axMovePoster::PostIntermediateMove(const qvPosted4axMove& first,
                                                      const qvPosted4axMove& second, double snap,
                                                      double g, double e, double t) const
{
    const Point position = Lerp(first.GetPartPosition(), second.GetPartPosition(), t);
    Point orientation = first.GetToolOrientation();
    if (g != 0.0)
    {
        // A point on the chord between two unit vectors is shorter than 1, about 0.707 halfway
        // between perpendicular ones, so the blend is normalised again. The chord weight c
        // replaces t because equal steps along the chord are not equal turns.
        const double c = ChordFraction(t, g);
        orientation = Normalized(Lerp(first.GetToolOrientation(), second.GetToolOrientation(), c));
    }
    cadcam::qv5axMove move(position, orientation, Point(), Point(0.0, 0.0, 1.0), 0, false,
                           second.GetFeedRate(), second.IsRapid(), 0, 0.0);
    if (first.HasNoInput())
        return PostGrabbed(move, second.GetType(), 0, true, snap, true);
    // If only one of the two carries extra data there is nothing to blend with, and the move goes
    // on with its data marked absent.
    if (CarriesExtraData(first) && CarriesExtraData(second))
    {
        move.SetAuxVector1(Lerp(first.GetExtraPoint(), second.GetExtraPoint(), t));
        // Equal extra vectors stay as they are.
        Point vector = first.GetExtraVector();
        if (e != 0.0)
        {
            const double c = ChordFraction(t, e);
            vector = Normalized(Lerp(first.GetExtraVector(), second.GetExtraVector(), c));
        }
        move.SetAuxVector2(vector);
        // The integer is kept or dropped, not blended: 7 and 7 give 7, while 7 and 8 give 0.
        move.SetAuxInteger(first.GetExtraValue() == second.GetExtraValue() ? first.GetExtraValue()
                                                                           : 0);
        move.SetAuxVectorsPresent(true);
    }
    return PostGrabbed(move, second.GetType(), first.GetInputMoveIndex(), true, snap, false);
}

// Turns the wanted angle into the fraction t of the turn from first to second and posts the blend
// there. Only angles strictly between the two are accepted; either end itself gives t = 0 or 1 and
// post error 5021.
qvPosted4axMove qv4axMovePoster::PostMoveAtAngle(const qvPosted4axMove& first,
                                                 const qvPosted4axMove& second, double angle,
                                                 double snapAngle) const
{
    const double a1 = first.GetAngle(), a2 = second.GetAngle();
    const bool between = (a1 <= angle && angle <= a2) || (a2 <= angle && angle <= a1);
    if (!between)
    {
        // Whole turns away from the pair: brought to the first angle's side of
        // the turn towards the second, also when the pair crosses a multiple of 360.
        double ahead = a2 >= a1 ? angle - a1 : a1 - angle;
        // From 350 to 370 with a wanted angle of 5, ahead is -345, wrapped to 15, so the angle
        // becomes 365 and t is 0.75. From 10 down to -10 with 355, ahead is again 15 and the angle
        // becomes -5.
        WrapAngle360(ahead);
        angle = a2 >= a1 ? a1 + ahead : a1 - ahead;
    }
    // Equal end angles divide by zero; the infinity or NaN this gives is caught by the range check
    // below.
    const double t = std::fabs((angle - a1) / (a2 - a1));
    const double g =
        OrientationAngle(first.GetToolOrientation(), second.GetToolOrientation(), true);
    const double e = first.HasNoInput() ? 0.0 : ExtraVectorAngle(first, second);
    // Written so that NaN fails as well.
    if (!(t > 0.0 && t < 1.0))
        throw qvPostException(5021);
    if (m_parameters.GetInterpolationCount() != 0)
        return InterpolateLinear(first, second, t);
    return PostIntermediateMove(first, second, snapAngle, g, e, t);
}

} // namespace post
