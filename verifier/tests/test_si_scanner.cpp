#include "verifier/intersection/qvvConeProjections.h"
#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvToolOutlines.h"
#include "verifier/tests/qvvSweptSolidOracles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace test_si_scanner
{

using namespace Verifier;
using namespace Verifier::SI;

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef qvvtest::RecordingNailSetter Recorder;
typedef qvvTFieldCoordinateScanner_RangeAndBounding<Recorder> Scanner;

P3 Normalized3(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return P3(x / l, y / l, z / l);
}

// A recorder for the high nails of a two-view pair: it sees z mirrored.
struct MirroredRecorder : public Recorder
{
};

// The full ellipse of a disc at `centre` seen along +z, radius r.
struct Disc
{
    Disc(const qvvFieldScanContainer* grid, P3 centre, float r) : outline(grid, r)
    {
        outline.SetAtPosition(qvvSolidPosition(centre, P3(0, 0, 1)));
    }
    qvvDiscOutline outline;
};

} // namespace

} // namespace test_si_scanner

namespace Verifier
{
template <> struct qvvNailSetterMirrorsZ<test_si_scanner::MirroredRecorder>
{
    static constexpr bool value = true;
};
} // namespace Verifier

namespace test_si_scanner
{

TEST(SIFieldScanner, BoundingRectangleAndEmptyOrOpenOutlines)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(0, 1, 20, 0, 1, 20);
    Recorder all, bounded;
    qvvFieldScanContext<Recorder> allContext(&all, &grid), boundedContext(&bounded, &grid);
    boundedContext.m_bounding.m_colLo = 8;
    boundedContext.m_bounding.m_colHi = 11;
    boundedContext.m_bounding.m_rowLo = 7;
    boundedContext.m_bounding.m_rowHi = 9;
    Scanner allScanner(&allContext), boundedScanner(&boundedContext);
    Disc disc(&grid, P3(10, 10, 3), 6);
    allScanner.ScanPlane(disc.outline.GetCollection(),
                         qvvSolidPosition(P3(10, 10, 3), P3(0, 0, 1)));
    boundedScanner.ScanPlane(disc.outline.GetCollection(),
                             qvvSolidPosition(P3(10, 10, 3), P3(0, 0, 1)));
    ASSERT_FALSE(all.offered.empty());
    // Exactly the cells of the unbounded scan inside the rectangle.
    std::map<std::pair<int32_t, int32_t>, float> expected;
    for (const auto& cell : all.offered)
        if (cell.first.first >= 8 && cell.first.first <= 11 && cell.first.second >= 7 &&
            cell.first.second <= 9)
            expected.insert(cell);
    EXPECT_EQ(bounded.offered, expected);
    EXPECT_EQ(expected.size(), 12u);

    // An empty row range scans nothing; a row bounded on one side only
    // writes nothing.
    Recorder none;
    qvvFieldScanContext<Recorder> noneContext(&none, &grid);
    Scanner noneScanner(&noneContext);
    FaceScanning::qvvSegmentCollection empty;
    noneScanner.ScanSphere(empty, P3(10, 10, 3), 5);
    FaceScanning::qvvLineSegment line(&grid);
    line.SetWithInsidePoint(qvvPoint2f(5, 0), qvvPoint2f(5, 20), qvvPoint2f(10, 10));
    FaceScanning::qvvSegmentCollection open;
    open.Add(&line);
    noneScanner.ScanSphere(open, P3(10, 10, 3), 5);
    EXPECT_TRUE(none.offered.empty());
}

