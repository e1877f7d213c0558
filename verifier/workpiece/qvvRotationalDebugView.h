#pragma once

#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"

#include <cstdint>

namespace Verifier
{

class qvvDexelField1d;
class qvvDexelField2d;

// The turning field's debug view ("RotationalDebugView"): both dexel
// families of the profile as lines in the plane z = 0, turned onto the
// rotary axis. Built on the stack for one drawing call, GL context current.
class qvvRotationalDebugView
{
public:
    // The field is not owned and must outlive the view; the axis goes to
    // qvvTurningTransformations::ApplyGlTurningAxisRotation when drawing.
    qvvRotationalDebugView(const qvvDexelField2d& field, int32_t turningAxis);
    qvvRotationalDebugView(const qvvRotationalDebugView&) = delete;
    qvvRotationalDebugView& operator=(const qvvRotationalDebugView&) = delete;

    // The first family (dexels along v) red, the second (along u) blue,
    // transposed, both with white normal marks. An unknown axis throws
    // "Unknown turning-axis!" before anything is drawn.
    void DrawRotationalDebugView();

    // One family: the material intervals of every dexel at x = i * step +
    // origin (only where the clip box lets x pass; the transposed form tests
    // y), a normal mark of length 0.2 * step at every crossing, and for a
    // dexel with an odd crossing count only a short marker at line width 5.
    // Vertices are (x, offset + height), or (offset + height, x) transposed.
    static void DrawDexelFamilyLines(const qvvDexelField1d& family, const qvvColor& lineColour,
                                     const qvvColor& normalColour);
    static void DrawDexelFamilyLinesTransposed(const qvvDexelField1d& family,
                                               const qvvColor& lineColour,
                                               const qvvColor& normalColour);

private:
    const qvvDexelField2d* m_field;
    int32_t m_turningAxis;
    // The view's own colours; the drawing reads them through the pointer.
    qvvEngineColorSchemes m_colorSchemes;
    qvvEngineColorSchemes* m_colorSchemesInUse;
};

} // namespace Verifier
