/*
 * Implements one posted move for machines with 3 to 6 axes: a common base holds positions,
 * orientation, feed and flags, and the derived classes add their rotary angles. Two optional parts
 * hang off the base, a record of input data drawn from a per-thread memory pool and an arc.
 * Copying a move duplicates both parts, while moving it hands them over and leaves the source
 * without either. A move without a record is light, and the accessors of its input data throw
 * until SetHasInput gives it one. Accept and Clone serve callers that hold a move only through its
 * base.
 */
#include "post/library/qvPostedMove.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMemoryPool.h"
#include "foundation/post/qvAngleHelpers.h"
#include "post/library/qvPostException.h"
#include "post/library/qvPostedVisitor.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace post
{

namespace
{

const double kEqualTolerance = 1e-12;
const uint32_t kMissingInput = 5048;

// The tolerance is absolute and inclusive. From 8192 upwards neighbouring doubles lie at least
// 1.8e-12 apart, so there only identical values pass.
bool Near(double a, double b)
{
    return std::fabs(a - b) <= kEqualTolerance;
}

bool NearPoint(const qvPostedPoint& a, const qvPostedPoint& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// A move of a posting run carries its record; only a light move lacks it.
std::unique_ptr<qvExtendedPostedMove> MakeRecord(const qvPostedPoint& extraPoint,
                                                 const qvPostedPoint& extraVector,
                                                 int32_t extraValue, bool extraPresent,
                                                 int32_t sourceIndex, bool inserted)
{
    std::unique_ptr<qvExtendedPostedMove> record(new qvExtendedPostedMove);
    record->m_extraPoint = extraPoint;
    record->m_extraVector = extraVector;
    record->m_extraValue = extraValue;
    record->m_extraPresent = extraPresent;
    record->m_sourceIndex = sourceIndex;
    record->m_inserted = inserted;
    return record;
}

typedef misc::qvAutoPointer<misc::qvMemoryPool> RecordPoolPointer;

// In front of each record: the pool its node came from, shared, so that the
// pool outlives its thread while records of it live.
struct RecordHeader
{
    RecordPoolPointer m_pool;
};
// operator new returns the address one header past the start of the node, so the header's size
// must be a multiple of the record's alignment.
static_assert(sizeof(RecordHeader) % alignof(qvExtendedPostedMove) == 0,
              "the record follows its header aligned");

constexpr uint32_t kRecordNodeSize = sizeof(RecordHeader) + sizeof(qvExtendedPostedMove);
constexpr uint32_t kRecordArenaSize = 262144;

const RecordPoolPointer& ThreadRecordPool()
{
    // Empty arenas go back: the records of a run go with its moves.
    thread_local const RecordPoolPointer t_pool(
        new misc::qvMemoryPool(kRecordNodeSize, kRecordArenaSize, true));
    return t_pool;
}

} // namespace

// Places a header in front of the record and returns the address just behind it. operator delete
// steps back by the same amount, so the two must change together. Pool failures leave as
// std::bad_alloc, the exception that callers of new expect.
void* qvExtendedPostedMove::operator new(std::size_t size)
{
    try
    {
        const RecordPoolPointer& pool = ThreadRecordPool();
        void* node = pool->Alloc(sizeof(RecordHeader) + size);
        return new (node) RecordHeader{pool} + 1;
    }
    catch (const misc::qvException&)
    {
        throw std::bad_alloc();
    }
}

// Finds the pool through the header and not through the current thread, so a record deleted on
// another thread still goes back to the pool that supplied it.
void qvExtendedPostedMove::operator delete(void* record) noexcept
{
    if (record == nullptr)
        return;
    RecordHeader* header = static_cast<RecordHeader*>(record) - 1;
    // Kept until the node is back: this record may hold the pool's last share.
    const RecordPoolPointer pool = header->m_pool;
    // The header gives up its share while its memory is still valid; after Free the node must not
    // be touched.
    header->~RecordHeader();
    try
    {
        pool->Free(header);
    }
    catch (const misc::qvException&)
    {
        // Only a node of another pool could get here.
    }
}

// Two records with equal flags and index count as equal without a look at the extra fields when
// neither has extra data, so leftover values there do not matter.
bool qvExtendedPostedMove::operator==(const qvExtendedPostedMove& other) const
{
    if (this == &other)
        return true;
    if (m_extraPresent != other.m_extraPresent || m_sourceIndex != other.m_sourceIndex ||
        m_inserted != other.m_inserted)
        return false;
    if (!m_extraPresent)
        return true;
    // The tolerance applies to the distance, not to each coordinate as in NearPoint. Points that
    // differ by 1e-12 in all three coordinates are 1.7e-12 apart and fail here, though NearPoint
    // would accept them.
    return (m_extraPoint - other.m_extraPoint).Length() <= kEqualTolerance &&
           (m_extraVector - other.m_extraVector).Length() <= kEqualTolerance &&
           m_extraValue == other.m_extraValue;
}

// Compares without tolerance: a copied arc equals its source, but an arc computed again may differ
// in the last bit and then makes the whole move unequal.
bool qvPostedArcMove::operator==(const qvPostedArcMove& other) const
{
    auto same = [](const qvPostedPoint& a, const qvPostedPoint& b)
    { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return m_direction == other.m_direction && m_arcKind == other.m_arcKind &&
           m_radius == other.m_radius && same(m_centre, other.m_centre) &&
           same(m_machineCentre, other.m_machineCentre) && m_place == other.m_place &&
           same(m_normal, other.m_normal);
}

// Passing true makes a light move. Passing false attaches a default record, so the setters of the
// input data work at once.
qvPostedMove::qvPostedMove(bool withoutInput)
    : m_type(static_cast<Types>(0)), m_toolOrientation(0.0, 0.0, 1.0),
      m_extended(withoutInput ? nullptr : new qvExtendedPostedMove), m_rapid(false),
      m_feedRate(0.0), m_auxiliary(0.0f), m_time(0.0)
{
}

// Attaches no record, so the result is a light move. Code that needs input data must use the
// longer constructor or call SetHasInput(true) before any access.
qvPostedMove::qvPostedMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                           const qvPostedPoint& toolOrientation, double feedRate, bool rapid,
                           Types type)
    : m_type(type), m_machinePosition(machinePosition), m_partPosition(partPosition),
      m_toolOrientation(toolOrientation), m_rapid(rapid), m_feedRate(feedRate), m_auxiliary(0.0f),
      m_time(0.0)
{
}

qvPostedMove::qvPostedMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                           const qvPostedPoint& toolOrientation, double feedRate, bool rapid,
                           Types type, const qvPostedPoint& extraPoint,
                           const qvPostedPoint& extraVector, int32_t extraValue, bool extraPresent,
                           int32_t sourceIndex, bool inserted)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type)
{
    // The delegated constructor has set up a light move by now; attaching the record turns it into
    // a full one.
    m_extended =
        MakeRecord(extraPoint, extraVector, extraValue, extraPresent, sourceIndex, inserted);
}

