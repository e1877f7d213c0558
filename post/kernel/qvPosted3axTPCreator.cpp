/*
 * Turns a toolpath into a list of posted moves for a machine whose tool direction is fixed. Post
 * drives the run: PostMain aligns, builds, checks and posts the moves, then Post checks the travel
 * limits, applies the machine dynamics and, if asked, filters duplicates in the finished list. The
 * shared state is the normalised definition, the engine built from it and the posted list with its
 * pools; a change of definition has to be followed by a new engine. PostMove and
 * PostMoveWithinMachLimits send a single move through the same engine without adding it to the
 * list.
 */
#include "post/kernel/qvPosted3axTPCreator.h"

#include "foundation/misc/qvException.h"
#include "post/library/qvFiniteInput.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostLimitChecks.h"
#include "post/library/qvPostedListLimits.h"
#include "post/library/qvToolpathAlignment.h"

namespace
{

using Point = cadcam::qvTPoint3d<double>;

constexpr uint32_t kNot3axToolPath = 5029;
constexpr uint32_t kUnknownMachineLimits = 5046;

// The common part of a definition of any kind, normalised.
post::qv3axMachDef CommonPart(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    if (definition.IsNull())
        misc::ThrowNullPointerAccess();
    // Only the fields read here survive; whatever a derived kind of definition adds, such as
    // further axes, is dropped.
    const post::qvMachDef& d = *definition;
    post::qv3axMachDef common(d.GetUnits(), d.GetSpindleDirection(), d.GetMinimum(), d.GetMaximum(),
                              d.GetXAxisDirection(), d.GetYAxisDirection(), d.GetZAxisDirection(),
                              d.GetWorkpieceTransform(), d.GetHolderTransform(), false);
    common.Normalize();
    return common;
}

} // namespace

// Members are initialised in the order of their declaration, not of this list, so m_definition
// must be declared before m_engine, which is built from it.
qvPosted3axTPCreator::qvPosted3axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const Point& partOrigin, double toolLength,
                                           const post::qvMachDynamics& dynamics)
    : qvPostedTPCreator(controlDef, parameters, partOrigin, toolLength, dynamics),
      m_definition(CommonPart(definition)),
      m_engine(m_definition, parameters, partOrigin, toolLength), m_pools(true)
{
}

qvPosted3axTPCreator::qvPosted3axTPCreator(const post::qv3axMachDef& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const Point& partOrigin, double toolLength,
                                           const post::qvMachDynamics& dynamics)
    : qvPostedTPCreator(controlDef, parameters, partOrigin, toolLength, dynamics),
      m_definition(NormalisedMachDef(definition)),
      m_engine(m_definition, parameters, partOrigin, toolLength), m_pools(true)
{
}

// The engine is copied rather than rebuilt, as the other's definition is normalised already. The
// pools are new ones, not those of the other object.
qvPosted3axTPCreator::qvPosted3axTPCreator(const qvPosted3axTPCreator& other)
    : qvPostedTPCreator(other), m_definition(other.m_definition), m_engine(other.m_engine),
      m_pools(true)
{
}

qvPosted3axTPCreator::~qvPosted3axTPCreator()
{
    // The list goes together with the pools, because NewPostedList makes it from them.
    ReleasePostedList(m_postedList, m_pools);
}

qvPosted3axTPCreator& qvPosted3axTPCreator::operator=(const qvPosted3axTPCreator& other)
{
    if (this == &other)
        return *this;
    // The base comes first: RebuildEngine reads the parameters, the part origin and the tool
    // length through its getters and would otherwise build the engine from the old values.
    qvPostedTPCreator::operator=(other);
    m_definition = NormalisedMachDef(other.m_definition);
    RebuildEngine();
    return *this;
}

bool qvPosted3axTPCreator::operator==(const qvPosted3axTPCreator& other) const
{
    if (this == &other)
        return true;
    return qvPostedTPCreator::operator==(other) && m_definition == other.m_definition &&
           m_postedList == other.m_postedList;
}

void qvPosted3axTPCreator::RebuildEngine()
{
    // The fixed transformation is a setting of its own: it survives.
    const Transformation3dPointer transformation = m_engine.GetTransfor3d();
    // Takes the settings as they are at this moment, so a caller must have stored the new
    // definition before calling.
    m_engine = post::qv3axMovePoster(m_definition, GetPar(), GetPartOrigin(),
                                     GetToolLengthCompensationValue());
    m_engine.SetTransfor3d(transformation);
}

void qvPosted3axTPCreator::SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    m_definition = CommonPart(definition);
    RebuildEngine();
}

void qvPosted3axTPCreator::SetMachDef(const post::qv3axMachDef& definition)
{
    m_definition = NormalisedMachDef(definition);
    RebuildEngine();
}

