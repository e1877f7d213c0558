#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

// Copies a tool of any concrete type into a shared pointer of the caller:
// the visit of the tool's own type copy-constructs a new tool of that type.
class qvToolCloner : public qvToolVisitor
{
public:
    // The target is not owned and must outlive the cloner.
    explicit qvToolCloner(misc::qvAutoPointer<qvTool>* target);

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
    // A revolved tool of no concrete type cannot be copied: 2108, target unchanged.
    void Visit(const qvRevolvedTool& tool) override;

private:
    template <class T> void Store(const T& tool);

    misc::qvAutoPointer<qvTool>* m_target;
};

} // namespace cadcam
