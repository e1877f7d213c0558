/*
 * Turns the moves of a tool path into posted moves, each with a machine position and one rotary
 * angle. A run goes through Post: PostMain aligns, collects, checks and posts the moves and then
 * reworks their angles, after which limits, dynamics, the control's angle mode and the optional
 * duplicate filter work on the same m_postedList. The engine is built from the definition,
 * settings, part origin and tool length, so a change of definition has to be followed by a new
 * engine. PostMove and PostMoveWithinMachLimits treat a single move and leave the list alone.
 */
#include "post/kernel/qvPosted4axTPCreator.h"

#include "foundation/misc/qvException.h"
#include "foundation/post/qvAngleHelpers.h"
#include "post/kernel/qvPostingSteps.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostAngles.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostLimitChecks.h"
#include "post/library/qvPostedListLimits.h"
#include "post/library/qvRetractMoves.h"
#include "post/library/qvRetractToLimits.h"
#include "post/library/qvToolpathAlignment.h"

#include <cmath>
#include <iterator>

namespace
{

using Point = cadcam::qvTPoint3d<double>;

// The engine's own tolerance for the pole angle.
constexpr double kUseParameterSnap = 1e308;
// Arc centres are posted with a snap angle of one degree.
constexpr double kArcCentreSnap = 1.0;
// Angles within this of each other are one for the duplicate filter.
constexpr double kDuplicateAngleTolerance = 1e-12;
// The last table-rotation step.
constexpr int kLastTableRotationStep = 3;
// The interpolation type that turns on both the spindle test in CheckToolPath and the restart loop
// in BuildPostedMoves, so the two must compare with the same value.
constexpr int32_t kTableRotationInterpolation = 4;

} // namespace

// The cast and the null test happen in the argument of the delegated constructor, so an unsuitable
// definition throws before a member is built.
qvPosted4axTPCreator::qvPosted4axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const cadcam::qvTPoint3d<double>& partOrigin,
                                           double toolLength, const post::qvMachDynamics& dynamics)
    : qvPosted4axTPCreator(PointedMachDef(post::qvMachDefUtils::SafeCast4axMachDef(definition)),
                           controlDef, parameters, partOrigin, toolLength, dynamics)
{
}

// m_engine is built from the normalised m_definition, not from the argument, so m_definition has
// to stay declared before m_engine in the class. Table rotation counts as not allowed until
// CheckToolPath has looked at a tool path.
qvPosted4axTPCreator::qvPosted4axTPCreator(const post::qv4axMachDef& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const cadcam::qvTPoint3d<double>& partOrigin,
                                           double toolLength, const post::qvMachDynamics& dynamics)
    : qvPostedTPCreator(controlDef, parameters, partOrigin, toolLength, dynamics),
      m_definition(NormalisedMachDef(definition)),
      m_engine(m_definition, parameters, partOrigin, toolLength), m_pools(true),
      m_tableRotationAllowed(false)
{
}

// The definition is taken over as it is, because the other constructors, the assignment and
// SetMachDef have normalised it already.
qvPosted4axTPCreator::qvPosted4axTPCreator(const qvPosted4axTPCreator& other)
    : qvPostedTPCreator(other), m_definition(other.m_definition), m_engine(other.m_engine),
      m_pools(true), m_tableRotationAllowed(other.m_tableRotationAllowed)
{
}

// The posted list and the pools are not assigned: moves posted earlier stay in this creator's list
// under the new settings.
qvPosted4axTPCreator& qvPosted4axTPCreator::operator=(const qvPosted4axTPCreator& other)
{
    if (this == &other)
        return *this;
    qvPostedTPCreator::operator=(other);
    m_definition = NormalisedMachDef(other.m_definition);
    m_tableRotationAllowed = other.m_tableRotationAllowed;
    // Must come after the base and the definition are assigned, since MakeEngine reads both.
    // Unlike the copy constructor, this drops the table-rotation state of the other engine.
    m_engine = MakeEngine();
    return *this;
}

