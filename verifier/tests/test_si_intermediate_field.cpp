/*
 * Checks the field that collects one cut interval per cell and later subtracts it from the nails
 * of a list surface, together with the pool that lends such fields out and the table that picks a
 * result list by tool part. A typical test builds a SurfaceFixture, takes a field from it or from
 * a pool, offers heights through the low and high setters, and then calls ApplyToListSurface. That
 * call moves the collected intervals into the nails, the result records, the statistics and the
 * dirty marks of the nail groups, which the tests read back. Expected material comes from a small
 * subtraction written out here, so it does not depend on the code under test. Fields and pools
 * work on the fixture's surface and groups, so the fixture has to outlive them.
 */
#include "foundation/misc/qvException.h"
#include "verifier/intersection/qvvIntermediateDexelField.h"
#include "verifier/intersection/qvvIntermediateFieldPool.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/workpiece/qvvCuttingResultCallbacks.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_si_intermediate_field
{

using namespace Verifier;
using SI::qvvIntermediateDexelField;

namespace
{

// Kept in the order of the nail's elements, bottom to top; Subtract relies on that order and on
// the segments not overlapping.
typedef std::vector<std::pair<float, float>> Segments;

// Material of a nail as (entry, exit) pairs.
Segments SegmentsOf(const qvvSurfaceElementList& nail)
{
    Segments s;
    // Written as i + 1 < size because size - 1 would wrap around for an empty nail. An element
    // without a partner at the end yields no pair.
    for (size_t i = 0; i + 1 < nail.size(); i += 2)
        s.emplace_back(nail[i].m_height, nail[i + 1].m_height);
    return s;
}

// Removes [a, b] from sorted, disjoint segments by hand.
Segments Subtract(const Segments& material, float a, float b)
{
    // A reversed interval removes nothing. Without this exit, [0, 10] minus (8, 7) would pass the
    // overlap test below and come out as two overlapping pieces, [0, 8] and [7, 10].
    if (a > b)
        return material;
    Segments out;
    for (const auto& s : material)
    {
        // Segments that merely touch the interval count as disjoint and are copied whole, so no
        // piece of zero length is created.
        if (s.second <= a || s.first >= b)
        {
            out.push_back(s);
            continue;
        }
        // Both ends are tested independently, so a segment leaves two, one or no pieces: [0, 10]
        // minus [3, 4] gives [0, 3] and [4, 10], minus [-2, 2.5] gives [2.5, 10], and minus [-1,
        // 11] gives nothing.
        if (s.first < a)
            out.emplace_back(s.first, a);
        if (s.second > b)
            out.emplace_back(b, s.second);
    }
    return out;
}

void ExpectSegments(const Segments& expected, const Segments& actual)
{
    // The fatal check leaves this helper before the loop could index past the shorter vector. It
    // does not end the calling test, which carries on with its next statement.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(expected[i].first, actual[i].first) << "segment " << i;
        EXPECT_FLOAT_EQ(expected[i].second, actual[i].second) << "segment " << i;
    }
}

// Matches a part of a line, so callers need not know what else the debug output puts around the
// text.
bool HasLineWith(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// A view of nx x ny cells one unit apart, every nail [0, 10], with the group
// field of one thread of an interleaving.
struct SurfaceFixture
{
    // Declared before m_groups, which is built from it, so the groups are destroyed first.
    qvvListSurface m_surface{2};
    FieldInterleaving m_interleaving;
    std::unique_ptr<qvvNailGroupField> m_groups;

    // gx and gy are the cells per group, counted in the thread's own rows and not in global ones.
    SurfaceFixture(int32_t nx, int32_t ny, const FieldInterleaving& interleaving, int32_t gx,
                   int32_t gy)
        : m_interleaving(interleaving)
    {
        // nx cells one unit apart span nx - 1 units, so a 5 x 4 view gets an extent of 4 x 3.
        const float extent[3] = {float(nx - 1), float(ny - 1), 10.0f};
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        m_surface.Initialize(extent, origin, 1.0f, 1.0f);
        m_surface.FillWithDefaultNail(0.0f, 10.0f);
        // Created in the body and not in the initializer list, because the layout is computed from
        // the surface, which has its size and nails only after the calls above.
        m_groups.reset(new qvvNailGroupField(ComputeGroupLayout(m_surface, gx, gy, interleaving),
                                             m_surface, 0.0f));
    }

    // The field sees all columns but just the rows of its thread: X uses the surface's scaling as
    // it is, while Y is wrapped with the interleaving. The caller owns the field, which holds a
    // raw pointer to the groups, so it must not be used after the fixture is gone.
    std::unique_ptr<qvvIntermediateDexelField> MakeField()
    {
        return std::unique_ptr<qvvIntermediateDexelField>(new qvvIntermediateDexelField(
            m_surface, m_groups.get(), m_surface.GetXScaling(),
            qvvInterleavedFieldScaling(m_surface.GetYScaling(), m_interleaving)));
    }

    // Takes the global row, not the local one that the field's setters use. The pointer is
    // dereferenced unchecked, so the cell must lie inside the view.
    const qvvSurfaceElementList& Nail(int32_t column, int32_t globalRow) const
    {
        return *m_surface.GetNail(column, globalRow);
    }

    // Refreshes every group, so that only later marks show.
    void CleanGroups()
    {
        const qvvNailGroupLayout& l = m_groups->GetLayout();
        // The band from 20 to 21 lies above the default nails, which end at 10. The answer is
        // ignored; the call is made for the refresh it causes.
        for (int32_t r = 0; r < l.m_y.m_groupCount; ++r)
            for (int32_t c = 0; c < l.m_x.m_groupCount; ++c)
                m_groups->GroupMayTouchAt(c, r, 20.0f, 21.0f);
    }

    // Returns flat indices, group column + group row * groups per row. With 5 columns and groups
    // of 2 x 2 there are 3 groups per row, so cell (3, 2) falls into group 1 + 1 * 3 = 4.
    std::set<size_t> DirtyGroups() const
    {
        std::set<size_t> dirty;
        const std::vector<qvvIntervalNailGroup>& g = m_groups->GetIntervalGroups();
        for (size_t i = 0; i < g.size(); ++i)
            if (g[i].m_dirty != 0)
                dirty.insert(i);
        return dirty;
    }
};

// Offers [low, high] to a cell through both setters, with upward and
// downward normals as the scanner writes them.
void OfferInterval(qvvIntermediateDexelField& field, int32_t column, int32_t row, float low,
                   float high)
{
    // The setter returns the place for the normal when it takes the height and null when it
    // refuses it, so the write has to depend on the result. The low end of a cut is the top of the
    // material left below it, hence the upward normal.
    if (float* n = field.GetLowNailSetter().SetNail(column, row, low))
    {
        n[0] = 0.0f;
        n[1] = 0.0f;
        n[2] = 1.0f;
    }
    // Decided separately from the low side: one end of an interval may be taken while the other is
    // refused.
    if (float* n = field.GetHighNailSetter().SetNail(column, row, high))
    {
        n[0] = 0.0f;
        n[1] = 0.0f;
        n[2] = -1.0f;
    }
}

} // namespace

// Both traits are checked at compile time, so a wrong one stops the build before any test runs.
static_assert(qvvNailSetterMirrorsZ<qvvIntermediateDexelField::HighNailSetter>::value,
              "the high setter is written through the mirrored scanner");
static_assert(!qvvNailSetterMirrorsZ<qvvIntermediateDexelField::LowNailSetter>::value,
              "the low setter sees true heights");

// Each case sends a series of offers to one cell of a new field through one setter. For the low
// offers 5, 3, 4 the first is taken because the cell is empty, 3 because it is lower, and 4 is
// refused, which gives 2 taken, 1 refused and 3 kept.
TEST(SiIntermediateField, SettersKeepTheExtremeAndCount)
{
    SurfaceFixture f(4, 3, FieldInterleaving(), 2, 2);
    const struct
    {
        bool high;
        std::vector<float> offers;
        float kept;
        int64_t taken, refused;
    } cases[] = {
        {false, {5.0f, 3.0f, 4.0f}, 3.0f, 2, 1}, {true, {5.0f, 3.0f, 7.0f}, 7.0f, 2, 1},
        {false, {2.0f, 2.0f}, 2.0f, 1, 1}, // an equal height is refused
        {true, {2.0f, 2.0f}, 2.0f, 1, 1},        {false, {-1.0f, 0.5f, -3.0f, 8.0f}, -3.0f, 2, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.high ? "high" : "low") << ", kept " << c.kept);
        std::unique_ptr<qvvIntermediateDexelField> field = f.MakeField();
        // An oracle independent of the setter: a running extreme.
        float extreme = c.offers[0];
        for (size_t i = 0; i < c.offers.size(); ++i)
        {
            const float z = c.offers[i];
            // The strict comparison mirrors the rule that an equal height is refused; the first
            // offer counts as better since there is nothing to compare it with.
            const bool better = i == 0 || (c.high ? z > extreme : z < extreme);
            if (better)
                extreme = z;
            qvvCutMarker marker;
            marker.m_value = float(i);
            marker.m_flag1 = uint8_t(i + 1);
            field->SetCutMarker(marker);
            float* slot = c.high ? field->GetHighNailSetter().SetNail(1, 2, z)
                                 : field->GetLowNailSetter().SetNail(1, 2, z);
            EXPECT_EQ(better, slot != nullptr) << "offer " << i;
        }
        const qvvIntermediateDexelField::Cell& cell = field->GetCell(1, 2);
        // Checks the table against the running extreme first, so that a mistyped case is not
        // blamed on the setter.
        EXPECT_EQ(c.kept, extreme);
        EXPECT_EQ(c.kept, c.high ? cell.m_highHeight : cell.m_lowHeight);
        // The two halves of a cell have flags of their own. Using one setter must not make the
        // cell look like a complete interval.
        EXPECT_EQ(c.high ? 0 : 1, cell.m_hasLow);
        EXPECT_EQ(c.high ? 1 : 0, cell.m_hasHigh);
        const SI::qvvNailStatistics& s = field->GetStatistics();
        EXPECT_EQ(c.taken, c.high ? s.m_highTaken : s.m_lowTaken);
        EXPECT_EQ(c.refused, c.high ? s.m_highRefused : s.m_lowRefused);
        // The counters of the unused setter have to stay at zero.
        EXPECT_EQ(0, c.high ? s.m_lowTaken + s.m_lowRefused : s.m_highTaken + s.m_highRefused);
        // The cell is listed once, however often it was written.
        ASSERT_EQ(1u, field->GetTouchedCells().size());
        EXPECT_EQ(std::make_pair(1, 2), field->GetTouchedCells()[0]);
    }
}