// Gives the copy a record and an arc of its own, so a later change to one move does not reach the
// other. A new plain field must be added here, in the move constructor and in AssignValues, or it
// is lost on one of these paths.
qvPostedMove::qvPostedMove(const qvPostedMove& other)
    : m_type(other.m_type), m_machinePosition(other.m_machinePosition),
      m_partPosition(other.m_partPosition), m_toolOrientation(other.m_toolOrientation),
      m_rapid(other.m_rapid), m_feedRate(other.m_feedRate), m_auxiliary(other.m_auxiliary),
      m_time(other.m_time)
{
    if (other.m_extended)
        m_extended.reset(new qvExtendedPostedMove(*other.m_extended));
    if (!other.m_arc.IsNull())
        m_arc = misc::qvAutoPointer<qvPostedArcMove>(new qvPostedArcMove(*other.m_arc));
}

qvPostedMove& qvPostedMove::operator=(const qvPostedMove& other)
{
    if (this == &other)
        return *this;
    AssignValues(other);
    // Writes into the record and arc that this move already has and allocates only where one is
    // missing. A part that the source lacks is dropped, so no old data stays behind.
    if (!other.m_extended)
        m_extended.reset();
    else if (m_extended)
        *m_extended = *other.m_extended;
    else
        m_extended.reset(new qvExtendedPostedMove(*other.m_extended));
    if (other.m_arc.IsNull())
        m_arc = misc::qvAutoPointer<qvPostedArcMove>();
    else
    {
        if (m_arc.IsNull())
            m_arc = misc::qvAutoPointer<qvPostedArcMove>(new qvPostedArcMove);
        *m_arc = *other.m_arc;
    }
    return *this;
}

