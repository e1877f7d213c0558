#pragma once

namespace cadcam
{

class qvTool;
class qvWireTool;
class qvLatheTool;
class qvRevolvedTool;
class qvGenericRevolvedTool;
class qvConvexTipMill;
class qvBarrelMill;
class qvTapRH;
class qvTapLH;
class qvTaperMill;
class qvSpotDrill;
class qvSpherMill;
class qvSlotMill;
class qvReamer;
class qvRadMill;
class qvLolMill;
class qvFaceMill;
class qvEndMill;
class qvDrill;
class qvDoveMill;
class qvCtrDrill;
class qvCSink;
class qvCntrBore;
class qvChamferMill;
class qvBullMill;
class qvBoreBar;

// Dispatch over the concrete tool types.
class qvToolVisitor
{
public:
    virtual ~qvToolVisitor() = default;
    virtual void Visit(const qvWireTool& tool) = 0;
    virtual void Visit(const qvLatheTool& tool) = 0;
    virtual void Visit(const qvGenericRevolvedTool& tool) = 0;
    virtual void Visit(const qvConvexTipMill& tool) = 0;
    virtual void Visit(const qvBarrelMill& tool) = 0;
    virtual void Visit(const qvTapRH& tool) = 0;
    virtual void Visit(const qvTapLH& tool) = 0;
    virtual void Visit(const qvTaperMill& tool) = 0;
    virtual void Visit(const qvSpotDrill& tool) = 0;
    virtual void Visit(const qvSpherMill& tool) = 0;
    virtual void Visit(const qvSlotMill& tool) = 0;
    virtual void Visit(const qvReamer& tool) = 0;
    virtual void Visit(const qvRadMill& tool) = 0;
    virtual void Visit(const qvLolMill& tool) = 0;
    virtual void Visit(const qvFaceMill& tool) = 0;
    virtual void Visit(const qvEndMill& tool) = 0;
    virtual void Visit(const qvDrill& tool) = 0;
    virtual void Visit(const qvDoveMill& tool) = 0;
    virtual void Visit(const qvCtrDrill& tool) = 0;
    virtual void Visit(const qvCSink& tool) = 0;
    virtual void Visit(const qvCntrBore& tool) = 0;
    virtual void Visit(const qvChamferMill& tool) = 0;
    virtual void Visit(const qvBullMill& tool) = 0;
    virtual void Visit(const qvBoreBar& tool) = 0;
    // Revolved tools of no more specific type.
    virtual void Visit(const qvRevolvedTool& tool) = 0;
};

// Dispatch over the three tool branches.
class qvToolBranchVisitor
{
public:
    virtual ~qvToolBranchVisitor() = default;
    virtual void Visit(const qvWireTool& tool) = 0;
    virtual void Visit(const qvLatheTool& tool) = 0;
    virtual void Visit(const qvRevolvedTool& tool) = 0;
    // No tool calls this one; the base's branch accept is pure.
    virtual void Visit(const qvTool& tool) = 0;
};

} // namespace cadcam
