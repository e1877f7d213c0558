/*
 * Measures, checks, filters and copies the part list of a tool shaft. Each task is a visitor whose
 * constructor walks the list once from the tip upward, gathering its result in members; the free
 * functions construct such a visitor and return what it found. Heights add up along the walk, so
 * list order determines lengths and base heights. Holder and arbor parts end a walk with an
 * exception.
 */
#include "foundation/tools/qvToolShaft.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvProfileValidation.h"
#include "foundation/tools/qvToolTolerances.h"

#include <algorithm>

namespace cadcam
{
namespace qvToolShaft
{

namespace
{

// Returned by value, so the profile outlives the local extractor that supplied the solid.
qv2dPolyLine<double> PartProfile(const qvToolPartDefinition<double>& part)
{
    qvRevolvedSolidExtractor<double> extractor;
    part.GetSolidDefinition()->AcceptVisitor(extractor);
    return extractor.GetRevolvedSolid().GetPolyLine();
}

} // namespace

void qvShaftVisitor::Visit(const qvHolderDefinition<double>&)
{
    throw qvcadcamException(qvcadcamException::HOLDER_AS_SHAFT_PART);
}

void qvShaftVisitor::Visit(const qvArborDefinition<double>&)
{
    throw qvcadcamException(qvcadcamException::ARBOR_AS_SHAFT_PART);
}

void qvShaftVisitor::Visit(const qvToolPartDefinition<double>&)
{
    throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_PART_DEFINITION);
}

// Called from the constructors of the concrete visitors, when their members are initialised and
// their own overrides are in force. Calling it from this class's constructor would be too early
// for that.
void qvShaftVisitor::Walk(const PartList& parts)
{
    for (const auto& part : parts)
        part->AcceptVisitor(*this); // an empty element throws here
}

// An empty list has shoulder length 0. Otherwise the start value stands until a cutting part
// overwrites it or the height of non-cutting parts exceeds it.
qvBasicToolShaftAnalyser::qvBasicToolShaftAnalyser(const PartList& parts)
    : m_shoulderLength(parts.empty() ? 0.0 : kToolShaftShoulderStart)
{
    Walk(parts);
}

void qvBasicToolShaftAnalyser::Visit(const qvNonCuttingPartDefinition<double>& part)
{
    m_runningHeight += part.GetHeight();
    m_shoulderLength = std::max(m_shoulderLength, m_runningHeight);
}

void qvBasicToolShaftAnalyser::Visit(const qvCuttingPartDefinition<double>& part)
{
    m_runningHeight += part.GetHeight();
    // Measured from the tip, so non-cutting parts lying between cutting parts count too: heights
    // 20 cutting, 10 non-cutting and 5 cutting give a cutting length of 35.
    m_cuttingLength = std::max(m_cuttingLength, m_runningHeight);
    const double diameter = 2.0 * CastToRevolvedSolid(*part.GetSolidDefinition()).GetMaxRadius();
    // Only a diameter larger by more than the tolerance replaces the current one, so tiny
    // differences between parts keep the earlier value.
    if (m_cuttingDiameter + kToolShaftDiameterTolerance < diameter)
        m_cuttingDiameter = diameter;
    // The shoulder restarts at the cutting length, and only non-cutting parts above extend it.
    // Cutting 20 followed by non-cutting 30 gives cutting length 20 and shoulder 50.
    m_shoulderLength = m_cuttingLength;
}

qvToolShaftPartsValidator::qvToolShaftPartsValidator(const PartList& parts)
{
    Walk(parts);
}

void qvToolShaftPartsValidator::Visit(const qvNonCuttingPartDefinition<double>& part)
{
    // A new validation object for each part keeps anything it gathers from carrying over to the
    // next.
    qvNonCuttingPartValidation validation;
    validation.Validate(PartProfile(part));
}

void qvToolShaftPartsValidator::Visit(const qvCuttingPartDefinition<double>& part)
{
    qvCuttingPartValidation validation;
    validation.Validate(PartProfile(part));
}

qvToolShaftPartsExtractor::qvToolShaftPartsExtractor(const PartList& parts, int32_t kinds)
    : m_kinds(kinds)
{
    Walk(parts);
}

void qvToolShaftPartsExtractor::Visit(const qvNonCuttingPartDefinition<double>& part)
{
    if (m_kinds & NON_CUTTING_PARTS)
        m_nonCuttingParts.emplace_back(part, m_runningHeight);
    // The height advances even when the part's kind is not wanted, and only after the base is
    // recorded. For cutting 20, non-cutting 30 and cutting 5, the cutting parts get bases 0 and
    // 50.
    m_runningHeight += part.GetHeight();
}

void qvToolShaftPartsExtractor::Visit(const qvCuttingPartDefinition<double>& part)
{
    if (m_kinds & CUTTING_PARTS)
        m_cuttingParts.emplace_back(part, m_runningHeight);
    m_runningHeight += part.GetHeight();
}

qvToolShaftPartsCloner::qvToolShaftPartsCloner(const PartList& parts)
{
    Walk(parts);
}

void qvToolShaftPartsCloner::Visit(const qvNonCuttingPartDefinition<double>& part)
{
    // The concrete type is named here so that the copy keeps its kind; the part's copy constructor
    // clones the solid as well.
    m_parts.push_back(misc::qvAutoPointer<qvToolPartDefinition<double>>(
        new qvNonCuttingPartDefinition<double>(part)));
}

void qvToolShaftPartsCloner::Visit(const qvCuttingPartDefinition<double>& part)
{
    m_parts.push_back(misc::qvAutoPointer<qvToolPartDefinition<double>>(
        new qvCuttingPartDefinition<double>(part)));
}

double ComputeFluteLength(const PartList& parts)
{
    return qvBasicToolShaftAnalyser(parts).GetCuttingLength();
}

double ComputeShoulderLength(const PartList& parts)
{
    return qvBasicToolShaftAnalyser(parts).GetShoulderLength();
}

double ComputeDiameter(const PartList& parts)
{
    return qvBasicToolShaftAnalyser(parts).GetCuttingDiameter();
}

// The list is const but its parts are changed in place, so another list sharing these part objects
// sees the new units too.
void ScaleParts(const PartList& parts, measures::qvUnitsFactory::Units units)
{
    for (const auto& part : parts)
        part->SetUnits(units);
}

std::list<qvShaftCuttingPart> GetCuttingParts(const PartList& parts)
{
    // The getter refers into a temporary extractor. Returning by value copies the list before that
    // extractor is destroyed.
    return qvToolShaftPartsExtractor(parts, qvToolShaftPartsExtractor::CUTTING_PARTS)
        .GetCuttingParts();
}

std::list<qvShaftNonCuttingPart> GetNonCuttingParts(const PartList& parts)
{
    return qvToolShaftPartsExtractor(parts, qvToolShaftPartsExtractor::NON_CUTTING_PARTS)
        .GetNonCuttingParts();
}

PartList MakePartList(const qvCuttingPartDefinition<double>& cutting,
                      const qvNonCuttingPartDefinition<double>& nonCutting)
{
    // Both profiles are checked before anything is copied. The cutting part then goes in first,
    // which puts its base at the tip.
    qvCuttingPartValidation cuttingValidation;
    cuttingValidation.Validate(PartProfile(cutting));
    qvNonCuttingPartValidation nonCuttingValidation;
    nonCuttingValidation.Validate(PartProfile(nonCutting));
    PartList parts;
    parts.push_back(misc::qvAutoPointer<qvToolPartDefinition<double>>(
        new qvCuttingPartDefinition<double>(cutting)));
    parts.push_back(misc::qvAutoPointer<qvToolPartDefinition<double>>(
        new qvNonCuttingPartDefinition<double>(nonCutting)));
    return parts;
}

PartList ValidatedPartList(const PartList& source)
{
    // Constructing the validator does the whole check; the object is not needed afterwards.
    qvToolShaftPartsValidator validator(source);
    return source;
}

PartList ClonePartList(const PartList& source)
{
    return qvToolShaftPartsCloner(source).GetParts();
}

void AssignClonedParts(PartList& target, const PartList& source)
{
    if (&target == &source)
        return;
    // Cloning finishes before the target is touched, so an empty element or a refused part kind
    // leaves the old list in place.
    qvToolShaftPartsCloner cloner(source);
    target = cloner.GetParts();
}

} // namespace qvToolShaft
} // namespace cadcam
