/*
 * Posts tool paths for a machine with three rotary axes whose third axis stands at one fixed
 * angle, by reducing the job to a 5-axis one. A third axis on the head is folded into the spindle
 * direction and holder transform of a derived 5-axis definition; one on the table turns the path
 * and the part origin instead. A whole path then runs through a temporary 5-axis creator, single
 * moves through the stored engine or such a creator, and the results become 6-axis moves with
 * their part data turned back into the path's own frame. The stored engine is derived from the
 * definition, so whatever replaces the definition must rebuild it.
 */
#include "post/kernel/qvPosted6axTPCreator.h"

#include "foundation/geometry/qvGeometryTransforms.h"
#include "foundation/geometry/qvMatrix.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPostingSteps.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qvCNCMoveGrabber.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostConstants.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostLimitChecks.h"
#include "post/library/qvPostLimitType.h"

#include <cmath>

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef cadcam::qvMatrix<double, 4, 4> Matrix;

// The engine's own tolerance for the pole angle.
constexpr double kUseParameterSnap = 1e308;
// Angles within this of each other are one for the duplicate filter.
constexpr double kDuplicateAngleTolerance = 1e-12;
// Any side value other than 0 counts as the table.
constexpr int32_t kHeadSide = 0;
constexpr uint32_t kSixAxisUnknownMachineType = 5031;

// Returns a * b for column vectors, so b acts first and a second; translations sit in column 3.
// The sum goes into a fresh matrix, so a result may be assigned over one of its own factors.
Matrix Product(const Matrix& a, const Matrix& b)
{
    Matrix p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a(r, k) * b(k, c);
            p(r, c) = sum;
        }
    return p;
}

// Takes degrees, as the definition stores its angles, whereas post::RotatePointAroundAxis is given
// radians. The axis runs through the origin; a caller whose axis lies elsewhere has to deal with
// the offset itself.
Matrix Rotation(const Point& axis, double degrees)
{
    Matrix m;
    cadcam::CreateRotationMatrix(m, axis, degrees);
    return m;
}

// The rotation R carries no translation, so points and directions turn alike.
Point Turned(Point p, const Matrix& rotation)
{
    cadcam::Transform(p, rotation);
    return p;
}

bool IsHead(int32_t side)
{
    return side == kHeadSide;
}

bool IsHeadThenTable(const post::qv6axMachDef& d)
{
    return IsHead(d.GetFirstSide()) && !IsHead(d.GetSecondSide());
}

} // namespace

qvPosted6axTPCreator::qvPosted6axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const cadcam::qvTPoint3d<double>& partOrigin,
                                           double toolLength, const post::qvMachDynamics& dynamics)
    : qvPosted6axTPCreator(PointedMachDef(post::qvMachDefUtils::SafeCast6axMachDef(definition)),
                           controlDef, parameters, partOrigin, toolLength, dynamics)
{
}

// MakeEngine reads m_definition as well as the parameters, part origin and tool length of the
// base. Members are initialised in the order of their declaration, not of this list, so the
// definition must stay declared ahead of the engine.
qvPosted6axTPCreator::qvPosted6axTPCreator(const post::qv6axMachDef& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const cadcam::qvTPoint3d<double>& partOrigin,
                                           double toolLength, const post::qvMachDynamics& dynamics)
    : qvPostedTPCreator(controlDef, parameters, partOrigin, toolLength, dynamics),
      m_definition(NormalisedMachDef(definition)), m_engine(MakeEngine()), m_pools(true)
{
}

// The posted list is left out on purpose of the initialisers: the copy starts with none and makes
// one on its own pools at its first Post. The engine can be copied as it is, because definition
// and settings are the same.
qvPosted6axTPCreator::qvPosted6axTPCreator(const qvPosted6axTPCreator& other)
    : qvPostedTPCreator(other), m_definition(other.m_definition), m_engine(other.m_engine),
      m_pools(true)
{
}