// A cell stores the marker that was current when each of its heights was taken, separately for low
// and high.
TEST(SiIntermediateField, NewCellsAndTheMarkerOfTheTakenHeight)
{
    SurfaceFixture f(3, 2, FieldInterleaving(), 2, 2);
    std::unique_ptr<qvvIntermediateDexelField> field = f.MakeField();
    EXPECT_EQ(3, field->GetColumnCount());
    EXPECT_EQ(2, field->GetRowCount());
    // Both marker values of an untouched cell start at -1, and no nail is cached yet.
    const qvvIntermediateDexelField::Cell& fresh = field->GetCell(2, 1);
    EXPECT_EQ(-1.0f, fresh.m_lowValue);
    EXPECT_EQ(-1.0f, fresh.m_highValue);
    EXPECT_EQ(0, fresh.m_hasLow + fresh.m_hasHigh);
    EXPECT_EQ(nullptr, fresh.m_nail);

    qvvCutMarker first;
    first.m_value = 7.0f;
    first.m_flag1 = 1;
    first.m_flag2 = 0;
    field->SetCutMarker(first);
    field->GetLowNailSetter().SetNail(2, 1, 4.0f);
    field->GetHighNailSetter().SetNail(2, 1, 6.0f);
    qvvCutMarker second;
    second.m_value = 9.0f;
    // From here on a taken height brings the second marker. Low 5 is above the kept 4 and is
    // refused, so the low side keeps 7; high 6.5 beats 6, so the high side changes to 9.
    field->SetCutMarker(second);
    // Refused: the marker of the kept height stays.
    field->GetLowNailSetter().SetNail(2, 1, 5.0f);
    field->GetHighNailSetter().SetNail(2, 1, 6.5f);
    const qvvIntermediateDexelField::Cell& cell = field->GetCell(2, 1);
    EXPECT_EQ(7.0f, cell.m_lowValue);
    EXPECT_EQ(1, cell.m_lowFlags[0]);
    EXPECT_EQ(9.0f, cell.m_highValue);
    // The flags go with the value: the first marker had set this one to 1, and the second replaces
    // it too.
    EXPECT_EQ(0, cell.m_highFlags[0]);

    // Outside the grid nothing is written or counted.
    EXPECT_EQ(nullptr, field->GetLowNailSetter().SetNail(3, 0, 1.0f));
    // Row -1 and column -1 cover the lower bounds; column 3 above is the first one past a grid of
    // 3 columns.
    EXPECT_EQ(nullptr, field->GetHighNailSetter().SetNail(0, -1, 1.0f));
    EXPECT_EQ(nullptr, field->GetLowNailSetter().SetNail(-1, 0, 1.0f));
    EXPECT_EQ(1u, field->GetTouchedCells().size());
    // The two are 4, taken, and 5, refused; the low offers outside the grid left no trace in
    // either counter.
    EXPECT_EQ(2, field->GetStatistics().m_lowTaken + field->GetStatistics().m_lowRefused);
}

