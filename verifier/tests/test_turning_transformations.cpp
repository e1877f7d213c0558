/*
 * Checks the conversion between machine axes and a turning system whose x is the rotary axis, for
 * points, orientations, frames, tool traces and the OpenGL matrix. The yardstick is IntoTurning, a
 * plain cyclic swap of coordinates written independently of the tested class. Orientations are
 * judged by where they send vectors, and the drawing rotation by whether it agrees with the
 * conversion back to machine axes. Bad axis numbers must raise an error before a trace or the
 * OpenGL state is altered.
 */
#include "foundation/tests/test_error_helpers.h"
#include "platform/qvGL.h"
#include "verifier/tests/qvvGLTestContext.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/util/qvvTurningTransformations.h"

#include <gtest/gtest.h>

#include <functional>

namespace test_turning_transformations
{

namespace
{

typedef MATH::Quaternion<float> Quaternion;
typedef MATH::Frame<float> Frame;
typedef cadcam::qvTPoint3d<float> Point;
typedef qvVeskanVerifier::TurningRotaryAxis Axis;
typedef qvvTurningTransformations TT;

// Both texts name the direction of the conversion, so a mix-up of the two directions shows up in
// the error test.
const char* const kToText =
    "Unknown turning-axis in qvvTurningTransformations::Transform_To_TurningAxisIsX_System!";
const char* const kFromText =
    "Unknown turning-axis in qvvTurningTransformations::Transform_From_TurningAxisIsX_System!";
// The position in this array equals the integer axis given to IntoTurning, and the loops use one
// index for both, so the order must stay x, y, z.
const Axis kAxes[] = {qvVeskanVerifier::TRA_X, qvVeskanVerifier::TRA_Y, qvVeskanVerifier::TRA_Z};

// A tolerance of 0 turns this into a check for equal values, used where coordinates are merely
// moved. The default leaves room for the rounding of quaternion arithmetic.
void ExpectNear(const Point& expected, const Point& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The turning system's coordinates of a machine point, as a table would give
// them: the turning axis comes first, then the two that follow it cyclically.
Point IntoTurning(const Point& p, int axis)
{
    const float c[3] = {p.x, p.y, p.z};
    // For axis 1 and the point (1, 2, 3) this picks c[1], c[2], c[0], giving (2, 3, 1). Keeping
    // the cyclic order makes the swap a rotation; exchanging just two coordinates would mirror the
    // system.
    return Point(c[axis], c[(axis + 1) % 3], c[(axis + 2) % 3]);
}

// Mixes the identity, a quarter turn, skewed axes with a negative and a large angle, and a half
// turn whose w is 0. Other tests pick entries by index, so new ones belong at the end.
const Quaternion kOrientations[] = {Quaternion(), Quaternion::FromAngleAxis(90, Point(0, 0, 1)),
                                    Quaternion::FromAngleAxis(-37, Point(1, 2, 3)),
                                    Quaternion::FromAngleAxis(170, Point(0, 1, -1)),
                                    Quaternion(0, 1, 0, 0)};
// The three unit vectors pin down a linear map completely; the fourth has mixed signs and unequal
// sizes, so swapped or negated components cannot go unnoticed.
const Point kVectors[] = {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), Point(1, -2, 3)};

TEST(TurningTransformations, PointsArePermutedAndComeBack)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        for (const Point& p : kVectors)
        {
            const Point inside = TT::Transform_To_TurningAxisIsX_System(p, kAxes[axis]);
            ExpectNear(IntoTurning(p, axis), inside, 0);
            ExpectNear(p, TT::Transform_From_TurningAxisIsX_System(inside, kAxes[axis]), 0);
        }
    }
    ExpectNear(Point(2, 3, 1),
               TT::Transform_To_TurningAxisIsX_System(Point(1, 2, 3), qvVeskanVerifier::TRA_Y));
    ExpectNear(Point(1, 0, 0),
               TT::Transform_To_TurningAxisIsX_System(Point(0, 1, 0), qvVeskanVerifier::TRA_Y));
    ExpectNear(Point(1, 0, 0),
               TT::Transform_To_TurningAxisIsX_System(Point(0, 0, 1), qvVeskanVerifier::TRA_Z));
    // The way back for axis z puts turning x into machine z, so (5, 0, 0) becomes (0, 0, 5).
    ExpectNear(Point(0, 0, 5),
               TT::Transform_From_TurningAxisIsX_System(Point(5, 0, 0), qvVeskanVerifier::TRA_Z));
}

