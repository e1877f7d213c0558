/*
 * Collects the definitions of one tool as its CL lines are read and turns them into a tool object,
 * or takes a ready tool from a binary stream. Revolved parts, lathe contours and loose points are
 * gathered first; points wait until the next definition shows that they are complete, and
 * PlacePendingPoints then puts them into the part or contour before it. DefineApt and
 * DefineWireTool create the tool at once, while Complete builds it from the gathered parts. Once a
 * tool exists, further revolved parts are refused. The record counts as defined when number, tool,
 * compensation and tolerance are all there.
 */
#include "opbuilder/qvCLToolRecord.h"

#include <cmath>
#include <cstdint>

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/opbuilder/qvBinaryToolRecords.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvWireTool.h"
#include "opbuilder/qvCimCLParserException.h"

namespace
{
// Heights up to this are taken as not given.
const double kWireHeightTolerance = 1e-12;
// A wire without a height is this many diameters high.
const double kWireHeightPerDiameter = 10.0;
// Compensation and tolerance of a record that has not been given them.
const double kNotSet = -1.0;
// Id and number of a record that has not been given them.
const char* const kNoToolId = "0";
// Compared exactly in IsToolDefined, so a tool numbered -1 counts as having no number.
const int kNoToolNumber = -1;

// A slot mill whose flutes are shorter than this beyond both corner radii
// is rounded over its whole height.
const double kSlotFullRoundLength = 0.001;
// Corner-radius types of the typed tools.
const int32_t kSharpCorner = 0;
// Dove and taper mills get this type whatever their radius, zero included.
const int32_t kRoundedCorner = 1;
const int32_t kFullRoundCorner = 2;

// CL parser errors raised while tools are defined.
const int32_t kInvalidNumberOfPairs = 25013;
// The four codes for parts that come after the tool are chosen in DefinePart by the kind of part.
const int32_t kHolderAfterTool = 25018;
const int32_t kArborAfterTool = 25019;
const int32_t kNonCuttingPartAfterTool = 25023;
const int32_t kCuttingPartAfterTool = 25024;
const int32_t kIncompleteTool = 25029;
// Raised when points follow a part or contour that already has its own profile.
const int32_t kPointsAlreadyDefined = 25035;
// Raised when points have no part or contour to go to, and also when a contour or an extrusion
// vector comes before any lathe part.
const int32_t kMissingPointsDestination = 25036;

// A plain cast without a range check: the number must already be one of the Units values.
measures::qvUnitsFactory::Units ToUnits(int units)
{
    return static_cast<measures::qvUnitsFactory::Units>(units);
}

// Value pairs (a, b) as the points (a / 2, b) when halved, else (a, b).
cadcam::qv2dPolyLine<double> PairsToProfile(const std::vector<double>& values, bool halve)
{
    // An odd count is refused before any point is made. An empty list passes and gives an empty
    // profile, which is how a part can be started by its keyword alone and filled by points later.
    if ((values.size() & 1u) != 0)
        throw qvCimCLParserException(kInvalidNumberOfPairs);
    cadcam::qv2dPolyLine<double> profile;
    for (size_t i = 0; i < values.size(); i += 2)
    {
        // Only the first value of a pair is a diameter: 20, 0, 20, 15 become the points (10, 0)
        // and (10, 15) when halved.
        const double x = halve ? values[i] / 2.0 : values[i];
        profile.AppendPoint(misc::qvAutoPointer<cadcam::qv2dPoint<double>>(
            new cadcam::qv2dPoint<double>(x, values[i + 1])));
    }
    return profile;
}

// A part whose bounds span more than a point already has its profile; an
// inverted (empty) box spans nothing.
bool HasProfile(const cadcam::qvToolPartDefinition<double>& part)
{
    // A profile of a single point, or of several equal ones, has a box of no size and so still
    // counts as missing; later points may replace it.
    const cadcam::qv2dBoundingBox<double> box = part.GetBoundingRectangle();
    const double dx = box.m_max.x - box.m_min.x;
    const double dy = box.m_max.y - box.m_min.y;
    // The negated form also catches NaN bounds, which fail both comparisons.
    if (!(dx >= 0.0 && dy >= 0.0))
        return false;
    return std::sqrt(dx * dx + dy * dy) > 0.0;
}

// Part must be constructible from a revolved solid. The values are diameter and height pairs and
// are halved here.
template <class Part>
misc::qvAutoPointer<Part> MakeRevolvedPart(const std::vector<double>& values, int units)
{
    const cadcam::qvRevolvedSolidDefinition<double> solid(PairsToProfile(values, true),
                                                          ToUnits(units));
    return misc::qvAutoPointer<Part>(new Part(solid));
}

// Without contours the result is an empty extrusion in the right units, and the extrusion vector
// is not used. A lathe tool can therefore be built when only its insert or only its holder was
// described.
template <class Part>
Part MakeExtrudedPart(const qvCLToolRecord::LatheExtrusionPart& lathe, int units)
{
    if (lathe.contours.empty())
        return Part(cadcam::qvExtrudedSolidDefinition<double>(ToUnits(units)));
    cadcam::qvExtrudedContourSet<double> contours;
    contours.m_contours = lathe.contours;
    const cadcam::qv3dPoint<double> extrusion(lathe.extrusionVector);
    return Part(cadcam::qvExtrudedSolidDefinition<double>(contours, extrusion, ToUnits(units)));
}
} // namespace

