#include "verifier/engine/qvvFieldWorkpieceComparer.h"

#include "foundation/misc/qvException.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"
#include "verifier/workpiece/qvvVertexDataVisualizer.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test_field_comparer
{

using namespace Verifier;

namespace
{

const float kUnset = qvvWorkpieceComparer::kUnsetDeviation;
const float kNone = qvvWorkpieceComparer::kNoDeviation;

typedef std::function<float(int32_t column, int32_t row)> HeightOf;

// A height field of nx x ny nodes spaced h, its minimum corner at `origin`,
// heights measured from the origin z.
misc::qvAutoPointer<qvvFieldWorkpiece> MakeField(int32_t nx, int32_t ny, float h,
                                                 const qvvPoint3f& origin, const HeightOf& height)
{
    misc::qvAutoPointer<qvvFieldWorkpiece> field(new qvvFieldWorkpiece());
    qvvGeometry geometry;
    geometry.SetBox(origin, origin + qvvPoint3f(static_cast<float>(nx - 1) * h,
                                                static_cast<float>(ny - 1) * h, 20.0f));
    field->SetPrecision(h);
    field->SetGeometry(geometry);
    EXPECT_EQ(nx, field->GetXScaling().m_count);
    EXPECT_EQ(ny, field->GetYScaling().m_count);
    for (int32_t r = 0; r < ny; ++r)
        for (int32_t c = 0; c < nx; ++c)
            field->GetGrid().GetElement(c, r).m_height = height(c, r);
    return field;
}

// Stock and target over one grid, and a simulation list of two tools (ids 7
// and 9) with one move each.
struct Comparison
{
    Comparison(int32_t nx, int32_t ny, float h, const HeightOf& stockHeight,
               const HeightOf& targetHeight, const qvvPoint3f& origin = qvvPoint3f(0, 0, 0))
        : stock(MakeField(nx, ny, h, origin, stockHeight)),
          target(MakeField(nx, ny, h, origin, targetHeight))
    {
        const int32_t ids[2] = {7, 9};
        for (int32_t i = 0; i < 2; ++i)
        {
            misc::qvAutoPointer<qvvTool> tool = qvvtest::MakeTool();
            tool->SetToolId(ids[i]);
            list.AppendTool(tool);
            list.AppendMove(qvvtest::MakeMove(i));
        }
    }

    qvvFieldWorkpieceComparer& Comparer()
    {
        if (comparer.IsNull())
            comparer = misc::qvAutoPointer<qvvFieldWorkpieceComparer>(
                new qvvFieldWorkpieceComparer(misc::qvAutoPointer<qvvWorkpiece>(stock),
                                              misc::qvAutoPointer<qvvWorkpiece>(target), &list));
        return *comparer;
    }
    qvvSurfaceElement& Nail(int32_t c, int32_t r) { return stock->GetGrid().GetElement(c, r); }
    float Deviation(int32_t c, int32_t r) { return Nail(c, r).m_data.m_marker; }
    // Every nail cut by the move of this index.
    void SetMoveIndex(float index)
    {
        for (qvvSurfaceElement& nail : stock->GetGrid().GetElements())
            nail.m_data.m_value = index;
    }

    misc::qvAutoPointer<qvvFieldWorkpiece> stock;
    misc::qvAutoPointer<qvvFieldWorkpiece> target;
    qvvToolMoveSimulationList list;
    misc::qvAutoPointer<qvvFieldWorkpieceComparer> comparer;
};

bool IsBorder(int32_t c, int32_t r, int32_t nx, int32_t ny)
{
    return c == 0 || r == 0 || c == nx - 1 || r == ny - 1;
}

std::string ErrorText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const misc::qvException& error)
    {
        return error.GetErrorMessage();
    }
    return "(no error)";
}

