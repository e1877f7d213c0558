/*
 * Checks a volume that is kept as sums over groups of grid nodes and brought up to date after
 * local changes. Initialize sums the whole field, ExtendChangedRegion collects boxes, Update
 * recounts what they touch and empties the region, and GetVolume returns the total. The expected
 * values come from closed forms or from plain recounts that share no state with the class. Both
 * kinds of field are covered: height fields with one height per node, and list surfaces whose
 * nails hold several segments.
 */
#include "verifier/workpiece/qvvVolumeComputation.h"

#include "verifier/tests/qvvTestFields.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace test_volume
{

using Verifier::qvvFloatBox;
using Verifier::qvvListSurface;
using Verifier::qvvNailVector;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvVolumeComputation;

namespace
{

using qvvtest::MakeScaling;
using qvvtest::Scaling;

// The box over z from -1 to 1.
qvvFloatBox MakeBox(float x0, float y0, float x1, float y1)
{
    return qvvtest::MakeBox(x0, y0, -1.0f, x1, y1, 1.0f);
}

// Trapezoidal weight of node i of n, written out for the oracles.
double EdgeWeight(int i, int n)
{
    // The outer nodes stand for half a step. With n = 1 the single node is both ends and still
    // weighs 0.5, not 0.25.
    return (i == 0 || i == n - 1) ? 0.5 : 1.0;
}

// The whole height field summed node by node.
double RecountHeights(const Scaling& x, const Scaling& y, const qvvNailVector& n)
{
    double sum = 0.0;
    for (int j = 0; j < y.m_count; ++j)
    {
        for (int i = 0; i < x.m_count; ++i)
        {
            // Nodes are stored row by row, x running fastest.
            const double h = n[i + j * x.m_count].m_height;
            // Skips empty nodes and the large negative height of nodes that were never set, which
            // would otherwise swamp the sum.
            if (h > 0.0)
            {
                sum += EdgeWeight(i, x.m_count) * EdgeWeight(j, y.m_count) * h;
            }
        }
    }
    // The cell area is the same for each node, so it is applied once at the end.
    return sum * x.m_step * y.m_step;
}

// The whole list surface summed nail by nail: the lengths of its segments.
double RecountNails(const qvvListSurface& surface)
{
    const Scaling& x = surface.GetXScaling();
    const Scaling& y = surface.GetYScaling();
    double sum = 0.0;
    for (int j = 0; j < y.m_count; ++j)
    {
        for (int i = 0; i < x.m_count; ++i)
        {
            const qvvSurfaceElementList* nail = surface.GetNail(i, j);
            double length = 0.0;
            // Elements come in pairs of bottom and top. Starting at 1 and stepping by 2 leaves out
            // an unpaired last element, and an empty or null nail adds nothing.
            for (size_t e = 1; nail != nullptr && e < nail->size(); e += 2)
            {
                length += (*nail)[e].m_height - (*nail)[e - 1].m_height;
            }
            sum += EdgeWeight(i, x.m_count) * EdgeWeight(j, y.m_count) * length;
        }
    }
    return sum * x.m_step * y.m_step;
}

// The tolerance is relative, 1e-5 of the expected volume, but never tighter than 1e-5, so that an
// expected volume of zero can still match.
void ExpectVolume(double expected, float actual)
{
    EXPECT_NEAR(expected, actual, 1e-5 * std::max(1.0, std::fabs(expected)));
}

// Requires the given class, error code 0 and the exact text. An exception of an unrelated class
// passes through the handler and fails the test in the framework.
template <class TException> void ExpectThrowsText(const char* text, const std::function<void()>& f)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception";
    }
    catch (const TException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ(text, e.GetErrorMessage());
    }
}

} // namespace