qvPosted6axTPCreator& qvPosted6axTPCreator::operator=(const qvPosted6axTPCreator& other)
{
    if (this == &other)
        return *this;
    // The base goes first, since MakeEngine below reads the parameters, origin and tool length
    // that it assigns. The posted list is not touched and keeps the moves posted before.
    qvPostedTPCreator::operator=(other);
    m_definition = NormalisedMachDef(other.m_definition);
    m_engine = MakeEngine();
    return *this;
}

qvPosted6axTPCreator::~qvPosted6axTPCreator()
{
    // The destructor body runs before the members are destroyed, so the pools on which the list
    // was made still exist here.
    ReleasePostedList(m_postedList, m_pools);
}

// The engine is not compared, as it follows from the definition and the base settings. A copy
// starts without a list, so it does not equal an original that has already posted.
bool qvPosted6axTPCreator::operator==(const qvPosted6axTPCreator& other) const
{
    if (this == &other)
        return true;
    return qvPostedTPCreator::operator==(other) && m_definition == other.m_definition &&
           m_postedList == other.m_postedList;
}

void qvPosted6axTPCreator::SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    SetMachDef(PointedMachDef(post::qvMachDefUtils::SafeCast6axMachDef(definition)));
}

void qvPosted6axTPCreator::SetMachDef(const post::qv6axMachDef& definition)
{
    // The engine holds a 5-axis definition derived from this one. Without the rebuild PostMove2
    // would go on posting for the former machine. Moves already in the posted list stay as they
    // are.
    m_definition = NormalisedMachDef(definition);
    m_engine = MakeEngine();
}

// Hands out a clone, so changes made to it reach the creator only through SetMachDef.
misc::qvAutoPointer<post::qvMachDef> qvPosted6axTPCreator::GetMachDefPtr() const
{
    misc::qvAutoPointer<post::qvMachDef> copy;
    m_definition.Clone(copy);
    return copy;
}

// The checked way to the 5-axis definition: a head axis followed by a table axis throws post error
// 5031 before anything is derived.
post::qv5axMachDef qvPosted6axTPCreator::Get5axMachDef(const post::qv6axMachDef& definition)
{
    RefuseUnpostableSides(definition);
    return Derive5axMachDef(definition, true);
}

void qvPosted6axTPCreator::RefuseUnpostableSides(const post::qv6axMachDef& definition)
{
    // The 5-axis machines have one mixed configuration, the first axis on the
    // table and the second on the head. A head axis first and a table axis
    // second is none of them: taken as that one, every position would come out
    // wrong.
    if (IsHeadThenTable(definition))
        throw post::qvPostException(kSixAxisUnknownMachineType);
}

// Takes in the third angle only when that axis is on the head. For a third axis on the table the
// result ignores the angle, and the caller must apply MakeTableTurn to the path and the part
// origin.
post::qv5axMachDef qvPosted6axTPCreator::Derive5axMachDef(const post::qv6axMachDef& definition,
                                                          bool validate)
{
    const bool firstHead = IsHead(definition.GetFirstSide());
    const bool secondHead = IsHead(definition.GetSecondSide());
    // Both axes on the head give 1, both on the table 3, a mixed pair 2. Head first and table
    // second also lands on 2, which is why callers refuse that pair or switch validation off.
    const int32_t configuration = firstHead && secondHead ? 1 : !firstHead && !secondHead ? 3 : 2;
    Point spindle = definition.GetSpindleDirection();
    MatrixPointer holder = definition.GetHolderTransform();
    const double third = definition.GetThirdAngle();
    if (third != 0.0 && IsHead(definition.GetThirdSide()))
    {
        // The third head axis turns the tool about its own line, which passes
        // the reference point at the third point's offset: the spindle turns,
        // and so does the tip's offset from that line.
        const Matrix r = Rotation(definition.GetThirdRotaryDirection(), third);
        spindle = Turned(spindle, r);
        // A null holder counts as identity, so the tip's offset starts at zero.
        Matrix h;
        h.SetIdentity();
        if (!holder.IsNull())
            h = *holder;
        const Point c = definition.GetThirdRotaryPoint();
        // Turns the offset about the line through c: shift to c, turn, shift back. With no holder,
        // c = (0, 0, 100) and 180 degrees about Y, the difference (0, 0, -100) becomes (0, 0, 100)
        // and the offset (0, 0, 200).
        const Point offset = Turned(Point(h(0, 3), h(1, 3), h(2, 3)) - c, r) + c;
        Matrix turned = Product(r, h);
        // The product has turned the translation about the origin, not about c, so column 3 is
        // replaced by the offset worked out above.
        turned(0, 3) = offset.x;
        turned(1, 3) = offset.y;
        turned(2, 3) = offset.z;
        // With no holder and an axis line through the reference point the offset stays zero; the
        // turned spindle then says everything and the holder remains null.
        if (!holder.IsNull() || offset.x != 0.0 || offset.y != 0.0 || offset.z != 0.0)
            holder = MatrixPointer(new Matrix(turned));
    }
    return post::qv5axMachDef(
        configuration, definition.GetUnits(), spindle, definition.GetFirstRotaryDirection(),
        definition.GetSecondRotaryDirection(), definition.GetFirstRotaryPoint(),
        definition.GetSecondRotaryPoint(), definition.GetFirstMinAngle(),
        definition.GetSecondMinAngle(), definition.GetFirstMaxAngle(),
        definition.GetSecondMaxAngle(), definition.GetMinimum(), definition.GetMaximum(),
        definition.GetXAxisDirection(), definition.GetYAxisDirection(),
        definition.GetZAxisDirection(), definition.GetWorkpieceTransform(), holder, validate);
}

