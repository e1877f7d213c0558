#include "foundation/tools/qvGenericRevolvedTool.h"

#include "foundation/cadcam/qvcadcamException.h"
#include "foundation/tools/qvProfileValidation.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvToolVisitor.h"

#include <algorithm>

namespace cadcam
{

namespace
{

const measures::qvUnitsFactory::Units kDefaultUnits = measures::qvUnitsFactory::METRIC;

using qvToolShaft::PartList;
typedef misc::qvAutoPointer<qvToolPartDefinition<double>> PartPointer;

// Holders and arbors never belong on a shaft; every walk refuses them.
class ShaftVisitor : public qvToolPartDefinitionVisitor<double>
{
public:
    using qvToolPartDefinitionVisitor<double>::Visit;
    void Visit(const qvHolderDefinition<double>&) override
    {
        throw qvcadcamException(qvcadcamException::HOLDER_AS_SHAFT_PART);
    }
    void Visit(const qvArborDefinition<double>&) override
    {
        throw qvcadcamException(qvcadcamException::ARBOR_AS_SHAFT_PART);
    }
    void Visit(const qvToolPartDefinition<double>&) override
    {
        throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_PART_DEFINITION);
    }
    void Walk(const PartList& parts)
    {
        for (const auto& part : parts)
            part->AcceptVisitor(*this);
    }
};

class ShaftCloner : public ShaftVisitor
{
public:
    using ShaftVisitor::Visit;
    void Visit(const qvNonCuttingPartDefinition<double>& part) override
    {
        m_parts.push_back(PartPointer(new qvNonCuttingPartDefinition<double>(part)));
    }
    void Visit(const qvCuttingPartDefinition<double>& part) override
    {
        m_parts.push_back(PartPointer(new qvCuttingPartDefinition<double>(part)));
    }
    PartList m_parts;
};

class ShaftAnalyser : public ShaftVisitor
{
public:
    // The shoulder of a non-empty shaft starts below any real height.
    explicit ShaftAnalyser(const PartList& parts)
        : m_shoulderLength(parts.empty() ? 0.0 : kGenericShaftShoulderStart)
    {
        Walk(parts);
    }
    using ShaftVisitor::Visit;
    void Visit(const qvNonCuttingPartDefinition<double>& part) override
    {
        m_height += part.GetHeight();
        m_shoulderLength = std::max(m_shoulderLength, m_height);
    }
    void Visit(const qvCuttingPartDefinition<double>& part) override
    {
        m_height += part.GetHeight();
        m_cuttingLength = std::max(m_cuttingLength, m_height);
        const double diameter =
            2.0 * CastToRevolvedSolid(*part.GetSolidDefinition()).GetMaxRadius();
        if (m_diameter + kGenericShaftDiameterTolerance < diameter)
            m_diameter = diameter;
        m_shoulderLength = m_cuttingLength;
    }
    double m_height = 0.0;
    double m_shoulderLength;
    double m_cuttingLength = 0.0;
    double m_diameter = 0.0;
};

class ShaftExtractor : public ShaftVisitor
{
public:
    explicit ShaftExtractor(const PartList& parts) { Walk(parts); }
    using ShaftVisitor::Visit;
    void Visit(const qvNonCuttingPartDefinition<double>& part) override
    {
        m_nonCutting.emplace_back(part, m_height);
        m_height += part.GetHeight();
    }
    void Visit(const qvCuttingPartDefinition<double>& part) override
    {
        m_cutting.emplace_back(part, m_height);
        m_height += part.GetHeight();
    }
    std::list<qvToolShaft::qvShaftCuttingPart> m_cutting;
    std::list<qvToolShaft::qvShaftNonCuttingPart> m_nonCutting;
    double m_height = 0.0;
};

PartList ClonePartList(const PartList& parts)
{
    ShaftCloner cloner;
    cloner.Walk(parts);
    return cloner.m_parts;
}

// Non-revolved solids are refused with their own codes, then each profile
// passes the check of its kind.
PartList MakePartList(const qvCuttingPartDefinition<double>& cuttingPart,
                      const qvNonCuttingPartDefinition<double>& nonCuttingPart)
{
    qvRevolvedSolidExtractor<double> cuttingSolid;
    cuttingPart.GetSolidDefinition()->AcceptVisitor(cuttingSolid);
    qvCuttingPartValidation cuttingValidation;
    cuttingValidation.Validate(cuttingSolid.GetRevolvedSolid().GetPolyLine());
    qvRevolvedSolidExtractor<double> nonCuttingSolid;
    nonCuttingPart.GetSolidDefinition()->AcceptVisitor(nonCuttingSolid);
    qvNonCuttingPartValidation nonCuttingValidation;
    nonCuttingValidation.Validate(nonCuttingSolid.GetRevolvedSolid().GetPolyLine());
    return PartList{PartPointer(new qvCuttingPartDefinition<double>(cuttingPart)),
                    PartPointer(new qvNonCuttingPartDefinition<double>(nonCuttingPart))};
}

} // namespace