// Covers how an interval can lie relative to the material, all in one application. The cells
// differ, so each nail shows the effect of its own interval.
TEST(SiIntermediateField, ApplySubtractsEachTouchedIntervalOnce)
{
    SurfaceFixture f(5, 4, FieldInterleaving(), 2, 2);
    std::unique_ptr<qvvIntermediateDexelField> field = f.MakeField();
    std::vector<qvvCuttingResultRecord> results;
    qvvCuttingResultContext context;
    // The context carries a pointer, so the vector has to stay alive as long as the field may
    // report into it.
    context.m_results = &results;
    context.m_axialShift = 100.0f;
    field->SetCuttingResultContext(context);
    qvvCutMarker marker;
    marker.m_value = 12.0f;
    field->SetCutMarker(marker);

    const struct
    {
        int32_t column, row;
        float low, high;
        bool lowOnly;
        bool changes;
    } cells[] = {
        {0, 0, 3.0f, 4.0f, false, true},    // a hole inside the nail
        {1, 0, 6.0f, 12.0f, false, true},   // over the top
        {2, 1, -2.0f, 2.5f, false, true},   // under the bottom
        {3, 2, -1.0f, 11.0f, false, true},  // the whole nail
        {4, 3, 2.0f, 5.0f, true, false},    // the lower envelope only
        {0, 3, 8.0f, 7.0f, false, false},   // reversed: no material between
        {1, 3, 12.0f, 14.0f, false, false}, // above the material
    };
    for (const auto& c : cells)
    {
        // With the high half missing there is no interval to subtract.
        if (c.lowOnly)
            field->GetLowNailSetter().SetNail(c.column, c.row, c.low);
        else
            OfferInterval(*field, c.column, c.row, c.low, c.high);
    }
    // A second, weaker interval for the first cell changes nothing.
    OfferInterval(*field, 0, 0, 3.5f, 3.8f);

    // Done directly before the application, so that the dirty marks read later come from it and
    // not from setting up the surface.
    f.CleanGroups();
    field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
    EXPECT_TRUE(field->HasChanged());
    EXPECT_FALSE(field->HasPendingCells());

    int32_t effective = 0;
    for (const auto& c : cells)
    {
        SCOPED_TRACE(testing::Message() << "cell " << c.column << ", " << c.row);
        const qvvSurfaceElementList& nail = f.Nail(c.column, c.row);
        // The reversed and the too high interval go through Subtract as well, which returns the
        // nail unchanged for both.
        const Segments expected =
            c.lowOnly ? Segments{{0.0f, 10.0f}} : Subtract({{0.0f, 10.0f}}, c.low, c.high);
        ExpectSegments(expected, SegmentsOf(nail));
        // A nail the application never reached keeps sharing the default nail.
        EXPECT_EQ(c.lowOnly, f.m_surface.IsSharedNail(f.m_surface.GetNail(c.column, c.row)));
        // Applying clears both halves, even of the low-only cell; a leftover low could otherwise
        // pair up with a high offered much later.
        const qvvIntermediateDexelField::Cell& cell = field->GetCell(c.column, c.row);
        EXPECT_EQ(0, cell.m_hasLow + cell.m_hasHigh);
        effective += c.changes ? 1 : 0;
    }
    // The new boundaries carry the cell's data.
    const qvvSurfaceElementList& hole = f.Nail(0, 0);
    // The boundaries are 0, 3, 4 and 10, so elements 1 and 2 are the new ones at the two ends of
    // the hole.
    ASSERT_EQ(4u, hole.size());
    EXPECT_EQ(12.0f, hole[1].m_data.m_value);
    EXPECT_GT(hole[1].m_data.m_normalZ, 0.0f);
    EXPECT_LT(hole[2].m_data.m_normalZ, 0.0f);
    // m_marker is separate from the cut marker's value, which went into m_value.
    // UndercutColoursAndCounts shows when it is filled.
    EXPECT_EQ(kUnsetMarker, hole[1].m_data.m_marker);

    const SI::qvvNailStatistics& s = field->GetStatistics();
    EXPECT_EQ(effective, s.m_effectiveSubtractions);
    // The low-only cell is not counted: it never reached a nail.
    EXPECT_EQ(2, s.m_subtractionsWithoutEffect);

    // Every record names the cell it came from, heights shifted.
    ASSERT_FALSE(results.empty());
    // A set, so the check does not depend on how many records one cut produces.
    std::set<std::pair<int32_t, int32_t>> reported;
    for (const qvvCuttingResultRecord& r : results)
    {
        reported.insert(std::make_pair(r.m_column, r.m_row));
        // The offered heights lie between -2 and 14, so an unshifted one could not reach 99. The
        // raw low of cell (2, 1) would fail as well, as -2 + 100 is 98.
        EXPECT_GE(r.m_firstHeight, 99.0f);
    }
    EXPECT_EQ((std::set<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {2, 1}, {3, 2}}), reported);

    // The changed nails' groups (2 x 2 cells, 3 per row) are marked, no other.
    EXPECT_EQ((std::set<size_t>{0, 1, 4}), f.DirtyGroups());

    // A second application without new heights does nothing.
    const size_t records = results.size();
    // Clears the flag from the first application, so that a true value below could come only from
    // the second.
    field->ResetChanged();
    f.CleanGroups();
    // Compared with the state right after cleaning instead of an empty set, so the test does not
    // require that cleaning removes every mark.
    const std::set<size_t> stillDirty = f.DirtyGroups();
    field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
    EXPECT_FALSE(field->HasChanged());
    EXPECT_EQ(records, results.size());
    EXPECT_EQ(effective, field->GetStatistics().m_effectiveSubtractions);
    EXPECT_EQ(2, field->GetStatistics().m_subtractionsWithoutEffect);
    EXPECT_EQ(stillDirty, f.DirtyGroups());
    ExpectSegments({{0.0f, 3.0f}, {4.0f, 10.0f}}, SegmentsOf(f.Nail(0, 0)));
}

