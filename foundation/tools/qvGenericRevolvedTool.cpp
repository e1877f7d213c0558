/*
 * Implements two tools described by the profiles of their parts. The revolved one owns a list of
 * shaft parts and computes diameter, shoulder and flute length from it on demand, so these values
 * follow a change of the list. The turning one holds an insert, a holder and a zero-sized arbor,
 * and derives its height from the holder alone. Both send themselves to visitors and pass unit
 * changes on to their parts.
 */
#include "foundation/tools/qvGenericRevolvedTool.h"

#include "foundation/tools/qvToolVisitor.h"

namespace cadcam
{

namespace
{

const measures::qvUnitsFactory::Units kDefaultUnits = measures::qvUnitsFactory::METRIC;

} // namespace

// m_shaft is left unset, so a tool built this way has to be assigned from one with a shaft before
// its lengths, diameter or parts are asked for.
qvGenericRevolvedTool::qvGenericRevolvedTool()
    : qvRevolvedTool(qvHolderDefinition<double>(0.0, 0.0, kDefaultUnits),
                     qvArborDefinition<double>(1.0, 0.5, kDefaultUnits), kDefaultUnits)
{
}

// The pair is turned into a part list, so measuring and scaling take the same path as for a tool
// built from a whole list.
qvGenericRevolvedTool::qvGenericRevolvedTool(
    const qvHolderDefinition<double>& holder, const qvArborDefinition<double>& arbor,
    const qvNonCuttingPartDefinition<double>& nonCuttingPart,
    const qvCuttingPartDefinition<double>& cuttingPart, Units units)
    : qvRevolvedTool(holder, arbor, units),
      m_shaft(new qvToolShaft::PartList(qvToolShaft::MakePartList(cuttingPart, nonCuttingPart)))
{
}

// The parts are cloned because Scale works on this tool's own list, which must not reach the
// caller's parts.
qvGenericRevolvedTool::qvGenericRevolvedTool(const qvHolderDefinition<double>& holder,
                                             const qvArborDefinition<double>& arbor,
                                             const qvToolShaft::PartList& parts, Units units)
    : qvRevolvedTool(holder, arbor, units),
      m_shaft(new qvToolShaft::PartList(qvToolShaft::ClonePartList(parts)))
{
}

qvGenericRevolvedTool::qvGenericRevolvedTool(const qvGenericRevolvedTool& other)
    : qvRevolvedTool(other),
      m_shaft(new qvToolShaft::PartList(qvToolShaft::ClonePartList(*other.m_shaft)))
{
}

qvGenericRevolvedTool& qvGenericRevolvedTool::operator=(const qvGenericRevolvedTool& other)
{
    if (this != &other)
    {
        // The copy comes first so a failure leaves this tool as it was.
        misc::qvAutoPointer<qvToolShaft::PartList> shaft(
            new qvToolShaft::PartList(qvToolShaft::ClonePartList(*other.m_shaft)));
        qvRevolvedTool::operator=(other);
        m_shaft = shaft;
    }
    return *this;
}

qvGenericRevolvedTool::~qvGenericRevolvedTool() = default;

double qvGenericRevolvedTool::GetShoulderLength() const
{
    return qvToolShaft::ComputeShoulderLength(*m_shaft);
}

double qvGenericRevolvedTool::GetShoulderAndArborHeight() const
{
    return GetArbor().GetSolidDefinition()->GetHeight() + GetShoulderLength();
}

double qvGenericRevolvedTool::GetFluteLength() const
{
    return qvToolShaft::ComputeFluteLength(*m_shaft);
}

// Declared beside the other overload because a class that declares just one of them hides the
// other for calls made through it.
void qvGenericRevolvedTool::AcceptVisitor(qvToolBranchVisitor& visitor) const
{
    qvRevolvedTool::AcceptVisitor(visitor);
}

void qvGenericRevolvedTool::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

double qvGenericRevolvedTool::GetDiameter() const
{
    return qvToolShaft::ComputeDiameter(*m_shaft);
}

std::list<qvToolShaft::qvShaftCuttingPart> qvGenericRevolvedTool::GetCuttingParts() const
{
    return qvToolShaft::GetCuttingParts(*m_shaft);
}

std::list<qvToolShaft::qvShaftNonCuttingPart> qvGenericRevolvedTool::GetNonCuttingParts() const
{
    return qvToolShaft::GetNonCuttingParts(*m_shaft);
}

void qvGenericRevolvedTool::Scale(Units units, const double& factor)
{
    qvRevolvedTool::Scale(units, factor);
    // The factor goes to the base class alone; the parts are given the target units.
    qvToolShaft::ScaleParts(*m_shaft, units);
}

qvLatheTool::qvLatheTool()
    : qvTool(kDefaultUnits), m_insert(kDefaultUnits), m_arbor(0.0, 0.0, kDefaultUnits),
      m_holder(kDefaultUnits)
{
}

qvLatheTool::qvLatheTool(const qvCuttingPartDefinition<double>& insert,
                         const qvHolderDefinition<double>& holder, Units units)
    : qvTool(units), m_insert(insert), m_arbor(0.0, 0.0, units), m_holder(holder)
{
}

// The part copies clone their solids in the order insert, arbor, holder; a
// failure destroys the parts already built.
qvLatheTool::qvLatheTool(const qvLatheTool& other)
    : qvTool(other), m_insert(other.m_insert), m_arbor(other.m_arbor), m_holder(other.m_holder)
{
}

qvLatheTool::~qvLatheTool() = default;

double qvLatheTool::GetShoulderAndArborHeight() const
{
    // What the holder's outline spans beyond its solid's own height: a box from y = -5 to 45 with
    // a height of 40 gives 50 - 40 = 10.
    const qv2dBoundingBox<double> box = m_holder.GetSolidDefinition()->GetBoundingRectangle();
    return (box.m_max.y - box.m_min.y) - m_holder.GetSolidDefinition()->GetHeight();
}

void qvLatheTool::AcceptVisitor(qvToolBranchVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvLatheTool::AcceptVisitor(qvToolVisitor& visitor) const
{
    visitor.Visit(*this);
}

void qvLatheTool::Scale(Units units, const double& /*factor*/)
{
    // The insert, arbor and holder are told the new units directly, so the factor is not needed.
    m_insert.SetUnits(units);
    m_arbor.SetUnits(units);
    m_holder.SetUnits(units);
}

} // namespace cadcam