// Holder and arbor start as empty parts rather than null, because DefineApt and Complete
// dereference them without a check even when no such line was read.
qvCLToolRecord::qvCLToolRecord(int units)
    : m_currentExtrusionPart(nullptr), m_toolId(kNoToolId), m_toolNumber(kNoToolNumber),
      m_holder(new cadcam::qvHolderDefinition<double>(ToUnits(units))),
      m_arbor(new cadcam::qvArborDefinition<double>(ToUnits(units))), m_lengthCompensation(kNotSet),
      m_profileChordalTolerance(kNotSet), m_units(units), m_cuttingPartCount(0),
      m_nonCuttingPartCount(0)
{
}

// The current lathe part is a pointer into the source's own members, so it is not copied: the new
// record would otherwise write into the source, or dangle after it. A contour needs a lathe part
// to be selected again in the copy.
qvCLToolRecord::qvCLToolRecord(const qvCLToolRecord& other)
    : m_latheCuttingPart(other.m_latheCuttingPart), m_latheHolderPart(other.m_latheHolderPart),
      m_currentExtrusionPart(nullptr), m_pendingPoints(other.m_pendingPoints),
      m_toolId(other.m_toolId), m_toolName(other.m_toolName), m_toolNumber(other.m_toolNumber),
      m_toolComment(other.m_toolComment), m_holder(other.m_holder), m_arbor(other.m_arbor),
      m_parts(other.m_parts), m_tool(other.m_tool),
      m_lengthCompensation(other.m_lengthCompensation),
      m_profileChordalTolerance(other.m_profileChordalTolerance), m_units(other.m_units),
      m_cuttingPartCount(other.m_cuttingPartCount),
      m_nonCuttingPartCount(other.m_nonCuttingPartCount)
{
}

qvCLToolRecord& qvCLToolRecord::operator=(const qvCLToolRecord& other)
{
    // Without this guard, assigning a record to itself would lose its current lathe part and the
    // part waiting for points.
    if (this != &other)
    {
        m_latheCuttingPart = other.m_latheCuttingPart;
        m_latheHolderPart = other.m_latheHolderPart;
        m_currentExtrusionPart = nullptr;
        m_pendingPoints = other.m_pendingPoints;
        m_toolId = other.m_toolId;
        m_toolName = other.m_toolName;
        m_toolNumber = other.m_toolNumber;
        m_toolComment = other.m_toolComment;
        m_holder = other.m_holder;
        m_arbor = other.m_arbor;
        m_parts = other.m_parts;
        m_tool = other.m_tool;
        m_lengthCompensation = other.m_lengthCompensation;
        m_profileChordalTolerance = other.m_profileChordalTolerance;
        m_units = other.m_units;
        // The part waiting for points belonged to the old contents; left in place, it would
        // receive the next points instead of the new contents.
        m_pendingDefinition = PartPointer();
        m_cuttingPartCount = other.m_cuttingPartCount;
        m_nonCuttingPartCount = other.m_nonCuttingPartCount;
    }
    return *this;
}

