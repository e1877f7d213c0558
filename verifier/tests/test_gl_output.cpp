/*
 * Checks the OpenGL output class at two levels. The call tests replace the GL function table with
 * a recording one and compare the recorded calls as text, so they need no context. The pixel tests
 * draw in a real context under a camera that maps window pixels to equal model coordinates, then
 * read back colours, surface points and picks. In the meshes used for picking, each corner carries
 * its own index as data, so the picked value names the corner. CaptureMatrices has to run before a
 * projection, surface point query or pick can succeed.
 */
#include "verifier/render/qvvOpenGLOutput.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "platform/qvGL.h"
#include "platform/qvGLContext.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/tests/qvvScopedDebugSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_gl_output
{

namespace
{

using Verifier::qvvOpenGLOutput;
using Verifier::qvvTriangulationResult;
using Verifier::qvvTriangulationVertex;
typedef cadcam::qvTPoint3d<float> Point;

// Edge length used to turn a height counted from the bottom into the window row counted from the
// top, as in kSize - 100.
const int kSize = qvvtest::GLTest::kSize;

// One vertex-data mesh of triangles given corner by corner; each corner's
// data value is its index in `corners`, so a pick tells which one it was.
misc::qvAutoPointer<Verifier::qvvVertexDataMesh> MakeMesh(const std::vector<Point>& corners,
                                                          const Point& normal = Point(0, 0, 1))
{
    misc::qvAutoPointer<Verifier::qvvVertexDataMesh::PointList> points(
        new Verifier::qvvVertexDataMesh::PointList);
    misc::qvAutoPointer<Verifier::qvvVertexDataMesh::TriangleList> triangles(
        new Verifier::qvvVertexDataMesh::TriangleList);
    // Corners are never merged, even at equal positions, so the point index, the data value and
    // the position in `corners` stay the same number.
    for (size_t i = 0; i < corners.size(); ++i)
    {
        Verifier::qvvVertexDataPoint p;
        p.x = corners[i].x;
        p.y = corners[i].y;
        p.z = corners[i].z;
        // A float holds whole numbers exactly up to 16777216, far above the 15000 corners of the
        // largest mesh built here.
        p.m_data.m_value = static_cast<float>(i);
        points->push_back(p);
    }
    // Corners left over after the last full triple make no triangle: with five corners only t = 0
    // passes. Adding 2 on the left, rather than subtracting from the size, keeps an empty list
    // from wrapping round.
    for (size_t t = 0; t + 2 < corners.size(); t += 3)
        triangles->push_back(Verifier::qvvVertexDataMesh::TriangleList::value_type(
            static_cast<unsigned>(t), static_cast<unsigned>(t + 1), static_cast<unsigned>(t + 2),
            normal));
    return misc::qvAutoPointer<Verifier::qvvVertexDataMesh>(
        new Verifier::qvvVertexDataMesh(points, triangles, measures::qvUnitsFactory::METRIC));
}

// No normal is set. The pixel tests light the scene with ambient light only, so the colour seen
// does not depend on it.
qvvTriangulationVertex Vertex(float x, float y, float z, uint8_t r, uint8_t g, uint8_t b,
                              uint8_t a = 255)
{
    qvvTriangulationVertex v;
    v.m_position[0] = x;
    v.m_position[1] = y;
    v.m_position[2] = z;
    v.m_color[0] = r;
    v.m_color[1] = g;
    v.m_color[2] = b;
    v.m_color[3] = a;
    return v;
}

// Two triangles covering the square [x0, x1] x [y0, y1] at height z.
std::vector<qvvTriangulationVertex> Square(float x0, float y0, float x1, float y1, float z,
                                           uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    // Both triangles run counter-clockwise as seen from +z when x0 < x1 and y0 < y1, and they
    // share the diagonal from (x0, y0) to (x1, y1).
    return {Vertex(x0, y0, z, r, g, b, a), Vertex(x1, y0, z, r, g, b, a),
            Vertex(x1, y1, z, r, g, b, a), Vertex(x0, y0, z, r, g, b, a),
            Vertex(x1, y1, z, r, g, b, a), Vertex(x0, y1, z, r, g, b, a)};
}

// Same layout as Square. The six corners per square matter to the pick tests, where a second
// square in the mesh starts at data value 6.
std::vector<Point> SquareCorners(float x0, float y0, float x1, float y1, float z)
{
    return {Point(x0, y0, z), Point(x1, y0, z), Point(x1, y1, z),
            Point(x0, y0, z), Point(x1, y1, z), Point(x0, y1, z)};
}

// The recorded calls without their arguments.
std::vector<std::string> CallNames(const std::vector<std::string>& calls)
{
    std::vector<std::string> names;
    // An entry without a bracket is kept whole, because find then returns npos and substr takes
    // everything.
    for (const std::string& call : calls)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

// Calls recorded through a table that goes nowhere; no context needed.
class GLOutputCalls : public ::testing::Test
{
protected:
    GLOutputCalls() : m_scoped(m_recorder.Table()) {}

    // Has to stay declared before m_scoped: that member is built from this table, and it is
    // destroyed first, while the table still exists.
    platform::gl::GLRecorder m_recorder;
    platform::gl::ScopedApi m_scoped;
};

TEST_F(GLOutputCalls, DeleteDisplayListTouchesOnlyWhatCanBeAList)
{
    qvvOpenGLOutput output;
    // Drops the calls made by the constructor, so that what follows is only what DeleteDisplayList
    // does.
    m_recorder.Clear();
    output.DeleteDisplayList(0);
    // Zero and the largest 32-bit value are turned away without asking GL at all.
    output.DeleteDisplayList(0xFFFFFFFFu);
    EXPECT_TRUE(m_recorder.Calls().empty());

    // The recording table answers IsList with 0: a name that is no list.
    output.DeleteDisplayList(7);
    EXPECT_EQ(std::vector<std::string>({"IsList(7)"}), m_recorder.Calls());

    // The replacement answers yes and records nothing, which is why IsList is missing from the
    // expected calls below.
    m_recorder.Table().IsList = [](GLuint) -> GLboolean { return GL_TRUE; };
    m_recorder.Clear();
    output.DeleteDisplayList(7);
    EXPECT_EQ(std::vector<std::string>({"DeleteLists(7, 1)"}), m_recorder.Calls());
}

TEST_F(GLOutputCalls, VertexArraysDrawWholeTrianglesOfFreeVerticesAndTheTriples)
{
    // GL enums are recorded as decimal numbers; these are the normal, colour and vertex arrays in
    // the order they are switched on and off.
    const std::vector<std::string> enable = {"EnableClientState(32885)", "EnableClientState(32886)",
                                             "EnableClientState(32884)"};
    const std::vector<std::string> disable = {
        "DisableClientState(32885)", "DisableClientState(32886)", "DisableClientState(32884)"};
    // The stride of 28 bytes is one interleaved vertex: three position floats (12), four colour
    // bytes (4) and three normal floats (12).
    const std::vector<std::string> pointers = {"NormalPointer(5126, 28, ptr)",
                                               "ColorPointer(4, 5121, 28, ptr)",
                                               "VertexPointer(3, 5126, 28, ptr)"};
    // The client states are switched on and off even when nothing is drawn. A single index out of
    // range drops the whole indexed draw, not just its triple: with three shared vertices the
    // highest valid index is 2, and {0, 1, 3} draws nothing.
    const struct
    {
        const char* name;
        size_t freeVertices;
        size_t sharedVertices;
        std::vector<uint32_t> indices;
        std::vector<std::string> draws;
    } cases[] = {
        {"one free vertex", 1, 0, {}, {}},
        {"two free vertices", 2, 0, {}, {}},
        {"three", 3, 0, {}, {"DrawArrays(4, 0, 3)"}},
        // The count is passed whole; GL drops the incomplete triangle.
        {"four", 4, 0, {}, {"DrawArrays(4, 0, 4)"}},
        {"two triples", 0, 4, {0, 1, 2, 2, 3, 0}, {"DrawElements(4, 6, 5125, ptr)"}},
        {"both", 3, 3, {0, 1, 2}, {"DrawArrays(4, 0, 3)", "DrawElements(4, 3, 5125, ptr)"}},
        // Reading past the shared vertices is refused.
        {"index out of range", 0, 3, {0, 1, 3}, {}},
    };
    qvvOpenGLOutput output;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvTriangulationResult mesh;
        mesh.m_flatVertices.resize(c.freeVertices);
        mesh.m_sharedVertices.resize(c.sharedVertices);
        mesh.m_indices = c.indices;
        m_recorder.Clear();
        output.DrawVertexArrays(mesh);

        std::vector<std::string> expected = enable;
        // Free and shared vertices lie in separate arrays, so the three pointers have to be set
        // again before each draw. The free vertices come first.
        for (const std::string& draw : c.draws)
        {
            expected.insert(expected.end(), pointers.begin(), pointers.end());
            expected.push_back(draw);
        }
        expected.insert(expected.end(), disable.begin(), disable.end());
        EXPECT_EQ(expected, m_recorder.Calls());
    }

    m_recorder.Clear();
    // An empty mesh gives 0 without allocating a list, and DeleteDisplayList ignores 0, so the
    // result can be passed on to it unchecked.
    EXPECT_EQ(0u, output.CreateVertexArrayList(qvvTriangulationResult()));
    EXPECT_TRUE(m_recorder.Calls().empty());
}

// The pointers handed to GL address the interleaved vertex fields.
const void* g_normalPointer = nullptr;
const void* g_colorPointer = nullptr;
const void* g_vertexPointer = nullptr;

TEST_F(GLOutputCalls, ArrayPointersAddressTheVertexFields)
{
    // The replacement functions capture nothing, so they hand the pointers out through variables
    // at namespace scope.
    m_recorder.Table().NormalPointer = [](GLenum, GLsizei, const GLvoid* p)
    { g_normalPointer = p; };
    m_recorder.Table().ColorPointer = [](GLint, GLenum, GLsizei, const GLvoid* p)
    { g_colorPointer = p; };
    m_recorder.Table().VertexPointer = [](GLint, GLenum, GLsizei, const GLvoid* p)
    { g_vertexPointer = p; };
    qvvOpenGLOutput output;
    qvvTriangulationResult mesh;
    mesh.m_flatVertices.resize(3);
    output.DrawVertexArrays(mesh);
    // Comparing with the mesh's own storage shows both that each pointer has the right field
    // offset and that GL reads the vertices in place, not from a copy.
    const qvvTriangulationVertex& first = mesh.m_flatVertices[0];
    EXPECT_EQ(static_cast<const void*>(first.m_normal), g_normalPointer);
    EXPECT_EQ(static_cast<const void*>(first.m_color), g_colorPointer);
    EXPECT_EQ(static_cast<const void*>(first.m_position), g_vertexPointer);
}

TEST_F(GLOutputCalls, ListsAreTransparentByTheMagnitudeOfAlpha)
{
    // The limit is exclusive and applies to the absolute value: 1e-6 and -1e-6 still count as
    // opaque, 2e-6 and -0.5 as transparent.
    const struct
    {
        float alpha;
        bool transparent;
    } cases[] = {{0.0f, false}, {5e-7f, false}, {1e-6f, false}, {-1e-6f, false},
                 {-0.5f, true}, {0.5f, true},   {2e-6f, true}};
    qvvOpenGLOutput output;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        m_recorder.Clear();
        output.DrawDisplayList(3, c.alpha);
        const std::vector<std::string>& calls = m_recorder.Calls();
        ASSERT_FALSE(calls.empty());
        // All state changes have to lie between the push and the pop, otherwise blending or depth
        // settings would leak into whatever is drawn next.
        EXPECT_EQ("PushAttrib(1048575)", calls.front());
        EXPECT_EQ("PopAttrib()", calls.back());
        EXPECT_EQ(1u, m_recorder.Count("CallList(3)"));
        // A transparent list is drawn with blending on, a depth test that always passes and depth
        // writes off. It therefore shows over everything and leaves the depth buffer as it was.
        EXPECT_EQ(c.transparent ? 1u : 0u, m_recorder.Count("Enable(3042)"));
        EXPECT_EQ(c.transparent ? 1u : 0u, m_recorder.Count("DepthFunc(519)"));
        EXPECT_EQ(c.transparent ? 1u : 0u, m_recorder.Count("DepthMask(0)"));
    }
}

TEST_F(GLOutputCalls, MeshListCarriesTheSchemeColourWithTheListAlpha)
{
    // An opaque list keeps the scheme's own alpha of 200. A transparent one replaces it by the
    // list alpha times 255, cut to a whole number: 0.5 gives 127.5 and so 127.
    const struct
    {
        float alpha;
        const char* colour;
    } cases[] = {{0.0f, "Color4ub(10, 20, 30, 200)"},
                 {5e-7f, "Color4ub(10, 20, 30, 200)"},
                 {0.5f, "Color4ub(10, 20, 30, 127)"},
                 // A negative alpha is transparent and gives the byte 0.
                 {-0.5f, "Color4ub(10, 20, 30, 0)"},
                 {1.0f, "Color4ub(10, 20, 30, 255)"}};
    misc::qvAutoPointer<Verifier::qvvEngineColorSchemes> schemes(
        new Verifier::qvvEngineColorSchemes);
    // Four different channel values, so that swapped channels would show in the recorded call.
    schemes->SetMeshColor(Verifier::qvvColor(static_cast<uint8_t>(10), static_cast<uint8_t>(20),
                                             static_cast<uint8_t>(30), static_cast<uint8_t>(200)));
    qvvOpenGLOutput output;
    output.SetColorSchemes(schemes);
    // The normal is stored normalised.
    const auto mesh = MakeMesh({Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)}, Point(0, 0, 4));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        m_recorder.Clear();
        EXPECT_NE(0u, output.CreateMeshList(mesh, c.alpha));
        // The colour is sent again for each of the three corners, not once per triangle.
        EXPECT_EQ(3u, m_recorder.Count(c.colour));
        EXPECT_EQ(3u, m_recorder.Count("Vertex3fv"));
        EXPECT_EQ(1u, m_recorder.Count("NewList"));
        EXPECT_EQ(1u, m_recorder.Count("EndList"));
        // Creating the list also draws it once. The pixel tests rely on this and call
        // CreateMeshList without a DrawDisplayList after it.
        EXPECT_EQ(1u, m_recorder.Count("CallList"));
    }
}

