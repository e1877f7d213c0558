/*
 * Derives what one part of a tool needs for simulation and drawing: instance ids, profiles,
 * dimensions, a mesh and a display list. Dimensions come first, from the part's profile or the
 * wire's values; the mesh is built later on demand, with a tolerance scaled by the diameter.
 * Profiles, dimensions and mesh read the foundation tool through the owner pointer and throw once
 * that pointer is null. The display list is only an id here, and its owner object does the
 * deleting.
 */
#include "verifier/util/qvvToolElement.h"

#include "foundation/geometry/qv2dContour.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvToolMeshCreator.h"
#include "foundation/tools/qvToolProfileContourExtractor.h"
#include "foundation/tools/qvWireTool.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvTool.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{

namespace
{

// The mesh's chord angle, 2.5 degrees.
constexpr double kMeshChordAngle = 0.04363323375582695;
// The offset choice takes 0 to 2, so steps of 3 and 6 keep all twelve flag and offset combinations
// apart.
constexpr int32_t kFirstIdStep = 6;
constexpr int32_t kSecondIdStep = 3;
// Empty profile boxes hold +1e308 minima and -1e308 maxima.
constexpr double kEmptyProfileBox = 1e308;

// Lower means nearer the tip. For one element type the three selections never overlap and together
// cover all four parts.
struct PartSelections
{
    cadcam::qvProfilePartFlags own;
    cadcam::qvProfilePartFlags lower;
    cadcam::qvProfilePartFlags upper;
};

// Flags stand in the order cutting, non-cutting, arbor, holder, the same as the enum values. For
// an arbor, own is the third flag, lower the first two and upper the last.
PartSelections SelectionsOf(ToolElementType type)
{
    switch (type)
    {
    case CuttingEdge:
        return {
            {true, false, false, false}, {false, false, false, false}, {false, true, true, true}};
    case NonCuttingEdge:
        return {
            {false, true, false, false}, {true, false, false, false}, {false, false, true, true}};
    case Arbor:
        return {
            {false, false, true, false}, {true, true, false, false}, {false, false, false, true}};
    case Holder:
        return {
            {false, false, false, true}, {true, true, true, false}, {false, false, false, false}};
    }
    throw misc::qvException(0, "qvvToolElement is of unknown type!", nullptr);
}

bool SelectsAnything(const cadcam::qvProfilePartFlags& parts)
{
    return parts.withCuttingPart || parts.withNonCuttingPart || parts.withArbor || parts.withHolder;
}

// The contour is written only when the extractor yields one, so callers must pass it in already
// cleared.
void Extract(const cadcam::qvTool& tool, const cadcam::qvProfilePartFlags& parts,
             cadcam::qv2dContour<double>& contour)
{
    // Nothing selected: the contour stays empty.
    if (!SelectsAnything(parts))
        return;
    const cadcam::qvToolProfileContourExtractor extractor(tool, parts);
    if (!extractor.GetContour().IsNull())
        contour = *extractor.GetContour();
}

std::string FloatText(float value)
{
    return misc::from_value(value);
}

} // namespace

// The starting id base equals that of tool index 0; an owner with another index replaces it
// through SetToolIndex.
qvvToolElement::qvvToolElement(ToolElementType type, qvvTool* ownerTool)
    : m_meshReady(false), m_displayList(kNoDisplayList), m_ownerTool(ownerTool), m_type(type),
      m_instanceIdBase(static_cast<int32_t>(type) * kIdsPerElement), m_diameter(0), m_height(0),
      m_distanceToTip(0)
{
}

qvvToolElement::~qvvToolElement()
{
    try
    {
        ReleaseDisplayList();
    }
    catch (...)
    {
        // A destructor must not throw; the list is lost with its context.
    }
}

// With base 132, first true, second false and toolOffset equal to offset1, the id is 132 + 6 + 0 +
// 1 = 139. When two offsets are equal the earlier one wins. A value that differs by rounding
// matches none and throws, so callers must pass the very same float.
int32_t qvvToolElement::GetUniqueInstanceId(bool first, bool second, float toolOffset,
                                            float offset0, float offset1, float offset2) const
{
    int32_t k;
    if (toolOffset == offset0)
        k = 0;
    else if (toolOffset == offset1)
        k = 1;
    else if (toolOffset == offset2)
        k = 2;
    else
        throw misc::qvException(0, "Unexpected tooloffset in qvvToolElement::GetUniqueInstanceId!",
                                nullptr);
    return m_instanceIdBase + (first ? kFirstIdStep : 0) + (second ? kSecondIdStep : 0) + k;
}

cadcam::qvProfilePartFlags qvvToolElement::GetPartFlags() const
{
    return SelectionsOf(m_type).own;
}

void qvvToolElement::GetProfileContours(cadcam::qv2dContour<double>& own,
                                        cadcam::qv2dContour<double>* lower,
                                        cadcam::qv2dContour<double>* upper) const
{
    // Clearing comes before every exit, so a reused contour cannot keep the profile of an earlier
    // call.
    own.Clear();
    if (lower != nullptr)
        lower->Clear();
    if (upper != nullptr)
        upper->Clear();
    const PartSelections selections = SelectionsOf(m_type);
    if (m_ownerTool == nullptr)
        misc::ThrowNullPointerAccess();
    const cadcam::qvConstToolPtr& tool = m_ownerTool->GetTool();
    if (!cadcam::IsRevolvedTool(*tool))
        return;
    Extract(*tool, selections.own, own);
    if (lower != nullptr)
        Extract(*tool, selections.lower, *lower);
    if (upper != nullptr)
        Extract(*tool, selections.upper, *upper);
}