post::qv5axMachDef
qvPosted6axTPCreator::Get5axMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    return Get5axMachDef(
        post::qv6axMachDef(PointedMachDef(post::qvMachDefUtils::SafeCast6axMachDef(definition))));
}

// An inactive turn still carries the plain part origin, so callers may use m_partOrigin without
// asking. The two matrices are filled only when m_active is set and must not be used otherwise.
qvPosted6axTPCreator::TableTurn qvPosted6axTPCreator::MakeTableTurn() const
{
    TableTurn turn;
    turn.m_partOrigin = GetPartOrigin();
    const double third = m_definition.GetThirdAngle();
    if (third == 0.0 || IsHead(m_definition.GetThirdSide()))
        return turn;
    turn.m_active = true;
    // Example for splitting the turn: axis Z through (10, 0, 0), 180 degrees, part origin (0, 0,
    // 0). The origin moves to (20, 0, 0) and the path point (1, 0, 0) turns to (-1, 0, 0); their
    // sum (19, 0, 0) is the point turned about the real line.
    turn.m_rotation = Rotation(m_definition.GetThirdRotaryDirection(), third);
    turn.m_back = mathdef::Invert4x4(turn.m_rotation);
    // The part turns about the axis line, not about the origin: R turns the
    // path, the origin takes the rest of the turn.
    turn.m_partOrigin =
        post::RotatePointAroundAxis(GetPartOrigin(), m_definition.GetThirdRotaryDirection(),
                                    m_definition.GetThirdRotaryPoint(), third * post::kDegToRad);
    return turn;
}

post::qv5axPostSolver qvPosted6axTPCreator::MakeEngine() const
{
    // Made with every definition, so that a stored job of any machine reads
    // back. Posting refuses a head axis first and a table axis second, so the
    // engine of such a machine is never used and its derived definition, not a
    // machine of the table-first configuration, is not validated as one.
    return post::qv5axPostSolver(Derive5axMachDef(m_definition, !IsHeadThenTable(m_definition)),
                                 GetPar(), MakeTableTurn().m_partOrigin,
                                 GetToolLengthCompensationValue());
}

void qvPosted6axTPCreator::PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append)
{
    // Must precede Post, which reads the flag for the inner run and for the writer. The flag stays
    // set for later direct calls of Post.
    SetAppendFlag(append);
    Post(toolPath, compact);
}

