#include "platform/qvGL.h"
#include "verifier/render/qvvFieldDebugDrawing.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/tests/qvvTestFields.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvNailGroupField.h"
#include "verifier/workpiece/qvvRotationalDebugView.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace test_debug_drawing
{

using namespace Verifier;

namespace
{

// Records every GL call of the test without a context.
class Recording
{
public:
    Recording() : m_recorder(false), m_api(m_recorder.Table()) {}
    size_t Count(const char* name) const { return m_recorder.Count(name); }
    void Clear() { m_recorder.Clear(); }
    const std::vector<std::string>& Calls() const { return m_recorder.Calls(); }

private:
    platform::gl::GLRecorder m_recorder;
    platform::gl::ScopedApi m_api;
};

void ExpectBalanced(const Recording& gl)
{
    EXPECT_EQ(gl.Count("Begin"), gl.Count("End"));
    EXPECT_EQ(gl.Count("PushAttrib"), gl.Count("PopAttrib"));
    EXPECT_EQ(gl.Count("PushMatrix"), gl.Count("PopMatrix"));
}

// A dexel with the given crossings, each with a unit normal along its axis.
void SetCrossings(qvvDexelField1d& family, int index, std::initializer_list<float> heights)
{
    qvvSurfaceElementList& dexel = *family.GetNail(index);
    dexel.clear();
    float sign = -1.0f;
    for (float h : heights)
    {
        dexel.push_back(qvvSurfaceElement(h, sign, 0.0f, 0.0f, 0));
        sign = -sign;
    }
}

// Family 1: three dexels at u = 0, 1, 2; family 2: two dexels at v = 0.5, 1.
qvvDexelField2d MakeProfile()
{
    qvvDexelField1d first(qvvtest::MakeScaling(3, 1.0f, 0.0f), 0.0f, 0.0f, 1.0f);
    qvvDexelField1d second(qvvtest::MakeScaling(2, 0.5f, 0.5f), 0.0f, 0.0f, 1.0f);
    qvvDexelField2d field(std::move(first), std::move(second));
    SetCrossings(field.GetFieldX(), 0, {0.0f, 2.0f});
    SetCrossings(field.GetFieldX(), 1, {0.0f, 1.0f, 2.0f}); // broken
    SetCrossings(field.GetFieldX(), 2, {0.5f, 2.0f});
    SetCrossings(field.GetFieldY(), 0, {0.0f, 2.0f});
    SetCrossings(field.GetFieldY(), 1, {0.0f, 1.5f});
    return field;
}

TEST(RotationalDebugView, DrawsIntervalsNormalMarksAndBrokenMarkers)
{
    const qvvDexelField2d field = MakeProfile();
    const struct
    {
        const char* name;
        const char* ini;
        size_t vertices;
        size_t wideLines;
    } cases[] = {
        // Whole dexels: 2 interval ends + 2 marks of 2 vertices; broken: 2.
        {"no clip", "[DebugEngine]\nClipDisplay=0\n", 4 * 6 + 2, 1},
        // u = 2 fails the x test (family 1); v = 1 the y test (family 2).
        {"clipped", "[DebugEngine]\nClipDisplay=1\nDisplayMaxX=1.5\nDisplayMaxY=0.75\n", 2 * 6 + 2,
         1},
        {"broken one only",
         "[DebugEngine]\nClipDisplay=1\nDisplayMinX=0.5\nDisplayMaxX=1.5\n"
         "DisplayMinY=5\n",
         2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.ini);
        Recording gl;
        qvvRotationalDebugView view(field, 0);
        view.DrawRotationalDebugView();
        EXPECT_EQ(c.vertices, gl.Count("Vertex3f"));
        // The view and each family set width 1; the marker 5 and back to 1.
        EXPECT_EQ(3 + 2 * c.wideLines, gl.Count("LineWidth"));
        EXPECT_EQ(3u, gl.Count("Disable")) << "lighting off in the view and both families";
        ExpectBalanced(gl);
    }
}

TEST(RotationalDebugView, UnknownAxisThrowsWithTheStateRestored)
{
    const qvvDexelField2d field = MakeProfile();
    Recording gl;
    qvvRotationalDebugView view(field, 7);
    try
    {
        view.DrawRotationalDebugView();
        FAIL() << "no exception";
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ("Unknown turning-axis!", error.GetErrorMessage());
        EXPECT_EQ(0u, error.GetErrorCode());
    }
    EXPECT_EQ(0u, gl.Count("Vertex3f"));
    ExpectBalanced(gl);
}

// A 3-view box stock of 4 x 3 x 2 cells of size 1.
class FieldDebugDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvvGeometry geometry;
        geometry.SetBox(cadcam::qvTPoint3d<float>(0, 0, 0), cadcam::qvTPoint3d<float>(4, 3, 2));
        m_workpiece.SetThreeViews(true);
        m_workpiece.SetPrecision(1.0f);
        m_workpiece.SetGeometry(geometry);
    }
    void TearDown() override { SetSelectedDebugDisplayBoxActive(false); }

    qvvExtFieldWorkpiece m_workpiece;
};

