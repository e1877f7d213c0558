#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

// Makes the approximation of the visited tool's own type; tools without one
// (wire, lathe, abstract revolved) leave it as it was.
template <class T> class qvRevolvedToolApproximationCreator : public qvToolVisitor
{
public:
    qvRevolvedToolApproximationCreator(T chordTolerance, T profileTolerance);
    ~qvRevolvedToolApproximationCreator() override = default;

    misc::qvAutoPointer<qvRevolvedToolApproximation<T>> GetApproximation() const
    {
        return m_approximation;
    }

    void Visit(const qvWireTool& tool) override;
    void Visit(const qvLatheTool& tool) override;
    void Visit(const qvGenericRevolvedTool& tool) override;
    void Visit(const qvConvexTipMill& tool) override;
    void Visit(const qvBarrelMill& tool) override;
    void Visit(const qvTapRH& tool) override;
    void Visit(const qvTapLH& tool) override;
    void Visit(const qvTaperMill& tool) override;
    void Visit(const qvSpotDrill& tool) override;
    void Visit(const qvSpherMill& tool) override;
    void Visit(const qvSlotMill& tool) override;
    void Visit(const qvReamer& tool) override;
    void Visit(const qvRadMill& tool) override;
    void Visit(const qvLolMill& tool) override;
    void Visit(const qvFaceMill& tool) override;
    void Visit(const qvEndMill& tool) override;
    void Visit(const qvDrill& tool) override;
    void Visit(const qvDoveMill& tool) override;
    void Visit(const qvCtrDrill& tool) override;
    void Visit(const qvCSink& tool) override;
    void Visit(const qvCntrBore& tool) override;
    void Visit(const qvChamferMill& tool) override;
    void Visit(const qvBullMill& tool) override;
    void Visit(const qvBoreBar& tool) override;
    void Visit(const qvRevolvedTool& tool) override;

private:
    template <class A, class Tool> void Create(const Tool& tool);

    misc::qvAutoPointer<qvRevolvedToolApproximation<T>> m_approximation;
    T m_chordTolerance;
    T m_profileTolerance;
};

extern template class qvRevolvedToolApproximationCreator<double>;

} // namespace cadcam
