#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/tools/qvBICadcamTypes1.h"

namespace cadcam
{

// The reader that callers construct: it knows every version up to 380 and
// refuses others at construction. Readers of further types derive from or
// extend it through the protected state of the layers.
class qvBICadcamTypes2 : public qvBICadcamTypes1
{
public:
    qvBICadcamTypes2(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                     LostDataList& lostData, bool wideStrings, bool sizes64);

    uint32_t GetMaxVersion() const override;
    // Position, the older fields, orientation and, from version 175, the key.
    misc::qvBinInputStream& ReadMoveFields(qvCNCMove& move) override;
    misc::qvBinInputStream& ReadFiveAxisMove(qv5axMove& move) override;
    misc::qvBinInputStream& ReadThreeAxisMove(qv3axMove& move) override;
    misc::qvBinInputStream& ReadMove(misc::qvAutoPointer<qvCNCMove>& move) override;
    // 1 metric, 2 inch, read through the helper.
    virtual misc::qvBinInputStream& ReadUnits(int32_t& units);
    virtual misc::qvBinInputStream& ReadMesh(qvTMesh<double>& mesh);
};

} // namespace cadcam
