/*
 * Tests the drawing of a revolved dexel profile from the smallest step up: the angle table, the
 * placing of points, single segments, the marking of blocks, radial ranges, the closed surface and
 * finally real pixels. Hand-made profiles and cell segments go in, and GLCapture replaces the GL
 * table so that strips and circles come out as numbers that can be compared. StripTriangles and
 * Examine turn those strips into triangles and check closure and volume. The capture works through
 * one static pointer, so it must be alive while drawing runs, and just one may be active at a
 * time.
 */
#include "verifier/render/qvvGlListContainer.h"
#include "verifier/render/qvvRotationalFieldRenderer.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvGeometry.h"
#include "verifier/workpiece/qvvIntersectLines2d.h"
#include "verifier/workpiece/qvvRadialRange.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"
#include "verifier/workpiece/qvvUpdatedRenderable_RotationalFieldInstance.h"

#include "foundation/tests/test_error_helpers.h"
#include "platform/qvGL.h"
#include "qvvGLTestContext.h"
#include "qvvScopedDebugSettings.h"
#include "qvvTestFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace test_render_rotational
{

using namespace Verifier;

namespace
{

// Angular steps per turn. The expectations below also write the 49 table entries and the indices
// 24 and 47 as literals, so they have to change together with this value.
constexpr int32_t kSteps = 48;
typedef qvVeskanVerifier::FieldCoordinateScaling Scaling;
typedef cadcam::qvTPoint3d<float> P3;

// Everything drawn between Begin and End, with the current normal and
// colour of each vertex.
struct CapturedVertex
{
    P3 position;
    P3 normal;
    float colour[4];
};
struct CapturedPrimitive
{
    GLenum mode;
    std::vector<CapturedVertex> vertices;
};

// The GL calls of a recorder (list names, state) with Begin/End, Normal,
// Color and Vertex captured as numbers.
class GLCapture
{
public:
    // The table entries are lambdas without captures, so they reach the object through s_current.
    // A second GLCapture made while this one lives would take over the pointer, and its destructor
    // would leave null for the first.
    GLCapture() : m_recorder(false)
    {
        s_current = this;
        m_table = m_recorder.Table();
        m_table.Begin = [](GLenum mode) { s_current->m_primitives.push_back({mode, {}}); };
        m_table.End = []() { ++s_current->m_ends; };
        m_table.Normal3f = [](GLfloat x, GLfloat y, GLfloat z)
        { s_current->m_normal = P3(x, y, z); };
        m_table.Color4f = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a)
        {
            float* c = s_current->m_colour;
            c[0] = r;
            c[1] = g;
            c[2] = b;
            c[3] = a;
        };
        // As in GL, a vertex takes the normal and colour current at the moment it is issued, so
        // later Normal3f or Color4f calls do not alter it. Vertices go to the last primitive, so a
        // Begin must have come first; with no primitive, back() would be undefined.
        m_table.Vertex3f = [](GLfloat x, GLfloat y, GLfloat z)
        {
            GLCapture& self = *s_current;
            CapturedVertex v{P3(x, y, z), self.m_normal, {}};
            for (int k = 0; k < 4; ++k)
                v.colour[k] = self.m_colour[k];
            self.m_primitives.back().vertices.push_back(v);
        };
        // Installed last, when all five capturing entries are already in the table.
        m_scoped.reset(new platform::gl::ScopedApi(m_table));
    }
    ~GLCapture() { s_current = nullptr; }

    const std::vector<CapturedPrimitive>& Primitives() const { return m_primitives; }
    size_t Ends() const { return m_ends; }
    size_t Count(GLenum mode) const
    {
        size_t n = 0;
        for (const CapturedPrimitive& p : m_primitives)
            n += p.mode == mode ? 1 : 0;
        return n;
    }
    const platform::gl::GLRecorder& Recorder() const { return m_recorder; }
    // Forgets what was drawn but keeps the current normal and colour, which in GL also outlive a
    // Begin/End pair.
    void Clear()
    {
        m_primitives.clear();
        m_ends = 0;
        m_recorder.Clear();
    }

private:
    static GLCapture* s_current;
    platform::gl::GLRecorder m_recorder;
    platform::gl::GLApi m_table;
    // Declared after m_recorder and m_table, so it is destroyed before them and the installed
    // table does not outlast the objects behind it.
    std::unique_ptr<platform::gl::ScopedApi> m_scoped;
    std::vector<CapturedPrimitive> m_primitives;
    size_t m_ends = 0;
    P3 m_normal;
    float m_colour[4] = {0, 0, 0, 0};
};
GLCapture* GLCapture::s_current = nullptr;

qvvVertexData Normal(float z)
{
    qvvVertexData data;
    data.m_normalZ = z;
    return data;
}

// A hand profile on unit grids: axial lines u = 0..4 (nails 1..3 hold
// [vFrom, vTo]) and radial lines v = 0..3 (those within [vFrom, vTo] hold
// [0.5, 3.5]): the rectangle [0.5, 3.5] x [vFrom, vTo] of the profile plane.
qvvDexelField2d MakeProfile(float vFrom, float vTo, float radialOrigin = 0.0f,
                            int32_t radialCount = 4)
{
    qvvDexelField1d axial(qvvtest::MakeScaling(5, 1.0f, 0.0f), 0.0f, 0.0f, 4.0f);
    qvvDexelField1d radial(qvvtest::MakeScaling(radialCount, 1.0f, radialOrigin), 0.0f, 0.0f, 5.0f);
    // Empties every nail first, so that the profile consists of just the intervals added below,
    // whatever the constructors put there.
    for (qvvDexelField1d* field : {&axial, &radial})
        for (qvvSurfaceElementList* nail : field->GetNails())
            nail->Clear();
    for (int i = 1; i <= 3; ++i)
        axial.GetNail(i)->AddInterval(vFrom, vTo, Normal(-1.0f), Normal(1.0f));
    for (int j = 0; j < radialCount; ++j)
    {
        const float v = radialOrigin + static_cast<float>(j);
        if (v >= vFrom && v <= vTo)
            radial.GetNail(j)->AddInterval(0.5f, 3.5f, Normal(-1.0f), Normal(1.0f));
    }
    return qvvDexelField2d(std::move(axial), std::move(radial));
}

// (nu, nv) is the normal in the profile plane. The value tells moves apart: in the split test 3
// and 3 leave a parallel segment in one strip, while 3 and 4 cut it in two. The default gives both
// ends the same value.
qvvCellBoundaryPoint Point(float u, float v, float nu, float nv, float value = -1.0f)
{
    qvvCellBoundaryPoint p;
    p.m_x = u;
    p.m_y = v;
    p.m_nX = nu;
    p.m_nY = nv;
    p.m_data.m_value = value;
    return p;
}

// Distance from the axis and position along it of a placed point.
std::pair<float, float> RadiusAndAxial(int32_t axis, const P3& p)
{
    const float c[3] = {p.x, p.y, p.z};
    const float a = c[axis];
    // The two other coordinates are found cyclically, so axis 1 takes its radius from z and x. The
    // radius has no sign: a point placed with a negative v comes back with a positive one.
    const float r = std::hypot(c[(axis + 1) % 3], c[(axis + 2) % 3]);
    return {r, a};
}

// Each entry is the pair (cos, -sin) of its angle. Start and end of the turn both have an entry,
// so 48 steps need 49 entries and a strip can close without wrapping its index.
TEST(RotationalRenderer, AngleTableHasFortyNineEntriesEndingOnTheFullTurn)
{
    qvvRotationalAngleTable table;
    qvvRotationalAxisContext::BuildAngleTable(kSteps, table);
    ASSERT_EQ(49u, table.size());
    EXPECT_EQ(1.0f, table.front().first);
    EXPECT_EQ(0.0f, table.front().second);
    EXPECT_TRUE(std::signbit(table.front().second)) << "-sin 0 is -0";
    EXPECT_EQ(1.0f, table.back().first);
    // This exact value is -sin of the full turn held in double. The float nearest to 2 pi is off
    // by about 1.7e-7 and would give a result of that size, so the last entry must not come from
    // the accumulated float angle.
    EXPECT_EQ(2.4492937e-16f, table.back().second);
    const long double pi = 3.141592653589793238462643383279L;
    for (size_t k = 0; k < table.size(); ++k)
    {
        SCOPED_TRACE(k);
        const long double theta = 2.0L * pi * static_cast<long double>(k) / kSteps;
        EXPECT_NEAR(static_cast<double>(std::cos(theta)), table[k].first, 5e-6);
        EXPECT_NEAR(static_cast<double>(-std::sin(theta)), table[k].second, 5e-6);
    }
    // The angle accumulates in float: the last inner entry is off the
    // correctly rounded one.
    EXPECT_NE(static_cast<float>(-std::sin(2.0L * pi * 47 / kSteps)), table[47].second);
    {
        qvvtest::ScopedDebugSettings settings("[DebugEngine]\nRotationalDebugView=1\n");
        // The same vector is passed again and must still end up with 49 entries, not 98: building
        // replaces the old contents.
        qvvRotationalAxisContext::BuildAngleTable(kSteps, table);
        ASSERT_EQ(49u, table.size());
        EXPECT_EQ(-1.0f, table.back().first) << "half a turn in the debug view";
        EXPECT_NEAR(0.0, table[24].first, 5e-6) << "a quarter turn halfway";
    }
}

TEST(RotationalRenderer, PlacementPutsTheProfileOnEachAxis)
{
    struct Case
    {
        int32_t axis;
        P3 expected;
    };
    // (u, v) = (2, 3) at a quarter turn: c = 0, s = -1.
    const Case cases[] = {{0, P3(2, 0, -3)}, {1, P3(-3, 2, 0)}, {2, P3(0, -3, 2)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        // The coordinates move round cyclically with the axis: (u, v c, v s), then (v s, u, v c),
        // then (v c, v s, u). With u = 2, v = 3, c = 0 and s = -1, axis 1 gives (-3, 2, 0).
        const P3 p = qvvRotationalAxisContext::Place(c.axis, 2.0f, 3.0f, 0.0f, -1.0f);
        EXPECT_EQ(c.expected.x, p.x);
        EXPECT_EQ(c.expected.y, p.y);
        EXPECT_EQ(c.expected.z, p.z);
        const std::pair<float, float> ra = RadiusAndAxial(c.axis, p);
        EXPECT_FLOAT_EQ(3.0f, ra.first);
        EXPECT_FLOAT_EQ(2.0f, ra.second);
    }
}

class RotationalSegments : public ::testing::Test
{
protected:
    RotationalSegments()
        : m_field(MakeProfile(1.0f, 3.0f)), m_context(m_field, m_emitter, 1.0f, kSteps, 0)
    {
    }
    // Members are initialised in the order of declaration, whatever the initialiser list says. The
    // context is built from the field and the emitter, so both must stay declared above it.
    qvvDexelField2d m_field;
    qvvColorEmitter m_emitter;
    qvvRotationalAxisContext m_context;
};

TEST_F(RotationalSegments, StripsAreClippedAtTheAxis)
{
    struct Case
    {
        const char* name;
        qvvCellBoundaryPoint a, b;
        size_t strips;
        float u0, v0, u1, v1;
    };
    const float u = 2.0f;
    // The crossing segment runs from v = -1 to v = 1, so it meets the axis halfway, at u = 2.5,
    // and only the part from there to (3, 1) is revolved. Segments entirely below the axis and
    // segments without length must not even open a primitive.
    const Case cases[] = {
        {"crossing", Point(u, -1, 0, 1), Point(u + 1, 1, 0, 1), 1, u + 0.5f, 0, u + 1, 1},
        {"wholly below", Point(u, -1, 0, 1), Point(u + 1, -0.5f, 0, 1), 0, 0, 0, 0, 0},
        {"parallel below", Point(u, -1, 0, 1), Point(u + 1, -1, 0, 1), 0, 0, 0, 0, 0},
        {"coinciding", Point(u, 1, 0, 1), Point(u, 1, 0, 1), 0, 0, 0, 0, 0},
        {"above", Point(u, 1, 0, 1), Point(u + 1, 2, 0, 1), 1, u, 1, u + 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GLCapture capture;
        m_context.RevolveSegmentStrip(c.a, c.b);
        ASSERT_EQ(c.strips, capture.Primitives().size());
        EXPECT_EQ(c.strips, capture.Ends());
        if (c.strips == 0)
            continue;
        const CapturedPrimitive& strip = capture.Primitives().front();
        EXPECT_EQ(static_cast<GLenum>(GL_QUAD_STRIP), strip.mode);
        ASSERT_EQ(2u * 49u, strip.vertices.size());
        for (size_t k = 0; k < strip.vertices.size(); ++k)
        {
            const std::pair<float, float> ra = RadiusAndAxial(0, strip.vertices[k].position);
            // A quad strip alternates between the two ends of the segment: even vertices belong to
            // the first end, odd ones to the second. Each of the 49 angles adds one such pair, and
            // radius and axial position must stay the same all the way round.
            const bool first = k % 2 == 0;
            EXPECT_NEAR(first ? c.u0 : c.u1, ra.second, 1e-6);
            EXPECT_NEAR(first ? c.v0 : c.v1, ra.first, 1e-5);
        }
    }
}

TEST_F(RotationalSegments, OrientationPutsTheNormalLeftOfTheStrip)
{
    // Normal (0, 1) of a segment along +u lies to its left: kept; given the
    // other way round the ends are swapped.
    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed);
        GLCapture capture;
        // Both ends carry the same normal, so only the order in which they are passed differs. In
        // either order vertex 0 must be the end at u = 1, because the order of the ends decides
        // which way the strip faces.
        const qvvCellBoundaryPoint a = Point(1, 2, 0, 1);
        const qvvCellBoundaryPoint b = Point(2, 2, 0, 1);
        if (reversed)
            m_context.RevolveOrientedSegment(b, a);
        else
            m_context.RevolveOrientedSegment(a, b);
        ASSERT_EQ(1u, capture.Primitives().size());
        EXPECT_FLOAT_EQ(1.0f, capture.Primitives()[0].vertices[0].position.x);
        EXPECT_FLOAT_EQ(2.0f, capture.Primitives()[0].vertices[1].position.x);
        // The placed normal at angle 0 is (0, 1, 0).
        EXPECT_FLOAT_EQ(1.0f, capture.Primitives()[0].vertices[0].normal.y);
    }
}

TEST_F(RotationalSegments, SplitsAtCornersAndBetweenMoves)
{
    struct Case
    {
        const char* name;
        qvvCellBoundaryPoint p1, p2;
        size_t strips;
        size_t corners;
        float meetU, meetV;
        float meetNu, meetNv;
    };
    // Two points meet where their tangent lines cross. For the near bend these are v = 2 and u + v
    // = 4, which gives (2, 2), within the cell diagonal of about 1.41 from both ends. For the far
    // bend v = 2 and u + v = 6.5 cross at (4.5, 2), 3.5 away from the first point, so the midpoint
    // (2, 2.75) is used and no corner is recorded. The mean normal is not brought to length 1
    // there: it is about (0.35, 0.85).
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"parallel, same move", Point(1, 2, 0, 1, 3), Point(1.5f, 2, 0, 1, 3), 1, 0, 0, 0, 0, 0},
        // Different moves meet at the midpoint with the mean normal.
        {"parallel, two moves", Point(1, 2, 0, 1, 3), Point(1.5f, 2, 0, 1, 4), 2, 0, 1.25f, 2, 0,
         1},
        // Tangent lines meeting beyond the cell diagonal: the midpoint.
        {"bent, far", Point(1, 2, 0, 1, 3), Point(3, 3.5f, h, h, 4), 2, 0, 2, 2.75f, 0.5f * h,
         0.5f * (1 + h)},
        {"bent, near", Point(1, 2, 0, 1), Point(1.5f, 2.5f, h, h), 2, 1, 2, 2, 0, 0},
        // 90 degrees within the diagonal: the corner of the tangent lines.
        {"corner", Point(1, 2, 0, 1), Point(1.5f, 1.5f, 1, 0), 2, 1, 1.5f, 2, 0, 0},
        // The half below the axis shrinks to nothing when clipped.
        {"corner on the axis", Point(1, 0, 0, 1), Point(1.5f, -0.5f, 1, 0), 1, 1, 1.5f, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The context collects corners over all segments it revolves, so the list must be emptied
        // before each case for the count to belong to that case alone.
        m_context.ClearSharpEdgePoints();
        GLCapture capture;
        m_context.RevolveCellSegment(c.p1, c.p2);
        size_t strips = capture.Count(GL_QUAD_STRIP);
        EXPECT_EQ(c.strips, strips);
        ASSERT_EQ(c.corners, m_context.GetSharpEdgePoints().size());
        if (c.corners == 1)
        {
            EXPECT_FLOAT_EQ(c.meetU, m_context.GetSharpEdgePoints()[0].first);
            EXPECT_NEAR(c.meetV, m_context.GetSharpEdgePoints()[0].second, 1e-6);
        }
        if (c.strips != 2 || c.corners != 0)
            continue;
        // Both strips touch the meeting point with the mean normal there.
        int touching = 0;
        for (const CapturedPrimitive& strip : capture.Primitives())
            for (size_t k = 0; k < 2; ++k)
            {
                // The first two vertices are the two ends at angle 0, where a point (u, v) is
                // placed at (u, v, 0). Position and normal can therefore be compared with profile
                // coordinates directly. Cases with a corner do not get here, so their zero normals
                // are only fillers.
                const CapturedVertex& v = strip.vertices[k];
                if (std::fabs(v.position.x - c.meetU) < 1e-6f &&
                    std::fabs(v.position.y - c.meetV) < 1e-6f)
                {
                    ++touching;
                    EXPECT_FLOAT_EQ(c.meetNu, v.normal.x);
                    EXPECT_FLOAT_EQ(c.meetNv, v.normal.y);
                }
            }
        EXPECT_EQ(2, touching);
    }
    // Circles: one line strip per corner, empty on the axis.
    m_context.ClearSharpEdgePoints();
    m_context.RevolveCellSegment(Point(1, 2, 0, 1), Point(1.5f, 1.5f, 1, 0));
    m_context.RevolveCellSegment(Point(1, 0, 0, 1), Point(1.5f, -0.5f, 1, 0));
    // Created after the two segments are revolved, so that primitives 0 and 1 are the circles of
    // the two corners and not strips. The corner on the axis still opens and closes a line strip,
    // but puts no vertex in it.
    GLCapture capture;
    m_context.DrawSharpEdgeCircles();
    ASSERT_EQ(2u, capture.Count(GL_LINE_STRIP));
    EXPECT_EQ(49u, capture.Primitives()[0].vertices.size());
    EXPECT_EQ(0u, capture.Primitives()[1].vertices.size());
    for (const CapturedVertex& v : capture.Primitives()[0].vertices)
        EXPECT_NEAR(2.0, RadiusAndAxial(0, v.position).first, 1e-5);
    // The sharp-edge colour of the set: black, alpha 204.
    EXPECT_FLOAT_EQ(204.0f / 255.0f, capture.Primitives()[0].vertices[0].colour[3]);
}