qvPosted4axTPCreator::~qvPosted4axTPCreator()
{
    // Members are destroyed in reverse order of declaration, so m_pools would go before
    // m_postedList. Releasing the list here lets go of it while its pool still exists.
    ReleasePostedList(m_postedList, m_pools);
}

bool qvPosted4axTPCreator::operator==(const qvPosted4axTPCreator& other) const
{
    if (this == &other)
        return true;
    // The lists are compared as pointers, not move by move: a fresh copy has no list and so
    // differs from a source that has one. The engine and m_tableRotationAllowed do not count.
    return qvPostedTPCreator::operator==(other) && m_definition == other.m_definition &&
           m_postedList == other.m_postedList;
}

post::qv4axMovePoster qvPosted4axTPCreator::MakeEngine() const
{
    return post::qv4axMovePoster(m_definition, GetPar(), GetPartOrigin(),
                                 GetToolLengthCompensationValue());
}

void qvPosted4axTPCreator::SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    SetMachDef(PointedMachDef(post::qvMachDefUtils::SafeCast4axMachDef(definition)));
}

void qvPosted4axTPCreator::SetMachDef(const post::qv4axMachDef& definition)
{
    // The definition is set first because MakeEngine reads it. Moves already in the list stay as
    // they were posted for the former machine.
    m_definition = NormalisedMachDef(definition);
    m_engine = MakeEngine();
}

misc::qvAutoPointer<post::qvMachDef> qvPosted4axTPCreator::GetMachDefPtr() const
{
    misc::qvAutoPointer<post::qvMachDef> copy;
    m_definition.Clone(copy);
    return copy;
}

void qvPosted4axTPCreator::PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append)
{
    // The flag is stored in the creator, so a later direct call of Post appends or not by the
    // value set here.
    SetAppendFlag(append);
    Post(toolPath, compact);
}

void qvPosted4axTPCreator::CreatePostedList()
{
    m_postedList = NewPooledPostedList<post::qvPosted4axMove>(m_pools);
}

void qvPosted4axTPCreator::ClearPostedList()
{
    // Empties the list in place and keeps the object, so other holders see it empty and the next
    // Post fills the same one.
    if (!m_postedList.IsNull())
        m_postedList->Clear();
}

void qvPosted4axTPCreator::SetPostedList(const PostedListPointer& list)
{
    // Built before the old list goes, so a creator given its own list keeps
    // the moves.
    PostedListPointer old = m_postedList;
    CreatePostedList();
    if (!list.IsNull())
        for (const post::qvPosted4axMove& move : *list)
            m_postedList->Append(move);
    if (!old.IsNull())
        old->Clear();
}

void qvPosted4axTPCreator::FilterDuplicateMoves()
{
    FilterDuplicatePostedMoves(
        m_postedList,
        [](const post::qvPosted4axMove& kept, const post::qvPosted4axMove& move)
        {
            // Angles are compared as plain numbers, not modulo a full turn: 0 and 360 at the same
            // position are two moves and both stay.
            return IsSameMachinePosition(kept, move) &&
                   std::fabs(kept.GetAngle() - move.GetAngle()) <= kDuplicateAngleTolerance;
        });
}

