/*
 * Flattens a tool path into one indexed array of moves with their posted types, and records the
 * centre, axis, radius sign and travel of every arc on the way. Two transforms can act on the
 * moves, first the align matrix and then the workpiece transform. They are either applied to
 * copies while the array is filled, or kept with a run and applied when a move is read. FillMoves
 * does the walk for both BuildMoves forms, and arc records use the same frame as the moves. The
 * rest holds the settings that creators share, checks units and words the error for exceeded
 * machine limits.
 */
#include "post/kernel/qvPostedTPCreator.h"

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "foundation/tools/qvTPPass.h"
#include "post/kernel/qvPostedTPCreatorVisitors.h"
#include "post/library/qvCNCMoveGrabber.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"

#include <cmath>
#include <iterator>

namespace
{

typedef cadcam::qvTPoint3d<double> Point;

// An arc axis counts as a principal axis this close to it.
constexpr double kArcAxisTolerance = 1e-12;
// Cross products along the arc axis below this are taken as zero.
constexpr double kArcSideTolerance = 1e-12;

const char* const kNoLimitsHeader = "The machine limits are reached and exceeded for:\n";
const char* const kAskToContinue =
    "\n\nWould you like to continue? (Tip: if you continue some of the Post Settings could be "
    "ignored)";
const char* const kArrayTooSmall = "The move array has no room for the moves of the tool path";

// Hands back the same reference it was given, so a check can sit inside an expression just before
// the dereference. The result lives no longer than the argument.
template <class P> const P& Checked(const P& pointer)
{
    if (pointer.IsNull())
        misc::ThrowNullPointerAccess();
    return pointer;
}

// The number is cast straight to the enum, so link types 0 to 5 and the posted move types must
// keep equal values. Anything else, such as -1 or 6, throws post error 5055.
post::qvPostedMove::Types ToPostedMoveType(int32_t linkType)
{
    if (linkType < 0 || linkType > 5)
        throw post::qvPostException(5055);
    return static_cast<post::qvPostedMove::Types>(linkType);
}

// The align matrix applied to a point (w = 1) or a direction (w = 0).
Point Transform(const cadcam::qvMatrix<double, 4, 4>& m, const Point& p, double w)
{
    // The fourth row is not read and nothing is divided by it, so the matrix has to be affine.
    // With w = 0 the fourth column drops out, which keeps a shift from bending a direction.
    return Point(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3) * w,
                 m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3) * w,
                 m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3) * w);
}

// A null transform and an identity one both count as inactive, which lets the caller share moves
// instead of copying them. The rotation is compared with a tolerance but the shift exactly, so
// even a tiny non-zero translation makes the transform active.
bool IsWorkpieceActive(const qvPostedTPCreator::TransfMatrixPointer& transf)
{
    if (transf.IsNull())
        return false;
    const TransfMatrix& t = *transf;
    return !t.m_rotation.IsIdentity(qvPostedTPCreator::kIdentityTolerance) ||
           t.m_translation.x != 0.0 || t.m_translation.y != 0.0 || t.m_translation.z != 0.0;
}

// The align matrix, then the workpiece transform, as the moves of one run
// get them; either may be absent.
struct MoveFrame
{
    // Both pointers are borrowed, null meaning that the stage is skipped. The matrices must
    // outlive the frame.
    const cadcam::qvMatrix<double, 4, 4>* m_align;
    const TransfMatrix* m_workpiece;

    bool IsActive() const { return m_align != nullptr || m_workpiece != nullptr; }

    Point ToPoint(Point p) const
    {
        // The order matters: the workpiece transform expects points that are already aligned, and
        // swapping the two stages gives another position as soon as one of them rotates.
        if (m_align != nullptr)
            p = Transform(*m_align, p, 1.0);
        if (m_workpiece != nullptr)
            mathdef::TransformPoint(p, m_workpiece->m_rotation, m_workpiece->m_translation);
        return p;
    }