TEST(SIFieldScanner, EnlargementWidensTheScannedCells)
{
    for (float e : {0.0f, 0.3f, 0.6f})
    {
        SCOPED_TRACE(e);
        const qvvFieldScanContainer grid =
            qvvtest::MakeScanContainer(0, 0.5f, 40, 0, 0.5f, 40, 1, 0, e);
        Recorder rec;
        qvvFieldScanContext<Recorder> context(&rec, &grid);
        Scanner scanner(&context);
        Disc disc(&grid, P3(10, 10, 3), 4.1f);
        scanner.ScanPlane(disc.outline.GetCollection(),
                          qvvSolidPosition(P3(10, 10, 3), P3(0, 0, 1)));
        // Oracle: nails whose row chord, widened by e, holds them, on rows
        // within e of the circle.
        for (int32_t r = 0; r < 40; ++r)
            for (int32_t c = 0; c < 40; ++c)
            {
                const double x = 0.5 * c - 10, y = 0.5 * r - 10;
                const double half = 4.1 * 4.1 - y * y;
                const bool inside = half >= 0 && std::fabs(x) <= std::sqrt(half) + e - 1e-3;
                const bool outside = std::fabs(y) > 4.1 + e + 1e-3 ||
                                     (half >= 0 && std::fabs(x) > std::sqrt(half) + e + 1e-3);
                const bool got = rec.offered.count(std::make_pair(c, r)) == 1;
                if (inside)
                {
                    EXPECT_TRUE(got) << c << "," << r;
                }
                if (outside)
                {
                    EXPECT_FALSE(got) << c << "," << r;
                }
            }
    }
}

TEST(SIFieldScanner, InterleavedRowsSplitTheGridBetweenThreads)
{
    const qvvFieldScanContainer whole =
        qvvtest::MakeScanContainer(0, 0.5f, 30, 0, 0.5f, 31, 1, 0, 0.1f);
    Recorder wholeRec;
    qvvFieldScanContext<Recorder> wholeContext(&wholeRec, &whole);
    Scanner wholeScanner(&wholeContext);
    const P3 centre(7.3f, 7.9f, 4.0f);
    qvvHalfSphereOutline wholeSphere(&whole, 5.0f);
    wholeSphere.SetStanding(qvvSolidPosition(centre, P3(0, 0, 1)),
                            qvvUnitVectorDirections(P3(0, 0, 1)));
    wholeScanner.ScanSphere(wholeSphere.GetCollection(), centre, 5.0f);

    std::map<std::pair<int32_t, int32_t>, float> joined;
    for (int32_t i = 0; i < 3; ++i)
    {
        const qvvFieldScanContainer part =
            qvvtest::MakeScanContainer(0, 0.5f, 30, 0, 0.5f, 31, 3, i, 0.1f);
        Recorder rec;
        qvvFieldScanContext<Recorder> context(&rec, &part);
        Scanner scanner(&context);
        qvvHalfSphereOutline sphere(&part, 5.0f);
        sphere.SetStanding(qvvSolidPosition(centre, P3(0, 0, 1)),
                           qvvUnitVectorDirections(P3(0, 0, 1)));
        scanner.ScanSphere(sphere.GetCollection(), centre, 5.0f);
        for (const auto& cell : rec.offered)
        {
            // Local row r of thread i is global row 3 r + i: never shared.
            const auto global = std::make_pair(cell.first.first, 3 * cell.first.second + i);
            EXPECT_EQ(joined.count(global), 0u);
            joined[global] = cell.second;
        }
    }
    EXPECT_EQ(joined, wholeRec.offered);
}

