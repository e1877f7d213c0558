/*
 * Turns a tool path into a list of 5-axis machine moves. Post sets up a RunState, reachable
 * through m_run until it returns, and PostMain either hands the path to a 3- or 4-axis creator or
 * solves it move by move, choosing between the primary and the mirror solution. When a choice
 * leads into a large angle jump, the build loop erases moves back to a remembered point and goes
 * on from there with the other solution. Blending, winding and retracts follow, then limit checks,
 * dynamics, angle wrapping and the duplicate filter. Methods that read m_run directly need a
 * running Post.
 */
#include "post/kernel/qvPosted5axTPCreator.h"

#include "foundation/misc/qvException.h"
#include "foundation/post/qvAngleHelpers.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPostingSteps.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qv5axBlending.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostAngles.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostLimitChecks.h"
#include "post/library/qvPostedListLimits.h"
#include "post/library/qvRetractMoves.h"
#include "post/library/qvRetractToLimits.h"

#include <cmath>
#include <iterator>

namespace
{

using Point = cadcam::qvTPoint3d<double>;
using Move = post::qvPosted5axMove;

// The engine's own tolerance for the pole angle.
constexpr double kUseParameterSnap = 1e308;
// Angles within this of each other are one for the duplicate filter.
constexpr double kDuplicateAngleTolerance = 1e-12;
// Orientations this close in every component are one for the fallbacks.
constexpr double kSameOrientationTolerance = 1e-12;
constexpr int32_t kPoleHandlerInterpolation = 1;
// Besides being required for the 4-axis route, this mode lets the build start over with the table
// at another placement step.
constexpr int32_t kTableRotationInterpolation = 4;
// Restarts after a translational violation under table placement.
constexpr int32_t kLastRestart = 3;
// Thrown when the limit mode is none of those the switch at hand handles.
constexpr uint32_t kUnknownMachineLimits = 5046;
// Thrown when the engine returns fewer validity pairs than inserted moves.
constexpr uint32_t kNoNewLink = 5090;

// Compares component by component, so both vectors should have the same length, and opposite
// directions count as different.
bool SameOrientation(const Point& a, const Point& b)
{
    return std::fabs(a.x - b.x) <= kSameOrientationTolerance &&
           std::fabs(a.y - b.y) <= kSameOrientationTolerance &&
           std::fabs(a.z - b.z) <= kSameOrientationTolerance;
}

// Exact comparison without tolerance: a point that differs by one rounding step counts as another
// point.
bool SamePoint(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Values 1 and 2 mark a move whose first or second angle may be replaced by the selection value,
// as the 3-axis fallback does.
bool IsDetermined(const Move& move)
{
    return move.GetSingularity() == 0;
}

// Whether the move is the pair's primary solution, as chosen.
bool IsPrimary(const Move& move, const post::qvPosted5axPair& pair)
{
    // The chosen move carries no mark of its origin, so it is recognised by its values. If both
    // solutions coincide, the answer is primary.
    return move.GetAngle(0) == pair.first.GetAngle(0) &&
           move.GetAngle(1) == pair.first.GetAngle(1) &&
           SamePoint(move.GetMachinePosition(), pair.first.GetMachinePosition());
}

double WrapAngle(double angle, post::qv5axControlDef::angleLimit mode)
{
    return mode == post::qv5axControlDef::NO_LIMIT ? angle
                                                   : post::ApplyAngleLimitToRotAxis(angle, mode);
}

// A 5-axis move of a 3- or 4-axis fallback: the values of the posted move at
// the fixed angles, with its extended record when it has one.
Move FallbackMove(const post::qvPostedMove& m, double first, double second)
{
    // The extra and input data are read only in the second case, where the posted move has them;
    // the singularity is set to 0 because the angles are fixed from outside.
    Move move = m.HasNoInput()
                    ? Move(m.GetMachinePosition(), m.GetPartPosition(), m.GetToolOrientation(),
                           first, second, 0, m.GetFeedRate(), m.IsRapid(), m.GetType())
                    : Move(m.GetMachinePosition(), m.GetPartPosition(), m.GetToolOrientation(),
                           first, second, 0, m.GetFeedRate(), m.IsRapid(), m.GetType(),
                           m.GetExtraPoint(), m.GetExtraVector(), m.GetExtraValue(),
                           m.HasExtraData(), m.GetInputMoveIndex(), m.IsInputInserted());
    if (m.HasArcMove())
        move.SetArcMove(m.GetArcMove());
    return move;
}

} // namespace

// What one Post works on: the parameters and the engine of the run (the
// retry and backtracking change them, not the creator's), where its moves go
// and how often the table placement started over.
struct qvPosted5axTPCreator::RunState
{
    // Parameters and engine are held as members of the run, so changes made during a retry end
    // with it.
    RunState(const post::qvLTXParam& p, const post::qv5axPostSolver& e,
             const PostedListPointer& list, bool append)
        : parameters(p), engine(e), writer(list, append)
    {
    }

    post::qvLTXParam parameters;
    post::qv5axPostSolver engine;
    qvPostedRunWriter<Move> writer;
    // Also the placement step given to the engine, from 0 up to kLastRestart.
    int32_t restarts = 0;
};

// The two remembered points to go back to, one per branch.
struct qvPosted5axTPCreator::qv5axSolutions
{
    // The list node and the input index are kept side by side because interpolated moves sit in
    // the list as well, so one can't be worked out from the other.
    struct Point
    {
        bool set = false;
        PostedList::iterator position;
        int64_t index = 0;
        post::qvPostedMove::Types type = post::qvPostedMove::CONTOUR;
    };
    Point first;
    Point second;
    // One flag serves both points and belongs to the one remembered last.
    bool primaryChosen = false;

    // Leaves primaryChosen and the stored positions as they are; a position must not be used once
    // its flag is false.
    void Clear()
    {
        first.set = false;
        second.set = false;
    }
    bool BothSet() const { return first.set && second.set; }
};

qvPosted5axTPCreator::qvPosted5axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const cadcam::qvTPoint3d<double>& partOrigin,
                                           double toolLength, const post::qvMachDynamics& dynamics)
    : qvPosted5axTPCreator(PointedMachDef(post::qvMachDefUtils::SafeCast5axMachDef(definition)),
                           controlDef, parameters, partOrigin, toolLength, dynamics)
{
}