// Which blocks are changed, as (i, j).
std::set<std::pair<int32_t, int32_t>> ChangedBlocks(const qvvRotationalFieldRenderer& renderer)
{
    std::set<std::pair<int32_t, int32_t>> changed;
    const qvvRotationalFieldRenderer::RenderBlocks& blocks = renderer.GetBlocks();
    for (int32_t j = 0; j < blocks.GetAxisY().m_blockCount; ++j)
        for (int32_t i = 0; i < blocks.GetAxisX().m_blockCount; ++i)
            if (blocks.At(i, j).m_changed != 0)
                changed.insert({i, j});
    return changed;
}

// Marks only add up, and a new renderer starts with its blocks changed, so each case has to start
// from here to see its own marks alone.
void ClearChanged(qvvRotationalFieldRenderer& renderer)
{
    for (qvvOpenGLRenderSubVolume& block : renderer.GetBlocks().GetSubVolumes())
        block.m_changed = 0;
}

qvvDexelField2d MakeEmptyField(int32_t nu, int32_t nv, float originV)
{
    // Only the number, step and origin of the lines matter to the marking tests, which never
    // render, so the contents of the nails are left as constructed.
    qvvDexelField1d axial(qvvtest::MakeScaling(nu, 1.0f, 0.0f), 0.0f, 0.0f, 1.0f);
    qvvDexelField1d radial(qvvtest::MakeScaling(nv, 1.0f, originV), 0.0f, 0.0f, 1.0f);
    return qvvDexelField2d(std::move(axial), std::move(radial));
}