qvGenericRevolvedTool::qvGenericRevolvedTool()
    : qvRevolvedTool(qvHolderDefinition<double>(0.0, 0.0, kDefaultUnits),
                     qvArborDefinition<double>(1.0, 0.5, kDefaultUnits), kDefaultUnits)
{
}

qvGenericRevolvedTool::qvGenericRevolvedTool(
    const qvHolderDefinition<double>& holder, const qvArborDefinition<double>& arbor,
    const qvNonCuttingPartDefinition<double>& nonCuttingPart,
    const qvCuttingPartDefinition<double>& cuttingPart, Units units)
    : qvRevolvedTool(holder, arbor, units),
      m_shaft(new qvToolShaft::PartList(MakePartList(cuttingPart, nonCuttingPart)))
{
}

qvGenericRevolvedTool::qvGenericRevolvedTool(const qvHolderDefinition<double>& holder,
                                             const qvArborDefinition<double>& arbor,
                                             const qvToolShaft::PartList& parts, Units units)
    : qvRevolvedTool(holder, arbor, units), m_shaft(new qvToolShaft::PartList(ClonePartList(parts)))
{
}

qvGenericRevolvedTool::qvGenericRevolvedTool(const qvGenericRevolvedTool& other)
    : qvRevolvedTool(other), m_shaft(new qvToolShaft::PartList(ClonePartList(*other.m_shaft)))
{
}

qvGenericRevolvedTool& qvGenericRevolvedTool::operator=(const qvGenericRevolvedTool& other)
{
    if (this != &other)
    {
        // The copy comes first so a failure leaves this tool as it was.
        misc::qvAutoPointer<qvToolShaft::PartList> shaft(
            new qvToolShaft::PartList(ClonePartList(*other.m_shaft)));
        qvRevolvedTool::operator=(other);
        m_shaft = shaft;
    }
    return *this;
}

qvGenericRevolvedTool::~qvGenericRevolvedTool() = default;

double qvGenericRevolvedTool::GetShoulderLength() const
{
    return ShaftAnalyser(*m_shaft).m_shoulderLength;
}

double qvGenericRevolvedTool::GetShoulderAndArborHeight() const
{
    return GetArbor().GetSolidDefinition()->GetHeight() + GetShoulderLength();
}

double qvGenericRevolvedTool::GetFluteLength() const
{
    return ShaftAnalyser(*m_shaft).m_cuttingLength;
}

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
    return ShaftAnalyser(*m_shaft).m_diameter;
}

std::list<qvToolShaft::qvShaftCuttingPart> qvGenericRevolvedTool::GetCuttingParts() const
{
    return ShaftExtractor(*m_shaft).m_cutting;
}

std::list<qvToolShaft::qvShaftNonCuttingPart> qvGenericRevolvedTool::GetNonCuttingParts() const
{
    return ShaftExtractor(*m_shaft).m_nonCutting;
}

void qvGenericRevolvedTool::Scale(Units units, const double& factor)
{
    qvRevolvedTool::Scale(units, factor);
    for (const auto& part : *m_shaft)
        part->SetUnits(units);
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

qvLatheTool::~qvLatheTool() = default;

double qvLatheTool::GetShoulderAndArborHeight() const
{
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
    m_insert.SetUnits(units);
    m_arbor.SetUnits(units);
    m_holder.SetUnits(units);
}

} // namespace cadcam
