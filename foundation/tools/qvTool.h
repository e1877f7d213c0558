#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvToolPartDefinition.h"

namespace cadcam
{

class qvToolBranchVisitor;
class qvToolVisitor;

// A tool as the simulation sees it: parts stacked along its axis, in one
// unit system. The concrete tools know their parts and lengths.
class qvTool : public measures::qvMeasurable
{
public:
    // Units other than metric or inch throw the units error.
    explicit qvTool(measures::qvUnitsFactory::Units units);
    qvTool(const qvTool& other);
    qvTool& operator=(const qvTool& other);
    ~qvTool() override;

    virtual const qvHolderDefinition<double>& GetHolder() const = 0;
    virtual const qvArborDefinition<double>& GetArbor() const = 0;
    virtual double GetShoulderLength() const = 0;
    // The shoulder length plus the arbor's height.
    virtual double GetShoulderAndArborHeight() const = 0;
    virtual double GetFluteLength() const = 0;
    // Calls exactly one of the branch visits.
    virtual void AcceptVisitor(qvToolBranchVisitor& visitor) const = 0;
    // Calls the visit of the tool's own type.
    virtual void AcceptVisitor(qvToolVisitor& visitor) const = 0;

protected:
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override = 0;
};

// How tools are shared with the verifier: it may keep them, never changes them.
typedef misc::qvAutoPointer<const qvTool> qvConstToolPtr;

} // namespace cadcam
