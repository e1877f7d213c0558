/*
 * Serialises posted moves, tool paths, machine definitions and their parameters as consecutive
 * fields of one binary stream. The two foundation writers and the raw stream all feed that same
 * stream, so the sequence of calls here is the format itself. Records nest: a builder contains a
 * machine definition, a move may contain an arc, and a path ends with a matrix. Where a kind is
 * known only at run time a visitor picks the layout, while the typed lists settle it at compile
 * time. List and path counts are checked before they are written, so a refused one adds nothing to
 * the stream.
 */
#include "post/library/qvBOPostTypes.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvRangeException.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostedMoveCaster.h"

#include <limits>

namespace post
{

namespace
{

// These texts are the presence flag in front of a matrix and part of the stored format, so
// changing either one makes existing streams unreadable.
const char* const kMatrixPresent = "VALIDE";
const char* const kMatrixAbsent = "QV_NULL";
constexpr int32_t kLargestByte = 255;
constexpr unsigned short kRangePrecision = 0;

// The kind's own part of a machine definition, in the order of its record.
class qvMachDefPartWriter : public qvMachineVisitor
{
public:
    // Both writers are borrowed from the calling qvBOPostTypes, so this visitor must not outlive
    // it.
    qvMachDefPartWriter(misc::qvBOBasicTypes& basic, cadcam::qvBOCadcamTypes& cadcam)
        : m_basic(basic), m_cadcam(cadcam)
    {
    }

    void Visit(const qv6axMachDef& d) override
    {
        // The tag goes first because it tells a reader which layout follows. This kind stores no
        // configuration value, and its third axis has one angle where the other two have a minimum
        // and a maximum.
        m_basic << static_cast<int32_t>(qvMachDef::AXES_6);
        Point(d.GetSpindleDirection());
        Point(d.GetFirstRotaryDirection());
        Point(d.GetSecondRotaryDirection());
        Point(d.GetThirdRotaryDirection());
        Point(d.GetFirstRotaryPoint());
        Point(d.GetSecondRotaryPoint());
        Point(d.GetThirdRotaryPoint());
        // Both minima precede both maxima, so the limits of one axis are not neighbours: ranges of
        // -120 to 120 and 0 to 360 are stored as -120, 0, 120, 360.
        m_basic << d.GetFirstMinAngle();
        m_basic << d.GetSecondMinAngle();
        m_basic << d.GetFirstMaxAngle();
        m_basic << d.GetSecondMaxAngle();
        m_basic << d.GetThirdAngle();
        m_basic << d.GetFirstSide();
        m_basic << d.GetSecondSide();
        m_basic << d.GetThirdSide();
    }
    void Visit(const qv5axMachDef& d) override
    {
        m_basic << static_cast<int32_t>(qvMachDef::AXES_5);
        // Unlike in the six-axis part, a configuration value stands between the tag and the
        // directions.
        m_basic << d.GetConfiguration();
        Point(d.GetSpindleDirection());
        Point(d.GetFirstRotaryDirection());
        Point(d.GetSecondRotaryDirection());
        Point(d.GetFirstRotaryPoint());
        Point(d.GetSecondRotaryPoint());
        m_basic << d.GetFirstMinAngle();
        m_basic << d.GetSecondMinAngle();
        m_basic << d.GetFirstMaxAngle();
        m_basic << d.GetSecondMaxAngle();
    }
    void Visit(const qv4axMachDef& d) override
    {
        m_basic << static_cast<int32_t>(qvMachDef::AXES_4);
        m_basic << d.GetConfiguration();
        Point(d.GetSpindleDirection());
        Point(d.GetRotaryAxisDirection());
        Point(d.GetRotaryAxisPoint());
        m_basic << d.GetMinAngle();
        m_basic << d.GetMaxAngle();
    }
    void Visit(const qv3axMachDef& d) override
    {
        m_basic << static_cast<int32_t>(qvMachDef::AXES_3);
        Point(d.GetSpindleDirection());
    }
    // The base type has no tag and no layout of its own, so a definition that dispatches here
    // cannot be stored.
    void Visit(const qvMachDef&) override
    {
        throw misc::qvException(2183, "Abstract function called", nullptr);
    }

private:
    // Points of the kind's part go through the CAD/CAM writer, whereas qvBOPostTypes::WritePoint
    // sends three coordinates to the basic writer; keep each record on the route it uses.
    void Point(const qvMachDef::Point& point) { m_cadcam.WritePoint3d(point); }