TEST(VolumeComputation, SmallFieldsByTheTrapezoidalRule)
{
    const struct
    {
        int nx, ny;
        float height;
        // Nodes per group in each direction. The first three cases differ in these alone, because
        // grouping must not change the volume.
        int gx, gy;
        // For the 2 x 2 field each of the four corners weighs 0.25, so a height of 3 gives 4 *
        // 0.25 * 3 = 3.
        double volume;
    } cases[] = {
        // (0.5 + 1 + 0.5) * (0.5 + 1 + 0.5)
        {3, 3, 1.0f, 10, 10, 4.0},
        {3, 3, 1.0f, 1, 1, 4.0},
        {3, 3, 1.0f, 2, 3, 4.0},
        // Never-set heights and empty nodes hold nothing.
        {3, 3, -2147483648.0f, 10, 10, 0.0},
        {4, 2, 0.0f, 10, 10, 0.0},
        {2, 2, 3.0f, 10, 10, 3.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " at " << c.height);
        const Scaling x = MakeScaling(c.nx, 1.0f, 0.0f);
        const Scaling y = MakeScaling(c.ny, 1.0f, 0.0f);
        qvvNailVector nodes(c.nx * c.ny);
        for (qvvSurfaceElement& n : nodes)
        {
            n.m_height = c.height;
        }
        qvvVolumeComputation volume;
        EXPECT_FALSE(volume.IsInitialized());
        ASSERT_EQ(0, volume.Initialize(x, y, nodes, c.gx, c.gy));
        EXPECT_TRUE(volume.IsInitialized());
        EXPECT_DOUBLE_EQ(c.volume, volume.GetVolume());
    }
}

TEST(VolumeComputation, GroupCountsKeepAnEmptyLastGroup)
{
    const struct
    {
        // The number of groups is nodes / group size + 1 in whole numbers: 20 / 10 + 1 = 3, where
        // the third group has no nodes, and 30 / 7 + 1 = 5. Code that walks the groups must cope
        // with an empty last one.
        int nx, ny, gx, gy, groupsX, groupsY;
    } cases[] = {
        {20, 5, 10, 10, 3, 1}, {21, 10, 10, 10, 3, 2}, {9, 30, 10, 7, 1, 5}, {1, 1, 1, 1, 2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny);
        qvvNailVector nodes(c.nx * c.ny);
        for (qvvSurfaceElement& n : nodes)
        {
            n.m_height = 2.0f;
        }
        qvvVolumeComputation volume;
        ASSERT_EQ(0, volume.Initialize(MakeScaling(c.nx, 0.5f, 0.0f), MakeScaling(c.ny, 0.5f, 0.0f),
                                       nodes, c.gx, c.gy));
        EXPECT_EQ(c.groupsX, volume.GetGroupsX());
        EXPECT_EQ(c.groupsY, volume.GetGroupsY());
        // A step of 0.5 makes each cell a quarter of a unit, so a forgotten area factor would show
        // here, unlike in the fields with step 1.
        ExpectVolume(
            RecountHeights(MakeScaling(c.nx, 0.5f, 0.0f), MakeScaling(c.ny, 0.5f, 0.0f), nodes),
            volume.GetVolume());
    }
}

// A million groups of 0.1: a single-precision running sum would drift by
// about one percent.
TEST(VolumeComputation, ManyGroupsSumWithoutDrift)
{
    // 1001 nodes span 1000 steps, so the exact volume is 1000 * 1000 * 0.1 = 100000. Group size 1
    // gives each node a group of its own.
    const Scaling x = MakeScaling(1001, 1.0f, 0.0f);
    qvvNailVector nodes(1001 * 1001);
    for (qvvSurfaceElement& n : nodes)
    {
        n.m_height = 0.1f;
    }
    qvvVolumeComputation volume;
    ASSERT_EQ(0, volume.Initialize(x, x, nodes, 1, 1));
    EXPECT_NEAR(1e5, volume.GetVolume(), 0.1);
}