TEST(RotationalRendererMarks, DirtyBoxHasAOneCellMargin)
{
    qvvDexelField2d field = MakeEmptyField(40, 10, 0.0f);
    qvvRotationalFieldRenderer renderer(field, 10, 0, 0.5f, kSteps);
    ASSERT_EQ(4, renderer.GetBlocks().GetAxisX().m_blockCount);
    ASSERT_EQ(1, renderer.GetBlocks().GetAxisY().m_blockCount);
    EXPECT_TRUE(renderer.IsAnyDirty());
    // A box inside cell c: cells c - 1 to c + 2 are considered.
    const std::map<int32_t, std::set<std::pair<int32_t, int32_t>>> expected = {
        {19, {{1, 0}, {2, 0}}}, {20, {{1, 0}, {2, 0}}}, {21, {{2, 0}}},
        {24, {{2, 0}}},         {27, {{2, 0}}},         {28, {{2, 0}, {3, 0}}},
        {29, {{2, 0}, {3, 0}}}, {30, {{2, 0}, {3, 0}}}, {0, {{0, 0}}},
        {39, {{3, 0}}},
    };
    for (const auto& c : expected)
    {
        SCOPED_TRACE(c.first);
        ClearChanged(renderer);
        EXPECT_FALSE(renderer.IsAnyDirty());
        const float u = static_cast<float>(c.first);
        renderer.MarkDirtyInBox(u + 0.25f, 5.25f, u + 0.75f, 5.75f);
        EXPECT_EQ(c.second, ChangedBlocks(renderer));
    }
    // A box beyond the field marks nothing; MarkAllDirty marks all.
    ClearChanged(renderer);
    renderer.MarkDirtyInBox(60.0f, 5.0f, 70.0f, 6.0f);
    EXPECT_FALSE(renderer.IsAnyDirty());
    renderer.MarkAllDirty();
    EXPECT_EQ(4u, ChangedBlocks(renderer).size());
}