bool HasLineWith(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Flat stock over a flat target: the vertical distance, signed by side; on
// the gouge side the grid border has no deviation.
TEST(FieldComparerDeviations, FlatStockAgainstFlatTarget)
{
    struct Case
    {
        const char* name;
        float stockHeight;
        float targetHeight;
        float moveIndex;
        const char* settings;
        float inside;
        float border;
    };
    const float never = qvvHeightFieldGrid::DefaultElement().m_height;
    const Case cases[] = {
        {"0.2 above", 2.2f, 2.0f, 0.0f, "", 0.2f, 0.2f},
        {"0.1 below", 1.9f, 2.0f, 0.0f, "", -0.1f, kNone},
        {"0.1 below, untouched", 1.9f, 2.0f, -1.0f, "", -0.1f, kNone},
        {"0.1 below, untouched as excess", 1.9f, 2.0f, -1.0f,
         "[DebugEngine]\nGEUntouchedAreasAllwaysExcess=1\n", 0.1f, 0.1f},
        {"0.1 below, cut, untouched as excess", 1.9f, 2.0f, 1.0f,
         "[DebugEngine]\nGEUntouchedAreasAllwaysExcess=1\n", -0.1f, kNone},
        {"no material", -1.0f, 2.0f, 0.0f, "", kNone, kNone},
        // Nothing to measure to (the search must still end).
        {"target without material", 2.2f, never, 0.0f, "", kNone, kNone},
    };
    const int32_t nx = 9;
    const int32_t ny = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.settings);
        Comparison comparison(
            nx, ny, 0.5f, [&](int32_t, int32_t) { return c.stockHeight; },
            [&](int32_t, int32_t) { return c.targetHeight; }, qvvPoint3f(-3, 4, 1));
        comparison.SetMoveIndex(c.moveIndex);
        comparison.Comparer().CalculateDeviations(nullptr);
        EXPECT_TRUE(comparison.Comparer().IsCalculated());
        EXPECT_EQ(0.5f, qvvVertexDataVisualizer::GetComparerStockPrecision());
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t col = 0; col < nx; ++col)
            {
                const float expected = IsBorder(col, r, nx, ny) ? c.border : c.inside;
                EXPECT_NEAR(expected, comparison.Deviation(col, r), 1e-5f)
                    << "nail " << col << ", " << r;
            }
    }
}

// A target plane of gradient g with a stock parallel to it, above or below:
// the perpendicular distance d / sqrt(1 + |g|^2), found along an axis or a
// diagonal of the grid.
TEST(FieldComparerDeviations, ParallelToSlopedTargetGivesPerpendicularDistance)
{
    struct Case
    {
        float gx;
        float gy;
        float offset;
    };
    const Case cases[] = {{0.5f, 0.0f, 0.6f}, {0.5f, 0.0f, -0.6f},  {0.0f, -0.4f, 0.7f},
                          {0.3f, 0.3f, 0.6f}, {-0.3f, 0.3f, -0.6f}, {0.6f, 0.0f, 1.5f}};
    const int32_t n = 33;
    const float h = 0.25f;
    const int32_t margin = 8;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "g " << c.gx << ", " << c.gy << " offset " << c.offset);
        const auto plane = [&](int32_t col, int32_t r)
        { return 5.0f + c.gx * static_cast<float>(col) * h + c.gy * static_cast<float>(r) * h; };
        Comparison comparison(
            n, n, h, [&](int32_t col, int32_t r) { return plane(col, r) + c.offset; }, plane);
        comparison.SetMoveIndex(0.0f);
        comparison.Comparer().CalculateDeviations(nullptr);
        const long double expected =
            c.offset / std::sqrt(1.0L + static_cast<long double>(c.gx) * c.gx +
                                 static_cast<long double>(c.gy) * c.gy);
        for (int32_t r = margin; r < n - margin; ++r)
            for (int32_t col = margin; col < n - margin; ++col)
                EXPECT_NEAR(static_cast<double>(expected), comparison.Deviation(col, r), 2e-5)
                    << "nail " << col << ", " << r;
    }
}

