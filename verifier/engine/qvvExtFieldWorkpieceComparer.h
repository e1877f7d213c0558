#pragma once

#include "verifier/engine/qvvWorkpieceComparer.h"

namespace Verifier
{

class qvvExtFieldWorkpiece;
class qvvListSurface;

// An extended-field stock (one or three views) against the target
// rasterised into list surfaces of the same layout, element by element.
class qvvExtFieldWorkpieceComparer : public qvvWorkpieceComparer
{
public:
    qvvExtFieldWorkpieceComparer(const misc::qvAutoPointer<qvvWorkpiece>& stock,
                                 const misc::qvAutoPointer<qvvWorkpiece>& target,
                                 qvvToolMoveSimulationList* simulationList);
    ~qvvExtFieldWorkpieceComparer() override;

    void CalculateDeviations(qvVeskanVerifierProgressHandler* handler) override;
    float CalcDistance(const Point& point, const Point& normal, float moveIndex) override;
    void GetGougeReport(float maxIgnoredGouge, GougeList& list,
                        qvVeskanVerifierProgressHandler* handler) override;

private:
    // The debug settings one calculation reads once.
    struct SearchSettings
    {
        bool untouchedExcess;
        float maxSearchArea;
        float maxSearchSteps;
        float steepGouge;
        float steepExcess;
    };

    qvvExtFieldWorkpiece& GetExtStock() const;
    qvvExtFieldWorkpiece& GetExtTarget() const;
    // Every nail of the stock view against the target view of the same
    // layout, on the calling thread.
    void CompareView(qvvListSurface& stockView, const qvvListSurface& targetView,
                     qvVeskanVerifierProgressHandler* handler, const SearchSettings& settings);
    // The unset elements of the stock nail at (column, row).
    void ElementDeviations(int32_t column, int32_t row, qvvListSurface& stockView,
                           const qvvListSurface& targetView, const SearchSettings& settings);

    misc::qvAutoPointer<qvvExtFieldWorkpiece> m_extStock;
    misc::qvAutoPointer<qvvExtFieldWorkpiece> m_extTarget;
};

} // namespace Verifier
