/*
 * Declares the part list of a tool shaft, the visitors that walk it and the functions most callers
 * need. The visitors share a base that supplies the walk and the refusals, and each does its work
 * in its constructor, so its getters are ready at once. Results are snapshots: a later change to
 * the list or its parts needs a new visitor.
 */
#pragma once

#include "foundation/tools/qvToolPartDefinition.h"

#include <cstdint>
#include <list>

namespace cadcam
{
namespace qvToolShaft
{

// Cutting and non-cutting parts stacked from the tip upward.
typedef std::list<misc::qvAutoPointer<qvToolPartDefinition<double>>> PartList;

// Pairs a cutting part with its position on the shaft. The part is a deep copy, so it stays usable
// after the source list is gone.
struct qvShaftCuttingPart
{
    qvShaftCuttingPart(const qvCuttingPartDefinition<double>& part, double baseHeight)
        : m_part(part), m_baseHeight(baseHeight)
    {
    }
    qvCuttingPartDefinition<double> m_part;
    // Summed height of the parts below this one, cutting or not; 0 for the first in the list.
    double m_baseHeight;
};

struct qvShaftNonCuttingPart
{
    qvShaftNonCuttingPart(const qvNonCuttingPartDefinition<double>& part, double baseHeight)
        : m_part(part), m_baseHeight(baseHeight)
    {
    }
    qvNonCuttingPartDefinition<double> m_part;
    double m_baseHeight;
};

// A shaft holds neither holder nor arbor; every walk below refuses them.
class qvShaftVisitor : public qvToolPartDefinitionVisitor<double>
{
public:
    void Visit(const qvHolderDefinition<double>& part) override;
    void Visit(const qvArborDefinition<double>& part) override;
    void Visit(const qvToolPartDefinition<double>& part) override;
    using qvToolPartDefinitionVisitor<double>::Visit;

protected:
    // Visits the parts in list order and throws on an empty element.
    void Walk(const PartList& parts);
};

// Finds the lengths and the cutting diameter in a single pass. Cutting parts must hold revolved
// solids, as the diameter comes from their largest radius.
class qvBasicToolShaftAnalyser : public qvShaftVisitor
{
public:
    explicit qvBasicToolShaftAnalyser(const PartList& parts);
    void Visit(const qvNonCuttingPartDefinition<double>& part) override;
    void Visit(const qvCuttingPartDefinition<double>& part) override;
    using qvShaftVisitor::Visit;

    double GetShoulderLength() const { return m_shoulderLength; }
    double GetCuttingLength() const { return m_cuttingLength; }
    double GetCuttingDiameter() const { return m_cuttingDiameter; }

private:
    // Top of the parts visited so far, measured from the tip.
    double m_runningHeight = 0.0;
    double m_shoulderLength = 0.0;
    double m_cuttingLength = 0.0;
    // Stays 0 when the list has no cutting part.
    double m_cuttingDiameter = 0.0;
};

class qvToolShaftPartsValidator : public qvShaftVisitor
{
public:
    explicit qvToolShaftPartsValidator(const PartList& parts);
    void Visit(const qvNonCuttingPartDefinition<double>& part) override;
    void Visit(const qvCuttingPartDefinition<double>& part) override;
    using qvShaftVisitor::Visit;
};

class qvToolShaftPartsExtractor : public qvShaftVisitor
{
public:
    // Bits that can be combined: 3 collects both kinds in one walk. A kind left out leaves its
    // list empty but still counts towards base heights.
    enum Kinds : int32_t
    {
        CUTTING_PARTS = 1,
        NON_CUTTING_PARTS = 2
    };

    qvToolShaftPartsExtractor(const PartList& parts, int32_t kinds);
    void Visit(const qvNonCuttingPartDefinition<double>& part) override;
    void Visit(const qvCuttingPartDefinition<double>& part) override;
    using qvShaftVisitor::Visit;

    // The reference is valid only as long as the extractor lives; copy the list to keep it longer.
    const std::list<qvShaftCuttingPart>& GetCuttingParts() const { return m_cuttingParts; }
    const std::list<qvShaftNonCuttingPart>& GetNonCuttingParts() const { return m_nonCuttingParts; }

private:
    std::list<qvShaftCuttingPart> m_cuttingParts;
    std::list<qvShaftNonCuttingPart> m_nonCuttingParts;
    double m_runningHeight = 0.0;
    // Has no default, so the constructor must set it before walking.
    int32_t m_kinds;
};

class qvToolShaftPartsCloner : public qvShaftVisitor
{
public:
    explicit qvToolShaftPartsCloner(const PartList& parts);
    void Visit(const qvNonCuttingPartDefinition<double>& part) override;
    void Visit(const qvCuttingPartDefinition<double>& part) override;
    using qvShaftVisitor::Visit;

    const PartList& GetParts() const { return m_parts; }

private:
    // Holds newly made parts. Copying this list shares them, since its elements are pointers.
    PartList m_parts;
};

// Height of the top of the uppermost cutting part, or 0 without one. Each of these three functions
// walks the list again, so use one analyser when several values are needed.
double ComputeFluteLength(const PartList& parts);
double ComputeShoulderLength(const PartList& parts);
double ComputeDiameter(const PartList& parts);
// Acts on the part objects themselves, not on copies.
void ScaleParts(const PartList& parts, measures::qvUnitsFactory::Units units);
std::list<qvShaftCuttingPart> GetCuttingParts(const PartList& parts);
std::list<qvShaftNonCuttingPart> GetNonCuttingParts(const PartList& parts);
// Copies both parts after validating their profiles, so the arguments stay independent of the
// list.
PartList MakePartList(const qvCuttingPartDefinition<double>& cutting,
                      const qvNonCuttingPartDefinition<double>& nonCutting);
// Checks every part, then shares the source's part objects.
PartList ValidatedPartList(const PartList& source);
// New part objects for every element of the source.
PartList ClonePartList(const PartList& source);
// Assigning a list to itself does nothing and keeps its part objects.
void AssignClonedParts(PartList& target, const PartList& source);

} // namespace qvToolShaft
} // namespace cadcam