// The same cell has two row numbers: nails and result records use the global row, while the field
// and the nail groups use the local one.
TEST(SiIntermediateField, InterleavedRowsCutTheirGlobalNailsAndMarkTheirLocalGroups)
{
    // Thread 1 of 2 over 9 rows owns the global rows 1, 3, 5, 7 (local 0..3);
    // groups of 2 x 2 local cells.
    const int32_t k = 2, i = 1, gx = 2, gy = 2;
    for (const auto& cell :
         std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {3, 1}, {1, 2}, {4, 3}})
    {
        const int32_t column = cell.first, row = cell.second;
        SCOPED_TRACE(testing::Message() << "local cell " << column << ", " << row);
        // A new surface for each cell, so that exactly one nail may differ from the default.
        SurfaceFixture f(5, 9, FieldInterleaving(k, i), gx, gy);
        std::unique_ptr<qvvIntermediateDexelField> field = f.MakeField();
        ASSERT_EQ(4, field->GetRowCount());
        std::vector<qvvCuttingResultRecord> results;
        qvvCuttingResultContext context;
        context.m_results = &results;
        field->SetCuttingResultContext(context);
        OfferInterval(*field, column, row, 4.0f, 6.0f);
        f.CleanGroups();
        field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());

        // Local row 3 of thread 1 of 2 is global row 3 * 2 + 1 = 7.
        const int32_t global = row * k + i;
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 5; ++x)
            {
                // All 45 nails are compared, so a cut that landed in the local row by mistake
                // would show as well.
                const bool cut = x == column && y == global;
                ExpectSegments(cut ? Segments{{0.0f, 4.0f}, {6.0f, 10.0f}}
                                   : Segments{{0.0f, 10.0f}},
                               SegmentsOf(f.Nail(x, y)));
            }
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(global, results[0].m_row);
        EXPECT_EQ(column, results[0].m_column);
        // Rounds up: 5 columns in groups of 2 need (5 + 1) / 2 = 3 groups, the last one partly
        // filled.
        const int32_t groupsPerRow = (5 + gx - 1) / gx;
        // Local cell (4, 3) belongs to group 4 / 2 + (3 / 2) * 3 = 5. Taking the global row 7
        // instead would give 2 + 3 * 3 = 11.
        EXPECT_EQ(std::set<size_t>{size_t(column / gx + (row / gy) * groupsPerRow)},
                  f.DirtyGroups());
    }
}