// A target wall, 0 left of column 5 and 5 from column 5 on, under a stock at
// height 1: the nails on both sides of the wall see the target cross their
// height within one cell and get no deviation; farther out the distance to
// the ramp between the columns counts.
TEST(FieldComparerDeviations, SteepTargetWall)
{
    const int32_t nx = 12;
    const int32_t ny = 7;
    const int32_t wall = 5;
    Comparison comparison(
        nx, ny, 1.0f, [](int32_t, int32_t) { return 1.0f; },
        [&](int32_t c, int32_t) { return c < wall ? 0.0f : 5.0f; });
    comparison.SetMoveIndex(0.0f);
    comparison.Comparer().CalculateDeviations(nullptr);

    // The target between the columns as the grid sees it: a ramp in x, the
    // same in every row; the distance in the x-z plane by dense sampling.
    const auto profile = [&](long double x) -> long double
    {
        if (x <= wall - 1)
            return 0.0L;
        if (x >= wall)
            return 5.0L;
        return 5.0L * (x - (wall - 1));
    };
    const auto distance = [&](int32_t c) -> double
    {
        long double best = 1e30L;
        for (int i = 0; i <= 400000; ++i)
        {
            const long double x = c - 4.0L + 8.0L * i / 400000.0L;
            const long double dx = x - c;
            const long double dz = profile(x) - 1.0L;
            best = std::min(best, std::sqrt(dx * dx + dz * dz));
        }
        return static_cast<double>(best);
    };

    for (int32_t r = 1; r < ny - 1; ++r)
    {
        SCOPED_TRACE(testing::Message() << "row " << r);
        EXPECT_EQ(kNone, comparison.Deviation(wall - 1, r));
        EXPECT_EQ(kNone, comparison.Deviation(wall, r));
        // Left of the wall the search stays in the first ring: vertical.
        EXPECT_NEAR(1.0, comparison.Deviation(wall - 2, r), 1e-5);
        // Right of it the gouge is bounded by the ramp; next to the border
        // row by the border, half a cell beyond the last row.
        const bool besideBorder = r == 1 || r == ny - 2;
        const double expected = besideBorder ? 1.5 : distance(wall + 1);
        EXPECT_NEAR(-expected, comparison.Deviation(wall + 1, r), 1e-4);
        EXPECT_LT(distance(wall + 1), 1.8);
        EXPECT_GT(distance(wall + 1), 1.7);
    }
}

// A flat wall below the steep-edge threshold is not an edge: a gentle step
// of 0.5 per cell gives the plain distances.
TEST(FieldComparerDeviations, StepBelowThresholdIsNoEdge)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nGESteepEdgeThresholdGouge=0.8\n");
    Comparison comparison(
        8, 5, 1.0f, [](int32_t, int32_t) { return 1.2f; },
        [](int32_t c, int32_t) { return c < 4 ? 1.0f : 1.5f; });
    comparison.SetMoveIndex(0.0f);
    comparison.Comparer().CalculateDeviations(nullptr);
    for (int32_t r = 1; r < 4; ++r)
    {
        EXPECT_NE(kNone, comparison.Deviation(3, r));
        EXPECT_NE(kNone, comparison.Deviation(4, r));
        EXPECT_NEAR(0.2f, comparison.Deviation(2, r), 1e-5f);
        EXPECT_NEAR(-0.3f, comparison.Deviation(5, r), 1e-5f);
    }
}

// Where the ring search ends: a direction stops after the ring whose stock
// meets the nail's target height; the radius shrinks with every closer
// segment, so a border beyond it does not count; a steep target step that
// the stock clears on both sides is no edge.
TEST(FieldComparerDeviations, SearchStopsAndLimits)
{
    const long double kProfile = 1e30L;
    struct Case
    {
        const char* name;
        HeightOf stock;
        HeightOf target;
        int32_t column;
        int32_t row;
        // kProfile: the distance to the target's profile along x.
        long double expected;
    };
    const auto stepUp = [](int32_t c, int32_t) { return c <= 4 ? 0.0f : 5.0f; };
    const auto stepDown = [](int32_t c, int32_t) { return c <= 4 ? 5.0f : 0.0f; };
    const auto plane = [](int32_t c, int32_t) { return 5.0f + 0.5f * static_cast<float>(c - 3); };
    const Case cases[] = {
        {"excess, stock down to the target height",
         [](int32_t c, int32_t) { return c == 4 ? 0.0f : 3.0f; }, stepUp, 3, 3, 3.0L},
        {"excess, stock just above it", [](int32_t c, int32_t) { return c == 4 ? 0.01f : 3.0f; },
         stepUp, 3, 3, kProfile},
        {"gouge, stock up to the target height",
         [](int32_t c, int32_t) { return c == 4 ? 5.0f : 2.0f; }, stepDown, 3, 3, -3.0L},
        {"gouge, stock just below it", [](int32_t c, int32_t) { return c == 4 ? 4.99f : 2.0f; },
         stepDown, 3, 3, -kProfile},
        {"border beyond the shrunk radius", [](int32_t, int32_t) { return 3.0f; }, plane, 3, 1,
         -2.0L / std::sqrt(1.25L)},
        {"border within the radius", [](int32_t, int32_t) { return 1.0f; }, plane, 3, 1, -1.5L},
        {"steep step under the stock, low side", [](int32_t, int32_t) { return 6.0f; }, stepUp, 4,
         3, std::sqrt(2.0L)},
        {"steep step under the stock, high side", [](int32_t, int32_t) { return 6.0f; }, stepUp, 5,
         3, 1.0L},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Comparison comparison(10, 7, 1.0f, c.stock, c.target);
        comparison.SetMoveIndex(0.0f);
        comparison.Comparer().CalculateDeviations(nullptr);
        long double expected = c.expected;
        if (std::fabs(expected) == kProfile)
        {
            // The target between the nodes of the row as the grid sees it.
            const long double z = c.stock(c.column, c.row);
            long double best = 1e30L;
            for (int i = 0; i <= 800000; ++i)
            {
                const long double x = 9.0L * i / 800000.0L;
                const int32_t left = std::min(8, static_cast<int32_t>(x));
                const long double u = x - left;
                const long double t =
                    (1 - u) * c.target(left, c.row) + u * c.target(left + 1, c.row);
                best =
                    std::min(best, std::sqrt((x - c.column) * (x - c.column) + (t - z) * (t - z)));
            }
            expected = expected < 0 ? -best : best;
        }
        EXPECT_NEAR(static_cast<double>(expected), comparison.Deviation(c.column, c.row), 1e-4);
    }
}

