#pragma once

namespace cadcam
{

// Every concrete tool type a qvToolVisitor dispatches over, in one list that
// each visitor expands: X(type) once per type. QV_TOOL_TYPES adds
// qvRevolvedTool, the revolved tools of no more specific type.
#define QV_TOOL_CONCRETE_TYPES(X)                                                                  \
    X(qvWireTool)                                                                                  \
    X(qvLatheTool)                                                                                 \
    X(qvGenericRevolvedTool)                                                                       \
    X(qvConvexTipMill)                                                                             \
    X(qvBarrelMill)                                                                                \
    X(qvTapRH)                                                                                     \
    X(qvTapLH)                                                                                     \
    X(qvTaperMill)                                                                                 \
    X(qvSpotDrill)                                                                                 \
    X(qvSpherMill)                                                                                 \
    X(qvSlotMill)                                                                                  \
    X(qvReamer)                                                                                    \
    X(qvRadMill)                                                                                   \
    X(qvLolMill)                                                                                   \
    X(qvFaceMill)                                                                                  \
    X(qvEndMill)                                                                                   \
    X(qvDrill)                                                                                     \
    X(qvDoveMill)                                                                                  \
    X(qvCtrDrill)                                                                                  \
    X(qvCSink)                                                                                     \
    X(qvCntrBore)                                                                                  \
    X(qvChamferMill)                                                                               \
    X(qvBullMill)                                                                                  \
    X(qvBoreBar)
#define QV_TOOL_TYPES(X) QV_TOOL_CONCRETE_TYPES(X) X(qvRevolvedTool)

// A visitor's declaration of every case, for visitors that handle them all.
#define QV_TOOL_VISIT_OVERRIDE(Type) void Visit(const ::cadcam::Type& tool) override;
#define QV_TOOL_VISIT_OVERRIDES QV_TOOL_TYPES(QV_TOOL_VISIT_OVERRIDE)

class qvTool;
#define QV_TOOL_DECLARE_TYPE(Type) class Type;
QV_TOOL_TYPES(QV_TOOL_DECLARE_TYPE)
#undef QV_TOOL_DECLARE_TYPE

// Dispatch over the concrete tool types.
class qvToolVisitor
{
public:
    virtual ~qvToolVisitor() = default;
#define QV_TOOL_PURE_VISIT(Type) virtual void Visit(const Type& tool) = 0;
    QV_TOOL_TYPES(QV_TOOL_PURE_VISIT)
#undef QV_TOOL_PURE_VISIT
};

// A visitor that writes only the cases it handles: every other type goes to
// VisitOther with the type's name.
class qvToolDefaultVisitor : public qvToolVisitor
{
public:
    QV_TOOL_VISIT_OVERRIDES

protected:
    virtual void VisitOther(const qvTool& tool, const char* typeName) = 0;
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