const qvPosted4axTPCreator::PostedListPointer&
qvPosted4axTPCreator::Post(const cadcam::qvToolPath& toolPath, bool compact)
{
    if (m_postedList.IsNull())
        CreatePostedList();
    // Leaves before units and limits are looked at and before a writer exists, so moves of earlier
    // runs remain in the list.
    if (IsFirstPassEmpty(toolPath))
        return m_postedList;
    CheckUnits(m_definition, toolPath);
    PostMain(toolPath, compact);

    // Built after PostMain, so the checks cover the whole list: inserted retracts and, when
    // appending, the moves of earlier runs too.
    post::qvPostedListLimits limits(m_postedList, m_definition, GetPar(), GetPartOrigin(),
                                    GetToolLengthCompensationValue());
    post::qvPostLimitType record;
    bool exceeded = false;
    switch (GetPar().GetMachineLimits())
    {
    case post::qvLTXParam::NO_LIMITS:
        break;
    case post::qvLTXParam::TRANSLATION_LIMITS:
        exceeded = limits.CheckListTranslational(record);
        break;
    case post::qvLTXParam::ROTARY_LIMITS:
        exceeded = limits.CheckListRotary(record);
        break;
    case post::qvLTXParam::ALL_LIMITS:
        exceeded = limits.CheckListAll(record, compact);
        break;
    default:
        throw post::qvPostException(5046);
    }
    if (exceeded)
        ExceedingLimit(record, m_definition);

    // Comes before the control's angle mode, so the dynamics see wound angles. From 350 to 370 is
    // 20 degrees here; a mode that brings 370 back to 10 would leave 340 between the two.
    ApplyMachDynamics(m_postedList, GetMachDynamics(), m_definition,
                      GetToolLengthCompensationValue());
    ApplyControlLimitations();
    // Filtering comes last, so moves that became equal only through the control's angle mode are
    // found as well.
    if (GetPar().GetRunSwitch())
        FilterDuplicateMoves();
    return m_postedList;
}

void qvPosted4axTPCreator::PostMain(const cadcam::qvToolPath& toolPath, bool compact)
{
    AlignToolpath(toolPath);
    qvRunMoves moves(toolPath.GetMoveCount());
    qvArcListPointer arcs;
    TransfMatrixPointer transf = GetWorkpieceTransf(m_definition.GetWorkpieceTransform());
    BuildMoves(toolPath, moves, transf, arcs);
    // Sets m_tableRotationAllowed, which ActivateTableRotation hands to the engine, so the two
    // must stay in this order and ahead of the posting.
    CheckToolPath(moves);
    ActivateTableRotation();
    BuildPostedMoves(moves, compact, arcs);
    // Fitting treats each angle alone and may break the sequence, so winding follows it. The jumps
    // are judged last, on the angles that result from both.
    FixAnglesIfIsPossible();
    CalcWindedAngles();
    HandleLargeAngleJumps();
}

void qvPosted4axTPCreator::AlignToolpath(const cadcam::qvToolPath& toolPath)
{
    // With no matrix set here the moves are posted as they lie. A matrix that is set also serves
    // later calls of PostMove, which aligns its single move with it.
    if (!GetPar().GetAlignToolPath() || post::IsToolpathAlignedToRotaryAxis(toolPath, m_definition))
        return;
    SetAlignMatrix(post::Create4axAlignMatrix(toolPath, m_definition));
}

// One rotary axis cannot change the angle between tool and axis, so each orientation must have the
// same dot product with the axis as the spindle has. With spindle (0,0,1) and axis (1,0,0) that is
// 0: the orientation (0,0.6,0.8) gives 0 and passes, while (0.6,0,0.8) gives 0.6 and throws 5030
// unless the tolerance is that wide.
void qvPosted4axTPCreator::CheckToolPath(const qvRunMoves& moves)
{
    const Point& spindle = m_definition.GetSpindleDirection();
    const Point& axis = m_definition.GetRotaryAxisDirection();
    const double a = spindle.Dot(axis);
    // The dot product of two unit vectors is 1 or -1 when they are parallel or opposed: the rotary
    // axis then lies along the spindle.
    m_tableRotationAllowed = std::fabs(a) == 1.0;
    const bool tableRotation = GetPar().GetInterpolationType() == kTableRotationInterpolation;
    const double tolerance = GetPar().GetToolPathTolerance();
    for (uint64_t i = 0; i < moves.GetSize(); ++i)
    {
        // Normalised in a local copy, so the length of the given vector does not matter: (0,0,2)
        // is tested as (0,0,1).
        Point o = moves.GetOrientation(i);
        post::NormalizeMachDefDirection(o);
        // Table rotation turns the part about the spindle: only for a tool
        // path that keeps the tool along it.
        if (tableRotation && m_tableRotationAllowed && spindle.Dot(o) != 1.0)
            m_tableRotationAllowed = false;
        // The tolerance bounds a difference of two cosines, not an angle.
        if (std::fabs(o.Dot(axis) - a) > tolerance)
            throw post::qvPostException(5030);
    }
}

