/*
 * Checks the free functions that treat a tool shaft as a bottom-to-top list of cutting and
 * non-cutting parts: measuring, extracting, validating, cloning and scaling. Small helpers turn a
 * radius and a height into a part, and table-driven tests feed lists of such parts to the
 * functions and compare lengths, base heights or error codes. List order matters, because a part's
 * base is the sum of the heights listed before it. The tests also pin down sharing: a validated
 * list refers to the same part objects as its source, while a cloned list has its own.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvToolShaft.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace test_tools_shaft
{

using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using cadcam::qvArborDefinition;
using cadcam::qvCuttingPartDefinition;
using cadcam::qvHolderDefinition;
using cadcam::qvNonCuttingPartDefinition;
using cadcam::qvRevolvedSolidDefinition;
using cadcam::qvToolPartDefinition;
namespace shaft = cadcam::qvToolShaft;
using measures::qvUnitsFactory;

namespace
{

typedef misc::qvAutoPointer<qvToolPartDefinition<double>> PartPointer;

// Each pair is (distance from the axis, height) in metric units. The points enter the profile in
// the order given, so the caller decides the outline's direction and where it starts.
qvRevolvedSolidDefinition<double> Solid(const std::vector<std::pair<double, double>>& points)
{
    qv2dPolyLine<double> profile;
    for (const auto& p : points)
        profile.AddPoint(qv2dPoint<double>(p.first, p.second));
    return qvRevolvedSolidDefinition<double>(profile, qvUnitsFactory::METRIC);
}

// A closed block of the given radius and height from y = 0.
qvRevolvedSolidDefinition<double> Block(double radius, double height)
{
    return Solid({{0, 0}, {radius, 0}, {radius, height}, {0, height}});
}

PartPointer Cutting(double radius, double height)
{
    return PartPointer(new qvCuttingPartDefinition<double>(Block(radius, height)));
}

PartPointer NonCutting(double radius, double height)
{
    return PartPointer(new qvNonCuttingPartDefinition<double>(Block(radius, height)));
}

struct ShaftCase
{
    const char* name;
    shaft::PartList parts;
    // Flute length is the top of the highest cutting part, shoulder length is the height of the
    // whole stack, and diameter is twice the largest cutting radius. Without a cutting part, flute
    // length and diameter are 0.
    double flute, shoulder, diameter;
    std::vector<double> cuttingBases, nonCuttingBases;
};

TEST(ToolShaft, AnalysisAndExtractionFollowTheStackOrder)
{
    // In the last row heights 10, 4 and 2 put the bases at 0, 10 and 14. The flute length is
    // therefore 14 + 2 = 16, although the cutting parts alone add up to 12: a non-cutting part
    // between them counts.
    const std::vector<ShaftCase> cases = {
        {"empty", {}, 0, 0, 0, {}, {}},
        {"only non-cutting", {NonCutting(4, 5), NonCutting(6, 7)}, 0, 12, 0, {}, {0, 5}},
        {"cutting below non-cutting", {Cutting(3, 10), NonCutting(2, 40)}, 10, 50, 6, {0}, {10}},
        {"non-cutting below cutting", {NonCutting(1, 5), Cutting(2, 10)}, 15, 15, 4, {5}, {0}},
        {"largest cutting diameter wins", {Cutting(5, 4), Cutting(3, 10)}, 14, 14, 10, {0, 4}, {}},
        {"non-cutting lower than the cutting top",
         {Cutting(3, 10), NonCutting(2, 4), Cutting(3, 2)},
         16,
         16,
         6,
         {0, 14},
         {10}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(shaft::ComputeFluteLength(c.parts), c.flute);
        EXPECT_DOUBLE_EQ(shaft::ComputeShoulderLength(c.parts), c.shoulder);
        EXPECT_DOUBLE_EQ(shaft::ComputeDiameter(c.parts), c.diameter);
        std::vector<double> cuttingBases, nonCuttingBases;
        for (const auto& part : shaft::GetCuttingParts(c.parts))
            cuttingBases.push_back(part.m_baseHeight);
        for (const auto& part : shaft::GetNonCuttingParts(c.parts))
            nonCuttingBases.push_back(part.m_baseHeight);
        // Exact comparison of doubles works here because the bases are sums of small whole
        // numbers.
        EXPECT_EQ(cuttingBases, c.cuttingBases);
        EXPECT_EQ(nonCuttingBases, c.nonCuttingBases);
    }
}

TEST(ToolShaft, EveryWalkRefusesHoldersArborsAndEmptyElements)
{
    struct RefusedCase
    {
        const char* name;
        PartPointer part;
        // The empty element reports code 0, so its text is what identifies that error.
        int code;
        std::string text;
    };
    const std::vector<RefusedCase> refused = {
        {"holder", PartPointer(new qvHolderDefinition<double>(Block(10, 50))), 2232,
         "Invalid holder definition as tool shaft part"},
        {"arbor", PartPointer(new qvArborDefinition<double>(Block(10, 50))), 2231,
         "Invalid arbor definition as tool shaft part"},
        {"empty element", PartPointer(), 0, "Accessing QV_NULL pointer"},
    };
    // The lambdas drop the results, since the test looks only at whether and how a call throws.
    const std::vector<std::pair<const char*, std::function<void(const shaft::PartList&)>>> walks = {
        {"flute", [](const shaft::PartList& p) { shaft::ComputeFluteLength(p); }},
        {"shoulder", [](const shaft::PartList& p) { shaft::ComputeShoulderLength(p); }},
        {"diameter", [](const shaft::PartList& p) { shaft::ComputeDiameter(p); }},
        {"cutting parts", [](const shaft::PartList& p) { shaft::GetCuttingParts(p); }},
        {"non-cutting parts", [](const shaft::PartList& p) { shaft::GetNonCuttingParts(p); }},
        {"validated copy", [](const shaft::PartList& p) { shaft::ValidatedPartList(p); }},
        {"deep copy", [](const shaft::PartList& p) { shaft::ClonePartList(p); }},
    };
    for (const auto& r : refused)
    {
        // The refused part sits between two sound ones, so a walk has to go on past a good first
        // element to meet it.
        const shaft::PartList parts = {Cutting(3, 10), r.part, NonCutting(2, 40)};
        for (const auto& walk : walks)
        {
            SCOPED_TRACE(std::string(r.name) + " / " + walk.first);
            try
            {
                walk.second(parts);
                // Reached only if the walk returned normally. The failure is non-fatal, so the
                // remaining combinations still run.
                ADD_FAILURE() << "accepted";
            }
            catch (const misc::qvException& e)
            {
                EXPECT_EQ(static_cast<int>(e.GetErrorCode()), r.code);
                EXPECT_EQ(e.GetErrorMessage(), r.text);
            }
        }
    }
}

TEST(ToolShaft, PartProfilesAreValidatedWithTheirOwnKind)
{
    // Both solids are tried as both kinds. The point at x = -0.5 is refused in a cutting part but
    // accepted in a non-cutting one, while the crossing outline is refused in either, with a
    // separate code for each kind.
    const qvRevolvedSolidDefinition<double> leftOfAxis = Solid({{0, 0}, {-0.5, 5}, {0, 10}});
    const qvRevolvedSolidDefinition<double> crossing = Solid({{4, 5}, {4, 10}, {1, 10}, {1, 0}});
    struct ValidationCase
    {
        const char* name;
        shaft::PartList parts;
        int code; // 0: accepted
    };
    const std::vector<ValidationCase> cases = {
        {"sound stack", {Cutting(3, 10), NonCutting(2, 40)}, 0},
        {"cutting left of the axis",
         {PartPointer(new qvCuttingPartDefinition<double>(leftOfAxis))},
         2206},
        {"non-cutting may reach left of the axis",
         {PartPointer(new qvNonCuttingPartDefinition<double>(leftOfAxis))},
         0},
        {"crossing cutting part",
         {PartPointer(new qvCuttingPartDefinition<double>(crossing))},
         2244},
        {"crossing non-cutting part",
         {Cutting(3, 10), PartPointer(new qvNonCuttingPartDefinition<double>(crossing))},
         2245},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.code == 0)
        {
            const shaft::PartList copy = shaft::ValidatedPartList(c.parts);
            // Must be a fatal check, because front() below is undefined on an empty list.
            ASSERT_EQ(copy.size(), c.parts.size());
            // The validated copy shares the part objects.
            EXPECT_EQ(copy.front().GetPointer(), c.parts.front().GetPointer());
            continue;
        }
        try
        {
            shaft::ValidatedPartList(c.parts);
            ADD_FAILURE() << "accepted";
        }
        catch (const qvcadcamException& e)
        {
            EXPECT_EQ(static_cast<int>(e.GetErrorCode()), c.code);
        }
    }

    // MakePartList validates both arguments. Each throwing call pairs one bad part with a sound
    // one, so the error can be put down to that part.
    const qvCuttingPartDefinition<double> cutting(Block(3, 10));
    const qvNonCuttingPartDefinition<double> nonCutting(Block(2, 40));
    EXPECT_THROW(shaft::MakePartList(qvCuttingPartDefinition<double>(leftOfAxis), nonCutting),
                 qvcadcamException);
    EXPECT_THROW(shaft::MakePartList(cutting, qvNonCuttingPartDefinition<double>(crossing)),
                 qvcadcamException);
    const shaft::PartList made = shaft::MakePartList(cutting, nonCutting);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_DOUBLE_EQ(shaft::ComputeFluteLength(made), 10);
    EXPECT_DOUBLE_EQ(shaft::ComputeShoulderLength(made), 50);
}

TEST(ToolShaft, DeepCopyOwnsNewPartsAndScalingReachesEveryPart)
{
    const shaft::PartList source = {Cutting(3, 10), NonCutting(2, 40)};
    // The target starts with a part of its own, so a size of 2 afterwards shows that the
    // assignment replaces the old content instead of appending to it.
    shaft::PartList target = {NonCutting(1, 1)};
    shaft::AssignClonedParts(target, source);
    ASSERT_EQ(target.size(), 2u);
    EXPECT_NE(target.front().GetPointer(), source.front().GetPointer());
    EXPECT_NE(target.back().GetPointer(), source.back().GetPointer());
    EXPECT_DOUBLE_EQ(shaft::ComputeShoulderLength(target), 50);

    // Self-assignment must keep both parts. Clearing the target before reading the source would
    // leave the list empty.
    shaft::AssignClonedParts(target, target);
    EXPECT_EQ(target.size(), 2u);

    // Scaling changes the solids in place: 10 becomes about 0.3937 and the diameter 6 about
    // 0.2362. Parts still shared with the source would shrink there too.
    shaft::ScaleParts(target, qvUnitsFactory::INCH);
    EXPECT_NEAR(shaft::ComputeFluteLength(target), 10 / 25.4, 1e-12);
    EXPECT_NEAR(shaft::ComputeDiameter(target), 6 / 25.4, 1e-12);
    // The source keeps its own solids.
    EXPECT_DOUBLE_EQ(shaft::ComputeFluteLength(source), 10);
}

} // namespace

} // namespace test_tools_shaft
