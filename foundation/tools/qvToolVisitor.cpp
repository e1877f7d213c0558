#include "foundation/tools/qvToolVisitor.h"

#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvWireTool.h"

namespace cadcam
{

#define QV_TOOL_VISIT_OTHER(Type)                                                                  \
    void qvToolDefaultVisitor::Visit(const Type& tool)                                             \
    {                                                                                              \
        VisitOther(tool, #Type);                                                                   \
    }
QV_TOOL_TYPES(QV_TOOL_VISIT_OTHER)
#undef QV_TOOL_VISIT_OTHER

} // namespace cadcam