qvCLToolRecord::~qvCLToolRecord() = default;

// Empties what identifies and completes a tool. Holder and arbor stay, so the next tool uses them
// unless it defines its own.
void qvCLToolRecord::Reset()
{
    m_toolId = kNoToolId;
    m_toolNumber = kNoToolNumber;
    m_tool = misc::qvAutoPointer<cadcam::qvTool>();
    m_lengthCompensation = kNotSet;
    m_profileChordalTolerance = kNotSet;
    // With no lathe part selected, Complete does not take the emptied parts for a lathe tool.
    m_currentExtrusionPart = nullptr;
    m_latheCuttingPart = LatheExtrusionPart();
    m_latheHolderPart = LatheExtrusionPart();
}

// The tool id plays no part in this test. A tool alone is not enough either: after DefineApt,
// number, compensation and tolerance must still come.
bool qvCLToolRecord::IsToolDefined() const
{
    return m_toolNumber != kNoToolNumber && !m_tool.IsNull() && m_lengthCompensation != kNotSet &&
           m_profileChordalTolerance != kNotSet;
}

// A diameter of 0.25 without a height gives a wire 2.5 high. The compensation is set to 0 here, so
// the record needs no line for it; the tolerance is left as it was.
void qvCLToolRecord::DefineWireTool(double diameter, double height)
{
    // NaN fails the comparison and takes the default height too.
    const double h = height > kWireHeightTolerance ? height : kWireHeightPerDiameter * diameter;
    misc::qvAutoPointer<cadcam::qvTool> wire(new cadcam::qvWireTool(
        static_cast<float>(diameter), static_cast<float>(h), ToUnits(m_units)));
    m_tool = wire;
    m_lengthCompensation = 0.0;
}

// Gives the waiting points to the last definition. Every method that starts a new part or contour,
// or builds a tool from the definitions, must call this first, or the points would end up in the
// wrong place or be left out. When it throws, the points stay in the list.
void qvCLToolRecord::PlacePendingPoints()
{
    if (m_pendingPoints.empty())
        return;
    if (!m_pendingDefinition.IsNull())
    {
        // A part given with values on its own line already has a profile, and points must not
        // overwrite it silently.
        if (HasProfile(*m_pendingDefinition))
            throw qvCimCLParserException(kPointsAlreadyDefined);
        const cadcam::qvRevolvedSolidDefinition<double> solid(PairsToProfile(m_pendingPoints, true),
                                                              ToUnits(m_units));
        // This changes the part already stored as holder, arbor or shaft part, so the waiting
        // pointer must refer to that same object. Letting go of it afterwards means that it is
        // filled only once.
        m_pendingDefinition->SetSolid(solid);
        m_pendingDefinition = PartPointer();
        m_pendingPoints.clear();
        return;
    }
    if (m_currentExtrusionPart == nullptr || m_currentExtrusionPart->contours.empty())
        throw qvCimCLParserException(kMissingPointsDestination);
    cadcam::qv2dPolyLine<double>& last = m_currentExtrusionPart->contours.back();
    // Only a contour opened without values accepts points.
    if (last.GetPointCount() != 0)
        throw qvCimCLParserException(kPointsAlreadyDefined);
    last = PairsToProfile(m_pendingPoints, true);
    m_pendingPoints.clear();
}

// Replaces the holder or arbor, but appends shaft parts in the order of their lines. The part just
// stored becomes the target of points that follow.
void qvCLToolRecord::DefinePart(DefinitionKind kind, const std::vector<double>& values)
{
    PlacePendingPoints();
    if (!m_tool.IsNull())
    {
        // Indexed directly by the kind, so the enumerators must run from 0 in the order holder,
        // arbor, non-cutting part, cutting part.
        const int32_t codes[] = {kHolderAfterTool, kArborAfterTool, kNonCuttingPartAfterTool,
                                 kCuttingPartAfterTool};
        throw qvCimCLParserException(codes[kind]);
    }
    switch (kind)
    {
    case HOLDER:
        m_holder = MakeRevolvedPart<cadcam::qvHolderDefinition<double>>(values, m_units);
        m_pendingDefinition = m_holder;
        break;
    case ARBOR:
        m_arbor = MakeRevolvedPart<cadcam::qvArborDefinition<double>>(values, m_units);
        m_pendingDefinition = m_arbor;
        break;
    case NON_CUTTING_PART:
        m_parts.push_back(
            MakeRevolvedPart<cadcam::qvNonCuttingPartDefinition<double>>(values, m_units));
        ++m_nonCuttingPartCount;
        m_pendingDefinition = m_parts.back();
        break;
    case CUTTING_PART:
        m_parts.push_back(
            MakeRevolvedPart<cadcam::qvCuttingPartDefinition<double>>(values, m_units));
        ++m_cuttingPartCount;
        m_pendingDefinition = m_parts.back();
        break;
    }
}