// The own list is first touched after the inner run has finished, so an exception from the inner
// creator leaves earlier moves as they were. The returned pointer is the creator's own list.
qvPosted6axTPCreator::PostedListPointer
qvPosted6axTPCreator::Post(const cadcam::qvToolPath& toolPath, bool compact)
{
    const TableTurn turn = MakeTableTurn();
    // Throws for an unpostable pair of sides before anything is posted. A third axis on the head
    // is already contained in this definition, and the turn is then inactive.
    post::qv5axMachDef five = Get5axMachDef(m_definition);
    MatrixPointer align = GetAlignMatrix();
    if (turn.m_active)
    {
        // The path turns before the workpiece transform is applied, so that
        // transform is taken into the turned frame: R W R^-1 (R W x) = R W x.
        if (!five.GetWorkpieceTransform().IsNull())
            five.SetWorkpieceTransform(MatrixPointer(new Matrix(
                Product(Product(turn.m_rotation, *five.GetWorkpieceTransform()), turn.m_back))));
        // The align matrix acts on the path first and the table turn second, hence R * align;
        // without an align matrix R alone takes its place.
        Matrix turned = turn.m_rotation;
        if (!align.IsNull())
            turned = Product(turn.m_rotation, *align);
        align = MatrixPointer(new Matrix(turned));
    }
    qvPosted5axTPCreator inner(five, GetControlDef(), GetPar(), turn.m_partOrigin,
                               GetToolLengthCompensationValue(), GetMachDynamics());
    inner.SetAlignMatrix(align);
    inner.PostRun(toolPath, compact, GetAppendFlag());

    if (m_postedList.IsNull())
        NewPostedList();
    qvPostedRunWriter<post::qvPosted6axMove> writer(m_postedList, GetAppendFlag());
    const qvPosted5axTPCreator::PostedListPointer& moves = inner.GetPostedList();
    if (moves.IsNull())
        return m_postedList;
    // Each inner move goes once it is converted, so the inner pool gives its
    // arenas back while the own list grows: the run never holds both lists.
    // Moves of one arc share its record; it is turned back once.
    const post::qvPostedArcMove* innerArc = nullptr;
    misc::qvAutoPointer<post::qvPostedArcMove> turnedArc;
    // Erase returns the next position, so the loop has no increment of its own. The reference to
    // the inner move is dead after that, and everything needed from it must be taken before.
    for (auto it = moves->begin(); it != moves->end(); it = moves->Erase(it))
    {
        const post::qvPosted5axMove& move = *it;
        post::qvPosted6axMove six = Create6axMove(move);
        if (turn.m_active)
        {
            TurnBack(six, turn);
            const misc::qvAutoPointer<post::qvPostedArcMove> arc = move.GetArcMove();
            if (!arc.IsNull())
            {
                // Comparing addresses is enough because the inner run made its arc records before
                // this loop began. Only the latest arc is remembered; a move without an arc in
                // between does not reset it.
                if (arc.GetPointer() != innerArc)
                {
                    innerArc = arc.GetPointer();
                    turnedArc =
                        misc::qvAutoPointer<post::qvPostedArcMove>(new post::qvPostedArcMove(*arc));
                    // The centre turns by the bare rotation, like a part position, because the
                    // shift of the axis line was put into the part origin.
                    turnedArc->m_centre = Turned(turnedArc->m_centre, turn.m_back);
                    turnedArc->m_normal = Turned(turnedArc->m_normal, turn.m_back);
                }
                six.SetArcMove(turnedArc);
            }
        }
        writer.Add(six);
    }
    return m_postedList;
}

void qvPosted6axTPCreator::NewPostedList()
{
    m_postedList = NewPooledPostedList<post::qvPosted6axMove>(m_pools);
}

void qvPosted6axTPCreator::SetPostedList(const PostedListPointer& list)
{
    ReplacePostedList(m_postedList, list, m_pools);
}

// Empties the list but keeps the object, so others holding the pointer see it empty. Before the
// first run there is no list and nothing happens.
void qvPosted6axTPCreator::ClearPostedList()
{
    if (!m_postedList.IsNull())
        m_postedList->Clear();
}