// The engine is built from m_definition, not from the argument, so it works on the normalised
// definition. That needs m_definition to be declared before m_engine, since members are
// initialised in declaration order.
qvPosted5axTPCreator::qvPosted5axTPCreator(const post::qv5axMachDef& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const cadcam::qvTPoint3d<double>& partOrigin,
                                           double toolLength, const post::qvMachDynamics& dynamics)
    : qvPostedTPCreator(controlDef, parameters, partOrigin, toolLength, dynamics),
      m_definition(NormalisedMachDef(definition)),
      m_engine(m_definition, parameters, partOrigin, toolLength), m_pools(true),
      m_4axCapable(false), m_run(nullptr)
{
    CheckTableRotation();
}

// A run belongs to the object that started it, so the copy begins with a null m_run, and it gets
// pools of its own.
qvPosted5axTPCreator::qvPosted5axTPCreator(const qvPosted5axTPCreator& other)
    : qvPostedTPCreator(other), m_definition(other.m_definition), m_engine(other.m_engine),
      m_pools(true), m_4axCapable(other.m_4axCapable), m_run(nullptr)
{
}

qvPosted5axTPCreator& qvPosted5axTPCreator::operator=(const qvPosted5axTPCreator& other)
{
    if (this == &other)
        return *this;
    // The base goes first: MakeEngine reads the parameters, part origin and tool length from it.
    // The definition must be in place before the engine and the table flag are made, because both
    // depend on it.
    qvPostedTPCreator::operator=(other);
    m_definition = NormalisedMachDef(other.m_definition);
    m_engine = MakeEngine(GetPar());
    CheckTableRotation();
    return *this;
}

qvPosted5axTPCreator::~qvPosted5axTPCreator()
{
    // The list was made from m_pools, so it is released here in the destructor body, before the
    // members themselves are destroyed.
    ReleasePostedList(m_postedList, m_pools);
}

bool qvPosted5axTPCreator::operator==(const qvPosted5axTPCreator& other) const
{
    if (this == &other)
        return true;
    // The engine and the table flag are not compared, since both are built from the definition and
    // the settings.
    return qvPostedTPCreator::operator==(other) && m_definition == other.m_definition &&
           m_postedList == other.m_postedList;
}

// Takes the parameters as an argument so that a run can build an engine from its own changed copy;
// the definition, origin and tool length come from the creator.
post::qv5axPostSolver qvPosted5axTPCreator::MakeEngine(const post::qvLTXParam& parameters) const
{
    return post::qv5axPostSolver(m_definition, parameters, GetPartOrigin(),
                                 GetToolLengthCompensationValue());
}

void qvPosted5axTPCreator::SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    SetMachDef(PointedMachDef(post::qvMachDefUtils::SafeCast5axMachDef(definition)));
}

void qvPosted5axTPCreator::SetMachDef(const post::qv5axMachDef& definition)
{
    // The definition is stored first because the engine and the table flag are both worked out
    // from it.
    m_definition = NormalisedMachDef(definition);
    m_engine = MakeEngine(GetPar());
    CheckTableRotation();
}

misc::qvAutoPointer<post::qvMachDef> qvPosted5axTPCreator::GetMachDefPtr() const
{
    // The caller gets a clone, so changing it does not touch the definition used here.
    misc::qvAutoPointer<post::qvMachDef> copy;
    m_definition.Clone(copy);
    return copy;
}

void qvPosted5axTPCreator::CheckTableRotation()
{
    // Tells only that the machine and the mode allow the 4-axis route; whether the path does is
    // tested per run by CanRun4axPosting.
    m_4axCapable = GetPar().GetInterpolationType() == kTableRotationInterpolation &&
                   post::HasTableAxisAlongSpindle(m_definition);
}

void qvPosted5axTPCreator::PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append)
{
    // The flag is stored on the creator, so a later direct call of Post reads it too.
    SetAppendFlag(append);
    Post(toolPath, compact);
}

// Lets the solution choice work on the run's changed parameters during a Post and on the creator's
// own outside one.
const post::qvLTXParam& qvPosted5axTPCreator::RunPar() const
{
    return m_run != nullptr ? m_run->parameters : GetPar();
}

// With automatic set, limits and selection modes decide between the solutions; without it,
// preferMirror does. Unchanged values return early, which saves building the engine again on every
// replayed move.
void qvPosted5axTPCreator::SetRunChoice(bool automatic, bool preferMirror)
{
    post::qvLTXParam& parameters = m_run->parameters;
    if (parameters.GetFirstSolution() == automatic &&
        parameters.GetSecondSolution() == preferMirror)
        return;
    parameters.SetFirstSolution(automatic);
    parameters.SetSecondSolution(preferMirror);
    // The engine keeps a copy of its own: it is built again, at the same
    // placement step.
    m_run->engine = MakeEngine(parameters);
    m_run->engine.SetPlacementMode(m_run->restarts);
}

qvPosted5axTPCreator::PostedListPointer
qvPosted5axTPCreator::Post(const cadcam::qvToolPath& toolPath, bool compact)
{
    if (m_postedList.IsNull())
        NewPostedList();
    // When this holds, the list is returned as it stands, with no unit check and no run started.
    if (IsFirstPassEmpty(toolPath))
        return m_postedList;
    CheckUnits(m_definition, toolPath);

    RunState run(GetPar(), MakeEngine(GetPar()), m_postedList, GetAppendFlag());
    // Puts m_run back to null on every way out, exceptions included. Without it the pointer would
    // outlive the local RunState and RunPar would read a dead object.
    struct Scope
    {
        RunState*& slot;
        ~Scope() { slot = nullptr; }
    } scope{m_run};
    m_run = &run;

    bool fallback = false;
    PostMain(toolPath, compact, fallback);
    const post::qvLTXParam::MachineLimits mode = run.parameters.GetMachineLimits();
    if (mode != post::qvLTXParam::NO_LIMITS)
    {
        post::qvPostedListLimits checker(m_postedList, m_definition, run.parameters,
                                         GetPartOrigin(), GetToolLengthCompensationValue());
        const bool rotary =
            mode == post::qvLTXParam::ROTARY_LIMITS || mode == post::qvLTXParam::ALL_LIMITS;
        // Rotary violations are tackled in rising order of cost: first the posted list is rewound,
        // then the whole path is posted again from the other start solution, and that result is
        // rewound if needed. What still exceeds is left to CheckLimits.
        if (rotary && !fallback && checker.ListExceedsRotary())
        {
            checker.RewindList(compact);
            if (checker.ListExceedsRotary())
            {
                // Once more from the other first solution; only this run's
                // moves go.
                run.writer.EraseRun();
                // Mode 0 becomes 1 and any other value becomes 0. In SelectPostedMoveFirstTime
                // this swaps primary and mirror when the choice is automatic and the first
                // selection mode is 0.
                run.parameters.SetSecondSelectionMode(
                    run.parameters.GetSecondSelectionMode() == 0 ? 1 : 0);
                // The engine was built from the old parameters, so it has to be replaced before
                // the path is posted again.
                run.engine = MakeEngine(run.parameters);
                PostMain(toolPath, compact, fallback);
                if (checker.ListExceedsRotary())
                    checker.RewindList(compact);
            }
        }
        CheckLimits(checker, compact, fallback);
    }
    // Dynamics work on the angles before they are wrapped into the control's range.
    ApplyMachDynamics(m_postedList, GetMachDynamics(), m_definition,
                      GetToolLengthCompensationValue());
    // Fallback moves are skipped because their angles are settled earlier: the 3-axis route wraps
    // its fixed pair itself, and the 4-axis creator receives the angle mode in its control
    // definition.
    if (!fallback)
        ApplyControlLimitations();
    // Comes last so that moves are compared with their final angles.
    if (run.parameters.GetRunSwitch())
        FilterDuplicateMoves();
    return m_postedList;
}