// The record changes owner through its unique pointer. The arc pointer is shared, so it is copied
// and then cleared in the source; otherwise both moves would refer to one arc, and a copy
// assignment into either would alter the other.
qvPostedMove::qvPostedMove(qvPostedMove&& other) noexcept
    : m_type(other.m_type), m_machinePosition(other.m_machinePosition),
      m_partPosition(other.m_partPosition), m_toolOrientation(other.m_toolOrientation),
      m_extended(std::move(other.m_extended)), m_rapid(other.m_rapid), m_feedRate(other.m_feedRate),
      m_auxiliary(other.m_auxiliary), m_time(other.m_time), m_arc(other.m_arc)
{
    other.m_arc = misc::qvAutoPointer<qvPostedArcMove>();
}

qvPostedMove& qvPostedMove::operator=(qvPostedMove&& other) noexcept
{
    // Without this test a self-assignment would lose the arc, because the source's pointer is
    // cleared at the end.
    if (this == &other)
        return *this;
    AssignValues(other);
    m_extended = std::move(other.m_extended);
    m_arc = other.m_arc;
    other.m_arc = misc::qvAutoPointer<qvPostedArcMove>();
    return *this;
}

qvPostedMove::~qvPostedMove() = default;

// Copies the plain fields only; both assignment operators handle the record and the arc
// themselves. It must not throw, since the move assignment is noexcept.
void qvPostedMove::AssignValues(const qvPostedMove& other) noexcept
{
    m_type = other.m_type;
    m_machinePosition = other.m_machinePosition;
    m_partPosition = other.m_partPosition;
    m_toolOrientation = other.m_toolOrientation;
    m_rapid = other.m_rapid;
    m_feedRate = other.m_feedRate;
    m_auxiliary = other.m_auxiliary;
    m_time = other.m_time;
}

// Passing true keeps an existing record and its data. Passing false destroys the record, so
// switching off and on again yields a default one.
void qvPostedMove::SetHasInput(bool hasInput)
{
    if (!hasInput)
        m_extended.reset();
    else if (!m_extended)
        m_extended.reset(new qvExtendedPostedMove);
}

// The gate for all accessors of the record: a light move throws qvPostException with
// kMissingInput. It is const yet returns a writable record, because the constness of the move does
// not extend to what m_extended points to, so getters and setters can share it.
qvExtendedPostedMove& qvPostedMove::RequireInput() const
{
    if (!m_extended)
        throw qvPostException(kMissingInput);
    return *m_extended;
}

bool qvPostedMove::HasExtraData() const
{
    return RequireInput().m_extraPresent;
}

const qvPostedPoint& qvPostedMove::GetExtraPoint() const
{
    return RequireInput().m_extraPoint;
}

// Setting the point also marks the extra data as present, which the setters of the vector and the
// value do not do. A vector set alone is stored, but HasExtraData stays as it was and the record
// comparison may ignore it.
void qvPostedMove::SetExtraPoint(const qvPostedPoint& point)
{
    qvExtendedPostedMove& record = RequireInput();
    record.m_extraPoint = point;
    record.m_extraPresent = true;
}