void qvPosted6axTPCreator::FilterDuplicateMoves()
{
    FilterDuplicatePostedMoves(
        m_postedList,
        [](const post::qvPosted6axMove& kept, const post::qvPosted6axMove& move)
        {
            // The third angle is constant within a run but may differ between appended runs when
            // the definition was changed, so it is compared too. With first angles 0, 0.6e-12 and
            // 1.2e-12 and all else equal, the second move goes and the third stays, being measured
            // against the first.
            for (int16_t i = 0; i < 3; ++i)
                if (std::fabs(kept.GetAngle(i) - move.GetAngle(i)) > kDuplicateAngleTolerance)
                    return false;
            return IsSameMachinePosition(kept, move);
        });
}

// The third angle is not solved for: each move gets the definition's fixed value.
post::qvPosted6axMove qvPosted6axTPCreator::Create6axMove(const post::qvPosted5axMove& move) const
{
    return post::qvPosted6axMove(move, m_definition.GetThirdAngle());
}

// Without an active turn the caller's own pointer comes back, not a copy. Otherwise the result is
// a new 5-axis move, whatever kind came in, and the caller's move stays unturned.
misc::qvAutoPointer<cadcam::qvCNCMove>
qvPosted6axTPCreator::TurnedMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                 const TableTurn& turn) const
{
    if (!turn.m_active || move.IsNull())
        return move;
    cadcam::qv5axMove* copy = new cadcam::qv5axMove();
    // The pointer takes ownership before the visitor runs, so an exception there leaks nothing;
    // the raw pointer remains for the 5-axis setters.
    misc::qvAutoPointer<cadcam::qvCNCMove> turned(copy);
    post::qvCNCMoveGrabber grabber(*copy);
    move->AcceptVisitor(grabber);
    copy->SetPosition(Turned(copy->GetPosition(), turn.m_rotation));
    copy->SetOrientation(Turned(copy->GetOrientation(), turn.m_rotation));
    return turned;
}

// Only part position and tool orientation belong to the path's frame. Machine position and angles
// are what the axes really drive to and must stay. The turn has to be the one applied on the way
// in.
void qvPosted6axTPCreator::TurnBack(post::qvPosted6axMove& move, const TableTurn& turn) const
{
    if (!turn.m_active)
        return;
    move.SetPartPosition(Turned(move.GetPartPosition(), turn.m_back));
    move.SetToolOrientation(Turned(move.GetToolOrientation(), turn.m_back));
}

std::pair<post::qvPosted6axMove, post::qvMirrorAngle>
qvPosted6axTPCreator::PostMove2(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                post::qvPostedMove::Types type) const
{
    // Needed because the stored engine exists even for a refused machine, where its results would
    // be meaningless.
    RefuseUnpostableSides(m_definition);
    const TableTurn turn = MakeTableTurn();
    // The engine already received the turned part origin in MakeEngine, so only the move itself is
    // turned here.
    const post::qvPosted5axPair pair = m_engine.PostCNCMove(TurnedMove(move, turn), type, 0, true,
                                                            kUseParameterSnap, false, 0.0, false);
    post::qvPosted6axMove primary = Create6axMove(pair.first);
    TurnBack(primary, turn);
    // The mirror solution consists of machine coordinates and angles, so it needs no turning back.
    return std::make_pair(primary, pair.second);
}

std::pair<post::qvPosted6axMove, post::qvPosted6axMove>
qvPosted6axTPCreator::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                               post::qvPostedMove::Types type) const
{
    const std::pair<post::qvPosted6axMove, post::qvMirrorAngle> pair = PostMove2(move, type);
    // The mirror starts as a copy of the primary, which gives it the same part position,
    // orientation and third angle; only machine position and the first two angles differ.
    post::qvPosted6axMove mirror(pair.first);
    mirror.SetMachinePosition(Point(pair.second.x, pair.second.y, pair.second.z));
    mirror.SetAngle(pair.second.firstAngle, 0);
    mirror.SetAngle(pair.second.secondAngle, 1);
    return std::make_pair(pair.first, mirror);
}