// A fallback list is checked for translation only. The 3-axis route has tested its fixed angles
// already, and the 4-axis creator was given the same limit mode in its parameters.
void qvPosted5axTPCreator::CheckLimits(post::qvPostedListLimits& checker, bool compact,
                                       bool fallback) const
{
    const post::qvLTXParam::MachineLimits mode = m_run->parameters.GetMachineLimits();
    post::qvPostLimitType record;
    bool exceeded = false;
    switch (mode)
    {
    case post::qvLTXParam::TRANSLATION_LIMITS:
        exceeded = checker.CheckListTranslational(record);
        break;
    case post::qvLTXParam::ROTARY_LIMITS:
        exceeded = !fallback && checker.CheckListRotaryAll(record, compact);
        break;
    case post::qvLTXParam::ALL_LIMITS:
        exceeded = fallback ? checker.CheckListTranslational(record)
                            : checker.CheckListAll(record, compact);
        break;
    // NO_LIMITS would land here as well, so the caller must rule it out first, as Post does.
    default:
        throw post::qvPostException(kUnknownMachineLimits);
    }
    if (exceeded)
        ExceedingLimit(record, m_definition);
}

void qvPosted5axTPCreator::PostMain(const cadcam::qvToolPath& toolPath, bool compact,
                                    bool& fallback)
{
    qvRunMoves moves(toolPath.GetMoveCount());
    qvArcListPointer arcs;
    const TransfMatrixPointer transf = GetWorkpieceTransf(m_definition.GetWorkpieceTransform());
    BuildMoves(toolPath, moves, transf, arcs);
    // The fallback has already written its moves through the run's writer, so the steps below are
    // left out for it.
    if (RunSmallPost(toolPath, compact, moves, fallback))
        return;
    BuildPostedMoves(moves, compact, arcs);
    post::BlendPostedList(m_postedList, m_run->parameters, m_definition, GetPartOrigin(),
                          GetToolLengthCompensationValue());
    // Winding has to come before the jump handling, which measures the angle distance between
    // neighbouring moves and would otherwise measure it without the added turns.
    CalcWindedAngles();
    HandleLargeAngleJumps();
}

// Tries the cheaper routes in order. Interpolation 4 can use the 4-axis route but not the 3-axis
// one, interpolation 1 uses neither, and other values can use the 3-axis route.
bool qvPosted5axTPCreator::RunSmallPost(const cadcam::qvToolPath& toolPath, bool compact,
                                        const qvRunMoves& moves, bool& fallback)
{
    fallback = false;
    // Both fallbacks need this; without it the full 5-axis build runs.
    if (!m_definition.AreAxesIdentity())
        return false;
    if (m_4axCapable && CanRun4axPosting(moves))
    {
        fallback = true;
        Create4axPostedTP(toolPath, compact);
        return true;
    }
    const int32_t interpolation = m_run->parameters.GetInterpolationType();
    if (interpolation == kPoleHandlerInterpolation || interpolation == kTableRotationInterpolation)
        return false;
    Transformation3dPointer transformation;
    double first = 0.0, second = 0.0;
    fallback = IsToolpathFor3AxisMachine(moves, transformation, first, second);
    if (fallback)
        Create3axPostedTP(toolPath, transformation, first, second, compact);
    return fallback;
}

bool qvPosted5axTPCreator::IsToolpathFor3AxisMachine(const qvRunMoves& moves) const
{
    const uint64_t count = moves.GetSize();
    if (count < 2)
        return true;
    const Point first = moves.GetOrientation(0);
    // Each orientation is compared with the first rather than with its neighbour, so that many
    // tiny changes can't add up to a real tilt unnoticed.
    for (uint64_t i = 1; i < count; ++i)
        if (!SameOrientation(moves.GetOrientation(i), first))
            return false;
    return true;
}

