/*
 * Checks how coordinates are mapped to grid cells and how nails are reached through
 * one-dimensional fields and through rows and columns of a list surface. The cell functions are
 * compared with a slow search that walks the grid lines in the same single-precision arithmetic.
 * The field and line tests then cover index limits, nails handed over by a move, and the step from
 * a shared nail to a private one when a line asks for write access.
 */
#include "foundation/tests/test_error_helpers.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace test_dexel_field
{

namespace
{

using qvvtest::MakeScaling;
using qvvtest::Scaling;
using Verifier::CellIndexOf;
using Verifier::CellIndexOfTruncated;
using Verifier::qvvDexelField1d;
using Verifier::qvvDexelField2d;
using Verifier::qvvListSurface;
using Verifier::qvvListSurfaceLine;
using Verifier::qvvListSurfaceView;
using Verifier::qvvSurfaceElementList;

// Line k relative to the origin, as the line coordinates place it.
float LineOffset(int64_t k, const Scaling& s)
{
    const float line = static_cast<float>(k) * s.m_step + s.m_origin;
    return line - s.m_origin;
}

// The cell c with line(c) <= t < line(c + 1), found by walking the lines.
int64_t CellBySearch(float t, const Scaling& s)
{
    int64_t c = static_cast<int64_t>(std::floor(static_cast<double>(t) / s.m_step)) - 3;
    while (LineOffset(c + 1, s) <= t)
        ++c;
    while (LineOffset(c, s) > t)
        --c;
    return c;
}

TEST(DexelFieldCells, CellIndexOfOnAndBelowEveryLine)
{
    // Steps and origins whose line sums round in single precision.
    const Scaling scalings[] = {MakeScaling(2000, 0.1f, 0.0f), MakeScaling(2000, 0.1f, 123.456f),
                                MakeScaling(500, 0.37f, -57.3f),
                                MakeScaling(400, 1.0f / 3.0f, 1e4f),
                                MakeScaling(100, 2.5f, -0.01f)};
    for (const Scaling& s : scalings)
    {
        SCOPED_TRACE(testing::Message() << "step " << s.m_step << " origin " << s.m_origin);
        for (int64_t k = -20; k < s.m_count; ++k)
        {
            const float on = LineOffset(k, s);
            // The largest float below the line, which must fall into the cell before it. For k = 0
            // that is the tiniest negative number, and it still belongs to cell -1.
            const float below = std::nextafter(on, -1e30f);
            ASSERT_EQ(CellIndexOf(on, s), k) << k;
            ASSERT_EQ(CellIndexOfTruncated(on, s), k) << k;
            ASSERT_EQ(CellIndexOf(below, s), CellBySearch(below, s)) << k;
            ASSERT_EQ(CellIndexOf(below, s), k - 1) << k;
            ASSERT_EQ(CellIndexOfTruncated(below, s), k - 1) << k;
        }
    }
}

TEST(DexelFieldCells, RandomCoordinatesAgreeWithTheLineSearch)
{
    // The fixed seed keeps the sequence the same from run to run. The range reaches past both ends
    // of the two grids, which span about 0 to 200 and 0 to 210.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> t(-40.0f, 240.0f);
    const Scaling scalings[] = {MakeScaling(2000, 0.1f, 17.3f), MakeScaling(700, 0.3f, -3.9f)};
    for (const Scaling& s : scalings)
        for (int i = 0; i < 20000; ++i)
        {
            const float value = t(random);
            ASSERT_EQ(CellIndexOf(value, s), CellBySearch(value, s)) << value;
            ASSERT_EQ(CellIndexOfTruncated(value, s), CellBySearch(value, s)) << value;
        }
}

TEST(DexelFieldCells, NegativeAndUnreachableCoordinates)
{
    const Scaling s = MakeScaling(10, 0.5f, 2.0f);
    // -0.25 / 0.5 is -0.5, which a plain cast to an integer would turn into cell 0. The cell has
    // to be rounded down instead, also by the truncating variant.
    EXPECT_EQ(CellIndexOf(-0.25f, s), -1);
    EXPECT_EQ(CellIndexOfTruncated(-0.25f, s), -1);
    EXPECT_EQ(CellIndexOf(-0.5f, s), -1);
    EXPECT_EQ(CellIndexOf(-0.75f, s), -2);
    EXPECT_EQ(CellIndexOf(0.0f, s), 0);
    EXPECT_EQ(CellIndexOf(0.25f, s), 0);
    // Far outside any grid the answer saturates instead of wrapping.
    EXPECT_GT(CellIndexOf(1e30f, s), 1000000000);
    EXPECT_LT(CellIndexOf(-1e30f, s), -1000000000);
    // Not-a-number lands on the low side as well, so a range check on the index rejects it.
    EXPECT_LT(CellIndexOf(std::nanf(""), s), -1000000000);
}

TEST(DexelField1d, EveryLineHoldsTheRangeAndIndicesAreChecked)
{
    const Scaling s = MakeScaling(5, 0.5f, 1.0f);
    // The nail heights checked below are the two range ends as given; the offset of 0.25 is kept
    // apart and not added to them.
    qvvDexelField1d field(s, 0.25f, -2.0f, 3.0f);
    EXPECT_EQ(field.GetCount(), 5);
    EXPECT_EQ(field.GetOffset(), 0.25f);
    ASSERT_EQ(field.GetNails().size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        const qvvSurfaceElementList& nail = *field.GetNail(i);
        ASSERT_EQ(nail.size(), 2u);
        EXPECT_EQ(nail[0].m_height, -2.0f);
        EXPECT_EQ(nail[0].m_data.m_normalZ, -1.0f);
        EXPECT_EQ(nail[1].m_height, 3.0f);
        EXPECT_EQ(nail[1].m_data.m_normalZ, 1.0f);
        EXPECT_EQ(nail[1].m_data.m_pending, 0);
        EXPECT_EQ(nail.GetTopHeight(), 3.0f);
    }
    // One before the first index, one past the last, and one far out. The const and the non-const
    // access are separate overloads, so both are tried.
    for (int32_t bad : {-1, 5, 1 << 30})
    {
        SCOPED_TRACE(bad);
        qvtest::ExpectPlainError([&] { field.GetNail(bad); },
                                 "Index for 1d-dexelfield is out of range!");
        const qvvDexelField1d& constant = field;
        qvtest::ExpectPlainError([&] { constant.GetNail(bad); },
                                 "Index for 1d-dexelfield is out of range!");
    }

    // The 2d field takes the nails over; the moved-from field has none left.
    qvvSurfaceElementList* first = field.GetNail(0);
    // The nail pointer taken before the move must still be valid and be the plane's nail 0, so the
    // nails are handed over and not copied. The emptied field reports a count of 0, which makes
    // even index 0 an error.
    qvvDexelField2d plane(std::move(field),
                          qvvDexelField1d(MakeScaling(3, 1.0f, 0.0f), 0.0f, 0.0f, 2.0f));
    EXPECT_EQ(plane.GetFieldX().GetNail(0), first);
    EXPECT_EQ(plane.GetFieldY().GetCount(), 3);
    EXPECT_EQ(field.GetCount(), 0);
    qvtest::ExpectPlainError([&] { field.GetNail(0); }, "Index for 1d-dexelfield is out of range!");
}

class ListSurfaceLines : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both ends of an extent carry a nail, so 4 and 2 at step 1 give 5 by 3 nails. The tests
        // below rely on these limits. The three origins differ so that a mixed-up axis shows.
        const float extent[3] = {4.0f, 2.0f, 10.0f};
        const float origin[3] = {-1.0f, 5.0f, 7.0f};
        m_surface.Initialize(extent, origin, 1.0f, 1.0f);
        m_surface.FillWithDefaultNail(8.0f, 12.0f);
    }

    qvvListSurface m_surface{2};
};

