/*
 * Copies a tool by double dispatch: the Visit overload chosen for its concrete type passes the
 * typed reference to Store, which copy-constructs it. The result reaches the caller only through
 * the target pointer given to the constructor, so that pointer has to be set before a visit.
 */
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

// Defines one Visit per listed type. T in Store is then the concrete type, so the copy is not
// sliced to a base.
#define QV_TOOL_CLONE(Type)                                                                        \
    void qvToolCloner::Visit(const Type& tool)                                                     \
    {                                                                                              \
        Store(tool);                                                                               \
    }
QV_TOOL_CONCRETE_TYPES(QV_TOOL_CLONE)
#undef QV_TOOL_CLONE

void qvToolCloner::Visit(const qvRevolvedTool&)
{
    throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_TYPE);
}

} // namespace cadcam
