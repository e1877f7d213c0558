/*
 * Tests the shared machinery of the three-axis intersectors on flat stock: choice of view,
 * chaining of moves, stamping of ends, skipping, lowering of nails and division of the grid among
 * threads. A recording subclass logs the order and markers of the calls the base makes, while real
 * ball and cylinder cutters show the effect on heights. Intersect takes one move at a time and may
 * leave its end pending, so what a call does depends on the calls before it, and Flush finishes
 * the last end. Most of the comparisons cut identical stocks by two routes and expect equal nails.
 */
#include "verifier/intersection/qvvSolidBallIntersector.h"
#include "verifier/intersection/qvvSolidCylinderIntersector.h"
#include "verifier/tests/qvvThreeAxisFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test_si_3axis
{

using namespace Verifier;
using qvvtest::FlatStock;

namespace
{

using qvvtest::Path;

// Writes down what the base asks of its derived class.
class RecordingIntersector : public qvvSolidIntersector
{
public:
    // The last argument, 0.5, is the distance to the tip, so a move programmed at z = 4 is logged
    // at 4.5.
    explicit RecordingIntersector(qvvFieldWorkpiece& workpiece, float diameter = 2.0f)
        : qvvSolidIntersector(workpiece, FieldInterleaving(), diameter, 0.0f, 0.0f, 0.5f)
    {
    }

    // One log in call order for the overrides below. The tests check positions and the total size,
    // so recording a further kind of call shifts the expected indices.
    std::vector<std::string> events;
    qvvMoveGeometry lastGeometry;

protected:
    void CutMove(bool swapped, bool nailGroups, qvvMoveGeometry& g) override
    {
        // The view's marker is read once after each selection, so one event shows both the marker
        // of this move and the one meant for the joint with the move before. The previous marker
        // stays selected on return.
        UseCurrentCutMarker();
        std::ostringstream s;
        s << "cut " << (swapped ? "swapped " : "direct ") << (nailGroups ? "groups " : "")
          << g.m_start[0] << "," << g.m_start[1] << "," << g.m_start[2] << " marker "
          << GetView(swapped, nailGroups).GetCutMarker().m_value;
        UsePreviousCutMarker();
        s << " previous " << GetView(swapped, nailGroups).GetCutMarker().m_value;
        events.push_back(s.str());
        lastGeometry = g;
    }
    // The marker is read as the base left it, from the direct view even when the last cut was
    // swapped. The expected values therefore hold only if the base selects the marker before this
    // call and it reaches that view too.
    void StampPendingEnd(bool) override
    {
        std::ostringstream s;
        s << "stamp marker " << GetView(false, false).GetCutMarker().m_value;
        events.push_back(s.str());
    }
    void ForgetJoint() override { events.push_back("forget"); }
    void ChangeOrientation(bool swapped, const qvvMoveGeometry&) override
    {
        events.push_back(swapped ? "orient swapped" : "orient direct");
    }
    // Left empty so that the logged coordinates are the base's own, with no correction for a tool
    // shape.
    void AdjustMoveEnds(float[3], float[3]) override {}
};

// Options and marker are fresh locals in each call, so nothing carries over between moves except
// what the cutter itself keeps. A pending end is stamped during a later call and must still show
// the marker value given here.
qvvSolidIntersectionResult Cut(qvvSolidIntersector& cutter, const std::vector<double>& a,
                               const std::vector<double>& b, float marker, bool immediately = false)
{
    qvvSolidIntersectorSubtractionOptions options;
    options.m_applyImmediately = immediately ? 1u : 0u;
    qvvCutMarker m;
    m.m_value = marker;
    qvvSolidIntersectionResult result;
    return cutter.Intersect(result, qvvtest::Move(a, b), &m, options);
}

} // namespace

TEST(SiThreeAxisBase, OrientationFollowsTheSlopeAgainstY)
{
    struct Case
    {
        const char* name;
        // Displacement from the start point. Only x and y decide the view: "along -y" has a z part
        // and stays direct, while a move without y is swapped.
        float d[3];
        bool swapped;
    };
    // The limit is |dx| = 0.01 |dy|: 0.05 / 5 = 0.01 stays direct and 0.055 / 5 = 0.011 swaps. A
    // dy of about 1e-6 counts as none, so that move is swapped although its dx is zero.
    const Case cases[] = {
        {"along y", {0, 5, 0}, false},          {"along -y", {0, -5, 1}, false},
        {"dx/dy = 0.01", {0.05f, 5, 0}, false}, {"dx/dy = 0.011", {0.055f, 5, 0}, true},
        {"along x", {5, 0, 0}, true},           {"diagonal", {3, 3, 0}, true},
        {"vertical", {0, 0, -2}, true},         {"zero length", {0, 0, 0}, true},
        {"dy at 1e-6", {0, 1e-6f, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float s[3] = {1, 2, 3};
        // In float 1 + 0.05 becomes 1.04999995, so the 0.01 case lies a hair on the direct side of
        // the limit. Another start point could round the other way and change the expected answer.
        const float e[3] = {1 + c.d[0], 2 + c.d[1], 3 + c.d[2]};
        EXPECT_EQ(qvvSolidIntersector::DecideSwap(s, e), c.swapped);
    }
}

// Chaining within squared distance 0.0003, snapping of end coordinates, the
// markers of joints and ends, immediate options and Flush.
TEST(SiThreeAxisBase, ChainsMovesAndStampsEndsWithTheirMarkers)
{
    // Side length 12, cell size 0.1 and top at 5. The optional arguments that follow are the
    // number of divisions, the nail groups and the tile width.
    FlatStock stock(12.0f, 0.1f, 5.0f);
    RecordingIntersector cutter(stock.workpiece);
    // Distance to tip 0.5 is added to z.
    qvvSolidIntersectionResult r = Cut(cutter, {2, 2, 4}, {2, 6, 4}, 1.0f);
    // The sweep is reported open because the end of this move waits for the next move, or for a
    // flush, to stamp it.
    EXPECT_TRUE(r.m_sweepOpen);
    EXPECT_FALSE(r.m_skipped);
    // With no move before it in the chain, the previous marker equals the current one.
    EXPECT_EQ(cutter.events.back(), "cut direct 2,2,4.5 marker 1 previous 1");
    // 0.01 away: chained, the start becomes the previous end exactly.
    Cut(cutter, {2.01, 6, 4}, {6, 6.00005, 4}, 2.0f);
    // The squared gap is 0.01 * 0.01 = 0.0001, below 0.0003, so x = 2.01 becomes 2. The swapped
    // view puts y first, hence 6,2. The end's y of 6.00005 is snapped to 6 as well, which makes
    // the first component of the displacement exactly zero.
    EXPECT_EQ(cutter.events.back(), "cut swapped 6,2,4.5 marker 2 previous 1");
    EXPECT_EQ(cutter.lastGeometry.m_d[0], 0.0f) << "y snapped to the start";
    // The three events are the first cut, the orientation change and the second cut. The change
    // must come between the cuts, while the first end is still pending in the old view.
    EXPECT_EQ(cutter.events.size(), 3u) << "orientation change while pending";
    EXPECT_EQ(cutter.events[1], "orient swapped");
    // 0.02 away: the chain breaks and the last end is stamped with marker 2.
    Cut(cutter, {6.02, 6, 4}, {6.02, 9, 4}, 3.0f);
    // Nothing is pending any more when the orientation changes back.
    ASSERT_EQ(cutter.events.size(), 5u) << ::testing::PrintToString(cutter.events);
    // The squared gap 0.02 * 0.02 = 0.0004 exceeds 0.0003. The old end is stamped before the new
    // cut, and the cut then reports 3 as its previous marker too, as at the start of a chain.
    EXPECT_EQ(cutter.events[3], "stamp marker 2");
    EXPECT_EQ(cutter.events[4], "cut direct 6.02,6,4.5 marker 3 previous 3");
    // Immediate: stamped at once with the move's own marker.
    r = Cut(cutter, {6.02, 9, 4}, {6.02, 10, 4}, 4.0f, true);
    EXPECT_FALSE(r.m_sweepOpen);
    EXPECT_EQ(cutter.events.back(), "stamp marker 4");
    EXPECT_FALSE(cutter.IsPending());
    const size_t count = cutter.events.size();
    EXPECT_FALSE(cutter.Flush().m_changed);
    EXPECT_EQ(cutter.events.size(), count) << "nothing pending, nothing stamped";
    // The count is one although two ends were stamped above, so it does not count stamps.
    EXPECT_EQ(cutter.GetFlushCount(), 1);
}

// With nail groups a move above the material is skipped; the end of a
// pending move is stamped first, so no cut is lost.
TEST(SiThreeAxisBase, SkipAboveTheMaterialFinishesThePendingMove)
{
    FlatStock stock(12.0f, 0.1f, 5.0f, 1, true);
    RecordingIntersector cutter(stock.workpiece);
    ASSERT_TRUE(cutter.AreNailGroupsEnabled());
    Cut(cutter, {2, 2, 3}, {2, 6, 3}, 1.0f);
    // The height is 7 + 0.5 = 7.5 at both ends, above the top of 5. The start matches the last end
    // in x and y but not in z, so the pending end cannot be left to a joint.
    const qvvSolidIntersectionResult r = Cut(cutter, {2, 6, 7}, {8, 8, 7}, 2.0f);
    EXPECT_TRUE(r.m_skipped);
    EXPECT_FALSE(r.m_sweepOpen);
    EXPECT_TRUE(cutter.WasSkipped());
    ASSERT_EQ(cutter.events.size(), 3u);
    EXPECT_EQ(cutter.events[1], "stamp marker 1");
    // The joint is forgotten only after the stamp; the other way round the stamp would have lost
    // what it needs to know about the pending end.
    EXPECT_EQ(cutter.events[2], "forget");
    // The next move does not start at the last cut end: nothing pending to
    // stamp, the move is cut.
    Cut(cutter, {8, 8, 3}, {8, 9, 3}, 3.0f);
    // Exactly one more event means that neither a stamp nor an orientation change came before this
    // cut.
    EXPECT_EQ(cutter.events.size(), 4u);
    EXPECT_EQ(cutter.events.back().substr(0, 10), "cut direct");
}

TEST(SiThreeAxisBase, NoSkipWithoutNailGroupsOrWithAProbeInMaterial)
{
    struct Case
    {
        const char* name;
        bool groups;
        std::vector<double> a, b;
        bool skipped;
    };
    // Heights here are probe heights against a top of 5. Both ends must be at or above the top: 5
    // against 5 is skipped, but one end at 4 is enough to have the move cut. Without groups even a
    // move at 7 is not skipped.
    const std::vector<Case> cases = {
        {"groups off", false, {2, 6, 7}, {8, 8, 7}, false},
        {"above", true, {2, 6, 7}, {8, 8, 7}, true},
        {"end probe below the top", true, {2, 6, 7}, {8, 8, 4}, false},
        {"at the top exactly", true, {2, 6, 5}, {8, 8, 5}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlatStock stock(12.0f, 0.1f, 5.0f, 1, c.groups);
        RecordingIntersector cutter(stock.workpiece);
        // Tip distance 0.5 is added; subtract it so z is the probe height.
        std::vector<double> a = c.a, b = c.b;
        // Removing 0.5 is exact in binary, so 5 is passed as 4.5 and probed as exactly 5, which
        // the equality case depends on.
        a[2] -= 0.5;
        b[2] -= 0.5;
        EXPECT_EQ(Cut(cutter, a, b, 1.0f).m_skipped, c.skipped);
    }
}

// Lowering: only nails above the height change; marker, value and flag.
TEST(SiThreeAxisBase, LowerNailWritesOnlyNailsAboveTheHeight)
{
    FlatStock stock(12.0f, 0.1f, 5.0f);
    RecordingIntersector cutter(stock.workpiece);
    qvvHeightFieldView& view = cutter.GetView(true, false);
    qvvCutMarker marker;
    marker.m_value = 9.0f;
    // The nail below starts with flag 1 while the marker's first flag is 0, so a plain overwrite
    // would show up as 0.
    marker.m_flag1 = 0;
    marker.m_flag2 = 1;
    view.SetCutMarker(marker);
    stock.Grid().GetElement(7, 3).m_data.m_flag = 1;
    // Swapped: view column 3 is workpiece row 3, view row 7 workpiece column 7.
    EXPECT_EQ(view.LowerNail(3, 7, 5.0f), nullptr);
    // A nail at exactly the requested height counts as an attempt but is not lowered, and null
    // tells the caller that there is no normal to write.
    EXPECT_EQ(view.GetAttempts(), 1);
    EXPECT_EQ(view.GetLowered(), 0);
    EXPECT_FALSE(view.HasChanged());
    float* normal = view.LowerNail(3, 7, 4.0f);
    ASSERT_NE(normal, nullptr);
    const qvvSurfaceElement& e = stock.Grid().GetElement(7, 3);
    // The result points at the normal inside the grid element itself, so WriteNormal changes the
    // nail directly.
    EXPECT_EQ(normal, &e.m_data.m_normalX);
    EXPECT_EQ(e.m_height, 4.0f);
    EXPECT_EQ(e.m_data.m_value, 9.0f);
    EXPECT_EQ(e.m_data.m_marker, -2147483648.0f);
    EXPECT_EQ(e.m_data.m_flag, 1) << "old flag kept by the second flag";
    EXPECT_TRUE(view.HasChanged());
    // A swapped view writes normals in workpiece orientation.
    const float n[3] = {1.0f, 2.0f, 0.0f};
    // The first two components trade places, so (1, 2) is stored as (2, 1). A z of zero is stored
    // as 1e-5, so the stored normal never has a zero z here.
    view.WriteNormal(normal, n);
    EXPECT_EQ(e.m_data.m_normalX, 2.0f);
    EXPECT_EQ(e.m_data.m_normalY, 1.0f);
    EXPECT_EQ(e.m_data.m_normalZ, 1e-5f);
}

// The fills walk a column's nails by a stride: they must lower, count and
// write normals exactly as LowerNail row by row does, in every view and
// interleaving, with row ranges reaching off the grid.
TEST(SiThreeAxisBase, FillRowsMatchesLowerNailRowByRow)
{
    // Supplies height and normal to FillRows in view coordinates. With slope 0.2 the height
    // reaches the top of 5 near y = 10 (3 + 0.2 * 10), so the rows near y = 12 are tried without
    // being lowered.
    struct Slope
    {
        float m_k;
        float Height(float x, float y) const { return 3.0f + m_k * y + 0.01f * x; }
        void Normal(float n[3]) const
        {
            n[0] = 0.5f;
            n[1] = m_k;
            n[2] = 1.0f;
        }
    };
    for (int32_t divisions : {1, 3})
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::to_string(divisions) + (swapped ? " swapped" : " direct"));
            FlatStock filled(12.0f, 0.1f, 5.0f, divisions), stepped(12.0f, 0.1f, 5.0f, divisions);
            // Thread 1 of 3 is used rather than thread 0, so that an offset at the start of the
            // interleaving is tested along with the stride.
            const FieldInterleaving interleaving =
                divisions > 1 ? FieldInterleaving(divisions, 1) : FieldInterleaving();
            qvvSolidCylinderIntersector a(filled.workpiece, interleaving, 2.0f, 0, 10, 0);
            qvvSolidCylinderIntersector b(stepped.workpiece, interleaving, 2.0f, 0, 10, 0);
            qvvHeightFieldView& fill = a.GetView(swapped, false);
            qvvHeightFieldView& step = b.GetView(swapped, false);
            const int32_t columns[] = {0, 7, fill.GetColumnCount() - 1};
            // In turn: a range starting before the first row, one inside, one running far past the
            // last row, and an empty one whose last row precedes its first.
            const int32_t ranges[][2] = {
                {-5, 12}, {20, 60}, {fill.GetRowCount() - 4, 100000}, {30, 29}};
            Slope slope{0.2f};
            for (int32_t column : columns)
                for (const auto& r : ranges)
                {
                    const float x = fill.ColumnX(column);
                    fill.FillRows(column, x, r[0], r[1], slope);
                    // The loop clamps the range by hand because LowerNail takes one row at a time.
                    // The attempt counts agree only if FillRows does not count rows off the grid.
                    for (int32_t row = std::max(r[0], 0);
                         row <= std::min(r[1], step.GetRowCount() - 1); ++row)
                    {
                        // The same x as in the fill goes into the height, since the results are
                        // compared for exact equality.
                        float* n = step.LowerNail(column, row, slope.Height(x, step.RowY(row)));
                        if (n != nullptr)
                        {
                            float v[3];
                            slope.Normal(v);
                            step.WriteNormal(n, v);
                        }
                    }
                }
            EXPECT_EQ(fill.GetAttempts(), step.GetAttempts());
            EXPECT_EQ(fill.GetLowered(), step.GetLowered());
            // Without this the comparison would also pass if neither route lowered anything.
            EXPECT_GT(fill.GetLowered(), 0);
            const qvvNailVector& p = filled.Grid().GetElements();
            const qvvNailVector& q = stepped.Grid().GetElements();
            int differences = 0;
            // The counter advances only on a real difference, and the first four are reported, so
            // a broad failure does not flood the output.
            for (size_t k = 0; k < p.size(); ++k)
                if ((p[k].m_height != q[k].m_height ||
                     p[k].m_data.m_normalX != q[k].m_data.m_normalX ||
                     p[k].m_data.m_normalY != q[k].m_data.m_normalY) &&
                    ++differences < 5)
                    ADD_FAILURE() << "nail " << k;
            EXPECT_EQ(differences, 0);
        }
}

// Cell indices round in float as the value rounded in double and saturated
// to int32 would; NaN gives INT32_MAX as a last and INT32_MIN as a first.
TEST(SiThreeAxisBase, CellIndicesRoundLikeDoubleAndSaturate)
{
    // Double holds each float and int32 value exactly, which makes it a reliable reference. For
    // NaN the first cell becomes the smallest and the last cell the largest integer, so a range
    // with undefined bounds covers everything instead of being empty.
    auto reference = [](float v, bool up)
    {
        if (std::isnan(v))
            return up ? INT32_MIN : INT32_MAX;
        const double d = up ? std::ceil(double(v)) : std::floor(double(v));
        // Saturation comes before the cast because converting a double outside the int32 range is
        // undefined behaviour.
        if (d <= -2147483648.0)
            return INT32_MIN;
        if (d >= 2147483647.0)
            return INT32_MAX;
        return int32_t(d);
    };
    // The large entries sit around the int32 limits: 2147483520 is the largest float below 2^31
    // and must convert exactly, while 2147483648 saturates.
    std::vector<float> values = {0.0f,           -0.0f,         0.5f,
                                 -0.5f,          1.0f,          -1.0f,
                                 1e-45f,         -1e-45f,       16777215.5f,
                                 -16777215.5f,   16777217.0f,   2147483520.0f,
                                 -2147483520.0f, 2147483648.0f, -2147483648.0f,
                                 -2147483904.0f, FLT_MAX,       -FLT_MAX,
                                 INFINITY,       -INFINITY,     NAN,
                                 2.9999998f,     -2.9999998f,   1e9f,
                                 -1e9f};
    // And a spread of bit patterns over all signs and exponents.
    for (uint32_t bits = 0; bits < 0xffffffffu - 40009u; bits += 40009u)
    {
        float v;
        // Copying the bytes reinterprets the bit pattern without breaking aliasing rules. The loop
        // stops one step short of the 32-bit maximum so that the counter cannot wrap, and some of
        // the patterns are NaN.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    for (float v : values)
    {
        ASSERT_EQ(FloorToCell(v), reference(v, false)) << v;
        ASSERT_EQ(CeilToCell(v), reference(v, true)) << v;
    }
}

// Cutting with nail groups (windows, marking, skips) gives the nails of
// cutting without them; lowered groups are marked and refreshed.
TEST(SiThreeAxisBase, NailGroupsChangeNoNail)
{
    // The first path switches between swapped and direct views at its corners. The second plunges,
    // retracts and travels level at z = 8, above the top of 5, which is where groups allow a skip.
    const std::vector<Path> paths = {
        {{2, 2, 4}, {9, 3, 4.3}, {9.02, 9, 3.9}, {2, 9.5, 4.2}},
        {{3, 5, 6}, {3, 5, 4}, {8, 5, 4}, {8, 5, 8}, {9, 9, 8}, {9, 9, 4.5}, {3, 9, 4.5}},
    };
    for (int kind = 0; kind < 2; ++kind)
        for (const Path& path : paths)
        {
            SCOPED_TRACE(kind == 0 ? "ball" : "cylinder");
            FlatStock plain(12.0f, 0.1f, 5.0f, 1, false), grouped(12.0f, 0.1f, 5.0f, 1, true);
            for (FlatStock* stock : {&plain, &grouped})
            {
                std::unique_ptr<qvvSolidIntersector> cutter;
                if (kind == 0)
                    cutter.reset(new qvvSolidBallIntersector(stock->workpiece, FieldInterleaving(),
                                                             2.0f, 0.0f, 0.0f, 0.0f));
                else
                    cutter.reset(new qvvSolidCylinderIntersector(
                        stock->workpiece, FieldInterleaving(), 2.5f, 0.0f, 10.0f, 0.0f));
                qvvtest::CutPath(*cutter, path);
            }
            // Compared without tolerance: groups may only decide which nails are visited, not the
            // height computed for one.
            EXPECT_EQ(plain.Heights(), grouped.Heights());
        }

    // A wide disc lowers whole groups: their refreshed tops are the cut.
    FlatStock stock(12.0f, 0.1f, 5.0f, 1, true);
    qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), 8.0f, 0.0f, 10.0f,
                                       0.0f);
    qvvtest::CutPath(cutter, {{6, 6, 6}, {6, 6, 3}});
    // Cells 58 to 62 lie around (6, 6), well inside the disc of radius 4. The whole grid still
    // answers 5 because its corners are out of reach, and an empty column range gives -FLT_MAX,
    // the lowest finite value.
    EXPECT_FLOAT_EQ(cutter.GetMaxGroupHeight(58, 62, 58, 62), 3.0f);
    EXPECT_FLOAT_EQ(cutter.GetMaxGroupHeight(0, 120, 0, 120), 5.0f);
    EXPECT_EQ(cutter.GetMaxGroupHeight(100, 0, 0, 10), -FLT_MAX);
}

// The skip test of a move asks what the largest group top would answer,
// before and after the groups of the range are refreshed.
TEST(SiThreeAxisBase, SkipTestAgreesWithTheHighestGroupTop)
{
    FlatStock stock(12.0f, 0.1f, 5.0f, 1, true);
    qvvSolidCylinderIntersector cutter(stock.workpiece, FieldInterleaving(), 8.0f, 0.0f, 10.0f,
                                       0.0f);
    qvvtest::CutPath(cutter, {{6, 6, 6}, {6, 6, 3}, {9, 6, 4}});
    const struct
    {
        int32_t c0, c1, r0, r1;
    } ranges[] = {
        {58, 62, 58, 62}, {0, 120, 0, 120}, {100, 0, 0, 10}, {-30, 7, 55, 200}, {40, 100, 40, 80}};
    for (const auto& r : ranges)
        for (float height : {-FLT_MAX, -std::numeric_limits<float>::infinity(), 2.9f, 3.0f, 4.0f,
                             5.0f, 6.0f, std::nanf("")})
        {
            SCOPED_TRACE(testing::Message() << r.c0 << " " << r.r0 << " " << height);
            // Asked before GetMaxGroupHeight so that the first query of a range can meet tops that
            // are not yet refreshed; the repeat below must give the same answer afterwards.
            const bool skip = cutter.IsGroupTopAtOrBelow(r.c0, r.c1, r.r0, r.r1, height);
            // The comparison also fixes the odd cases. NaN never allows a skip, and an empty range
            // allows one at -FLT_MAX but not at minus infinity, because -FLT_MAX <= -infinity is
            // false.
            EXPECT_EQ(cutter.GetMaxGroupHeight(r.c0, r.c1, r.r0, r.r1) <= height, skip);
            EXPECT_EQ(skip, cutter.IsGroupTopAtOrBelow(r.c0, r.c1, r.r0, r.r1, height));
        }
}

// Threads on interleaved rows or on column tiles write disjoint nails, each
// only its own, and together give the single thread's result; column tiles
// keep the whole grid's coordinates, so nail for nail.
TEST(SiThreeAxisBase, InterleavedThreadsWriteNoNailTwice)
{
    const Path path = {{2, 2, 4}, {9, 3, 4.3}, {9.02, 9, 3.9}, {2, 9.5, 4.2}, {2.3, 2.5, 4.1}};
    const int32_t groupSize = GroupSize(FieldInterleaving());
    struct Division
    {
        const char* name;
        int32_t threads;
        // Zero selects interleaved rows; a positive width selects column tiles of that many
        // columns, here multiples of the group size.
        int32_t tileWidth;
    } const divisions[] = {{"rows", 2, 0},
                           {"tiles of one group", 3, groupSize},
                           {"tiles of two groups", 4, 2 * groupSize}};
    for (const Division& division : divisions)
        for (int kind = 0; kind < 2; ++kind)
        {
            SCOPED_TRACE(std::string(division.name) + (kind == 0 ? " ball" : " cylinder"));
            FlatStock single(12.0f, 0.1f, 5.0f),
                split(12.0f, 0.1f, 5.0f, division.threads, true, division.tileWidth);
            // The base pointer type is spelled out in both branches because unique pointers to two
            // different derived classes have no common type for the conditional.
            auto make = [kind](FlatStock& s, const FieldInterleaving& i)
            {
                return kind == 0
                           ? std::unique_ptr<qvvSolidIntersector>(
                                 new qvvSolidBallIntersector(s.workpiece, i, 2.0f, 0, 0, 0))
                           : std::unique_ptr<qvvSolidIntersector>(
                                 new qvvSolidCylinderIntersector(s.workpiece, i, 2.5f, 0, 10, 0));
            };
            qvvtest::CutPath(*make(single, FieldInterleaving()), path);
            std::vector<std::set<std::pair<int32_t, int32_t>>> written(division.threads);
            // The threads' shares are cut one after another on the same stock, so this checks who
            // owns which nail, not simultaneous access.
            for (int32_t t = 0; t < division.threads; ++t)
            {
                const FieldInterleaving interleaving(division.threads, t, division.tileWidth);
                auto cutter = make(split, interleaving);
                std::vector<qvvCuttingResultRecord> records;
                qvvSolidIntersectorSubtractionOptions options;
                options.m_cuttingResult.m_results = &records;
                for (size_t m = 0; m + 1 < path.size(); ++m)
                {
                    qvvSolidIntersectionResult result;
                    qvvCutMarker marker;
                    cutter->Intersect(result, qvvtest::Move(path[m], path[m + 1]), &marker,
                                      options);
                }
                // The path's last end has no following move to stamp it, so Flush must do so
                // before records and heights are read.
                cutter->Flush();
                const ColumnTiles tiles = interleaving.GetColumnTiles();
                for (const qvvCuttingResultRecord& r : records)
                {
                    // With tiles the column decides the owner; otherwise the row does, so with two
                    // threads row 57 belongs to thread 1.
                    if (interleaving.IsColumnTiled())
                        EXPECT_EQ(tiles.OwnerOf(r.m_column), t);
                    else
                        EXPECT_EQ(r.m_row % division.threads, t);
                    written[t].insert({r.m_column, r.m_row});
                }
                EXPECT_FALSE(written[t].empty());
                // Comparing with the earlier threads alone covers each pair once. A nail lowered
                // repeatedly by the same thread is allowed, since the set keeps it once.
                for (int32_t other = 0; other < t; ++other)
                    for (const std::pair<int32_t, int32_t>& nail : written[t])
                        EXPECT_EQ(written[other].count(nail), 0u)
                            << nail.first << "," << nail.second;
            }
            const std::vector<float> a = single.Heights(), b = split.Heights();
            // A thread's row coordinate on interleaved rows is r (k step) +
            // (origin + i step): the last bit of a height may differ there.
            const float tolerance = division.tileWidth > 0 ? 0.0f : 1e-5f;
            int differences = 0;
            // Nails are stored row by row, so the column is k % Nx and the row k / Nx.
            for (size_t k = 0; k < a.size(); ++k)
                if (std::fabs(a[k] - b[k]) > tolerance && ++differences < 10)
                    ADD_FAILURE() << "nail " << k % single.Nx() << "," << k / single.Nx() << ": "
                                  << a[k] << " against " << b[k];
            EXPECT_EQ(differences, 0);
        }
}

TEST(SiThreeAxisBase, MissingStructureRefusesConstruction)
{
    FlatStock stock(12.0f, 0.1f, 5.0f);
    try
    {
        // The stock is built for a single division, so it has no structure for an interleaving of
        // three.
        qvvSolidBallIntersector cutter(stock.workpiece, FieldInterleaving(3, 1), 2.0f, 0, 0, 0);
        FAIL() << "no structure for three threads";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 0u);
        // The full text is compared, so rewording the message in the constructor's error path
        // breaks this test.
        EXPECT_EQ(e.GetErrorMessage(),
                  "Interleaving does not match interleaved-intersection-structure. Could not get "
                  "interleaved structure!");
    }
}

} // namespace test_si_3axis