// A cell remembers the nail it cut last. That pointer goes stale when the surface replaces the
// nail, so applying has to notice the change.
TEST(SiIntermediateField, AReplacedNailIsCutNotTheCachedOne)
{
    SurfaceFixture f(3, 3, FieldInterleaving(), 2, 2);
    std::unique_ptr<qvvIntermediateDexelField> field = f.MakeField();
    OfferInterval(*field, 1, 1, 4.0f, 5.0f);
    field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
    // Makes sure that there is a cached nail; otherwise the rest would prove nothing.
    ASSERT_NE(nullptr, field->GetCell(1, 1).m_nail);

    // The surface gives the cell a new nail of other material.
    f.m_surface.ResetCell(1, 1);
    // Takes the freed nail's memory, so that the new nail lies elsewhere.
    const std::unique_ptr<qvvSurfaceElementList> blocker(new qvvSurfaceElementList());
    qvvSurfaceElementList* fresh = f.m_surface.GetNailForWrite(1, 1);
    qvvVertexData below, above;
    // The normals point out of the material: down at its lower end and up at its upper end.
    below.m_normalZ = -1.0f;
    above.m_normalZ = 1.0f;
    ASSERT_TRUE(fresh->AddInterval(20.0f, 30.0f, below, above));

    // Lies inside the new material and far above the old nail, so cutting the cached nail would
    // leave the new one whole.
    OfferInterval(*field, 1, 1, 24.0f, 26.0f);
    field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
    // The nail is cut in place; the surface still holds the same object.
    EXPECT_EQ(fresh, f.m_surface.GetNail(1, 1));
    ExpectSegments({{20.0f, 24.0f}, {26.0f, 30.0f}}, SegmentsOf(*fresh));
    EXPECT_EQ(fresh, field->GetCell(1, 1).m_nail);
}

TEST(SiIntermediateField, UndercutColoursAndCounts)
{
    // Created before the fixture and the field, so the setting is in force while they are built
    // and used, and is destroyed after them.
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nColorizeUndercuts=1\n");
    SurfaceFixture f(5, 1, FieldInterleaving(), 2, 2);
    std::unique_ptr<qvvIntermediateDexelField> field = f.MakeField();
    // Column c gets c holes, so c + 1 material intervals.
    const float holes[][2] = {{1.0f, 2.0f}, {3.0f, 4.0f}, {5.0f, 6.0f}, {7.0f, 8.0f}};
    for (int32_t column = 1; column < 5; ++column)
        for (int32_t h = 0; h < column; ++h)
        {
            // Applied after each hole because a cell holds a single interval. Offering [1, 2] and
            // [3, 4] together would leave the extremes 1 and 4 and cut one hole from 1 to 4.
            OfferInterval(*field, column, 0, holes[h][0], holes[h][1]);
            field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
        }
    for (int32_t column = 1; column < 5; ++column)
    {
        SCOPED_TRACE(testing::Message() << "column " << column);
        const qvvSurfaceElementList& nail = f.Nail(column, 0);
        ASSERT_EQ(size_t(2 * (column + 1)), nail.size());
        // The marker is the number of gaps in the nail, and each cut renews it on all boundaries,
        // the older ones included.
        for (const qvvSurfaceElement& e : nail)
            EXPECT_EQ(float(column), e.m_data.m_marker);
    }
    // Column 0 was never cut and keeps its marker.
    EXPECT_EQ(kUnsetMarker, f.Nail(0, 0)[0].m_data.m_marker);

    // Columns 1 to 4 have 2, 3, 4 and 5 intervals. Columns 3 and 4 therefore share the last count,
    // and the uncut column 0 appears in none.
    const SI::qvvUndercutCounts counts = field->CountUndercuts();
    EXPECT_EQ(4, counts.m_moreThanOne);
    EXPECT_EQ(1, counts.m_two);
    EXPECT_EQ(1, counts.m_three);
    EXPECT_EQ(2, counts.m_fourOrMore);
}