TEST_F(FieldDebugDrawing, NailSwitchesDecideWhatIsDrawn)
{
    const qvvWorkpiece::FieldScalings s = m_workpiece.GetFieldScalings();
    const int nx = s.m_x.m_count, ny = s.m_y.m_count, nz = s.m_z.m_count;
    const struct
    {
        const char* name;
        const char* ini;
        bool drawsAny;
    } cases[] = {
        {"all views off", "[DebugEngine]\nShowXNails=0\nShowYNails=0\nShowZNails=0\n", false},
        {"z only", "[DebugEngine]\nShowXNails=0\nShowYNails=0\n", true},
        {"default: all views", "[DebugEngine]\n", true},
    };
    size_t zOnly = 0, all = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.ini);
        Recording gl;
        DrawNailSegments(m_workpiece, -5, nx + 5, -5, ny + 5, -5, nz + 5);
        if (!c.drawsAny)
        {
            EXPECT_TRUE(gl.Calls().empty());
        }
        ExpectBalanced(gl);
        if (std::string(c.name) == "z only")
            zOnly = gl.Count("Vertex3f");
        else if (c.drawsAny)
            all = gl.Count("Vertex3f");
    }
    // Every segment is two vertices; the box has material in some nails.
    EXPECT_GT(zOnly, 0u);
    EXPECT_EQ(0u, zOnly % 2);
    EXPECT_GT(all, zOnly);
}

TEST_F(FieldDebugDrawing, SkipStepDrawsEverySecondRowAndColumn)
{
    const qvvWorkpiece::FieldScalings s = m_workpiece.GetFieldScalings();
    const int nx = s.m_x.m_count, ny = s.m_y.m_count, nz = s.m_z.m_count;
    const qvvListSurface& xyz = m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ);
    // Oracle: interval pairs of the nails the walk visits.
    const auto expected = [&](int step)
    {
        size_t vertices = 0;
        for (int i = 0; i < nx; i += step)
            for (int j = 0; j < ny; j += step)
                vertices += 2 * (xyz.GetNail(i, j)->size() / 2);
        return vertices;
    };
    for (int skip : {0, 1})
    {
        SCOPED_TRACE(skip);
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowXNails=0\nShowYNails=0\n"
                                              "DumpNailSkipStep=" +
                                              std::to_string(skip) + "\n");
        Recording gl;
        DrawNailPoints(m_workpiece, 0, nx, 0, ny, -1, nz + 1);
        EXPECT_EQ(expected(skip + 1), gl.Count("Vertex3f"));
    }
}