TEST(RotationalRendererMarks, ChangedRegionIsFoldedOntoBothSidesOfTheAxis)
{
    // Radial lines from -10 on unit cells, one block per cell.
    qvvDexelField2d field = MakeEmptyField(4, 20, -10.0f);
    qvvRotationalFieldRenderer renderer(field, 1, 0, 0.5f, kSteps);
    ASSERT_EQ(20, renderer.GetBlocks().GetAxisY().m_blockCount);
    struct Case
    {
        float v0, v1;
        // Marked radial blocks.
        std::set<int32_t> blocks;
    };
    auto range = [](int32_t a, int32_t b)
    {
        std::set<int32_t> s;
        for (int32_t k = a; k <= b; ++k)
            s.insert(k);
        return s;
    };
    std::set<int32_t> gap = range(6, 9);
    for (int32_t k : range(11, 14))
        gap.insert(k);
    // A cell is v + 10 here, and the margin adds one cell on either side. For radii 2 to 3 the
    // positive side gives cells 11 to 14 and the mirrored side 6 to 9, which leaves cell 10 alone.
    // A range that crosses the axis covers all radii from 0 up to its farther end, so -2 to 3
    // leaves no gap. The order of the ends and the sign of a one-sided range make no difference.
    const Case cases[] = {
        // [-2, 3] is [0, 3] and [-3, 0]: cells 6..14 (block = cell + 10 ... from -10).
        {-2.0f, 3.0f, range(6, 14)},
        {3.0f, -2.0f, range(6, 14)},
        // [2, 3] is [2, 3] and [-3, -2]; the cell around the axis stays.
        {2.0f, 3.0f, gap},
        {-3.0f, -2.0f, gap},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v0 << " " << c.v1);
        ClearChanged(renderer);
        renderer.MarkChangedRegion(1.25f, c.v0, 1.75f, c.v1);
        std::set<std::pair<int32_t, int32_t>> expected;
        // The axial range 1.25 to 1.75 lies in cell 1. With its margin that is cells 0 to 3, so
        // all four axial blocks are expected in every case.
        for (int32_t j : c.blocks)
            for (int32_t i = 0; i <= 3; ++i)
                expected.insert({i, j});
        EXPECT_EQ(expected, ChangedBlocks(renderer));
    }
}

