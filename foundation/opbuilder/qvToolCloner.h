#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

// Copies a tool of any concrete type into a shared pointer of the caller:
// the visit of the tool's own type copy-constructs a new tool of that type.
class qvToolCloner : public qvToolVisitor
{
public:
    // The target is not owned and must outlive the cloner.
    explicit qvToolCloner(misc::qvAutoPointer<qvTool>* target);

    // A revolved tool of no concrete type cannot be copied: 2108, target unchanged.
    QV_TOOL_VISIT_OVERRIDES

private:
    template <class T> void Store(const T& tool);

    misc::qvAutoPointer<qvTool>* m_target;
};

} // namespace cadcam