misc::qvAutoPointer<post::qvMachDef> qvPosted3axTPCreator::GetMachDefPtr() const
{
    misc::qvAutoPointer<post::qvMachDef> copy;
    // The caller gets a clone of the normalised definition, so its directions can differ in length
    // from those once passed in.
    m_definition.Clone(copy);
    return copy;
}

void qvPosted3axTPCreator::SetTransfor3d(const Transformation3dPointer& transformation)
{
    m_engine.SetTransfor3d(transformation);
}

void qvPosted3axTPCreator::PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append)
{
    // Must be set before Post, since BuildPostedMoves reads the flag when it creates the writer. A
    // direct call of Post works with the flag as it was last set.
    SetAppendFlag(append);
    Post(toolPath, compact);
}

qvPosted3axTPCreator::PostedListPointer
qvPosted3axTPCreator::Post(const cadcam::qvToolPath& toolPath, bool compact)
{
    // A list from an earlier run is kept and used again; the append flag is left to the writer in
    // BuildPostedMoves.
    if (m_postedList.IsNull())
        NewPostedList();
    // Returns the list as it stands, before units, limits or dynamics are looked at.
    if (IsFirstPassEmpty(toolPath))
        return m_postedList;
    CheckUnits(m_definition, toolPath);
    PostMain(toolPath, compact);
    // Only translations are checked here, so ROTARY_LIMITS behaves like NO_LIMITS and ALL_LIMITS
    // like TRANSLATION_LIMITS.
    switch (GetPar().GetMachineLimits())
    {
    case post::qvLTXParam::NO_LIMITS:
    case post::qvLTXParam::ROTARY_LIMITS:
        break;
    case post::qvLTXParam::TRANSLATION_LIMITS:
    case post::qvLTXParam::ALL_LIMITS:
    {
        const post::qvPostedListLimits checker(m_postedList, m_definition, GetPar(),
                                               GetPartOrigin(), GetToolLengthCompensationValue());
        post::qvPostLimitType record;
        if (checker.CheckListTranslational(record))
            ExceedingLimit(record, m_definition);
        break;
    }
    default:
        // An unknown mode is noticed only at this point, when PostMain has already posted the
        // moves.
        throw post::qvPostException(kUnknownMachineLimits);
    }
    ApplyMachDynamics(m_postedList, GetMachDynamics(), m_definition,
                      GetToolLengthCompensationValue());
    // Filtering comes last, so the limit check and the dynamics still work on the list with its
    // duplicates.
    if (GetPar().GetRunSwitch())
        FilterDuplicateMoves();
    return m_postedList;
}

void qvPosted3axTPCreator::PostMain(const cadcam::qvToolPath& toolPath, bool compact)
{
    // Comes before the moves are built, so that a matrix set here is already in place; PostMove
    // reads the align matrix later for single moves.
    AlignToolpath(toolPath);
    qvRunMoves moves(toolPath.GetMoveCount());
    qvArcListPointer arcs;
    const TransfMatrixPointer transf = GetWorkpieceTransf(m_definition.GetWorkpieceTransform());
    // Fills both the moves and the arcs. The check below needs these built moves, because it
    // compares their orientations with the spindle and not those of the raw toolpath.
    BuildMoves(toolPath, moves, transf, arcs);
    // With a fixed transformation the orientations are the part's own.
    if (m_engine.GetTransfor3d().IsNull())
        CheckToolPath(moves);
    BuildPostedMoves(moves, compact, arcs);
}

void qvPosted3axTPCreator::AlignToolpath(const cadcam::qvToolPath& toolPath)
{
    if (!GetPar().GetAlignToolPath())
        return;
    if (post::IsToolpathAlignedToSpindle(toolPath, m_definition))
        return;
    SetAlignMatrix(post::Create3axAlignMatrix(toolPath, m_definition));
}

void qvPosted3axTPCreator::CheckToolPath(const qvRunMoves& moves) const
{
    // A copy, because the normalising works in place and the definition must stay as it is.
    Point s = m_definition.GetSpindleDirection();
    post::NormalizeMachDefDirection(s);
    const double tolerance = GetPar().GetToolPathTolerance();
    for (uint64_t i = 0; i < moves.GetSize(); ++i)
    {
        // A non-finite orientation is refused as posting refuses it, not as
        // an orientation of another machine.
        post::RequireFiniteMove(*moves.GetMove(i));
        Point o = moves.GetOrientation(i);
        post::NormalizeMachDefDirection(o);
        // The tolerance is held against the squared length of this difference, not against an
        // angle. With the spindle at (0,0,1), an orientation tilted by 1 degree gives 2 -
        // 2cos(1°), about 0.0003, and one along (1,0,0) gives 2.
        const Point d = s - o;
        // Written as a negated "less than" so that a NaN is refused too. A difference equal to the
        // tolerance also fails, so a tolerance of 0 refuses even a perfect match.
        if (!(d.x * d.x + d.y * d.y + d.z * d.z < tolerance))
            throw post::qvPostException(kNot3axToolPath);
    }
}