// The texts are compared word for word, so a change to the wording or to the size of a cell has to
// be followed here.
TEST(SiIntermediateField, DebugLines)
{
    qvvtest::ScopedDebugSettings settings(
        "[DebugEngine]\nShowDebugMessages=1\nPrintMemorySizes=1\n");
    qvvtest::DebugCapture capture;
    {
        SurfaceFixture f(200, 150, FieldInterleaving(), 10, 10);
        std::unique_ptr<qvvIntermediateDexelField> field = f.MakeField();
        // 200 * 150 cells of 64 bytes each are 1920000 bytes.
        EXPECT_TRUE(HasLineWith(capture.Lines(), "Allocating intermediate-field of size 200 x "
                                                 "150 x 64 = 1920000 bytes"));
        OfferInterval(*field, 0, 0, 5.0f, 6.0f);
        field->GetLowNailSetter().SetNail(0, 0, 5.5f);
        // Taken, as it is the first height of its cell. Without a low it forms no interval, which
        // is why the subtractions below stay at 1 / 1.
        field->GetHighNailSetter().SetNail(1, 0, 5.5f);
        field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
        field->PrintStatistics();
        // Each pair is taken / offered: low 5 was taken and 5.5 refused, while both high offers
        // were taken.
        EXPECT_TRUE(HasLineWith(capture.Lines(),
                                "SetHeight_Low: 1 / 2, SetHeight_High: 2 / 2, Subtracts: 1 / 1"));
        // Destroyed by hand, because the line about freeing appears only then and has to be there
        // for the next check.
        field.reset();
        EXPECT_TRUE(HasLineWith(capture.Lines(), "Freeing intermediate-field of size 200 x 150 "
                                                 "x 64 = 1920000 bytes"));
    }
    {
        // Thread 0 of 3 over 7 rows owns 3 of them.
        SurfaceFixture f(4, 7, FieldInterleaving(3, 0), 2, 2);
        std::unique_ptr<qvvIntermediateDexelField> field = f.MakeField();
        // Rows 0, 3 and 6 belong to thread 0, so the size is 4 * 3 * 64 = 768.
        EXPECT_TRUE(HasLineWith(capture.Lines(), "of size 4 x 3 x 64 = 768 bytes"));
    }
}

// Fields add their counts to the global sum when they are destroyed, here from several threads at
// once.
TEST(SiIntermediateField, GlobalStatisticsSumTheDestroyedFieldsOfAllThreads)
{
    // Earlier tests have destroyed fields too, and their counts would otherwise be included.
    SI::ResetGlobalNailStats();
    const int threads = 4;
    const int offers = 500;
    // Every thread gets a surface of its own, so the global sum is what their fields have in
    // common.
    std::vector<std::unique_ptr<SurfaceFixture>> surfaces;
    for (int t = 0; t < threads; ++t)
        surfaces.emplace_back(new SurfaceFixture(3, 3, FieldInterleaving(), 2, 2));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                // Local to the thread function, so the field is destroyed, and its counts added,
                // before join returns.
                std::unique_ptr<qvvIntermediateDexelField> field = surfaces[size_t(t)]->MakeField();
                // Falling low heights are all taken, rising ones refused after
                // the first; the high setter the other way round.
                for (int n = 0; n < offers; ++n)
                {
                    field->GetLowNailSetter().SetNail(0, 0, -float(n));
                    field->GetHighNailSetter().SetNail(1, 1, -float(n));
                }
                OfferInterval(*field, 2, 2, 3.0f, 4.0f);
                field->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
            });
    // The sum is complete only after all threads have ended, so nothing is read before this.
    for (std::thread& w : workers)
        w.join();

    const SI::qvvNailStatistics s = SI::GetGlobalNailStats();
    // Per thread the low side takes 500 falling heights and one more from the interval at (2, 2),
    // which makes 4 * 501 = 2004.
    EXPECT_EQ(threads * (offers + 1), s.m_lowTaken);
    EXPECT_EQ(0, s.m_lowRefused);
    // The high side takes its first height and the one from the interval, and refuses the other
    // 499.
    EXPECT_EQ(threads * 2, s.m_highTaken);
    EXPECT_EQ(threads * (offers - 1), s.m_highRefused);
    // Cells (0, 0) and (1, 1) have just one half each, so (2, 2) is the one subtraction per
    // thread.
    EXPECT_EQ(threads, s.m_effectiveSubtractions);
    EXPECT_EQ(0, s.m_subtractionsWithoutEffect);

    {
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
        qvvtest::DebugCapture capture;
        SI::PrintGlobalNailStats();
        const std::vector<std::string> lines = capture.Lines();
        // The capture starts right before printing, so exactly the heading and the figures are
        // expected. The fatal check protects the indexing below.
        ASSERT_EQ(2u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("GLOBAL NAILSTATS:"));
        EXPECT_NE(std::string::npos,
                  lines[1].find("SetHeight_Low: 2004 / 2004, SetHeight_High: 8 / 2004, "
                                "Subtracts: 4 / 4"));
    }
    // Also leaves no counts behind for tests that run later.
    SI::ResetGlobalNailStats();
    const SI::qvvNailStatistics zero = SI::GetGlobalNailStats();
    EXPECT_EQ(0, zero.m_lowTaken + zero.m_lowRefused + zero.m_highTaken + zero.m_highRefused +
                     zero.m_effectiveSubtractions + zero.m_subtractionsWithoutEffect);
}

namespace
{

// Sets no maximum for the buffers, so tests with these settings run with the pool's default.
const char* const kPoolSettings = "[DebugEngine]\nShowDebugMessages=1\nDebugFieldBufferPool=1\n";

// Returns the message of the exception, or an empty string if nothing was thrown, so callers can
// compare both outcomes in one expression. Other exception types pass through and fail the test.
std::string ErrorText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        return e.GetErrorMessage();
    }
    return std::string();
}

} // namespace

