#include "verifier/intersection/qvvSolidTorusIntersector.h"
#include "verifier/tests/qvvThreeAxisFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace test_si_torus
{

using namespace Verifier;
using qvvtest::FlatStock;
using qvvtest::Path;

namespace
{

const float kTop = 5.0f;
const double kR = 1.25;
const double kCorner = 0.5;
const double kTolerance = 1e-4 + 2e-5;

// Lowest point of the bull-nose tool (corner kCorner) whose tip moves from a
// to b, over (x, y).
bool TorusEnvelope(const double a[3], const double b[3], double R, double x, double y, double& z)
{
    return qvvtest::BullMillEnvelope(a, b, R, kCorner, x, y, z);
}

// The sampled envelope of an inclined move interpolates the contour between
// samples up to two cells apart. Next to the outer rim the tube circle runs
// vertically, and a chord of length d there stands up to d / 4 above it: the
// nails may stand that much higher, never lower.
double ContourError(double cell)
{
    return 2 * cell / 4;
}

// Tips are the flat bottom's centre.
const qvvtest::PathCase kTorusCases[] = {
    {"along x", {{3, 5, 4}, {8, 5, 4}}},
    {"along -x", {{8, 5.02, 4.2}, {3, 5.02, 4.2}}},
    {"along y", {{5, 3, 4.2}, {5, 8, 4.2}}},
    {"along -y", {{5.03, 8, 4.2}, {5.03, 3, 4.2}}},
    {"diagonal", {{3, 3, 4}, {8, 7, 4}}},
    {"diagonal backwards", {{8, 3, 4.1}, {3, 7.5, 4.1}}},
    {"inclined rising", {{3, 5, 3.5}, {8, 6, 4.6}}},
    {"inclined descending", {{3, 8, 4.6}, {8, 4, 3.2}}},
    {"inclined along x", {{3, 5, 3.4}, {8, 5, 4.4}}},
    {"inclined along y", {{6, 3, 3.5}, {6, 8, 4.4}}},
    {"inclined along -y descending", {{6, 8, 4.4}, {6, 3, 3.5}}},
    {"steep", {{4, 4, 4.8}, {5, 4.5, 2.0}}},
    {"vertical plunge", {{5, 5, 6}, {5, 5, 3.5}}},
    {"vertical rise", {{5, 5, 3.5}, {5, 5, 6}}},
    {"zero length", {{5, 5, 3.7}, {5, 5, 3.7}}},
    {"collinear joint", {{2, 5, 4}, {5, 5, 4}, {9, 5, 4}}},
    {"90 degree corner", {{3, 3, 4}, {8, 3, 4}, {8, 8, 4}}},
    {"acute corner", {{2, 3, 4}, {9, 5, 4}, {3, 6, 4}}},
    {"plunge then horizontal", {{3, 5, 6}, {3, 5, 4}, {8, 5, 4}}},
    {"retract", {{3, 5, 4}, {7, 5, 4}, {7, 5, 6}, {9, 5, 6}}},
    {"view change at a joint", {{2, 2, 4}, {8, 2.5, 3.8}, {8.01, 8, 4.1}, {3, 8.5, 3.9}}},
    {"inclined then level across views", {{6, 2, 3.6}, {6, 7, 4.2}, {2, 7, 4.2}}},
    {"zig-zag of short moves",
     {{3, 4, 4}, {3.4, 4.3, 4}, {3.8, 4, 4.1}, {4.2, 4.3, 4}, {4.6, 4, 3.9}}},
};

std::unique_ptr<qvvSolidTorusIntersector> MakeTorus(FlatStock& stock, double R = kR,
                                                    double r = kCorner)
{
    return std::unique_ptr<qvvSolidTorusIntersector>(new qvvSolidTorusIntersector(
        stock.workpiece, FieldInterleaving(), float(2 * R), float(r), 0.0f, 0.0f));
}

// Exposes the orientation change of a pending move.
class OpenTorus : public qvvSolidTorusIntersector
{
public:
    using qvvSolidTorusIntersector::ChangeOrientation;
    using qvvSolidTorusIntersector::qvvSolidTorusIntersector;
};

} // namespace

// Every nail within the tolerance of the swept tool, none above its old
// height, the ones out of reach unchanged; with and without nail groups.
TEST(SiTorusIntersector, MovesMatchTheSweptTool)
{
    for (const bool groups : {false, true})
        for (const qvvtest::PathCase& c : kTorusCases)
        {
            SCOPED_TRACE(std::string(c.name) + (groups ? " (groups)" : ""));
            for (const float cell : {0.1f, 0.05f})
            {
                // The groups only narrow the same fills: one cell size does.
                if (groups && cell < 0.1f)
                    continue;
                FlatStock stock(12.0f, cell, kTop, 1, groups);
                const std::vector<float> before = stock.Heights();
                auto cutter = MakeTorus(stock);
                qvvtest::CutPath(*cutter, c.tips);
                // The sampled contour may stand that much higher, never lower.
                const int covered =
                    qvvtest::CompareNailsWithin(stock, before, c.tips, kR, TorusEnvelope,
                                                kTolerance, ContourError(cell) + kTolerance);
                EXPECT_GT(covered, 30);
            }
        }
}

// A corner radius equal to the radius (no flat part) and a thin corner.
TEST(SiTorusIntersector, ExtremeCornerRadii)
{
    const Path paths[] = {{{3, 5, 4}, {8, 6, 4}, {8, 8, 4.3}}, {{5, 3, 4}, {5, 8, 4}, {3, 8, 3.8}}};
    for (const double corner : {1.25, 0.1})
        for (const Path& tips : paths)
        {
            SCOPED_TRACE(corner);
            FlatStock stock(12.0f, 0.1f, kTop);
            const std::vector<float> before = stock.Heights();
            qvvtest::CutPath(*MakeTorus(stock, kR, corner), tips);
            // The oracle reads the corner from a constant: compare against a
            // direct bottom evaluation here instead.
            int failures = 0;
            for (int32_t j = 0; j < stock.Ny(); ++j)
                for (int32_t i = 0; i < stock.Nx(); ++i)
                {
                    double expected = before[size_t(i) + size_t(j) * size_t(stock.Nx())];
                    for (size_t m = 0; m + 1 < tips.size(); ++m)
                        for (int s = 0; s <= 4000; ++s)
                        {
                            const double t = s / 4000.0;
                            const double* a = tips[m].data();
                            const double* b = tips[m + 1].data();
                            const double cx = a[0] + t * (b[0] - a[0]) - stock.X(i);
                            const double cy = a[1] + t * (b[1] - a[1]) - stock.Y(j);
                            const double rho = std::sqrt(cx * cx + cy * cy);
                            if (rho <= kR)
                                expected = std::min(
                                    expected, a[2] + t * (b[2] - a[2]) +
                                                  qvvtest::BullMillBottomAbove(rho, kR, corner));
                        }
                    // Sampling the path finely enough leaves the true
                    // minimum at most a few thousandths lower.
                    const double now = stock.H(i, j);
                    if ((now > expected + ContourError(0.1) + kTolerance ||
                         now < expected - 5e-3) &&
                        ++failures < 10)
                        ADD_FAILURE() << i << "," << j << ": " << now << " vs " << expected;
                }
            EXPECT_EQ(failures, 0);
        }
}

// Flat part and tube by Pappus: L (2R(h - r) + 2 R0 r + pi r^2 / 2) for the
// sweep plus pi R^2 (h - r) + pi R0^2 r + 2 pi (R0 + 4r / 3pi) pi r^2 / 4 for
// the tool at rest, h the depth of the tip below the top.
TEST(SiTorusIntersector, RemovedVolumeConvergesToTheClosedForm)
{
    const double L = 4.0, h = 1.1, r = kCorner, R0 = kR - kCorner;
    const double section = 2 * kR * (h - r) + 2 * R0 * r + M_PI * r * r / 2;
    const double rest = M_PI * kR * kR * (h - r) + M_PI * R0 * R0 * r +
                        2 * M_PI * (R0 + 4 * r / (3 * M_PI)) * M_PI * r * r / 4;
    const double exact = L * section + rest;
    const Path paths[] = {{{3.03, 4.01, kTop - h}, {3.03 + L, 4.01, kTop - h}},
                          {{4.01, 3.03, kTop - h}, {4.01, 3.03 + L, kTop - h}},
                          {{3.03, 3.01, kTop - h}, {3.03 + 0.6 * L, 3.01 + 0.8 * L, kTop - h}}};
    for (const Path& tips : paths)
    {
        double errors[2];
        const float cells[2] = {0.1f, 0.05f};
        for (int k = 0; k < 2; ++k)
        {
            FlatStock stock(10.0f, cells[k], kTop);
            const std::vector<float> before = stock.Heights();
            qvvtest::CutPath(*MakeTorus(stock), tips);
            errors[k] = std::fabs(stock.RemovedVolume(before) - exact) / exact;
        }
        EXPECT_LT(errors[0], 0.02);
        EXPECT_LT(errors[1], 0.01);
    }
}

// A move along the real x axis is cut swapped through the routine for moves
// along the view's y axis: the ring row at y0 - R0 lies at the tip, the row
// on the outer circle at the centre circle, and the normals come back in
// workpiece orientation.
TEST(SiTorusIntersector, RingColumnsOfAMoveAlongX)
{
    // Cells of 0.25 put y0 - R0 = 4.25 and y0 - R = 3.75 exactly on rows.
    FlatStock stock(12.0f, 0.25f, kTop);
    auto cutter = MakeTorus(stock);
    qvvtest::CutPath(*cutter, {{3, 5, 4}, {8, 5, 4}});
    EXPECT_TRUE(cutter->WasLastSwapped());
    const int32_t i = 22;                                       // x = 5.5
    EXPECT_EQ(stock.H(i, 17), 4.0f);                            // y = 4.25, ring at the flat rim
    EXPECT_EQ(stock.H(i, 18), 4.0f);                            // flat
    EXPECT_EQ(stock.H(i, 15), 4.5f);                            // y = 3.75, outer circle
    EXPECT_NEAR(stock.H(i, 16), 4.5 - std::sqrt(0.1875), 1e-6); // y = 4.0
    EXPECT_EQ(stock.H(i, 14), kTop);
    const qvvSurfaceElement& ring = stock.Grid().GetElement(i, 16);
    EXPECT_FLOAT_EQ(ring.m_data.m_normalX, 0.0f);
    EXPECT_NEAR(ring.m_data.m_normalY, 0.25, 1e-6);
    EXPECT_NEAR(ring.m_data.m_normalZ, std::sqrt(0.1875), 1e-6);
    const qvvSurfaceElement& far = stock.Grid().GetElement(i, 24); // y = 6, right ring
    EXPECT_LT(far.m_data.m_normalY, 0.0f);
}

// The tool at rest cuts only where neither adjacent sweep reaches: no nail
// is written twice on a flat top, a collinear joint writes nothing, a 90
// degree corner exactly the nails of the disc outside both half-planes.
TEST(SiTorusIntersector, EachJointIsStampedOnce)
{
    struct Case
    {
        const char* name;
        Path tips;
        bool collinear;
    };
    const Case cases[] = {
        {"collinear along x", {{2, 5, 4}, {5, 5, 4}, {9, 5, 4}}, true},
        {"collinear along y", {{5, 2, 4}, {5, 5, 4}, {5, 9, 4}}, true},
        {"collinear diagonal", {{2, 2, 4}, {5, 4, 4}, {8, 6, 4}}, true},
        {"collinear inclined", {{2, 2, 3.8}, {5, 4, 4.1}, {8, 6, 4.4}}, true},
        {"90 degree corner", {{3, 3, 4}, {8, 3, 4}, {8, 8, 4}}, false},
        {"90 degree corner, same view", {{3, 3, 4}, {7, 6, 4}, {4, 10, 4}}, false},
        {"inclined corner", {{3, 3, 4.5}, {8, 4, 3.8}, {7, 8, 4.2}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlatStock stock(12.0f, 0.1f, kTop);
        std::vector<qvvCuttingResultRecord> records;
        auto cutter = MakeTorus(stock);
        qvvSolidIntersectorSubtractionOptions options;
        options.m_cuttingResult.m_results = &records;
        const std::vector<size_t> recordsAfterMove = qvvtest::CutPathWith(*cutter, c.tips, options);
        const auto writes = qvvtest::WriteCounts(records);
        // Sweeps may overlap each other at a corner; along a straight line
        // nothing is written twice.
        if (c.collinear)
        {
            for (const auto& w : writes)
                EXPECT_EQ(w.second, 1) << w.first.first << "," << w.first.second;
        }
        // The joint (the second move's writes with the first move's marker).
        std::set<std::pair<int32_t, int32_t>> joint;
        for (size_t k = recordsAfterMove[0]; k < recordsAfterMove[1]; ++k)
            if (records[k].m_value == 1.0f)
                joint.insert({records[k].m_column, records[k].m_row});
        if (c.collinear)
        {
            EXPECT_TRUE(joint.empty());
            continue;
        }
        EXPECT_FALSE(joint.empty());
        if (c.tips[0][2] != c.tips[1][2])
            continue;
        // Level corner: the disc about the corner beyond both moves' end
        // lines (a cell on a line belongs to the sweep).
        const double* p = c.tips[1].data();
        const double ax = p[0] - c.tips[0][0], ay = p[1] - c.tips[0][1];
        const double bx = c.tips[2][0] - p[0], by = c.tips[2][1] - p[1];
        std::set<std::pair<int32_t, int32_t>> expected;
        for (int32_t j = 0; j < stock.Ny(); ++j)
            for (int32_t i = 0; i < stock.Nx(); ++i)
            {
                const double dx = stock.X(i) - p[0], dy = stock.Y(j) - p[1];
                if (dx * dx + dy * dy > kR * kR - 1e-4)
                    continue;
                if (dx * ax + dy * ay > 1e-4 && dx * bx + dy * by < -1e-4)
                    expected.insert({i, j});
                else if (dx * ax + dy * ay >= -1e-4 && dx * bx + dy * by <= 1e-4)
                    joint.erase({i, j}); // on a border line: either side may cut it
            }
        for (const auto& cell : expected)
            EXPECT_EQ(joint.count(cell), 1u) << cell.first << "," << cell.second;
        for (const auto& cell : joint)
            EXPECT_EQ(expected.count(cell), 1u) << cell.first << "," << cell.second;
    }
}

// A plunge leaves its top alone and its bottom to the next move; a retract
// stamps its bottom with the marker of the cut before it and not its top; a
// zero-length move stamps its point once.
TEST(SiTorusIntersector, VerticalMovesStampOneEnd)
{
    struct Case
    {
        const char* name;
        Path tips;
        float stampMarker; // the marker of the tool at rest at (5, 5)
    };
    const Case cases[] = {
        {"plunge then horizontal", {{5, 5, 7}, {5, 5, 4}, {9, 5, 4}}, 1.0f},
        {"cut then retract", {{1, 5, 4}, {5, 5, 4}, {5, 5, 7}}, 1.0f},
        {"zero length", {{5, 5, 4}, {5, 5, 4}}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlatStock stock(12.0f, 0.1f, kTop);
        std::vector<qvvCuttingResultRecord> records;
        auto cutter = MakeTorus(stock);
        qvvSolidIntersectorSubtractionOptions options;
        options.m_cuttingResult.m_results = &records;
        qvvtest::CutPathWith(*cutter, c.tips, options);
        std::map<std::pair<int32_t, int32_t>, int> writes;
        // The cell 0.5 behind the stamp point along -x: only the tool at
        // rest reaches it.
        int behind = 0;
        for (const qvvCuttingResultRecord& r : records)
        {
            ++writes[{r.m_column, r.m_row}];
            if (r.m_column == 45 && r.m_row == 50)
            {
                ++behind;
                EXPECT_EQ(r.m_value, c.stampMarker);
                EXPECT_FLOAT_EQ(r.m_secondHeight, 4.0f);
            }
        }
        EXPECT_EQ(behind, 1);
        for (const auto& w : writes)
            EXPECT_EQ(w.second, 1) << w.first.first << "," << w.first.second;
    }
}

// The end side of a pending level move is rebuilt in the new view: a column
// of the rebuilt buffer holds the half-plane behind the end line, in view 2
// coordinates; a pending vertical move leaves the buffers alone.
TEST(SiTorusIntersector, ChangeOrientationRebuildsThePendingEndSide)
{
    FlatStock stock(12.0f, 0.1f, kTop);
    OpenTorus cutter(stock.workpiece, FieldInterleaving(), float(2 * kR), float(kCorner), 0.0f,
                     0.0f);
    qvvSolidIntersectorSubtractionOptions options;
    qvvSolidIntersectionResult result;
    qvvCutMarker marker;
    // A level move along y with a little x: unswapped, cut by the general
    // level routine.
    cutter.Intersect(result, qvvtest::Move({5, 3, 4}, {5.03, 7, 4}), &marker, options);
    ASSERT_FALSE(cutter.WasLastSwapped());
    cutter.ChangeOrientation(true, cutter.GetMoveGeometry());
    const int32_t c = cutter.GetBuffers().m_current;
    const qvvSolidTorusIntersector::Buffer& b = cutter.GetBuffers().m_buffers[3 - c];
    const qvvHeightFieldView& view = cutter.GetViewByIndex(1);
    // The end line runs almost along the view's y axis: a column or two,
    // the region open towards -x beyond them.
    ASSERT_GE(b.m_count, 1);
    EXPECT_FALSE(b.m_openBefore);
    EXPECT_TRUE(b.m_openAfter);
    // In view 2 the end is (7, 5.03) and the move runs along +x mostly.
    const double len = std::hypot(0.03, 4.0);
    const double ex = 4.0 / len, ey = 0.03 / len;
    int checked = 0;
    for (int32_t col = std::max(b.m_first, 0); col < b.m_first + b.m_count; ++col)
    {
        const double x = view.ColumnX(col);
        for (double y = 2.0; y <= 8.0; y += 0.037)
        {
            const double along = (x - 7.0) * ex + (y - 5.03) * ey;
            if (std::fabs(along) < 1e-4)
                continue;
            bool inside = false;
            b.At(col).ForEachPiece([&](float lo, float hi) { inside |= y >= lo && y <= hi; });
            EXPECT_EQ(inside, along < 0) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);

    // A pending plunge.
    cutter.Intersect(result, qvvtest::Move({2, 2, 6}, {2, 2, 4}), &marker, options);
    const qvvColumnBorderBuffers<qvvSolidTorusIntersector::Interval> kept = cutter.GetBuffers();
    cutter.ChangeOrientation(false, cutter.GetMoveGeometry());
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(cutter.GetBuffers().m_buffers[k].m_count, kept.m_buffers[k].m_count);
        EXPECT_EQ(cutter.GetBuffers().m_buffers[k].m_first, kept.m_buffers[k].m_first);
        EXPECT_EQ(cutter.GetBuffers().m_buffers[k].m_openBefore, kept.m_buffers[k].m_openBefore);
        EXPECT_EQ(cutter.GetBuffers().m_buffers[k].m_openAfter, kept.m_buffers[k].m_openAfter);
    }
}

// The tool at rest: flat inside R0, the tube beyond, the centre circle's
// height on the outer circle and past it; the normal points to the centre
// circle.
TEST(SiTorusIntersector, AtRestHeight)
{
    qvvTorusAtRestHeight h{1.0f, 2.0f, 3.0f, 0.75f, 0.5f, 0.25f, 0, 0, 0, 0};
    struct Case
    {
        float rho;
        double height;
    };
    const Case cases[] = {{0.0f, 2.5},  {0.5f, 2.5}, {0.75f, 2.5}, {1.0f, 3.0 - std::sqrt(0.1875)},
                          {1.25f, 3.0}, {1.6f, 3.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rho);
        // Along a direction (0.6, 0.8).
        EXPECT_NEAR(h.Height(1.0f + 0.6f * c.rho, 2.0f + 0.8f * c.rho), c.height, 1e-6);
        float n[3];
        h.Normal(n);
        EXPECT_GT(n[2], 0.0f);
        if (c.rho > 0.75f && c.rho < 1.25f)
        {
            const double t = c.rho - 0.75;
            EXPECT_NEAR(n[0], -0.6 * t, 1e-6);
            EXPECT_NEAR(n[1], -0.8 * t, 1e-6);
            EXPECT_NEAR(n[2], std::sqrt(0.25 - t * t), 1e-6);
        }
    }
}

// The envelope of an inclined move: a profile built from its sampled
// contour lies, for every lateral offset, within the cell tolerance of the
// lowest point of the tube circle swept along the move; beyond the outermost
// sample it ends at that sample's height instead of extrapolating.
TEST(SiTorusIntersector, InclinedEnvelopeProfile)
{
    const float R0 = 0.75f, r = 0.5f;
    for (const float slope : {0.3f, -0.3f, 2.0f, -4.0f})
    {
        SCOPED_TRACE(slope);
        SI::qvvTorusContourSampler sampler;
        sampler.Init(R0, r, 0.02f, 6e-6f);
        std::vector<SI::qvvContourPoint> points, normals;
        sampler.Sample(points, normals, SI::qvvContourPoint(1.0f, 0.0f, slope));
        qvvTorusEnvelopeProfile profile;
        profile.Build(points, normals, slope);
        ASSERT_GE(profile.Size(), 2u);
        for (size_t k = 1; k < profile.Size(); ++k)
            EXPECT_LE(profile.At(k).first, profile.At(k - 1).first);
        // A move along +x from the origin; the evaluated height at lateral
        // w and along 0 against the lowest point of the torus, whose centre
        // circle moves along (1, 0, slope), at that lateral.
        qvvInclinedTorusHeight h{0.0f, 0.0f, 0.0f, slope, 1.0f, 0.0f, &profile, 0, 1.0f, 0.0f};
        for (double w = -1.24; w <= 1.24; w += 0.01)
        {
            // min over x of (bottom at (x, w)) - slope x, the bottom taken
            // relative to the centre circle.
            const double half = std::sqrt(1.25 * 1.25 - w * w);
            double best = 1e9;
            for (int i = 0; i <= 20000; ++i)
            {
                const double x = -half + 2 * half * i / 20000;
                const double rho = std::sqrt(x * x + w * w);
                best = std::min(best, -r + qvvtest::BullMillBottomAbove(rho, 1.25, r) - slope * x);
            }
            EXPECT_NEAR(h.Height(0.0f, float(w)), best, 0.01) << w;
        }
        const float outer = profile.At(0).first;
        EXPECT_FLOAT_EQ(h.Height(0.0f, outer + 0.05f), profile.At(0).second);
        EXPECT_FLOAT_EQ(h.Height(0.0f, -outer - 0.05f), profile.At(0).second);
    }
}

} // namespace test_si_torus