void qvPosted4axTPCreator::ActivateTableRotation()
{
    post::qvTableRotation& rotation = m_engine.GetTableRotation();
    // This can only take rotation away: where the engine does not hold it as usable, a favourable
    // tool path does not switch it on.
    if (rotation.IsUsable())
        rotation.SetUsable(m_tableRotationAllowed);
}

bool qvPosted4axTPCreator::CheckForTableRotation(const post::qvPosted4axMove& move)
{
    const post::qvLTXParam::MachineLimits mode = GetPar().GetMachineLimits();
    // Without translational limits in the mode there is nothing to turn away from, so the move is
    // accepted.
    if (mode != post::qvLTXParam::TRANSLATION_LIMITS && mode != post::qvLTXParam::ALL_LIMITS)
        return true;
    post::qvPostLimitType record;
    if (!post::CheckTranslationalLimits(move, m_definition, record, kTranslationalLimitTolerance))
        return true;
    post::qvTableRotation& rotation = m_engine.GetTableRotation();
    // Starting from mode 0, failing moves lead to steps 1, 2 and 3; a failure at step 3 is
    // reported as an exceeded limit instead of a further turn.
    if (rotation.GetMode() >= kLastTableRotationStep)
        ExceedingLimit(record, m_definition);
    // The step only goes up, which bounds the number of restarts in BuildPostedMoves.
    rotation.SetMode(rotation.GetMode() + 1);
    return false;
}

// Posts the moves in order. Each one passes the table check first, then the interpolated moves
// between it and its predecessor are written, then it gets its arc record and is added itself. A
// failed table check discards the run and begins again at move 0.
void qvPosted4axTPCreator::BuildPostedMoves(const qvRunMoves& moves, bool compact,
                                            const qvArcListPointer& arcs)
{
    qvPostedRunWriter<post::qvPosted4axMove> writer(m_postedList, GetAppendFlag());
    qvArcCursor cursor(arcs);
    const bool tableRotation = GetPar().GetInterpolationType() == kTableRotationInterpolation;
    // The last move of this run as it stands in the list: list nodes stay
    // where they are, and no copy per move is needed.
    const post::qvPosted4axMove* previous = nullptr;
    const uint64_t count = moves.GetSize();
    uint64_t i = 0;
    while (i < count)
    {
        post::qvPosted4axMove m =
            m_engine.PostMove(moves.GetMove(i), moves.GetType(i), static_cast<int>(i), false,
                              kUseParameterSnap, compact);
        if (tableRotation && !CheckForTableRotation(m))
        {
            // Posted again from the start with the table turned one step on:
            // this run's moves go, and so does the arc state.
            writer.EraseRun();
            cursor.Restart();
            previous = nullptr;
            i = 0;
            continue;
        }
        // From the second move on, previous points to the move added in the pass before. A restart
        // resets previous and i together, so a null pointer is not dereferenced here.
        if (i > 0)
            Interpolate(writer, *previous, m, cursor.BeforeInterpolation(i));
        // The centre is posted with the orientation, feed rate and type of the arc's first move,
        // so this waits until that move is posted.
        if (cursor.StartsArc(i))
            SetArcCenterAbsolutePosition(cursor.GetArc(), m);
        const misc::qvAutoPointer<post::qvPostedArcMove>& arc = cursor.ForMove(i);
        if (!arc.IsNull())
            m.SetArcMove(arc);
        previous = &writer.Add(m);
        ++i;
    }
}

