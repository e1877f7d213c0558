/*
 * Builds the four elements of a tool and numbers them. Each element holds a raw pointer back to
 * its tool, which the constructor sets and the destructor clears.
 */
#include "verifier/util/qvvTool.h"

#include "foundation/misc/qvException.h"

namespace Verifier
{

qvvTool::qvvTool(const cadcam::qvConstToolPtr& tool) : m_tool(tool), m_toolId(0), m_toolIndex(0)
{
    if (tool.IsNull())
        throw misc::qvException(0, "Can't create qvvTool for null-tool!", nullptr);
    m_cuttingPart.fill(true);
    m_moveMode.fill(true);
    for (int32_t type = 0; type < kToolElementCount; ++type)
        m_elements[type] =
            misc::qvAutoPointer<qvvToolElement>(new qvvToolElement(ToolElementType(type), this));
    // Each element reads m_tool back through its owner pointer, so the tool must already be stored
    // here.
    for (const misc::qvAutoPointer<qvvToolElement>& element : m_elements)
        element->ComputeDimensions();
}

qvvTool::~qvvTool()
{
    // An element kept alive elsewhere must not reach back into a dead tool.
    for (const misc::qvAutoPointer<qvvToolElement>& element : m_elements)
        if (!element.IsNull())
            element->SetOwnerTool(nullptr);
}

void qvvTool::SetToolIndex(int32_t index)
{
    m_toolIndex = index;
    // Tool 2 gives its holder (type 3) the base 2 x 48 + 3 x 12 = 132, hence ids 132 to 143.
    for (int32_t type = 0; type < kToolElementCount; ++type)
        m_elements[type]->SetInstanceIdBase(index * qvvToolElement::kIdsPerTool +
                                            type * qvvToolElement::kIdsPerElement);
}

} // namespace Verifier