const qvPostedPoint& qvPostedMove::GetExtraVector() const
{
    return RequireInput().m_extraVector;
}

void qvPostedMove::SetExtraVector(const qvPostedPoint& vector)
{
    RequireInput().m_extraVector = vector;
}

int32_t qvPostedMove::GetExtraValue() const
{
    return RequireInput().m_extraValue;
}

void qvPostedMove::SetExtraValue(int32_t value)
{
    RequireInput().m_extraValue = value;
}

int32_t qvPostedMove::GetInputMoveIndex() const
{
    return RequireInput().m_sourceIndex;
}

void qvPostedMove::SetInputMoveIndex(int32_t index)
{
    RequireInput().m_sourceIndex = index;
}

bool qvPostedMove::IsInputInserted() const
{
    return RequireInput().m_inserted;
}

void qvPostedMove::SetInputInserted(bool inserted)
{
    RequireInput().m_inserted = inserted;
}

// Stores a copy, so later changes to the caller's arc do not reach this move. The argument must
// not be null, as it is dereferenced at once.
void qvPostedMove::SetArcMove(const misc::qvAutoPointer<qvPostedArcMove>& arc)
{
    m_arc = misc::qvAutoPointer<qvPostedArcMove>(new qvPostedArcMove(*arc));
}

// Positions, orientation, feed rate and time compare within the tolerance, while type, rapid flag
// and auxiliary value must match exactly. Rotary angles are not seen here; a derived class has to
// add them, as the 5-axis move does.
bool qvPostedMove::operator==(const qvPostedMove& other) const
{
    if (this == &other)
        return true;
    if (!NearPoint(m_machinePosition, other.m_machinePosition) ||
        !NearPoint(m_partPosition, other.m_partPosition) ||
        !NearPoint(m_toolOrientation, other.m_toolOrientation) ||
        !Near(m_feedRate, other.m_feedRate))
        return false;
    if (m_type != other.m_type || m_rapid != other.m_rapid || m_auxiliary != other.m_auxiliary ||
        !Near(m_time, other.m_time))
        return false;
    // A light move differs from one with a record, even if that record holds only defaults. Past
    // this test both pointers are set or both are null, so testing one is enough before
    // dereferencing; the arcs below follow the same pattern.
    if (!m_extended != !other.m_extended)
        return false;
    if (m_extended && !(*m_extended == *other.m_extended))
        return false;
    if (m_arc.IsNull() != other.m_arc.IsNull())
        return false;
    return m_arc.IsNull() || *m_arc == *other.m_arc;
}

// 3 axes

qvPosted3axMove::qvPosted3axMove(bool withoutInput) : qvPostedMove(withoutInput) {}

qvPosted3axMove::qvPosted3axMove(const qvPostedPoint& machinePosition,
                                 const qvPostedPoint& partPosition,
                                 const qvPostedPoint& toolOrientation, double feedRate, bool rapid,
                                 Types type)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type)
{
}

qvPosted3axMove::qvPosted3axMove(const qvPostedPoint& machinePosition,
                                 const qvPostedPoint& partPosition,
                                 const qvPostedPoint& toolOrientation, double feedRate, bool rapid,
                                 Types type, const qvPostedPoint& extraPoint,
                                 const qvPostedPoint& extraVector, int32_t extraValue,
                                 bool extraPresent, int32_t sourceIndex, bool inserted)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type,
                   extraPoint, extraVector, extraValue, extraPresent, sourceIndex, inserted)
{
}

// Each derived class repeats this body because the static type of *this selects the overload of
// Visit. A single version in the base would not pass on the axis count.
void qvPosted3axMove::Accept(qvPostedVisitor& visitor)
{
    visitor.Visit(*this);
}