// A target part smaller than the stock: outside its footprint the target
// nodes keep the height a grid starts with (-2147483648). Beside the part the
// distance is the one to its side wall, inside it the wall bounds the gouge,
// next to its edge there is none; the search ends where the grid does. The
// walls reach two thousand million units down: a tall part needs them exact.
TEST(FieldComparerDeviations, TargetPartSmallerThanTheStock)
{
    const float never = qvvHeightFieldGrid::DefaultElement().m_height;
    ASSERT_EQ(-2147483648.0f, never);
    // The part's walls stand at its first and last column.
    const int32_t first = 10;
    const int32_t last = 19;
    struct Case
    {
        float stock;
        float top;
        // Rows whose gouges reach no grid border.
        int32_t firstRow;
        int32_t lastRow;
    };
    const Case cases[] = {{3.0f, 5.0f, 2, 6}, {100.0f, 200.0f, 4, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stock " << c.stock << ", part " << c.top);
        Comparison comparison(
            30, 9, 1.0f, [&](int32_t, int32_t) { return c.stock; },
            [&](int32_t col, int32_t) { return col >= first && col <= last ? c.top : never; });
        comparison.SetMoveIndex(0.0f);
        comparison.Comparer().CalculateDeviations(nullptr);
        for (int32_t r = c.firstRow; r <= c.lastRow; ++r)
            for (int32_t col = 0; col < 30; ++col)
            {
                float expected = kNone;
                if (col < first - 1)
                    expected = static_cast<float>(first - col);
                else if (col > last + 1)
                    expected = static_cast<float>(col - last);
                else if (col > first && col < last)
                    expected = -std::min(c.top - c.stock,
                                         static_cast<float>(std::min(col - first, last - col)));
                EXPECT_NEAR(expected, comparison.Deviation(col, r), 1e-4f)
                    << "nail " << col << ", " << r;
            }
    }
}

// The nails are computed once; after a cut only the nails the cut marked
// unset are computed again; after Invalidate all of them.
TEST(FieldComparerDeviations, ComputesOnlyUnsetNails)
{
    float targetHeight = 2.0f;
    Comparison comparison(
        6, 6, 1.0f, [](int32_t, int32_t) { return 2.5f; },
        [&](int32_t, int32_t) { return targetHeight; });
    comparison.SetMoveIndex(0.0f);
    qvvFieldWorkpieceComparer& comparer = comparison.Comparer();
    comparer.CalculateDeviations(nullptr);
    ASSERT_NEAR(0.5f, comparison.Deviation(2, 2), 1e-6f);

    for (qvvSurfaceElement& nail : comparison.target->GetGrid().GetElements())
        nail.m_height = 1.0f;
    comparer.CalculateDeviations(nullptr);
    EXPECT_NEAR(0.5f, comparison.Deviation(2, 2), 1e-6f) << "calculated: nothing is computed";

    // A cut lowers one nail and leaves its deviation unset.
    comparison.Nail(3, 3).m_height = 2.25f;
    comparison.Nail(3, 3).m_data.m_marker = kUnset;
    comparer.ClearCalculated();
    comparer.CalculateDeviations(nullptr);
    EXPECT_NEAR(1.25f, comparison.Deviation(3, 3), 1e-6f);
    EXPECT_NEAR(0.5f, comparison.Deviation(2, 2), 1e-6f);

    comparer.Invalidate();
    comparer.CalculateDeviations(nullptr);
    EXPECT_NEAR(1.5f, comparison.Deviation(2, 2), 1e-6f);
    EXPECT_NEAR(1.25f, comparison.Deviation(3, 3), 1e-6f);
}

// A cancelled calculation fails with the comparers' texts and stays not
// calculated; the next one completes the nails it left. Only the calling
// (master) thread talks to the handler: alone it computes exactly the nails
// before the cancel; in a team every nail is still reported and the cancel
// still comes, at the latest after the join.
TEST(FieldComparerDeviations, CancellationAndTheNextCalculation)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    const int32_t nx = 1000;
    const int32_t ny = 400;
    const uint64_t nails = static_cast<uint64_t>(nx) * ny;
    const uint64_t cancelAfter = 10;
    const HeightOf stockHeight = [](int32_t c, int32_t r)
    { return 3.0f + 0.1f * std::sin(0.3f * static_cast<float>(c) + 0.2f * static_cast<float>(r)); };
    const HeightOf targetHeight = [](int32_t c, int32_t)
    { return 3.0f + 0.05f * static_cast<float>(c % 7); };
    const std::string cancelText =
        "qvvFieldWorkPieceComparerDistTool::CalculateDeviations() - canceled.";

    Comparison reference(nx, ny, 0.5f, stockHeight, targetHeight);
    reference.SetMoveIndex(0.0f);
    reference.Comparer().CalculateDeviations(nullptr);

    const int allThreads = omp_get_max_threads();
    struct RestoreThreads
    {
        int count;
        ~RestoreThreads() { omp_set_num_threads(count); }
    } restore{allThreads};
    for (const int threads : {1, allThreads})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        omp_set_num_threads(threads);
        Comparison comparison(nx, ny, 0.5f, stockHeight, targetHeight);
        comparison.SetMoveIndex(0.0f);
        qvvtest::StoppingProgress cancelling(cancelAfter);
        qvvtest::DebugCapture capture;
        const std::string error =
            ErrorText([&] { comparison.Comparer().CalculateDeviations(&cancelling); });
        EXPECT_EQ(nails, cancelling.m_range);
        EXPECT_EQ(nails, cancelling.m_steps) << "every nail is reported";
        uint64_t unset = 0;
        for (const qvvSurfaceElement& nail : comparison.stock->GetGrid().GetElements())
            unset += nail.m_data.m_marker == kUnset ? 1 : 0;
        // A team stops once its master thread hears of the cancel, which
        // it does not while it has no row: only alone is the count exact.
        if (threads == 1)
        {
            EXPECT_EQ(nails - cancelAfter, unset) << "the cancelled calculation went on";
        }
        EXPECT_EQ(cancelText, error);
        EXPECT_TRUE(HasLineWith(capture.Lines(),
                                "qvvDistToolComparer::CalculateDeviationsOnSurface() - canceled."));
        EXPECT_FALSE(comparison.Comparer().IsCalculated());

        std::vector<qvVeskanVerifier::GougeReport> list;
        EXPECT_EQ(
            cancelText,
            ErrorText([&] { comparison.Comparer().GetGougeReport(-0.01f, list, &cancelling); }));

        qvvtest::StoppingProgress patient(UINT64_MAX);
        comparison.Comparer().CalculateDeviations(&patient);
        EXPECT_TRUE(comparison.Comparer().IsCalculated());
        EXPECT_EQ(nails, patient.m_steps);
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c)
                ASSERT_EQ(reference.Deviation(c, r), comparison.Deviation(c, r))
                    << "nail " << c << ", " << r;
    }
}