void qvPosted4axTPCreator::Interpolate(qvPostedRunWriter<post::qvPosted4axMove>& writer,
                                       const post::qvPosted4axMove& previous,
                                       const post::qvPosted4axMove& current,
                                       const misc::qvAutoPointer<post::qvPostedArcMove>& arc) const
{
    AddInterpolatedMoves(writer, m_engine.Interpolate(previous, current), arc);
}

void qvPosted4axTPCreator::SetArcCenterAbsolutePosition(
    const misc::qvAutoPointer<post::qvPostedArcMove>& arc, const post::qvPosted4axMove& move) const
{
    if (arc.IsNull())
        misc::ThrowNullPointerAccess();
    // The record is in the frame of the built moves already.
    const misc::qvAutoPointer<cadcam::qvCNCMove> centreMove(new cadcam::qv3axMove(
        arc->m_centre, move.GetToolOrientation(), move.GetFeedRate(), move.IsRapid(), 0, 0.0));
    // The engine is called directly because the creator's own PostMove would apply the align
    // matrix again. Only the position is kept; the angle found for the centre is dropped.
    arc->m_machineCentre =
        m_engine.PostMove(centreMove, move.GetType(), 0, false, kArcCentreSnap, false)
            .GetMachinePosition();
}

// Walks the whole list, earlier runs included, and does so in every limit mode. The tolerance of
// 0.0 means the pole angle tolerance, which PostMoveWithinMachLimits allows, gives no leeway here.
void qvPosted4axTPCreator::FixAnglesIfIsPossible()
{
    if (m_postedList.IsNull())
        misc::ThrowNullPointerAccess();
    const double minimum = m_definition.GetMinAngle();
    const double maximum = m_definition.GetMaxAngle();
    for (post::qvPosted4axMove& move : *m_postedList)
        if (IsOutsideLimits(move.GetAngle(), minimum, maximum, 0.0))
            move.SetAngle(post::FitAngleToLimits(move.GetAngle(), minimum, maximum));
}

void qvPosted4axTPCreator::CalcWindedAngles()
{
    // The 1 is the number of angles per move, so both functions ignore the axis index. The
    // correction is a count of full turns: 1 on an angle of 10 stands for 370.
    WindPostedAngles(
        m_postedList, 1, [](const post::qvPosted4axMove& move, int) { return move.GetAngle(); },
        [](post::qvPosted4axMove& move, int, int turns) { move.AddFirstAngleTurns(turns); });
}

void qvPosted4axTPCreator::HandleLargeAngleJumps()
{
    const post::qvLTXParam& parameters = GetPar();
    const Point& origin = GetPartOrigin();
    const double length = GetToolLengthCompensationValue();
    const bool toLimits = parameters.GetRetractToMachineLimits();
    const double distance = parameters.GetRetractDistance();
    // The functions capture local variables by reference, so they are valid only during this call
    // and must not be stored.
    InsertLargeJumpRetracts(
        m_postedList, parameters.GetLargeAngleJumpLimit(),
        [](const post::qvPosted4axMove& previous, const post::qvPosted4axMove& move)
        { return mathdef::AngleDifference(previous.GetAngle(), move.GetAngle()); },
        [&](const post::qvPosted4axMove& move)
        {
            // The settings choose between a retract to the machine limits and one by a fixed
            // distance; the distance has no effect in the first case.
            return toLimits ? post::RetractToMachineLimits4ax(m_engine, move, origin, length, false,
                                                              2, 0.0)
                            : post::Create4axRetractMove(m_engine, origin, length, move, distance);
        });
}