// Replaces whatever target held and returns that same target, so the call can be used inside an
// expression. The result owns its record and arc through the copy constructor of the base.
misc::qvAutoPointer<qvPostedMove>&
qvPosted3axMove::Clone(misc::qvAutoPointer<qvPostedMove>& target) const
{
    target = misc::qvAutoPointer<qvPostedMove>(new qvPosted3axMove(*this));
    return target;
}

// 4 axes

qvPosted4axMove::qvPosted4axMove(bool withoutInput) : qvPostedMove(withoutInput), m_angle(0.0) {}

qvPosted4axMove::qvPosted4axMove(const qvPostedPoint& machinePosition,
                                 const qvPostedPoint& partPosition,
                                 const qvPostedPoint& toolOrientation, double angle,
                                 double feedRate, bool rapid, Types type)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type),
      m_angle(angle)
{
}

qvPosted4axMove::qvPosted4axMove(const qvPostedPoint& machinePosition,
                                 const qvPostedPoint& partPosition,
                                 const qvPostedPoint& toolOrientation, double angle,
                                 double feedRate, bool rapid, Types type,
                                 const qvPostedPoint& extraPoint, const qvPostedPoint& extraVector,
                                 int32_t extraValue, bool extraPresent, int32_t sourceIndex,
                                 bool inserted)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type,
                   extraPoint, extraVector, extraValue, extraPresent, sourceIndex, inserted),
      m_angle(angle)
{
}

// Changes the winding but not the direction on the circle, and n may be negative: 350 with n = -1
// becomes -10. The result is not checked against any travel limit.
void qvPosted4axMove::AddFirstAngleTurns(int n)
{
    m_angle += 360.0 * n;
}

double qvPosted4axMove::AngleDistance(const qvPosted4axMove& other) const
{
    return mathdef::AngleDifference(m_angle, other.m_angle);
}

void qvPosted4axMove::Accept(qvPostedVisitor& visitor)
{
    visitor.Visit(*this);
}

misc::qvAutoPointer<qvPostedMove>&
qvPosted4axMove::Clone(misc::qvAutoPointer<qvPostedMove>& target) const
{
    target = misc::qvAutoPointer<qvPostedMove>(new qvPosted4axMove(*this));
    return target;
}

// 5 axes

qvPosted5axMove::qvPosted5axMove(bool withoutInput)
    : qvPostedMove(withoutInput), m_angles{0.0, 0.0}, m_singularity(0)
{
}

qvPosted5axMove::qvPosted5axMove(const qvPostedPoint& machinePosition,
                                 const qvPostedPoint& partPosition,
                                 const qvPostedPoint& toolOrientation, double firstAngle,
                                 double secondAngle, int32_t singularity, double feedRate,
                                 bool rapid, Types type)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type),
      m_angles{firstAngle, secondAngle}, m_singularity(singularity)
{
}

qvPosted5axMove::qvPosted5axMove(const qvPostedPoint& machinePosition,
                                 const qvPostedPoint& partPosition,
                                 const qvPostedPoint& toolOrientation, double firstAngle,
                                 double secondAngle, int32_t singularity, double feedRate,
                                 bool rapid, Types type, const qvPostedPoint& extraPoint,
                                 const qvPostedPoint& extraVector, int32_t extraValue,
                                 bool extraPresent, int32_t sourceIndex, bool inserted)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type,
                   extraPoint, extraVector, extraValue, extraPresent, sourceIndex, inserted),
      m_angles{firstAngle, secondAngle}, m_singularity(singularity)
{
}

void qvPosted5axMove::AddFirstAngleTurns(int n)
{
    m_angles[0] += 360.0 * n;
}

void qvPosted5axMove::AddSecondAngleTurns(int n)
{
    m_angles[1] += 360.0 * n;
}

// Takes the larger of the two differences, so a result within some bound means that both axes are
// within it.
double qvPosted5axMove::MaxAngleDistance(const qvPosted5axMove& other) const
{
    return std::max(mathdef::AngleDifference(m_angles[0], other.m_angles[0]),
                    mathdef::AngleDifference(m_angles[1], other.m_angles[1]));
}

