#include "platform/qvGL.h"
#include "verifier/collision/kblProfilePolygon.h"
#include "verifier/simulation/qvvTurningIntersectionBuffer.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestMeshes.h"
#include "verifier/tests/qvvTurnedStock.h"
#include "verifier/util/qvvFieldInterleaving.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace test_turning_buffer
{

namespace
{

using ::FieldInterleaving;
using Korbel::ProfilePolygon;
using qvvtest::P3;
using qvvtest::Turned;
using Verifier::qvvCutMarker;
using Verifier::qvvDexelField1d;
using Verifier::qvvDexelField2d;
using Verifier::qvvExtFieldWorkpiece;
using Verifier::qvvListSurface;
using Verifier::qvvListSurfaceGridXY;
using Verifier::qvvListSurfaceInterleavedScaling;
using Verifier::qvvListSurfaceNailSetAdapter;
using Verifier::qvvListSurfaceView;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvTurningIntersectionBuffer;
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;
typedef Korbel::Vector<double, 2> V2;

// A cylinder stock about x, cut by the buffer as a lathe would.
constexpr float kStart = -2.0f;
constexpr float kEnd = 2.0f;
constexpr float kRadius = 1.5f;
constexpr float kPrecision = 0.1f;

// The rectangle [u0, u1] x [v0, v1] of the (axial, radial) plane, counter-
// clockwise.
ProfilePolygon Rectangle(double u0, double v0, double u1, double v1)
{
    ProfilePolygon polygon;
    polygon.AddEdge(V2(u0, v0), V2(u1, v0), 1);
    polygon.AddEdge(V2(u1, v0), V2(u1, v1), 2);
    polygon.AddEdge(V2(u1, v1), V2(u0, v1), 3);
    polygon.AddEdge(V2(u0, v1), V2(u0, v0), 4);
    return polygon;
}

qvvCutMarker Marker(float value)
{
    qvvCutMarker marker;
    marker.m_value = value;
    marker.m_flag1 = 1;
    return marker;
}

float Coord(const Scaling& s, int32_t k)
{
    return static_cast<float>(k) * s.m_step + s.m_origin;
}

// Material along a nail.
float MaterialLength(const qvvSurfaceElementList& nail)
{
    float length = 0.0f;
    for (size_t k = 0; k + 1 < nail.size(); k += 2)
        length += nail[k + 1].m_height - nail[k].m_height;
    return length;
}

// The three views of a turned cylinder with the turning intersector's
// adapters, turning axis x: first radial view XYZ, axial view YZX, second
// radial view ZXY.
struct TurnedStock
{
    qvvExtFieldWorkpiece workpiece;
    std::unique_ptr<qvvListSurfaceNailSetAdapter> adapters[3];

    explicit TurnedStock(const FieldInterleaving& interleaving = FieldInterleaving(1, 0))
    {
        qvvtest::SetUpWorkpiece(workpiece, P3(kStart, -kRadius, -kRadius),
                                P3(kEnd, kRadius, kRadius), kPrecision);
        qvvtest::FillTurned(workpiece, Turned{kStart, kEnd, 0.0f, kRadius});
        for (int v = 0; v < 3; ++v)
        {
            qvvListSurface& surface = View(v);
            qvvListSurfaceGridXY grid;
            grid.m_x = surface.GetXScaling();
            grid.m_y = qvvListSurfaceInterleavedScaling(surface.GetYScaling(), interleaving);
            adapters[v].reset(new qvvListSurfaceNailSetAdapter(surface, nullptr, grid, 0.0f));
        }
    }

    qvvListSurface& View(int v)
    {
        return workpiece.GetView(static_cast<qvvExtFieldWorkpiece::ViewIndex>(v));
    }

    std::unique_ptr<qvvTurningIntersectionBuffer> MakeBuffer()
    {
        return std::unique_ptr<qvvTurningIntersectionBuffer>(
            new qvvTurningIntersectionBuffer(*adapters[0], *adapters[1], *adapters[2]));
    }

    // Material length of every nail of a view, x fastest.
    std::vector<float> Lengths(int v)
    {
        const qvvListSurfaceView view(View(v));
        std::vector<float> lengths;
        for (int32_t j = 0; j < view.GetYScaling().m_count; ++j)
            for (int32_t i = 0; i < view.GetXScaling().m_count; ++i)
                lengths.push_back(MaterialLength(*view.GetNail(i, j)));
        return lengths;
    }
};

// Every nail of both fields of the buffer holds its whole range again.
void ExpectFullNails(const qvvDexelField2d& field)
{
    for (const qvvDexelField1d* family : {&field.GetFieldX(), &field.GetFieldY()})
        for (int32_t k = 0; k < family->GetCount(); ++k)
        {
            const qvvSurfaceElementList& nail = *family->GetNail(k);
            ASSERT_EQ(nail.size(), 2u) << "nail " << k;
            EXPECT_EQ(nail[0].m_height, family->GetRangeMinimum()) << "nail " << k;
            EXPECT_EQ(nail[1].m_height, family->GetRangeMaximum()) << "nail " << k;
        }
}

// Whether two workpieces hold the same boundaries in every nail of every view.
void ExpectSameNails(TurnedStock& a, TurnedStock& b)
{
    for (int v = 0; v < 3; ++v)
    {
        const qvvListSurfaceView va(a.View(v));
        const qvvListSurfaceView vb(b.View(v));
        size_t differing = 0;
        for (int32_t j = 0; j < va.GetYScaling().m_count; ++j)
            for (int32_t i = 0; i < va.GetXScaling().m_count; ++i)
            {
                const qvvSurfaceElementList& na = *va.GetNail(i, j);
                const qvvSurfaceElementList& nb = *vb.GetNail(i, j);
                bool same = na.size() == nb.size();
                for (size_t k = 0; same && k < na.size(); ++k)
                    same = na[k].m_height == nb[k].m_height &&
                           na[k].m_data.m_normalX == nb[k].m_data.m_normalX &&
                           na[k].m_data.m_normalY == nb[k].m_data.m_normalY &&
                           na[k].m_data.m_normalZ == nb[k].m_data.m_normalZ &&
                           na[k].m_data.m_value == nb[k].m_data.m_value;
                differing += same ? 0 : 1;
            }
        EXPECT_EQ(differing, 0u) << "view " << v;
    }
}

class ThreadCount
{
public:
    explicit ThreadCount(int threads) : m_previous(omp_get_max_threads())
    {
        omp_set_num_threads(threads);
    }
    ~ThreadCount() { omp_set_num_threads(m_previous); }

private:
    int m_previous;
};

// A turned step: [a, b] down to radius kInner, [b, c] down to kCore, with
// a, b, c halfway between the axial grid lines.
struct Step
{
    double a, b, c;
    static constexpr double kInner = 0.8;
    static constexpr double kCore = 0.4;

    explicit Step(const Scaling& axial)
    {
        const auto between = [&](float x)
        {
            const int32_t k = static_cast<int32_t>(std::floor((x - axial.m_origin) / axial.m_step));
            return static_cast<double>(Coord(axial, k)) + 0.5 * axial.m_step;
        };
        a = between(-0.95f);
        b = between(0.55f);
        c = between(1.55f);
    }

    // The radius the step leaves at axial position x.
    double RadiusAt(double x) const
    {
        if (x > a && x < b)
            return kInner;
        if (x > b && x < c)
            return kCore;
        return kRadius;
    }

    void Cut(qvvTurningIntersectionBuffer& buffer) const
    {
        // Both reach beyond the stock's radius.
        EXPECT_TRUE(buffer.AddPolygon(Rectangle(a, kInner, b, kRadius + 1.0), Marker(7.0f)));
        EXPECT_TRUE(buffer.AddPolygon(Rectangle(b, kCore, c, kRadius + 1.0), Marker(8.0f)));
    }
};

// 2 sqrt(r^2 - d^2) where the circle reaches d.
double Chord(double r, double d)
{
    return std::fabs(d) < r ? 2.0 * std::sqrt(r * r - d * d) : 0.0;
}

TEST(TurningIntersectionBuffer, FlushWithoutCutsGivesFalseAndLeavesTheViews)
{
    TurnedStock stock;
    std::vector<float> before[3];
    for (int v = 0; v < 3; ++v)
        before[v] = stock.Lengths(v);
    auto buffer = stock.MakeBuffer();
    EXPECT_FALSE(buffer->IsDirty());
    EXPECT_FALSE(buffer->Flush());

    // Polygons that miss the field change nothing and leave the buffer
    // clean: beyond the axial end, and at radii beyond the field.
    const Scaling& axial = buffer->GetBufferField()->GetFieldX().GetScaling();
    const double end = Coord(axial, axial.m_count - 1);
    EXPECT_FALSE(buffer->AddPolygon(Rectangle(end + 1.0, 0.2, end + 2.0, 1.0), Marker(1.0f)));
    EXPECT_FALSE(buffer->AddPolygon(Rectangle(-1.0, 10.0, 1.0, 11.0), Marker(1.0f)));
    EXPECT_FALSE(buffer->AddPolygon(ProfilePolygon(), Marker(1.0f)));
    EXPECT_FALSE(buffer->IsDirty());
    EXPECT_FALSE(buffer->Flush());
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(stock.Lengths(v), before[v]) << "view " << v;
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(stock.adapters[v]->GetCallCount(), 0u) << "view " << v;
}

TEST(TurningIntersectionBuffer, FlushConvertsOnceAndResetsToFullNails)
{
    TurnedStock stock;
    auto buffer = stock.MakeBuffer();
    const Step step(stock.View(0).GetXScaling());
    step.Cut(*buffer);
    EXPECT_TRUE(buffer->IsDirty());
    // A polygon inside material already removed changes nothing and keeps
    // the buffer dirty.
    EXPECT_FALSE(buffer->AddPolygon(Rectangle(step.a, 1.0, step.b, 1.2), Marker(9.0f)));
    EXPECT_TRUE(buffer->IsDirty());

    EXPECT_TRUE(buffer->Flush());
    EXPECT_FALSE(buffer->IsDirty());
    ExpectFullNails(*buffer->GetBufferField());
    // The first radial view is cut through the intersector's own adapter,
    // the other two through exchanged copies.
    EXPECT_TRUE(stock.adapters[0]->HasChanged());

    // Nothing new: no conversion.
    const std::vector<float> after = stock.Lengths(1);
    EXPECT_FALSE(buffer->Flush());
    EXPECT_EQ(stock.Lengths(1), after);

    // The same cut again finds its material gone from the buffer's fresh
    // field, but the views have nothing more to lose.
    step.Cut(*buffer);
    EXPECT_FALSE(buffer->Flush());
}

// The turned step against its closed form, nail by nail and in volume.
TEST(TurningIntersectionBuffer, FlushTurnsTheStepIntoAllThreeViews)
{
    TurnedStock stock;
    std::vector<float> before[3];
    for (int v = 0; v < 3; ++v)
        before[v] = stock.Lengths(v);
    auto buffer = stock.MakeBuffer();
    const Step step(stock.View(0).GetXScaling());
    step.Cut(*buffer);
    ASSERT_TRUE(buffer->Flush());

    const double removedVolume =
        M_PI * (kRadius * kRadius - Step::kInner * Step::kInner) * (step.b - step.a) +
        M_PI * (kRadius * kRadius - Step::kCore * Step::kCore) * (step.c - step.b);
    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE("view " + std::to_string(v));
        const qvvListSurfaceView view(stock.View(v));
        const Scaling& xs = view.GetXScaling();
        const Scaling& ys = view.GetYScaling();
        const std::vector<float> after = stock.Lengths(v);
        double removed = 0.0;
        size_t checked = 0;
        size_t wrong = 0;
        for (int32_t j = 0; j < ys.m_count; ++j)
            for (int32_t i = 0; i < xs.m_count; ++i)
            {
                const size_t n = static_cast<size_t>(i) + static_cast<size_t>(j) * xs.m_count;
                const double got = before[v][n] - after[n];
                removed += got;
                const double p = Coord(xs, i);
                const double q = Coord(ys, j);
                double expected = 0.0;
                double tolerance = 1e-3;
                if (v != 1)
                {
                    // Nails across the axis: XYZ over (x, y), ZXY over (z, x).
                    const double x = v == 0 ? p : q;
                    const double d = v == 0 ? q : p;
                    if (x < kStart || x > kEnd)
                        continue;
                    expected = Chord(kRadius, d) - Chord(step.RadiusAt(x), d);
                }
                else
                {
                    // Nails along the axis at radius rho: the boundaries come
                    // from the profile's cells, so skip the cells around the
                    // radii of the step.
                    const double rho = std::sqrt(p * p + q * q);
                    const double margin = 1.5 * kPrecision;
                    if (std::fabs(rho - Step::kInner) < margin ||
                        std::fabs(rho - Step::kCore) < margin || std::fabs(rho - kRadius) < margin)
                        continue;
                    if (rho < kRadius && rho > Step::kInner)
                        expected = step.c - step.a;
                    else if (rho < kRadius && rho > Step::kCore)
                        expected = step.c - step.b;
                    tolerance = 0.2 * kPrecision;
                }
                ++checked;
                if (std::fabs(got - expected) > tolerance)
                {
                    if (++wrong <= 5)
                        ADD_FAILURE() << "nail (" << i << ", " << j << "): removed " << got
                                      << ", expected " << expected;
                }
            }
        EXPECT_GT(checked, 400u);
        EXPECT_EQ(wrong, 0u);
        // The grid samples the circles: a few per cent.
        EXPECT_NEAR(removed * xs.m_step * ys.m_step, removedVolume, 0.03 * removedVolume);
    }
}

// The conversion's workers share rows and adapters: one thread and several
// give the same nails.
TEST(TurningIntersectionBuffer, FlushGivesTheSameNailsOnOneAndSeveralThreads)
{
    TurnedStock serial;
    TurnedStock parallel;
    {
        ThreadCount one(1);
        auto buffer = serial.MakeBuffer();
        Step(serial.View(0).GetXScaling()).Cut(*buffer);
        // A bore through the axis as well: the mirrored cut.
        EXPECT_TRUE(buffer->AddPolygon(Rectangle(-1.75, -0.3, -1.25, 0.3), Marker(9.0f)));
        ASSERT_TRUE(buffer->Flush());
    }
    {
        ThreadCount several(std::max(3, omp_get_num_procs()));
        auto buffer = parallel.MakeBuffer();
        Step(parallel.View(0).GetXScaling()).Cut(*buffer);
        EXPECT_TRUE(buffer->AddPolygon(Rectangle(-1.75, -0.3, -1.25, 0.3), Marker(9.0f)));
        ASSERT_TRUE(buffer->Flush());
    }
    ExpectSameNails(serial, parallel);
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(serial.adapters[v]->GetChangeCount(), parallel.adapters[v]->GetChangeCount())
            << "view " << v;
}

// A polygon across the axis cuts the core through its mirror image too, and
// one reaching past the last axial line is cut up to that line.
TEST(TurningIntersectionBuffer, RotationalCutMirrorsAndClampsToTheField)
{
    TurnedStock stock;
    auto buffer = stock.MakeBuffer();
    const qvvDexelField2d& field = *buffer->GetBufferField();
    const qvvDexelField1d& axial = field.GetFieldX();
    const Scaling& s = axial.GetScaling();
    const int32_t last = s.m_count - 1;
    const double u0 = Coord(s, last - 2) - 0.5 * s.m_step;
    // Radially from -0.45 to 0.25: mirrored it reaches 0.45.
    ASSERT_TRUE(buffer->AddPolygon(Rectangle(u0, -0.45, Coord(s, last) + 3.0, 0.25), Marker(5.0f)));
    for (int32_t k = 0; k <= last; ++k)
    {
        SCOPED_TRACE("axial line " + std::to_string(k));
        const qvvSurfaceElementList& nail = *axial.GetNail(k);
        if (k < last - 2)
        {
            ASSERT_EQ(nail.size(), 2u);
            continue;
        }
        // Material left from the cut's mirrored top to the range's end.
        ASSERT_EQ(nail.size(), 2u);
        EXPECT_NEAR(nail[0].m_height + axial.GetOffset(), 0.45f, 1e-5f);
        EXPECT_EQ(nail[1].m_height, axial.GetRangeMaximum());
        // The new lower boundary faces the material above it; it carries the
        // marker's value and flag.
        EXPECT_LT(nail[0].m_data.m_normalZ, 0.0f);
        EXPECT_EQ(nail[0].m_data.m_value, 5.0f);
        EXPECT_EQ(nail[0].m_data.m_flag, 1);
    }
    // The radial field's lines below 0.45 lose the same axial range.
    const qvvDexelField1d& radial = field.GetFieldY();
    const Scaling& r = radial.GetScaling();
    for (int32_t k = 0; k < r.m_count; ++k)
    {
        const float v = Coord(r, k);
        const qvvSurfaceElementList& nail = *radial.GetNail(k);
        SCOPED_TRACE("radial line " + std::to_string(k));
        if (std::fabs(std::fabs(v) - 0.45f) < 1e-3f)
            continue;
        if (std::fabs(v) > 0.45f)
        {
            EXPECT_EQ(nail.size(), 2u);
            continue;
        }
        ASSERT_EQ(nail.size(), 2u);
        EXPECT_EQ(nail[0].m_height, radial.GetRangeMinimum());
        EXPECT_NEAR(nail[1].m_height + radial.GetOffset(), u0, 1e-5);
        EXPECT_GT(nail[1].m_data.m_normalZ, 0.0f);
    }
}

// With "DrawTurningBuffer" the field keeps what was cut, so the drawing shows
// it, and a later flush converts it again.
TEST(TurningIntersectionBuffer, DrawTurningBufferKeepsTheField)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nDrawTurningBuffer=1\n");
    TurnedStock stock;
    auto buffer = stock.MakeBuffer();
    const Step step(stock.View(0).GetXScaling());
    step.Cut(*buffer);
    ASSERT_TRUE(buffer->Flush());
    EXPECT_FALSE(buffer->IsDirty());
    const qvvDexelField1d& axial = buffer->GetBufferField()->GetFieldX();
    size_t cutNails = 0;
    for (const qvvSurfaceElementList* nail : axial.GetNails())
        cutNails += nail->back().m_height < axial.GetRangeMaximum() ? 1 : 0;
    EXPECT_GT(cutNails, 0u);

    // A new cut flushes the old ones with it; the views have nothing more to
    // lose from them.
    const uint32_t calls = stock.adapters[0]->GetCallCount();
    EXPECT_TRUE(buffer->AddPolygon(Rectangle(step.c, 1.2, step.c + 0.2, 2.0), Marker(3.0f)));
    EXPECT_TRUE(buffer->Flush());
    EXPECT_GT(stock.adapters[0]->GetCallCount(), calls);
}

} // namespace

