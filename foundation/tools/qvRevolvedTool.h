#pragma once

#include "foundation/tools/qvTool.h"
#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

// A tool that is a body of revolution about its axis, with the arbor and the
// holder stacked above its cutting part.
class qvRevolvedTool : public qvTool
{
public:
    // Copies both parts, then checks their profiles; any failure is reported
    // as 2106 with the cause in its history.
    qvRevolvedTool(const qvHolderDefinition<double>& holder, const qvArborDefinition<double>& arbor,
                   measures::qvUnitsFactory::Units units);
    // Copies never re-validate.
    qvRevolvedTool(const qvRevolvedTool& other);
    qvRevolvedTool& operator=(const qvRevolvedTool& other);
    ~qvRevolvedTool() override;

    const qvHolderDefinition<double>& GetHolder() const override;
    const qvArborDefinition<double>& GetArbor() const override;
    void AcceptVisitor(qvToolBranchVisitor& visitor) const override;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    virtual double GetDiameter() const = 0;
    virtual void ValidateHolder(const qvHolderDefinition<double>& holder) const;
    virtual void ValidateArbor(const qvArborDefinition<double>& arbor) const;

    // Checks a revolved holder profile; other solids pass.
    class HolderValidator : public qvSolidDefinitionVisitorGetter<double>
    {
    public:
        void Visit(const qvMeshSolidDefinition<double>& solid) override;
        void Visit(const qvExtrudedSolidDefinition<double>& solid) override;
        void Visit(const qvRevolvedSolidDefinition<double>& solid) override;
        void Visit(const qvSolidDefinition<double>& solid) override;
    };

    // Checks a revolved arbor profile; other solids pass.
    class ArborValidator : public qvSolidDefinitionVisitorGetter<double>
    {
    public:
        void Visit(const qvMeshSolidDefinition<double>& solid) override;
        void Visit(const qvExtrudedSolidDefinition<double>& solid) override;
        void Visit(const qvRevolvedSolidDefinition<double>& solid) override;
        void Visit(const qvSolidDefinition<double>& solid) override;
    };

protected:
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

private:
    qvArborDefinition<double> m_arbor;
    qvHolderDefinition<double> m_holder;
};

// Which branch a tool belongs to.
bool IsWireTool(const qvTool& tool);
bool IsLatheTool(const qvTool& tool);
bool IsRevolvedTool(const qvTool& tool);

} // namespace cadcam

// Raises the flag of the branch the visited tool belongs to.
class qvToolQuestioner : public cadcam::qvToolBranchVisitor
{
public:
    qvToolQuestioner(bool& isRevolved, bool& isLathe, bool& isWire);

    void Visit(const cadcam::qvWireTool& tool) override;
    void Visit(const cadcam::qvLatheTool& tool) override;
    void Visit(const cadcam::qvRevolvedTool& tool) override;
    // Throws code 0 "Unable to visit abstract class".
    void Visit(const cadcam::qvTool& tool) override;

private:
    bool& m_isRevolved;
    bool& m_isLathe;
    bool& m_isWire;
};