TEST(SIFieldScanner, SphereAndPlaneValuesAndNormals)
{
    const qvvFieldScanContainer grid =
        qvvtest::MakeScanContainer(-2, 0.5f, 9, -2, 0.5f, 9, 1, 0, 0.6f);
    Recorder rec;
    qvvFieldScanContext<Recorder> context(&rec, &grid);
    Scanner scanner(&context);
    Disc disc(&grid, P3(0, 0, 5), 1.0f);
    scanner.ScanSphere(disc.outline.GetCollection(), P3(0, 0, 5), 1.0f);
    // The nail under the centre gets 4; one just outside the circle that the
    // enlargement still covers gets the equator's 5.
    EXPECT_FLOAT_EQ(rec.offered.at(std::make_pair(4, 4)), 4.0f);
    EXPECT_FLOAT_EQ(rec.offered.at(std::make_pair(6, 4)), 5.0f); // x = 1: on the equator
    EXPECT_FLOAT_EQ(rec.offered.at(std::make_pair(7, 4)), 5.0f); // x = 1.5
    // Normals: from the surface into the sphere.
    qvvSphereSurface sphere(P3(0, 0, 5), 1.0f);
    float z;
    ASSERT_TRUE(sphere.Evaluate(0, 0, z));
    EXPECT_EQ(sphere.GetNormal().x, 0.0f);
    EXPECT_EQ(sphere.GetNormal().z, 1.0f);
    ASSERT_TRUE(sphere.Evaluate(0.6f, 0, z));
    EXPECT_FLOAT_EQ(sphere.GetNormal().x, -0.6f);
    EXPECT_FLOAT_EQ(sphere.GetNormal().z, 0.8f);

    // A plane normal pointing down is turned up.
    qvvPlaneSurface plane(P3(1, 1, 2), P3(0, 0, -1));
    ASSERT_TRUE(plane.Evaluate(7, -3, z));
    EXPECT_FLOAT_EQ(z, 2.0f);
    EXPECT_EQ(plane.GetNormal().z, 1.0f);
    qvvPlaneSurface tilted(P3(0, 0, 1), Normalized3(0.6f, 0, 0.8f));
    ASSERT_TRUE(tilted.Evaluate(2, 5, z));
    EXPECT_NEAR(z, 1.0f - 0.75f * 2, 1e-6);
}

TEST(SIFieldScanner, NoHitValuesAreNeverOffered)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(-5, 0.5f, 21, -5, 0.5f, 21);
    Recorder rec;
    qvvFieldScanContext<Recorder> context(&rec, &grid);
    Scanner scanner(&context);
    Disc disc(&grid, P3(0, 0, 0), 3.0f);

    // A plane whose normal is horizontal within 1e-6 never cuts.
    qvvPlaneSurface vertical(P3(0, 0, 0), P3(1, 0, 1e-7f));
    float z = 0;
    EXPECT_TRUE(vertical.NeverCuts());
    EXPECT_FALSE(vertical.Evaluate(0, 0, z));
    scanner.Scan(disc.outline.GetCollection(), vertical);
    scanner.ScanPlaneWithNormal(disc.outline.GetCollection(), P3(0, 0, 0), P3(0, 0, 1e-7f));
    scanner.ScanPlaneWithNormal(disc.outline.GetCollection(), P3(0, 0, 0), P3(1, 0, 0));
    EXPECT_TRUE(rec.offered.empty());

    // The vertical line through the apex of a 45-degree cone tilted by 45
    // degrees runs along a generator: no hit, nothing offered there.
    qvvConeDescription cone(1.0f, 3.0f, 2.0f);
    cone.PlaceAt(qvvSolidPosition(P3(0, 0, 0), Normalized3(1, 0, 1)));
    const P3 apex = cone.GetFrame().GetOrigin();
    qvvConeSurface surface(cone);
    EXPECT_FALSE(surface.Evaluate(apex.x, apex.y, z));
    const qvvFieldScanContainer onApex =
        qvvtest::MakeScanContainer(apex.x - 1, 0.5f, 5, apex.y - 1, 0.5f, 5);
    Recorder apexRec;
    qvvFieldScanContext<Recorder> apexContext(&apexRec, &onApex);
    Scanner apexScanner(&apexContext);
    Disc around(&onApex, P3(apex.x, apex.y, 0), 1.2f);
    apexScanner.ScanCone(around.outline.GetCollection(), cone);
    EXPECT_EQ(apexRec.offered.count(std::make_pair(2, 2)), 0u);
    for (const auto& cell : apexRec.offered)
        EXPECT_LT(std::fabs(cell.second), 1e30f);
}