TEST(RotationalRange, RadialRangeOfAStraddlingAndAnOffAxisScaling)
{
    // The first scaling spans -5 to 5 and contains the axis, so the smallest radius is the 1.0 at
    // which the second begins. The largest is hypot(6, 3.5), about 6.95, where 6 and 3.5 are the
    // far ends 5 and 3 plus one step each. From 1 that takes 12 steps of 0.5, hence 13 lines. The
    // length 6.5 is the count times the step, not the distance from first to last line, which is
    // 6.
    const Scaling r =
        GetRadialRange(qvvtest::MakeScaling(11, 1.0f, -5.0f), qvvtest::MakeScaling(5, 0.5f, 1.0f));
    EXPECT_EQ(13, r.m_count);
    EXPECT_EQ(0.5f, r.m_step);
    EXPECT_EQ(1.0f, r.m_origin);
    EXPECT_EQ(6.5f, r.m_length);
    // Radii 1 to 7 cover r_max = hypot(6, 3.5).
    EXPECT_GE(r.m_origin + r.m_step * (r.m_count - 1), std::hypot(6.0f, 3.5f));
    // Snapping widens outward to whole steps; a short range still has 2 lines.
    const Scaling snapped = SnapRangeToGrid(1.2f, 0.1f, qvvtest::MakeScaling(4, 0.5f, 0.25f));
    // The grid has lines at 0.25, 0.75, 1.25 and 1.75. The range starts at 1.2 and is 0.1 long, so
    // it ends at 1.3: it is widened down to 0.75 and up to 1.75, which makes three lines.
    EXPECT_EQ(0.75f, snapped.m_origin);
    EXPECT_EQ(3, snapped.m_count);
    // This overload takes start, length and step, unlike qvvtest::MakeScaling, which takes count,
    // step and origin. A length of 1 in steps of 0.5 needs lines at 0, 0.5 and 1.
    EXPECT_EQ(3, MakeScaling(0.0f, 1.0f, 0.5f).m_count);
    EXPECT_EQ(2, MakeScaling(0.0f, 0.2f, 0.5f).m_count);
}

