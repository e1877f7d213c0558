#pragma once

#include "verifier/engine/qvvWorkpieceComparer.h"

namespace Verifier
{

class qvvFieldWorkpiece;

// A height-field stock against the target rasterised on the same grid: a
// 2.5-dimensional ring search per nail, gouges clustered 4-connected.
class qvvFieldWorkpieceComparer : public qvvWorkpieceComparer
{
public:
    qvvFieldWorkpieceComparer(const misc::qvAutoPointer<qvvWorkpiece>& stock,
                              const misc::qvAutoPointer<qvvWorkpiece>& target,
                              qvvToolMoveSimulationList* simulationList);
    ~qvvFieldWorkpieceComparer() override;

    void CalculateDeviations(qvVeskanVerifierProgressHandler* handler) override;
    float CalcDistance(const Point& point, const Point& normal, float moveIndex) override;
    void GetGougeReport(float maxIgnoredGouge, GougeList& list,
                        qvVeskanVerifierProgressHandler* handler) override;

    // Shared with the distance-tool comparer of the height field: a nail
    // whose deviation is set, finite, cut by a move and deep enough.
    static bool IsGougeNail(qvvFieldWorkpiece& stock, int32_t column, int32_t row,
                            float maxIgnoredGouge);
    // The 4-connected clustering of gouging nails into `list` (emptied
    // first), with the comparer's tool-id look-up.
    static void ClusterGouges(qvvFieldWorkpiece& stock, const qvvWorkpieceComparer& comparer,
                              float maxIgnoredGouge, GougeList& list);
    // The gouge report of both height-field comparers: the comparer's
    // deviations, then the clustering, with the report's debug lines.
    static void ReportGouges(qvvWorkpieceComparer& comparer, qvvFieldWorkpiece& stock,
                             float maxIgnoredGouge, GougeList& list,
                             qvVeskanVerifierProgressHandler* handler);

private:
    struct NailContext;

    // The signed ring-search distance of one stock nail, stored in the nail;
    // a nail that already holds a deviation is left alone.
    void NailDeviation(const NailContext& context, int32_t column, int32_t row) const;

    misc::qvAutoPointer<qvvFieldWorkpiece> m_fieldStock;
    misc::qvAutoPointer<qvvFieldWorkpiece> m_fieldTarget;
};

} // namespace Verifier
