// The comparison of a nail stock with a nail target, element by element:
// deviations on flat, stepped and missing targets, the gouge report merged
// by moves, one and three views.
#include "verifier/engine/qvvExtFieldWorkpieceComparer.h"

#include "foundation/misc/qvException.h"
#include "verifier/api/qvVeskanVerifierProgressHandler.h"
#include "verifier/engine/qvvEngine.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvEngineTestSupport.h"
#include "verifier/tests/qvvNailField.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvSimulationListFixtures.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_ext_field_comparer
{

namespace
{

using qvvtest::NailField;
using qvvtest::P3;
using Verifier::qvvExtFieldWorkpiece;
using Verifier::qvvExtFieldWorkpieceComparer;
using Verifier::qvvGeometry;
using Verifier::qvvListSurface;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvWorkpiece;
typedef NailField::Segments Segments;
typedef std::vector<qvVeskanVerifier::GougeReport> GougeList;

const float kUnset = qvvExtFieldWorkpieceComparer::kUnsetDeviation;
// Deviations are single-precision differences of heights of about 10.
const float kTolerance = 1e-5f;
const char* const kDebugOn = "[DebugEngine]\nShowDebugMessages=1\n";

// A stock and a target of nails one unit apart on the same grid, and the
// comparer between them.
class FieldPair
{
public:
    FieldPair(int nx, int ny)
        : m_stockField(new NailField(nx, ny)), m_targetField(new NailField(nx, ny)),
          m_stock(m_stockField), m_target(m_targetField), nx(nx), ny(ny)
    {
    }

    NailField& Stock() { return *m_stockField; }
    NailField& Target() { return *m_targetField; }
    const misc::qvAutoPointer<qvvWorkpiece>& StockPointer() const { return m_stock; }
    const misc::qvAutoPointer<qvvWorkpiece>& TargetPointer() const { return m_target; }

    qvvExtFieldWorkpieceComparer& Comparer()
    {
        if (!m_comparer)
            m_comparer.reset(new qvvExtFieldWorkpieceComparer(m_stock, m_target, nullptr));
        return *m_comparer;
    }

    // Every cell of the stock (or target) from a function of the cell.
    void FillStock(const std::function<Segments(int, int)>& segments,
                   const std::function<float(int, int)>& move = nullptr)
    {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                m_stockField->SetNail(i, j, segments(i, j), move ? move(i, j) : -1.0f);
    }
    void FillTarget(const std::function<Segments(int, int)>& segments)
    {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                m_targetField->SetNail(i, j, segments(i, j));
    }

    const qvvSurfaceElementList& StockNail(int i, int j)
    {
        return *m_stockField->GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNail(i, j);
    }
    float Deviation(int i, int j, size_t k) { return StockNail(i, j).at(k).m_data.m_marker; }
    float Top(int i, int j) { return StockNail(i, j).back().m_data.m_marker; }

private:
    NailField* m_stockField;
    NailField* m_targetField;
    misc::qvAutoPointer<qvvWorkpiece> m_stock;
    misc::qvAutoPointer<qvvWorkpiece> m_target;
    std::unique_ptr<qvvExtFieldWorkpieceComparer> m_comparer;

public:
    const int nx;
    const int ny;
};

Segments Flat(float top)
{
    return Segments{{0.0f, top}};
}

class CountingProgress : public qvVeskanVerifierProgressHandler
{
public:
    void SetStepKind(int32_t) override {}
    void SetRange(uint32_t range) override { ranges.push_back(range); }
    void SetPosition(uint32_t) override {}
    uint32_t Advance(uint32_t steps) override
    {
        advances.push_back(steps);
        return 1000;
    }
    bool IsCanceled() override { return false; }

    uint32_t Total() const
    {
        uint32_t total = 0;
        for (uint32_t steps : advances)
            total += steps;
        return total;
    }

    std::vector<uint32_t> ranges;
    std::vector<uint32_t> advances;
};

// ---- uniform fields: the vertical distance -----------------------------------

// Stock and target the same in every cell: the nearest target boundary is
// straight along the nail, so the centre's elements carry the signed
// vertical distance (outside the target positive); heights below the
// field's corner on both sides count as no deviation.
TEST(ExtFieldComparerDeviations, UniformFieldsGiveTheSignedVerticalDistance)
{
    struct Case
    {
        const char* name;
        Segments stock;
        Segments target;
        std::vector<float> expected; // per stock element at the centre
    };
    const Case cases[] = {
        {"on the target surface", {{0, 5}}, {{0, 5}}, {0.0f, 0.0f}},
        {"0.2 above", {{0, 5.2f}}, {{0, 5}}, {0.0f, 0.2f}},
        {"0.3 too deep", {{0, 4.7f}}, {{0, 5}}, {0.0f, -0.3f}},
        {"bottom cut away", {{1, 5}}, {{0, 5}}, {-1.0f, 0.0f}},
        {"bottom below the target", {{-0.5f, 5}}, {{0, 5}}, {0.5f, 0.0f}},
        {"two targets, the stock above the lower one", {{0, 2.5f}}, {{0, 2}, {3, 5}}, {0.0f, 0.5f}},
        {"below the corner on both sides", {{-2, -1}}, {{-3, -1.5f}}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FieldPair pair(5, 5);
        pair.FillStock([&](int, int) { return c.stock; });
        pair.FillTarget([&](int, int) { return c.target; });
        pair.Comparer().CalculateDeviations(nullptr);
        EXPECT_TRUE(pair.Comparer().IsCalculated());
        const qvvSurfaceElementList& centre = pair.StockNail(2, 2);
        ASSERT_EQ(c.expected.size(), centre.size());
        for (size_t k = 0; k < centre.size(); ++k)
            EXPECT_NEAR(c.expected[k], centre[k].m_data.m_marker, kTolerance) << k;
    }
}

// A flat stock over a flat target: the vertical distance inside, 0 on the
// grid border and next to cells without stock, whose first ring finds
// nothing to measure against.
TEST(ExtFieldComparerDeviations, BordersOfTheGridAndOfTheMaterialGiveZero)
{
    struct Case
    {
        const char* name;
        float stockTop;
        float targetTop;
    };
    const Case cases[] = {{"0.2 above", 5.2f, 5.0f}, {"0.1 below", 4.9f, 5.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FieldPair pair(9, 7);
        // Cell (6, 3) has no stock: its neighbours are a border of material.
        pair.FillStock([&](int i, int j)
                       { return i == 6 && j == 3 ? Segments() : Flat(c.stockTop); });
        pair.FillTarget([&](int, int) { return Flat(c.targetTop); });
        pair.Comparer().CalculateDeviations(nullptr);
        for (int j = 0; j < pair.ny; ++j)
            for (int i = 0; i < pair.nx; ++i)
            {
                if (i == 6 && j == 3)
                    continue;
                SCOPED_TRACE(testing::Message() << "cell " << i << ", " << j);
                const bool gridBorder = i == 0 || j == 0 || i == pair.nx - 1 || j == pair.ny - 1;
                const bool besideHole = std::abs(i - 6) <= 1 && std::abs(j - 3) <= 1;
                const float expected = gridBorder || besideHole ? 0.0f : c.stockTop - c.targetTop;
                EXPECT_NEAR(expected, pair.Top(i, j), kTolerance);
                EXPECT_NEAR(0.0f, pair.Deviation(i, j, 0), kTolerance);
            }
    }
}

// ---- steps of the target --------------------------------------------------------

// The element left of a step of the target: when no neighbour offers a
// boundary on the element's side, a step steeper than its threshold (in
// cells) makes the element touch the target; a gentler one bounds the
// distance by the cell spacing.
TEST(ExtFieldComparerDeviations, SteepTargetStepsBesideTheElementGiveZero)
{
    struct Case
    {
        const char* name;
        const char* ini;
        float stockLeft;
        float targetRight; // the target is 5 high left of the step
        float expected;
    };
    const Case cases[] = {
        // Excess: 1 above the target, the target rises behind the step.
        {"excess, step 5 up, threshold 3.2", "", 6.0f, 10.0f, 0.0f},
        {"excess, step 3 up, threshold 3.2", "", 6.0f, 8.0f, 1.0f},
        {"excess, step 5 up, threshold 6", "[DebugEngine]\nGESteepEdgeThresholdExcess=6\n", 6.0f,
         10.0f, 1.0f},
        // Gouge: 0.5 too deep, the target falls behind the step.
        {"gouge, step 2 down, threshold 0.8", "", 4.5f, 3.0f, 0.0f},
        {"gouge, step 2 down, threshold 2.5", "[DebugEngine]\nGESteepEdgeThresholdGouge=2.5\n",
         4.5f, 3.0f, -0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.ini);
        FieldPair pair(9, 5);
        // Columns 0 to 4 left of the step; right of it stock and target agree.
        pair.FillStock([&](int i, int) { return Flat(i < 5 ? c.stockLeft : c.targetRight); });
        pair.FillTarget([&](int i, int) { return Flat(i < 5 ? 5.0f : c.targetRight); });
        pair.Comparer().CalculateDeviations(nullptr);
        EXPECT_NEAR(c.expected, pair.Top(4, 2), kTolerance);
        // Two cells away from the step the vertical distance holds.
        EXPECT_NEAR(c.stockLeft - 5.0f, pair.Top(2, 2), kTolerance);
    }
}

// ---- a target nail without material -------------------------------------------

// An up-facing element over a target nail without material is measured
// against a boundary 10000 below it, unless the ring search within
// "GEMaxSearchArea" (in cells of 1 here) reaches target material: then the
// straight distance to that boundary, or only its vertical part in the
// first ring.
TEST(ExtFieldComparerDeviations, MissingTargetMaterialIsFarUnlessANeighbourIsNearer)
{
    struct Case
    {
        const char* name;
        const char* ini;
        int cells; // distance of the target material along +x
        float expected;
    };
    const float v = 1.0f; // the stock is 1 above the target material
    const Case cases[] = {
        {"next cell", "", 1, v},
        {"4 cells", "", 4, std::sqrt(16.0f + v * v)},
        {"9 cells, the last ring", "", 9, std::sqrt(81.0f + v * v)},
        {"10 cells, out of reach", "", 10, 10000.0f},
        {"10 cells, area 20", "[DebugEngine]\nGEMaxSearchArea=20\n", 10, std::sqrt(100.0f + v * v)},
        // Rings 1 and 6 only: the ring of 6 finds the material of 4.
        {"4 cells, rings of 5", "[DebugEngine]\nGEMaxSearchSteps=2\n", 4, std::sqrt(36.0f + v * v)},
        {"7 cells, rings of 5", "[DebugEngine]\nGEMaxSearchSteps=2\n", 7, 10000.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.ini);
        const int centre = 22;
        FieldPair pair(45, 45);
        pair.FillStock([](int, int) { return Flat(5.0f); });
        pair.FillTarget([&](int i, int)
                        { return i >= centre + c.cells ? Flat(5.0f - v) : Segments(); });
        pair.Comparer().CalculateDeviations(nullptr);
        EXPECT_NEAR(c.expected, pair.Top(centre, centre), 1e-3f);
    }
}

// ---- what is computed when -----------------------------------------------------

// Only unset elements are computed; a second call does nothing until the
// calculated flag is cleared, and Invalidate starts from a full reset.
TEST(ExtFieldComparerDeviations, OnlyUnsetElementsAreComputedUntilInvalidated)
{
    FieldPair pair(5, 5);
    pair.FillStock([](int, int) { return Flat(5.2f); });
    pair.FillTarget([](int, int) { return Flat(5.0f); });
    qvvExtFieldWorkpieceComparer& comparer = pair.Comparer();
    comparer.CalculateDeviations(nullptr);
    ASSERT_NEAR(0.2f, pair.Top(2, 2), kTolerance);

    const float kept = 123.0f;
    pair.Stock().Nail(2, 2).back().m_data.m_marker = kept;
    pair.Stock().Nail(1, 2).back().m_data.m_marker = kUnset;
    comparer.CalculateDeviations(nullptr);
    EXPECT_EQ(kept, pair.Top(2, 2)) << "calculated: nothing runs";
    EXPECT_EQ(kUnset, pair.Top(1, 2));

    comparer.ClearCalculated();
    comparer.CalculateDeviations(nullptr);
    EXPECT_EQ(kept, pair.Top(2, 2)) << "a set deviation is kept";
    EXPECT_NEAR(0.2f, pair.Top(1, 2), kTolerance) << "an unset one is computed";

    comparer.Invalidate();
    EXPECT_FALSE(comparer.IsCalculated());
    comparer.CalculateDeviations(nullptr);
    EXPECT_NEAR(0.2f, pair.Top(2, 2), kTolerance) << "after a full reset";
}

// "GEUntouchedAreasAllwaysExcess" puts elements no move touched on the
// excess side; touched ones keep their sign.
TEST(ExtFieldComparerDeviations, UntouchedElementsCanBeAlwaysExcess)
{
    struct Case
    {
        const char* ini;
        float move;
        float expected;
    };
    const Case cases[] = {
        {"", -1.0f, -0.3f},
        {"[DebugEngine]\nGEUntouchedAreasAllwaysExcess=1\n", -1.0f, 0.3f},
        {"[DebugEngine]\nGEUntouchedAreasAllwaysExcess=1\n", 2.0f, -0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ini << " move " << c.move);
        qvvtest::ScopedDebugSettings settings(c.ini);
        FieldPair pair(5, 5);
        pair.FillStock([](int, int) { return Flat(4.7f); }, [&](int, int) { return c.move; });
        pair.FillTarget([](int, int) { return Flat(5.0f); });
        pair.Comparer().CalculateDeviations(nullptr);
        EXPECT_NEAR(c.expected, pair.Top(2, 2), kTolerance);
    }
}

// The debug lines of the one-view calculation, a distance that cannot be
// given, and the failures without stock or target.
TEST(ExtFieldComparerDeviations, DebugLinesDistanceAndMissingWorkpieces)
{
    qvvtest::ScopedDebugSettings settings(kDebugOn);
    qvvtest::DebugCapture capture;
    FieldPair pair(4, 4);
    pair.FillStock([](int, int) { return Flat(5.0f); });
    pair.FillTarget([](int, int) { return Flat(5.0f); });
    pair.Comparer().CalculateDeviations(nullptr);
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines())
        if (line.find("CalculateDeviations") != std::string::npos)
            lines.push_back(line.substr(line.find(":\t ") + 3));
    EXPECT_EQ((std::vector<std::string>{"5-axis CalculateDeviations\n",
                                        " CalculateDeviations Surface Z - Done\n"}),
              lines);

    capture.Clear();
    EXPECT_EQ(kUnset, pair.Comparer().CalcDistance(P3(1, 1, 5), P3(0, 0, 1), 0.0f));
    const std::vector<std::string> distanceLines = capture.Lines();
    ASSERT_EQ(1u, distanceLines.size());
    EXPECT_NE(std::string::npos,
              distanceLines[0].find(
                  ":\t qvvExtFieldWorkpieceComparer is deprecated, can't use calc distance.\n"));

    const misc::qvAutoPointer<qvvWorkpiece> none;
    struct Case
    {
        const char* name;
        misc::qvAutoPointer<qvvWorkpiece> stock;
        misc::qvAutoPointer<qvvWorkpiece> target;
    };
    const Case cases[] = {{"no target", pair.StockPointer(), none},
                          {"no stock", none, pair.TargetPointer()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvExtFieldWorkpieceComparer comparer(c.stock, c.target, nullptr);
        EXPECT_EQ("Accessing QV_NULL pointer",
                  qvvtest::ErrorOf([&] { comparer.CalculateDeviations(nullptr); }));
        GougeList list;
        EXPECT_EQ("Accessing QV_NULL pointer",
                  qvvtest::ErrorOf([&] { comparer.GetGougeReport(0.0f, list, nullptr); }));
        EXPECT_FALSE(comparer.IsCalculated());
    }
}

// One adaptive report range per view: the number of its cells.
TEST(ExtFieldComparerDeviations, ProgressCoversTheCellsOfTheView)
{
    FieldPair pair(7, 3);
    pair.FillStock([](int, int) { return Flat(5.0f); });
    pair.FillTarget([](int, int) { return Flat(5.0f); });
    CountingProgress progress;
    pair.Comparer().CalculateDeviations(&progress);
    EXPECT_EQ(std::vector<uint32_t>{21u}, progress.ranges);
    EXPECT_GE(21u, progress.Total());
    EXPECT_LT(0u, progress.Total());
}

// ---- the gouge report --------------------------------------------------------------

// A stock 5 high over a flat target 5 high, with single-cell pockets of
// their own depth and move.
struct Pocket
{
    int i;
    int j;
    float depth;
    float move;
};

void FillWithPockets(FieldPair& pair, const std::vector<Pocket>& pockets)
{
    pair.FillTarget([](int, int) { return Flat(5.0f); });
    pair.FillStock([](int, int) { return Flat(5.0f); });
    for (const Pocket& p : pockets)
    {
        qvvSurfaceElementList& nail = pair.Stock().Nail(p.i, p.j);
        nail.back().m_height = 5.0f - p.depth;
        nail.back().m_data.m_value = p.move;
        nail.SetTopHeight(nail.back().m_height);
    }
}

// Candidates of one move, or of moves whose cut boundaries touch, become
// one record with the deepest candidate's data; the records keep the grid
// order of their first candidates and the tool id 1.
TEST(ExtFieldComparerGouges, CandidatesMergeByMoveAndTouchingMoves)
{
    struct Expected
    {
        float deviation;
        uint32_t moveId;
        float x;
        float y;
    };
    struct Case
    {
        const char* name;
        std::vector<Pocket> pockets;
        float maxIgnoredGouge;
        std::vector<Expected> records;
    };
    const Case cases[] = {
        {"one pocket", {{3, 3, 0.3f, 2.0f}}, 0.0f, {{-0.3f, 2, 3, 3}}},
        {"one pocket, not deep enough", {{3, 3, 0.3f, 2.0f}}, -0.5f, {}},
        {"an untouched pocket", {{3, 3, 0.3f, -1.0f}}, 0.0f, {}},
        {"two moves apart",
         {{2, 2, 0.3f, 4.0f}, {6, 5, 0.4f, 9.0f}},
         0.0f,
         {{-0.3f, 4, 2, 2}, {-0.4f, 9, 6, 5}}},
        {"one move in two places",
         {{2, 2, 0.3f, 4.0f}, {6, 5, 0.4f, 4.0f}},
         0.0f,
         {{-0.4f, 4, 6, 5}}},
        {"two moves side by side",
         {{2, 2, 0.3f, 4.0f}, {3, 2, 0.4f, 9.0f}},
         0.0f,
         {{-0.4f, 9, 3, 2}}},
        {"the deeper first keeps its data",
         {{2, 2, 0.4f, 4.0f}, {3, 2, 0.3f, 9.0f}},
         0.0f,
         {{-0.4f, 4, 2, 2}}},
        {"a fractional move index is floored", {{4, 1, 0.25f, 7.75f}}, -0.2f, {{-0.25f, 7, 4, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FieldPair pair(9, 8);
        FillWithPockets(pair, c.pockets);
        GougeList list(3); // emptied first
        pair.Comparer().GetGougeReport(c.maxIgnoredGouge, list, nullptr);
        ASSERT_EQ(c.records.size(), list.size());
        for (size_t r = 0; r < list.size(); ++r)
        {
            SCOPED_TRACE(r);
            EXPECT_NEAR(c.records[r].deviation, list[r].deviation, kTolerance);
            EXPECT_EQ(c.records[r].moveId, list[r].moveId);
            EXPECT_FLOAT_EQ(c.records[r].x, list[r].position.x);
            EXPECT_FLOAT_EQ(c.records[r].y, list[r].position.y);
            EXPECT_NEAR(5.0f + c.records[r].deviation, list[r].position.z, kTolerance);
            EXPECT_EQ(1, list[r].toolId);
            EXPECT_TRUE(list[r].description.empty());
        }
    }
}

// More separate gouges than records: the first 100 in grid order, each
// with its own depth. Gouges of one move all merge into the deepest. The
// handler steps at every k-th candidate (k = candidates / 100) and is
// topped up to 100 steps.
TEST(ExtFieldComparerGouges, AtMostOneHundredRecordsInCandidateOrder)
{
    struct Case
    {
        int pockets;
        bool oneMove;
        size_t records;
        size_t progressCalls;
        uint32_t progressTotal;
    };
    const Case cases[] = {
        {150, false, 100, 100, 100},
        {100, false, 100, 100, 100},
        {3, false, 3, 4, 100},
        // 250 candidates: a step at every second one, and no top-up.
        {250, true, 1, 125, 125},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pockets << (c.oneMove ? " of one move" : ""));
        // Pockets on every second cell off the border: none touches another.
        FieldPair pair(40, 40);
        std::vector<Pocket> pockets;
        for (int b = 0; b < 19 && static_cast<int>(pockets.size()) < c.pockets; ++b)
            for (int a = 0; a < 19 && static_cast<int>(pockets.size()) < c.pockets; ++a)
            {
                const int n = static_cast<int>(pockets.size());
                pockets.push_back(
                    {1 + 2 * a, 1 + 2 * b, 0.1f + 0.001f * n, c.oneMove ? 5.0f : 1000.0f - n});
            }
        FillWithPockets(pair, pockets);
        pair.Comparer().CalculateDeviations(nullptr);
        CountingProgress progress;
        GougeList list;
        pair.Comparer().GetGougeReport(0.0f, list, &progress);
        ASSERT_EQ(c.records, list.size());
        for (size_t r = 0; r < list.size(); ++r)
        {
            SCOPED_TRACE(r);
            // The deepest pocket is the last one.
            const Pocket& p = c.oneMove ? pockets.back() : pockets[r];
            EXPECT_EQ(static_cast<uint32_t>(p.move), list[r].moveId);
            EXPECT_NEAR(-p.depth, list[r].deviation, kTolerance);
            EXPECT_FLOAT_EQ(static_cast<float>(p.i), list[r].position.x);
            EXPECT_FLOAT_EQ(static_cast<float>(p.j), list[r].position.y);
        }
        EXPECT_EQ(c.progressTotal, progress.Total());
        EXPECT_EQ(c.progressCalls, progress.advances.size());
    }
}

// The report's debug lines frame the calculation it runs first.
TEST(ExtFieldComparerGouges, DebugLinesOfTheReport)
{
    qvvtest::ScopedDebugSettings settings(kDebugOn);
    qvvtest::DebugCapture capture;
    FieldPair pair(6, 6);
    FillWithPockets(pair, {{2, 2, 0.3f, 1.0f}});
    GougeList list;
    pair.Comparer().GetGougeReport(-0.25f, list, nullptr);
    EXPECT_EQ(1u, list.size());
    std::vector<std::string> lines;
    for (const std::string& line : capture.Lines())
        if (line.find("GetGougeReport") != std::string::npos ||
            line.find("gouge report") != std::string::npos ||
            line.find("CalculateDeviations") != std::string::npos)
            lines.push_back(line.substr(line.find(":\t ") + 3));
    EXPECT_EQ((std::vector<std::string>{
                  "void qvvExtFieldWorkpiece::GetGougeReport(float maxIgnoredGouge=-0.25,std::"
                  "vector<qvVeskanVerifier::GougeReport>& list))\n",
                  "5-axis CalculateDeviations\n", " CalculateDeviations Surface Z - Done\n",
                  "Get gouge report done .. \n"}),
              lines);
}

// ---- three views ---------------------------------------------------------------------

// A three-view stock box and a target box 0.2 lower, rasterised like the
// engine's target (same grid, mesh target).
class ExtFieldComparerThreeViews : public ::testing::Test
{
protected:
    void Build(const P3& targetHigh)
    {
        m_stockField = new qvvExtFieldWorkpiece();
        m_stock = misc::qvAutoPointer<qvvWorkpiece>(m_stockField);
        m_stockField->SetThreeViews(true);
        m_stockField->SetPrecision(kPrecision);
        qvvGeometry box;
        box.SetBox(P3(0, 0, 0), P3(10, 10, 10));
        m_stockField->SetGeometry(box);

        m_targetField = new qvvExtFieldWorkpiece();
        m_target = misc::qvAutoPointer<qvvWorkpiece>(m_targetField);
        m_targetField->SetThreeViews(true);
        m_targetField->SetPrecision(kPrecision);
        m_targetField->SetTarget(true);
        qvvGeometry mesh;
        mesh.SetMesh(qvvtest::MakeBoxMesh(P3(0, 0, 0), targetHigh));
        mesh.SetBoundingBox(box.GetBoundingBox());
        m_targetField->SetGeometry(mesh);
        m_comparer.reset(new qvvExtFieldWorkpieceComparer(m_stock, m_target, nullptr));
    }

    template <class TVisit> void ForEachElement(qvvExtFieldWorkpiece::ViewIndex view, TVisit visit)
    {
        const qvvListSurface& surface = m_stockField->GetView(view);
        for (int j = 0; j < surface.GetYScaling().m_count; ++j)
            for (int i = 0; i < surface.GetXScaling().m_count; ++i)
            {
                const qvvSurfaceElementList* nail = surface.GetNail(i, j);
                for (size_t k = 0; nail != nullptr && k < nail->size(); ++k)
                    visit(i, j, k, *nail);
            }
    }

    static constexpr float kPrecision = 0.5f;
    // With three views the target is rasterised for this comparer only.
    qvvtest::ScopedDebugSettings m_settings{
        "[DebugEngine]\nUseGECalculationMode=0\nShowDebugMessages=1\n"};
    qvvtest::DebugCapture m_capture;
    qvvExtFieldWorkpiece* m_stockField = nullptr;
    qvvExtFieldWorkpiece* m_targetField = nullptr;
    misc::qvAutoPointer<qvvWorkpiece> m_stock;
    misc::qvAutoPointer<qvvWorkpiece> m_target;
    std::unique_ptr<qvvExtFieldWorkpieceComparer> m_comparer;
};

// Every element of the three views gets a deviation within 0.2 of the
// target (the stock is the target grown 0.2 upwards); the tops well inside
// the Z view are exactly 0.2 above; the views run Z, X, Y.
TEST_F(ExtFieldComparerThreeViews, EveryViewIsComparedAndStaysWithinTheOffset)
{
    Build(P3(10, 10, 9.8f));
    m_capture.Clear();
    m_comparer->CalculateDeviations(nullptr);

    const qvvListSurface& z = m_stockField->GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const qvvListSurface& targetZ = m_targetField->GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    int interiorTops = 0;
    for (qvvExtFieldWorkpiece::ViewIndex view :
         {qvvExtFieldWorkpiece::VIEW_XYZ, qvvExtFieldWorkpiece::VIEW_YZX,
          qvvExtFieldWorkpiece::VIEW_ZXY})
    {
        SCOPED_TRACE(view);
        int elements = 0;
        ForEachElement(view,
                       [&](int, int, size_t k, const qvvSurfaceElementList& nail)
                       {
                           ++elements;
                           const float deviation = nail[k].m_data.m_marker;
                           ASSERT_NE(kUnset, deviation);
                           EXPECT_LE(std::fabs(deviation), 0.2f + 1e-4f);
                       });
        EXPECT_LT(0, elements);
    }
    // Two cells inside the material every neighbour is stock over target.
    for (int j = 0; j < z.GetYScaling().m_count; ++j)
        for (int i = 0; i < z.GetXScaling().m_count; ++i)
        {
            bool inside = true;
            for (int dj = -2; dj <= 2; ++dj)
                for (int di = -2; di <= 2; ++di)
                {
                    const qvvSurfaceElementList* nail = z.GetNail(i + di, j + dj);
                    inside = inside && nail != nullptr && nail->size() == 2;
                }
            if (!inside)
                continue;
            ++interiorTops;
            const float expected =
                z.GetNail(i, j)->back().m_height - targetZ.GetNail(i, j)->back().m_height;
            ASSERT_NEAR(0.2f, expected, 1e-4f) << "the target's top lies 0.2 lower";
            EXPECT_NEAR(expected, z.GetNail(i, j)->back().m_data.m_marker, kTolerance);
        }
    EXPECT_LT(100, interiorTops);

    std::vector<std::string> lines;
    for (const std::string& line : m_capture.Lines())
        if (line.find("CalculateDeviations") != std::string::npos)
            lines.push_back(line.substr(line.find(":\t ") + 3));
    EXPECT_EQ((std::vector<std::string>{"3+2-axis (prismatic) CalculateDeviations\n",
                                        " CalculateDeviations Surface Z - Done\n",
                                        " CalculateDeviations Surface X - Done\n",
                                        " CalculateDeviations Surface Y - Done\n"}),
              lines);
}

// A pocket cut 0.3 into the Z view of a stock equal to its target: one
// record of -0.3 with the pocket's move; the other views stay on the
// target.
TEST_F(ExtFieldComparerThreeViews, APocketInTheZViewIsOneGouge)
{
    Build(P3(10, 10, 10));
    qvvListSurface& z = m_stockField->GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    const int ci = static_cast<int>(z.GetCountX()) / 2;
    const int cj = static_cast<int>(z.GetCountY()) / 2;
    for (int j = cj - 2; j <= cj + 2; ++j)
        for (int i = ci - 2; i <= ci + 2; ++i)
        {
            qvvSurfaceElementList& nail = *z.GetNailForWrite(i, j);
            ASSERT_EQ(2u, nail.size());
            nail.back().m_height -= 0.3f;
            nail.back().m_data.m_value = 6.0f;
            nail.SetTopHeight(nail.back().m_height);
        }
    GougeList list;
    m_comparer->GetGougeReport(0.0f, list, nullptr);
    ASSERT_EQ(1u, list.size());
    EXPECT_NEAR(-0.3f, list[0].deviation, kTolerance);
    EXPECT_EQ(6u, list[0].moveId);
    EXPECT_EQ(1, list[0].toolId);
    EXPECT_NEAR(9.7f, list[0].position.z, 1e-4f);
    for (qvvExtFieldWorkpiece::ViewIndex view :
         {qvvExtFieldWorkpiece::VIEW_YZX, qvvExtFieldWorkpiece::VIEW_ZXY})
        ForEachElement(view, [&](int, int, size_t k, const qvvSurfaceElementList& nail)
                       { EXPECT_NEAR(0.0f, nail[k].m_data.m_marker, kTolerance); });
}

// ---- through the engine ------------------------------------------------------------

class ComparingEngine : public Verifier::qvvEngine
{
public:
    ComparingEngine() { SuspendThreads(); }
    const Verifier::qvvWorkpieceComparer* Comparer() const { return m_comparer.GetPointer(); }
};

// A 40 x 20 x 20 stock over a target 15 high; a slot cut down to the target
// leaves no gouge, one move 0.5 deeper leaves one, with its move and tool.
// With "UseGECalculationMode" 0 the three views are compared like one.
TEST(ExtFieldComparerEngine, OneDeepMoveIsOneGougeOnOneAndThreeViews)
{
    const float precision = 0.25f;
    for (int model : {2, 3})
    {
        SCOPED_TRACE(model == 2 ? "one view" : "three views");
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nUseGECalculationMode=0\n");
        ComparingEngine engine;
        engine.ForceDataModel(static_cast<qvVeskanVerifier::WorkpieceRepresentation>(model));
        engine.SetPrecision(precision);
        engine.SetStockCube(0, 0, 0, 40, 20, 20);
        ASSERT_EQ(
            0, engine.SetTarget(qvvtest::MakeBoxMesh(P3(0, 0, 0), P3(40, 20, 15)), false, false));
        engine.SetTool(qvvtest::EndMill(6.0), 7);
        engine.SetMoveID(0.0f);
        engine.Cut(qvvtest::FrameAt(-10, 10, 15), qvvtest::FrameAt(50, 10, 15));
        engine.OnSimulationEnded();
        GougeList list(1);
        ASSERT_EQ(0, engine.GetGougeList(-0.1f, list));
        EXPECT_TRUE(list.empty());
        ASSERT_NE(nullptr, engine.Comparer());
        EXPECT_EQ(typeid(qvvExtFieldWorkpieceComparer), typeid(*engine.Comparer()));
        // The uncut top lies 5 above the target.
        float minimum = 0.0f;
        float maximum = 0.0f;
        engine.GetActiveWorkpiece()->GetDeviationExtent(minimum, maximum);
        EXPECT_NEAR(5.0f, maximum, 1e-3f);

        engine.SetMoveID(1.0f);
        engine.Cut(qvvtest::FrameAt(12, 10, 14.5f), qvvtest::FrameAt(28, 10, 14.5f));
        engine.OnSimulationEnded();
        ASSERT_EQ(0, engine.GetGougeList(-0.1f, list));
        ASSERT_EQ(1u, list.size());
        EXPECT_NEAR(-0.5f, list[0].deviation, precision / 2);
        EXPECT_EQ(1u, list[0].moveId);
        EXPECT_EQ(7, list[0].toolId);
        EXPECT_NEAR(14.5f, list[0].position.z, precision);
        engine.GetActiveWorkpiece()->GetDeviationExtent(minimum, maximum);
        EXPECT_NEAR(-0.5f, minimum, precision / 2);

        // Asked while the simulation runs: the cut still buffered counts
        // (its slot keeps 2 away from the first).
        engine.SetMoveID(2.0f);
        engine.Cut(qvvtest::FrameAt(36, 10, 14.6f), qvvtest::FrameAt(39, 10, 14.6f));
        ASSERT_EQ(0, engine.GetGougeList(-0.05f, list));
        ASSERT_EQ(2u, list.size());
        EXPECT_EQ(2u, list[1].moveId);
        EXPECT_NEAR(-0.4f, list[1].deviation, precision / 2);
    }
}

} // namespace

} // namespace test_ext_field_comparer
