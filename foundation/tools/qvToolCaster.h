#pragma once

#include "foundation/tools/qvToolVisitor.h"
#include "foundation/tools/qvTypedRevolvedTool.h"

namespace cadcam
{

namespace qvToolCaster
{

// Lets the predefined revolved types through; every other kind throws.
class qvCasting2TypedRevolvedChecker : public qvToolVisitor
{
public:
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
};

// Lets every revolved tool through, typed or generic. Wire and lathe tools
// fail, and throw when asked to; a tool of no branch always throws.
class qvCasting2RevolvedChecker : public qvToolBranchVisitor
{
public:
    explicit qvCasting2RevolvedChecker(bool throwOnFailure);

    void Visit(const qvWireTool& tool) override;
    void Visit(const qvLatheTool& tool) override;
    void Visit(const qvRevolvedTool& tool) override;
    void Visit(const qvTool& tool) override;

    // Once set, a later revolved tool does not clear it.
    bool Failed() const { return m_failed; }

private:
    bool m_failed;
    bool m_throwOnFailure;
};

// The same tool as a typed revolved tool; other kinds throw code 0.
const qvTypedRevolvedTool& CastToTypedRevolvedTool(const qvTool& tool);

} // namespace qvToolCaster

} // namespace cadcam