// The angles compare as plain numbers and not on the circle, so 0 and 360 differ although they
// point the same way. Moves that were shifted by whole turns are therefore unequal to their
// originals.
bool qvPosted5axMove::operator==(const qvPosted5axMove& other) const
{
    return qvPostedMove::operator==(other) && Near(m_angles[0], other.m_angles[0]) &&
           Near(m_angles[1], other.m_angles[1]) && m_singularity == other.m_singularity;
}

void qvPosted5axMove::Accept(qvPostedVisitor& visitor)
{
    visitor.Visit(*this);
}

misc::qvAutoPointer<qvPostedMove>&
qvPosted5axMove::Clone(misc::qvAutoPointer<qvPostedMove>& target) const
{
    target = misc::qvAutoPointer<qvPostedMove>(new qvPosted5axMove(*this));
    return target;
}

// 6 axes

qvPosted6axMove::qvPosted6axMove(bool withoutInput)
    : qvPostedMove(withoutInput), m_angles{0.0, 0.0, 0.0}, m_singularity(0)
{
}

qvPosted6axMove::qvPosted6axMove(const qvPostedPoint& machinePosition,
                                 const qvPostedPoint& partPosition,
                                 const qvPostedPoint& toolOrientation, double firstAngle,
                                 double secondAngle, double thirdAngle, int32_t singularity,
                                 double feedRate, bool rapid, Types type)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type),
      m_angles{firstAngle, secondAngle, thirdAngle}, m_singularity(singularity)
{
}

qvPosted6axMove::qvPosted6axMove(const qvPostedPoint& machinePosition,
                                 const qvPostedPoint& partPosition,
                                 const qvPostedPoint& toolOrientation, double firstAngle,
                                 double secondAngle, double thirdAngle, int32_t singularity,
                                 double feedRate, bool rapid, Types type,
                                 const qvPostedPoint& extraPoint, const qvPostedPoint& extraVector,
                                 int32_t extraValue, bool extraPresent, int32_t sourceIndex,
                                 bool inserted)
    : qvPostedMove(machinePosition, partPosition, toolOrientation, feedRate, rapid, type,
                   extraPoint, extraVector, extraValue, extraPresent, sourceIndex, inserted),
      m_angles{firstAngle, secondAngle, thirdAngle}, m_singularity(singularity)
{
}

// Widens a 5-axis move: the base copy duplicates its record and arc, the first two angles and the
// singularity are taken over, and only the third angle is new. The 5-axis move stays unchanged.
qvPosted6axMove::qvPosted6axMove(const qvPosted5axMove& move, double thirdAngle)
    : qvPostedMove(move), m_angles{move.GetAngle(0), move.GetAngle(1), thirdAngle},
      m_singularity(move.GetSingularity())
{
}

// An index outside 0 to 2 reads the first angle and raises no error, so GetAngle(3) returns the
// same as GetAngle(0).
double qvPosted6axMove::GetAngle(int16_t index) const
{
    return index >= 0 && index <= 2 ? m_angles[index] : m_angles[0];
}

// Unlike the getter, which falls back to the first angle, this ignores an index outside 0 to 2:
// SetAngle(90.0, 3) changes nothing.
void qvPosted6axMove::SetAngle(double angle, int16_t index)
{
    if (index >= 0 && index <= 2)
        m_angles[index] = angle;
}

void qvPosted6axMove::Accept(qvPostedVisitor& visitor)
{
    visitor.Visit(*this);
}

misc::qvAutoPointer<qvPostedMove>&
qvPosted6axMove::Clone(misc::qvAutoPointer<qvPostedMove>& target) const
{
    // The copy must be made as a qvPosted6axMove; copying through a base type would drop the three
    // angles and the singularity.
    target = misc::qvAutoPointer<qvPostedMove>(new qvPosted6axMove(*this));
    return target;
}

} // namespace post
