/*
 * Rebuilds tools from tagged records of a versioned binary stream. ReadTool reads the tag and the
 * units, then hands over to the reader for that tag; most tags go through ReadTypedTool, which
 * reads the tool's own parameters and then the common block with ReadBlock. Holder, arbor and part
 * shapes all end in a solid definition. Old records that break later rules are adjusted, and a
 * numbered note goes to the caller's lost data list. ReadTool also stores the default units, which
 * ReadUnits and ReadBlock use where the stream has none.
 */
#include "foundation/tools/qvBITools.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvBinaryLimits.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolShaft.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvWireTool.h"

#include <cmath>
#include <iterator>
#include <sstream>

namespace cadcam
{
namespace
{

typedef misc::qvAutoPointer<qvTool> ToolPointer;
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;

// Versions at which the tool records changed.
constexpr uint32_t kHolderRecord = 22;
// The holder became a full record one version before the arbor, so a version 22 stream has a
// holder record next to an arbor given by two plain numbers.
constexpr uint32_t kArborRecord = 23;
constexpr uint32_t kToolUnits = 25;
constexpr uint32_t kTaperCornerCheck = 33;
constexpr uint32_t kLastOldPolyLine = 48;
constexpr uint32_t kSlotArborCheck = 50;
constexpr uint32_t kSolidRecord = 61;
constexpr uint32_t kShoulderRecord = 130;
constexpr uint32_t kShoulderUnits = 131;
// From this version on the stored shoulder is used as it is. Below it, five tool types (tags 2, 6,
// 10, 16 and 20) replace the shoulder by the one the tool computes for itself.
constexpr uint32_t kOwnShoulderData = 154;
constexpr uint32_t kLollipopOutside = 155;
constexpr uint32_t kGenericPartList = 260;
constexpr uint32_t kConvexFlatness = 287;
constexpr uint32_t kLollipopChecked = 302;
constexpr uint32_t kUnvalidatedParts = 365;

constexpr uint32_t kToolTagCount = 24;

// Codes of the notes on converted old records.
constexpr int32_t kNoteSlotArbor = 3;
constexpr int32_t kNoteTaperDiameter = 4;
constexpr int32_t kNoteLollipopShoulder = 19;
constexpr int32_t kNoteLollipopFlute = 20;
constexpr int32_t kNoteLollipopOutside = 21;
constexpr int32_t kNoteArborReplaced = 28;
constexpr int32_t kNoteHolderReplaced = 29;
const char* const kNoteText = "BinLostData";

bool IsArc(const misc::qvAutoPointer<qv2dGeometry<double>>& element)
{
    return !misc::DynamicPointerCast<qv2dArc<double>>(element).IsNull();
}

// The shoulder a tool made without one has: its diameter and base length go
// into the block's definition.
void TakeShoulder(const qvTypedRevolvedTool& tool, Shoulder& shoulder)
{
    shoulder.SetShoulderDiameter(tool.GetShoulderDefinition().GetShoulderDiameter());
    shoulder.SetShoulderBaseLength(tool.GetShoulderDefinition().GetShoulderBaseLength());
}

} // namespace

// Both limits are inclusive. A version outside them throws, with the version read and the
// supported range in the message.
void CheckBinaryVersion(uint32_t version, uint32_t maximum)
{
    if (version >= kMinBinaryVersion && version <= maximum)
        return;
    std::ostringstream text;
    text << "binary log file version doesn't match logger supported versions.\n"
         << "Version read: " << version << ", version known: " << kMinBinaryVersion << " to "
         << maximum << ". Cannot process this file.";
    qvcadcamException error(qvcadcamException::BINARY_VERSION_MISMATCH);
    error.SetErrorMessage(text.str());
    throw error;
}

// Strips horizontal end elements from an open profile: a first one that runs towards X = 0 and a
// last one that runs away from it. For (5,0), (0,0), (5,8), (0,8) the first element goes from X 5
// to 0 and is dropped; then both ends lie at X = 0 and the loop stops. Arcs at either end, closed
// profiles and profiles with both ends at X = 0 are left alone.
void CleanOldProfileEnds(qv2dContour<double>& contour)
{
    // Each removal exposes a new end element, so the tests start over until a pass removes nothing
    // or one element is left.
    bool removed = true;
    while (removed && contour.GetCount() > 1)
    {
        removed = false;
        const auto& elements = contour.GetElements();
        // Held by pointer copies, because the erasing below changes the list these elements come
        // from.
        const misc::qvAutoPointer<qv2dGeometry<double>> first = elements.front();
        const misc::qvAutoPointer<qv2dGeometry<double>> last = elements.back();
        if (IsArc(first) || IsArc(last))
            return;
        const auto start = contour.GetStartPoint();
        const auto end = contour.GetEndPoint();
        if (std::fabs(start->GetX()) <= kBinaryToolTolerance &&
            std::fabs(end->GetX()) <= kBinaryToolTolerance)
            return;
        // A gap in either X or Y beyond the tolerance makes the profile open.
        const bool open = std::fabs(start->GetX() - end->GetX()) > kBinaryToolTolerance ||
                          std::fabs(start->GetY() - end->GetY()) > kBinaryToolTolerance;
        if (!open)
            return;
        const auto firstStart = first->GetStartPoint();
        const auto firstEnd = first->GetEndPoint();
        const bool dropFirst =
            std::fabs(firstEnd->GetY() - firstStart->GetY()) <= kBinaryToolTolerance &&
            firstEnd->GetX() + kBinaryToolTolerance < firstStart->GetX();
        const auto lastStart = last->GetStartPoint();
        const auto lastEnd = last->GetEndPoint();
        const bool dropLast =
            std::fabs(lastEnd->GetY() - lastStart->GetY()) <= kBinaryToolTolerance &&
            lastStart->GetX() + kBinaryToolTolerance < lastEnd->GetX();
        // Both decisions were made above on the unchanged contour, so dropping the first element
        // does not affect the test of the last.
        if (dropFirst)
        {
            contour.Erase(contour.GetElements().begin());
            removed = true;
        }
        // With two elements, dropping the first may leave just the last, so it can go as well and
        // leave the contour empty.
        if (dropLast && !contour.IsEmpty())
        {
            contour.Erase(std::prev(contour.GetElements().end()));
            removed = true;
        }
    }
}

// The lost data list is held by reference and must outlive this reader. Default units start at 0,
// which stands for none given.
qvBITools::qvBITools(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                     LostDataList& lostData, bool wideStrings, bool sizes64)
    : m_stream(stream), m_basicReader(stream, compact, wideStrings, sizes64),
      m_helper(stream, version, compact, wideStrings, sizes64), m_version(version),
      m_lostData(lostData), m_defaultUnits(0)
{
    // Inside a constructor a virtual call reaches this class's own version, so a maximum set by a
    // derived class has no effect on this check.
    CheckBinaryVersion(version, GetMaxVersion());
}

uint32_t qvBITools::GetMaxVersion() const
{
    return kMaxBinaryVersion;
}

void qvBITools::AddNote(int32_t code)
{
    m_lostData.push_back(LostDataNote{kNoteText, code});
}

namespace
{

// Lengths and angles feed the tools' shape computations.
void CheckFinite(double value)
{
    // False for NaN as well as for both infinities, so one test covers all three.
    if (!std::isfinite(value))
        throw misc::qvException(0, "Tool record holds a value that is not finite", nullptr);
}

} // namespace

// The tool readers take their double measures through here, so a value that is not finite stops
// the record before a tool is built from it.
double qvBITools::ReadDouble()
{
    double value = 0.0;
    m_basicReader >> value;
    CheckFinite(value);
    return value;
}

int32_t qvBITools::ReadInt()
{
    int32_t value = 0;
    m_basicReader >> value;
    return value;
}

// Below version 25 the stream has no units and nothing is read; the default from the last ReadTool
// call is used. A default of 0 throws, since lengths without units could not be interpreted.
qvBITools::Units qvBITools::ReadUnits()
{
    if (m_version >= kToolUnits)
        return static_cast<Units>(ReadInt());
    if (m_defaultUnits == 0)
        throw qvcadcamException(qvcadcamException::DEFAULT_UNITS_UNDEFINED);
    return static_cast<Units>(m_defaultUnits);
}

misc::qvAutoPointer<qvSolidDefinition<double>> qvBITools::ReadRevolvedBody(Units units)
{
    qv2dContour<double> profile;
    m_helper >> profile;
    // The ends must be cleaned before SetContour, which hands the profile to the solid. Profiles
    // from version 365 on are taken as stored.
    if (m_version < kUnvalidatedParts)
        CleanOldProfileEnds(profile);
    misc::qvAutoPointer<qvRevolvedSolidDefinition<double>> solid(
        new qvRevolvedSolidDefinition<double>(units));
    solid->SetContour(profile);
    return solid;
}

// The leading kind selects a revolved profile (0), extruded contours (1) or a mesh (2). The given
// units are those of the new solid. The caller's pointer is set after the solid is complete, so an
// unknown kind or a failed read leaves it unchanged.
misc::qvBinInputStream&
qvBITools::ReadSolidDefinition(misc::qvAutoPointer<qvSolidDefinition<double>>& solid, Units units)
{
    const int32_t kind = ReadInt();
    switch (kind)
    {
    case 0:
        solid = ReadRevolvedBody(units);
        break;
    case 1:
    {
        qvExtrudedContourSet<double> contours;
        const uint32_t count = m_basicReader.ReadSize();
        // Just a reservation: the polylines are appended as they are read, so a count of 0 gives
        // an empty set.
        ReserveBounded(contours.m_contours, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            qv2dPolyLine<double> polyline;
            m_helper >> polyline;
            contours.m_contours.push_back(polyline);
        }
        // The base level stands between the contours and the direction; changing this order would
        // shift every value after it.
        contours.m_baseLevel = ReadDouble();
        qvTPoint3d<double> direction;
        m_helper >> direction;
        // The helper reads points without checking them, so the direction is checked here, one
        // coordinate at a time.
        CheckFinite(direction.x);
        CheckFinite(direction.y);
        CheckFinite(direction.z);
        misc::qvAutoPointer<qvExtrudedSolidDefinition<double>> extruded(
            new qvExtrudedSolidDefinition<double>(units));
        extruded->SetContourSet(contours);
        extruded->SetExtrusionVector(qv3dPoint<double>(direction));
        solid = extruded;
        break;
    }
    case 2:
    {
        // Mesh records older than the ones that store units keep the units set here; newer ones
        // replace them while being read.
        qvTMesh<double> mesh(units);
        m_helper >> mesh;
        misc::qvAutoPointer<qvMeshSolidDefinition<double>> meshSolid(
            new qvMeshSolidDefinition<double>(units));
        meshSolid->SetMesh(mesh);
        solid = meshSolid;
        break;
    }
    default:
        throw qvcadcamException(qvcadcamException::UNKNOWN_SOLID_DEFINITION);
    }
    return m_stream;
}

misc::qvBinInputStream&
qvBITools::ReadToolPartDefinition(misc::qvAutoPointer<qvToolPartDefinition<double>>& part)
{
    const int32_t kind = ReadInt();
    // The kind is checked before the units and the solid are read, although it is needed only
    // after them, so a bad record stops at once.
    if (kind != 0 && kind != 1)
        throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_PART_DEFINITION);
    const Units units = static_cast<Units>(ReadInt());
    misc::qvAutoPointer<qvSolidDefinition<double>> solid;
    ReadSolidDefinition(solid, units);
    if (kind == 0)
        part = misc::qvAutoPointer<qvToolPartDefinition<double>>(
            new qvCuttingPartDefinition<double>(*solid));
    else
        part = misc::qvAutoPointer<qvToolPartDefinition<double>>(
            new qvNonCuttingPartDefinition<double>(*solid));
    return m_stream;
}

