#include "foundation/opbuilder/qvToolCloner.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvWireTool.h"

namespace cadcam
{

qvToolCloner::qvToolCloner(misc::qvAutoPointer<qvTool>* target) : m_target(target) {}

template <class T> void qvToolCloner::Store(const T& tool)
{
    if (m_target == nullptr)
        misc::ThrowNullPointerAccess();
    // The copy is complete before the target lets go of its old tool.
    const misc::qvAutoPointer<T> copy(new T(tool));
    *m_target = copy;
}

void qvToolCloner::Visit(const qvWireTool& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvLatheTool& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvGenericRevolvedTool& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvConvexTipMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvBarrelMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvTapRH& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvTapLH& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvTaperMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvSpotDrill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvSpherMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvSlotMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvReamer& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvRadMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvLolMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvFaceMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvEndMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvDrill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvDoveMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvCtrDrill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvCSink& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvCntrBore& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvChamferMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvBullMill& tool)
{
    Store(tool);
}
void qvToolCloner::Visit(const qvBoreBar& tool)
{
    Store(tool);
}

void qvToolCloner::Visit(const qvRevolvedTool&)
{
    throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_TYPE);
}

} // namespace cadcam