// A handler that counts the steps and the calls that came from a thread other
// than the one that made it, and asks to stop once `cancelAfter` steps came.
class ThreadCheckingProgress : public qvvtest::StoppingProgress
{
public:
    explicit ThreadCheckingProgress(uint64_t cancelAfter) : StoppingProgress(cancelAfter) {}
    uint32_t Advance(uint32_t steps) override
    {
        Check();
        return StoppingProgress::Advance(steps);
    }
    bool IsCanceled() override
    {
        Check();
        return StoppingProgress::IsCanceled();
    }

    std::atomic<int> m_foreignCalls{0};

private:
    void Check()
    {
        if (std::this_thread::get_id() != m_owner)
            ++m_foreignCalls;
    }
    std::thread::id m_owner = std::this_thread::get_id();
};

// Fewer rows than threads: the calling thread, the only one that talks to
// the handler, often gets no row at all. The cancel must reach the caller
// all the same, and every nail the other threads counted must reach the
// handler, on the caller's thread.
TEST(FieldComparerDeviations, TheCancelAndTheCountsReachTheCallerWhateverRowsItGets)
{
    const int32_t nx = 300;
    const int32_t ny = 2;
    const uint64_t nails = static_cast<uint64_t>(nx) * ny;
    const int runs = 200;
    const int threads = 8;
    const int allThreads = omp_get_max_threads();
    struct RestoreThreads
    {
        int count;
        ~RestoreThreads() { omp_set_num_threads(count); }
    } restore{allThreads};
    omp_set_num_threads(threads);

    for (const uint64_t cancelAfter : {uint64_t(0), uint64_t(UINT64_MAX)})
    {
        const bool cancelling = cancelAfter == 0;
        SCOPED_TRACE(cancelling ? "cancelled from the start" : "never cancelled");
        int wrong = 0;
        for (int run = 0; run < runs; ++run)
        {
            Comparison comparison(
                nx, ny, 0.5f, [](int32_t, int32_t) { return 3.0f; },
                [](int32_t, int32_t) { return 2.0f; });
            comparison.SetMoveIndex(0.0f);
            ThreadCheckingProgress progress(cancelAfter);
            const std::string error =
                ErrorText([&] { comparison.Comparer().CalculateDeviations(&progress); });
            const std::string expected =
                cancelling ? "qvvFieldWorkPieceComparerDistTool::CalculateDeviations() - canceled."
                           : "(no error)";
            const bool right = error == expected &&
                               comparison.Comparer().IsCalculated() == !cancelling &&
                               progress.m_steps == nails && progress.m_foreignCalls == 0;
            if (!right && wrong++ == 0)
                ADD_FAILURE() << "run " << run << ": \"" << error << "\", " << progress.m_steps
                              << " of " << nails << " nails reported, " << progress.m_foreignCalls
                              << " calls from other threads";
        }
        EXPECT_EQ(0, wrong) << "runs of " << runs;
    }
}