// Solves the first move only, settles its two angles, and describes the machine at those angles as
// one fixed transformation for the 3-axis creator. The output arguments are filled only when the
// result is true.
bool qvPosted5axTPCreator::IsToolpathFor3AxisMachine(const qvRunMoves& moves,
                                                     Transformation3dPointer& transformation,
                                                     double& firstAngle, double& secondAngle)
{
    if (IsAlignMatrixValide() || !IsToolpathFor3AxisMachine(moves))
        return false;
    // The simple test above accepts an empty path, but there is no first move to solve for it.
    if (moves.GetSize() == 0)
        return false;
    const post::qvLTXParam& parameters = m_run->parameters;
    const bool nearZero = parameters.GetFirstSolution() && parameters.Get3axFallback();
    post::qvPosted5axPair pair = m_run->engine.PostCNCMove(
        moves.GetMove(0), moves.GetType(0), 0, false, kUseParameterSnap, false, 0.0, nearZero);

    Move& primary = pair.first;
    const int32_t selection = parameters.GetFirstSelectionMode();
    bool fixed = false;
    // The selection value is used only if the singularity is in the same axis as the selection
    // mode; otherwise the solver's angle stays.
    if (selection == 1 && primary.GetSingularity() == 1)
    {
        primary.SetAngle(parameters.GetSelectionValue(), 0);
        fixed = true;
    }
    else if (selection == 2 && primary.GetSingularity() == 2)
    {
        primary.SetAngle(parameters.GetSelectionValue(), 1);
        fixed = true;
    }
    const Point& origin = GetPartOrigin();
    const double length = GetToolLengthCompensationValue();
    // A replaced angle moves the machine position. It is computed again before the solution
    // choice, which may test that position against the translational limits.
    if (fixed)
        primary.SetMachinePosition(
            post::Compute5axMachinePosition(m_definition, origin, length, primary.GetPartPosition(),
                                            primary.GetAngle(0), primary.GetAngle(1)));
    primary.SetAngle(post::FitAngleToLimits(primary.GetAngle(0), m_definition.GetFirstMinAngle(),
                                            m_definition.GetFirstMaxAngle()),
                     0);
    primary.SetAngle(post::FitAngleToLimits(primary.GetAngle(1), m_definition.GetSecondMinAngle(),
                                            m_definition.GetSecondMaxAngle()),
                     1);

    post::qvValidSolutions valid{true, true};
    Move chosen = SelectPostedMoveFirstTime(pair, valid);
    const post::qv5axControlDef& control = GetControlDef();
    // The wrapped angles are the ones written to the moves, so the transformation below is built
    // from them as well.
    firstAngle = WrapAngle(chosen.GetAngle(0), control.GetFirstAngleLimit());
    secondAngle = WrapAngle(chosen.GetAngle(1), control.GetSecondAngleLimit());
    chosen.SetAngle(firstAngle, 0);
    chosen.SetAngle(secondAngle, 1);

    transformation = Transformation3dPointer(new post::qvTransformation3d());
    // With both angles fixed the mapping from part to machine is affine, so four points describe
    // it. The image of the origin is the translation, and the image of each unit vector minus that
    // is one matrix column. If the origin maps to (10, 0, 5) and the x unit vector to (10, 1, 5),
    // column 0 is (0, 1, 0).
    const Point t = post::Compute5axMachinePosition(m_definition, origin, length, Point(0, 0, 0),
                                                    firstAngle, secondAngle);
    transformation->m_translation = t;
    for (int j = 0; j < 3; ++j)
    {
        Point unit(0, 0, 0);
        unit[j] = 1.0;
        const Point column = post::Compute5axMachinePosition(m_definition, origin, length, unit,
                                                             firstAngle, secondAngle) -
                             t;
        for (int r = 0; r < 3; ++r)
            transformation->m_rotation[r][j] = column[r];
    }

    const post::qvLTXParam::MachineLimits mode = parameters.GetMachineLimits();
    // One check covers the whole path because every move shares these angles.
    if (mode == post::qvLTXParam::ROTARY_LIMITS || mode == post::qvLTXParam::ALL_LIMITS)
    {
        post::qvPostLimitType record;
        if (post::Check5axRotaryLimits(chosen, m_definition, parameters.GetPoleAngleTolerance(),
                                       record))
            ExceedingLimit(record, m_definition);
    }
    return true;
}

bool qvPosted5axTPCreator::CanRun4axPosting(const qvRunMoves& moves) const
{
    const uint64_t count = moves.GetSize();
    // An empty path counts as suitable here, so under table rotation it takes the 4-axis route.
    if (count == 0)
        return true;
    Point spindle = m_definition.GetSpindleDirection();
    // SameOrientation compares components, so the spindle direction has to be brought to unit
    // length first.
    post::NormalizeMachDefDirection(spindle);
    for (uint64_t i = 0; i < count; ++i)
        if (!SameOrientation(moves.GetOrientation(i), spindle))
            return false;
    return true;
}

void qvPosted5axTPCreator::Create3axPostedTP(const cadcam::qvToolPath& toolPath,
                                             const Transformation3dPointer& transformation,
                                             double firstAngle, double secondAngle, bool compact)
{
    // The transformation places the part already: an alignment onto the
    // spindle on top of it would move every point.
    post::qvLTXParam parameters = m_run->parameters;
    parameters.SetAlignToolPath(false);
    qvPosted3axTPCreator inner(GetMachDefPtr(), GetControlDef(), parameters, GetPartOrigin(),
                               GetToolLengthCompensationValue(), GetMachDynamics());
    inner.SetTransfor3d(transformation);
    const qvPosted3axTPCreator::PostedListPointer list = inner.Post(toolPath, compact);
    // Writing through the run's writer makes these moves part of the run, so a retry can erase
    // them like any others.
    for (const post::qvPosted3axMove& m : *list)
        m_run->writer.Add(FallbackMove(m, firstAngle, secondAngle));
}

void qvPosted5axTPCreator::Create4axPostedTP(const cadcam::qvToolPath& toolPath, bool compact)
{
    const post::qv4axMachDef definition = post::Convert5axTo4axMachDef(m_definition);
    Point spindle = m_definition.GetSpindleDirection();
    post::NormalizeMachDefDirection(spindle);
    // Decides which angle slot the single rotary axis fills. The dot product may be 1 or -1, so
    // the sense of the axis doesn't matter, but the match is exact: anything else goes to the
    // first slot.
    const bool second = m_definition.GetConfiguration() == 3 &&
                        std::fabs(spindle.Dot(m_definition.GetSecondRotaryDirection())) == 1.0;
    // The one rotary axis is written in the mode of the slot it fills.
    post::qv5axControlDef control;
    control.SetFirstAngleLimit(second ? GetControlDef().GetSecondAngleLimit()
                                      : GetControlDef().GetFirstAngleLimit());
    qvPosted4axTPCreator inner(definition, control, m_run->parameters, GetPartOrigin(),
                               GetToolLengthCompensationValue(), GetMachDynamics());
    const qvPosted4axTPCreator::PostedListPointer& list = inner.Post(toolPath, compact);
    // The slot that is not used is written as 0.0.
    for (const post::qvPosted4axMove& m : *list)
        m_run->writer.Add(second ? FallbackMove(m, 0.0, m.GetAngle())
                                 : FallbackMove(m, m.GetAngle(), 0.0));
}

