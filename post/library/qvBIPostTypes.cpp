#include "post/library/qvBIPostTypes.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvFrameHelpers.h"
#include "foundation/post/qvMatrixHelpers.h"
#include "foundation/tools/qvBITools.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvBOPostTypes.h"
#include "post/library/qvPostException.h"

#include <type_traits>
#include <utility>

namespace post
{

namespace
{

using Units = measures::qvUnitsFactory::Units;

// The first stream version that holds each field.
constexpr uint32_t kUnitsSince = 25;
constexpr uint32_t kLimitsSince = 16;
constexpr uint32_t kLimitToleranceSince = 55;
constexpr uint32_t kPostingSwitchSince = 100;
constexpr uint32_t kOneInterpolationByteSince = 156;
constexpr uint32_t kTwoInterpolationBytesSince = 162;
constexpr uint32_t kInterpolationTypeSince = 165;
constexpr uint32_t kAlignmentSince = 181;
constexpr uint32_t kMachineLimitsByteSince = 185;
constexpr uint32_t kInterpolationCountSince = 220;
constexpr uint32_t kToolPathToleranceSince = 342;
constexpr uint32_t k3axFallbackSince = 361;
constexpr uint32_t kControlDefSince = 50;
constexpr uint32_t kDynamicsSince = 262;
constexpr uint32_t kMachDefKindSince = 109;
constexpr uint32_t kFactorySince = 144;
constexpr uint32_t kAxisDirectionsSince = 205;
constexpr uint32_t kSidesSince = 226;
constexpr uint32_t kNoDroppedIntSince = 244;
constexpr uint32_t kTransformsSince = 282;
constexpr uint32_t kListTagSince = 119;
constexpr uint32_t kTimeSince = 41;
constexpr uint32_t kTypeWithRecordSince = 83;
constexpr uint32_t kExtraSince = 92;
constexpr uint32_t kSourceSince = 103;
constexpr uint32_t kWithoutRecordSince = 191;
constexpr uint32_t kTypeSince = 210;
constexpr uint32_t kArcSince = 373;

// What older streams put in place of the fields they lack.
constexpr double kOldPoleAngleTolerance = 0.57;
constexpr int32_t kOldFactory = qvMachDefBuilder::MANUAL;
constexpr int32_t kOldTwoByteInterpolation = 2;
constexpr int32_t kOldOneByteInterpolation = 1;

constexpr int32_t kLargestMoveType = qvPostedMove::CONTOUR;
constexpr int32_t kLargestSingularity = 2;
constexpr int32_t kMetricCode = 1;
constexpr int32_t kSwappedAxesNote = 5;
constexpr int32_t kReplacedAxisNote = 6;
const char* const kLostDataText = "BinLostData";
const char* const kMatrixPresent = "VALIDE";
const char* const kMatrixAbsent = "QV_NULL";

bool IsKind(int32_t kind)
{
    return kind >= qvMachDef::AXES_3 && kind <= qvMachDef::AXES_6;
}

void ThrowWrongTag()
{
    throw qvcadcamException(qvcadcamException::BINARY_VERSION_MISMATCH);
}

Units ToUnits(int32_t units)
{
    return static_cast<Units>(units);
}

} // namespace

qvBIPostTypes::qvBIPostTypes(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                             cadcam::LostDataList& lostData, bool wideStrings, bool sizes64)
    : m_stream(stream), m_basicReader(stream, compact, wideStrings, sizes64),
      m_cadcamReader(stream, version, compact, lostData, wideStrings, sizes64), m_version(version),
      m_lostData(lostData)
{
    cadcam::CheckBinaryVersion(version, kPostTypesVersion);
}

qvBIPostTypes::~qvBIPostTypes() = default;

uint32_t qvBIPostTypes::GetMaxVersion() const
{
    return kPostTypesVersion;
}

uint8_t qvBIPostTypes::ReadByte()
{
    unsigned char value = 0;
    m_basicReader >> value;
    return value;
}

bool qvBIPostTypes::ReadBool()
{
    bool value = false;
    m_basicReader >> value;
    return value;
}

misc::qvBinInputStream& qvBIPostTypes::ReadUnits(int32_t& units)
{
    return m_cadcamReader.ReadUnits(units);
}

misc::qvBinInputStream& qvBIPostTypes::ReadPoint(qvPostedPoint& point)
{
    m_basicReader >> point.x;
    m_basicReader >> point.y;
    return m_basicReader >> point.z;
}

misc::qvBinInputStream& qvBIPostTypes::ReadMachDynamics(qvMachDynamics& dynamics)
{
    if (m_version < kDynamicsSince)
    {
        dynamics = qvMachDynamics();
        return m_stream;
    }
    int32_t units = 0;
    double feed = 0.0;
    double rapid = 0.0;
    double toolChange = 0.0;
    ReadUnits(units);
    m_basicReader >> feed;
    m_basicReader >> rapid;
    m_basicReader >> toolChange;
    dynamics = qvMachDynamics(ToUnits(units), feed, rapid, toolChange);
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadMachineLimits(int32_t& value)
{
    value = ReadByte();
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadFirstSelectionMode(int32_t& value)
{
    value = ReadByte();
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadSecondSelectionMode(int32_t& value)
{
    value = ReadByte();
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadInterpolationType(int32_t& value)
{
    value = ReadByte();
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadInterpolationCount(int32_t& value)
{
    value = ReadByte();
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadParameters(misc::qvAutoPointer<qvLTXParam>& parameters)
{
    int32_t units = kMetricCode;
    if (m_version >= kUnitsSince)
        ReadUnits(units);
    else
        units = ReadByte() == kMetricCode ? measures::qvUnitsFactory::METRIC
                                          : measures::qvUnitsFactory::INCH;
    misc::qvAutoPointer<qvLTXParam> read(new qvLTXParam(ToUnits(units)));
    qvLTXParam& p = *read;
    double value = 0.0;
    int32_t code = 0;

    p.SetFirstSolution(ReadBool());
    p.SetSecondSolution(ReadBool());
    m_basicReader >> value;
    p.SetLargeAngleJumpLimit(value);
    m_basicReader >> value;
    p.SetAngleStep(value);
    m_basicReader >> value;
    p.SetLinearStep(value);
    p.SetUseLinearStep(ReadBool());
    m_basicReader >> value;
    p.SetRetractDistance(value);

    if (m_version >= kLimitsSince)
        m_basicReader >> value;
    else
        value = kOldPoleAngleTolerance;
    p.SetPoleAngleTolerance(value);

    if (m_version >= kMachineLimitsByteSince)
        ReadMachineLimits(code);
    else if (m_version >= kLimitsSince)
        code = ReadBool() ? qvLTXParam::ALL_LIMITS : qvLTXParam::NO_LIMITS;
    else
        code = qvLTXParam::NO_LIMITS;
    p.SetMachineLimits(static_cast<qvLTXParam::MachineLimits>(code));

    if (m_version >= kLimitToleranceSince)
    {
        m_basicReader >> value;
        p.SetLimitTolerance(value);
        ReadFirstSelectionMode(code);
        p.SetFirstSelectionMode(code);
        ReadSecondSelectionMode(code);
        p.SetSecondSelectionMode(code);
        m_basicReader >> value;
        p.SetSelectionValue(value);
    }
    else
    {
        p.SetLimitTolerance(0.0001);
        p.SetFirstSelectionMode(0);
        p.SetSecondSelectionMode(0);
        p.SetSelectionValue(0.0);
    }

    p.SetPostingSwitch(m_version >= kPostingSwitchSince ? ReadBool() : false);

    if (m_version >= kInterpolationTypeSince)
        ReadInterpolationType(code);
    else if (m_version >= kTwoInterpolationBytesSince)
    {
        const bool first = ReadBool();
        const bool second = ReadBool();
        code = first || second ? kOldTwoByteInterpolation : 0;
    }
    else if (m_version >= kOneInterpolationByteSince)
        code = ReadBool() ? kOldOneByteInterpolation : 0;
    else
        code = 0;
    p.SetInterpolationType(code);

    p.SetAlignToolPath(m_version >= kAlignmentSince ? ReadBool() : false);

    if (m_version >= kInterpolationCountSince)
    {
        ReadInterpolationCount(code);
        p.SetInterpolationCount(code);
        p.SetRetractToMachineLimits(ReadBool());
    }
    else
    {
        p.SetInterpolationCount(0);
        p.SetRetractToMachineLimits(false);
    }

    if (m_version >= kToolPathToleranceSince)
    {
        m_basicReader >> value;
        p.SetToolPathTolerance(value);
        p.Set4axSwitch(ReadBool());
    }
    else
        p.Set4axSwitch(false);

    p.Set3axFallback(m_version >= k3axFallbackSince ? ReadBool() : true);
    parameters = read;
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadAngleLimit(int32_t& mode)
{
    return m_basicReader >> mode;
}

misc::qvBinInputStream& qvBIPostTypes::ReadControlDef(qv5axControlDef& control)
{
    int32_t first = 0;
    int32_t second = 0;
    if (m_version >= kControlDefSince)
    {
        ReadAngleLimit(first);
        ReadAngleLimit(second);
    }
    control.SetFirstAngleLimit(static_cast<qv5axControlDef::angleLimit>(first));
    control.SetSecondAngleLimit(static_cast<qv5axControlDef::angleLimit>(second));
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadMachDefKind(int32_t& kind)
{
    return m_basicReader >> kind;
}

misc::qvBinInputStream& qvBIPostTypes::ReadSide(int32_t& side)
{
    return m_basicReader >> side;
}

misc::qvBinInputStream& qvBIPostTypes::Read5axConfiguration(int32_t& configuration)
{
    return m_basicReader >> configuration;
}

misc::qvBinInputStream& qvBIPostTypes::Read4axConfiguration(int32_t& configuration)
{
    return m_basicReader >> configuration;
}

misc::qvBinInputStream& qvBIPostTypes::ReadFactory(int32_t& factory)
{
    return m_basicReader >> factory;
}

void qvBIPostTypes::ReadStrings(std::vector<std::string>& strings)
{
    uint32_t count = 0;
    m_basicReader >> count;
    // Grown as the strings arrive: the count alone is not trusted.
    std::vector<std::string> read;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string text;
        m_basicReader >> text;
        read.push_back(std::move(text));
    }
    strings.swap(read);
}

misc::qvBinInputStream& qvBIPostTypes::ReadMachDefBuilder(qvMachDefBuilder& builder)
{
    misc::qvAutoPointer<qvMachDef> definition;
    ReadMachDef(definition);
    std::vector<std::string> names;
    ReadStrings(names);
    int32_t factory = kOldFactory;
    if (m_version >= kFactorySince)
        ReadFactory(factory);
    builder.SetMachDef(definition);
    builder.SetAxisNames(names);
    builder.SetFactory(static_cast<qvMachDefBuilder::MachDefFactory>(factory));
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadMachDef(misc::qvAutoPointer<qvMachDef>& definition)
{
    typedef qvMachDef::Point Point;
    int32_t units = kMetricCode;
    if (m_version >= kUnitsSince)
        ReadUnits(units);
    int32_t kind = qvMachDef::AXES_5;
    if (m_version >= kMachDefKindSince)
        ReadMachDefKind(kind);
    if (!IsKind(kind))
        throw qvPostException(5031);

    int32_t configuration = 0;
    int32_t sides[3] = {0, 0, 0};
    Point spindle;
    Point directions[3];
    Point points[3];
    double limits[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    switch (kind)
    {
    case qvMachDef::AXES_3:
        ReadPoint(spindle);
        break;
    case qvMachDef::AXES_4:
        Read4axConfiguration(configuration);
        ReadPoint(spindle);
        ReadPoint(directions[0]);
        ReadPoint(points[0]);
        m_basicReader >> limits[0];
        m_basicReader >> limits[1];
        break;
    case qvMachDef::AXES_5:
        Read5axConfiguration(configuration);
        ReadPoint(spindle);
        ReadPoint(directions[0]);
        ReadPoint(directions[1]);
        ReadPoint(points[0]);
        ReadPoint(points[1]);
        for (int i = 0; i < 4; ++i)
            m_basicReader >> limits[i];
        break;
    default:
        if (m_version < kNoDroppedIntSince)
        {
            int32_t dropped = 0;
            m_basicReader >> dropped;
        }
        ReadPoint(spindle);
        for (Point& direction : directions)
            ReadPoint(direction);
        for (Point& point : points)
            ReadPoint(point);
        for (double& limit : limits)
            m_basicReader >> limit;
        if (m_version >= kSidesSince)
            for (int32_t& side : sides)
                ReadSide(side);
        break;
    }

    Point minimum(-kNoMachineLimit, -kNoMachineLimit, -kNoMachineLimit);
    Point maximum(kNoMachineLimit, kNoMachineLimit, kNoMachineLimit);
    if (m_version >= kLimitsSince)
    {
        ReadPoint(minimum);
        ReadPoint(maximum);
    }
    Point axes[3] = {Point(1.0, 0.0, 0.0), Point(0.0, 1.0, 0.0), Point(0.0, 0.0, 1.0)};
    if (m_version >= kAxisDirectionsSince)
        for (Point& axis : axes)
            ReadPoint(axis);
    MatrixPointer holder;
    MatrixPointer workpiece;
    if (m_version >= kTransformsSince)
    {
        ReadMatrix(holder);
        ReadMatrix(workpiece);
    }

    const Units u = ToUnits(units);
    misc::qvAutoPointer<qvMachDef> built;
    switch (kind)
    {
    case qvMachDef::AXES_3:
        built = misc::qvAutoPointer<qvMachDef>(new qv3axMachDef(
            u, spindle, minimum, maximum, axes[0], axes[1], axes[2], workpiece, holder, true));
        break;
    case qvMachDef::AXES_4:
        built = misc::qvAutoPointer<qvMachDef>(new qv4axMachDef(
            configuration, u, spindle, directions[0], points[0], limits[0], limits[1], minimum,
            maximum, axes[0], axes[1], axes[2], workpiece, holder, true));
        break;
    case qvMachDef::AXES_5:
    {
        // Old streams could hold the spindle along the second axis, which
        // today's kinematics refuse: the axes are swapped, or the second one
        // is turned off the spindle when the first lies along it too. Zero
        // directions are left to the validation.
        int32_t note = 0;
        if (!IsZeroDirection(spindle) && !IsZeroDirection(directions[1]) &&
            mathdef::AreParallel(spindle, directions[1]))
        {
            if (!mathdef::AreParallel(spindle, directions[0]))
            {
                std::swap(directions[0], directions[1]);
                note = kSwappedAxesNote;
            }
            else
            {
                Point around = directions[1];
                Point u1;
                Point v1;
                PerpendicularFrame(around, false, u1, v1);
                directions[1] = u1;
                note = kReplacedAxisNote;
            }
        }
        built = misc::qvAutoPointer<qvMachDef>(
            new qv5axMachDef(configuration, u, spindle, directions[0], directions[1], points[0],
                             points[1], limits[0], limits[1], limits[2], limits[3], minimum,
                             maximum, axes[0], axes[1], axes[2], workpiece, holder, true));
        if (note != 0)
            m_lostData.push_back(cadcam::LostDataNote{kLostDataText, note});
        break;
    }
    default:
        built = misc::qvAutoPointer<qvMachDef>(new qv6axMachDef(
            sides[0], sides[1], sides[2], u, spindle, directions[0], directions[1], directions[2],
            points[0], points[1], points[2], limits[0], limits[1], limits[2], limits[3], limits[4],
            minimum, maximum, axes[0], axes[1], axes[2], workpiece, holder, true));
        break;
    }
    definition = built;
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadListKind(int32_t& kind)
{
    return m_basicReader >> kind;
}

misc::qvBinInputStream& qvBIPostTypes::ReadPostedMoveType(int32_t& type)
{
    int32_t value = 0;
    m_basicReader >> value;
    if (value < 0 || value > kLargestMoveType)
        throw qvcadcamException(qvcadcamException::UNKNOWN_TYPES_VALUE);
    type = value;
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::Read6axSingularity(int32_t& singularity)
{
    int32_t value = 0;
    m_basicReader >> value;
    if (value < 0 || value > kLargestSingularity)
        throw qvcadcamException(qvcadcamException::UNKNOWN_MOVE_TYPE);
    singularity = value;
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::Read5axSingularity(int32_t& singularity)
{
    int32_t value = 0;
    m_basicReader >> value;
    if (value < 0 || value > kLargestSingularity)
        throw qvcadcamException(qvcadcamException::UNKNOWN_MOVE_TYPE);
    singularity = value;
    return m_stream;
}

template <class Move, class KindFields>
void qvBIPostTypes::ReadMoveFields(Move& move, KindFields kindFields)
{
    qvPostedPoint point;
    ReadPoint(point);
    move.SetMachinePosition(point);
    ReadPoint(point);
    move.SetPartPosition(point);
    ReadPoint(point);
    move.SetToolOrientation(point);
    kindFields();
    double value = 0.0;
    m_basicReader >> value;
    move.SetFeedRate(value);
    move.SetRapid(ReadBool());
    const bool withoutRecord = m_version >= kWithoutRecordSince && ReadBool();
    move.SetHasInput(!withoutRecord);
    int32_t type = 0;
    if (m_version >= kTypeSince || (m_version >= kTypeWithRecordSince && !withoutRecord))
        ReadPostedMoveType(type);
    move.SetType(static_cast<qvPostedMove::Types>(type));
    value = 0.0;
    if (m_version >= kTimeSince)
        m_basicReader >> value;
    move.SetTime(value);
    if (!withoutRecord)
    {
        if (m_version >= kExtraSince && ReadBool())
        {
            ReadPoint(point);
            move.SetExtraPoint(point);
            ReadPoint(point);
            move.SetExtraVector(point);
            int32_t extraValue = 0;
            m_basicReader >> extraValue;
            move.SetExtraValue(extraValue);
        }
        if (m_version >= kSourceSince)
        {
            int32_t index = 0;
            m_basicReader >> index;
            move.SetInputMoveIndex(index);
            move.SetInputInserted(ReadBool());
        }
    }
    if (m_version >= kArcSince && ReadBool())
    {
        misc::qvAutoPointer<qvPostedArcMove> arc(new qvPostedArcMove);
        m_basicReader >> arc->m_direction;
        m_basicReader >> arc->m_arcKind;
        m_basicReader >> arc->m_radius;
        ReadPoint(arc->m_centre);
        ReadPoint(arc->m_machineCentre);
        m_basicReader >> arc->m_place;
        ReadPoint(arc->m_normal);
        move.GetArcMoveReference() = arc;
    }
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPosted6axMove& move)
{
    ReadMoveFields(move,
                   [&]
                   {
                       double angle = 0.0;
                       for (int16_t i = 0; i < 3; ++i)
                       {
                           m_basicReader >> angle;
                           move.SetAngle(angle, i);
                       }
                       int32_t singularity = 0;
                       Read6axSingularity(singularity);
                       move.SetSingularity(singularity);
                   });
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPosted5axMove& move)
{
    ReadMoveFields(move,
                   [&]
                   {
                       double angle = 0.0;
                       for (int16_t i = 0; i < 2; ++i)
                       {
                           m_basicReader >> angle;
                           move.SetAngle(angle, i);
                       }
                       int32_t singularity = 0;
                       Read5axSingularity(singularity);
                       move.SetSingularity(singularity);
                   });
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPosted4axMove& move)
{
    ReadMoveFields(move,
                   [&]
                   {
                       double angle = 0.0;
                       m_basicReader >> angle;
                       move.SetAngle(angle);
                   });
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPosted3axMove& move)
{
    ReadMoveFields(move, [] {});
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::ReadMatrix(MatrixPointer& matrix)
{
    std::string tag;
    m_basicReader >> tag;
    if (tag == kMatrixAbsent)
    {
        matrix = MatrixPointer();
        return m_stream;
    }
    // Any other tag would put every later value out of step.
    if (tag != kMatrixPresent)
        ThrowWrongTag();
    MatrixPointer read(new Matrix);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m_basicReader >> (*read)(row, column);
    matrix = read;
    return m_stream;
}

template <class List> void qvBIPostTypes::ReadList(misc::qvAutoPointer<List>& list, int32_t tag)
{
    if (list.IsNull())
        throw qvPostException(5047);
    // Streams without tags hold 5-axis lists only.
    if (m_version < kListTagSince && tag != qvMachDef::AXES_5)
        ThrowWrongTag();
    uint32_t count = 0;
    m_basicReader >> count;
    if (m_version >= kListTagSince)
    {
        int32_t kind = 0;
        ReadListKind(kind);
        if (kind != tag)
            ThrowWrongTag();
    }
    // Each move is appended once it was read: the count alone allocates
    // nothing.
    typedef typename std::decay<decltype(*list->begin())>::type Move;
    for (uint32_t i = 0; i < count; ++i)
    {
        Move move;
        *this >> move;
        list->Append(move);
    }
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPosted6axListPointer& list)
{
    ReadList(list, qvMachDef::AXES_6);
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPosted5axListPointer& list)
{
    ReadList(list, qvMachDef::AXES_5);
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPosted4axListPointer& list)
{
    ReadList(list, qvMachDef::AXES_4);
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPosted3axListPointer& list)
{
    ReadList(list, qvMachDef::AXES_3);
    return m_stream;
}

misc::qvBinInputStream& qvBIPostTypes::operator>>(qvPostedTP& path)
{
    uint32_t count = 0;
    m_basicReader >> count;
    int32_t kind = qvMachDef::AXES_5;
    if (m_version >= kListTagSince)
    {
        ReadListKind(kind);
        if (!IsKind(kind))
            ThrowWrongTag();
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        qvPostedTP::MovePointer fresh;
        switch (kind)
        {
        case qvMachDef::AXES_3:
            fresh = qvPostedTP::MovePointer(new qvPosted3axMove);
            break;
        case qvMachDef::AXES_4:
            fresh = qvPostedTP::MovePointer(new qvPosted4axMove);
            break;
        case qvMachDef::AXES_5:
            fresh = qvPostedTP::MovePointer(new qvPosted5axMove);
            break;
        default:
            fresh = qvPostedTP::MovePointer(new qvPosted6axMove);
            break;
        }
        qvPostedTP::MovePointer read;
        qvPostedVisitorBinInput input(*this, read);
        fresh->Accept(input);
        path.PushBack(read);
    }
    if (m_version >= kAlignmentSince)
    {
        MatrixPointer matrix;
        ReadMatrix(matrix);
        if (!matrix.IsNull())
            path.SetAlignMatrix(matrix);
    }
    return m_stream;
}

template <class Move> void qvPostedVisitorBinInput::Read()
{
    Move move;
    m_reader >> move;
    m_move = misc::qvAutoPointer<qvPostedMove>(new Move(move));
}

void qvPostedVisitorBinInput::Visit(qvPosted6axMove&)
{
    Read<qvPosted6axMove>();
}

void qvPostedVisitorBinInput::Visit(qvPosted5axMove&)
{
    Read<qvPosted5axMove>();
}

void qvPostedVisitorBinInput::Visit(qvPosted4axMove&)
{
    Read<qvPosted4axMove>();
}

void qvPostedVisitorBinInput::Visit(qvPosted3axMove&)
{
    Read<qvPosted3axMove>();
}

void qvPostedVisitorBinInput::Visit(qvPostedMove&)
{
    throw qvPostException(2503);
}

} // namespace post