TEST_F(FieldDebugDrawing, AgreeingViewsShowNoDefects)
{
    const qvvWorkpiece::FieldScalings s = m_workpiece.GetFieldScalings();
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    Recording gl;
    EXPECT_EQ(0, DrawDefects(m_workpiece, 0, s.m_x.m_count, 0, s.m_y.m_count, 0, s.m_z.m_count));
    EXPECT_EQ(0u, gl.Count("Vertex3f"));
    ExpectBalanced(gl);
    for (const std::string& line : capture.Lines())
        EXPECT_EQ(std::string::npos, line.find("Number of defects drawn"));
}

TEST_F(FieldDebugDrawing, PickedCellGivesTheSelectionBoxAroundIt)
{
    const qvvWorkpiece::FieldScalings s = m_workpiece.GetFieldScalings();
    const qvVeskanVerifier::FieldCoordinateScaling* axes[3] = {&s.m_x, &s.m_y, &s.m_z};
    // A point inside cell 2 on every axis, half width 2: cells 1 to 3.
    const cadcam::qvTPoint3d<float> point(s.m_x.m_origin + 2.5f * s.m_x.m_step,
                                          s.m_y.m_origin + 2.5f * s.m_y.m_step,
                                          s.m_z.m_origin + 2.5f * s.m_z.m_step);
    SetDebugClipBoxAroundPoint(point, 2, m_workpiece);
    EXPECT_FALSE(IsSelectedDebugDisplayBoxActive());
    const qvvDebugDisplayBox box = GetSelectedDebugDisplayBox();
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        const float step = axes[axis]->m_step, origin = axes[axis]->m_origin;
        EXPECT_NEAR(origin + 1.0f * step - 0.1f * step, box.m_min[axis], 1e-5);
        EXPECT_NEAR(origin + 4.0f * step + 0.1f * step, box.m_max[axis], 1e-5);
    }
}

// The grid of the 4 x 3 x 2 stock (nodes at whole numbers) holding only the
// block [0.5, 3.5] x [0.5, 2.5] x [0.5, 1.5] in all three views: the nails
// through the nodes x 1..3, y 1..2, z 1, all of them private. The faces lie
// between nodes, so every cross section is that rectangle exactly.
const float kBlockMin[3] = {0.5f, 0.5f, 0.5f};
const float kBlockMax[3] = {3.5f, 2.5f, 1.5f};

void WriteBlock(qvvExtFieldWorkpiece& workpiece)
{
    // View, its grid axes and its nail axis in world axes.
    const struct
    {
        qvvExtFieldWorkpiece::ViewIndex view;
        int first, second, nail;
    } views[] = {{qvvExtFieldWorkpiece::VIEW_XYZ, 0, 1, 2},
                 {qvvExtFieldWorkpiece::VIEW_YZX, 1, 2, 0},
                 {qvvExtFieldWorkpiece::VIEW_ZXY, 2, 0, 1}};
    for (const auto& v : views)
    {
        qvvListSurface& surface = workpiece.GetView(v.view);
        const float offset = surface.GetOrigin()[2];
        const qvVeskanVerifier::FieldCoordinateScaling& su = surface.GetXScaling();
        const qvVeskanVerifier::FieldCoordinateScaling& sw = surface.GetYScaling();
        for (int i = 0; i < su.m_count; ++i)
            for (int j = 0; j < sw.m_count; ++j)
            {
                qvvSurfaceElementList& nail = *surface.GetNailForWrite(i, j);
                nail.clear();
                const float u = i * su.m_step + su.m_origin;
                const float w = j * sw.m_step + sw.m_origin;
                if (kBlockMin[v.first] < u && u < kBlockMax[v.first] && kBlockMin[v.second] < w &&
                    w < kBlockMax[v.second])
                {
                    nail.push_back(qvvSurfaceElement(kBlockMin[v.nail] - offset, 0, 0, -1, 0));
                    nail.push_back(qvvSurfaceElement(kBlockMax[v.nail] - offset, 0, 0, 1, 0));
                }
                nail.SetTopHeight(nail.empty() ? 3e38f : nail.back().m_height);
            }
    }
}

typedef std::array<float, 3> Vertex;