TEST(TurningTransformations, OrientationsTurnAsThePointsDo)
{
    for (int axis = 0; axis < 3; ++axis)
        for (const Quaternion& q : kOrientations)
        {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " w " << q.w);
            // The vector v is given in the tool's own system and is not permuted; only the result
            // of the rotation is. The conversion therefore changes the machine side of the
            // orientation and leaves the tool side alone.
            const Quaternion inside = TT::Transform_To_TurningAxisIsX_System(q, kAxes[axis]);
            const Quaternion back = TT::Transform_From_TurningAxisIsX_System(inside, kAxes[axis]);
            for (const Point& v : kVectors)
            {
                // A tool's own direction lands where the machine direction it
                // had is moved to.
                ExpectNear(IntoTurning(q.Rotate(v), axis), inside.Rotate(v));
                // Rotated vectors are compared instead of components, because q and -q describe
                // the same rotation.
                ExpectNear(q.Rotate(v), back.Rotate(v));
                // Here q itself is taken as a turning orientation, which tests the way back on its
                // own and not just as the undoing of the way in.
                const Quaternion out = TT::Transform_From_TurningAxisIsX_System(q, kAxes[axis]);
                ExpectNear(q.Rotate(v), IntoTurning(out.Rotate(v), axis));
            }
        }
    // A tool along machine +z, with z the turning axis, points along turning +x.
    const Quaternion inside =
        TT::Transform_To_TurningAxisIsX_System(Quaternion(), qvVeskanVerifier::TRA_Z);
    ExpectNear(Point(1, 0, 0), inside.Rotate(Point(0, 0, 1)));
}

TEST(TurningTransformations, FramesAndTracesMoveAsTheirParts)
{
    const Frame start(Point(1, 2, 3), kOrientations[2]);
    const Frame end(Point(-4, 5, 6), kOrientations[3]);
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        const Frame inside = TT::Transform_To_TurningAxisIsX_System(start, kAxes[axis]);
        ExpectNear(IntoTurning(start.m_position, axis), inside.m_position, 0);
        ExpectNear(IntoTurning(start.m_orientation.Rotate(Point(0, 0, 1)), axis),
                   inside.m_orientation.Rotate(Point(0, 0, 1)));
        const Frame back = TT::Transform_From_TurningAxisIsX_System(inside, kAxes[axis]);
        ExpectNear(start.m_position, back.m_position, 0);

        Verifier::qvvGeneralLinearToolTrace trace(start, end);
        // Unlike the frame version, which returns a new value, this one changes the trace in
        // place, so the call further down starts from the converted trace.
        TT::Transform_To_TurningAxisIsX_System(trace, kAxes[axis]);
        ExpectNear(IntoTurning(end.m_position, axis), trace.GetEndFrame().m_position, 0);
        ExpectNear(IntoTurning(end.m_orientation.Rotate(Point(1, 0, 0)), axis),
                   trace.GetEndFrame().m_orientation.Rotate(Point(1, 0, 0)));
        TT::Transform_From_TurningAxisIsX_System(trace, kAxes[axis]);
        ExpectNear(start.m_position, trace.GetStartFrame().m_position, 0);
        ExpectNear(end.m_orientation.Rotate(Point(0, 1, 0)),
                   trace.GetEndFrame().m_orientation.Rotate(Point(0, 1, 0)));
    }
    // Axis x leaves the trace's frames as they are, bit for bit.
    Verifier::qvvGeneralLinearToolTrace same(start, end);
    TT::Transform_To_TurningAxisIsX_System(same, qvVeskanVerifier::TRA_X);
    EXPECT_EQ(start.m_orientation, same.GetStartFrame().m_orientation);
}