// Chooses a solution without a previous move to follow. Limits come first: if just one solution is
// inside, it wins even over a fixed choice. Preferences decide only when both are inside or no
// limits are set.
Move qvPosted5axTPCreator::SelectPostedMoveFirstTime(const post::qvPosted5axPair& pair,
                                                     post::qvValidSolutions& valid) const
{
    const post::qvLTXParam& parameters = RunPar();
    const bool automatic = parameters.GetFirstSolution();
    const post::qvLTXParam::MachineLimits mode = parameters.GetMachineLimits();
    if (mode != post::qvLTXParam::NO_LIMITS)
    {
        const Move mirror = post::GetMirrorMove(pair);
        post::qvPostLimitType record;
        const double tolerance = parameters.GetLimitTolerance();
        auto inside = [&](const Move& move)
        {
            if (mode == post::qvLTXParam::TRANSLATION_LIMITS)
                return !post::CheckTranslationalLimits(move, m_definition, record,
                                                       kTranslationalLimitTolerance);
            if (mode == post::qvLTXParam::ROTARY_LIMITS)
                return !post::Check5axRotaryLimitsOnCircle(move, m_definition, tolerance, record);
            // Translation is tested only after the rotary check has passed, so the record holds
            // the first kind of violation found.
            return !post::Check5axRotaryLimitsOnCircle(move, m_definition, tolerance, record) &&
                   !post::CheckTranslationalLimits(move, m_definition, record,
                                                   kTranslationalLimitTolerance);
        };
        const bool primaryInside = inside(pair.first);
        const bool mirrorInside = inside(mirror);
        // With a fixed choice the caller's flags stay as they were handed in.
        if (automatic)
        {
            valid.first = primaryInside;
            valid.second = mirrorInside;
        }
        // Both checks share one record and the mirror is checked last, so a violation reported
        // here comes from the mirror.
        if (!primaryInside && !mirrorInside)
            ExceedingLimit(record, m_definition);
        if (!primaryInside)
            return mirror;
        if (!mirrorInside)
            return pair.first;
    }
    if (!automatic)
        return parameters.GetSecondSolution() ? post::GetMirrorMove(pair) : pair.first;
    const double reference = parameters.GetSelectionValue();
    switch (parameters.GetFirstSelectionMode())
    {
    case 0:
        return parameters.GetSecondSelectionMode() != 0 ? post::GetMirrorMove(pair) : pair.first;
    // The solution whose first angle is closer to the reference wins. With a reference of 0, a
    // primary at 0.4 and a mirror at 0.3, the mirror is taken; at equal distance the primary
    // stays.
    case 1:
        return mathdef::AngleDifference(pair.second.firstAngle, reference) <
                       mathdef::AngleDifference(pair.first.GetAngle(0), reference)
                   ? post::GetMirrorMove(pair)
                   : pair.first;
    // The same comparison as in mode 1, made on the second angle.
    case 2:
        return mathdef::AngleDifference(pair.second.secondAngle, reference) <
                       mathdef::AngleDifference(pair.first.GetAngle(1), reference)
                   ? post::GetMirrorMove(pair)
                   : pair.first;
    default:
        return pair.first;
    }
}

// Walks the input moves with an index that can also go back: to the start when the table placement
// changes, or to a remembered point when a jump blocks the way. Whatever depends on the position,
// such as the list, the arc cursor and the record, has to be set back together with the index.
void qvPosted5axTPCreator::BuildPostedMoves(const qvRunMoves& moves, bool compact,
                                            const qvArcListPointer& arcs)
{
    RunState& run = *m_run;
    qvPostedRunWriter<Move>& writer = run.writer;
    // Post may build the same path twice, so each build begins at placement step 0 again.
    run.restarts = 0;
    run.engine.SetPlacementMode(0);
    post::qvValidSolutions valid{true, true};
    const bool nearZero = run.parameters.GetFirstSolution() && run.parameters.Get3axFallback();
    // Signed, because the loop index goes down to -1 when the walk starts over.
    const int64_t count = static_cast<int64_t>(moves.GetSize());
    if (count == 0)
        return;

    // Solved here only to obtain a starting reference and angle; the loop solves move 0 again with
    // that angle.
    post::qvPosted5axPair pair = run.engine.PostCNCMove(
        moves.GetMove(0), moves.GetType(0), 0, false, kUseParameterSnap, compact, 0.0, nearZero);
    // The last determined move, as a copy: backtracking may erase its node.
    Move previousReference = SelectPostedMoveFirstTime(pair, valid);
    double previousAngle = IsDetermined(previousReference) ? previousReference.GetAngle(0) : 0.0;
    // While false, the next move is chosen by SelectPostedMoveFirstTime instead of by closeness to
    // the previous one.
    bool haveDetermined = false;
    qv5axSolutions record;
    // Set while moves are replayed after a step back: a copy of the last move before the jump. As
    // long as it is set, no further step back is made, which keeps the loop from going round the
    // same jump for ever.
    misc::qvAutoPointer<Move> gapMove;
    qvArcCursor cursor(arcs);

    for (int64_t i = 0; i < count; ++i)
    {
        const uint64_t at = static_cast<uint64_t>(i);
        pair = run.engine.PostCNCMove(moves.GetMove(at), moves.GetType(at), static_cast<int32_t>(i),
                                      false, kUseParameterSnap, compact, previousAngle,
                                      i == 0 && nearZero);
        // No extended record of its own: it takes the chosen solution's.
        Move current(true);
        const bool selected = !haveDetermined;
        if (selected)
            current = SelectPostedMoveFirstTime(pair, valid);
        bool primaryChosen = selected && IsPrimary(current, pair);
        if (i > 0)
        {
            // Points into the posted list, so it must be fetched again once interpolation has
            // added moves.
            const Move* previous = &*writer.Last();
            if (!selected)
            {
                current = run.engine.SelectSolution(*previous, pair, valid);
                primaryChosen = IsPrimary(current, pair);
            }
            run.engine.FixSingularAngles(*previous, current);

            // Tested before interpolation, so no moves are inserted towards a point that makes the
            // placement start over.
            if (LeavesBoxWhilePlaced(current))
            {
                // Placed once more from the start, the table turned one step
                // on: this run's moves go, and so does the arc state.
                run.engine.SetPlacementMode(++run.restarts);
                writer.EraseRun();
                cursor.Restart();
                record.Clear();
                haveDetermined = false;
                i = -1;
                continue;
            }

            // Marks the end of the list before interpolation, both to notice inserted moves and to
            // erase just those.
            const PostedList::iterator lastNode = writer.Last();
            if (!gapMove.IsNull())
            {
                // Dropping the remembered points switches off the jump test in Interpolate. The
                // replay is over once a move with the same part position and orientation as the
                // one before the jump comes by.
                record.Clear();
                if (SamePoint(current.GetPartPosition(), gapMove->GetPartPosition()) &&
                    SamePoint(current.GetToolOrientation(), gapMove->GetToolOrientation()))
                    gapMove = misc::qvAutoPointer<Move>();
            }
            const bool linked = Interpolate(*lastNode, current, valid, record,
                                            cursor.BeforeInterpolation(static_cast<uint64_t>(i)));
            if (gapMove.IsNull() && !linked)
            {
                // Copied before anything is erased, as the node it comes from may go with the next
                // line.
                gapMove = misc::qvAutoPointer<Move>(new Move(*writer.Last()));
                writer.EraseFrom(std::next(lastNode));
                // Goes back to the point of the branch that is still valid at the current move.
                ExtractASolution(valid.first, record, i);
                // A negative index means that the remembered point was move 0, so the replay is a
                // fresh start; otherwise the arc cursor is set to the move the loop takes next.
                if (i < 0)
                {
                    haveDetermined = false;
                    cursor.Restart();
                }
                else
                    cursor.Seek(static_cast<uint64_t>(i + 1));
                continue;
            }
            // Moves were put in between: the choice is made again against
            // the last of them.
            if (writer.Last() != lastNode)
            {
                previous = &*writer.Last();
                if (!selected)
                {
                    current = run.engine.SelectSolution(*previous, pair, valid);
                    primaryChosen = IsPrimary(current, pair);
                }
            }
            // After a step back the choice is fixed. Once a following move has been selected, it
            // becomes automatic again, with the mirror preference kept.
            if (!gapMove.IsNull())
                SetRunChoice(true, run.parameters.GetSecondSolution());
            // Repeated because the choice, the previous move or both may have changed since the
            // first call.
            run.engine.FixSingularAngles(*previous, current);
        }
        // The machine centre is computed once, at the first move of the arc, before the arc is
        // attached to that move below.
        if (cursor.StartsArc(static_cast<uint64_t>(i)))
            SetArcCenterAbsolutePosition(cursor.GetArc(), current, previousReference,
                                         previousAngle);
        const ArcPointer& arc = cursor.ForMove(static_cast<uint64_t>(i));
        if (!arc.IsNull())
            current.SetArcMove(arc);
        // The value of current is moved into the list, so from here on the placed move has to be
        // used.
        const Move& placed = writer.Add(std::move(current));
        ValidateSolutions(writer.Last(), valid, record, i, primaryChosen);
        if (IsDetermined(placed))
        {
            previousAngle = placed.GetAngle(0);
            previousReference = placed;
            haveDetermined = true;
        }
        else
        {
            // A singular move gives no angle to follow: the angle falls back to 0.0 and the next
            // move is chosen afresh. The last determined move stays as the reference for arc
            // centres.
            previousAngle = 0.0;
            haveDetermined = false;
        }
    }

    Move first;
    // Singular moves at the start of the run had no determined move ahead of them, so their free
    // angles are settled now. The call also brings the run's angles into the axis limits, even
    // when it finds no determined move.
    if (GetFirstDeterminedPostedMoveAndFixAngles(first))
        for (auto it = writer.RunBegin(); it != writer.RunEnd(); ++it)
            run.engine.FixSingularAngles(first, *it);
}