// Holders and arbors share three profile forms: a polyline up to version 48, an untagged contour
// for 49 to 60, and a tagged solid definition from 61 on. A version 55 stream, for example, has no
// kind number, so passing it to ReadSolidDefinition would take the first bytes of the contour for
// one.
misc::qvAutoPointer<qvSolidDefinition<double>> qvBITools::ReadPartProfile(Units units)
{
    if (m_version <= kLastOldPolyLine)
    {
        qv2dPolyLine<double> profile;
        m_helper >> profile;
        return misc::qvAutoPointer<qvSolidDefinition<double>>(
            new qvRevolvedSolidDefinition<double>(profile, units));
    }
    if (m_version < kSolidRecord)
        return ReadRevolvedBody(units);
    misc::qvAutoPointer<qvSolidDefinition<double>> solid;
    ReadSolidDefinition(solid, units);
    return solid;
}

// The units stand before the profile. Below version 365 the solid is checked here; later versions
// skip the check.
misc::qvAutoPointer<qvHolderDefinition<double>> qvBITools::ReadHolder()
{
    const Units units = static_cast<Units>(ReadInt());
    misc::qvAutoPointer<qvSolidDefinition<double>> solid = ReadPartProfile(units);
    // Built before the check, so that a holder refused for another reason than self-intersection
    // is still returned as read.
    misc::qvAutoPointer<qvHolderDefinition<double>> holder(new qvHolderDefinition<double>(*solid));
    if (m_version < kUnvalidatedParts)
    {
        try
        {
            HolderValidator validator;
            solid->AcceptVisitor(validator);
        }
        catch (const qvcadcamException& error)
        {
            // Old streams hold profiles that today's rules refuse; only a
            // self-intersecting one is replaced.
            if (error.GetErrorCode() == qvcadcamException::CONTOUR_SELF_INTERSECTS)
            {
                // The replacement has the stored units but none of the stored shape, and the note
                // tells the caller of the loss.
                holder = misc::qvAutoPointer<qvHolderDefinition<double>>(
                    new qvHolderDefinition<double>(units));
                AddNote(kNoteHolderReplaced);
            }
        }
    }
    return holder;
}