TEST(SIFieldScanner, MirroredSetterAndNormalSlots)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(-2, 1, 5, -2, 1, 5);
    MirroredRecorder high;
    qvvFieldScanContext<MirroredRecorder> context(&high, &grid);
    qvvTFieldCoordinateScanner_RangeAndBounding<MirroredRecorder> scanner(&context);
    Disc disc(&grid, P3(0, 0, 5), 1.5f);
    scanner.ScanSphere(disc.outline.GetCollection(), P3(0, 0, 5), 1.5f);
    EXPECT_FLOAT_EQ(high.offered.at(std::make_pair(2, 2)), -3.5f);
    EXPECT_LT(high.normal[2], 0.0f); // the high nail's normal points down

    float slot[3];
    WriteSurfaceNormal(slot, P3(0.2f, 0.3f, -0.3f), false);
    EXPECT_EQ(slot[0], 0.2f);
    EXPECT_EQ(slot[2], 1e-5f);
    WriteSurfaceNormal(slot, P3(0, 0, 0.5f), true);
    EXPECT_EQ(slot[2], -0.5f);
}

TEST(SIFieldScanner, SweptCircleFormsAndItsOwnPlane)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(-6, 0.5f, 25, -6, 0.5f, 25);
    // A horizontal circle moved horizontally moves in its own plane.
    Recorder rec;
    qvvFieldScanContext<Recorder> context(&rec, &grid);
    Scanner scanner(&context);
    qvvSweptDiscOutlineHolder rim(&grid, 2.0f);
    const qvvSweepDirections sideways(qvvDirectionVector(P3(4, 1, 0)),
                                      qvvUnitVectorDirections(P3(0, 0, 1)));
    rim.SetSweptCircle(P3(-2, -1, 1.5f), sideways, false);
    scanner.ScanSweptCircle(rim.GetCollection(), P3(-2, -1, 1.5f), sideways, 2.0f);
    ASSERT_FALSE(rec.offered.empty());
    for (const auto& cell : rec.offered)
        EXPECT_FLOAT_EQ(cell.second, 1.5f);

    // The right-cylinder form against its closed form: the lowest z of the
    // cylinder of radius r around the line through q along t.
    const P3 q(0.5f, -0.5f, 1.0f);
    const P3 t = Normalized3(0.6f, 0.0f, 0.8f);
    qvvSweptCircleSurface along = qvvSweptCircleSurface::AlongAxis(q, t, 1.5f);
    // The general form with the move along the axis describes the same cylinder.
    qvvSweptCircleSurface general =
        qvvSweptCircleSurface::General(q, qvvUnitVectorDirections(t), t * 3.0f, 1.5f);
    for (float x : {-0.5f, 0.5f, 1.7f})
        for (float y : {-1.5f, -0.5f, 0.4f})
        {
            SCOPED_TRACE(testing::Message() << x << " " << y);
            float z1, z2;
            ASSERT_TRUE(along.Evaluate(x, y, z1));
            ASSERT_TRUE(general.Evaluate(x, y, z2));
            // Oracle: scan z for the lowest point at distance r from the axis.
            double lowest = 1e300;
            for (int k = 0; k <= 400000; ++k)
            {
                const double zz = -10 + 20.0 * k / 400000;
                const qvvtest::V3 d{x - q.x, y - q.y, zz - q.z};
                const qvvtest::V3 axis{t.x, t.y, t.z};
                const double along2 = qvvtest::Dot(d, axis);
                if (qvvtest::Dot(d, d) - along2 * along2 <= 1.5 * 1.5)
                {
                    lowest = zz;
                    break;
                }
            }
            EXPECT_NEAR(z1, lowest, 1e-3);
            EXPECT_NEAR(z2, lowest, 1e-3);
            // Normals point towards the axis.
            const qvvtest::V3 n1{along.GetNormal().x, along.GetNormal().y, along.GetNormal().z};
            EXPECT_GE(n1.z, 0.0);
        }
}