    misc::qvBOBasicTypes& m_basic;
    cadcam::qvBOCadcamTypes& m_cadcam;
};

} // namespace

qvBOPostTypes::qvBOPostTypes(misc::qvBinOutputStream& stream, bool compact)
    : m_stream(stream), m_basicWriter(stream, compact), m_cadcamWriter(stream, compact),
      m_compact(compact)
{
}

qvBOPostTypes::~qvBOPostTypes() = default;

void qvBOPostTypes::WriteByte(uint8_t value)
{
    // Goes straight to the stream instead of through m_basicWriter, so the field is one byte wide
    // whatever the compact setting.
    uint64_t count = 1;
    m_stream.Write(&value, count);
}

void qvBOPostTypes::WritePoint(const qvPostedPoint& point)
{
    m_basicWriter << point.x;
    m_basicWriter << point.y;
    m_basicWriter << point.z;
}

void qvBOPostTypes::CheckCount(uint64_t count) const
{
    // A compact stream takes counts up to 65535, so 65536 is refused there but passes in the wide
    // form, whose limit is 4294967295. Callers must run this before the cast to uint32_t, which
    // would silently drop higher bits.
    const uint64_t largest =
        m_compact ? std::numeric_limits<uint16_t>::max() : std::numeric_limits<uint32_t>::max();
    if (count > largest)
        throw misc::qvRangeException<double>(0.0, static_cast<double>(largest),
                                             static_cast<double>(count), kRangePrecision);
}

void qvBOPostTypes::WriteStrings(const std::vector<std::string>& strings)
{
    // The count precedes the texts because nothing marks their end; an empty vector is stored as a
    // lone 0.
    CheckCount(strings.size());
    m_basicWriter << static_cast<uint32_t>(strings.size());
    for (const std::string& text : strings)
        m_basicWriter << text;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(measures::qvUnitsFactory::Units units)
{
    return m_basicWriter << static_cast<int32_t>(units);
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvMachDynamics& dynamics)
{
    *this << dynamics.GetUnits();
    m_basicWriter << dynamics.GetFeedRate();
    m_basicWriter << dynamics.GetRapidRate();
    return m_basicWriter << dynamics.GetToolChangeTime();
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qv5axControlDef& control)
{
    m_basicWriter << static_cast<int32_t>(control.GetFirstAngleLimit());
    return m_basicWriter << static_cast<int32_t>(control.GetSecondAngleLimit());
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvLTXParam& p)
{
    // Its field is one byte: a larger count would come back as another one.
    const int32_t count = p.GetInterpolationCount();
    // The test stands before the units are written, so a refused set leaves the stream untouched.
    // Without it the cast further down would turn 256 into 0 and -1 into 255.
    if (count < 0 || count > kLargestByte)
        throw misc::qvRangeException<double>(0.0, kLargestByte, count, kRangePrecision);
    *this << p.GetUnits();
    m_basicWriter << p.GetFirstSolution();
    m_basicWriter << p.GetSecondSolution();
    m_basicWriter << p.GetLargeAngleJumpLimit();
    m_basicWriter << p.GetAngleStep();
    m_basicWriter << p.GetLinearStep();
    m_basicWriter << p.GetUseLinearStep();
    m_basicWriter << p.GetRetractDistance();
    m_basicWriter << p.GetPoleAngleTolerance();
    // The machine limits, both selection modes, the interpolation type and the interpolation count
    // take one raw byte each, in between fields of the basic writer. Moving a line therefore
    // shifts the meaning of all that follows it.
    WriteByte(static_cast<uint8_t>(p.GetMachineLimits()));
    m_basicWriter << p.GetLimitTolerance();
    WriteByte(static_cast<uint8_t>(p.GetFirstSelectionMode()));
    WriteByte(static_cast<uint8_t>(p.GetSecondSelectionMode()));
    m_basicWriter << p.GetSelectionValue();
    m_basicWriter << p.GetPostingSwitch();
    WriteByte(static_cast<uint8_t>(p.GetInterpolationType()));
    m_basicWriter << p.GetAlignToolPath();
    WriteByte(static_cast<uint8_t>(count));
    m_basicWriter << p.GetRetractToMachineLimits();
    m_basicWriter << p.GetToolPathTolerance();
    m_basicWriter << p.Get4axSwitch();
    return m_basicWriter << p.Get3axFallback();
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvMachDef& definition)
{
    *this << definition.GetUnits();
    // Accept calls back the Visit of the definition's real kind, which writes the tag and the
    // kind's fields. The common fields must wait until it returns, since a reader needs the tag to
    // know where they begin.
    qvMachDefPartWriter part(m_basicWriter, m_cadcamWriter);
    definition.Accept(part);
    WritePoint(definition.GetMinimum());
    WritePoint(definition.GetMaximum());
    WritePoint(definition.GetXAxisDirection());
    WritePoint(definition.GetYAxisDirection());
    WritePoint(definition.GetZAxisDirection());
    WriteMatrix(definition.GetHolderTransform());
    return WriteMatrix(definition.GetWorkpieceTransform());
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvMachDefBuilder& builder)
{
    *this << *builder.GetMachDef();
    // The names and the factory follow a complete machine definition record, so a change to that
    // record's layout also moves these two. The builder must hold a definition, as it is
    // dereferenced above.
    WriteStrings(builder.GetAxisNames());
    return m_basicWriter << static_cast<int32_t>(builder.GetFactory());
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPostedArcMove& arc)
{
    // An arc record has no presence flag of its own; WriteMoveFields puts one in front of it.
    m_basicWriter << arc.m_direction;
    m_basicWriter << arc.m_arcKind;
    m_basicWriter << arc.m_radius;
    WritePoint(arc.m_centre);
    WritePoint(arc.m_machineCentre);
    m_basicWriter << arc.m_place;
    WritePoint(arc.m_normal);
    return m_stream;
}

misc::qvBinOutputStream& qvBOPostTypes::WriteMatrix(const MatrixPointer& matrix)
{
    if (matrix.IsNull())
        return m_basicWriter << std::string(kMatrixAbsent);
    m_basicWriter << std::string(kMatrixPresent);
    // Sixteen values with the column running fastest: element (1, 2) is value 4 * 1 + 2 + 1 = 7
    // after the tag. For an absent matrix no values follow.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m_basicWriter << (*matrix)(row, column);
    return m_stream;
}

// Shared by the four move kinds, so that their common fields cannot drift apart. The callback must
// write just the fields of the kind, because it runs in the middle of the record.
template <class Move, class KindFields>
void qvBOPostTypes::WriteMoveFields(const Move& move, KindFields kindFields)
{
    WritePoint(move.GetMachinePosition());
    WritePoint(move.GetPartPosition());
    WritePoint(move.GetToolOrientation());
    // Angles and singularity belong between the tool orientation and the feed rate: none for 3
    // axes, one angle for 4, two angles and the singularity for 5, three angles and the
    // singularity for 6.
    kindFields();
    m_basicWriter << move.GetFeedRate();
    m_basicWriter << move.IsRapid();
    // This flag is stored and also decides the layout: when it is true, the extra data, the input
    // move index and the inserted flag are left out altogether, and the arc flag comes right after
    // the time.
    const bool withoutRecord = move.HasNoInput();
    m_basicWriter << withoutRecord;
    m_basicWriter << static_cast<int32_t>(move.GetType());
    m_basicWriter << move.GetTime();
    if (!withoutRecord)
    {
        // The extra flag is itself stored, so without extra data the input index follows a single
        // false.
        const bool extra = move.HasExtraData();
        m_basicWriter << extra;
        if (extra)
        {
            WritePoint(move.GetExtraPoint());
            WritePoint(move.GetExtraVector());
            m_basicWriter << move.GetExtraValue();
        }
        m_basicWriter << move.GetInputMoveIndex();
        m_basicWriter << move.IsInputInserted();
    }
    // Written for moves with and without input alike, so a reader can expect it at the end of each
    // move.
    const bool arc = move.HasArcMove();
    m_basicWriter << arc;
    if (arc)
        *this << *move.GetArcMove();
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPosted3axMove& move)
{
    WriteMoveFields(move, [] {});
    return m_stream;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPosted4axMove& move)
{
    WriteMoveFields(move, [&] { m_basicWriter << move.GetAngle(); });
    return m_stream;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPosted5axMove& move)
{
    WriteMoveFields(move,
                    [&]
                    {
                        m_basicWriter << move.GetAngle(0);
                        m_basicWriter << move.GetAngle(1);
                        m_basicWriter << move.GetSingularity();
                    });
    return m_stream;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPosted6axMove& move)
{
    WriteMoveFields(move,
                    [&]
                    {
                        m_basicWriter << move.GetAngle(0);
                        m_basicWriter << move.GetAngle(1);
                        m_basicWriter << move.GetAngle(2);
                        m_basicWriter << move.GetSingularity();
                    });
    return m_stream;
}

template <class List> void qvBOPostTypes::WriteList(const List& list, int32_t tag)
{
    // Dereferencing and checking come before the first write, so an empty pointer or an excessive
    // count leaves no partial record. An empty list is still valid and yields the count 0 and the
    // tag.
    const auto& moves = *list;
    CheckCount(moves.GetCount());
    m_basicWriter << static_cast<uint32_t>(moves.GetCount());
    m_basicWriter << tag;
    for (const auto& move : moves)
        *this << move;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPosted3axListPointer& list)
{
    WriteList(list, qvMachDef::AXES_3);
    return m_stream;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPosted4axListPointer& list)
{
    WriteList(list, qvMachDef::AXES_4);
    return m_stream;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPosted5axListPointer& list)
{
    WriteList(list, qvMachDef::AXES_5);
    return m_stream;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPosted6axListPointer& list)
{
    WriteList(list, qvMachDef::AXES_6);
    return m_stream;
}

misc::qvBinOutputStream& qvBOPostTypes::operator<<(const qvPostedTP& path)
{
    // Checked first, so that a refused path leaves no half record behind:
    // dereferencing an empty pointer throws.
    for (auto move = path.Begin(); move != path.End(); ++move)
        static_cast<void>(**move);
    CheckCount(path.Size());
    // An empty path has no move to ask, so this value stays and is stored. Otherwise the visitor
    // replaces it with the kind of the first move: three five-axis moves give the count 3, the tag
    // 2, the moves and the matrix.
    int tag = qvMachDef::AXES_5;
    if (path.Size() != 0)
    {
        qvPostedVisitorMoveType kind(tag);
        (*path.Begin())->Accept(kind);
    }
    m_basicWriter << static_cast<uint32_t>(path.Size());
    m_basicWriter << static_cast<int32_t>(tag);
    // Each move dispatches to the Visit of its own kind, which hands it back to the matching
    // operator of this writer.
    qvPostedVisitorBinOutput output(*this);
    for (auto move = path.Begin(); move != path.End(); ++move)
        (*move)->Accept(output);
    // The matrix closes the record even when the path has no moves; the typed lists end with their
    // last move instead.
    return WriteMatrix(path.GetAlignMatrix());
}

void qvPostedVisitorBinOutput::Visit(qvPosted6axMove& move)
{
    m_writer << move;
}

void qvPostedVisitorBinOutput::Visit(qvPosted5axMove& move)
{
    m_writer << move;
}

void qvPostedVisitorBinOutput::Visit(qvPosted4axMove& move)
{
    m_writer << move;
}

void qvPostedVisitorBinOutput::Visit(qvPosted3axMove& move)
{
    m_writer << move;
}

void qvPostedVisitorBinOutput::Visit(qvPostedMove&)
{
    throw misc::qvException(2183, "Abstract function called", nullptr);
}

} // namespace post