void qvCLToolRecord::DefineHolder(const std::vector<double>& values)
{
    DefinePart(HOLDER, values);
}

void qvCLToolRecord::DefineArbor(const std::vector<double>& values)
{
    DefinePart(ARBOR, values);
}

void qvCLToolRecord::AddNonCuttingPart(const std::vector<double>& values)
{
    DefinePart(NON_CUTTING_PART, values);
}

void qvCLToolRecord::AddCuttingPart(const std::vector<double>& values)
{
    DefinePart(CUTTING_PART, values);
}

// Earlier points are placed before the switch, since they belong to a contour of the part selected
// until now. Choosing a part again keeps the contours it already has.
void qvCLToolRecord::SetCurrentLathePart(LatheExtrusionPart& part, double value)
{
    PlacePendingPoints();
    m_currentExtrusionPart = &part;
    part.value = value;
}

void qvCLToolRecord::SetLatheCuttingPart(double value)
{
    SetCurrentLathePart(m_latheCuttingPart, value);
}

void qvCLToolRecord::SetLatheHolderPart(double value)
{
    SetCurrentLathePart(m_latheHolderPart, value);
}

qvCLToolRecord::LatheExtrusionPart& qvCLToolRecord::CurrentLathePartOrThrow()
{
    // A contour or a vector without a lathe part has nowhere to go.
    if (m_currentExtrusionPart == nullptr)
        throw qvCimCLParserException(kMissingPointsDestination);
    return *m_currentExtrusionPart;
}

void qvCLToolRecord::AddContour(const std::vector<double>& values)
{
    // Must come before the new contour is appended, because points go to the last contour in the
    // list.
    PlacePendingPoints();
    LatheExtrusionPart& part = CurrentLathePartOrThrow();
    // Values are taken as they stand: the pair 10, 3 becomes the point (10, 3).
    part.contours.push_back(PairsToProfile(values, false));
}

// Only stores the point. Two values go in at a time, so the list stays even and PairsToProfile
// cannot refuse it for its count.
void qvCLToolRecord::AddPoint(double x, double z)
{
    m_pendingPoints.push_back(x);
    m_pendingPoints.push_back(z);
}

// Does not place waiting points: the vector leaves the current contour unchanged, so they still
// reach the right one later.
void qvCLToolRecord::SetExtrusionVector(double x, double y, double z)
{
    CurrentLathePartOrThrow().extrusionVector = cadcam::qvTPoint3d<double>(x, y, z);
}