// Works like ReadHolder, with the arbor's own validator and note 28. Exceptions of types other
// than qvcadcamException are not caught here and reach the caller.
misc::qvAutoPointer<qvArborDefinition<double>> qvBITools::ReadArbor()
{
    const Units units = static_cast<Units>(ReadInt());
    misc::qvAutoPointer<qvSolidDefinition<double>> solid = ReadPartProfile(units);
    misc::qvAutoPointer<qvArborDefinition<double>> arbor(new qvArborDefinition<double>(*solid));
    if (m_version < kUnvalidatedParts)
    {
        try
        {
            ArborValidator validator;
            solid->AcceptVisitor(validator);
        }
        catch (const qvcadcamException& error)
        {
            if (error.GetErrorCode() == qvcadcamException::CONTOUR_SELF_INTERSECTS)
            {
                arbor = misc::qvAutoPointer<qvArborDefinition<double>>(
                    new qvArborDefinition<double>(units));
                AddNote(kNoteArborReplaced);
            }
        }
    }
    return arbor;
}

// Reads the part shared by the typed tools and the lollipop, in fixed order: three lengths, arbor,
// holder, shoulder. The order also matters within the method, because an old arbor needs the
// shoulder length and an old shoulder needs the holder's units.
void qvBITools::ReadBlock(TypedBlock& block, Units units)
{
    block.m_diameter = ReadDouble();
    block.m_fluteLength = ReadDouble();
    block.m_shoulderLength = ReadDouble();
    if (m_version >= kArborRecord)
        block.m_arbor = ReadArbor();
    else
    {
        // The old length includes the shoulder length, which is taken off: a stored 50 with a
        // shoulder length of 30 gives an arbor 20 long.
        const double diameter = ReadDouble();
        const double length = ReadDouble();
        block.m_arbor = misc::qvAutoPointer<qvArborDefinition<double>>(
            new qvArborDefinition<double>(diameter, length - block.m_shoulderLength, units));
    }
    if (m_version >= kHolderRecord)
        block.m_holder = ReadHolder();
    else
    {
        const double diameter = ReadDouble();
        const double height = ReadDouble();
        block.m_holder = misc::qvAutoPointer<qvHolderDefinition<double>>(
            new qvHolderDefinition<double>(diameter, height, units));
    }
    // Version 130 stores the two shoulder measures without units; from 131 on units come before
    // them. Older streams have no shoulder at all, so below it is made from the tool's diameter
    // and flute length.
    if (m_version >= kShoulderRecord)
    {
        // Without stored units the default units hold; a caller that gave
        // none gets the tool's.
        Units shoulderUnits = m_defaultUnits != 0 ? static_cast<Units>(m_defaultUnits) : units;
        if (m_version >= kShoulderUnits)
            shoulderUnits = static_cast<Units>(ReadInt());
        const double diameter = ReadDouble();
        const double baseLength = ReadDouble();
        block.m_shoulder =
            misc::qvAutoPointer<Shoulder>(new Shoulder(diameter, baseLength, shoulderUnits));
    }
    else
        block.m_shoulder = misc::qvAutoPointer<Shoulder>(
            new Shoulder(block.m_diameter, block.m_fluteLength, block.m_holder->GetUnits()));
}