// Without a target every step fails; the comparer has no distance of its
// own for picking.
TEST(FieldComparerDeviations, MissingTargetAndNoPointDistance)
{
    qvvToolMoveSimulationList list;
    misc::qvAutoPointer<qvvWorkpiece> stock(
        MakeField(4, 4, 1.0f, qvvPoint3f(0, 0, 0), [](int32_t, int32_t) { return 1.0f; }));
    qvvFieldWorkpieceComparer comparer(stock, misc::qvAutoPointer<qvvWorkpiece>(), &list);
    std::vector<qvVeskanVerifier::GougeReport> gouges;
    EXPECT_EQ("Accessing QV_NULL pointer",
              ErrorText([&] { comparer.CalculateDeviations(nullptr); }));
    EXPECT_EQ("Accessing QV_NULL pointer",
              ErrorText([&] { comparer.GetGougeReport(0.0f, gouges, nullptr); }));
    EXPECT_EQ(kUnset, comparer.CalcDistance(qvvPoint3f(1, 1, 1), qvvPoint3f(0, 0, 1), 0.0f));
}

namespace
{

// Target flat at 2 over 20 x 12 nodes spaced 0.5 from (100, -50, 10); the
// stock flat at 2 with four pockets:
//   A columns 3..7,  rows 3..8, 0.4 deep, move 0 (tool 7);
//   B columns 8..12, rows 3..8, 0.3 deep and 0.5 at (10, 5), move 1 (tool 9);
//   C columns 15..17, rows 3..5, 0.8 deep, never cut (move index -1);
//   D columns 15..17, rows 8..9, 0.2 deep, move index 5 (no such move).
struct Pockets : Comparison
{
    Pockets()
        : Comparison(
              20, 12, 0.5f, [](int32_t c, int32_t r) { return Height(c, r); },
              [](int32_t, int32_t) { return 2.0f; }, qvvPoint3f(100, -50, 10))
    {
        for (int32_t r = 0; r < 12; ++r)
            for (int32_t c = 0; c < 20; ++c)
                Nail(c, r).m_data.m_value = MoveIndex(c, r);
    }
    static bool In(int32_t c, int32_t r, int32_t c0, int32_t c1, int32_t r0, int32_t r1)
    {
        return c >= c0 && c <= c1 && r >= r0 && r <= r1;
    }
    static float Height(int32_t c, int32_t r)
    {
        if (In(c, r, 3, 7, 3, 8))
            return 1.6f;
        if (c == 10 && r == 5)
            return 1.5f;
        if (In(c, r, 8, 12, 3, 8))
            return 1.7f;
        if (In(c, r, 15, 17, 3, 5))
            return 1.2f;
        if (In(c, r, 15, 17, 8, 9))
            return 1.8f;
        return 2.0f;
    }
    static float MoveIndex(int32_t c, int32_t r)
    {
        if (In(c, r, 3, 7, 3, 8))
            return 0.0f;
        if (In(c, r, 8, 12, 3, 8))
            return 1.0f;
        if (In(c, r, 15, 17, 8, 9))
            return 5.0f;
        return -1.0f;
    }
};

struct Expected
{
    float deviation;
    int32_t column;
    int32_t row;
    uint32_t moveId;
    int32_t toolId;
};

void ExpectRecords(const std::vector<qvVeskanVerifier::GougeReport>& list,
                   const std::vector<Expected>& expected)
{
    ASSERT_EQ(expected.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "record " << i);
        const Expected& e = expected[i];
        EXPECT_NEAR(e.deviation, list[i].deviation, 1e-5f);
        EXPECT_FLOAT_EQ(100.0f + 0.5f * static_cast<float>(e.column), list[i].position.x);
        EXPECT_FLOAT_EQ(-50.0f + 0.5f * static_cast<float>(e.row), list[i].position.y);
        EXPECT_FLOAT_EQ(10.0f + Pockets::Height(e.column, e.row), list[i].position.z);
        EXPECT_EQ(e.moveId, list[i].moveId);
        EXPECT_EQ(e.toolId, list[i].toolId);
        EXPECT_TRUE(list[i].description.empty());
    }
}

} // namespace