void qvvToolElement::ComputeDimensions()
{
    if (m_ownerTool == nullptr)
        misc::ThrowNullPointerAccess();
    const cadcam::qvConstToolPtr& tool = m_ownerTool->GetTool();
    const cadcam::qvWireTool* wire = dynamic_cast<const cadcam::qvWireTool*>(&*tool);
    // A tool that fails either test takes the profile path; if it is not revolved either, its
    // profile stays empty and all dimensions become zero.
    if (wire != nullptr && cadcam::IsWireTool(*wire))
    {
        m_diameter = wire->GetFirstValue();
        m_height = wire->GetSecondValue();
        m_distanceToTip = 0;
    }
    else
    {
        cadcam::qv2dContour<double> profile;
        GetProfileContours(profile, nullptr, nullptr);
        const cadcam::qv2dBoundingBox<double>& box = profile.GetBoundingBox();
        // Casting these sentinel extents to float would give meaningless sizes, so they are caught
        // before the arithmetic below.
        const bool empty = box.m_min.x >= kEmptyProfileBox && box.m_min.y >= kEmptyProfileBox &&
                           box.m_max.x <= -kEmptyProfileBox && box.m_max.y <= -kEmptyProfileBox;
        if (profile.IsEmpty() || empty)
        {
            m_diameter = 0;
            m_height = 0;
            m_distanceToTip = 0;
        }
        else
        {
            // Profile x is the radius and y the height along the axis. A box from y 20 to 50 with
            // largest x 5 gives diameter 10, height 30 and distance to tip 20.
            m_diameter = static_cast<float>(2.0 * std::max(box.m_max.x, box.m_min.x));
            m_height = static_cast<float>(box.m_max.y - box.m_min.y);
            m_distanceToTip = static_cast<float>(box.m_min.y);
        }
    }
    QVV_DEBUG_LOG("Tool-element has diameter " + FloatText(m_diameter) + ", height " +
                  FloatText(m_height) + ", distToTip " + FloatText(m_distanceToTip));
}

void qvvToolElement::InitMesh()
{
    // A built mesh is kept, so a diameter computed afterwards does not change its tolerance.
    if (m_meshReady)
        return;
    int partMask;
    switch (m_type)
    {
    case CuttingEdge:
        partMask = cadcam::TOOL_MESH_CUTTING_PART;
        break;
    case NonCuttingEdge:
        partMask = cadcam::TOOL_MESH_NON_CUTTING_PART;
        break;
    case Arbor:
        partMask = cadcam::TOOL_MESH_ARBOR;
        break;
    case Holder:
        partMask = cadcam::TOOL_MESH_HOLDER;
        break;
    default:
        throw misc::qvException(0, "Unknown tool-element-type in InitMesh()!", nullptr);
    }
    // This is radius x (1 - cos 2.5 degrees), so the tolerance grows with the tool: diameter 20
    // gives about 0.0095. ComputeDimensions must have run before.
    const float chordTolerance =
        static_cast<float>(m_diameter * (1.0 - std::cos(kMeshChordAngle)) / 2.0);
    cadcam::qvToolMeshCreator<float> creator(chordTolerance, 0.0f, partMask);
    if (m_ownerTool == nullptr)
        misc::ThrowNullPointerAccess();
    m_ownerTool->GetTool()->AcceptVisitor(static_cast<cadcam::qvToolBranchVisitor&>(creator));
    misc::qvAutoPointer<cadcam::qvTMesh<float>> mesh = creator.GetMesh(false);
    if (mesh.IsNull())
        misc::ThrowNullPointerAccess();
    // Members change only after the creator has delivered, so a throw above leaves the element
    // unready and the next call tries again.
    m_mesh = mesh;
    m_meshReady = true;
    // The list of an earlier mesh is stale.
    ReleaseDisplayList();
}

misc::qvAutoPointer<cadcam::qvTMesh<float>> qvvToolElement::GetMesh()
{
    InitMesh();
    return m_mesh;
}

void qvvToolElement::SetDisplayListOwner(const misc::qvAutoPointer<qvvDisplayListOwner>& owner)
{
    // The id belongs to the old owner, so it must be deleted there before the pointer is replaced.
    ReleaseDisplayList();
    m_displayListOwner = owner;
}

void qvvToolElement::SetMeshVisualizer(misc::qvAutoPointer<qvvDisplayListOwner> output)
{
    // A first build releases any existing list, which must happen while the former owner is still
    // stored.
    InitMesh();
    m_displayListOwner = output;
}

void qvvToolElement::ReleaseDisplayList()
{
    // Makes repeated calls harmless, such as the destructor's after an explicit release.
    if (m_displayList == kNoDisplayList)
        return;
    if (m_displayListOwner.IsNull())
    {
        QVV_DEBUG_LOG(
            " Could not release tooldisplaylists please erase tool list before engine deletion!");
        return;
    }
    // Should the owner throw, the id is not yet reset and the list still counts as held.
    m_displayListOwner->DeleteDisplayList(static_cast<uint32_t>(m_displayList));
    QVV_DEBUG_LOG("Release tooldisplaylist " + std::to_string(m_displayList));
    // A released id must not be drawn again: the next draw builds a new list.
    m_displayList = kNoDisplayList;
}

} // namespace Verifier
