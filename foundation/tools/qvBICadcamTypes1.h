/*
 * Declares the middle layer of the move readers, which replaces the three-axis body and the three
 * methods built around it. Everything else, including the move fields and the orientation part, is
 * inherited from the base layer.
 */
#pragma once

#include "foundation/tools/qvBICadcamTypes.h"

namespace cadcam
{

// Knows the move records of versions 5 and 6, which carry explicit
// sub-tags.
class qvBICadcamTypes1 : public qvBICadcamTypes
{
public:
    qvBICadcamTypes1(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                     LostDataList& lostData, bool wideStrings, bool sizes64);

    uint32_t GetMaxVersion() const override;
    misc::qvBinInputStream& ReadFiveAxisMove(qv5axMove& move) override;
    misc::qvBinInputStream& ReadThreeAxisMove(qv3axMove& move) override;
    misc::qvBinInputStream& ReadMove(misc::qvAutoPointer<qvCNCMove>& move) override;

protected:
    void ReadThreeAxisBody(qvCNCMove& move) override;
};

} // namespace cadcam