misc::qvBinInputStream& qvBITools::ReadTool(misc::qvAutoPointer<qvTool>& tool, int32_t defaultUnits)
{
    // Must be set before ReadUnits, and it stays in force for ReadBlock. Each call replaces the
    // value of the one before.
    m_defaultUnits = defaultUnits;
    uint32_t tag = 0;
    m_basicReader >> tag;
    // Checked before the units are read. Valid tags run from 0 to 23, and as the tag is unsigned
    // there is no lower bound to test.
    if (tag >= kToolTagCount)
        throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_TYPE);
    const Units units = ReadUnits();
    ToolPointer read;
    switch (tag)
    {
    // Tags 10, 19, 22 and 23 have readers of their own, because their records do not follow the
    // plain pattern of parameters and then block.
    case 10:
        read = ReadLollipop(units);
        break;
    case 19:
        read = ReadLathe(units);
        break;
    case 22:
        read = ReadGeneric(units);
        break;
    case 23:
    {
        float first = 0.0f;
        float second = 0.0f;
        m_basicReader >> first;
        m_basicReader >> second;
        // These two are floats and do not pass through ReadDouble, so they need the check of their
        // own.
        CheckFinite(first);
        CheckFinite(second);
        read = ToolPointer(new qvWireTool(first, second, units));
        break;
    }
    default:
        read = ReadTypedTool(tag, units);
        break;
    }
    // Assigned at the end, so a throw anywhere above leaves the caller's tool as it was.
    tool = read;
    return m_stream;
}

