#pragma once

#include "platform/qvGL.h"
#include "verifier/api/qvVeskanVerifier.h"

namespace Verifier
{

// Turn the axes of the second and third dexel views onto those of the first.
void RotateViewToX();
void RotateViewToY();

// The limits of the debug clipping box: the selected box while it is
// active, else the settings "DisplayMinX" ... "DisplayMaxZ".
float GetDebugClipMinX();
float GetDebugClipMinY();
float GetDebugClipMinZ();
float GetDebugClipMaxX();
float GetDebugClipMaxY();
float GetDebugClipMaxZ();

// True with "ClipDisplay" off, else when minimum <= v <= maximum.
bool InDebugClipRangeX(float v);
bool InDebugClipRangeY(float v);
bool InDebugClipRangeZ(float v);

// Whether "ClipDisplay" restricts anything: the selected box is active, or
// one of the six limits is bounded.
bool IsDebugClipActive();

// The edges of the axis-parallel box between the corners, unlit.
void DrawWireBox(const float a[3], const float b[3]);
// The wire box of grid cell (i, j, k): from index * step + origin to the next
// index on each axis.
void DrawGridCellBox(int i, int j, int k, const qvVeskanVerifier::FieldCoordinateScaling& x,
                     const qvVeskanVerifier::FieldCoordinateScaling& y,
                     const qvVeskanVerifier::FieldCoordinateScaling& z);

// Four vertices at height y from the points' x and z, in the order first,
// second, fourth, third (two corners of a quad given row by row).
template <class P>
void EmitQuadAtY(float y, const P& first, const P& second, const P& third, const P& fourth)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Vertex3f(first.x, y, first.z);
    gl.Vertex3f(second.x, y, second.z);
    gl.Vertex3f(fourth.x, y, fourth.z);
    gl.Vertex3f(third.x, y, third.z);
}

} // namespace Verifier