    // Directions turn without the translation.
    Point ToDirection(Point d) const
    {
        if (m_align != nullptr)
            d = Transform(*m_align, d, 0.0);
        if (m_workpiece != nullptr)
            mathdef::RotatePoint(d, *m_workpiece);
        return d;
    }
};

// Refuses what the move grabber refuses (a plain move: post error 2503)
// without copying the moves it lets through.
class MoveKindCheck : public cadcam::qvCNCMoveVisitor
{
public:
    void Visit(cadcam::qv5axMove&) override {}
    void Visit(cadcam::qv3axMove&) override {}
    void Visit(cadcam::qvCNCMove& move) override
    {
        // The grabber is run on a scratch move only for the exception it throws; the target is
        // discarded.
        cadcam::qv5axMove target;
        post::qvCNCMoveGrabber(target).Visit(move);
    }
};

Point UnitFromCentre(const Point& position, const Point& centre)
{
    Point d = position - centre;
    post::NormalizeMachDefDirection(d);
    return d;
}

// Takes one component of a unit axis and accepts either sign, so both 1 and -1 pass. A vector that
// is not of unit length would make the test meaningless.
bool IsNearPrincipalAxis(double component)
{
    return std::fabs(std::fabs(component) - 1.0) <= kArcAxisTolerance;
}

// -1, 0 or 1 for a value below, within or above the side tolerance.
int SideOf(double value)
{
    if (value > kArcSideTolerance)
        return 1;
    if (value < -kArcSideTolerance)
        return -1;
    return 0;
}

// Which side of a half turn the arc from s through m to e lies on, and which
// way it travels about the axis (+1 counter-clockwise, 0 when the moves
// cannot tell).
struct ArcSide
{
    // Decides the sign of the stored radius: positive for a short arc, negative for a long one.
    bool m_short;
    int m_travel;
};

// The arc is short when the turns from s to m and from m to e never go
// against the short turn from s to e; a half turn is short, a full turn
// is not.
ArcSide FindArcSide(const Point& s, const Point& m, const Point& e, const Point& axis)
{
    // Example about +Z: s = (1,0,0), m = (0,1,0), e = (0,-1,0) is a 270 degree arc. Here se is -1
    // and sm is +1, so sm goes against se, the arc is long and the travel is -se = +1,
    // counter-clockwise. Any part of the vectors along the axis cancels in these products, so the
    // rise of a helix does not disturb the sides.
    const int se = SideOf(s.Cross(e).Dot(axis));
    const int sm = SideOf(s.Cross(m).Dot(axis));
    // Start and end lie on one line through the axis, so se carries no sign and the travel has to
    // come from the second move. The dot product then tells a half turn (negative) from a full
    // turn (positive).
    if (se == 0)
        return ArcSide{s.Dot(e) < 0.0, sm};
    const int me = SideOf(m.Cross(e).Dot(axis));
    // A zero side does not count against the short turn. With only two moves m is e, so me is 0
    // and sm equals se, and the arc is taken as short.
    const bool isShort = sm != -se && me != -se;
    return ArcSide{isShort, isShort ? se : -se};
}