// Each case first reads the tool's own parameters and then the block. The values go into locals
// because C++ does not fix the order in which constructor arguments are evaluated, and the stream
// order often differs from the argument order.
misc::qvAutoPointer<qvTool> qvBITools::ReadTypedTool(uint32_t tag, Units units)
{
    TypedBlock b;
    switch (tag)
    {
    case 0:
    {
        const double cornerRadius = ReadDouble();
        const double taperAngle = ReadDouble();
        const int32_t cornerType = ReadInt();
        ReadBlock(b, units);
        return ToolPointer(new qvBoreBar(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                         b.m_fluteLength, *b.m_arbor, cornerRadius, taperAngle,
                                         cornerType, *b.m_shoulder, units));
    }
    case 1:
    {
        const double cornerRadius = ReadDouble();
        ReadBlock(b, units);
        return ToolPointer(new qvBullMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                          b.m_fluteLength, *b.m_arbor, cornerRadius, *b.m_shoulder,
                                          units));
    }
    case 2:
    {
        // The corner type comes second in this record but goes to the constructor after the other
        // three values.
        const double cornerRadius = ReadDouble();
        const int32_t cornerType = ReadInt();
        const double taperAngle = ReadDouble();
        const double outside = ReadDouble();
        ReadBlock(b, units);
        // A temporary tool made without a shoulder supplies the measures, which overwrite those
        // ReadBlock stored or derived. This has to happen after ReadBlock, since the temporary
        // needs the block's values.
        if (m_version < kOwnShoulderData)
            TakeShoulder(qvChamferMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                       b.m_fluteLength, *b.m_arbor, cornerRadius, taperAngle,
                                       outside, cornerType, units),
                         *b.m_shoulder);
        return ToolPointer(new qvChamferMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                             b.m_fluteLength, *b.m_arbor, cornerRadius, taperAngle,
                                             outside, cornerType, *b.m_shoulder, units));
    }
    case 3:
        ReadBlock(b, units);
        return ToolPointer(new qvCntrBore(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                          b.m_fluteLength, *b.m_arbor, *b.m_shoulder, units));
    case 4:
    {
        const double cornerRadius = ReadDouble();
        const int32_t cornerType = ReadInt();
        const double tipAngle = ReadDouble();
        ReadBlock(b, units);
        return ToolPointer(new qvCSink(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                       b.m_fluteLength, *b.m_arbor, cornerRadius, cornerType,
                                       tipAngle, *b.m_shoulder, units));
    }
    case 5:
    {
        const double tipAngle = ReadDouble();
        const double shoulderAngle = ReadDouble();
        ReadBlock(b, units);
        return ToolPointer(new qvCtrDrill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                          b.m_fluteLength, *b.m_arbor, tipAngle, shoulderAngle,
                                          *b.m_shoulder, units));
    }
    case 6:
    {
        const double cornerRadius = ReadDouble();
        const double taperAngle = ReadDouble();
        const int32_t cornerType = ReadInt();
        ReadBlock(b, units);
        if (m_version < kOwnShoulderData)
            TakeShoulder(qvDoveMill(b.m_diameter, *b.m_holder, b.m_shoulderLength, b.m_fluteLength,
                                    *b.m_arbor, cornerRadius, taperAngle, cornerType, units),
                         *b.m_shoulder);
        return ToolPointer(new qvDoveMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                          b.m_fluteLength, *b.m_arbor, cornerRadius, taperAngle,
                                          cornerType, *b.m_shoulder, units));
    }
    case 7:
    {
        const double tipAngle = ReadDouble();
        ReadBlock(b, units);
        return ToolPointer(new qvDrill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                       b.m_fluteLength, *b.m_arbor, tipAngle, *b.m_shoulder,
                                       units));
    }
    case 8:
        ReadBlock(b, units);
        return ToolPointer(new qvEndMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                         b.m_fluteLength, *b.m_arbor, *b.m_shoulder, units));
    case 9:
    {
        // Here the outside value comes before the taper angle, the reverse of tag 2.
        const double cornerRadius = ReadDouble();
        const double outside = ReadDouble();
        const double taperAngle = ReadDouble();
        const int32_t cornerType = ReadInt();
        ReadBlock(b, units);
        return ToolPointer(new qvFaceMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                          b.m_fluteLength, *b.m_arbor, cornerRadius, outside,
                                          taperAngle, cornerType, *b.m_shoulder, units));
    }
    case 11:
    {
        const double radius = ReadDouble();
        ReadBlock(b, units);
        return ToolPointer(new qvRadMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                         b.m_fluteLength, *b.m_arbor, radius, *b.m_shoulder,
                                         units));
    }
    case 12:
        ReadBlock(b, units);
        return ToolPointer(new qvReamer(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                        b.m_fluteLength, *b.m_arbor, *b.m_shoulder, units));
    case 13:
    {
        const double cornerRadius = ReadDouble();
        const int32_t cornerType = ReadInt();
        ReadBlock(b, units);
        // Below version 50 an arbor that fails the slot mill's check is replaced instead of
        // refused. The new one gets half the diameter less the corner radius, so 20 and 2 give 8,
        // and it keeps the old height.
        if (m_version < kSlotArborCheck)
        {
            try
            {
                qvSlotMill::ArborSolidValidator validator(b.m_diameter, cornerRadius);
                b.m_arbor->GetSolidDefinition()->AcceptVisitor(validator);
            }
            catch (const misc::qvException&)
            {
                // The height must be taken before the old arbor is replaced on the next line.
                const double height = b.m_arbor->GetSolidDefinition()->GetHeight();
                b.m_arbor =
                    misc::qvAutoPointer<qvArborDefinition<double>>(new qvArborDefinition<double>(
                        b.m_diameter * 0.5 - cornerRadius, height, units));
                AddNote(kNoteSlotArbor);
            }
        }
        // The slot mill has no shoulder of its own: the block's shoulder
        // length and record are read and not used.
        return ToolPointer(new qvSlotMill(b.m_diameter, *b.m_holder, b.m_fluteLength, *b.m_arbor,
                                          cornerRadius, cornerType, units));
    }
    case 14:
        ReadBlock(b, units);
        return ToolPointer(new qvSpherMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                           b.m_fluteLength, *b.m_arbor, *b.m_shoulder, units));
    case 15:
    {
        const double tipAngle = ReadDouble();
        ReadBlock(b, units);
        return ToolPointer(new qvSpotDrill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                           b.m_fluteLength, *b.m_arbor, tipAngle, *b.m_shoulder,
                                           units));
    }
    case 16:
    {
        const double cornerRadius = ReadDouble();
        const double taperAngle = ReadDouble();
        const int32_t cornerType = ReadInt();
        ReadBlock(b, units);
        // Below version 33 a corner radius may exceed half the diameter. The diameter then grows
        // to fit: radius 5 with diameter 8 gives 10, and note 4 is added. An excess within the
        // tolerance is left as it is.
        if (m_version < kTaperCornerCheck &&
            2.0 * cornerRadius - kBinaryTaperDiameterTolerance > b.m_diameter)
        {
            b.m_diameter = 2.0 * cornerRadius;
            AddNote(kNoteTaperDiameter);
        }
        // Runs after the diameter correction, so the computed shoulder belongs to the corrected
        // tool.
        if (m_version < kOwnShoulderData)
            TakeShoulder(qvTaperMill(b.m_diameter, *b.m_holder, b.m_shoulderLength, b.m_fluteLength,
                                     *b.m_arbor, cornerRadius, taperAngle, cornerType, units),
                         *b.m_shoulder);
        return ToolPointer(new qvTaperMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                           b.m_fluteLength, *b.m_arbor, cornerRadius, taperAngle,
                                           cornerType, *b.m_shoulder, units));
    }
    // Both tags have the same record; the tag alone decides which class is built.
    case 17:
    case 18:
    {
        const double cornerRadius = ReadDouble();
        const int32_t cornerType = ReadInt();
        const double tipAngle = ReadDouble();
        const int32_t parameter = ReadInt();
        ReadBlock(b, units);
        if (tag == 17)
            return ToolPointer(new qvTapLH(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                           b.m_fluteLength, *b.m_arbor, cornerRadius, cornerType,
                                           tipAngle, parameter, *b.m_shoulder, units));
        return ToolPointer(new qvTapRH(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                       b.m_fluteLength, *b.m_arbor, cornerRadius, cornerType,
                                       tipAngle, parameter, *b.m_shoulder, units));
    }
    case 20:
    {
        const double upperDiameter = ReadDouble();
        const double cornerRadius = ReadDouble();
        const double profileRadius = ReadDouble();
        ReadBlock(b, units);
        if (m_version < kOwnShoulderData)
            TakeShoulder(qvBarrelMill(upperDiameter, b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                      b.m_fluteLength, *b.m_arbor, cornerRadius, profileRadius,
                                      units),
                         *b.m_shoulder);
        return ToolPointer(new qvBarrelMill(upperDiameter, b.m_diameter, *b.m_holder,
                                            b.m_shoulderLength, b.m_fluteLength, *b.m_arbor,
                                            cornerRadius, profileRadius, *b.m_shoulder, units));
    }
    case 21:
    {
        const double cornerRadius = ReadDouble();
        const double tipRadius = ReadDouble();
        // Below version 287 the value is not stored and 0 is used. When it is stored, it stands
        // before the block and must be read there.
        const double flatness = m_version >= kConvexFlatness ? ReadDouble() : 0.0;
        ReadBlock(b, units);
        return ToolPointer(new qvConvexTipMill(b.m_diameter, *b.m_holder, b.m_shoulderLength,
                                               b.m_fluteLength, *b.m_arbor, cornerRadius, tipRadius,
                                               flatness, *b.m_shoulder, units));
    }
    // Tags 10, 19, 22 and 23 would end here as well, so they have to be sorted out before this
    // method is called, as ReadTool does.
    default:
        throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_TYPE);
    }
}