void qvCLToolRecord::DefineApt(double diameter, double fluteLength, double shoulderLength,
                               double cornerRadius, double pointAngle, double taperAngle, bool flag)
{
    // The readers refuse such numbers; a NaN or an infinity that reaches the
    // tool builders crashes them or builds another tool.
    for (const double value :
         {diameter, fluteLength, shoulderLength, cornerRadius, pointAngle, taperAngle})
        if (!std::isfinite(value))
            throw qvCimCLParserException(qvCimCLParserException::INVALID_TOOL_DEFINITION);
    // The holder or arbor may still be waiting for its points, and the tool takes both parts as
    // they are now.
    PlacePendingPoints();
    const cadcam::qvHolderDefinition<double>& holder = *m_holder;
    const cadcam::qvArborDefinition<double>& arbor = *m_arbor;
    const measures::qvUnitsFactory::Units units = ToUnits(m_units);
    const double d = diameter;
    const double l = fluteLength;
    const double s = shoulderLength;
    const double r = cornerRadius;

    // The first match wins, so the order carries meaning: taper, then point angle, then radius.
    // With diameter 10 and no angles, radius 0 gives an end mill, 5 a spherical mill and 1 a bull
    // mill; with the flag set, the same radii give a slot mill, a lollipop-type qvLolMill and a
    // slot mill again. For radius 1 with the flag, flute length 1.5 leaves -0.5 and is fully
    // rounded, while 5 leaves 3 and has rounded corners. The half-diameter test is exact, so 4.999
    // is not spherical.
    typedef misc::qvAutoPointer<cadcam::qvTool> ToolPointer;
    ToolPointer tool;
    if (taperAngle != 0.0 && flag)
        tool = ToolPointer(
            new cadcam::qvDoveMill(d, holder, s, l, arbor, r, taperAngle, kRoundedCorner, units));
    else if (taperAngle != 0.0)
        tool = ToolPointer(
            new cadcam::qvTaperMill(d, holder, s, l, arbor, r, taperAngle, kRoundedCorner, units));
    else if (pointAngle != 0.0)
        tool = ToolPointer(new cadcam::qvDrill(d, holder, s, l, arbor, pointAngle, units));
    else if (r == 0.0 && flag)
        tool = ToolPointer(new cadcam::qvSlotMill(d, holder, l, arbor, r, kSharpCorner, units));
    else if (r == 0.0)
        tool = ToolPointer(new cadcam::qvEndMill(d, holder, s, l, arbor, units));
    else if (r == d * 0.5 && flag)
        tool = ToolPointer(new cadcam::qvLolMill(d, holder, s, l, arbor, units));
    else if (r == d * 0.5)
        tool = ToolPointer(new cadcam::qvSpherMill(d, holder, s, l, arbor, units));
    else if (flag && l - 2.0 * r < kSlotFullRoundLength)
        tool = ToolPointer(new cadcam::qvSlotMill(d, holder, l, arbor, r, kFullRoundCorner, units));
    else if (flag)
        tool = ToolPointer(new cadcam::qvSlotMill(d, holder, l, arbor, r, kRoundedCorner, units));
    else
        tool = ToolPointer(new cadcam::qvBullMill(d, holder, s, l, arbor, r, units));
    m_tool = tool;
}

void qvCLToolRecord::BuildLatheTool()
{
    const cadcam::qvCuttingPartDefinition<double> insert =
        MakeExtrudedPart<cadcam::qvCuttingPartDefinition<double>>(m_latheCuttingPart, m_units);
    const cadcam::qvHolderDefinition<double> holder =
        MakeExtrudedPart<cadcam::qvHolderDefinition<double>>(m_latheHolderPart, m_units);
    m_tool = misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvLatheTool(insert, holder, ToUnits(m_units)));
}

// Shaft parts take precedence over a lathe part; with neither, it throws 25029. It replaces any
// tool already held, so the caller must check for one first.
void qvCLToolRecord::Complete()
{
    PlacePendingPoints();
    if (!m_parts.empty())
        m_tool = misc::qvAutoPointer<cadcam::qvTool>(
            new cadcam::qvGenericRevolvedTool(*m_holder, *m_arbor, m_parts, ToUnits(m_units)));
    else if (m_currentExtrusionPart != nullptr)
        BuildLatheTool();
    else
        throw qvCimCLParserException(kIncompleteTool);
}

// The fields must be read in exactly this order: number, tool, comment, compensation, tolerance.
// The id is not in the stream and keeps its value.
void qvCLToolRecord::ReadFromStream(misc::qvBinInputStream& stream)
{
    misc::qvBIBasicTypes reader(stream, false, true, false);
    int32_t number = 0;
    reader >> number;
    misc::qvAutoPointer<cadcam::qvTool> tool;
    ReadBinaryToolRecord(stream, tool);
    std::string comment;
    reader >> comment;
    double lengthCompensation = 0.0;
    reader >> lengthCompensation;
    double tolerance = 0.0;
    reader >> tolerance;

    // Assigned only after every read has succeeded, so a stream that ends early with an exception
    // leaves the record as it was.
    m_toolNumber = number;
    m_tool = tool;
    m_toolComment = comment;
    m_lengthCompensation = lengthCompensation;
    m_profileChordalTolerance = tolerance;
}
