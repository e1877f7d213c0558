#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvToolShaft.h"

#include <list>

namespace cadcam
{

// A revolved tool given by the profiles of its parts; its diameter and
// lengths are measured on the shaft they form.
class qvGenericRevolvedTool : public qvRevolvedTool
{
public:
    typedef measures::qvUnitsFactory::Units Units;

    // Metric, empty holder, small arbor and no shaft yet.
    qvGenericRevolvedTool();
    qvGenericRevolvedTool(const qvHolderDefinition<double>& holder,
                          const qvArborDefinition<double>& arbor,
                          const qvNonCuttingPartDefinition<double>& nonCuttingPart,
                          const qvCuttingPartDefinition<double>& cuttingPart, Units units);
    qvGenericRevolvedTool(const qvHolderDefinition<double>& holder,
                          const qvArborDefinition<double>& arbor,
                          const qvToolShaft::PartList& parts, Units units);
    // The shaft is deep-copied; a source without one throws the null access.
    qvGenericRevolvedTool(const qvGenericRevolvedTool& other);
    qvGenericRevolvedTool& operator=(const qvGenericRevolvedTool& other);
    ~qvGenericRevolvedTool() override;

    double GetShoulderLength() const override;
    double GetShoulderAndArborHeight() const override;
    double GetFluteLength() const override;
    void AcceptVisitor(qvToolBranchVisitor& visitor) const override;
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    double GetDiameter() const override;

    const misc::qvAutoPointer<qvToolShaft::PartList>& GetShaft() const { return m_shaft; }
    std::list<qvToolShaft::qvShaftCuttingPart> GetCuttingParts() const;
    std::list<qvToolShaft::qvShaftNonCuttingPart> GetNonCuttingParts() const;

protected:
    void Scale(Units units, const double& factor) override;

private:
    misc::qvAutoPointer<qvToolShaft::PartList> m_shaft;
};

// A turning tool: an insert in a holder, nothing revolved about a tool axis.
class qvLatheTool : public qvTool
{
public:
    typedef measures::qvUnitsFactory::Units Units;

    qvLatheTool();
    // Nothing is checked; the arbor stays empty.
    qvLatheTool(const qvCuttingPartDefinition<double>& insert,
                const qvHolderDefinition<double>& holder, Units units);
    // Each part gets its own copy of its solid, so the copy shares no solid
    // with the source; a part without a solid throws the null access.
    qvLatheTool(const qvLatheTool& other);
    qvLatheTool& operator=(const qvLatheTool& other) = default;
    ~qvLatheTool() override;

    const qvHolderDefinition<double>& GetHolder() const override { return m_holder; }
    const qvArborDefinition<double>& GetArbor() const override { return m_arbor; }
    double GetShoulderLength() const override { return 0.0; }
    double GetShoulderAndArborHeight() const override;
    double GetFluteLength() const override { return 0.0; }
    void AcceptVisitor(qvToolBranchVisitor& visitor) const override;
    void AcceptVisitor(qvToolVisitor& visitor) const override;

    const qvCuttingPartDefinition<double>& GetInsert() const { return m_insert; }

protected:
    void Scale(Units units, const double& factor) override;

private:
    qvCuttingPartDefinition<double> m_insert;
    qvArborDefinition<double> m_arbor;
    qvHolderDefinition<double> m_holder;
};

} // namespace cadcam