// The arc record of a helix fit in the frame its moves are posted in, so
// that centre, axis and plane agree with the transformed moves.
void BuildArcRecord(const cadcam::qvTPSectionFitPointer& pointer, const MoveFrame& frame,
                    qvPostedTPCreator::qvArcContainer& container)
{
    qvHelixFitInfoGetter info;
    pointer->AcceptVisitor(info);
    // The axis is tested after turning, since the transformed moves are what gets posted. An arc
    // about Z turned by 90 degrees about X still passes, while one turned by 30 degrees is refused
    // with post error 5097.
    const Point axis = frame.ToDirection(info.GetAxis());
    if (!IsNearPrincipalAxis(axis.x) && !IsNearPrincipalAxis(axis.y) &&
        !IsNearPrincipalAxis(axis.z))
        throw post::qvPostException(5097);
    // The size must be checked before the moves are touched: the second move is read below, and a
    // fit with fewer than two moves would be stepped past its end.
    const cadcam::qvTPSectionFit& moves = *pointer;
    if (moves.size() < 2)
        throw post::qvPostException(5098);

    const Point centre = frame.ToPoint(info.GetCentre());
    // All three points are transformed before the centre is subtracted, because the centre is
    // already in the posting frame. Note that m is the second move of the fit, not its middle.
    const Point s = UnitFromCentre(frame.ToPoint(Checked(moves.front())->GetPosition()), centre);
    const Point e = UnitFromCentre(frame.ToPoint(Checked(moves.back())->GetPosition()), centre);
    const Point m =
        UnitFromCentre(frame.ToPoint(Checked(*std::next(moves.begin()))->GetPosition()), centre);
    const ArcSide side = FindArcSide(s, m, e, axis);

    // The exact comparison is intended: a nearly principal axis falls to Z.
    int principal = 2;
    // Only the choice of component is made here; the sign of the axis is kept and enters through
    // axis[principal] below.
    if (std::fabs(axis.x) == 1.0)
        principal = 0;
    else if (std::fabs(axis.y) == 1.0)
        principal = 1;
    // The way the arc travels, seen along the principal axis. The start
    // crossed with the second move says it only while the second move lies
    // within a half turn of the first, so it is the fallback.
    const double along =
        side.m_travel != 0 ? side.m_travel * axis[principal] : s.Cross(m)[principal];

    post::qvPostedArcMove* arc = new post::qvPostedArcMove();
    // The container takes the record over before the fields are filled; the raw pointer is only a
    // shorthand for the lines that follow.
    container.m_arc = misc::qvAutoPointer<post::qvPostedArcMove>(arc);
    // Travel +1 about the axis (0,0,-1) gives along = -1 and so direction 1; the same travel about
    // (0,0,1) gives direction 2. An undecided value of 0 also ends up as 2.
    arc->m_direction = along < 0.0 ? 1 : 2;
    arc->m_arcKind = info.IsPlanar() ? 1 : 2;
    // The sign carries the side of the half turn: a 270 degree arc of radius 5 is stored as -5, a
    // 90 degree one as 5.
    arc->m_radius = side.m_short ? info.GetRadius() : -info.GetRadius();
    arc->m_centre = centre;
    arc->m_machineCentre = Point();
    arc->m_place = 0;
    arc->m_normal = axis;
}

// Looks up the machine's own bound for one limit. The linear limits exist on every definition, the
// rotary ones depend on the axis count, so the definition is cast to its real kind before an angle
// is read.
double MachineLimit(const post::qvMachDef& definition, post::qvPostLimitType::Limit limit)
{
    const bool minimum = post::qvPostLimitType::IsMinimum(limit);
    if (limit < post::qvPostLimitType::FIRST_ROTARY_MIN)
    {
        // Each axis has a minimum and a maximum next to each other, so halving gives the axis:
        // limits 4 and 5 both give index 2.
        const int axis = limit / 2;
        return minimum ? definition.GetMinimum()[axis] : definition.GetMaximum()[axis];
    }
    const bool first = limit < post::qvPostLimitType::SECOND_ROTARY_MIN;
    const int32_t axes = post::qvMachDefUtils::GetMachAxisCount(definition);
    // A 3-axis machine has no rotary limits and a 4-axis machine only the first pair; asking for
    // more is post error 5082.
    if (axes == 3 || (axes == 4 && !first))
        throw post::qvPostException(5082);
    if (axes == 4)
    {
        const post::qv4axMachDef d = post::qvMachDefUtils::Cast4axMachDef(definition);
        return minimum ? d.GetMinAngle() : d.GetMaxAngle();
    }
    if (axes == 5)
    {
        const post::qv5axMachDef d = post::qvMachDefUtils::Cast5axMachDef(definition);
        if (first)
            return minimum ? d.GetFirstMinAngle() : d.GetFirstMaxAngle();
        return minimum ? d.GetSecondMinAngle() : d.GetSecondMaxAngle();
    }
    // Any other axis count is treated as 6-axis. Only the first two rotary axes are looked up, as
    // there is no limit number here for a third.
    const post::qv6axMachDef d = post::qvMachDefUtils::Cast6axMachDef(definition);
    if (first)
        return minimum ? d.GetFirstMinAngle() : d.GetFirstMaxAngle();
    return minimum ? d.GetSecondMinAngle() : d.GetSecondMaxAngle();
}

} // namespace