namespace
{

// The debug drawing: both fields as lines, then the field's extent as a
// green loop of line width 3 with lighting off.
TEST(TurningIntersectionBuffer, DrawShowsTheFieldsAndTheirExtent)
{
    TurnedStock stock;
    auto buffer = stock.MakeBuffer();
    platform::gl::GLRecorder recorder;
    const platform::gl::ScopedApi api(recorder.Table());
    buffer->Draw();
    const std::vector<std::string>& calls = recorder.Calls();
    const auto loop = std::find(calls.begin(), calls.end(), "Begin(2)");
    ASSERT_NE(loop, calls.end());
    ASSERT_GE(calls.end() - loop, 6);
    const qvvDexelField1d& axial = buffer->GetBufferField()->GetFieldX();
    const Scaling& s = axial.GetScaling();
    char text[128];
    std::snprintf(text, sizeof text, "Vertex3f(%g, %g, 0)", Coord(s, 0),
                  axial.GetRangeMinimum() + axial.GetOffset());
    EXPECT_EQ(loop[1], text);
    std::snprintf(text, sizeof text, "Vertex3f(%g, %g, 0)", Coord(s, s.m_count - 1),
                  axial.GetRangeMaximum() + axial.GetOffset());
    EXPECT_EQ(loop[3], text);
    EXPECT_EQ(loop[5], "End()");
    const std::vector<std::string> before(calls.begin(), loop);
    EXPECT_NE(std::find(before.begin(), before.end(), "LineWidth(3)"), before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), "Color4f(0, 1, 0, 1)"), before.end());
    EXPECT_NE(std::find(before.begin(), before.end(), "Disable(2896)"), before.end());
    // The lines of both fields come first.
    EXPECT_GT(recorder.Count("Vertex3f"), 4u * static_cast<size_t>(s.m_count));
    EXPECT_EQ(recorder.Count("Begin"), recorder.Count("End"));
    EXPECT_EQ(recorder.Count("PushAttrib"), recorder.Count("PopAttrib"));
}

} // namespace

namespace
{

// With "ShowDebugMessages" a flush reports the time of both conversions.
TEST(TurningIntersectionBuffer, FlushLogsTheConversionTimes)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    TurnedStock stock;
    auto buffer = stock.MakeBuffer();
    Step(stock.View(0).GetXScaling()).Cut(*buffer);
    qvvtest::DebugCapture capture;
    ASSERT_TRUE(buffer->Flush());
    const std::vector<std::string> lines = capture.Lines();
    const auto has = [&lines](const std::string& head)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&head](const std::string& line)
                           {
                               return line.rfind(head, 0) == 0 && line.size() > head.size() + 3 &&
                                      line.compare(line.size() - 3, 3, " s\n") == 0;
                           });
    };
    EXPECT_TRUE(has("ORIBEL: qvvTurningIntersectionBuffer (72):\t ortho nails needed: "));
    EXPECT_TRUE(has("ORIBEL: qvvTurningIntersectionBuffer (93):\t parallel nails needed: "));
}

} // namespace

} // namespace test_turning_buffer