TEST(TurningTransformations, AnUnknownAxisIsRefusedWithTheDirectionAsked)
{
    // A value outside the enumerators, which the compiler cannot reject, so the check has to
    // happen at run time.
    const Axis unknown = Axis(3);
    const Frame start(Point(1, 2, 3), kOrientations[1]);
    Verifier::qvvGeneralLinearToolTrace trace(start, start);
    // The recorder's table stands in for OpenGL while scoped is alive, so the drawing function can
    // be called here without a context and its calls can be counted.
    platform::gl::GLRecorder recorder(false);
    platform::gl::ScopedApi scoped(recorder.Table());
    const struct
    {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { TT::Transform_To_TurningAxisIsX_System(Point(), unknown); }, kToText},
        {[&] { TT::Transform_From_TurningAxisIsX_System(Point(), unknown); }, kFromText},
        {[&] { TT::Transform_To_TurningAxisIsX_System(Quaternion(), unknown); }, kToText},
        {[&] { TT::Transform_From_TurningAxisIsX_System(Quaternion(), unknown); }, kFromText},
        {[&] { TT::Transform_To_TurningAxisIsX_System(start, unknown); }, kToText},
        {[&] { TT::Transform_To_TurningAxisIsX_System(trace, unknown); }, kToText},
        {[&] { TT::Transform_From_TurningAxisIsX_System(trace, unknown); }, kFromText},
        {[&] { TT::ApplyGlTurningAxisRotation(3); }, "Unknown turning-axis!"},
        {[&] { TT::ApplyGlTurningAxisRotation(-1); }, "Unknown turning-axis!"},
    };
    for (const auto& c : cases)
        qvtest::ExpectPlainError(c.call, c.text);
    // The refused conversions must not leave the trace half converted. Both of its frames were
    // made from start, so each is compared with that.
    ExpectNear(start.m_position, trace.GetStartFrame().m_position, 0);
    EXPECT_EQ(start.m_orientation, trace.GetEndFrame().m_orientation);
    // The axis has to be checked before the first OpenGL call; otherwise a refused axis could
    // still alter the current matrix.
    EXPECT_TRUE(recorder.Calls().empty());
}

class TurningTransformationsGL : public qvvtest::GLTest
{
};

TEST_F(TurningTransformationsGL, DrawingTurnsAsThePointsComeBack)
{
    const platform::gl::GLApi& gl = Gl();
    for (int axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(axis);
        gl.MatrixMode(GL_MODELVIEW);
        // Resets the matrix in every round, so the one read back holds this axis alone and not a
        // product with the previous ones.
        gl.LoadIdentity();
        TT::ApplyGlTurningAxisRotation(axis);
        GLfloat m[16];
        gl.GetFloatv(GL_MODELVIEW_MATRIX, m);
        ASSERT_EQ(GLenum(GL_NO_ERROR), gl.GetError());
        for (const Point& p : kVectors)
        {
            // Column-major: the image of p is m * (p, 1).
            const Point drawn(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                              m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
            ExpectNear(TT::Transform_From_TurningAxisIsX_System(p, kAxes[axis]), drawn);
        }
    }
}

TEST_F(TurningTransformationsGL, APointDrawnOnTheTurningAxisLandsOnTheMachineAxis)
{
    // Looking down machine -z onto the xy plane: a turning point (a, b, 0)
    // with axis z lies at machine (b, 0, a) and one with axis y at (0, a, b).
    const platform::gl::GLApi& gl = Gl();
    UsePixelCamera(200);
    const uint8_t clear[4] = {0, 0, 0, 0};
    struct Case
    {
        int axis;
        Point turning;
        int pixelX;
        int pixelY;
    };
    // In the first case axis z sends (0, 100, 50) to machine (100, 50, 0), hence pixel offset
    // (100, 50). In the second, axis y sends turning x = 60 to machine y.
    const Case cases[] = {{2, Point(0, 100, 50), 100, 50},
                          {1, Point(60, 0, 0), 0, 60},
                          {1, Point(0, 0, 0), 0, 0},
                          {0, Point(30, 90, 0), 30, 90}};
    gl.PointSize(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        ClearTo(0, 0, 0, 0);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        // Pixel centres, so the point falls on whole pixels.
        gl.Translatef(128.5f, 128.5f, 0);
        // OpenGL applies the call made last to the vertex first, so the point is turned about the
        // origin and then moved to the centre. With the calls swapped, the shift itself would be
        // turned.
        TT::ApplyGlTurningAxisRotation(c.axis);
        gl.Color4f(1, 1, 1, 1);
        gl.Begin(GL_POINTS);
        gl.Vertex3f(c.turning.x, c.turning.y, c.turning.z);
        gl.End();
        gl.Finish();
        const std::vector<uint8_t> rgba = Context().ReadPixelsRGBA();
        const int x = 128 + c.pixelX, y = 128 + c.pixelY;
        // The first check wants something lit right at the expected pixel. The second wants the
        // whole image to hold no more lit pixels than the 7 by 7 square around it, so a 5-pixel
        // point drawn elsewhere fails.
        EXPECT_GT(CountPixelsUnlike(rgba, clear, x - 1, y - 1, x + 2, y + 2), 0);
        EXPECT_EQ(CountPixelsUnlike(rgba, clear, 0, 0, kSize, kSize),
                  CountPixelsUnlike(rgba, clear, x - 3, y - 3, x + 4, y + 4));
    }
}

} // namespace

} // namespace test_turning_transformations