// One record per 4-connected region of gouging nails, with the data of its
// deepest nail (the first found on ties); regions of two tools stay apart
// while "ClusterOnlyEqualOperationsInGougeList" is on; never-cut nails are
// never gouges.
TEST(FieldComparerGouges, RegionsToolsAndLimits)
{
    struct Case
    {
        const char* name;
        const char* settings;
        float maxIgnoredGouge;
        std::vector<Expected> records;
    };
    const Expected a = {-0.4f, 3, 3, 0, 7};
    const Expected b = {-0.5f, 10, 5, 1, 9};
    const Expected d = {-0.2f, 15, 8, 5, -1};
    const Case cases[] = {
        {"tools apart (default)", "", -0.05f, {a, b, d}},
        {"tools apart",
         "[DebugEngine]\nClusterOnlyEqualOperationsInGougeList=1\n",
         -0.05f,
         {a, b, d}},
        {"tools together",
         "[DebugEngine]\nClusterOnlyEqualOperationsInGougeList=0\n",
         -0.05f,
         {b, d}},
        // The limit itself counts, within a thousandth of the precision.
        {"limit at A's depth", "", -0.4f, {a, b}},
        {"only the deepest nail", "", -0.45f, {b}},
        {"nothing deep enough", "", -0.6f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.settings);
        Pockets pockets;
        std::vector<qvVeskanVerifier::GougeReport> list(3);
        pockets.Comparer().GetGougeReport(c.maxIgnoredGouge, list, nullptr);
        ExpectRecords(list, c.records);
        // The never-cut pocket is deep, only its move index keeps it out.
        EXPECT_NEAR(-0.8f, pockets.Deviation(16, 4), 1e-5f);
    }
}