TEST(SIHeightFieldNailSetter, LowersNailsStampsAndReports)
{
    qvVeskanVerifier::FieldCoordinateScaling x;
    x.m_count = 8;
    x.m_step = 1;
    x.m_origin = 0;
    qvVeskanVerifier::FieldCoordinateScaling y = x;
    y.m_count = 8;
    // Thread 1 of 2: local row r is global row 2 r + 1.
    const FieldInterleaving interleaving(2, 1);
    const qvvInterleavedFieldScaling rows(y, interleaving);
    qvvNailVector nodes(64);
    for (qvvSurfaceElement& e : nodes)
        e.m_height = 10.0f;
    nodes[3 + 8 * 3].m_data.m_flag = 1;
    qvvNailGroupField groups(ComputeGroupLayout(x, y, 4, 2, interleaving), nodes, 0.0f);
    const qvvFloatBox box(P3(0, 0, 8), P3(7, 7, 9));
    EXPECT_TRUE(groups.MayTouchMaterial(box)); // builds the summaries: 10

    qvvHeightFieldNailSetter setter(nodes.data(), &groups, x, rows);
    std::vector<qvvCuttingResultRecord> results;
    qvvCuttingResultContext report;
    report.m_results = &results;
    report.m_axialShift = 100.0f;
    setter.SetCuttingResultContext(report);
    qvvCutMarker marker;
    marker.m_value = 42.0f;
    marker.m_flag1 = 0;
    marker.m_flag2 = 1;
    setter.SetCutMarker(marker);

    // Equal is no hit; lower is.
    EXPECT_EQ(setter.SetNail(3, 1, 10.0f), nullptr);
    EXPECT_FALSE(setter.HasChanged());
    float* normal = setter.SetNail(3, 1, 6.0f);
    ASSERT_NE(normal, nullptr);
    const qvvSurfaceElement& e = nodes[3 + 8 * 3];
    EXPECT_EQ(normal, &e.m_data.m_normalX);
    EXPECT_EQ(e.m_height, 6.0f);
    EXPECT_EQ(e.m_data.m_value, 42.0f);
    EXPECT_EQ(e.m_data.m_marker, -2147483648.0f);
    EXPECT_EQ(e.m_data.m_flag, 1); // kept: was set and the second flag is set
    EXPECT_TRUE(setter.HasChanged());
    EXPECT_EQ(setter.GetCallCount(), 2);
    EXPECT_EQ(setter.GetHitCount(), 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].m_column, 3);
    EXPECT_EQ(results[0].m_row, 3);
    EXPECT_EQ(results[0].m_value, 42.0f);
    EXPECT_EQ(results[0].m_firstHeight, 110.0f);
    EXPECT_EQ(results[0].m_secondHeight, 106.0f);
    EXPECT_EQ(results[0].m_kind, 0);

    // The flag rule: set by the first flag, kept by the second, else cleared.
    struct FlagCase
    {
        uint8_t before, flag1, flag2, after;
    };
    const FlagCase flags[] = {{0, 1, 0, 1}, {1, 0, 1, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    float height = 5.0f;
    for (const FlagCase& f : flags)
    {
        nodes[0 + 8 * 1].m_data.m_flag = f.before;
        marker.m_flag1 = f.flag1;
        marker.m_flag2 = f.flag2;
        setter.SetCutMarker(marker);
        height -= 0.5f;
        ASSERT_NE(setter.SetNail(0, 0, height), nullptr);
        EXPECT_EQ(nodes[0 + 8 * 1].m_data.m_flag, f.after);
    }

    // Lowering every nail of this thread marks their groups: the summaries
    // follow.
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 8; ++c)
            setter.SetNail(c, r, 2.0f);
    EXPECT_FALSE(groups.MayTouchMaterial(box));
}

// The lowest point of the capsule of radius r around a-b over (x, y), by
// dense sampling of its axis; false off its shadow.
bool CapsuleLowest(const P3& a, const P3& b, double r, double x, double y, double& z)
{
    bool hit = false;
    z = 1e300;
    const int samples = 20000;
    for (int i = 0; i <= samples; ++i)
    {
        const double s = double(i) / samples;
        const double cx = a.x + s * (b.x - a.x), cy = a.y + s * (b.y - a.y);
        const double cz = a.z + s * (b.z - a.z);
        const double q = r * r - (x - cx) * (x - cx) - (y - cy) * (y - cy);
        if (q < 0.0)
            continue;
        hit = true;
        z = std::min(z, cz - std::sqrt(q));
    }
    return hit;
}

