/*
 * Turns a tool into drawable geometry. The constructor records an appearance for each of the four
 * parts, lets a mesh creator visit the tool and installs the mesh that results. The part
 * appearances are kept apart from the single appearance held by the geometry base, so
 * SetAppearance does not change them.
 */
#include "post/machine/mkdHeldTool.h"

#include "foundation/tools/qvToolMeshCreator.h"
#include "post/machine/mkdKOVisitors.h"

namespace veskan
{

namespace
{

// The tool's mesh with every part.
constexpr int kAllToolParts = cadcam::TOOL_MESH_CUTTING_PART | cadcam::TOOL_MESH_NON_CUTTING_PART |
                              cadcam::TOOL_MESH_ARBOR | cadcam::TOOL_MESH_HOLDER;
constexpr float kToolProfileTolerance = 0.0f;

} // namespace

// The first appearance becomes both current and default; later calls replace only the current one.
void mkdHeldTool::ToolPart::Set(const mmedia::qvAppearance& appearance)
{
    m_current = appearance;
    if (!m_defaultSet)
    {
        m_defaultSet = true;
        m_default = appearance;
    }
}

mkdHeldTool::mkdHeldTool(const std::string& name, const ToolPointer& tool, double meshTolerance,
                         const std::string& fileName, const mmedia::qvAppearance& holderAppearance,
                         const mmedia::qvAppearance& arborAppearance,
                         const mmedia::qvAppearance& nonCuttingAppearance,
                         const mmedia::qvAppearance& cuttingAppearance,
                         measures::qvUnitsFactory::Units units)
    : mkdDynamicGeometry(name, fileName, units), m_tool(tool), m_meshTolerance(meshTolerance)
{
    // The parts are still new here, so these four calls also fix the defaults that the appearance
    // getters return.
    m_holder.Set(holderAppearance);
    m_arbor.Set(arborAppearance);
    m_nonCutting.Set(nonCuttingAppearance);
    m_cutting.Set(cuttingAppearance);
    // Must precede the visit below, which dereferences the tool.
    if (m_tool.IsNull())
        misc::ThrowNullPointerAccess();
    // The creator works with the tolerance narrowed to float, while GetMeshTolerance still returns
    // the double.
    cadcam::qvToolMeshCreator<float> creator(static_cast<float>(m_meshTolerance),
                                             kToolProfileTolerance, kAllToolParts);
    // The visit has to come before GetMesh, since it is what hands the tool's shape to the
    // creator.
    m_tool->AcceptVisitor(static_cast<cadcam::qvToolBranchVisitor&>(creator));
    SetMesh(creator.GetMesh(false));
}

mkdHeldTool::mkdHeldTool(const mkdHeldTool& other) = default;

mkdHeldTool::~mkdHeldTool() = default;

void mkdHeldTool::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdHeldTool::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

} // namespace veskan