std::pair<qvPosted6axTPCreator::PostedMovePointer, qvPosted6axTPCreator::PostedMovePointer>
qvPosted6axTPCreator::PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                               post::qvPostedMove::Types type) const
{
    const TableTurn turn = MakeTableTurn();
    const qvPosted5axTPCreator five(Get5axMachDef(m_definition), GetControlDef(), GetPar(),
                                    turn.m_partOrigin, GetToolLengthCompensationValue(),
                                    GetMachDynamics());
    const std::pair<qvPosted5axTPCreator::PostedMovePointer,
                    qvPosted5axTPCreator::PostedMovePointer>
        solutions = five.PostMoveWithinMachLimits(TurnedMove(move, turn), type);
    // A solution outside the limits arrives as a null pointer and stays one, so the caller can
    // still tell which of the two is usable.
    const auto toSix = [&](const qvPosted5axTPCreator::PostedMovePointer& solution)
    {
        if (solution.IsNull())
            return PostedMovePointer();
        PostedMovePointer six(new post::qvPosted6axMove(Create6axMove(*solution)));
        TurnBack(*six, turn);
        return six;
    };
    return std::make_pair(toSix(solutions.first), toSix(solutions.second));
}

// Adds the third axis's effect to the machine position alone; part position, orientation and
// angles stay. It suits a move posted as if the third angle were zero: moves from Post already
// contain that effect and would get it twice.
void qvPosted6axTPCreator::RotatePos(post::qvPosted6axMove& move) const
{
    RefuseUnpostableSides(m_definition);
    const double third = m_definition.GetThirdAngle();
    // At zero the position does not change, and the limit check at the end is skipped as well.
    if (third == 0.0)
        return;
    const double radians = third * post::kDegToRad;
    // With the origin added, the point is in the same frame as the rotary points.
    const Point p = move.GetPartPosition() + GetPartOrigin();
    const Point m = move.GetMachinePosition();
    if (!IsHead(m_definition.GetThirdSide()))
    {
        const Point turned = post::RotatePointAroundAxis(
            p, m_definition.GetThirdRotaryDirection(), m_definition.GetThirdRotaryPoint(), radians);
        // The tool follows the point carried round by the table. For axis Z through the origin and
        // 180 degrees, p = (10, 0, 0) goes to (-10, 0, 0) and the machine position shifts by (-20,
        // 0, 0).
        move.SetMachinePosition(m + (turned - p));
    }
    else
    {
        Point k = m_definition.GetThirdRotaryDirection();
        // A first head axis carries the third: its direction turns with the
        // first angle (a direction turns about the axis through the origin).
        if (IsHead(m_definition.GetFirstSide()))
        {
            k = post::RotatePointAroundAxis(k, m_definition.GetFirstRotaryDirection(), Point(),
                                            move.GetAngle(0) * post::kDegToRad);
            const double length = std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z);
            // A zero direction cannot be normalised; throwing here avoids a division by zero that
            // would spoil the position.
            if (length == 0.0)
                throw qvcadcamException(qvcadcamException::NULL_VECTOR_NORMALIZE);
            k = k * (1.0 / length);
        }
        // The head travels with the machine position, so its axis line passes through the third
        // point shifted by m.
        const Point turned =
            post::RotatePointAroundAxis(p, k, m_definition.GetThirdRotaryPoint() + m, radians);
        // The turn swings the tip from p to turned, and the head moves the opposite way to bring
        // it back. With m = 0, p = (0, 0, 0), the line along Y through (0, 0, 100) and 180
        // degrees, the tip swings to (0, 0, 200) and the machine position shifts by (0, 0, -200).
        move.SetMachinePosition(m + (p - turned));
    }
    // Only the two modes that include translation go on to the check; the angles are not checked
    // here in any mode.
    const post::qvLTXParam::MachineLimits mode = GetPar().GetMachineLimits();
    if (mode != post::qvLTXParam::TRANSLATION_LIMITS && mode != post::qvLTXParam::ALL_LIMITS)
        return;
    // The derived definition takes over the minimum and maximum of the 6-axis machine, so the
    // check uses the same box. The move already holds its new position when a limit is reported.
    const post::qv5axMachDef five = Get5axMachDef(m_definition);
    post::qvPostLimitType record;
    if (post::CheckTranslationalLimits(move, five, record, kTranslationalLimitTolerance))
        ExceedingLimit(record, five);
}