qvPostedTPCreator::qvPostedTPCreator(const post::qv5axControlDef& controlDef,
                                     const post::qvLTXParam& parameters,
                                     const cadcam::qvTPoint3d<double>& partOrigin,
                                     double toolLength, const post::qvMachDynamics& dynamics)
    : m_partOrigin(partOrigin), m_toolLength(toolLength), m_parameters(parameters),
      m_controlDef(controlDef), m_append(true), m_dynamics(dynamics)
{
}

// The append flag is not taken over but starts as true again. The align matrix is duplicated, so
// changing it in one creator leaves the other as it was.
qvPostedTPCreator::qvPostedTPCreator(const qvPostedTPCreator& other)
    : m_partOrigin(other.m_partOrigin), m_toolLength(other.m_toolLength),
      m_parameters(other.m_parameters), m_controlDef(other.m_controlDef), m_append(true),
      m_dynamics(other.m_dynamics)
{
    if (!other.m_alignMatrix.IsNull())
        m_alignMatrix = MatrixPointer(new Matrix(*other.m_alignMatrix));
}

qvPostedTPCreator& qvPostedTPCreator::operator=(const qvPostedTPCreator& other)
{
    if (&other == this)
        return *this;
    m_partOrigin = other.m_partOrigin;
    m_toolLength = other.m_toolLength;
    m_parameters = other.m_parameters;
    m_controlDef = other.m_controlDef;
    m_dynamics = other.m_dynamics;
    m_append = true;
    // A null matrix in the source clears the one held here, so no earlier alignment survives the
    // assignment.
    m_alignMatrix = other.m_alignMatrix.IsNull() ? MatrixPointer()
                                                 : MatrixPointer(new Matrix(*other.m_alignMatrix));
    return *this;
}

qvPostedTPCreator::~qvPostedTPCreator() = default;

qvPostedTPCreator::InstanceType qvPostedTPCreator::GetInstanceType() const
{
    return BASE_INSTANCE;
}

bool qvPostedTPCreator::operator==(const qvPostedTPCreator& other) const
{
    if (&other == this)
        return true;
    // The control definition is compared through its two angle limits only, and the append flag is
    // left out. Origin and tool length are compared exactly, without a tolerance.
    return m_controlDef.GetFirstAngleLimit() == other.m_controlDef.GetFirstAngleLimit() &&
           m_controlDef.GetSecondAngleLimit() == other.m_controlDef.GetSecondAngleLimit() &&
           m_parameters == other.m_parameters && m_partOrigin.x == other.m_partOrigin.x &&
           m_partOrigin.y == other.m_partOrigin.y && m_partOrigin.z == other.m_partOrigin.z &&
           m_toolLength == other.m_toolLength && m_dynamics == other.m_dynamics &&
           m_alignMatrix == other.m_alignMatrix;
}

post::qvPostedMove::Types
qvPostedTPCreator::GetPostedMoveType(const cadcam::qvTPSectionList::const_iterator& section) const
{
    qvTPSLinkVisitor visitor;
    Checked(*section)->AcceptVisitor(visitor);
    if (!visitor.IsLink())
        return post::qvPostedMove::CONTOUR;
    return ToPostedMoveType(visitor.GetLinkType());
}