Vertex ParseVertex(const std::string& call)
{
    Vertex v{};
    EXPECT_EQ(3, std::sscanf(call.c_str(), "Vertex3f(%f, %f, %f)", &v[0], &v[1], &v[2])) << call;
    return v;
}

// Distance of the point from the surface of the block (0 on a face).
float DistanceFromBlockSurface(const Vertex& p)
{
    float outside = 0.0f;
    float inside = std::numeric_limits<float>::max();
    for (int a = 0; a < 3; ++a)
    {
        outside = std::max(outside, std::max(kBlockMin[a] - p[a], p[a] - kBlockMax[a]));
        inside = std::min(inside, std::min(p[a] - kBlockMin[a], kBlockMax[a] - p[a]));
    }
    return outside > 0.0f ? outside : inside;
}

TEST_F(FieldDebugDrawing, CrossSectionsTraceTheBlockInEveryPairAndSlice)
{
    WriteBlock(m_workpiece);
    // Local vertex (plane x, slice, plane y) in the frame of the pair's first
    // view, back to world x, y, z: pair XYZ-YZX draws (x, y, z), YZX-ZXY
    // (y, z, x), ZXY-XYZ (z, x, y).
    const std::function<Vertex(const Vertex&)> toWorld[3] = {[](const Vertex& l) { return l; },
                                                             [](const Vertex& l) {
                                                                 return Vertex{l[2], l[0], l[1]};
                                                             },
                                                             [](const Vertex& l) {
                                                                 return Vertex{l[1], l[2], l[0]};
                                                             }};
    // Yellow, cyan, magenta at alpha 127 / 255.
    const char* const colours[3] = {"Color4f(1, 1, 0, 0.498039)", "Color4f(0, 1, 1, 0.498039)",
                                    "Color4f(1, 0, 1, 0.498039)"};
    const struct
    {
        const char* name;
        const char* ini;
        int range[6];
        // Contour length per pair: perimeter times slices; -1: pair not drawn.
        float lengths[3];
    } cases[] = {
        {"all pairs, ranges beyond the grid",
         "[DebugEngine]\n",
         {-5, 9, -5, 8, -5, 7},
         {2 * 8, 10, 3 * 6}},
        {"no Y nails", "[DebugEngine]\nShowYNails=0\n", {0, 5, 0, 4, 0, 3}, {2 * 8, -1, -1}},
        {"no X nails", "[DebugEngine]\nShowXNails=0\n", {0, 5, 0, 4, 0, 3}, {-1, -1, 3 * 6}},
        {"no Z nails", "[DebugEngine]\nShowZNails=0\n", {0, 5, 0, 4, 0, 3}, {-1, 10, -1}},
        {"only Z nails",
         "[DebugEngine]\nShowXNails=0\nShowYNails=0\n",
         {0, 5, 0, 4, 0, 3},
         {-1, -1, -1}},
        // Only the slices are clipped: y = 2 of the first pair.
        {"clip y",
         "[DebugEngine]\nClipDisplay=1\nDisplayMinY=1.5\n",
         {0, 5, 0, 4, 0, 3},
         {8, 10, 3 * 6}},
        // Cells below node x 2 (which lies at x = 2) from -1 on, and the
        // slices of nodes x 0 and 1: the side at x = 0.5 and 1.5 of both
        // sides along x.
        {"block x 0..2", "[DebugEngine]\n", {0, 2, 0, 4, 0, 3}, {2 * 4, 5, 6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvtest::ScopedDebugSettings settings(c.ini);
        Recording gl;
        DrawCrossSections(m_workpiece, c.range[0], c.range[1], c.range[2], c.range[3], c.range[4],
                          c.range[5]);
        ExpectBalanced(gl);
        int pair = -1;
        float lengths[3] = {-1, -1, -1};
        std::vector<Vertex> line;
        for (const std::string& call : gl.Calls())
        {
            for (int k = 0; k < 3; ++k)
                if (call == colours[k])
                {
                    pair = k;
                    lengths[k] = 0.0f;
                }
            if (call.compare(0, 9, "Vertex3f(") != 0)
                continue;
            ASSERT_GE(pair, 0) << "vertex before the colour";
            const Vertex world = toWorld[pair](ParseVertex(call));
            EXPECT_NEAR(0.0f, DistanceFromBlockSurface(world), 1e-5f)
                << world[0] << " " << world[1] << " " << world[2];
            line.push_back(world);
            if (line.size() == 2)
            {
                lengths[pair] += std::hypot(line[1][0] - line[0][0], line[1][1] - line[0][1],
                                            line[1][2] - line[0][2]);
                line.clear();
            }
        }
        EXPECT_TRUE(line.empty());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.lengths[k], lengths[k], 1e-4f) << "pair " << k;
        if (c.lengths[0] < 0 && c.lengths[1] < 0 && c.lengths[2] < 0)
            EXPECT_TRUE(gl.Calls().empty());
        else
            EXPECT_EQ(gl.Count("LineWidth(1)"), gl.Count("PushMatrix"));
    }
}

TEST(FieldDebugDrawingOneView, HasNoCrossSections)
{
    qvvGeometry geometry;
    geometry.SetBox(cadcam::qvTPoint3d<float>(0, 0, 0), cadcam::qvTPoint3d<float>(4, 3, 2));
    qvvExtFieldWorkpiece workpiece;
    workpiece.SetPrecision(1.0f);
    workpiece.SetGeometry(geometry);
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\n");
    Recording gl;
    DrawCrossSections(workpiece, 0, 5, 0, 4, 0, 3);
    EXPECT_TRUE(gl.Calls().empty());
}

// A clean nail holding the given intervals.
void SetIntervals(qvvSurfaceElementList& nail, std::initializer_list<std::pair<float, float>> set)
{
    nail.clear();
    for (const auto& interval : set)
    {
        nail.push_back(qvvSurfaceElement(interval.first, 0, 0, -1, 0));
        nail.push_back(qvvSurfaceElement(interval.second, 0, 0, 1, 0));
    }
    nail.SetTopHeight(nail.empty() ? 3e38f : nail.back().m_height);
}

TEST(NailGroupBoxes, OutlineTheHeightsBetweenFreeIntervals)
{
    // Nodes x = 1 .. 3 (step 0.5), y = -2 .. 1 (step 1), heights offset by
    // 0.5. Thread 1 of 2 owns the rows y = -1 and 1: one group row of both;
    // groups of 3 columns: two group columns.
    qvvListSurface surface(2);
    const float extent[3] = {2.0f, 3.0f, 10.0f};
    const float origin[3] = {1.0f, -2.0f, 0.5f};
    surface.Initialize(extent, origin, 0.5f, 1.0f);
    ASSERT_EQ(5, surface.GetXScaling().m_count);
    ASSERT_EQ(4, surface.GetYScaling().m_count);
    ASSERT_EQ(0.5f, surface.GetOrigin()[2]);
    const qvvNailGroupLayout layout = ComputeGroupLayout(surface, 3, 2, FieldInterleaving(2, 1));
    qvvNailGroupField groups(layout, surface, surface.GetOrigin()[2]);
    SetIntervals(*surface.GetNailForWrite(1, 1), {{1.0f, 2.0f}});
    SetIntervals(*surface.GetNailForWrite(4, 3), {{3.0f, 4.0f}});
    SetIntervals(*surface.GetNailForWrite(3, 1), {{6.0f, 7.0f}});
    // Row y = 0 belongs to the other thread.
    SetIntervals(*surface.GetNailForWrite(0, 2), {{8.0f, 9.0f}});
    groups.MarkAllDirty();
    // A free height in every group brings them all up to date.
    ASSERT_FALSE(groups.MayTouchMaterial(qvvtest::MakeBox(0, -3, -100, 10, 5, -99)));

    Recording gl;
    DrawNailGroupBoxes(groups);
    ExpectBalanced(gl);
    // Each outline's vertices span its box: (min corner, max corner).
    std::vector<std::array<float, 6>> boxes;
    size_t vertex = 0;
    for (const std::string& call : gl.Calls())
    {
        if (call.compare(0, 9, "Vertex3f(") != 0)
            continue;
        const Vertex v = ParseVertex(call);
        if (vertex++ % 16 == 0)
            boxes.push_back({v[0], v[1], v[2], v[0], v[1], v[2]});
        for (int a = 0; a < 3; ++a)
        {
            boxes.back()[a] = std::min(boxes.back()[a], v[a]);
            boxes.back()[a + 3] = std::max(boxes.back()[a + 3], v[a]);
        }
    }
    EXPECT_EQ(0u, vertex % 16);
    // Columns x 1 .. 2.5 and 2.5 .. 4 (three cells each), rows from y = -1
    // two interleaved rows of step 2 up to 3; heights plus the offset.
    const std::vector<std::array<float, 6>> expected = {
        {1.0f, -1.0f, 1.5f, 2.5f, 3.0f, 2.5f},
        {2.5f, -1.0f, 3.5f, 4.0f, 3.0f, 4.5f},
        {2.5f, -1.0f, 6.5f, 4.0f, 3.0f, 7.5f},
    };
    EXPECT_EQ(expected, boxes);
}

// Pixels drawn into the offscreen context under an orthographic view of the
// world window [-0.5, 4.5] x [-0.5, 3.5] along -z (x right, y up), or of
// [-0.5, 4.5] x [-0.5, 2.5] along +y (x right, z up).
class FieldDebugPixels : public qvvtest::GLTest
{
protected:
    enum Look
    {
        ALONG_Z,
        ALONG_Y
    };

    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        if (IsSkipped())
            return;
        qvvGeometry geometry;
        geometry.SetBox(cadcam::qvTPoint3d<float>(0, 0, 0), cadcam::qvTPoint3d<float>(4, 3, 2));
        m_workpiece.SetThreeViews(true);
        m_workpiece.SetPrecision(1.0f);
        m_workpiece.SetGeometry(geometry);
    }
    void TearDown() override
    {
        SetSelectedDebugDisplayBoxActive(false);
        qvvtest::GLTest::TearDown();
    }

    std::vector<uint8_t> Draw(Look look, const std::function<void()>& draw)
    {
        const platform::gl::GLApi& gl = Gl();
        gl.Viewport(0, 0, kSize, kSize);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        gl.Ortho(kLeft, kRight, kBottom, look == ALONG_Z ? 3.5 : 2.5, -10, 10);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        if (look == ALONG_Y)
            gl.Rotatef(-90, 1, 0, 0);
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Lit, the colours would change: the drawings switch lighting off.
        gl.Enable(GL_LIGHTING);
        gl.Enable(GL_LIGHT0);
        draw();
        gl.Finish();
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.GetError());
        EXPECT_TRUE(gl.IsEnabled(GL_LIGHTING)) << "attributes restored";
        m_top = look == ALONG_Z ? 3.5 : 2.5;
        return Context().ReadPixelsRGBA();
    }

    // Coordinate of node i along a world axis (the grid has a margin).
    float Node(int axis, int i)
    {
        const qvvWorkpiece::FieldScalings s = m_workpiece.GetFieldScalings();
        const qvVeskanVerifier::FieldCoordinateScaling& a =
            axis == 0 ? s.m_x : (axis == 1 ? s.m_y : s.m_z);
        return i * a.m_step + a.m_origin;
    }

    // Window pixel of a world coordinate along the screen's x or y.
    int PixelX(double x) const { return int((x - kLeft) / (kRight - kLeft) * kSize); }
    int PixelY(double y) const { return int((y - kBottom) / (m_top - kBottom) * kSize); }

    // Pixels equal to the colour (each channel within tolerance), and pixels
    // drawn at all, inside the window rectangle.
    int CountColour(const std::vector<uint8_t>& rgba, const uint8_t colour[4], int x0, int y0,
                    int x1, int y1, int tolerance = 0) const
    {
        int count = 0;
        for (int y = std::max(0, y0); y < std::min(kSize, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kSize, x1); ++x)
            {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * kSize + x) * 4];
                bool same = true;
                for (int c = 0; c < 4; ++c)
                    same = same && std::abs(int(p[c]) - int(colour[c])) <= tolerance;
                count += same ? 1 : 0;
            }
        return count;
    }
    int CountDrawn(const std::vector<uint8_t>& rgba) const
    {
        return CountPixelsUnlike(rgba, kClear, 0, 0, kSize, kSize, 0);
    }

    static constexpr double kLeft = -0.5;
    static constexpr double kRight = 4.5;
    static constexpr double kBottom = -0.5;
    static constexpr uint8_t kClear[4] = {0, 0, 0, 0};

    double m_top = 3.5;
    qvvExtFieldWorkpiece m_workpiece;
};

