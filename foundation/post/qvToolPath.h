#pragma once

#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvCadcamValueRecords.h"

namespace cadcam
{

// The root of a tool path: its passes (with the move-level walk and
// insertion of the pass collection), its units, and the markers attached
// to single moves, which are kept as read.
class qvToolPath : public qvTPPassCollection, public measures::qvMeasurable
{
public:
    explicit qvToolPath(measures::qvUnitsFactory::Units units);
    ~qvToolPath() override;

    // A first pass exists before a move is inserted.
    void PrepareInsert() override;

    qvMoveMarkerMap& GetMarkers() { return m_markers; }
    const qvMoveMarkerMap& GetMarkers() const { return m_markers; }

protected:
    // Positions, and the contact point of five-axis moves that carry one;
    // directions and feed rates stay.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

private:
    qvMoveMarkerMap m_markers;
};

} // namespace cadcam