TEST(VolumeComputation, UninitializedAndEmptyRegionErrors)
{
    const Scaling x = MakeScaling(3, 1.0f, 0.0f);
    qvvNailVector nodes(9);
    qvvVolumeComputation volume;
    ExpectThrowsText<qvvVolumeComputation::InitializationException>("Uninitialized object",
                                                                    [&] { volume.GetVolume(); });
    // Extending the region is accepted before the set-up. The Update that follows still reports
    // the uninitialized object, so that check does not depend on the region.
    volume.ExtendChangedRegion(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    ExpectThrowsText<qvvVolumeComputation::InitializationException>(
        "Uninitialized object", [&] { volume.Update(x, x, nodes); });

    qvvVolumeComputation fresh;
    ASSERT_EQ(0, fresh.Initialize(x, x, nodes, 10, 10));
    // Nothing changed since the set-up.
    ExpectThrowsText<qvvVolumeComputation::BBException>("Uninitialized bounding box",
                                                        [&] { fresh.Update(x, x, nodes); });
    // One region pays for one Update: this call succeeds, and the next one finds the region empty
    // again.
    fresh.ExtendChangedRegion(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    fresh.Update(x, x, nodes);
    // The update empties the region again.
    ExpectThrowsText<qvvVolumeComputation::BBException>("Uninitialized bounding box",
                                                        [&] { fresh.Update(x, x, nodes); });
    // The grid was rebuilt with other counts: the groups describe another field.
    fresh.ExtendChangedRegion(MakeBox(0.0f, 0.0f, 1.0f, 1.0f));
    // 16 nodes do fit the 4 x 4 counts. The call is refused because the groups were built for 3 x
    // 3.
    qvvNailVector bigger(16);
    const Scaling x4 = MakeScaling(4, 1.0f, 0.0f);
    ExpectThrowsText<qvvVolumeComputation::InitializationException>(
        "Uninitialized object", [&] { fresh.Update(x4, x4, bigger); });

    // Copies from another exception keep its text and code; copies keep the class.
    const qvvVolumeComputation::BBException copied(misc::qvException(5, "other", nullptr));
    EXPECT_EQ(5u, copied.GetErrorCode());
    EXPECT_EQ("other", copied.GetErrorMessage());
    // The copy is held through the base class, so the cast below checks that its dynamic type was
    // kept.
    const misc::qvAutoPointer<misc::qvException> copy =
        qvvVolumeComputation::InitializationException().GetCopy();
    EXPECT_NE(nullptr, dynamic_cast<const qvvVolumeComputation::InitializationException*>(
                           copy.GetPointer()));
    // Throwing through the base pointer must raise the derived class, or handlers for that class
    // would miss it.
    EXPECT_THROW(copy->Throw(), qvvVolumeComputation::InitializationException);
}

// A refused Initialize returns a negative code and throws nothing: -1 for a group size below 1, -2
// for a negative count or too few nodes. An object that was working must go on with its old
// groups.
TEST(VolumeComputation, RefusedInitializationKeepsTheOldState)
{
    const Scaling x = MakeScaling(3, 1.0f, 0.0f);
    qvvNailVector nodes(9);
    for (qvvSurfaceElement& n : nodes)
    {
        n.m_height = 1.0f;
    }
    const struct
    {
        Scaling x, y;
        size_t nodes;
        int gx, gy, result;
    } cases[] = {
        {x, x, 9, 0, 10, -1},
        {x, x, 9, 10, -3, -1},
        {MakeScaling(-1, 1.0f, 0.0f), x, 9, 10, 10, -2},
        {x, MakeScaling(-4, 1.0f, 0.0f), 9, 10, 10, -2},
        // Fewer nodes than the counts promise.
        {x, MakeScaling(4, 1.0f, 0.0f), 9, 10, 10, -2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        qvvVolumeComputation never;
        // In the last case 3 x 4 counts ask for 12 nodes but 9 are given, so reading on would run
        // past the end.
        const qvvNailVector given(c.nodes);
        EXPECT_EQ(c.result, never.Initialize(c.x, c.y, given, c.gx, c.gy));
        EXPECT_FALSE(never.IsInitialized());

        qvvVolumeComputation working;
        ASSERT_EQ(0, working.Initialize(x, x, nodes, 10, 10));
        EXPECT_EQ(c.result, working.Initialize(c.x, c.y, given, c.gx, c.gy));
        EXPECT_TRUE(working.IsInitialized());
        EXPECT_DOUBLE_EQ(4.0, working.GetVolume());
        working.ExtendChangedRegion(MakeBox(0.0f, 0.0f, 2.0f, 2.0f));
        // The old field has to be usable for updates too, not just for reading the stored total.
        // This box covers all of it, and the recount gives 2 * 2 * 1 = 4 again.
        working.Update(x, x, nodes);
        EXPECT_DOUBLE_EQ(4.0, working.GetVolume());
    }
}

// Random cuts, some of them reaching past the field on any side: after each
// update the kept volume is that of a full recount.
TEST(VolumeComputation, IncrementalHeightVolumeMatchesRecount)
{
    // 1 x 1 puts each node in its own group, while 60 x 60 exceeds the 57 x 43 field and leaves a
    // single group, so each update recounts everything.
    const int groupSizes[][2] = {{10, 10}, {3, 7}, {1, 1}, {60, 60}};
    for (const auto& g : groupSizes)
    {
        SCOPED_TRACE(testing::Message() << g[0] << " x " << g[1]);
        // The seed comes from the group sizes, so a failing case repeats with the same cuts.
        std::mt19937 rng(g[0] * 100 + g[1]);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const Scaling x = MakeScaling(57, 0.7f, -3.0f);
        const Scaling y = MakeScaling(43, 0.45f, 5.0f);
        qvvNailVector nodes(x.m_count * y.m_count);
        for (qvvSurfaceElement& n : nodes)
        {
            n.m_height = 10.0f + 20.0f * unit(rng);
        }
        qvvVolumeComputation volume;
        ASSERT_EQ(0, volume.Initialize(x, y, nodes, g[0], g[1]));
        ExpectVolume(RecountHeights(x, y, nodes), volume.GetVolume());
        for (int round = 0; round < 60; ++round)
        {
            // One to three boxes are collected before a single Update, so the region has to hold
            // all of them and not just the last.
            const int boxes = 1 + round % 3;
            for (int b = 0; b < boxes; ++b)
            {
                // The start runs from 10 percent before the field to 10 percent past its end, so
                // some boxes lie partly or wholly outside.
                const float x0 = x.m_origin + (unit(rng) * 1.2f - 0.1f) * x.m_length;
                const float y0 = y.m_origin + (unit(rng) * 1.2f - 0.1f) * y.m_length;
                const float x1 = x0 + unit(rng) * 8.0f * x.m_step;
                const float y1 = y0 + unit(rng) * 8.0f * y.m_step;
                // Ranges from -5 to 30 against starting heights of 10 to 30. Depths at or below
                // zero empty a node, which must then add nothing.
                const float depth = unit(rng) * 35.0f - 5.0f;
                // Lower the nodes well inside the box.
                for (int j = 0; j < y.m_count; ++j)
                {
                    const double py = double(y.m_origin) + j * double(y.m_step);
                    for (int i = 0; i < x.m_count; ++i)
                    {
                        const double px = double(x.m_origin) + i * double(x.m_step);
                        // Nodes within 0.001 of an edge are left alone, so rounding cannot lower a
                        // node that the reported box just misses.
                        if (px > x0 + 1e-3 && px < x1 - 1e-3 && py > y0 + 1e-3 && py < y1 - 1e-3)
                        {
                            float& h = nodes[i + j * x.m_count].m_height;
                            // A cut only takes material away, so a node that is already lower
                            // keeps its height.
                            h = std::min(h, depth);
                        }
                    }
                }
                volume.ExtendChangedRegion(MakeBox(x0, y0, x1, y1));
            }
            // The nodes must already be changed at this point, because the update reads their
            // current heights.
            volume.Update(x, y, nodes);
            ExpectVolume(RecountHeights(x, y, nodes), volume.GetVolume());
        }
    }
}

TEST(VolumeComputation, ChangeLeftOfTheOriginStartsAtGroupZero)
{
    const Scaling x = MakeScaling(30, 1.0f, 0.0f);
    const Scaling y = MakeScaling(30, 1.0f, 0.0f);
    qvvNailVector nodes(900);
    for (qvvSurfaceElement& n : nodes)
    {
        n.m_height = 1.0f;
    }
    qvvVolumeComputation volume;
    ASSERT_EQ(0, volume.Initialize(x, y, nodes, 10, 10));
    // The corner node weighs a quarter and the node at (1, 1) weighs 1. The field goes from 29 *
    // 29 = 841 to 841 + 4 * 0.25 + 4 = 846.
    nodes[0].m_height = 5.0f;
    nodes[1 + 30].m_height = 5.0f;
    // A start of -100 lies ten groups before the first one, so the lower index has to be raised to
    // 0 in both directions.
    volume.ExtendChangedRegion(MakeBox(-100.0f, -100.0f, 1.5f, 1.5f));
    volume.Update(x, y, nodes);
    ExpectVolume(RecountHeights(x, y, nodes), volume.GetVolume());
}

TEST(VolumeComputation, ListSurfaceCellsAddTheirSegments)
{
    qvvListSurface surface(2);
    const float extent[3] = {2.0f, 2.0f, 10.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    surface.Initialize(extent, origin, 1.0f, 1.0f);
    // An extent of 2 at step 1 gives nodes at 0, 1 and 2, so node (1, 1) is the one inner node
    // with full weight.
    ASSERT_EQ(3, surface.GetXScaling().m_count);
    // Entry 1, exit 3, entry 5: the unpaired entry adds nothing.
    qvvSurfaceElementList* centre = surface.GetNailForWrite(1, 1);
    centre->push_back(qvvSurfaceElement(1.0f, 0.0f, 0.0f, -1.0f, 0));
    centre->push_back(qvvSurfaceElement(3.0f, 0.0f, 0.0f, 1.0f, 0));
    centre->push_back(qvvSurfaceElement(5.0f, 0.0f, 0.0f, -1.0f, 0));
    // A corner weighs a quarter.
    qvvSurfaceElementList* corner = surface.GetNailForWrite(0, 0);
    corner->push_back(qvvSurfaceElement(0.0f, 0.0f, 0.0f, -1.0f, 0));
    corner->push_back(qvvSurfaceElement(4.0f, 0.0f, 0.0f, 1.0f, 0));
    qvvVolumeComputation volume;
    ASSERT_EQ(0, volume.Initialize(surface, 10, 10));
    // The centre adds 3 - 1 = 2 and the corner adds 4 * 0.25 = 1.
    EXPECT_DOUBLE_EQ(3.0, volume.GetVolume());
}

// A list surface whose grid reaches a margin beyond the material on every
// side, filled and cropped as a workpiece fills a box: the outermost nodes
// hold nothing, the first and last inside reach to the bounds, and the box
// sums to its closed form. A step cut into the first columns then takes the
// slab from the bound to the midpoint after the last cut column.
TEST(VolumeComputation, NailsBesideTheMaterialBoundsReachToThem)
{
    const struct
    {
        const char* name;
        float x0, y0, x1, y1;
        // Each margin is narrower than a step, so just the outermost nodes can fall outside the
        // material and row 1 is already inside.
        float margin, stepX, stepY;
        int cutColumns;
    } cases[] = {
        {"10 x 8 at 1", 0.0f, 0.0f, 10.0f, 8.0f, 0.143497f, 1.0f, 1.0f, 2},
        {"sides no multiple of the steps", 0.25f, -3.5f, 7.55f, 0.95f, 0.05f, 0.3f, 0.4f, 3},
        // Only one node lies inside across x.
        {"one node across", 2.0f, 1.0f, 2.9f, 4.0f, 0.1f, 0.5f, 0.5f, 1},
    };
    const float bottom = 2.0f;
    const float depth = 6.0f;
    const float cut = 1.5f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvListSurface surface(2);
        const float extent[3] = {c.x1 - c.x0 + 2 * c.margin, c.y1 - c.y0 + 2 * c.margin, 20.0f};
        const float origin[3] = {c.x0 - c.margin, c.y0 - c.margin, 0.0f};
        surface.Initialize(extent, origin, c.stepX, c.stepY);
        // Every nail is filled first; the crop then empties those outside the box.
        surface.FillWithDefaultNail(bottom, bottom + depth);
        surface.CropToBox(c.x0, c.y0, c.x1, c.y1);
        const qvvFloatBox bounds = MakeBox(c.x0, c.y0, c.x1, c.y1);
        const double width = double(c.x1) - c.x0;
        const double height = double(c.y1) - c.y0;

        qvvVolumeComputation refused;
        // The overload with bounds refuses a group size of 0 in the same way and leaves the object
        // uninitialized.
        EXPECT_EQ(-1, refused.Initialize(surface, 0, 10, bounds));
        EXPECT_FALSE(refused.IsInitialized());

        qvvVolumeComputation volume;
        ASSERT_EQ(0, volume.Initialize(surface, 10, 10, bounds));
        // The nodes themselves do not reach the bounds, so the closed form is met only if the
        // outer nails stand for the strip beside them. The first case gives 10 * 8 * 6 = 480.
        ExpectVolume(width * height * depth, volume.GetVolume());

        // The columns inside, found from the nails themselves.
        const Scaling& x = surface.GetXScaling();
        int first = 0;
        while (first < x.m_count && surface.GetNail(first, 1)->empty())
        {
            ++first;
        }
        const int last = first + c.cutColumns - 1;
        ASSERT_LT(last, x.m_count);
        for (int j = 0; j < surface.GetYScaling().m_count; ++j)
        {
            for (int i = first; i <= last; ++i)
            {
                qvvSurfaceElementList* nail = surface.GetNailForWrite(i, j);
                // The rows and columns in the margin hold empty nails, and back() on one of those
                // would be invalid.
                if (nail->empty())
                {
                    continue;
                }
                nail->back().m_height -= cut;
                // The top height is set apart from the last element, so both are written to keep
                // them in agreement.
                nail->SetTopHeight(nail->back().m_height);
            }
        }
        volume.ExtendChangedRegion(MakeBox(c.x0 - 1.0f, c.y0 - 1.0f, c.x1, c.y1 + 1.0f));
        // The bounds are not passed again, so the ones given to Initialize have to stay in force.
        volume.Update(surface);
        // Up to the face when no nail inside is left uncut.
        const bool toTheFace = last + 1 >= x.m_count || surface.GetNail(last + 1, 1)->empty();
        // Each nail stands for the material up to the midpoint between it and its neighbour. With
        // origin -0.143497, step 1 and last = 2 the cut ends at 2.356503. If no uncut nail
        // follows, as with one node across, the whole width of 0.9 is cut.
        const double edge = toTheFace ? width : x.m_origin + (last + 0.5) * double(x.m_step) - c.x0;
        ExpectVolume(width * height * depth - edge * height * cut, volume.GetVolume());
    }
}

TEST(VolumeComputation, IncrementalListSurfaceVolumeMatchesRecount)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    qvvListSurface surface(2);
    const float extent[3] = {20.0f, 15.0f, 30.0f};
    const float origin[3] = {-4.0f, 2.0f, 1.0f};
    surface.Initialize(extent, origin, 0.4f, 0.5f);
    surface.FillWithDefaultNail(1.0f, 31.0f);
    qvvVolumeComputation volume;
    ASSERT_EQ(0, volume.Initialize(surface, 10, 10));
    // Compares the starting volume first, so a wrong set-up is not mistaken for a wrong update.
    ExpectVolume(RecountNails(surface), volume.GetVolume());

    const Scaling& x = surface.GetXScaling();
    const Scaling& y = surface.GetYScaling();
    // Removing an interval leaves two new faces: the material below it ends with a face pointing
    // up, and the material above it starts with one pointing down.
    Verifier::qvvVertexData lower;
    lower.m_normalZ = 1.0f;
    Verifier::qvvVertexData upper;
    upper.m_normalZ = -1.0f;
    const Verifier::qvvCuttingResultContext recorder;
    const Verifier::qvvExtFieldRenderUpdateProxy marker;
    for (int round = 0; round < 40; ++round)
    {
        const int i0 = std::uniform_int_distribution<int>(0, x.m_count - 1)(rng);
        const int j0 = std::uniform_int_distribution<int>(0, y.m_count - 1)(rng);
        // Up to 13 columns are cut at once, and the range stops at the last node.
        const int i1 = std::min(x.m_count - 1, i0 + std::uniform_int_distribution<int>(0, 12)(rng));
        const int j1 = std::min(y.m_count - 1, j0 + std::uniform_int_distribution<int>(0, 12)(rng));
        // The start lies between 0 and 30 and the interval is up to 10 long, while the nails span
        // 1 to 31. Cuts can thus trim either end, split a nail into several segments or find
        // nothing left to remove.
        const float from = unit(rng) * 30.0f;
        const float to = from + unit(rng) * 10.0f;
        for (int j = j0; j <= j1; ++j)
        {
            for (int i = i0; i <= i1; ++i)
            {
                surface.GetNailForWrite(i, j)->SubtractInterval(from, to, lower, upper, recorder,
                                                                marker, 0.0f);
            }
        }
        // The changed cells, half a cell wider (as a cut's footprint is), in
        // the surface's grid coordinates.
        volume.ExtendChangedRegion(
            MakeBox(x.m_origin + (i0 - 0.5f) * x.m_step, y.m_origin + (j0 - 0.5f) * y.m_step,
                    x.m_origin + (i1 + 0.5f) * x.m_step, y.m_origin + (j1 + 0.5f) * y.m_step));
        volume.Update(surface);
        // The recount starts from the nails each round, so an error kept from an earlier update is
        // not hidden by later ones.
        ExpectVolume(RecountNails(surface), volume.GetVolume());
    }
}

} // namespace test_volume