// True asks the caller to start over with the next placement step. This applies only to table
// rotation with a limit mode that includes translation.
bool qvPosted5axTPCreator::LeavesBoxWhilePlaced(const post::qvPosted5axMove& move) const
{
    const post::qvLTXParam& parameters = m_run->parameters;
    const post::qvLTXParam::MachineLimits mode = parameters.GetMachineLimits();
    if (parameters.GetInterpolationType() != kTableRotationInterpolation ||
        (mode != post::qvLTXParam::TRANSLATION_LIMITS && mode != post::qvLTXParam::ALL_LIMITS))
        return false;
    post::qvPostLimitType record;
    if (!post::CheckTranslationalLimits(move, m_definition, record, kTranslationalLimitTolerance))
        return false;
    // Steps 0, 1, 2 and 3 are tried; a violation in step 3 is reported instead of causing another
    // start.
    if (m_run->restarts >= kLastRestart)
        ExceedingLimit(record, m_definition);
    return true;
}

// Keeps, for each solution branch, the best place to return to. A branch that is invalid at this
// move loses its point, since a replay along it would run into the same limit. Nothing is recorded
// without limits, without automatic choice, or with a non-zero interpolation count.
void qvPosted5axTPCreator::ValidateSolutions(PostedList::iterator position,
                                             post::qvValidSolutions valid, qv5axSolutions& record,
                                             int64_t i, bool primaryChosen) const
{
    const post::qvLTXParam& parameters = m_run->parameters;
    if (parameters.GetMachineLimits() == post::qvLTXParam::NO_LIMITS ||
        !parameters.GetFirstSolution() || parameters.GetInterpolationCount() != 0)
        return;
    const post::qvPostedMove::Types type = position->GetType();
    const bool cutting = type == post::qvPostedMove::CONTOUR;
    auto remember = [&](qv5axSolutions::Point& point)
    {
        // Contour moves are not used as return points. A stored point gives way only to a strictly
        // higher rank: type 5 with rank 4 replaces type 4 with rank 3, while an equal rank keeps
        // the earlier point.
        if (cutting || (point.set &&
                        PostedMoveTypes2Importance(point.type) >= PostedMoveTypes2Importance(type)))
            return;
        point.set = true;
        point.position = position;
        point.index = i;
        point.type = type;
        record.primaryChosen = primaryChosen;
    };
    if (!valid.first)
        record.first.set = false;
    else
        remember(record.first);
    if (!valid.second)
    {
        record.second.set = false;
        return;
    }
    remember(record.second);
}

void qvPosted5axTPCreator::ExtractASolution(bool primary, qv5axSolutions& record, int64_t& i)
{
    const qv5axSolutions::Point& point = primary ? record.first : record.second;
    if (!point.set)
        misc::ThrowNullPointerAccess();
    // Erases the remembered move itself and everything behind it, because that move is to be
    // solved again.
    m_run->writer.EraseFrom(point.position);
    // One less than the index, as the loop adds one before the next pass: a point at move 7 gives
    // 6, and the loop continues with 7.
    i = point.index - 1;
    // Both points may stand on erased moves now.
    const bool preferMirror = record.primaryChosen;
    record.Clear();
    // At the point the other solution than before is taken.
    SetRunChoice(false, preferMirror);
}

