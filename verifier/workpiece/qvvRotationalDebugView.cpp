/*
 * Draws the two dexel families of a turning profile as OpenGL lines in one plane. The view turns
 * the matrix to the rotary axis and sends both families through one shared routine, which swaps
 * the coordinates of the second so that the two overlay each other. Intervals and normal marks
 * share an open GL_LINES batch, in which vertices count in pairs, so every path through the loop
 * must send an even number of them. The family functions are static and therefore set the lighting
 * and line width they need themselves.
 */
#include "verifier/workpiece/qvvRotationalDebugView.h"

#include "platform/qvGL.h"
#include "verifier/util/qvvDebugDisplayHelpers.h"
#include "verifier/util/qvvGLGuards.h"
#include "verifier/util/qvvTurningTransformations.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvSurfaceElementList.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Verifier
{
namespace
{

// A normal mark is this fraction of the dexel spacing long.
constexpr float kNormalMarkFraction = 0.2f;
// A broken dexel (odd crossing count) shows as a thick dot this long.
constexpr float kBrokenMarkerSize = 0.0001f;
constexpr float kBrokenMarkerWidth = 5.0f;

const qvvColor kFirstFamilyColour(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(127));
const qvvColor kSecondFamilyColour(uint8_t(0), uint8_t(0), uint8_t(255), uint8_t(127));
const qvvColor kNormalColour(uint8_t(255), uint8_t(255), uint8_t(255), uint8_t(127));

void SetColour(const qvvColor& colour)
{
    platform::gl::Api().Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(),
                                colour.GetAlpha());
}

// The length of (a, b) without overflow for large components.
float Hypot(float a, float b)
{
    // Dividing by the larger component keeps the squared ratio at or below 1: for 3 and 4 the
    // ratio is 0.75 and the result 4 * 1.25 = 5. Two zeros must return early, as the ratio would
    // be 0 / 0.
    const float larger = std::max(std::fabs(a), std::fabs(b));
    const float smaller = std::min(std::fabs(a), std::fabs(b));
    if (larger == 0.0f)
        return 0.0f;
    const float ratio = smaller / larger;
    return larger * std::sqrt(1.0f + ratio * ratio);
}

void DrawFamily(const qvvDexelField1d& family, const qvvColor& lineColour,
                const qvvColor& normalColour, bool transposed)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    const auto vertex = [&](float p, float q)
    {
        if (transposed)
            gl.Vertex3f(q, p, 0.0f);
        else
            gl.Vertex3f(p, q, 0.0f);
    };
    const qvVeskanVerifier::FieldCoordinateScaling& scaling = family.GetScaling();
    const float offset = family.GetOffset();
    const float markLength = kNormalMarkFraction * scaling.m_step;

    qvvAttribGuard attributes(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT);
    gl.Disable(GL_LIGHTING);
    gl.LineWidth(1.0f);
    std::optional<qvvBeginEndGuard> lines;
    lines.emplace(GL_LINES);
    for (int32_t i = 0; i < family.GetCount(); ++i)
    {
        const float x = static_cast<float>(i) * scaling.m_step + scaling.m_origin;
        // x is the dexel's place along its own family's axis. Transposed, it becomes the y
        // coordinate of the vertex, so the y clip range applies.
        if (!(transposed ? InDebugClipRangeY(x) : InDebugClipRangeX(x)))
            continue;
        const qvvSurfaceElementList& dexel = *family.GetNail(i);
        SetColour(lineColour);
        // Consecutive crossings form the two ends of one material interval. An odd count would
        // leave one vertex over and shift the pairing of everything sent later in the batch.
        if (dexel.size() % 2 == 0)
        {
            for (const qvvSurfaceElement& crossing : dexel)
                vertex(x, offset + crossing.m_height);
            SetColour(normalColour);
            for (const qvvSurfaceElement& crossing : dexel)
            {
                const float nx = crossing.m_data.m_normalX;
                const float nz = crossing.m_data.m_normalZ;
                const float length = Hypot(nx, nz);
                // A crossing without a normal gets no mark.
                if (length == 0.0f)
                    continue;
                // Scales the normal to the mark length: with step 0.5 the mark is 0.1 long, so a
                // normal of (3, 4) gets k = 0.02 and its tip lies (0.06, 0.08) from the crossing.
                // The zero test above comes before either vertex is sent, which keeps the pairs
                // intact.
                const float k = markLength / length;
                const float height = offset + crossing.m_height;
                vertex(x, height);
                vertex(x + nx * k, height + nz * k);
            }
        }
        else
        {
            // OpenGL does not accept a line width change between glBegin and glEnd, so the batch
            // is closed for the wide marker and a new one is opened for the remaining dexels.
            lines.reset();
            gl.LineWidth(kBrokenMarkerWidth);
            {
                qvvBeginEndGuard marker(GL_LINES);
                vertex(x, offset);
                vertex(x + kBrokenMarkerSize, offset + kBrokenMarkerSize);
            }
            gl.LineWidth(1.0f);
            lines.emplace(GL_LINES);
        }
    }
    lines.reset();
}

} // namespace

// The pointer in use refers to this object's own member. A memberwise copy would go on pointing
// into its source, so the type must stay non-copyable unless the pointer is set anew.
qvvRotationalDebugView::qvvRotationalDebugView(const qvvDexelField2d& field, int32_t turningAxis)
    : m_field(&field), m_turningAxis(turningAxis), m_colorSchemes(),
      m_colorSchemesInUse(&m_colorSchemes)
{
}

void qvvRotationalDebugView::DrawRotationalDebugView()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvAttribGuard attributes(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT);
    gl.Disable(GL_LIGHTING);
    gl.LineWidth(1.0f);
    qvvMatrixGuard matrix;
    qvvTurningTransformations::ApplyGlTurningAxisRotation(m_turningAxis);
    DrawDexelFamilyLines(m_field->GetFieldX(), kFirstFamilyColour, kNormalColour);
    DrawDexelFamilyLinesTransposed(m_field->GetFieldY(), kSecondFamilyColour, kNormalColour);
}

void qvvRotationalDebugView::DrawDexelFamilyLines(const qvvDexelField1d& family,
                                                  const qvvColor& lineColour,
                                                  const qvvColor& normalColour)
{
    DrawFamily(family, lineColour, normalColour, false);
}

void qvvRotationalDebugView::DrawDexelFamilyLinesTransposed(const qvvDexelField1d& family,
                                                            const qvvColor& lineColour,
                                                            const qvvColor& normalColour)
{
    DrawFamily(family, lineColour, normalColour, true);
}

} // namespace Verifier