constexpr uint8_t FieldDebugPixels::kClear[4];

TEST_F(FieldDebugPixels, CrossSectionOfTheYzxZxyPairIsACyanRectangleInTheXyPlane)
{
    WriteBlock(m_workpiece);
    {
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowZNails=0\n");
        const std::vector<uint8_t> rgba =
            Draw(ALONG_Z, [this]() { DrawCrossSections(m_workpiece, 0, 5, 0, 4, 0, 3); });
        const uint8_t cyan[4] = {0, 255, 255, 127};
        const int x0 = PixelX(0.5), x1 = PixelX(3.5), y0 = PixelY(0.5), y1 = PixelY(2.5);
        const int drawn = CountDrawn(rgba);
        EXPECT_EQ(drawn, CountColour(rgba, cyan, 0, 0, kSize, kSize)) << "unlit, exact colour";
        // The outline x 0.5 .. 3.5, y 0.5 .. 2.5, one pixel wide: inside a
        // band of two pixels around it, every side drawn along its length.
        EXPECT_EQ(drawn, CountColour(rgba, cyan, x0 - 2, y0 - 2, x1 + 3, y1 + 3));
        EXPECT_EQ(0, CountColour(rgba, cyan, x0 + 3, y0 + 3, x1 - 2, y1 - 2));
        EXPECT_GE(CountColour(rgba, cyan, x0 + 3, y0 - 2, x1 - 2, y0 + 3), x1 - x0 - 6);
        EXPECT_GE(CountColour(rgba, cyan, x0 + 3, y1 - 2, x1 - 2, y1 + 3), x1 - x0 - 6);
        EXPECT_GE(CountColour(rgba, cyan, x0 - 2, y0 + 3, x0 + 3, y1 - 2), y1 - y0 - 6);
        EXPECT_GE(CountColour(rgba, cyan, x1 - 2, y0 + 3, x1 + 3, y1 - 2), y1 - y0 - 6);
    }
    {
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowZNails=0\nShowXNails=0\n");
        const std::vector<uint8_t> rgba =
            Draw(ALONG_Z, [this]() { DrawCrossSections(m_workpiece, 0, 5, 0, 4, 0, 3); });
        EXPECT_EQ(0, CountDrawn(rgba));
    }
}