TEST(RotationalRange, DexelAccessOutsideTheFamilyIsRefused)
{
    // The field has 5 axial lines, 0 to 4, so index 5 is the first one past the end and -1 the
    // last one before the start.
    qvvDexelField2d field = MakeProfile(1.0f, 3.0f);
    qvtest::ExpectPlainError([&] { field.GetFieldX().GetNail(5); },
                             "Index for 1d-dexelfield is out of range!");
    qvtest::ExpectPlainError([&] { field.GetFieldY().GetNail(-1); },
                             "Index for 1d-dexelfield is out of range!");
}

// The triangles of the captured quad strips.
struct Triangle
{
    P3 p[3];
};
std::vector<Triangle> StripTriangles(const std::vector<CapturedPrimitive>& primitives)
{
    std::vector<Triangle> triangles;
    for (const CapturedPrimitive& strip : primitives)
    {
        if (strip.mode != GL_QUAD_STRIP)
            continue;
        const std::vector<CapturedVertex>& v = strip.vertices;
        // Each pair of vertices after the first adds a quad, cut along the edge from k + 1 to k +
        // 2. The second triangle is listed so that it turns the same way as the first, otherwise
        // the edge count and the signed volume would be wrong. A full strip of 98 vertices gives
        // 48 quads, or 96 triangles.
        for (size_t k = 0; k + 3 < v.size(); k += 2)
        {
            triangles.push_back({{v[k].position, v[k + 1].position, v[k + 2].position}});
            triangles.push_back({{v[k + 1].position, v[k + 3].position, v[k + 2].position}});
        }
    }
    return triangles;
}

typedef std::tuple<long, long, long> Key;
// Rounding to a ten-thousandth gives corners that are meant to coincide the same key. The end of a
// turn needs this: its -sin is about 2.4e-16 instead of 0.
Key KeyOf(const P3& p)
{
    return Key(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
}

struct SurfaceFacts
{
    size_t triangles = 0;
    size_t openEdges = 0;
    size_t misorientedEdges = 0;
    double volume = 0.0;
};

// Welds the corners, drops the triangles that collapse on the axis, and
// counts edges not shared by exactly one opposite pair.
SurfaceFacts Examine(const std::vector<Triangle>& triangles)
{
    SurfaceFacts facts;
    std::map<std::pair<Key, Key>, int> directed;
    for (const Triangle& t : triangles)
    {
        const Key k[3] = {KeyOf(t.p[0]), KeyOf(t.p[1]), KeyOf(t.p[2])};
        if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2])
            continue;
        ++facts.triangles;
        // Edges are counted with their direction. In a closed surface whose triangles all turn the
        // same way, each edge is used once in each direction by its two neighbours.
        for (int e = 0; e < 3; ++e)
            ++directed[{k[e], k[(e + 1) % 3]}];
        const double a[3] = {t.p[0].x, t.p[0].y, t.p[0].z};
        const double b[3] = {t.p[1].x, t.p[1].y, t.p[1].z};
        const double c[3] = {t.p[2].x, t.p[2].y, t.p[2].z};
        // The signed volume of the tetrahedron between the origin and the triangle. Over a closed
        // surface the sum is the enclosed volume wherever the origin lies, and it is positive only
        // if the triangles face outward.
        facts.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                         a[2] * (b[0] * c[1] - b[1] * c[0])) /
                        6.0;
    }
    for (const auto& entry : directed)
    {
        // An edge without its reverse counts as open. That includes an edge that two neighbours
        // use in the same direction, because their windings disagree. The other counter is for
        // edges that have a reverse but are used more than once or unequally often.
        const auto back = directed.find({entry.first.second, entry.first.first});
        if (back == directed.end())
            ++facts.openEdges;
        else if (back->second != entry.second || entry.second != 1)
            ++facts.misorientedEdges;
    }
    return facts;
}