// A scan passes over nails already below what it can reach and, on column
// tiles, over other threads' columns: nails just above the capsule are still
// lowered, those just below kept, and the tiles together give the whole grid.
TEST(SIHeightFieldNailSetter, ScansLowerOnlyTheNailsAboveOfTheirOwnColumns)
{
    const qvvFieldScanContainer grid = qvvtest::MakeScanContainer(0, 0.25f, 60, 0, 0.25f, 32);
    const qvVeskanVerifier::FieldCoordinateScaling& x = grid.m_x.m_scaling;
    const qvVeskanVerifier::FieldCoordinateScaling& y = grid.m_y.m_scaling.m_baseScaling;
    const P3 a(3.1f, 3.3f, 7.5f), b(10.6f, 4.4f, 6.9f);
    const float r = 2.0f;
    const qvvInterleavedFieldScaling rows(y, FieldInterleaving());

    // Stock, or a hundredth above or below the capsule.
    qvvNailVector initial(size_t(60) * 32);
    std::vector<double> lowest(initial.size(), 1e300);
    for (int32_t row = 0; row < 32; ++row)
        for (int32_t c = 0; c < 60; ++c)
        {
            const size_t i = size_t(c) + size_t(row) * 60;
            initial[i].m_height = 10.0f;
            double z;
            if (!CapsuleLowest(a, b, r, c * 0.25, row * 0.25, z))
                continue;
            lowest[i] = z;
            if ((c + row) % 3 != 0)
                initial[i].m_height = float(z + ((c + row) % 3 == 1 ? 0.01 : -0.01));
        }
    auto cut = [&](const FieldInterleaving& interleaving)
    {
        qvvNailVector nodes = initial;
        qvvHeightFieldNailSetter setter(nodes.data(), nullptr, x, rows);
        setter.SetColumnTiles(interleaving);
        qvvFieldScanContext<qvvHeightFieldNailSetter> context(&setter, &grid);
        qvvTFieldCoordinateScanner_RangeAndBounding<qvvHeightFieldNailSetter> scanner(&context);
        scanner.ScanBallCap(a, r, nullptr, nullptr);
        scanner.ScanTube(a, b, r);
        scanner.ScanBallCap(b, r, nullptr, nullptr);
        return nodes;
    };

    const qvvNailVector whole = cut(FieldInterleaving());
    int lowered = 0, kept = 0;
    for (int32_t row = 0; row < 32; ++row)
        for (int32_t c = 0; c < 60; ++c)
        {
            const size_t i = size_t(c) + size_t(row) * 60;
            SCOPED_TRACE(testing::Message() << "nail " << c << "," << row);
            const double want = std::min<double>(initial[i].m_height, lowest[i]);
            // Near the rim the sampling is coarse in z.
            double rim;
            if (lowest[i] < 1e300 && !CapsuleLowest(a, b, r - 0.05, c * 0.25, row * 0.25, rim))
                continue;
            EXPECT_NEAR(want, whole[i].m_height, 1e-3);
            lowered += lowest[i] < 1e300 && (c + row) % 3 != 2;
            kept += lowest[i] < 1e300 && (c + row) % 3 == 2;
        }
    EXPECT_GT(lowered, 200);
    EXPECT_GT(kept, 100);

    // Tiles three columns wide: each row of the sweep crosses several tiles
    // of every thread.
    for (int32_t thread = 0; thread < 4; ++thread)
    {
        SCOPED_TRACE(testing::Message() << "thread " << thread);
        const FieldInterleaving tiles(4, thread, 3);
        const qvvNailVector part = cut(tiles);
        int mismatches = 0;
        for (size_t i = 0; i < part.size(); ++i)
        {
            const bool own = tiles.GetColumnTiles().OwnerOf(int32_t(i % 60)) == thread;
            mismatches += part[i].m_height != (own ? whole : initial)[i].m_height;
        }
        EXPECT_EQ(0, mismatches);
    }
}

} // namespace test_si_scanner