// The outside diameter has three sources: stored before the block from version 155 on, computed
// from a tool made without it below that, and the shoulder diameter if it turns out to be zero in
// a version below 302.
misc::qvAutoPointer<qvTool> qvBITools::ReadLollipop(Units units)
{
    double outside = m_version >= kLollipopOutside ? ReadDouble() : 0.0;
    TypedBlock b;
    ReadBlock(b, units);
    if (m_version < kLollipopOutside)
        outside = qvLolMill(b.m_diameter, *b.m_holder, b.m_shoulderLength, b.m_fluteLength,
                            *b.m_arbor, units)
                      .GetOutsideDiameter();
    // Corrections for versions below 302, each with its own note. They work on one another's
    // results, so their order counts.
    if (m_version < kLollipopChecked)
    {
        const double shoulder = b.m_shoulder->GetShoulderDiameter();
        if (std::fabs(outside - shoulder) > kBinaryToolTolerance)
        {
            // The shoulder is raised to the outside diameter if it is smaller; a larger shoulder
            // stays.
            if (shoulder < outside - kBinaryToolTolerance)
            {
                b.m_shoulder->SetShoulderDiameter(outside);
                AddNote(kNoteLollipopShoulder);
            }
            // The flute must be at least half the diameter long: diameter 10 with flute length 3
            // gives 5. This is tested only where outside and shoulder differ.
            if (b.m_diameter * 0.5 - kBinaryToolTolerance > b.m_fluteLength)
            {
                b.m_fluteLength = b.m_diameter * 0.5;
                AddNote(kNoteLollipopFlute);
            }
        }
        // With a stored outside of 0 and a shoulder of 6, the shoulder is not raised above, and
        // outside becomes 6 here.
        if (std::fabs(outside) <= kBinaryToolTolerance)
        {
            outside = b.m_shoulder->GetShoulderDiameter();
            AddNote(kNoteLollipopOutside);
        }
    }
    // Below version 154 this overwrites the shoulder once more, now computed with the corrected
    // flute length and outside diameter.
    if (m_version < kOwnShoulderData)
        TakeShoulder(qvLolMill(b.m_diameter, *b.m_holder, b.m_shoulderLength, b.m_fluteLength,
                               *b.m_arbor, outside, units),
                     *b.m_shoulder);
    return ToolPointer(new qvLolMill(b.m_diameter, *b.m_holder, b.m_shoulderLength, b.m_fluteLength,
                                     *b.m_arbor, outside, *b.m_shoulder, units));
}