// Unlike the overload for a section, this one takes the link type from the tool path at the given
// position; the section itself is only asked whether it is a link.
post::qvPostedMove::Types qvPostedTPCreator::GetPostedMoveType(
    const cadcam::qvToolPath& toolPath,
    const cadcam::qvTPPassCollection::const_iterator& position) const
{
    // Pass position, then slice position, whose node is the section.
    const cadcam::qvTPSectionPointer& section =
        *position.GetInnerPosition().GetInnerPosition().GetNode();
    cadcam::qvToolPath::qvSectionInfoGetter info;
    Checked(section)->AcceptVisitor(info);
    if (!info.IsLink())
        return post::qvPostedMove::CONTOUR;
    return ToPostedMoveType(toolPath.GetLinkType(position));
}

// Nothing is converted: differing units end the posting, with error 5032 for a metric tool path
// and 5033 for any other.
void qvPostedTPCreator::CheckUnits(const post::qvMachDef& definition,
                                   const cadcam::qvToolPath& toolPath) const
{
    if (toolPath.GetUnits() == definition.GetUnits())
        return;
    throw post::qvPostException(toolPath.GetUnits() == measures::qvUnitsFactory::METRIC ? 5032
                                                                                        : 5033);
}

double qvPostedTPCreator::ApplyAngleLimitToRotAxis(double angle,
                                                   post::qv5axControlDef::angleLimit mode) const
{
    // The namespace must stay in the call; without it the name would find this method again and
    // recurse without end.
    return post::ApplyAngleLimitToRotAxis(angle, mode);
}

// A null matrix gives a null transform, which the move building reads as no workpiece transform at
// all.
qvPostedTPCreator::TransfMatrixPointer
qvPostedTPCreator::GetWorkpieceTransf(const MatrixPointer& matrix) const
{
    if (matrix.IsNull())
        return TransfMatrixPointer();
    return TransfMatrixPointer(new TransfMatrix(matrix));
}

void qvPostedTPCreator::BuildMoves(const cadcam::qvToolPath& toolPath, qvMoveArray& moves,
                                   const TransfMatrixPointer& transf, qvArcListPointer& arcs) const
{
    // With copying on, the array holds finished moves that are already turned. If no transform is
    // active, it refers to the tool path's own moves instead.
    FillMoves(toolPath, moves, transf, arcs, true, nullptr);
}

void qvPostedTPCreator::BuildMoves(const cadcam::qvToolPath& toolPath, qvRunMoves& moves,
                                   const TransfMatrixPointer& transf, qvArcListPointer& arcs) const
{
    // Both transforms are cleared first, so a run object used again does not keep the frame of its
    // previous tool path.
    moves.m_align = MatrixPointer();
    moves.m_workpiece = TransfMatrixPointer();
    FillMoves(toolPath, moves.m_moves, transf, arcs, false, &moves.m_align);
    // An inactive transform is left null, so reading a move does not spend time on an identity.
    if (IsWorkpieceActive(transf))
        moves.m_workpiece = transf;
}