// Appends the engine's moves between two posted moves. False means that a jump was met at a place
// where just one solution is valid and both return points exist. Moves added before that stay in
// the list, and the caller has to erase them.
bool qvPosted5axTPCreator::Interpolate(const Move& last, const Move& current,
                                       const post::qvValidSolutions& valid,
                                       const qv5axSolutions& record, const ArcPointer& arc)
{
    RunState& run = *m_run;
    // Validity pairs are requested only when the interpolation count is 0, the same condition
    // under which return points are recorded.
    const bool tracked = run.parameters.GetInterpolationCount() == 0;
    post::qvValidSolutionsList pairs;
    const misc::qvAutoPointer<post::qvPosted5axMoveList> between =
        run.engine.RefineBetween(last, current, tracked ? &pairs : nullptr);
    const bool watch = record.BothSet();
    auto blocked = [&](bool onlyOne, const Move& a, const Move& b)
    { return watch && onlyOne && IsGap(a, b); };
    // The move that the next jump is measured from; it advances along the inserted moves while
    // they are tracked.
    const Move* running = &last;
    if (!between.IsNull() && !between->empty())
    {
        size_t index = 0;
        // The engine's list is this call's own: its moves go in as they are.
        for (Move& move : *between)
        {
            if (tracked)
            {
                // Pairs and moves run in parallel, so a missing pair would mean reading past the
                // end of the list.
                if (index >= pairs.size())
                    throw post::qvPostException(kNoNewLink);
                const post::qvValidSolutions& v = pairs[index++];
                // Tested before the move is added, so the last move in the list is the one in
                // front of the jump; the caller copies it as such.
                if (blocked(v.first != v.second, *running, move))
                    return false;
            }
            Move& placed = run.writer.Add(std::move(move));
            if (tracked)
                running = &placed;
            if (!arc.IsNull())
                placed.SetArcMove(arc);
        }
        // Without pairs there is nothing to judge the inserted moves by, so the stretch counts as
        // linked.
        if (!tracked)
            return true;
    }
    // The last leg runs from the final inserted move, or from the starting move if none was
    // inserted, to the current one.
    return !blocked(valid.first != valid.second, *running, current);
}

bool qvPosted5axTPCreator::IsGap(const Move& a, const Move& b) const
{
    const post::qvLTXParam& parameters = m_run->parameters;
    if (!parameters.GetFirstSolution())
        return false;
    // A distance equal to the limit is not a jump. With a fixed choice nothing counts as one,
    // because of the return above.
    return parameters.GetLargeAngleJumpLimit() < a.MaxAngleDistance(b);
}

// Does two jobs in one pass: it finds the first determined move and brings each angle of the run
// into its axis limits. The loop therefore goes on after the move is found.
bool qvPosted5axTPCreator::GetFirstDeterminedPostedMoveAndFixAngles(Move& first)
{
    if (m_postedList.IsNull())
        misc::ThrowNullPointerAccess();
    const post::qv5axMachDef& d = m_definition;
    bool found = false;
    qvPostedRunWriter<Move>& writer = m_run->writer;
    for (auto it = writer.RunBegin(); it != writer.RunEnd(); ++it)
    {
        if (!found && IsDetermined(*it))
        {
            // The copy holds the angles as they were before the fit below.
            first = *it;
            found = true;
        }
        if (IsOutsideLimits(it->GetAngle(0), d.GetFirstMinAngle(), d.GetFirstMaxAngle(), 0.0))
            it->SetAngle(
                post::FitAngleToLimits(it->GetAngle(0), d.GetFirstMinAngle(), d.GetFirstMaxAngle()),
                0);
        if (IsOutsideLimits(it->GetAngle(1), d.GetSecondMinAngle(), d.GetSecondMaxAngle(), 0.0))
            it->SetAngle(post::FitAngleToLimits(it->GetAngle(1), d.GetSecondMinAngle(),
                                                d.GetSecondMaxAngle()),
                         1);
    }
    return found;
}

// Solves the arc centre as if it were a move with the current tool orientation, then takes the
// solution that the engine selects against the last determined move, so that the centre follows
// the same branch as the path. The result is stored in the arc record itself.
void qvPosted5axTPCreator::SetArcCenterAbsolutePosition(const ArcPointer& arc, const Move& current,
                                                        const Move& previousReference,
                                                        double previousAngle) const
{
    if (arc.IsNull())
        misc::ThrowNullPointerAccess();
    // The record is in the frame of the built moves already.
    const misc::qvAutoPointer<cadcam::qvCNCMove> centre(
        new cadcam::qv3axMove(arc->m_centre, current.GetToolOrientation(), current.GetFeedRate(),
                              current.IsRapid(), 0, 0.0));
    const post::qvPosted5axPair pair = m_run->engine.PostCNCMove(
        centre, current.GetType(), 0, false, kUseParameterSnap, true, previousAngle, false);
    post::qvValidSolutions valid{true, true};
    arc->m_machineCentre =
        m_run->engine.SelectSolution(previousReference, pair, valid).GetMachinePosition();
}

// Passes the generic winding routine a reader and a writer for two angles, where k is 0 for the
// first and 1 for the second.
void qvPosted5axTPCreator::CalcWindedAngles()
{
    WindPostedAngles(
        m_postedList, 2, [](const Move& move, int k) { return move.GetAngle(int16_t(k)); },
        [](Move& move, int k, int turns)
        {
            if (k == 0)
                move.AddFirstAngleTurns(turns);
            else
                move.AddSecondAngleTurns(turns);
        });
}

void qvPosted5axTPCreator::HandleLargeAngleJumps()
{
    const post::qvLTXParam& parameters = m_run->parameters;
    const post::qv5axPostSolver& engine = m_run->engine;
    const Point& origin = GetPartOrigin();
    const double length = GetToolLengthCompensationValue();
    const bool toLimits = parameters.GetRetractToMachineLimits();
    const double distance = parameters.GetRetractDistance();
    // The jump limit is the same one IsGap uses. A retract goes either to the machine limits or by
    // the set distance, which is read but not used in the first case.
    InsertLargeJumpRetracts(
        m_postedList, parameters.GetLargeAngleJumpLimit(),
        [](const Move& previous, const Move& move) { return move.MaxAngleDistance(previous); },
        [&](const Move& move)
        {
            return toLimits ? post::RetractToMachineLimits5ax(engine, move, origin, length, false,
                                                              2, 0.0)
                            : post::Create5axRetractMove(engine, origin, length, move, distance);
        });
}