// The insert has its own units before its solid, and the holder record brings its own too; the
// units passed in are those of the tool as a whole.
misc::qvAutoPointer<qvTool> qvBITools::ReadLathe(Units units)
{
    const Units insertUnits = static_cast<Units>(ReadInt());
    misc::qvAutoPointer<qvSolidDefinition<double>> insertSolid;
    ReadSolidDefinition(insertSolid, insertUnits);
    const qvCuttingPartDefinition<double> insert(*insertSolid);
    misc::qvAutoPointer<qvHolderDefinition<double>> holder = ReadHolder();
    return ToolPointer(new qvLatheTool(insert, *holder, units));
}

// From version 260 on the tool is a counted list of parts, kept in stream order. Before that it is
// exactly one cutting and one non-cutting solid. In both forms the arbor record comes before the
// holder record, although the constructors take the holder first.
misc::qvAutoPointer<qvTool> qvBITools::ReadGeneric(Units units)
{
    if (m_version >= kGenericPartList)
    {
        const uint32_t count = m_basicReader.ReadSize();
        qvToolShaft::PartList parts;
        for (uint32_t i = 0; i < count; ++i)
        {
            misc::qvAutoPointer<qvToolPartDefinition<double>> part;
            ReadToolPartDefinition(part);
            parts.push_back(part);
        }
        misc::qvAutoPointer<qvArborDefinition<double>> arbor = ReadArbor();
        misc::qvAutoPointer<qvHolderDefinition<double>> holder = ReadHolder();
        return ToolPointer(new qvGenericRevolvedTool(*holder, *arbor, parts, units));
    }
    // The old form has no kind numbers for its parts: the first solid is the cutting one and the
    // second the non-cutting one, each with its own units. The constructor takes them the other
    // way round, so swapping the reads would exchange their roles.
    const Units cuttingUnits = static_cast<Units>(ReadInt());
    misc::qvAutoPointer<qvSolidDefinition<double>> cuttingSolid;
    ReadSolidDefinition(cuttingSolid, cuttingUnits);
    const Units nonCuttingUnits = static_cast<Units>(ReadInt());
    misc::qvAutoPointer<qvSolidDefinition<double>> nonCuttingSolid;
    ReadSolidDefinition(nonCuttingSolid, nonCuttingUnits);
    misc::qvAutoPointer<qvArborDefinition<double>> arbor = ReadArbor();
    misc::qvAutoPointer<qvHolderDefinition<double>> holder = ReadHolder();
    return ToolPointer(new qvGenericRevolvedTool(
        *holder, *arbor, qvNonCuttingPartDefinition<double>(*nonCuttingSolid),
        qvCuttingPartDefinition<double>(*cuttingSolid), units));
}

} // namespace cadcam