TEST(RotationalRendererSurface, RevolvedProfileIsClosedWithThePolygonsVolume)
{
    // The share is the area of the 48-gon divided by that of its circle, about 0.9971. The tube
    // from radius 1 to 3 would enclose 75.40 if it were round, so about 75.18 is expected, always
    // a little below the round value.
    const double pi = 3.141592653589793;
    // The 48-gon of circumradius r has (48 / 2) sin(2 pi / 48) r^2 of area.
    const double polygonShare = kSteps / (2.0 * pi) * std::sin(2.0 * pi / kSteps);
    struct Case
    {
        const char* name;
        float inner, outer;
        int32_t axis;
    };
    const Case cases[] = {
        {"tube about X", 1.0f, 3.0f, 0},
        {"tube about Y", 1.0f, 3.0f, 1},
        {"solid about Z", 0.0f, 3.0f, 2},
        {"thin ring", 2.0f, 3.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvvDexelField2d field = MakeProfile(c.inner, c.outer);
        // Blocks of 2 cells cut the small profile into several lists, so the closure check below
        // also covers the seams between neighbouring blocks.
        qvvRotationalFieldRenderer renderer(field, 2, c.axis, 0.8f, kSteps);
        GLCapture capture;
        qvvEngineColorSchemes schemes;
        renderer.Render(schemes);
        EXPECT_FALSE(renderer.IsAnyDirty());
        EXPECT_EQ(capture.Primitives().size(), capture.Ends());
        const SurfaceFacts facts = Examine(StripTriangles(capture.Primitives()));
        EXPECT_GT(facts.triangles, 0u);
        EXPECT_EQ(0u, facts.openEdges);
        EXPECT_EQ(0u, facts.misorientedEdges);
        // Pappus: 2 pi times the centroid radius times the profile's area.
        const double length = 3.0;
        const double pappus = pi * (c.outer * c.outer - c.inner * c.inner) * length;
        EXPECT_NEAR(polygonShare * pappus, facts.volume, 1e-4 * pappus);
        EXPECT_LT(facts.volume, pappus);
        // Corners only where the profile leaves the axis.
        const size_t circles = capture.Count(GL_LINE_STRIP);
        EXPECT_EQ(c.inner > 0.0f ? 4u : 2u, circles);
        // Each block once; the second render compiles nothing.
        capture.Clear();
        renderer.Render(schemes);
        EXPECT_TRUE(capture.Primitives().empty());
        EXPECT_EQ(0u, capture.Recorder().Count("NewList"));
    }
}

TEST(RotationalRendererSurface, InvalidAxisLeavesNoListOpenAndTheBlockChanged)
{
    qvvDexelField2d field = MakeProfile(1.0f, 3.0f);
    for (int32_t axis : {-1, 3})
    {
        SCOPED_TRACE(axis);
        // The constructor accepts the axis, and -1 and 3 are the nearest values outside 0 to 2.
        // The error comes during Render, while the list of the first block is open, so exactly one
        // list must be begun, ended and deleted again.
        qvvRotationalFieldRenderer renderer(field, 2, axis, 0.8f, kSteps);
        GLCapture capture;
        qvvEngineColorSchemes schemes;
        qvtest::ExpectPlainError([&] { renderer.Render(schemes); },
                                 "Invalid rotary axis in qvvRotationalFieldRenderer!");
        const platform::gl::GLRecorder& recorder = capture.Recorder();
        EXPECT_EQ(1u, recorder.Count("NewList"));
        EXPECT_EQ(1u, recorder.Count("EndList"));
        EXPECT_EQ(1u, recorder.Count("DeleteLists")) << "the half list goes";
        EXPECT_EQ(recorder.Count("PushAttrib"), recorder.Count("PopAttrib"));
        EXPECT_EQ(capture.Primitives().size(), capture.Ends());
        // The flag must survive the error. If it were cleared before the block was finished, the
        // next Render would skip a block that has no surface.
        EXPECT_TRUE(renderer.GetBlocks().At(0, 0).m_changed != 0);
        EXPECT_EQ(renderer.GetBlocks().GetCount(), ChangedBlocks(renderer).size());
        ASSERT_NE(nullptr, renderer.GetSurfaceLists());
        EXPECT_EQ(static_cast<int32_t>(renderer.GetBlocks().GetCount()),
                  renderer.GetSurfaceLists()->GetCount());
    }
}

// The turned cylinder stock: radius 4 from x = -5 to 5 about X.
constexpr float kOuter = 4.0f;
constexpr float kStart = -5.0f;
constexpr float kLength = 10.0f;

std::unique_ptr<qvvExtFieldWorkpiece> MakeCylinderStock()
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece(new qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(true);
    workpiece->SetPrecision(0.5f);
    qvvGeometry geometry;
    geometry.SetCylinder(kLength, kOuter, qvvGeometry::Point(kStart, 0, 0),
                         qvvGeometry::Point(1, 0, 0));
    workpiece->SetGeometry(geometry);
    return workpiece;
}

class RotationalRendererPixels : public qvvtest::GLTest
{
protected:
    // 16 pixels per unit around the origin; no lights and a white ambient,
    // so that a lit face shows its vertex colour unchanged.
    void SetUpView(bool endOn)
    {
        const platform::gl::GLApi& gl = Gl();
        gl.Viewport(0, 0, kSize, kSize);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        // 16 units across the window put a coordinate x at pixel (x + 8) * 16. The stock from -5
        // to 5 thus covers columns 48 to 208, and its radius 4 covers rows 64 to 192.
        gl.Ortho(-8, 8, -8, 8, -20, 20);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        // End on: the axis X points away from the viewer.
        if (endOn)
            gl.Rotatef(90.0f, 0.0f, 1.0f, 0.0f);
        const GLfloat white[4] = {1, 1, 1, 1};
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
        gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        gl.Enable(GL_DEPTH_TEST);
        ClearTo(0, 0, 0, 0);
    }
};

TEST_F(RotationalRendererPixels, TurnedCylinderShowsItsSilhouetteInTheStockColour)
{
    std::unique_ptr<qvvExtFieldWorkpiece> workpiece = MakeCylinderStock();
    qvvUpdatedRenderable_RotationalFieldInstance& instance =
        workpiece->GetRotationalFieldInstance();
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes(new qvvEngineColorSchemes());
    // The two colours share no channel value, so pixels of the surface and pixels of the sharp
    // edges can be told apart in the image.
    schemes->SetMeshColor(qvvColor(uint8_t(200), uint8_t(100), uint8_t(50), uint8_t(255)));
    schemes->SetSecondColor(qvvColor(uint8_t(0), uint8_t(255), uint8_t(0), uint8_t(255)));
    const uint8_t clear[4] = {0, 0, 0, 0};
    const double pi = 3.141592653589793;
    struct Case
    {
        const char* name;
        bool endOn;
        double area;
    };
    // Side on a 160 x 128 rectangle; end on the 48-gon of radius 64.
    const Case cases[] = {
        {"side", false, 160.0 * 128.0},
        {"end on", true, 0.5 * kSteps * std::sin(2.0 * pi / kSteps) * 64.0 * 64.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUpView(c.endOn);
        // The first Draw creates the renderer and the second case uses the same one. The
        // projection and view come from SetUpView, so turning the view marks nothing as changed.
        instance.Draw(0, schemes, 0.8f);
        ASSERT_EQ(static_cast<GLenum>(GL_NO_ERROR), Gl().GetError());
        ASSERT_TRUE(instance.HasRenderer());
        EXPECT_FALSE(instance.IsRendererDirty());
        const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
        // Any pixel that differs from the clear colour counts as covered. The 2 percent leave room
        // for pixels along the outline, where coverage depends on rasterisation: about 410 of the
        // 20480 in the side view.
        const int covered = CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize, 0);
        EXPECT_NEAR(c.area, covered, 0.02 * c.area);
        // Every covered pixel has the stock colour.
        int stockColoured = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const uint8_t* p = PixelOf(rgba, x, y);
                if (std::abs(p[0] - 200) <= 1 && std::abs(p[1] - 100) <= 1 &&
                    std::abs(p[2] - 50) <= 1)
                    ++stockColoured;
            }
        EXPECT_EQ(covered, stockColoured);
        // Nothing outside the silhouette.
        const int outside = c.endOn ? CountPixelsUnlike(rgba, clear, 0, 0, 50, 50, 0)
                                    : CountPixelsUnlike(rgba, clear, 0, 0, kSize, 60, 0) +
                                          CountPixelsUnlike(rgba, clear, 0, 0, 40, kSize, 0);
        // The regions counted keep a few pixels away from the silhouette: below row 60 and left of
        // column 40 in the side view, and a corner of 50 by 50 in the end view, where the disc
        // begins at 64.
        EXPECT_EQ(0, outside);
    }

    // Sharp edges on: the rim circles show at the ends of the side view, in
    // the sharp-edge colour.
    schemes->SetSharpEdgesVisible(true);
    // The loop ended with the end view, so the side view has to be set up again. This also clears
    // the image, and no pixel of the earlier drawing is counted.
    SetUpView(false);
    instance.Draw(0, schemes, 0.8f);
    std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
    int green = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* p = PixelOf(rgba, x, y);
            if (p[0] == 0 && p[1] == 255 && p[2] == 0)
            {
                ++green;
                // The rims lie at x = -5 and 5, which are columns 48 and 208. One column of
                // tolerance allows for the way a line on a pixel border is rasterised.
                EXPECT_TRUE(std::abs(x - 48) <= 1 || std::abs(x - 208) <= 1) << x;
            }
        }
    EXPECT_GT(green, 100) << "two rims of 128 pixels";

    // A changed region: only its blocks are compiled again.
    instance.MarkRendererChangedRegion(-0.2f, -1.0f, 0.2f, 1.0f);
    EXPECT_TRUE(instance.IsRendererDirty());
    const qvvRotationalFieldRenderer* renderer = instance.GetRendererIfAny();
    ASSERT_NE(nullptr, renderer);
    // Counted before the next Draw, which clears the marks. The region is short along the axis and
    // near it, so some blocks but not all must be marked.
    const size_t changed = ChangedBlocks(*renderer).size();
    EXPECT_GT(changed, 0u);
    EXPECT_LT(changed, renderer->GetBlocks().GetCount());
    instance.Draw(0, schemes, 0.8f);
    EXPECT_FALSE(instance.IsRendererDirty());
    // Without a renderer there is nothing to mark: the call reports false and does not create one,
    // and the instance does not count as dirty.
    instance.DropRenderer();
    EXPECT_FALSE(instance.MarkRendererChangedRegion(0, 0, 1, 1));
    EXPECT_FALSE(instance.IsRendererDirty());
}

} // namespace

} // namespace test_render_rotational
