/*
 * Checks which surface records a query sphere around a point picks up, on list surfaces, height
 * fields, turned profiles and whole workpieces. Each record carries a number in its value field,
 * so a result can be compared as a plain list of floats, order included. Small fields use expected
 * lists worked out by hand, while larger or random ones are compared with a slow loop over every
 * cell. The queries append to the caller's output, so a test that reuses one clears it first
 * unless appending is what it checks.
 */
#include "foundation/misc/qvException.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvHeightFieldGrid.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvVolumeSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace test_volume_selection
{

namespace
{

using Verifier::qvvDexelField1d;
using Verifier::qvvExtFieldWorkpiece;
using Verifier::qvvFieldWorkpiece;
using Verifier::qvvHeightFieldGrid;
using Verifier::qvvListSurface;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvVertexData;
using Verifier::qvvVolumeSelection;
typedef cadcam::qvTPoint3d<float> P3;
using qvvtest::MakeScaling;
using qvvtest::Scaling;
typedef qvvVolumeSelection::NailGridView View;

// Records are told apart by their value: 1000 * cell + 2 * segment (+ 1 for
// the exit).
float Tag(int cell, size_t k)
{
    // The sums are whole numbers far below 2^24, so float holds them exactly and they can be
    // compared with ==. Cell 90, the highest one tagged here, with its fourth record gives 90003.
    return 1000.0f * static_cast<float>(cell) + static_cast<float>(k);
}

// Replaces the nail's content with alternating entry and exit records. The heights must ascend and
// be even in number, because readers take them in pairs; they count from the surface's base, not
// from world zero. Even positions get normal z -1 (facing down), odd ones +1.
void SetNail(qvvSurfaceElementList& nail, const std::vector<float>& heights, int cell)
{
    nail.Clear();
    for (size_t k = 0; k < heights.size(); ++k)
    {
        nail.push_back(qvvSurfaceElement(heights[k], 0.0f, 0.0f, k % 2 == 0 ? -1.0f : 1.0f, 0));
        nail.back().m_data.m_value = Tag(cell, k);
    }
    nail.UpdateTopHeight();
}

// Reduces the output to its tags, so a comparison covers which records were found and in what
// order, but not their normals or other fields.
std::vector<float> Values(const qvvVolumeSelection::Output& output)
{
    std::vector<float> values;
    for (const qvvVertexData& data : output)
        values.push_back(data.m_value);
    return values;
}

// Oracle: every segment of every cell whose distance to the point is at most
// the radius (raised to 1.1 of the larger step), in the order cells u outer,
// v inner, segments bottom up.
typedef std::function<const qvvSurfaceElementList*(int, int)> NailAt;

// The callback must return a valid nail for every cell, since the result is dereferenced
// unchecked; a cell without material is an empty nail, not a null pointer.
std::vector<float> BruteForce(const Scaling& u, const Scaling& v, float base, const NailAt& nailAt,
                              const P3& p, float radius)
{
    // With steps 0.5 and 1 a radius of 0.4 becomes 1.1, while with steps of 0.25 the floor is
    // 0.275 and a radius of 0.5 stands.
    const double r = std::max(static_cast<double>(radius), 1.1 * std::max(u.m_step, v.m_step));
    std::vector<float> values;
    for (int i = 0; i < u.m_count; ++i)
    {
        for (int j = 0; j < v.m_count; ++j)
        {
            const qvvSurfaceElementList* nail = nailAt(i, j);
            const double cu = u.m_origin + i * static_cast<double>(u.m_step);
            const double cv = v.m_origin + j * static_cast<double>(v.m_step);
            // Written as s + 1 < size because size() - 1 would wrap around on an empty nail.
            for (size_t s = 0; s + 1 < nail->size(); s += 2)
            {
                const double lo = base + (*nail)[s].m_height;
                const double hi = base + (*nail)[s + 1].m_height;
                // Clamping the point's z to the segment gives the segment's nearest height. For a
                // segment from 1 to 150, z = 150.3 gives 150 and a gap of 0.3, while z = 75 stays
                // 75 and adds nothing to the distance.
                const double w = std::min(std::max(static_cast<double>(p.z), lo), hi);
                const double distance = std::sqrt((cu - p.x) * (cu - p.x) +
                                                  (cv - p.y) * (cv - p.y) + (w - p.z) * (w - p.z));
                if (distance <= r)
                {
                    // Both ends are reported even if just one of them, or neither, lies within the
                    // radius: a hit belongs to the segment as a whole.
                    values.push_back((*nail)[s].m_data.m_value);
                    values.push_back((*nail)[s + 1].m_data.m_value);
                }
            }
        }
    }
    return values;
}

std::unique_ptr<qvvListSurface> MakeSurface(const float extent[3], const float origin[3],
                                            float precisionX, float precisionY)
{
    std::unique_ptr<qvvListSurface> surface(new qvvListSurface(2));
    surface->Initialize(extent, origin, precisionX, precisionY);
    return surface;
}

std::vector<float> BruteForceSurface(const qvvListSurface& surface, const P3& p, float radius)
{
    // The third origin component is the base that the nail heights count from. The lambda holds
    // the surface by reference, which is enough because it is not kept beyond this call.
    return BruteForce(
        surface.GetXScaling(), surface.GetYScaling(), surface.GetOrigin()[2],
        [&surface](int i, int j) { return surface.GetNail(i, j); }, p, radius);
}

TEST(VolumeSelection, GetCellRange)
{
    // Ten cells at 1.0, 1.5, up to 5.5. The expected ranges are half open: 1.2 to 2.3 lies 0.4 to
    // 2.6 steps from the origin, so the floors 0 and 2 give first 0 and last 2 + 1 = 3. Limits
    // beyond the grid are clamped to 0 and 10.
    const Scaling s = MakeScaling(10, 0.5f, 1.0f);
    struct Case
    {
        float a, b;
        int32_t first, last;
    };
    const Case cases[] = {
        {1.2f, 2.3f, 0, 3},    {2.0f, 2.0f, 2, 3},   {-5.0f, 3.2f, 0, 5},
        {3.9f, 100.0f, 5, 10}, {-5.0f, -3.0f, 0, 0}, {50.0f, 60.0f, 10, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        const std::pair<int32_t, int32_t> range = qvvVolumeSelection::GetCellRange(s, c.a, c.b);
        EXPECT_EQ(c.first, range.first);
        // For an empty range the end index is not pinned down; it just must not exceed the start,
        // so that a loop over the range runs zero times.
        if (c.first < c.last)
            EXPECT_EQ(c.last, range.second);
        else
            EXPECT_LE(range.second, range.first);
    }
}

// A grid of steps 0.5 (u) and 1 (v), stacked segments in random cells; the
// query agrees with the brute-force distance test, and a radius below 1.1
// behaves as 1.1.
TEST(VolumeSelection, ListSurfaceMatchesBruteForceAndRadiusZeroIsOnePointOne)
{
    const float extent[3] = {6.0f, 6.0f, 10.0f};
    const float origin[3] = {-1.0f, 2.0f, 0.5f};
    std::unique_ptr<qvvListSurface> surface = MakeSurface(extent, origin, 0.5f, 1.0f);
    // Both edges carry a grid line: 6 / 0.5 + 1 = 13 and 6 / 1 + 1 = 7. The loops and cell numbers
    // below rely on these counts, hence the fatal assertion.
    ASSERT_EQ(13, surface->GetXScaling().m_count);
    ASSERT_EQ(7, surface->GetYScaling().m_count);
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> height(0.0f, 9.0f);
    for (int j = 0; j < 7; ++j)
    {
        for (int i = 0; i < 13; ++i)
        {
            std::vector<float> heights;
            // Gives 0, 2 or 4 heights, thus up to two segments; an odd count would leave an entry
            // without its exit.
            const int count = 2 * std::uniform_int_distribution<int>(0, 2)(random);
            for (int k = 0; k < count; ++k)
                heights.push_back(height(random));
            // Sorting turns the random heights into stacked segments that do not overlap, since
            // neighbours are then paired bottom up.
            std::sort(heights.begin(), heights.end());
            SetNail(*surface->GetNailForWrite(i, j), heights, i + 13 * j);
        }
    }
    // The three ranges reach past the grid, whose lines span -1 to 5 and 2 to 8, so points beside,
    // below and above the material are tried too.
    std::uniform_real_distribution<float> pu(-2.0f, 6.0f);
    std::uniform_real_distribution<float> pv(1.0f, 9.0f);
    std::uniform_real_distribution<float> pw(-1.0f, 11.0f);
    const View view = View::OfListSurface(*surface);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        const P3 p(pu(random), pv(random), pw(random));
        // The radii cover both sides of the 1.1 floor: 0, 0.4 and 0.8 are raised, 1.2 to 2.4 are
        // used as they are.
        const float radius = round % 4 == 0 ? 0.0f : static_cast<float>(round % 7) * 0.4f;
        qvvVolumeSelection::Output output;
        qvvVolumeSelection::SelectTouchedBoundaries(view, p, radius, output);
        EXPECT_EQ(BruteForceSurface(*surface, p, radius), Values(output));
        if (radius < 1.1f)
        {
            qvvVolumeSelection::Output raised;
            qvvVolumeSelection::SelectTouchedBoundaries(view, p, 1.1f, raised);
            EXPECT_EQ(Values(raised), Values(output));
        }
    }
}

// Steps 0.25, radius 0.5: 0.3 above the top of a segment whose line is 0.3
// away horizontally touches (0.09 + 0.09 <= 0.25); 0.45 away it does not
// (0.2025 + 0.09 > 0.25). Inside a segment's height range the horizontal
// distance alone counts, however long the segment.
TEST(VolumeSelection, SphereAgainstSegmentEnds)
{
    const float extent[3] = {2.0f, 2.0f, 200.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<qvvListSurface> surface = MakeSurface(extent, origin, 0.25f, 0.25f);
    // Cell (4, 4) lies at x = y = 4 * 0.25 = 1.0. The 7 is merely a label for the tags, not an
    // index derived from the cell.
    SetNail(*surface->GetNailForWrite(4, 4), {1.0f, 150.0f}, 7);
    const View view = View::OfListSurface(*surface);
    struct Case
    {
        P3 point;
        bool touched;
    };
    // The second pair mirrors the first at the lower end and along y: z = 0.7 is 0.3 below the
    // entry at 1.0. The last pair brackets the radius at mid height, with 0.49 inside and 0.51
    // outside.
    const Case cases[] = {
        {P3(1.3f, 1.0f, 150.3f), true}, {P3(1.45f, 1.0f, 150.3f), false},
        {P3(1.0f, 0.7f, 0.7f), true},   {P3(1.0f, 1.45f, 0.7f), false},
        {P3(1.49f, 1.0f, 75.0f), true}, {P3(1.51f, 1.0f, 75.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.point.x) + " " + std::to_string(c.point.y));
        qvvVolumeSelection::Output output;
        qvvVolumeSelection::SelectTouchedBoundaries(view, c.point, 0.5f, output);
        const std::vector<float> expected =
            c.touched ? std::vector<float>{Tag(7, 0), Tag(7, 1)} : std::vector<float>();
        EXPECT_EQ(expected, Values(output));
    }
    // The output is appended to, never cleared.
    qvvVolumeSelection::Output output;
    qvvVolumeSelection::SelectTouchedBoundaries(view, cases[0].point, 0.5f, output);
    qvvVolumeSelection::SelectTouchedBoundaries(view, cases[0].point, 0.5f, output);
    EXPECT_EQ((std::vector<float>{Tag(7, 0), Tag(7, 1), Tag(7, 0), Tag(7, 1)}), Values(output));
    // A point outside the grid meets no cell.
    output.clear();
    qvvVolumeSelection::SelectTouchedBoundaries(view, P3(-5.0f, 1.0f, 70.0f), 0.5f, output);
    EXPECT_TRUE(output.empty());
}

// A node with material reaches from the base up to its height: two records,
// the bottom one with no move and the node's own; negative heights give none.
TEST(VolumeSelection, HeightFieldNodes)
{
    qvvHeightFieldGrid grid;
    qvvSurfaceElement empty = qvvHeightFieldGrid::DefaultElement();
    // Nodes not set below keep this negative height and so hold no material. Otherwise neighbours
    // such as (2, 2) would show up in the results.
    empty.m_height = -1.0f;
    grid.Init(MakeScaling(5, 1.0f, 0.0f), MakeScaling(5, 1.0f, 0.0f), empty);
    grid.SetBaseHeight(2.0f);
    auto setNode = [&grid](int i, int j, float height)
    {
        qvvSurfaceElement& node = grid.GetElement(i, j);
        node.m_height = height;
        node.m_data.m_value = static_cast<float>(10 * i + j);
    };
    // With the base at 2.0, node (1, 1) is a segment of zero length at 2.0, which still counts as
    // material, and node (1, 2) reaches from 2.0 to 5.0.
    setNode(1, 1, 0.0f);
    setNode(2, 1, -0.5f);
    setNode(1, 2, 3.0f);
    const View view = View::OfHeightField(grid);
    qvvVolumeSelection::Output output;
    // Within 1.1 of nodes (1, 1) and (2, 1) and (1, 2), 0.5 above the base.
    qvvVolumeSelection::SelectTouchedBoundaries(view, P3(1.3f, 1.4f, 2.5f), 0.0f, output);
    // Squared distances are 0.09 + 0.16 + 0.25 = 0.5 to node (1, 1) and 0.09 + 0.36 = 0.45 to node
    // (1, 2), both below 1.21. Node (2, 1) would be near enough at 0.9, but its negative height
    // excludes it; counting it would give six records.
    ASSERT_EQ(4u, output.size());
    EXPECT_EQ((std::vector<float>{-1.0f, 11.0f, -1.0f, 12.0f}), Values(output));
    EXPECT_EQ(-1.0f, output[0].m_normalZ);
    // This is -2^31, which a float represents exactly, so the equality test is sound.
    EXPECT_EQ(-2147483648.0f, output[0].m_marker);
    // Far above the zero-height node only the tall one is touched.
    output.clear();
    // The point is 2.0 above the end of node (1, 1), beyond 1.1, but within the height range of
    // node (1, 2) and just 0.5 beside it.
    qvvVolumeSelection::SelectTouchedBoundaries(view, P3(1.0f, 1.5f, 4.0f), 0.0f, output);
    EXPECT_EQ((std::vector<float>{-1.0f, 12.0f}), Values(output));
}

// The profile of a turned part: nails along the distance from the turning
// axis. The point is taken into the meridian plane of the axis.
TEST(VolumeSelection, RotationalField)
{
    // Each of the six nails starts with one segment from 2 to 4, so the loop below can tag two
    // records per nail without adding them.
    qvvDexelField1d field(MakeScaling(6, 1.0f, 0.0f), 0.0f, 2.0f, 4.0f);
    for (int i = 0; i < 6; ++i)
        for (size_t k = 0; k < 2; ++k)
            (*field.GetNail(i))[k].m_data.m_value = Tag(i, k);
    struct Case
    {
        qvVeskanVerifier::TurningRotaryAxis axis;
        P3 point;
        std::vector<float> values;
    };
    // The step of 1 raises the radius 0.5 to 1.1. From axial 2.2, cells 2 and 3 are 0.2 and 0.8
    // away, while cell 1 at 1.2 is already too far. The second case has the same distance from the
    // axis: sqrt(1.8^2 + 2.4^2) = 3.
    const std::vector<float> cells23 = {Tag(2, 0), Tag(2, 1), Tag(3, 0), Tag(3, 1)};
    const Case cases[] = {
        // Axial 2.2, 3 from the axis: inside the profile of cells 2 and 3.
        {qvVeskanVerifier::TRA_X, P3(2.2f, 0.0f, 3.0f), cells23},
        {qvVeskanVerifier::TRA_X, P3(2.2f, -1.8f, 2.4f), cells23},
        {qvVeskanVerifier::TRA_Y, P3(0.0f, 2.2f, -3.0f), cells23},
        {qvVeskanVerifier::TRA_Z, P3(3.0f, 0.0f, 2.2f), cells23},
        // Near the axis, inside the bore of radius 2: nothing within 1.1.
        {qvVeskanVerifier::TRA_X, P3(2.2f, 0.5f, 0.0f), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.axis));
        qvvVolumeSelection::Output output;
        qvvVolumeSelection::SelectTouchedNailsOnRotationalField(field, c.axis, c.point, 0.5f,
                                                                output);
        EXPECT_EQ(c.values, Values(output));
    }
    // Starts with one record, so the size check at the end shows that the failing call neither
    // appended to the output nor cleared it.
    qvvVolumeSelection::Output output(1);
    try
    {
        qvvVolumeSelection::SelectTouchedNailsOnRotationalField(
            field, static_cast<qvVeskanVerifier::TurningRotaryAxis>(3), P3(1, 1, 1), 0.5f, output);
        // Reached when nothing was thrown. The failure is not fatal, so the size check after the
        // handler still runs.
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Unknown turning-axis in "
                  "qvvTurningTransformations::Transform_To_TurningAxisIsX_System!",
                  e.GetErrorMessage());
    }
    EXPECT_EQ(1u, output.size());
}

// The spindle state is only read in turning mode, which these workpieces
// are not in.
const Verifier::qvvTurningSpindleState& NoTurning()
{
    static const uint32_t word = 0;
    return reinterpret_cast<const Verifier::qvvTurningSpindleState&>(word);
}

// Each view of a dexel block reports the material near the point once, in
// the order XYZ, ZXY, YZX, with the point in the view's own axes.
TEST(VolumeSelection, ExtendedFieldViewsEachReportTheMaterial)
{
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetThreeViews(true);
    workpiece.SetPrecision(1.0f);
    Verifier::qvvGeometry geometry;
    // Three different edge lengths, so that the views differ in shape.
    geometry.SetBox(P3(0, 0, 0), P3(4, 5, 6));
    workpiece.SetGeometry(geometry);
    const qvvExtFieldWorkpiece::ViewIndex order[3] = {qvvExtFieldWorkpiece::VIEW_XYZ,
                                                      qvvExtFieldWorkpiece::VIEW_ZXY,
                                                      qvvExtFieldWorkpiece::VIEW_YZX};
    const P3 p(2.3f, 2.4f, 2.6f);
    // Each view's third coordinate runs along its nails. For the point (2.3, 2.4, 2.6), ZXY sees
    // (2.6, 2.3, 2.4) and YZX sees (2.4, 2.6, 2.3).
    const P3 local[3] = {p, P3(p.z, p.x, p.y), P3(p.y, p.z, p.x)};
    std::vector<float> expected;
    // Every record of a view gets the position of that view in the expected order as its value.
    // The final comparison thus checks how many records each view contributes and the sequence of
    // the views, but cannot tell two records of one view apart.
    for (int v = 0; v < 3; ++v)
    {
        qvvListSurface& surface = workpiece.GetView(order[v]);
        for (int y = 0; y < surface.GetYScaling().m_count; ++y)
            for (int x = 0; x < surface.GetXScaling().m_count; ++x)
                for (qvvSurfaceElement& element : *surface.GetNailForWrite(x, y))
                    element.m_data.m_value = static_cast<float>(v);
        const std::vector<float> own = BruteForceSurface(surface, local[v], 0.5f);
        // An empty expectation would let a query that skips this view pass unnoticed.
        EXPECT_FALSE(own.empty());
        expected.insert(expected.end(), own.begin(), own.end());
    }
    qvvVolumeSelection::Output output;
    qvvVolumeSelection::SelectTouchedNails(workpiece, NoTurning(), qvVeskanVerifier::TRA_X, p, 0.5f,
                                           output);
    EXPECT_EQ(expected, Values(output));
}

// Rebuilds the height field as two-record nails so that the same brute-force loop can judge it,
// then compares this with the query on the workpiece itself.
TEST(VolumeSelection, HeightFieldWorkpieceIsQueriedOnItsNodes)
{
    qvvFieldWorkpiece workpiece;
    Verifier::qvvGeometry geometry;
    geometry.SetBox(P3(0, 0, 0), P3(4, 4, 3));
    workpiece.SetPrecision(0.5f);
    workpiece.SetGeometry(geometry);
    qvvHeightFieldGrid& grid = workpiece.GetGrid();
    for (size_t n = 0; n < grid.GetElements().size(); ++n)
        grid.GetElements()[n].m_data.m_value = static_cast<float>(n);
    const P3 p(1.6f, 2.2f, 3.2f);
    const float base = grid.GetBaseHeight();
    // One nail per node, stored with i running fastest. The callback given to the oracle must use
    // the same index formula, i + countX * j.
    std::vector<qvvSurfaceElementList> nails(grid.GetElements().size());
    for (int j = 0; j < grid.GetScalingY().m_count; ++j)
    {
        for (int i = 0; i < grid.GetScalingX().m_count; ++i)
        {
            qvvSurfaceElementList& nail =
                nails[static_cast<size_t>(i + grid.GetScalingX().m_count * j)];
            const qvvSurfaceElement& node = grid.GetElement(i, j);
            if (node.m_height >= 0.0f)
            {
                // The bottom record keeps the value it was constructed with, which has to equal
                // the one the query gives its own bottom record for the lists to match.
                nail.push_back(qvvSurfaceElement(0.0f, 0.0f, 0.0f, -1.0f, 0));
                nail.push_back(node);
            }
        }
    }
    const std::vector<float> expected = BruteForce(
        grid.GetScalingX(), grid.GetScalingY(), base,
        [&](int i, int j)
        { return &nails[static_cast<size_t>(i + grid.GetScalingX().m_count * j)]; },
        p, 0.6f);
    // The point lies 0.2 above the box's top at 3, so the hits depend on the height part of the
    // distance too; without hits the comparison would prove nothing.
    ASSERT_FALSE(expected.empty());
    qvvVolumeSelection::Output output;
    qvvVolumeSelection::SelectTouchedNails(workpiece, NoTurning(), qvVeskanVerifier::TRA_X, p, 0.6f,
                                           output);
    EXPECT_EQ(expected, Values(output));
}

} // namespace

} // namespace test_volume_selection
