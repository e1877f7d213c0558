#include "foundation/misc/qvException.h"
#include "verifier/simulation/qvvConvertRotationalTo3d.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace test_rotational_to_3d
{

namespace
{

using Verifier::qvvDexelField1d;
using Verifier::qvvDexelField2d;
using Verifier::qvvListSurface;
using Verifier::qvvListSurfaceNailSetAdapter;
using Verifier::qvvListSurfaceNailSetAdapterExchanged;
using Verifier::qvvNailGroupField;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvConvertRotationalTo3d::SubtractInvertedRotational_From3d_XNails;
using Verifier::qvvConvertRotationalTo3d::SubtractInvertedRotational_From3d_YorZNails;
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;

const long double kPi = 3.141592653589793238462643383279502884L;

// Stock: the box x in [0, L], y and z in [-B, B], sampled every h; the
// rotational field reaches radius rmax > B sqrt(2), so that it covers the
// box's corners. Profile ends and radii lie half-way between grid lines.
const float kLength = 10.0f;
const float kHalfWidth = 4.0f;
const float kStep = 0.1f;
const float kMaxRadius = 6.0f;
const float kBoundaryValue = 5.0f;

// Material of the turned part: x in [x0, x1] at radii [inner, outer].
struct Band
{
    float x0;
    float x1;
    float inner;
    float outer;
};
typedef std::vector<Band> Profile;

qvvSurfaceElement Element(float height, float nFirst, float nSecond)
{
    qvvSurfaceElement e(height, nFirst, 0.0f, nSecond, 0);
    e.m_data.m_value = kBoundaryValue;
    return e;
}

// Elements of the closed intervals, merged where they touch; entry normals
// point to smaller heights.
void FillNail(std::vector<std::pair<float, float>> intervals, qvvSurfaceElementList& nail)
{
    std::sort(intervals.begin(), intervals.end());
    nail.clear();
    for (const auto& in : intervals)
    {
        if (!nail.empty() && nail.back().m_height >= in.first)
        {
            nail.back().m_height = std::max(nail.back().m_height, in.second);
            continue;
        }
        nail.push_back(Element(in.first, 0.0f, -1.0f));
        nail.push_back(Element(in.second, 0.0f, 1.0f));
    }
    nail.UpdateTopHeight();
}

// The rotational field of a profile: axial lines on the first radial view's
// axial scaling, radial lines from the axis out to rmax.
std::unique_ptr<qvvDexelField2d> MakeField(const Profile& profile)
{
    const Scaling axial = Verifier::FromLength(0.0f, kLength, kStep);
    const Scaling radial = Verifier::FromLength(0.0f, kMaxRadius, kStep);
    qvvDexelField1d fieldX(axial, 0.0f, 0.0f, kMaxRadius);
    qvvDexelField1d fieldY(radial, 0.0f, 0.0f, kLength);
    for (int32_t i = 0; i < fieldX.GetCount(); ++i)
    {
        const float x = static_cast<float>(i) * axial.m_step + axial.m_origin;
        std::vector<std::pair<float, float>> intervals;
        for (const Band& b : profile)
            if (b.x0 <= x && x <= b.x1)
                intervals.push_back({b.inner, b.outer});
        FillNail(intervals, *fieldX.GetNail(i));
    }
    for (int32_t c = 0; c < fieldY.GetCount(); ++c)
    {
        const float r = static_cast<float>(c) * radial.m_step + radial.m_origin;
        std::vector<std::pair<float, float>> intervals;
        for (const Band& b : profile)
            if (b.inner <= r && r <= b.outer)
                intervals.push_back({b.x0, b.x1});
        FillNail(intervals, *fieldY.GetNail(c));
    }
    return std::unique_ptr<qvvDexelField2d>(
        new qvvDexelField2d(std::move(fieldX), std::move(fieldY)));
}

// One view of the box stock: grid extents (e0, e1) from (o0, o1), nails
// along the third axis over [o2, o2 + e2].
struct View
{
    View(const float extent[3], const float origin[3]) : m_surface(new qvvListSurface(2))
    {
        m_surface->Initialize(extent, origin, kStep, kStep);
        m_surface->FillWithDefaultNail(origin[2], origin[2] + extent[2]);
    }

    // Material length of every nail times the cell area.
    long double Volume() const
    {
        const Scaling& sx = m_surface->GetXScaling();
        const Scaling& sy = m_surface->GetYScaling();
        long double volume = 0.0L;
        for (int32_t j = 0; j < sy.m_count; ++j)
            for (int32_t i = 0; i < sx.m_count; ++i)
                volume += Length(i, j);
        return volume * sx.m_step * sy.m_step;
    }

    long double Length(int32_t i, int32_t j) const
    {
        const qvvSurfaceElementList& nail = *m_surface->GetNail(i, j);
        long double length = 0.0L;
        for (size_t k = 0; k + 1 < nail.size(); k += 2)
            length += nail[k + 1].m_height - nail[k].m_height;
        return length;
    }

    std::unique_ptr<qvvListSurface> m_surface;
};

// The plain adapter of one interleaving of a view, with its group field.
struct ViewPart
{
    ViewPart(qvvListSurface& surface, const FieldInterleaving& interleaving)
        : m_groups(Verifier::ComputeGroupLayout(surface, 8, 8, interleaving), surface, 0.0f),
          m_adapter(surface, &m_groups, Grid(surface, interleaving), 0.0f)
    {
    }

    static Verifier::qvvListSurfaceGridXY Grid(const qvvListSurface& surface,
                                               const FieldInterleaving& interleaving)
    {
        Verifier::qvvListSurfaceGridXY grid;
        grid.m_x = surface.GetXScaling();
        grid.m_y = Verifier::qvvListSurfaceInterleavedScaling(surface.GetYScaling(), interleaving);
        return grid;
    }

    qvvNailGroupField m_groups;
    qvvListSurfaceNailSetAdapter m_adapter;
};

// Chord length of the profile's material on the line at distance y from the
// axis plane, at axial position x.
long double RadialViewLength(const Profile& profile, long double x, long double y)
{
    long double length = 0.0L;
    auto half = [&](long double r) { return r * r > y * y ? std::sqrt(r * r - y * y) : 0.0L; };
    for (const Band& b : profile)
        if (b.x0 <= x && x <= b.x1)
            length += 2.0L * (half(b.outer) - half(b.inner));
    return length;
}

// Axial length of the profile's material at radius r.
long double AxialViewLength(const Profile& profile, long double r)
{
    long double length = 0.0L;
    for (const Band& b : profile)
        if (b.inner <= r && r <= b.outer)
            length += static_cast<long double>(b.x1) - b.x0;
    return length;
}

long double ClosedFormVolume(const Profile& profile)
{
    long double volume = 0.0L;
    for (const Band& b : profile)
        volume += kPi *
                  (static_cast<long double>(b.outer) * b.outer -
                   static_cast<long double>(b.inner) * b.inner) *
                  (static_cast<long double>(b.x1) - b.x0);
    return volume;
}

long double Coordinate(const Scaling& s, int32_t i)
{
    return static_cast<long double>(static_cast<float>(i) * s.m_step + s.m_origin);
}

struct ConversionCase
{
    const char* name;
    Profile profile;
};

class RotationalTo3dVolumes : public ::testing::TestWithParam<ConversionCase>
{
};

// Every view of the box loses what lies outside the turned part; what is
// left matches the part nail by nail (sampled closed form) and in volume.
TEST_P(RotationalTo3dVolumes, TurnedPartIsLeftInAllThreeViews)
{
    const Profile& profile = GetParam().profile;
    const std::unique_ptr<qvvDexelField2d> field = MakeField(profile);
    const float w = 2.0f * kHalfWidth;

    // First radial view (axial, y; nails along z); second radial view
    // (y, axial; nails along z); axial view (y, z; nails along x).
    const float extentA[3] = {kLength, w, w};
    const float originA[3] = {0.0f, -kHalfWidth, -kHalfWidth};
    const float extentB[3] = {w, kLength, w};
    const float originB[3] = {-kHalfWidth, 0.0f, -kHalfWidth};
    const float extentC[3] = {w, w, kLength};
    const float originC[3] = {-kHalfWidth, -kHalfWidth, 0.0f};
    View a(extentA, originA);
    View b(extentB, originB);
    View c(extentC, originC);

    // Two interleavings per view, as two threads would convert them.
    for (int32_t part = 0; part < 2; ++part)
    {
        const FieldInterleaving interleaving(2, part);
        ViewPart pa(*a.m_surface, interleaving);
        ViewPart pb(*b.m_surface, interleaving);
        ViewPart pc(*c.m_surface, interleaving);
        qvvListSurfaceNailSetAdapterExchanged exchangedB(pb.m_adapter);
        qvvListSurfaceNailSetAdapterExchanged exchangedC(pc.m_adapter);
        EXPECT_TRUE(SubtractInvertedRotational_From3d_YorZNails(*field, pa.m_adapter));
        EXPECT_TRUE(SubtractInvertedRotational_From3d_YorZNails(*field, exchangedB));
        EXPECT_TRUE(SubtractInvertedRotational_From3d_XNails(*field, exchangedC));
        EXPECT_TRUE(pa.m_adapter.HasChanged());
        EXPECT_TRUE(exchangedB.HasChanged());
        EXPECT_TRUE(exchangedC.HasChanged());
    }

    // Nail by nail against the profile; float heights over a length of 10.
    const long double nailTolerance = 2e-4L;
    const Scaling& ax = a.m_surface->GetXScaling();
    const Scaling& ay = a.m_surface->GetYScaling();
    long double sampledRadial = 0.0L;
    int failures = 0;
    for (int32_t j = 0; j < ay.m_count; ++j)
        for (int32_t i = 0; i < ax.m_count; ++i)
        {
            const long double expected =
                RadialViewLength(profile, Coordinate(ax, i), Coordinate(ay, j));
            sampledRadial += expected;
            if (std::fabs(a.Length(i, j) - expected) > nailTolerance && failures++ < 5)
                ADD_FAILURE() << "first radial view nail " << i << ", " << j << ": "
                              << static_cast<double>(a.Length(i, j)) << " instead of "
                              << static_cast<double>(expected);
            if (std::fabs(b.Length(j, i) - expected) > nailTolerance && failures++ < 5)
                ADD_FAILURE() << "second radial view nail " << j << ", " << i << ": "
                              << static_cast<double>(b.Length(j, i)) << " instead of "
                              << static_cast<double>(expected);
        }
    const Scaling& cx = c.m_surface->GetXScaling();
    const Scaling& cy = c.m_surface->GetYScaling();
    long double sampledAxial = 0.0L;
    for (int32_t j = 0; j < cy.m_count; ++j)
        for (int32_t i = 0; i < cx.m_count; ++i)
        {
            const long double r = std::hypot(Coordinate(cx, i), Coordinate(cy, j));
            const long double expected = AxialViewLength(profile, r);
            sampledAxial += expected;
            if (std::fabs(c.Length(i, j) - expected) > nailTolerance && failures++ < 5)
                ADD_FAILURE() << "axial view nail " << i << ", " << j << " at radius "
                              << static_cast<double>(r) << ": "
                              << static_cast<double>(c.Length(i, j)) << " instead of "
                              << static_cast<double>(expected);
        }
    EXPECT_EQ(0, failures);

    // The sampled part against its closed form: chords sum to the disc
    // within a fraction of a percent; grid points of a disc within a percent.
    const long double area = static_cast<long double>(kStep) * kStep;
    const long double exact = ClosedFormVolume(profile);
    const long double va = a.Volume();
    const long double vb = b.Volume();
    const long double vc = c.Volume();
    EXPECT_NEAR(static_cast<double>(sampledRadial * area), static_cast<double>(va), 1e-3);
    EXPECT_NEAR(static_cast<double>(sampledAxial * area), static_cast<double>(vc), 1e-3);
    EXPECT_NEAR(1.0, static_cast<double>(va / exact), 3e-3);
    EXPECT_NEAR(1.0, static_cast<double>(vb / exact), 3e-3);
    EXPECT_NEAR(1.0, static_cast<double>(vc / exact), 1e-2);
    EXPECT_NEAR(1.0, static_cast<double>(va / vb), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, RotationalTo3dVolumes,
    ::testing::Values(ConversionCase{"Cylinder", {{2.05f, 7.05f, 0.0f, 3.05f}}},
                      ConversionCase{"Annulus", {{1.05f, 8.95f, 1.55f, 3.45f}}},
                      ConversionCase{"Step",
                                     {{0.55f, 4.05f, 0.0f, 3.55f}, {4.05f, 9.05f, 0.0f, 1.95f}}},
                      ConversionCase{"SteppedBore",
                                     {{0.55f, 5.05f, 1.05f, 3.55f}, {5.05f, 9.05f, 2.05f, 3.55f}}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// A first radial view of its own with a rotational field whose axial nail at
// x = 5 lost the annulus [1.05, 2.05]; all other nails are full.
class RotationalTo3dRadialNails : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const float extent[3] = {kLength, 2.0f * kHalfWidth, 2.0f * kHalfWidth};
        const float origin[3] = {0.0f, -kHalfWidth, -kHalfWidth};
        m_view.reset(new View(extent, origin));
        m_field = MakeField({{0.0f, kLength, 0.0f, kMaxRadius}});
        qvvSurfaceElementList& nail = *m_field->GetFieldX().GetNail(kAxialCell);
        FillNail({{0.0f, kInner}, {kOuter, kMaxRadius}}, nail);
    }

    static constexpr int32_t kAxialCell = 50;
    static constexpr float kInner = 1.05f;
    static constexpr float kOuter = 2.05f;
    std::unique_ptr<View> m_view;
    std::unique_ptr<qvvDexelField2d> m_field;
};

TEST_F(RotationalTo3dRadialNails, AnnulusGivesTwoMirroredIntervalsOrOneAcrossTheAxisPlane)
{
    ViewPart part(*m_view->m_surface, FieldInterleaving());
    EXPECT_TRUE(SubtractInvertedRotational_From3d_YorZNails(*m_field, part.m_adapter));
    // Only the nails of axial cell 50 were asked, and those reached: rows
    // with |y| < 2.05, i.e. y = -2.0 ... 2.0.
    EXPECT_EQ(part.m_adapter.GetChangeCount(), part.m_adapter.GetCallCount());
    // 21 rows inside the inner circle cut twice, 20 between the circles once.
    EXPECT_EQ(21u * 2u + 20u, part.m_adapter.GetChangeCount());

    const Scaling& sy = m_view->m_surface->GetYScaling();
    const float o = -kHalfWidth;
    struct Row
    {
        int32_t row;
        size_t elements;
    };
    // y = 0.5 (inner circle reached: two intervals), 1.5 (one across the axis
    // plane), 2.5 (beyond the annulus: untouched).
    for (const Row& row : {Row{45, 6}, Row{55, 4}, Row{65, 2}})
    {
        const float y = static_cast<float>(row.row) * sy.m_step + sy.m_origin;
        SCOPED_TRACE(testing::Message() << "y = " << y);
        const qvvSurfaceElementList& nail = *m_view->m_surface->GetNail(kAxialCell, row.row);
        ASSERT_EQ(row.elements, nail.size());
        const float zo = std::sqrt(kOuter * kOuter - y * y);
        if (row.elements == 2)
        {
            EXPECT_TRUE(m_view->m_surface->IsSharedNail(&nail));
            continue;
        }
        EXPECT_NEAR(-zo - o, nail[1].m_height, 1e-5);
        EXPECT_NEAR(zo - o, nail[nail.size() - 2].m_height, 1e-5);
        // The outer circle's boundaries face the axis: (0, -y, -+z) / r.
        EXPECT_NEAR(-y / kOuter, nail[1].m_data.m_normalY, 1e-5);
        EXPECT_NEAR(zo / kOuter, nail[1].m_data.m_normalZ, 1e-5);
        EXPECT_NEAR(-zo / kOuter, nail[nail.size() - 2].m_data.m_normalZ, 1e-5);
        EXPECT_FLOAT_EQ(kBoundaryValue, nail[1].m_data.m_value);
        if (row.elements == 6)
        {
            const float zi = std::sqrt(kInner * kInner - y * y);
            EXPECT_NEAR(-zi - o, nail[2].m_height, 1e-5);
            EXPECT_NEAR(zi - o, nail[3].m_height, 1e-5);
            // The inner circle's boundaries face away from the axis.
            EXPECT_NEAR(y / kInner, nail[3].m_data.m_normalY, 1e-5);
            EXPECT_NEAR(zi / kInner, nail[3].m_data.m_normalZ, 1e-5);
            EXPECT_NEAR(-zi / kInner, nail[2].m_data.m_normalZ, 1e-5);
        }
    }
    // The other axial cells are full and skipped.
    for (int32_t i = 0; i < m_view->m_surface->GetXScaling().m_count; ++i)
    {
        if (i != kAxialCell)
        {
            EXPECT_TRUE(m_view->m_surface->IsSharedNail(m_view->m_surface->GetNail(i, 45)));
        }
    }
}

TEST_F(RotationalTo3dRadialNails, FullOrUnevenNailsAreSkipped)
{
    // Three elements: logged with "ShowDebugMessages" on, and skipped.
    qvvSurfaceElementList& nail = *m_field->GetFieldX().GetNail(kAxialCell);
    nail.pop_back();
    ASSERT_EQ(3u, nail.size());
    const qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    const qvvtest::DebugCapture capture;
    ViewPart part(*m_view->m_surface, FieldInterleaving());
    EXPECT_FALSE(SubtractInvertedRotational_From3d_YorZNails(*m_field, part.m_adapter));
    EXPECT_EQ(0u, part.m_adapter.GetCallCount());
    EXPECT_FALSE(part.m_adapter.HasChanged());
    int warnings = 0;
    for (const std::string& line : capture.Lines())
        if (line.find("Warning: Ortho-element in turning-buffer with uneven intersections!") !=
            std::string::npos)
        {
            ++warnings;
            EXPECT_EQ(0u, line.find("ORIBEL: qvvConvertRotationalTo3d (111):\t "));
        }
    EXPECT_EQ(1, warnings);
}

// Scalings that differ in count, origin or step are refused before any nail
// is written, through both axis orders.
TEST(RotationalTo3dScaling, MismatchThrowsBeforeAnyWrite)
{
    const std::string text = "Rotational-scaling does not match underlying x-scaling of "
                             "dexel-field in SubtractInvertedRotational_From3d_YorZNails!";
    const std::unique_ptr<qvvDexelField2d> field = MakeField({{2.05f, 7.05f, 0.0f, 3.05f}});
    struct Case
    {
        const char* name;
        float length;
        float origin;
    };
    // 10.1 long: other cells; origin 1e-5 off; 10.001 long: step 1e-5 off.
    for (const Case& c :
         {Case{"longer", 10.1f, 0.0f}, Case{"origin", 10.0f, 1e-5f}, Case{"step", 10.001f, 0.0f}})
    {
        SCOPED_TRACE(c.name);
        const float extentA[3] = {c.length, 8.0f, 8.0f};
        const float originA[3] = {c.origin, -4.0f, -4.0f};
        const float extentB[3] = {8.0f, c.length, 8.0f};
        const float originB[3] = {-4.0f, c.origin, -4.0f};
        View a(extentA, originA);
        View b(extentB, originB);
        ViewPart pa(*a.m_surface, FieldInterleaving(2, 1));
        ViewPart pb(*b.m_surface, FieldInterleaving(2, 1));
        qvvListSurfaceNailSetAdapterExchanged exchangedB(pb.m_adapter);
        for (int exchanged = 0; exchanged < 2; ++exchanged)
        {
            try
            {
                if (exchanged)
                    SubtractInvertedRotational_From3d_YorZNails(*field, exchangedB);
                else
                    SubtractInvertedRotational_From3d_YorZNails(*field, pa.m_adapter);
                ADD_FAILURE() << "no error";
            }
            catch (const misc::qvException& error)
            {
                EXPECT_EQ(text, error.GetErrorMessage());
            }
        }
        EXPECT_EQ(0u, pa.m_adapter.GetCallCount());
        EXPECT_EQ(0u, exchangedB.GetCallCount());
        for (const View* v : {&a, &b})
            for (const qvvSurfaceElementList* nail : *v->m_surface)
                ASSERT_TRUE(v->m_surface->IsSharedNail(nail));
    }
}

} // namespace

} // namespace test_rotational_to_3d