// Changes only the written angles; machine positions stay as they are. It goes over the whole
// list, not just the moves of this run.
void qvPosted5axTPCreator::ApplyControlLimitations()
{
    const post::qv5axControlDef& control = GetControlDef();
    const post::qv5axControlDef::angleLimit first = control.GetFirstAngleLimit();
    const post::qv5axControlDef::angleLimit second = control.GetSecondAngleLimit();
    if (first == post::qv5axControlDef::NO_LIMIT && second == post::qv5axControlDef::NO_LIMIT)
        return;
    if (m_postedList.IsNull())
        misc::ThrowNullPointerAccess();
    for (Move& move : *m_postedList)
    {
        move.SetAngle(WrapAngle(move.GetAngle(0), first), 0);
        move.SetAngle(WrapAngle(move.GetAngle(1), second), 1);
    }
}

void qvPosted5axTPCreator::NewPostedList()
{
    m_postedList = NewPooledPostedList<post::qvPosted5axMove>(m_pools);
}

void qvPosted5axTPCreator::SetPostedList(const PostedListPointer& list)
{
    ReplacePostedList(m_postedList, list, m_pools);
}

void qvPosted5axTPCreator::ClearPostedList()
{
    // The list object is emptied in place rather than replaced, and having no list yet is allowed.
    if (!m_postedList.IsNull())
        m_postedList->Clear();
}

void qvPosted5axTPCreator::FilterDuplicateMoves()
{
    FilterDuplicatePostedMoves(
        m_postedList,
        [](const post::qvPosted5axMove& kept, const post::qvPosted5axMove& move)
        {
            // The angles are compared as plain numbers, so two moves at the same position that
            // differ by a full turn are both kept.
            return IsSameMachinePosition(kept, move) &&
                   std::fabs(kept.GetAngle(0) - move.GetAngle(0)) <= kDuplicateAngleTolerance &&
                   std::fabs(kept.GetAngle(1) - move.GetAngle(1)) <= kDuplicateAngleTolerance;
        });
}

// Works with the creator's own engine and needs no run. The mirror solution comes back as angles
// only.
std::pair<post::qvPosted5axMove, post::qvMirrorAngle>
qvPosted5axTPCreator::PostMove2(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                post::qvPostedMove::Types type) const
{
    return m_engine.PostCNCMove(move, type, 0, true, kUseParameterSnap, false, 0.0, false);
}

// Expands the mirror angles into a full move, so that both solutions have the same form.
std::pair<post::qvPosted5axMove, post::qvPosted5axMove>
qvPosted5axTPCreator::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                               post::qvPostedMove::Types type) const
{
    const post::qvPosted5axPair pair = PostMove2(move, type);
    return std::make_pair(pair.first, post::GetMirrorMove(pair));
}

// Gives both solutions of a single move, with a null pointer in place of one that is outside the
// limits, so the caller has to test each before use.
std::pair<qvPosted5axTPCreator::PostedMovePointer, qvPosted5axTPCreator::PostedMovePointer>
qvPosted5axTPCreator::PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                               post::qvPostedMove::Types type) const
{
    std::pair<Move, Move> solutions = PostMove(move, type);
    const post::qvLTXParam& parameters = GetPar();
    const post::qvLTXParam::MachineLimits mode = parameters.GetMachineLimits();
    const double tolerance = parameters.GetPoleAngleTolerance();
    const post::qv5axMachDef& d = m_definition;
    const post::qv5axControlDef& control = GetControlDef();
    const bool rotary =
        mode == post::qvLTXParam::ROTARY_LIMITS || mode == post::qvLTXParam::ALL_LIMITS;
    // The angles are first fitted to the axis limits, if those count in this mode, and then
    // wrapped for the control. The limit checks below therefore see the wrapped values.
    for (Move* m : {&solutions.first, &solutions.second})
    {
        if (rotary &&
            IsOutsideLimits(m->GetAngle(0), d.GetFirstMinAngle(), d.GetFirstMaxAngle(), tolerance))
            m->SetAngle(
                post::FitAngleToLimits(m->GetAngle(0), d.GetFirstMinAngle(), d.GetFirstMaxAngle()),
                0);
        if (rotary && IsOutsideLimits(m->GetAngle(1), d.GetSecondMinAngle(), d.GetSecondMaxAngle(),
                                      tolerance))
            m->SetAngle(post::FitAngleToLimits(m->GetAngle(1), d.GetSecondMinAngle(),
                                               d.GetSecondMaxAngle()),
                        1);
        m->SetAngle(WrapAngle(m->GetAngle(0), control.GetFirstAngleLimit()), 0);
        m->SetAngle(WrapAngle(m->GetAngle(1), control.GetSecondAngleLimit()), 1);
    }

    post::qvPostLimitType record;
    auto outside = [&](const Move& m)
    {
        switch (mode)
        {
        case post::qvLTXParam::NO_LIMITS:
            return false;
        case post::qvLTXParam::TRANSLATION_LIMITS:
            return post::CheckTranslationalLimits(m, d, record, kTranslationalLimitTolerance);
        case post::qvLTXParam::ROTARY_LIMITS:
            return post::Check5axRotaryLimits(m, d, tolerance, record);
        case post::qvLTXParam::ALL_LIMITS:
            return post::Check5axLimits(m, d, tolerance, record);
        default:
            throw post::qvPostException(kUnknownMachineLimits);
        }
    };
    // Both are evaluated up front, so if both fail the record comes from the check of the mirror.
    const bool primaryOutside = outside(solutions.first);
    const bool mirrorOutside = outside(solutions.second);
    if (primaryOutside && mirrorOutside)
        ExceedingLimit(record, d);
    return std::make_pair(
        primaryOutside ? PostedMovePointer() : PostedMovePointer(new Move(solutions.first)),
        mirrorOutside ? PostedMovePointer() : PostedMovePointer(new Move(solutions.second)));
}

// Ranks move types as places to step back to, higher being better. Only the order of the numbers
// matters, and types not listed rank highest.
uint16_t qvPosted5axTPCreator::PostedMoveTypes2Importance(post::qvPostedMove::Types type)
{
    switch (static_cast<int>(type))
    {
    case 6:
        return 0;
    case 1:
        return 1;
    case 0:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 2:
        return 5;
    default:
        return 6;
    }
}