void qvPostedTPCreator::FillMoves(const cadcam::qvToolPath& toolPath, qvMoveArray& moves,
                                  const TransfMatrixPointer& transf, qvArcListPointer& arcs,
                                  bool copyTurned, MatrixPointer* alignUsed) const
{
    // The list is created at the first arc fit, so a path without arcs leaves it null and callers
    // must test for that.
    arcs = qvArcListPointer();
    const bool align = !m_alignMatrix.IsNull() && !m_alignMatrix->IsIdentity(kIdentityTolerance);
    if (align && alignUsed != nullptr)
        *alignUsed = m_alignMatrix;
    // A move of a kind the grabber refuses fails here, copied or not.
    MoveKindCheck check;
    const MoveFrame frame{align ? m_alignMatrix.GetPointer() : nullptr,
                          IsWorkpieceActive(transf) ? transf.GetPointer() : nullptr};
    // Counts through the whole tool path without restarting at a pass or section, because arc
    // records refer to moves by this index.
    uint64_t n = 0;
    for (const cadcam::qvTPPassPointer& pass : toolPath.GetContainers())
        for (const cadcam::qvTPSlicePointer& slice : Checked(pass)->GetContainers())
        {
            const cadcam::qvTPSectionList& sections = Checked(slice)->GetContainers();
            for (cadcam::qvTPSectionList::const_iterator section = sections.begin();
                 section != sections.end(); ++section)
            {
                const post::qvPostedMove::Types type = GetPostedMoveType(section);
                const cadcam::qvTPSectionFitList& fits = (*section)->GetContainers();
                for (cadcam::qvTPSectionFitList::const_iterator fit = fits.begin();
                     fit != fits.end(); ++fit)
                {
                    cadcam::qvTPSection::qvSectionFitInfoGetter kind;
                    Checked(*fit)->AcceptVisitor(kind);
                    const bool arcFit = !kind.IsPolyLine();
                    qvArcContainer container;
                    if (arcFit)
                    {
                        if (arcs.IsNull())
                            arcs = qvArcListPointer(new qvArcList());
                        // The index is taken before the moves of the fit are added: an arc of 4
                        // moves met at n = 10 gets first 10 and last 13.
                        container.m_first = static_cast<uint32_t>(n);
                        BuildArcRecord(Checked(*fit), frame, container);
                    }
                    for (const cadcam::qvMovePointer& move : **fit)
                    {
                        // The caller sizes the array; a short one must not be
                        // written past its end.
                        if (n >= moves.GetSize())
                            throw misc::qvException(0, kArrayTooSmall, nullptr);
                        qvMoveTypePair& entry = moves[n];
                        entry.second = type;
                        // Without an active frame the entry takes the tool path's move directly;
                        // neither the grabber nor the kind check runs on it.
                        if (!frame.IsActive())
                            entry.first = move;
                        else if (!copyTurned)
                        {
                            // The move will be grabbed only when it is read, so its kind is tested
                            // now. A refused move then stops the run while it is being built and
                            // not halfway through posting.
                            Checked(move)->AcceptVisitor(check);
                            entry.first = move;
                        }
                        else
                        {
                            // The copy is a 5-axis move whatever the source is, so that it can
                            // hold a turned orientation. The entry owns it before the grabber
                            // runs, which keeps it from leaking if the grabber throws.
                            cadcam::qv5axMove* copy = new cadcam::qv5axMove();
                            entry.first = misc::qvAutoPointer<cadcam::qvCNCMove>(copy);
                            post::qvCNCMoveGrabber grabber(*copy);
                            Checked(move)->AcceptVisitor(grabber);
                            copy->SetPosition(frame.ToPoint(copy->GetPosition()));
                            copy->SetOrientation(frame.ToDirection(copy->GetOrientation()));
                        }
                        ++n;
                    }
                    if (arcFit)
                    {
                        // BuildArcRecord has already refused fits with fewer than two moves, so n
                        // - 1 cannot fall below the first index.
                        container.m_last = static_cast<uint32_t>(n - 1);
                        arcs->push_back(container);
                    }
                }
            }
        }
}

// The count has to cover all moves of the tool path, since filling does not enlarge the array. The
// copy pointer refers to the member m_copy, so what it hands out must not be used after this
// object is gone.
qvPostedTPCreator::qvRunMoves::qvRunMoves(uint64_t count)
    : m_moves(kMoveArrayBlockSize, true),
      m_copyPointer(new misc::qvAutoPointerBlock{{0}, false}, &m_copy)
{
    m_moves.Resize(count);
}

qvPostedTPCreator::qvRunMoves::~qvRunMoves() = default;

