#include "verifier/workpiece/qvvWorkpieceCreator.h"

#include "foundation/misc/qvException.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

namespace Verifier
{
namespace
{

misc::qvAutoPointer<qvvWorkpiece> MakeExtField(bool threeViews)
{
    misc::qvAutoPointer<qvvExtFieldWorkpiece> workpiece(new qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(threeViews);
    return workpiece;
}

} // namespace

misc::qvAutoPointer<qvvWorkpiece>& CreateWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                                                   int representation)
{
    // Made before the caller's pointer is touched: a refused representation
    // or a failed construction leaves the caller's workpiece in place.
    misc::qvAutoPointer<qvvWorkpiece> created;
    switch (representation)
    {
    case qvVeskanVerifier::QVV_FM_FIELD:
        created = misc::qvAutoPointer<qvvWorkpiece>(new qvvFieldWorkpiece());
        break;
    case qvVeskanVerifier::QVV_FM_EXTFIELD:
        created = MakeExtField(false);
        break;
    case qvVeskanVerifier::QVV_FM_DEXELBLOCK:
        created = MakeExtField(true);
        break;
    default:
        throw misc::qvException(0, "NOT_IMPLEMENTED", nullptr);
    }
    // The triangulator and the renderer of each representation are attached
    // here once the rendering kinds exist.
    workpiece = created;
    return workpiece;
}

} // namespace Verifier
