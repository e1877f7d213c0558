/*
 * Collects what the lines of one tool block deliver and turns it into an enriched tool. The
 * setters and Begin methods store values, points, profiles, contours and meshes as they arrive,
 * and two cursors, the target part and the current lathe part, decide where geometry goes.
 * BuildTool then takes one of three roads: a lathe tool from insert and holder, a generic revolved
 * tool from the collected parts, or a typed tool picked by number. Reset has to run between
 * blocks, because the choice of road rests on flags that stay set until then.
 */
#include "opbuilder/qvSimToolBlock.h"

#include "foundation/geometry/qv3dPoint.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvTaperMill.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "post/machine/qvVeskanException.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace
{

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// Values of the lollipop mill up to this count as not given.
const double kLollipopZero = 1e-12;

const uint32_t kToolNotInitialized = 38;
const char* const kToolNotInitializedText = "Could not initialize tool (Nr. ";
const char* const kUndefinedCornerRadiusType = "Undefined CornerRadiusType";

// The change values by their meaning.
enum ChangeIndex
{
    // Shoulder and flute are stored in the opposite order to the one the tool constructors take,
    // so pass them by these names and not by position.
    kType = 0,
    kTolerance = 1,
    kDiameter = 2,
    // What the three own values mean depends on the tool type; MakeTypedTool gives them their
    // places in each constructor.
    kOwn3 = 3,
    kOwn4 = 4,
    kOwn5 = 5,
    kFlute = 6,
    kShoulder = 7
};

// Indices into the five parameters; the values at 1, 3 and 4 are stored but play no part in
// building the tool.
enum ParameterIndex
{
    kCornerRadiusType = 0,
    kToolNumber = 2
};

// Truncation toward zero into the range of an int32; false for values
// outside it (NaN included), which a cast would leave undefined.
bool TruncateToInt(double value, int32_t& result)
{
    // The limits are exclusive and one beyond the int32 range at the lower end because the cast
    // drops the fraction: -2147483648.9 still becomes -2147483648, and 2147483647.9 becomes
    // 2147483647. The negated form also catches NaN, for which both comparisons are false.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;
    result = static_cast<int32_t>(value);
    return true;
}

// Clamps instead of failing: 3e9 gives 2147483647, -3e9 gives -2147483648 and NaN gives 0. The
// result stays within int32 whatever the width of long is.
long TruncateToLong(double value)
{
    int32_t result = 0;
    if (TruncateToInt(value, result))
        return result;
    if (std::isnan(value))
        return 0;
    return value > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>
MakeLatheSolid(const qvSimToolBlock::LathePart& part)
{
    // Contours win over a mesh when a part has both. A part with neither ends in the null pointer
    // exception below, so a lathe tool needs geometry for its insert as well as for its holder.
    if (!part.contours.empty())
    {
        cadcam::qvExtrudedContourSet<double> contours;
        contours.m_contours = part.contours;
        contours.m_baseLevel = part.z;
        return misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>(
            new cadcam::qvExtrudedSolidDefinition<double>(
                contours, cadcam::qv3dPoint<double>(part.extrusion), kMetric));
    }
    if (part.mesh.IsNull())
        misc::ThrowNullPointerAccess();
    return misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>(
        new cadcam::qvMeshSolidDefinition<double>(*part.mesh));
}

// Numbers that fit an int32 are shown truncated, as the type switch sees them; others, such as
// 1e10, are shown with %g.
[[noreturn]] void ThrowUnknownType(double type)
{
    char number[64];
    int32_t value = 0;
    if (TruncateToInt(type, value))
        std::snprintf(number, sizeof(number), "%d", static_cast<int>(value));
    else
        std::snprintf(number, sizeof(number), "%g", type);
    std::vector<std::pair<int, std::string>> parts;
    parts.push_back(qvVeskanUtils::GetTranslatedErrorMessageBit(
        static_cast<int>(kToolNotInitialized), kToolNotInitializedText));
    // Closes the parenthesis that the message text opens: type 22 adds "22) ".
    parts.push_back(std::make_pair(0, std::string(number) + ") "));
    throw exceptions::qvVeskanException(kToolNotInitialized, parts, nullptr);
}

} // namespace

qvSimToolBlock::qvSimToolBlock()
    : m_target(NoPart), m_partEverCurrent(false), m_lathe(false), m_latheHolderCurrent(false)
{
    // The two value arrays have no initializers of their own, so this call is what gives them
    // defined values.
    Reset();
}

void qvSimToolBlock::SetChangeValues(const double (&values)[kChangeValueCount])
{
    for (int i = 0; i < kChangeValueCount; ++i)
        m_change[i] = values[i];
}

void qvSimToolBlock::SetParameters(const double (&values)[kParameterCount])
{
    for (int i = 0; i < kParameterCount; ++i)
        m_params[i] = values[i];
}

// The old profile must be closed before the target changes, since ClosePartProfile uses the target
// both to find the profile and to choose the kind of part. Beginning the same kind twice therefore
// gives two separate parts, kept in the order they were read.
void qvSimToolBlock::BeginPart(Target target)
{
    ClosePartProfile();
    m_target = target;
    m_partEverCurrent = true;
}

qvSimParserProfile* qvSimToolBlock::GetCurrentProfile()
{
    switch (m_target)
    {
    case CuttingPart:
        return &m_cuttingProfile;
    case NonCuttingPart:
        return &m_nonCuttingProfile;
    case NoPart:
        break;
    }
    return nullptr;
}

// Turns the profile of the current target into a part definition and appends it to the list. No
// target or an empty profile adds nothing, which makes a repeated call harmless.
void qvSimToolBlock::ClosePartProfile()
{
    qvSimParserProfile* profile = GetCurrentProfile();
    if (profile == nullptr || profile->empty())
        return;
    opCollection::qvSimProfileConverter converter;
    const cadcam::qvRevolvedSolidDefinition<double> solid(converter.ToContour(*profile), kMetric);
    if (m_target == CuttingPart)
        m_parts.push_back(misc::qvAutoPointer<cadcam::qvToolPartDefinition<double>>(
            new cadcam::qvCuttingPartDefinition<double>(solid)));
    else
        m_parts.push_back(misc::qvAutoPointer<cadcam::qvToolPartDefinition<double>>(
            new cadcam::qvNonCuttingPartDefinition<double>(solid)));
    // Cleared only after the part is stored, so a conversion that throws leaves the points in
    // place.
    profile->clear();
}

void qvSimToolBlock::BeginLatheInsert(double z)
{
    m_lathe = true;
    m_latheHolderCurrent = false;
    m_latheInsert.z = z;
}

void qvSimToolBlock::BeginLatheHolder(double z)
{
    m_latheHolderCurrent = true;
    m_latheHolder.z = z;
}

void qvSimToolBlock::AddLathePoint(double x, double y)
{
    // Insert and holder share one working contour. Points belong to whichever lathe part is
    // current when EndContour runs, not when they were added.
    m_workingContour.AddPoint(cadcam::qv2dPoint<double>(x, y));
}

void qvSimToolBlock::EndContour()
{
    // Close comes first because it can throw; the lathe part then receives no half-finished
    // contour. The fresh polyline below starts the next contour without the old points.
    m_workingContour.Close();
    CurrentLathePart().contours.push_back(m_workingContour);
    m_workingContour = cadcam::qv2dPolyLine<double>();
}

void qvSimToolBlock::SetExtrusionVector(double x, double y, double z)
{
    // The vector also ends the contour being collected, so the points have to arrive before it. If
    // closing fails, the extrusion keeps its former value.
    EndContour();
    CurrentLathePart().extrusion = cadcam::qvTPoint3d<double>(x, y, z);
}

void qvSimToolBlock::SetMesh(const misc::qvAutoPointer<cadcam::qvTMesh<double>>& mesh)
{
    CurrentLathePart().mesh = mesh;
}

cadcam::qvEnrichedTool qvSimToolBlock::BuildTool()
{
    const cadcam::qvHolderDefinition<double> holder(cadcam::qvRevolvedSolidDefinition<double>(
        opCollection::qvSimProfileConverter::ToPolyLine(m_holderPoints), kMetric));
    const cadcam::qvArborDefinition<double> arbor(cadcam::qvRevolvedSolidDefinition<double>(
        opCollection::qvSimProfileConverter::ToPolyLine(m_arborPoints), kMetric));
    misc::qvAutoPointer<cadcam::qvTool> tool;
    // The lathe flag outranks collected parts, and these outrank the type number.
    if (m_lathe)
    {
        const misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> insert =
            MakeLatheSolid(m_latheInsert);
        const misc::qvAutoPointer<cadcam::qvSolidDefinition<double>> latheHolder =
            MakeLatheSolid(m_latheHolder);
        tool = misc::qvAutoPointer<cadcam::qvTool>(
            new cadcam::qvLatheTool(cadcam::qvCuttingPartDefinition<double>(*insert),
                                    cadcam::qvHolderDefinition<double>(*latheHolder), kMetric));
    }
    else if (m_partEverCurrent)
    {
        // No further BeginPart follows the last part, so its profile is still open and would be
        // missing from the tool without this call.
        ClosePartProfile();
        tool = misc::qvAutoPointer<cadcam::qvTool>(
            new cadcam::qvGenericRevolvedTool(holder, arbor, m_parts, kMetric));
    }
    else
    {
        tool = MakeTypedTool(m_change, m_params, holder, arbor);
    }
    return FillEnrichedTool(tool, m_name, m_comment, m_change, m_params);
}

misc::qvAutoPointer<cadcam::qvTool> qvSimToolBlock::MakeTypedTool(
    const double (&c)[kChangeValueCount], const double (&params)[kParameterCount],
    const cadcam::qvHolderDefinition<double>& h, const cadcam::qvArborDefinition<double>& a)
{
    const double cornerType = params[kCornerRadiusType];
    // Checked before the type, so a bad value fails even for type 0. The comparison is exact: 0.5
    // and NaN are refused, and the cast below loses nothing.
    if (!(cornerType == 0.0 || cornerType == 1.0 || cornerType == 2.0))
        throw exceptions::qvVeskanException(0, kUndefinedCornerRadiusType, nullptr);
    const int32_t ct = static_cast<int32_t>(cornerType);
    int32_t type = 0;
    // The type is truncated, not rounded: 2.9 selects case 2, and -0.5 selects case 0.
    if (!TruncateToInt(c[kType], type))
        ThrowUnknownType(c[kType]);

    using namespace cadcam;
    typedef misc::qvAutoPointer<qvTool> Tool;
    const double d = c[kDiameter];
    const double s = c[kShoulder];
    const double f = c[kFlute];
    switch (type)
    {
    case 0:
        // An empty pointer, not an error; FillEnrichedTool still wraps it with name, comment and
        // number.
        return Tool();
    case 1:
        return Tool(new qvCtrDrill(d, h, s, f, a, c[kOwn4], c[kOwn5], kMetric));
    case 2:
        return Tool(new qvSpotDrill(d, h, s, f, a, c[kOwn4], kMetric));
    case 3:
        return Tool(new qvDrill(d, h, s, f, a, c[kOwn4], kMetric));
    case 4:
        return Tool(new qvTapRH(d, h, s, f, a, c[kOwn3], ct, c[kOwn4], 0, kMetric));
    case 5:
        return Tool(new qvTapLH(d, h, s, f, a, c[kOwn3], ct, c[kOwn4], 0, kMetric));
    case 6:
        return Tool(new qvReamer(d, h, s, f, a, kMetric));
    case 7:
        return Tool(new qvBoreBar(d, h, s, f, a, c[kOwn3], c[kOwn4], ct, kMetric));
    case 8:
        return Tool(new qvCntrBore(d, h, s, f, a, kMetric));
    case 9:
        return Tool(new qvCSink(d, h, s, f, a, c[kOwn3], ct, c[kOwn4], kMetric));
    case 10:
        return Tool(new qvEndMill(d, h, s, f, a, kMetric));
    case 11:
        return Tool(new qvSpherMill(d, h, s, f, a, kMetric));
    case 12:
        return Tool(new qvChamferMill(d, h, s, f, a, c[kOwn3], c[kOwn4], c[kOwn5], ct, kMetric));
    case 13:
        // The own values do not go in index order everywhere: here the fifth precedes the fourth,
        // and the barrel mill takes the fifth before the diameter.
        return Tool(new qvFaceMill(d, h, s, f, a, c[kOwn3], c[kOwn5], c[kOwn4], ct, kMetric));
    case 14:
        return Tool(new qvSlotMill(d, h, f, a, c[kOwn3], ct, kMetric));
    case 15:
        return Tool(new qvRadMill(d, h, s, f, a, c[kOwn3], kMetric));
    case 16:
        return Tool(new qvDoveMill(d, h, s, f, a, c[kOwn3], c[kOwn4], ct, kMetric));
    case 17:
        return Tool(new qvTaperMill(d, h, s, f, a, c[kOwn3], c[kOwn4], ct, kMetric));
    case 18:
        // The fifth value is preferred and the fourth is the fallback: with 0 and 6 the mill gets
        // 6, with 4 and 6 it gets 4. When both count as zero, the constructor without that
        // argument is used.
        if (std::fabs(c[kOwn5]) <= kLollipopZero && std::fabs(c[kOwn4]) <= kLollipopZero)
            return Tool(new qvLolMill(d, h, s, f, a, kMetric));
        return Tool(new qvLolMill(
            d, h, s, f, a, std::fabs(c[kOwn5]) > kLollipopZero ? c[kOwn5] : c[kOwn4], kMetric));
    case 19:
        return Tool(new qvBullMill(d, h, s, f, a, c[kOwn3], kMetric));
    case 20:
        return Tool(new qvBarrelMill(c[kOwn5], d, h, s, f, a, c[kOwn3], c[kOwn4], kMetric));
    case 21:
        return Tool(new qvConvexTipMill(d, h, s, f, a, c[kOwn3], c[kOwn4], c[kOwn5], kMetric));
    default:
        break;
    }
    // Reached by integers outside 0 to 21. The function is declared noreturn, so no return
    // statement has to follow.
    ThrowUnknownType(c[kType]);
}

cadcam::qvEnrichedTool
qvSimToolBlock::FillEnrichedTool(const misc::qvAutoPointer<cadcam::qvTool>& tool,
                                 const std::string& name, const std::string& comment,
                                 const double (&change)[kChangeValueCount],
                                 const double (&params)[kParameterCount])
{
    // The tool number arrives as a double and loses its fraction: 12.7 becomes 12.
    return cadcam::qvEnrichedTool(tool, name, comment, TruncateToLong(params[kToolNumber]),
                                  change[kTolerance]);
}

void qvSimToolBlock::Reset()
{
    m_name.clear();
    for (double& value : m_change)
        value = 0.0;
    for (double& value : m_params)
        value = 0.0;
    m_comment.clear();
    m_holderPoints.clear();
    m_arborPoints.clear();
    m_cuttingProfile.clear();
    m_nonCuttingProfile.clear();
    m_target = NoPart;
    // This flag and the lathe flag choose the road in BuildTool; left set, they would keep the
    // next block from reaching its typed tool.
    m_partEverCurrent = false;
    m_parts.clear();
    m_lathe = false;
    for (LathePart* part : {&m_latheInsert, &m_latheHolder})
    {
        part->contours.clear();
        part->z = 0.0;
        // The old mesh must go, or a later lathe part without contours would be built from it.
        part->mesh = misc::qvAutoPointer<cadcam::qvTMesh<double>>();
    }
    m_workingContour = cadcam::qv2dPolyLine<double>();
}