// When the run is turned, every call overwrites the one shared copy. A result is therefore valid
// only until the next call, and a caller needing two moves at once must copy the first. Although
// the method is const, two threads must not call it on the same object.
const misc::qvAutoPointer<cadcam::qvCNCMove>&
qvPostedTPCreator::qvRunMoves::GetMove(uint64_t i) const
{
    const misc::qvAutoPointer<cadcam::qvCNCMove>& move = m_moves[i].first;
    if (!IsTurned())
        return move;
    const MoveFrame frame{m_align.GetPointer(), m_workpiece.GetPointer()};
    // As BuildMoves copies: grabbed (the grabber sets the whole move), then
    // turned.
    post::qvCNCMoveGrabber grabber(m_copy);
    Checked(move)->AcceptVisitor(grabber);
    m_copy.SetPosition(frame.ToPoint(m_copy.GetPosition()));
    m_copy.SetOrientation(frame.ToDirection(m_copy.GetOrientation()));
    return m_copyPointer;
}

// Computes the direction without touching the shared copy, so a neighbour's orientation can be
// read while a move from GetMove is still in use.
cadcam::qvTPoint3d<double> qvPostedTPCreator::qvRunMoves::GetOrientation(uint64_t i) const
{
    const misc::qvAutoPointer<cadcam::qvCNCMove>& move = Checked(m_moves[i].first);
    if (!IsTurned())
        return move->GetOrientation();
    // The grabber takes the orientation over as it is.
    const MoveFrame frame{m_align.GetPointer(), m_workpiece.GetPointer()};
    return frame.ToDirection(move->GetOrientation());
}

void qvPostedTPCreator::GenerateArcInfo(const cadcam::qvTPSectionFitList::const_iterator& fit,
                                        qvArcContainer& container) const
{
    // The empty frame leaves the record in the tool path's own coordinates. The first and last
    // move index are not set here.
    BuildArcRecord(Checked(*fit), MoveFrame{nullptr, nullptr}, container);
}

std::string qvPostedTPCreator::GetExeedLimitMsg(const post::qvPostLimitType& limits,
                                                const post::qvMachDef& definition,
                                                const std::vector<std::string>& axisNames,
                                                bool askToContinue, const std::string& suffix)
{
    std::string message = kNoLimitsHeader;
    const unsigned short decimals =
        definition.GetUnits() == measures::qvUnitsFactory::METRIC ? 2 : 4;
    for (int i = 0; i < post::qvPostLimitType::LIMIT_COUNT; ++i)
    {
        const post::qvPostLimitType::Limit limit = static_cast<post::qvPostLimitType::Limit>(i);
        const post::qvPostLimitType::Entry& entry = limits[limit];
        // Limits that were not reached are passed over before their name is looked up, so a short
        // name list matters only when a missing axis is really exceeded.
        if (!entry.m_reached)
            continue;
        // Minimum and maximum share a name: limits 6 and 7 both give index 3, the first rotary
        // axis in the list used by ExceedingLimit.
        const std::size_t name = static_cast<std::size_t>(i / 2);
        if (axisNames.size() <= name)
            throw post::qvPostException(5081);
        const double machineLimit = MachineLimit(definition, limit);
        message += "\n\t" + axisNames[name] + " = " + misc::from_value(entry.m_value, decimals) +
                   (post::qvPostLimitType::IsMinimum(limit) ? " (min." : " (max.") +
                   misc::from_value(machineLimit, decimals) + ")";
    }
    if (askToContinue)
        message += kAskToContinue;
    return message + suffix;
}

// Does not return: it throws post error 5008, which carries both the limits and the readable text.
// The five names cover limit numbers 0 to 9, and the question whether to continue is left out
// because the posting ends here.
void qvPostedTPCreator::ExceedingLimit(const post::qvPostLimitType& limits,
                                       const post::qvMachDef& definition) const
{
    post::qvPostException error(5008, nullptr, limits);
    const std::vector<std::string> names = {"X", "Y", "Z", "First Rot. Axis", "Second Rot. Axis"};
    error.SetErrorMessage(GetExeedLimitMsg(limits, definition, names, false, std::string()));
    throw error;
}