// The gouge test of a single nail: set, cut by a move (valid or not), not
// "no deviation", and at most the limit plus a thousandth of the precision.
TEST(FieldComparerGouges, IsGougeNailCases)
{
    Pockets pockets;
    qvvFieldWorkpiece& stock = *pockets.stock;
    struct Case
    {
        float deviation;
        float moveIndex;
        float maxIgnoredGouge;
        bool gouge;
    };
    const Case cases[] = {
        {-0.3f, 0.0f, -0.1f, true},     {-0.3f, -1.0f, -0.1f, false},  {-0.3f, 4.0f, -0.1f, true},
        {kUnset, 0.0f, 1e9f, false},    {kNone, 0.0f, 3e9f, false},    {-0.1f, 0.0f, -0.1f, true},
        {-0.1f, 0.0f, -0.1006f, false}, {-0.1f, 0.0f, -0.1004f, true}, {0.2f, 1.0f, 0.3f, true},
        {0.0f, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.deviation << " move " << c.moveIndex << " limit " << c.maxIgnoredGouge);
        stock.GetGrid().GetElement(1, 1).m_data.m_marker = c.deviation;
        stock.GetGrid().GetElement(1, 1).m_data.m_value = c.moveIndex;
        EXPECT_EQ(c.gouge, qvvFieldWorkpieceComparer::IsGougeNail(stock, 1, 1, c.maxIgnoredGouge));
    }
}

// The clustering on its own, as the other height-field comparer calls it: a
// region in the grid corner, nails touching at a corner only are regions of
// their own, and a tool change inside one region splits it only while tools
// stay apart.
TEST(FieldComparerGouges, ClusterGougesOnMarkedNails)
{
    // Rows from y = 0 on, two characters a nail: "a" or "b" a gouge cut by
    // move 0 (tool 7) or 1 (tool 9) with its depth in tenths, ".." none.
    const char* const rows[] = {
        "a5a4..b2", //
        "a4....b3", //
        "..a7....", //
        "....a2a2", //
        "..b9a1..", //
    };
    const int32_t nx = 4;
    const int32_t ny = 5;
    for (const bool apart : {true, false})
    {
        SCOPED_TRACE(apart ? "tools apart" : "tools together");
        qvvtest::ScopedDebugSettings settings(
            std::string("[DebugEngine]\nClusterOnlyEqualOperationsInGougeList=") +
            (apart ? "1" : "0") + "\n");
        Comparison comparison(
            nx, ny, 1.0f, [](int32_t, int32_t) { return 1.0f; },
            [](int32_t, int32_t) { return 1.0f; });
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c)
            {
                const char kind = rows[r][2 * c];
                qvvSurfaceElement& nail = comparison.Nail(c, r);
                nail.m_data.m_value = kind == 'a' ? 0.0f : kind == 'b' ? 1.0f : -1.0f;
                nail.m_data.m_marker =
                    kind == '.' ? 0.0f : -0.1f * static_cast<float>(rows[r][2 * c + 1] - '0');
            }
        std::vector<qvVeskanVerifier::GougeReport> list;
        qvvFieldWorkpieceComparer::ClusterGouges(*comparison.stock, comparison.Comparer(), -0.01f,
                                                 list);
        // (column, row, tool id) of each record's deepest nail, in scan order:
        // the corner region, the b column, the nail meeting others at corners
        // only, then the region whose b nail is split off while tools stay
        // apart.
        std::vector<std::vector<int32_t>> expected;
        if (apart)
            expected = {{0, 0, 7}, {3, 1, 9}, {1, 2, 7}, {2, 3, 7}, {1, 4, 9}};
        else
            expected = {{0, 0, 7}, {3, 1, 9}, {1, 2, 7}, {1, 4, 9}};
        ASSERT_EQ(expected.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "record " << i);
            EXPECT_FLOAT_EQ(static_cast<float>(expected[i][0]), list[i].position.x);
            EXPECT_FLOAT_EQ(static_cast<float>(expected[i][1]), list[i].position.y);
            EXPECT_EQ(expected[i][2], list[i].toolId);
            EXPECT_EQ(comparison.Deviation(expected[i][0], expected[i][1]), list[i].deviation);
        }
    }
}

} // namespace test_field_comparer