TEST_F(GLOutputCalls, MeshListRefusesMissingPiecesWithoutLeavingAListOpen)
{
    qvvOpenGLOutput output;
    m_recorder.Clear();
    // A null mesh and a mesh without points are turned away before the colour schemes are needed;
    // none are set yet, and still nothing is thrown.
    EXPECT_EQ(0u, output.CreateMeshList(misc::qvAutoPointer<Verifier::qvvVertexDataMesh>(), 0));
    EXPECT_EQ(0u, output.CreateMeshList(MakeMesh({}), 0));
    EXPECT_TRUE(m_recorder.Calls().empty());

    const auto mesh = MakeMesh({Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)});
    try
    {
        // Throws because no colour schemes have been set. By then the list has already been
        // opened, which is what makes the cleanup necessary.
        output.CreateMeshList(mesh, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
    // The half list is closed and deleted; nothing was drawn.
    EXPECT_EQ(std::vector<std::string>({"GenLists", "NewList", "EndList", "DeleteLists"}),
              CallNames(m_recorder.Calls()));

    output.SetColorSchemes(
        misc::qvAutoPointer<Verifier::qvvEngineColorSchemes>(new Verifier::qvvEngineColorSchemes));
    m_recorder.Clear();
    const auto flat = MakeMesh({Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0)}, Point(0, 0, 0));
    try
    {
        // A normal of length zero cannot be normalised, so this fails although the colour schemes
        // are now present.
        output.CreateMeshList(flat, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const qvcadcamException& e)
    {
        EXPECT_EQ(2189u, e.GetErrorCode());
    }
    // The failure has to come before Begin. Between Begin and End GL accepts only a few calls, and
    // EndList and DeleteLists are not among them, so the cleanup would not work there.
    EXPECT_EQ(0u, m_recorder.Count("Begin"));
    EXPECT_EQ(1u, m_recorder.Count("DeleteLists"));
}

TEST_F(GLOutputCalls, RotateAndTranslateWorkOnTheModelView)
{
    qvvOpenGLOutput output;
    m_recorder.Clear();
    // The angle is the last argument here but the first one of Rotatef. Both methods select the
    // model-view matrix themselves, so they do not depend on the mode the caller left behind.
    output.Rotate(0, 0, 1, 90);
    output.Translate(1, 2, 3);
    EXPECT_EQ(std::vector<std::string>({"MatrixMode(5888)", "Rotatef(90, 0, 0, 1)",
                                        "MatrixMode(5888)", "Translatef(1, 2, 3)"}),
              m_recorder.Calls());
}

TEST(GLOutput, StartsWithTheDefaultSettingsAndLogsItsLife)
{
    // The capture is set up before the settings turn messages on and outlives the output in the
    // inner block, so the message from its destructor is caught too.
    qvvtest::DebugCapture capture;
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    platform::gl::GLRecorder recorder;
    platform::gl::ScopedApi scoped(recorder.Table());
    capture.Clear();
    {
        qvvOpenGLOutput output;
        const misc::qvAutoPointer<Verifier::SectionSettings> section = output.GetSectionSettings();
        ASSERT_FALSE(section.IsNull());
        EXPECT_EQ(Verifier::qvvColor(static_cast<uint8_t>(229), static_cast<uint8_t>(51),
                                     static_cast<uint8_t>(51), static_cast<uint8_t>(127)),
                  section->m_sectionColor);
        EXPECT_EQ(-1.0f, section->m_primary.m_normal[1]);
        EXPECT_EQ(-1.0f, section->m_secondary.m_normal[2]);
        EXPECT_FALSE(section->m_primary.m_enabled || section->m_secondary.m_enabled);
        EXPECT_TRUE(section->capSections && section->wedgeCut);
        const Verifier::qvvColor orange(static_cast<uint8_t>(255), static_cast<uint8_t>(127),
                                        static_cast<uint8_t>(0), static_cast<uint8_t>(127));
        EXPECT_EQ(orange, output.GetLabelBackgroundColor());
        EXPECT_EQ(orange, output.GetLabelTextColor());
        EXPECT_EQ(0.8f, output.GetLabelTransparency());
        EXPECT_TRUE(output.GetColorSchemes().IsNull());
        EXPECT_FALSE(output.AreMatricesInitialized());

        // Nothing can be projected or picked before a pass.
        Point point(5, 5, 5);
        Verifier::qvvVertexData data;
        // All four queries fail because CaptureMatrices has not run, and they leave the caller's
        // point at its old value.
        EXPECT_FALSE(output.ProjectToWindow(1, 2, 3, point));
        EXPECT_FALSE(output.UnprojectFromWindow(1, 2, 3, point));
        EXPECT_FALSE(
            output.SelectVertex(1, 1, MakeMesh(SquareCorners(0, 0, 9, 9, 0)), point, data));
        EXPECT_FALSE(output.GetSurfacePoint(1, 1, point));
        EXPECT_EQ(5.0f, point.x);
    }
    std::vector<std::string> texts;
    // Keeps only the text after the source file and line prefix; the separator searched for is
    // three characters long, hence the + 3.
    for (const std::string& line : capture.Lines())
        texts.push_back(line.substr(line.find(":\t ") + 3));
    const std::vector<std::string> expected = {
        "Init OpenGL renderer.\n", "not initialized matrices!\n", "Release OpenGL renderer.\n"};
    // Other code may log as well, so only the known texts are kept, in order and with repeats. The
    // comparison thus also demands that the message about the matrices appears once, although four
    // queries failed.
    std::vector<std::string> ours;
    for (const std::string& text : texts)
        if (std::find(expected.begin(), expected.end(), text) != expected.end())
            ours.push_back(text);
    EXPECT_EQ(expected, ours);
}

// A pixel camera: window pixel (x, y) shows model (x, y); z = 10 is nearest
// (depth 0), z = -10 farthest. Lit with a white ambient only, so a pixel
// has its vertex colour.
class GLOutputPixels : public qvvtest::GLTest
{
protected:
    void SetUp() override
    {
        qvvtest::GLTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this test the GL calls below would run with no usable context.
        if (IsSkipped() || HasFatalFailure())
            return;
        UsePixelCamera(10);
        const GLfloat white[4] = {1, 1, 1, 1};
        Gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        ClearTo(0, 0, 0, 0);
        Gl().Enable(GL_DEPTH_TEST);
        m_output.reset(new qvvOpenGLOutput);
        // CreateMeshList throws without colour schemes, so the fixture has to provide them before
        // any test draws a mesh.
        misc::qvAutoPointer<Verifier::qvvEngineColorSchemes> schemes(
            new Verifier::qvvEngineColorSchemes);
        schemes->SetMeshColor(Verifier::qvvColor(static_cast<uint8_t>(0), static_cast<uint8_t>(255),
                                                 static_cast<uint8_t>(0),
                                                 static_cast<uint8_t>(255)));
        m_output->SetColorSchemes(schemes);
    }
    void TearDown() override
    {
        // The output goes first, so its destructor runs before the base fixture takes down what it
        // draws into.
        m_output.reset();
        qvvtest::GLTest::TearDown();
    }

    // ReadPixels counts y from the bottom of the window, unlike GetSurfacePoint and SelectVertex,
    // so model coordinates can be passed straight in.
    std::vector<uint8_t> PixelAt(int x, int y)
    {
        std::vector<uint8_t> rgba(4);
        Gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    std::unique_ptr<qvvOpenGLOutput> m_output;
};

TEST_F(GLOutputPixels, TransparentListsBlendOverEverythingAndNearZeroAlphaIsOpaque)
{
    const struct
    {
        float alpha;
        bool blended;
    } cases[] = {{0.0f, false}, {5e-7f, false}, {-0.5f, true}, {0.5f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qvvTriangulationResult front;
        front.m_flatVertices = Square(10, 10, 60, 60, 5, 255, 0, 0);
        const uint32_t red = m_output->CreateVertexArrayList(front);
        ASSERT_NE(0u, red);

        // Half-alpha green behind the red square.
        qvvTriangulationResult behind;
        behind.m_flatVertices = Square(0, 0, 100, 100, -5, 0, 255, 0, 127);
        const uint32_t green = m_output->CreateVertexArrayList(behind);
        // Cleared once more after both lists exist, so the pixels read below come only from the
        // two DrawDisplayList calls, red first and then green.
        Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_output->DrawDisplayList(red, 0.0f);
        m_output->DrawDisplayList(green, c.alpha);

        const std::vector<uint8_t> inside = PixelAt(30, 30);
        if (c.blended)
        {
            // The blend uses the vertex alpha of 127, not the list alpha, so -0.5 and 0.5 give the
            // same colour: green 255 * 127 / 255 = 127 over red 255 * 128 / 255 = 128.
            EXPECT_NEAR(128, inside[0], 3);
            EXPECT_NEAR(127, inside[1], 3);
        }
        else
        {
            // Drawn as opaque, the green square at z = -5 fails the depth test against the red one
            // at z = 5.
            EXPECT_EQ(255, inside[0]);
            EXPECT_EQ(0, inside[1]);
        }
        // Outside the red square the green shows either way.
        EXPECT_GT(PixelAt(80, 80)[1], 100);
        m_output->DeleteDisplayList(red);
        m_output->DeleteDisplayList(green);
        EXPECT_FALSE(Gl().IsList(red));
        EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
    }
}

TEST_F(GLOutputPixels, SurfacePointIsTheDrawnPointAndTheBackgroundGivesNone)
{
    m_output->CaptureMatrices();
    ASSERT_TRUE(m_output->AreMatricesInitialized());
    m_output->CreateMeshList(MakeMesh(SquareCorners(50, 50, 150, 150, 2)), 0.0f);

    Point point;
    // Window y counts from the top: pixel row 156 from the top is y = 100.
    ASSERT_TRUE(m_output->GetSurfacePoint(120, kSize - 100, point));
    EXPECT_NEAR(120.0f, point.x, 1e-3f);
    EXPECT_NEAR(100.0f, point.y, 1e-3f);
    EXPECT_NEAR(2.0f, point.z, 1e-3f);

    point = Point(7, 7, 7);
    // Pixel (20, 20) lies in the window but outside the square, so only the cleared depth is
    // there; the next position lies outside the window altogether. Both must fail and leave the
    // point alone.
    EXPECT_FALSE(m_output->GetSurfacePoint(20, kSize - 20, point));
    EXPECT_FALSE(m_output->GetSurfacePoint(-40, 5000, point));
    EXPECT_EQ(7.0f, point.x);

    // Projection agrees with the pixel camera, depth (10 - z) / 20.
    Point window;
    // Here window y counts from the bottom, so model y = 20 stays 20, whereas GetSurfacePoint
    // takes rows from the top. The depth is (10 - 2) / 20 = 0.4.
    ASSERT_TRUE(m_output->ProjectToWindow(10, 20, 2, window));
    EXPECT_NEAR(10.0f, window.x, 1e-4f);
    EXPECT_NEAR(20.0f, window.y, 1e-4f);
    EXPECT_NEAR(0.4f, window.z, 1e-6f);
    Point model;
    // The same formula backwards: z = 10 - 20 * 0.75 = -5.
    ASSERT_TRUE(m_output->UnprojectFromWindow(30, 40, 0.75f, model));
    EXPECT_NEAR(30.0f, model.x, 1e-4f);
    EXPECT_NEAR(40.0f, model.y, 1e-4f);
    EXPECT_NEAR(-5.0f, model.z, 1e-4f);
}

TEST_F(GLOutputPixels, QueriesOutsideThePassUseTheCapturedContextAndPutTheOtherBack)
{
    m_output->CaptureMatrices();
    m_output->CreateMeshList(MakeMesh(SquareCorners(50, 50, 150, 150, 2)), 0.0f);
    // Makes sure that the drawing is complete before another context becomes current.
    Gl().Finish();

    // Its window of 16 x 16 pixels does not even contain the pixel asked for, so a query that read
    // from this context could not find the square.
    platform::gl::OffscreenContext other(16, 16);
    ASSERT_TRUE(other.MakeCurrent());
    Point point;
    EXPECT_TRUE(m_output->GetSurfacePoint(100, kSize - 100, point));
    EXPECT_NEAR(2.0f, point.z, 1e-3f);
    Point window;
    EXPECT_TRUE(m_output->ProjectToWindow(100, 100, 0, window));
    EXPECT_NEAR(100.0f, window.x, 1e-4f);
    // The queries switch to the captured context for their work and have to restore the caller's
    // one each time.
    EXPECT_TRUE(platform::gl::Current() == other.Ref());
    // Later calls and the teardown expect the fixture's own context to be current again.
    ASSERT_TRUE(Context().MakeCurrent());
}

TEST_F(GLOutputPixels, DeletionWithoutAContextWaitsForTheNextPass)
{
    m_output->CaptureMatrices();
    qvvTriangulationResult mesh;
    mesh.m_flatVertices = Square(10, 10, 20, 20, 0, 255, 0, 0);
    const uint32_t id = m_output->CreateVertexArrayList(mesh);
    ASSERT_TRUE(Gl().IsList(id));

    // An empty reference means that no context is current, so the list cannot be deleted right
    // away.
    ASSERT_TRUE(platform::gl::MakeCurrent(platform::gl::GLContextRef()));
    m_output->DeleteDisplayList(id);
    ASSERT_TRUE(Context().MakeCurrent());
    // The name is still a list: the deletion was only noted. CaptureMatrices, called at the start
    // of a pass with the context current, then carries it out.
    EXPECT_TRUE(Gl().IsList(id));
    m_output->CaptureMatrices();
    EXPECT_FALSE(Gl().IsList(id));
}

TEST_F(GLOutputPixels, ViewportAndBlendingAreRead)
{
    // Four different numbers, so that swapped entries would be noticed.
    Gl().Viewport(3, 4, 200, 100);
    int viewport[4] = {0, 0, 0, 0};
    m_output->GetViewport(viewport);
    EXPECT_EQ(3, viewport[0]);
    EXPECT_EQ(4, viewport[1]);
    EXPECT_EQ(200, viewport[2]);
    EXPECT_EQ(100, viewport[3]);
    EXPECT_FALSE(m_output->IsBlendingEnabled());
    Gl().Enable(GL_BLEND);
    EXPECT_TRUE(m_output->IsBlendingEnabled());
}

TEST_F(GLOutputPixels, RotateTakesTheAngleLast)
{
    // Leaves the wrong matrix selected on purpose. Rotate has to switch to the model-view matrix
    // itself; if it did not, the projection checked at the end would be turned instead.
    Gl().MatrixMode(GL_PROJECTION);
    m_output->Rotate(0, 0, 1, 90);
    GLdouble m[16];
    Gl().GetDoublev(GL_MODELVIEW_MATRIX, m);
    // The x axis turns onto y, y onto -x (columns of the matrix).
    const double expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], m[i], 1e-6) << i;
    GLdouble p[16];
    Gl().GetDoublev(GL_PROJECTION_MATRIX, p);
    // The scale of a projection that maps kSize units to the range -1 to 1; a rotation by 90
    // degrees would have made it 0.
    EXPECT_NEAR(2.0 / kSize, p[0], 1e-12);
}

// Picks at window pixel (128, 101) (row kSize - 101 from the top).
class GLOutputPick : public GLOutputPixels
{
protected:
    // Runs a whole pass in the order a pick needs: clear, capture the matrices, then create the
    // list, which also draws the mesh and so fills the depth buffer. Clearing first keeps depths
    // of an earlier case from hiding the new mesh.
    bool Pick(const std::vector<Point>& corners, Verifier::qvvVertexData& data, Point& point)
    {
        Gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_output->CaptureMatrices();
        const auto mesh = MakeMesh(corners);
        const uint32_t id = m_output->CreateMeshList(mesh, 0.0f);
        const bool picked = m_output->SelectVertex(128, kSize - 101, mesh, point, data);
        m_output->DeleteDisplayList(id);
        EXPECT_EQ(GLenum(GL_NO_ERROR), Gl().GetError());
        return picked;
    }
};

TEST_F(GLOutputPick, NearestTriangleAndNearestCornerWithTiesToTheLaterCorner)
{
    // The pick point (128, 101) lies 10.05 from (118, 100) and (138, 100)
    // and 39 from (128, 140).
    const Point left(118, 100, 0);
    const Point right(138, 100, 0);
    const Point top(128, 140, 0);
    // A corner 2 away; the triangles around it still cover the pixel.
    const Point near(130, 101, 0);
    const Point far(128, 150, 0);
    const Point side(110, 100, 0);
    // The three ties cover each pair of corner places, and the later one wins each time. In {left,
    // top, right} the corners 0 and 2 are equally far, so the result is 2.
    const struct
    {
        const char* name;
        std::vector<Point> corners;
        float value;
    } cases[] = {
        {"tie of 0 and 1", {left, right, top}, 1},  {"tie of 0 and 2", {left, top, right}, 2},
        {"tie of 1 and 2", {top, left, right}, 2},  {"corner 0 nearest", {near, far, side}, 0},
        {"corner 1 nearest", {side, near, far}, 1}, {"corner 2 nearest", {far, side, near}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Verifier::qvvVertexData data;
        Point point;
        ASSERT_TRUE(Pick(c.corners, data, point));
        EXPECT_EQ(c.value, data.m_value);
        // The returned point is the place on the surface under the pixel, not the position of the
        // picked corner.
        EXPECT_NEAR(128.0f, point.x, 1e-3f);
        EXPECT_NEAR(101.0f, point.y, 1e-3f);
    }
}

TEST_F(GLOutputPick, TheTriangleInFrontWinsWhereverItIsInTheMesh)
{
    const std::vector<Point> back = SquareCorners(100, 80, 160, 140, -3);
    const std::vector<Point> front = SquareCorners(110, 90, 150, 130, 4);
    // Trying both orders shows that depth decides, not the place of the triangle in the mesh.
    for (bool frontFirst : {true, false})
    {
        SCOPED_TRACE(frontFirst);
        std::vector<Point> corners = frontFirst ? front : back;
        const std::vector<Point>& second = frontFirst ? back : front;
        corners.insert(corners.end(), second.begin(), second.end());
        Verifier::qvvVertexData data;
        Point point;
        ASSERT_TRUE(Pick(corners, data, point));
        // Each square has six corners, so the front one owns the values 0 to 5 when it comes first
        // and 6 to 11 when it comes second.
        const float firstFront = frontFirst ? 0.0f : 6.0f;
        EXPECT_GE(data.m_value, firstFront);
        EXPECT_LT(data.m_value, firstFront + 6.0f);
        EXPECT_NEAR(4.0f, point.z, 1e-3f);
    }
}

TEST_F(GLOutputPick, NothingUnderThePixelPicksNothing)
{
    Verifier::qvvVertexData data;
    // A marker value that shows whether a failed pick writes to the caller's data.
    data.m_value = 42.0f;
    Point point;
    EXPECT_FALSE(Pick(SquareCorners(0, 0, 50, 50, 0), data, point));
    EXPECT_EQ(42.0f, data.m_value);
    EXPECT_FALSE(m_output->SelectVertex(
        128, 128, misc::qvAutoPointer<Verifier::qvvVertexDataMesh>(), point, data));
}

TEST_F(GLOutputPick, ManyHitsOverflowTheFirstBufferAndAreStillPicked)
{
    // 5000 stacked triangles under the pixel: more hit records than the
    // first selection buffer holds. The one in front sits in the middle.
    const int count = 5000;
    const int frontIndex = 2600;
    std::vector<Point> corners;
    for (int t = 0; t < count; ++t)
    {
        // The others lie between -9 and about -6 and repeat every 1000 triangles, so many share a
        // depth. Only triangle 2600 is at 9, still within the camera's range of -10 to 10.
        const float z = t == frontIndex ? 9.0f : -9.0f + 0.003f * (t % 1000);
        corners.push_back(Point(100, 80, z));
        corners.push_back(Point(160, 80, z));
        corners.push_back(Point(128, 140, z));
    }
    Verifier::qvvVertexData data;
    Point point;
    ASSERT_TRUE(Pick(corners, data, point));
    // The pick point is nearest to corner 0 or 1 of a triangle; the front
    // one's corners are 3 * frontIndex + 0..2.
    EXPECT_GE(data.m_value, 3.0f * frontIndex);
    EXPECT_LE(data.m_value, 3.0f * frontIndex + 2);
}

} // namespace

} // namespace test_gl_output