void qvPosted4axTPCreator::ApplyControlLimitations()
{
    const post::qv5axControlDef& control = GetControlDef();
    if (control.GetFirstAngleLimit() == post::qv5axControlDef::NO_LIMIT &&
        control.GetSecondAngleLimit() == post::qv5axControlDef::NO_LIMIT)
        return;
    if (m_postedList.IsNull())
        misc::ThrowNullPointerAccess();
    const post::qv5axControlDef::angleLimit mode = control.GetFirstAngleLimit();
    // A limit on the second angle alone gets past the test above but has nothing to act on with a
    // single rotary axis.
    if (mode == post::qv5axControlDef::NO_LIMIT)
        return;
    // Each angle is rewritten without regard to its neighbours, so turns added by winding can be
    // lost here, depending on the mode.
    for (post::qvPosted4axMove& move : *m_postedList)
        move.SetAngle(ApplyAngleLimitToRotAxis(move.GetAngle(), mode));
}

post::qvPosted4axMove
qvPosted4axTPCreator::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                               post::qvPostedMove::Types type) const
{
    if (move.IsNull())
        misc::ThrowNullPointerAccess();
    // Uses the align matrix left in the creator, so the result for the same move can differ before
    // and after a run that aligned its tool path.
    if (!IsAlignMatrixValide())
        return m_engine.PostMove(move, type, 0, true, kUseParameterSnap, false);
    return m_engine.PostMove(AlignedMoveCopy(move, *GetAlignMatrix()), type, 0, true,
                             kUseParameterSnap, false);
}

// Does for one move what a run does for the list, in another order: the control's angle mode is
// applied before the limit checks, whereas Post applies it after them. The rotary limits therefore
// judge the rewritten angle here.
std::pair<qvPosted4axTPCreator::PostedMovePointer, qvPosted4axTPCreator::PostedMovePointer>
qvPosted4axTPCreator::PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                               post::qvPostedMove::Types type) const
{
    post::qvPosted4axMove m = PostMove(move, type);
    const post::qvLTXParam& parameters = GetPar();
    const post::qvLTXParam::MachineLimits mode = parameters.GetMachineLimits();
    const double tolerance = parameters.GetPoleAngleTolerance();
    const double minimum = m_definition.GetMinAngle();
    const double maximum = m_definition.GetMaxAngle();
    const bool rotary =
        mode == post::qvLTXParam::ROTARY_LIMITS || mode == post::qvLTXParam::ALL_LIMITS;
    // An angle beyond a limit by less than the tolerance stays as posted: with a tolerance of 0.1,
    // one that is 0.05 over is not refitted.
    if (rotary && IsOutsideLimits(m.GetAngle(), minimum, maximum, tolerance))
        m.SetAngle(post::FitAngleToLimits(m.GetAngle(), minimum, maximum));
    const post::qv5axControlDef::angleLimit control = GetControlDef().GetFirstAngleLimit();
    if (control != post::qv5axControlDef::NO_LIMIT)
        m.SetAngle(ApplyAngleLimitToRotAxis(m.GetAngle(), control));

    post::qvPostLimitType record;
    bool exceeded = false;
    switch (mode)
    {
    case post::qvLTXParam::NO_LIMITS:
        break;
    case post::qvLTXParam::TRANSLATION_LIMITS:
        exceeded =
            post::CheckTranslationalLimits(m, m_definition, record, kTranslationalLimitTolerance);
        break;
    case post::qvLTXParam::ROTARY_LIMITS:
        exceeded = post::Check4axRotaryLimits(m, m_definition, tolerance, record);
        break;
    case post::qvLTXParam::ALL_LIMITS:
        exceeded =
            post::CheckTranslationalLimits(m, m_definition, record, kTranslationalLimitTolerance);
        // The rotary check stands left of the || so that it runs even when the translational one
        // has failed; both write to the same record before it is reported.
        exceeded = post::Check4axRotaryLimits(m, m_definition, tolerance, record) || exceeded;
        break;
    default:
        throw post::qvPostException(5046);
    }
    if (exceeded)
        ExceedingLimit(record, m_definition);
    return std::make_pair(PostedMovePointer(new post::qvPosted4axMove(m)), PostedMovePointer());
}
