#pragma once

#include "foundation/tools/qvToolVisitor.h"
#include "foundation/tools/qvTypedRevolvedTool.h"

namespace cadcam
{

namespace qvToolCaster
{

// Lets the predefined revolved types through; every other kind throws.
class qvCasting2TypedRevolvedChecker : public qvToolDefaultVisitor
{
public:
    using qvToolDefaultVisitor::Visit;
    void Visit(const qvWireTool& tool) override;
    void Visit(const qvLatheTool& tool) override;
    void Visit(const qvGenericRevolvedTool& tool) override;
    void Visit(const qvRevolvedTool& tool) override;

protected:
    // The predefined types pass.
    void VisitOther(const qvTool& tool, const char* typeName) override;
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