TEST(SiIntermediateFieldPool, TenOfTenReservedRefusesTheEleventhAndReusesAReturnedOne)
{
    qvvtest::ScopedDebugSettings settings(kPoolSettings);
    SurfaceFixture f(4, 4, FieldInterleaving(), 2, 2);
    qvvIntermediateFieldPool pool(f.m_surface, f.m_groups.get(), FieldInterleaving());
    ASSERT_EQ(10, pool.GetMaximum());
    // Asks for buffers in addition to those already reserved, so the answer changes as the pool is
    // used up.
    EXPECT_TRUE(pool.CanProvideFieldBuffers(10));
    EXPECT_FALSE(pool.CanProvideFieldBuffers(11));

    qvvtest::DebugCapture capture;
    std::vector<qvvIntermediateFieldPool::Buffer> held;
    for (int n = 0; n < 10; ++n)
        held.push_back(pool.ReserveBuffer());
    EXPECT_TRUE(
        HasLineWith(capture.Lines(), "Buffer-Pool: creating new buffer. now used/available: 10/0"));
    // Ten distinct fields.
    std::set<const void*> distinct;
    for (const auto& b : held)
        distinct.insert(b.GetPointer());
    EXPECT_EQ(10u, distinct.size());

    EXPECT_FALSE(pool.CanProvideFieldBuffers(1));
    EXPECT_TRUE(pool.CanProvideFieldBuffers(0));
    EXPECT_EQ("Not allowed to create new field-buffer!", ErrorText([&] { pool.ReserveBuffer(); }));
    // The refused request must not have been counted.
    EXPECT_EQ(10u, pool.GetReservedCount());

    // The shared buffer does not count.
    const qvvIntermediateFieldPool::Buffer shared = pool.GetSharedBuffer();
    EXPECT_FALSE(shared.IsNull());
    EXPECT_EQ(shared.GetPointer(), pool.GetSharedBuffer().GetPointer());

    // A returned buffer comes back, without its cached nails.
    OfferInterval(*held[3], 1, 1, 4.0f, 5.0f);
    held[3]->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
    // Gives the buffer a cached nail first, so that its absence after the reuse means something.
    ASSERT_NE(nullptr, held[3]->GetCell(1, 1).m_nail);
    capture.Clear();
    // held[3] still points to the field afterwards; giving it back changes the pool's books, not
    // the caller's pointer. That allows the comparison of addresses below.
    pool.UnreserveBuffer(held[3]);
    EXPECT_TRUE(
        HasLineWith(capture.Lines(), "Buffer-Pool: unreserving buffer. now used/available: 9/1"));
    EXPECT_TRUE(pool.CanProvideFieldBuffers(1));
    capture.Clear();
    const qvvIntermediateFieldPool::Buffer again = pool.ReserveBuffer();
    EXPECT_EQ(held[3].GetPointer(), again.GetPointer());
    // The next user may come after the surface has replaced nails, so a pointer from the previous
    // use must not remain.
    EXPECT_EQ(nullptr, again->GetCell(1, 1).m_nail);
    EXPECT_TRUE(
        HasLineWith(capture.Lines(), "Buffer-Pool: reusing buffer. now used/available: 10/0"));
}

TEST(SiIntermediateFieldPool, MaximumComesFromTheSettingsAndBuffersFitTheThread)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nMaxFieldBuffers=2\n");
    SurfaceFixture f(6, 9, FieldInterleaving(4, 3), 2, 2);
    qvvIntermediateFieldPool pool(f.m_surface, f.m_groups.get(), FieldInterleaving(4, 3));
    EXPECT_EQ(2, pool.GetMaximum());
    const qvvIntermediateFieldPool::Buffer a = pool.ReserveBuffer();
    // Rows 3 and 7 of 9.
    EXPECT_EQ(6, a->GetColumnCount());
    EXPECT_EQ(2, a->GetRowCount());
    // The returned pointer is dropped at once, yet the buffer stays reserved: the pool counts it
    // until UnreserveBuffer is called. That uses up the maximum of 2.
    pool.ReserveBuffer();
    EXPECT_EQ("Not allowed to create new field-buffer!", ErrorText([&] { pool.ReserveBuffer(); }));
    // Local row 1 is global row 7.
    OfferInterval(*a, 5, 1, 1.0f, 2.0f);
    a->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
    ExpectSegments({{0.0f, 1.0f}, {2.0f, 10.0f}}, SegmentsOf(f.Nail(5, 7)));
}

