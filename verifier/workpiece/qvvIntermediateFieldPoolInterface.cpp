#include "verifier/workpiece/qvvIntermediateFieldPoolInterface.h"

#include "foundation/misc/qvAutoPointer.h"

namespace Verifier
{

namespace
{

// Constant-initialised, so it is null before any maker is installed,
// whatever order the library's objects are initialised in.
qvvIntermediateFieldPoolInterface::Maker g_maker = nullptr;

} // namespace

void qvvIntermediateFieldPoolInterface::SetMaker(Maker maker)
{
    g_maker = maker;
}

qvvIntermediateFieldPoolInterface*
qvvIntermediateFieldPoolInterface::Make(qvvListSurface& surface, qvvNailGroupField* groups,
                                        const FieldInterleaving& interleaving)
{
    if (g_maker == nullptr)
        misc::ThrowNullPointerAccess();
    return g_maker(surface, groups, interleaving);
}

} // namespace Verifier