TEST_F(FieldDebugPixels, NailsShowInTheirViewColourDimmedWhileShared)
{
    const uint8_t blue[4] = {0, 0, 255, 127};
    const uint8_t dimBlue[4] = {0, 0, 127, 127};
    const struct
    {
        const char* name;
        bool block;
        const char* ini;
        const uint8_t* colour;
    } cases[] = {
        {"shared nails of the stock", false, "[DebugEngine]\nShowXNails=0\nShowYNails=0\n",
         dimBlue},
        {"private nails", true, "[DebugEngine]\nShowXNails=0\nShowYNails=0\n", blue},
        {"Z nails off", true, "[DebugEngine]\nShowXNails=0\nShowYNails=0\nShowZNails=0\n", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.block)
            WriteBlock(m_workpiece);
        else
            ASSERT_TRUE(m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ)
                            .IsSharedNail(
                                m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNail(2, 1)));
        qvvtest::ScopedDebugSettings settings(c.ini);
        const std::vector<uint8_t> rgba =
            Draw(ALONG_Y, [this]() { DrawNailSegments(m_workpiece, 0, 5, 0, 4, 0, 3); });
        const int drawn = CountDrawn(rgba);
        if (c.colour == nullptr)
        {
            EXPECT_EQ(0, drawn);
            continue;
        }
        EXPECT_EQ(drawn, CountColour(rgba, c.colour, 0, 0, kSize, kSize));
        // The nails of node x 2 run from their low end to their high end in z.
        const float low = c.block ? kBlockMin[2] : 0.0f, high = c.block ? kBlockMax[2] : 2.0f;
        const int x = PixelX(Node(0, 2));
        EXPECT_GE(CountColour(rgba, c.colour, x - 2, PixelY(low) + 1, x + 3, PixelY(high) - 1),
                  PixelY(high) - PixelY(low) - 2);
        EXPECT_EQ(0, CountColour(rgba, c.colour, 0, PixelY(high) + 3, kSize, kSize));
        EXPECT_EQ(0, CountColour(rgba, c.colour, x + 3, 0, PixelX(Node(0, 3)) - 2, kSize));
    }
}