void qvPosted3axTPCreator::BuildPostedMoves(const qvRunMoves& moves, bool compact,
                                            const qvArcListPointer& arcs)
{
    qvPostedRunWriter<post::qvPosted3axMove> writer(m_postedList, GetAppendFlag());
    qvArcCursor cursor(arcs);
    post::qvPosted3axMove previous;
    for (uint64_t i = 0; i < moves.GetSize(); ++i)
    {
        post::qvPosted3axMove m = m_engine.PostMove(moves.GetMove(i), moves.GetType(i),
                                                    static_cast<int>(i), false, compact);
        // The moves between two positions go to the writer before the later one. Three moves thus
        // give move 0, those between 0 and 1, move 1, those between 1 and 2, move 2; the first has
        // no predecessor to interpolate from.
        if (i > 0)
            Interpolate(writer, previous, m, compact, cursor.BeforeInterpolation(i));
        // The machine centre is put into the arc record before SetArcMove hands that record to the
        // move.
        if (cursor.StartsArc(i))
            SetArcCenterAbsolutePosition(cursor.GetArc(), m);
        const qvArcCursor::ArcPointer& arc = cursor.ForMove(i);
        if (!arc.IsNull())
            m.SetArcMove(arc);
        writer.Add(m);
        previous = m;
    }
}

void qvPosted3axTPCreator::Interpolate(qvPostedRunWriter<post::qvPosted3axMove>& writer,
                                       const post::qvPosted3axMove& previous,
                                       const post::qvPosted3axMove& current, bool compact,
                                       const qvArcCursor::ArcPointer& arc) const
{
    AddInterpolatedMoves(writer, m_engine.Interpolate(previous, current, compact), arc);
}

void qvPosted3axTPCreator::SetArcCenterAbsolutePosition(const qvArcCursor::ArcPointer& arc,
                                                        const post::qvPosted3axMove& move) const
{
    if (arc.IsNull())
        misc::ThrowNullPointerAccess();
    // The record is in the frame of the built moves already.
    const misc::qvAutoPointer<cadcam::qvCNCMove> centreMove(new cadcam::qv3axMove(
        arc->m_centre, move.GetToolOrientation(), move.GetFeedRate(), move.IsRapid(), 0, 0.0));
    // The centre is posted as if it were a move with the tool orientation of the current one, so
    // it lands in the same machine coordinates. Only the position is kept, written through the
    // pointer into the arc record.
    arc->m_machineCentre =
        m_engine.PostMove(centreMove, move.GetType(), 0, false, true).GetMachinePosition();
}

post::qvPosted3axMove
qvPosted3axTPCreator::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                               post::qvPostedMove::Types type) const
{
    if (move.IsNull())
        misc::ThrowNullPointerAccess();
    // A single move gets the same alignment as a whole toolpath, or the two would end in different
    // positions; without a matrix it is posted as given.
    const MatrixPointer align = GetAlignMatrix();
    if (align.IsNull())
        return m_engine.PostMove(move, type, 0, true, false);
    return m_engine.PostMove(AlignedMoveCopy(move, *align), type, 0, true, false);
}

std::pair<qvPosted3axTPCreator::PostedMovePointer, qvPosted3axTPCreator::PostedMovePointer>
qvPosted3axTPCreator::PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                               post::qvPostedMove::Types type) const
{
    const post::qvPosted3axMove m = PostMove(move, type);
    const post::qvLTXParam::MachineLimits mode = GetPar().GetMachineLimits();
    // Any mode other than these two leads to the check, including one that Post would refuse as
    // unknown.
    if (mode != post::qvLTXParam::NO_LIMITS && mode != post::qvLTXParam::ROTARY_LIMITS)
    {
        post::qvPostLimitType record;
        if (post::CheckTranslationalLimits(m, m_definition, record, kTranslationalLimitTolerance))
            ExceedingLimit(record, m_definition);
    }
    // The second pointer is always empty here: the move has just one posted result.
    return std::make_pair(PostedMovePointer(new post::qvPosted3axMove(m)), PostedMovePointer());
}

void qvPosted3axTPCreator::NewPostedList()
{
    m_postedList = NewPooledPostedList<post::qvPosted3axMove>(m_pools);
}

void qvPosted3axTPCreator::SetPostedList(const PostedListPointer& list)
{
    ReplacePostedList(m_postedList, list, m_pools);
}

void qvPosted3axTPCreator::ClearPostedList()
{
    // Empties the list but keeps the object, so the next Post finds a list and does not make a new
    // one.
    if (!m_postedList.IsNull())
        m_postedList->Clear();
}

void qvPosted3axTPCreator::FilterDuplicateMoves()
{
    FilterDuplicatePostedMoves(m_postedList, IsSameMachinePosition);
}