TEST(SiIntermediateFieldPool, MisusedUnreserveThrowsAndChangesNothing)
{
    qvvtest::ScopedDebugSettings settings(kPoolSettings);
    SurfaceFixture f(3, 3, FieldInterleaving(), 2, 2);
    qvvIntermediateFieldPool pool(f.m_surface, f.m_groups.get(), FieldInterleaving());
    // Works on the same surface with the same interleaving, so its buffers differ from those of
    // the first pool in nothing but their owner.
    qvvIntermediateFieldPool other(f.m_surface, f.m_groups.get(), FieldInterleaving());
    const qvvIntermediateFieldPool::Buffer kept = pool.ReserveBuffer();
    const qvvIntermediateFieldPool::Buffer returned = pool.ReserveBuffer();
    // Leaves one reserved and one free buffer, the state that each case below has to preserve.
    pool.UnreserveBuffer(returned);
    const qvvIntermediateFieldPool::Buffer foreign = other.ReserveBuffer();
    const qvvIntermediateFieldPool::Buffer shared = pool.GetSharedBuffer();

    const std::string available = "Cannot unreserve buffer in "
                                  "qvvIntermediateFieldPool::UnreserveBuffer: it is already "
                                  "available!";
    const std::string notStored = "Cannot unreserve buffer in "
                                  "qvvIntermediateFieldPool::UnreserveBuffer: it is not stored in "
                                  "this pool!";
    const struct
    {
        const char* name;
        qvvIntermediateFieldPool::Buffer buffer;
        std::string error;
    } cases[] = {
        {"free", returned, available},
        {"foreign", foreign, notStored},
        {"null", qvvIntermediateFieldPool::Buffer(), notStored},
        // Another pointer to the same field counts as the same buffer.
        {"shared", qvvIntermediateFieldPool::Buffer(shared), std::string()},
    };
    // The cases share one pool and can do so because none of them may change its counts. Even
    // returning the shared buffer leaves it in place.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::DebugCapture capture;
        EXPECT_EQ(c.error, ErrorText([&] { pool.UnreserveBuffer(c.buffer); }));
        EXPECT_EQ(1u, pool.GetReservedCount());
        EXPECT_EQ(1u, pool.GetFreeCount());
        EXPECT_TRUE(pool.HasSharedBuffer());
        // The message about the shared buffer must appear exactly when no error was thrown.
        EXPECT_EQ(c.error.empty(),
                  HasLineWith(capture.Lines(), "Buffer-Pool: unreserving shared buffer. "));
    }
    // After the failed calls an ordinary return still works.
    pool.UnreserveBuffer(kept);
    EXPECT_EQ(2u, pool.GetFreeCount());
}

TEST(SiIntermediateFieldPool, FreeingWithReservedBuffersKeepsThemUntilReturned)
{
    SurfaceFixture f(3, 3, FieldInterleaving(), 2, 2);
    // Declared outside the pool's block but after the fixture, so the field outlives the pool and
    // is still destroyed before the surface.
    qvvIntermediateFieldPool::Buffer survivor;
    {
        qvvIntermediateFieldPool pool(f.m_surface, f.m_groups.get(), FieldInterleaving());
        const qvvIntermediateFieldPool::Buffer reserved = pool.ReserveBuffer();
        // Reserved and returned at once, so that the pool has a free buffer to drop besides the
        // reserved and the shared one.
        pool.UnreserveBuffer(pool.ReserveBuffer());
        // Holding on to it keeps the old field's memory in use, so a new shared field cannot get
        // the same address and spoil the comparison further down.
        const qvvIntermediateFieldPool::Buffer shared = pool.GetSharedBuffer();
        // The exception reports the reserved buffer but does not stop the cleanup: the checks
        // below find the free and the shared buffers gone.
        EXPECT_EQ("Freed field-buffers, that are marked as used in "
                  "qvvIntermediateFieldPool::FreeAllMemory!",
                  ErrorText([&] { pool.FreeAllMemory(); }));
        EXPECT_FALSE(pool.HasSharedBuffer());
        EXPECT_EQ(0u, pool.GetFreeCount());
        // Its holder gives it back later, as a destructor would.
        EXPECT_EQ(1u, pool.GetReservedCount());
        // The reservation outlasted the cleanup, so this is an ordinary return and not an unknown
        // buffer.
        EXPECT_EQ(std::string(), ErrorText([&] { pool.UnreserveBuffer(reserved); }));
        // With nothing reserved any more, the same call passes without an exception.
        EXPECT_EQ(std::string(), ErrorText([&] { pool.FreeAllMemory(); }));
        EXPECT_EQ(0u, pool.GetFreeCount());
        // The old shared field lives on with its holder; a new one is made.
        EXPECT_NE(shared.GetPointer(), pool.GetSharedBuffer().GetPointer());

        survivor = pool.ReserveBuffer();
        // The pool goes while a buffer is still reserved: no throw.
    }
    // The holder's field still works.
    OfferInterval(*survivor, 2, 2, 1.0f, 2.0f);
    survivor->ApplyToListSurface(qvvExtFieldRenderUpdateProxy());
    ExpectSegments({{0.0f, 1.0f}, {2.0f, 10.0f}}, SegmentsOf(f.Nail(2, 2)));
}

// Each slot belongs to one kind of tool element, and Set fills the slots whose flag is not zero.
TEST(SiCuttingResultCallbacks, SlotsByToolPart)
{
    qvvCuttingResultCallbacks callbacks;
    EXPECT_FALSE(callbacks.HasAny());
    qvvCuttingResultCallbacks::ResultList edges, shanks;
    const uint8_t cutting[4] = {1, 1, 0, 0};
    const uint8_t holder[4] = {0, 1, 0, 1};
    // Slot 1 is set by both calls and the later one wins. Slot 0 keeps the first list because a
    // zero flag leaves its slot alone, and slot 2, flagged in neither, stays null.
    callbacks.Set(cutting, &edges);
    callbacks.Set(holder, &shanks);
    EXPECT_TRUE(callbacks.HasAny());
    const struct
    {
        ToolElementType type;
        qvvCuttingResultCallbacks::ResultList* expected;
    } cases[] = {
        {CuttingEdge, &edges}, {NonCuttingEdge, &shanks}, {Arbor, nullptr}, {Holder, &shanks}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        qvvToolElement element(c.type);
        EXPECT_EQ(c.expected, callbacks.Select(element));
    }
    // 4 is the first number past the four slots. It raises an error, unlike a known part without a
    // list, which gives null.
    EXPECT_EQ("ToolElement is of unknown part-type. Can't select cutting-result-handler!",
              ErrorText([&] { callbacks.Select(4); }));
}

} // namespace test_si_intermediate_field