TEST_F(FieldDebugPixels, DefectIsAYellowSquareAtTheNode)
{
    WriteBlock(m_workpiece);
    // The XYZ view loses the nail of node x 2, y 1: node (2, 1, 1) disagrees.
    m_workpiece.GetView(qvvExtFieldWorkpiece::VIEW_XYZ).GetNailForWrite(2, 1)->clear();
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    int count = -1;
    const std::vector<uint8_t> rgba =
        Draw(ALONG_Z, [this, &count]() { count = DrawDefects(m_workpiece, 0, 5, 0, 4, 0, 3); });
    EXPECT_EQ(1, count);
    const uint8_t yellow[4] = {255, 255, 0, 127};
    const int x = PixelX(Node(0, 2)), y = PixelY(Node(1, 1));
    // Point size 10 around the node.
    EXPECT_EQ(100, CountColour(rgba, yellow, x - 6, y - 6, x + 7, y + 7));
    EXPECT_EQ(100, CountDrawn(rgba));
    bool logged = false;
    for (const std::string& line : capture.Lines())
        logged = logged || line.find("Number of defects drawn: 1") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(FieldDebugPixels, CellCubeIsAGreyOutlineOfTheClippedCell)
{
    // The clip box holds the cell of nodes x 1..2, y 1..2 (both cells in z).
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nClipDisplay=1\nDisplayMinX=0.9\n"
                                          "DisplayMaxX=2.1\nDisplayMinY=0.9\nDisplayMaxY=2.1\n");
    const std::vector<uint8_t> rgba =
        Draw(ALONG_Z, [this]() { DrawCellCubes(m_workpiece, 0, 4, 0, 3, 0, 2); });
    // 0.5 lands on 127 or 128.
    const uint8_t grey[4] = {128, 128, 128, 128};
    const int drawn = CountDrawn(rgba);
    EXPECT_EQ(drawn, CountColour(rgba, grey, 0, 0, kSize, kSize, 1));
    const int x0 = PixelX(Node(0, 1)), x1 = PixelX(Node(0, 2));
    const int y0 = PixelY(Node(1, 1)), y1 = PixelY(Node(1, 2));
    EXPECT_EQ(drawn, CountColour(rgba, grey, x0 - 2, y0 - 2, x1 + 3, y1 + 3, 1));
    EXPECT_EQ(0, CountColour(rgba, grey, x0 + 3, y0 + 3, x1 - 2, y1 - 2, 1));
    EXPECT_GE(drawn, 4 * (x1 - x0) - 8);
}

} // namespace

} // namespace test_debug_drawing