TEST_F(ListSurfaceLines, ViewCopiesTheGridAndLinesReachTheirNails)
{
    const qvvListSurfaceView view(m_surface);
    EXPECT_EQ(view.GetXScaling().m_count, 5);
    EXPECT_EQ(view.GetXScaling().m_origin, -1.0f);
    EXPECT_EQ(view.GetYScaling().m_count, 3);
    EXPECT_EQ(view.GetYScaling().m_origin, 5.0f);
    EXPECT_EQ(view.GetZOffset(), 7.0f);
    EXPECT_EQ(view.GetSurface(), &m_surface);
    EXPECT_EQ(view.GetNail(4, 2), &m_surface.GetDefaultNail());
    // A cell outside the grid gives null here, whereas the same access through a line throws.
    EXPECT_EQ(view.GetNail(5, 0), nullptr);

    // The row fixes y = 2 and runs along x; the column fixes x = 3 and runs along y. They cross at
    // cell (3, 2), which is why row index 3 and column index 2 must reach the same nail below.
    const qvvListSurfaceLine row(view, qvvListSurfaceLine::ROW, 2);
    const qvvListSurfaceLine column(view, qvvListSurfaceLine::COLUMN, 3);
    EXPECT_EQ(row.GetCount(), 5);
    EXPECT_EQ(row.GetScaling().m_origin, -1.0f);
    EXPECT_EQ(column.GetCount(), 3);
    EXPECT_EQ(column.GetScaling().m_origin, 5.0f);
    EXPECT_EQ(row.GetOffset(), 7.0f);

    // Reaching a nail through a line makes it private; the shared one stays.
    qvvSurfaceElementList* nail = row.GetNail(3);
    EXPECT_FALSE(m_surface.IsSharedNail(nail));
    EXPECT_EQ(m_surface.GetNail(3, 2), nail);
    EXPECT_EQ(column.GetNail(2), nail);
    EXPECT_EQ(m_surface.GetDefaultNail().size(), 2u);
    EXPECT_EQ(m_surface.GetNail(3, 1), &m_surface.GetDefaultNail());
}

TEST_F(ListSurfaceLines, LinesOutsideTheSurfaceRefuseNailAccess)
{
    const qvvListSurfaceView view(m_surface);
    const char* const text = "Could not get dexel from dexelfield! Coordinates out of range!";
    // Building a line outside the surface is allowed; the error comes when a nail is asked for.
    const qvvListSurfaceLine rowBelow(view, qvvListSurfaceLine::ROW, -1);
    const qvvListSurfaceLine rowAbove(view, qvvListSurfaceLine::ROW, 3);
    const qvvListSurfaceLine columnBeyond(view, qvvListSurfaceLine::COLUMN, 5);
    qvtest::ExpectPlainError([&] { rowBelow.GetNail(0); }, text);
    qvtest::ExpectPlainError([&] { rowAbove.GetNail(0); }, text);
    qvtest::ExpectPlainError([&] { columnBeyond.GetNail(0); }, text);
    // Inside the surface, the index along the line is bounded too.
    const qvvListSurfaceLine row(view, qvvListSurfaceLine::ROW, 1);
    qvtest::ExpectPlainError([&] { row.GetNail(5); }, text);
    qvtest::ExpectPlainError([&] { row.GetNail(-1); }, text);
    // Index 4 is the last of the five nails, so the bound is not one too tight.
    EXPECT_NE(row.GetNail(4), nullptr);
}

} // namespace

} // namespace test_dexel_field
