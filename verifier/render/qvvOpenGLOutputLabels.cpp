// The measurement annotations of the OpenGL output: labels keep their size
// in pixels, so their geometry is laid out in window coordinates and turned
// back into model coordinates with the matrices of the last pass.
#include "verifier/render/qvvOpenGLOutput.h"

#include "platform/qvGL.h"
#include "verifier/render/qvvText.h"
#include "verifier/util/qvvGLGuards.h"

#include <algorithm>
#include <cmath>

namespace Verifier
{
namespace
{

typedef cadcam::qvTPoint3d<float> Point;

const GLbitfield kAllAttributes = 0xFFFFF;
// The font's character cell and the label box around the text, in pixels.
const float kCharWidth = 8.0f;
// Also the distance between the text lines, which DrawPointLabel uses to place them, so box height
// and line positions change together.
const float kLineHeight = 13.0f;
const float kBoxMargin = 4.0f;
const float kOuterPointSize = 6.0f;
const float kInnerPointSize = 4.0f;
const float kThickLineWidth = 3.0f;
const char kLineSeparator = ';';

// The lines of a label: the text split at ';', empty pieces dropped.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop also runs with start equal to the text's length, which lets an empty text or a
    // trailing separator end normally. "a;;b" gives "a" and "b": the middle piece has end equal to
    // start and is dropped.
    while (start <= text.size())
    {
        size_t end = text.find(kLineSeparator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void SetColor(const qvvColor& colour, float alpha)
{
    platform::gl::Api().Color4f(colour.GetRed(), colour.GetGreen(), colour.GetBlue(), alpha);
}

void SetColor(const qvvColor& colour)
{
    SetColor(colour, colour.GetAlpha());
}

void EmitPoints(float size, const Point& a, const Point* b)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // The size is set before the guard opens the block, because GL rejects PointSize between Begin
    // and End; b may be null to draw a single point.
    gl.PointSize(size);
    qvvBeginEndGuard points(GL_POINTS);
    gl.Vertex3fv(&a.x);
    if (b != nullptr)
        gl.Vertex3fv(&b->x);
}

// The open polyline a - b - c - d as three separate lines.
void EmitDimensionLines(float width, const Point& a, const Point& aOut, const Point& bOut,
                        const Point& b)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.LineWidth(width);
    qvvBeginEndGuard lines(GL_LINES);
    // GL_LINES takes its vertices in pairs, so the two inner points appear twice to join the three
    // segments.
    const Point* ends[6] = {&a, &aOut, &aOut, &bOut, &bOut, &b};
    for (const Point* p : ends)
        gl.Vertex3fv(&p->x);
}

// The twelve edges of the axis-parallel box between a and b: the face at
// a's z, the face at b's z, the four edges along z.
void EmitBoxEdges(const Point& a, const Point& b)
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    // Entry i of both arrays gives one corner, going once round the rectangle. The step (i + 1) %
    // 4 leads from corner 3 back to corner 0 and closes the face.
    const float xs[4] = {a.x, b.x, b.x, a.x};
    const float ys[4] = {a.y, a.y, b.y, b.y};
    for (float z : {a.z, b.z})
    {
        qvvBeginEndGuard face(GL_LINES);
        for (int i = 0; i < 4; ++i)
        {
            const int j = (i + 1) % 4;
            gl.Vertex3f(xs[i], ys[i], z);
            gl.Vertex3f(xs[j], ys[j], z);
        }
    }
    qvvBeginEndGuard sides(GL_LINES);
    for (int i = 0; i < 4; ++i)
    {
        gl.Vertex3f(xs[i], ys[i], a.z);
        gl.Vertex3f(xs[i], ys[i], b.z);
    }
}

// Turns off texturing and lighting so that the label colours appear as set. Nothing is restored
// here: callers open their attribute guard first.
void BeginLabelState()
{
    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.Disable(GL_TEXTURE_GEN_S);
    gl.Disable(GL_TEXTURE_GEN_T);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_LIGHTING);
}

// a and b moved `pixels` on the screen towards their offset copies, into
// aOut and bOut; the window point midway between the moved ends.
Point MovedMiddleInWindow(qvvOpenGLOutput& output, const Point& a, const Point& b,
                          const Point& offset, float pixels, Point& aOut, Point& bOut)
{
    // The offset copies only give the directions; OffsetOnScreen then replaces each with the point
    // at the requested pixel distance. Both must be filled in before those calls.
    aOut = a + offset;
    bOut = b + offset;
    output.OffsetOnScreen(a, pixels, aOut);
    output.OffsetOnScreen(b, pixels, bOut);
    const Point middle = (aOut + bOut) * 0.5f;
    Point window;
    output.ProjectToWindow(middle.x, middle.y, middle.z, window);
    return window;
}

} // namespace

void qvvOpenGLOutput::OffsetOnScreen(const Point& p, float pixels, Point& q)
{
    Point windowP;
    Point windowQ;
    // When either point cannot be projected, q stays where the caller put it.
    if (!ProjectToWindow(p.x, p.y, p.z, windowP) || !ProjectToWindow(q.x, q.y, q.z, windowQ))
        return;
    // The difference includes window depth, though that is usually small beside the pixel
    // distances. From (100,100) towards (103,104) at equal depth the length is 5, so 10 pixels
    // lead to (106,108).
    const Point towards = windowQ - windowP;
    const float length = towards.Length();
    // Guards the division when both points coincide in the window.
    const Point unit = length > 0.0f ? towards * (1.0f / length) : Point();
    const Point target = windowP + unit * pixels;
    UnprojectFromWindow(target.x, target.y, target.z, q);
}

// Changes depth function, depth mask and polygon mode without restoring them, so callers must hold
// an attribute guard. Colours blend only if the caller has enabled blending.
void qvvOpenGLOutput::DrawLabelBox(const Point& anchor, int lines, int columns, bool filled,
                                   const qvvColor& colour, float alpha)
{
    const float left = anchor.x - kBoxMargin;
    // The left edge already includes one margin, so two are added to reach the right side. One
    // line of 4 characters anchored at (100,50) spans x from 96 to 136 and y from 46 to 63.
    const float right = left + kCharWidth * columns + 2.0f * kBoxMargin;
    const float bottom = anchor.y - kBoxMargin;
    const float top = anchor.y + kLineHeight * lines;
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {bottom, bottom, top, top};
    Point corners[4];
    // All corners are unprojected before the quad begins, because the mapping queries the viewport
    // and GL forbids such queries between Begin and End.
    for (int i = 0; i < 4; ++i)
        UnprojectFromWindow(xs[i], ys[i], anchor.z, corners[i]);

    const platform::gl::GLApi& gl = platform::gl::Api();
    gl.DepthFunc(GL_ALWAYS);
    gl.DepthMask(GL_FALSE);
    gl.PolygonMode(GL_FRONT_AND_BACK, filled ? GL_FILL : GL_LINE);
    SetColor(colour, alpha);
    qvvBeginEndGuard quad(GL_QUADS);
    for (const Point& corner : corners)
        gl.Vertex3fv(&corner.x);
}

void qvvOpenGLOutput::DrawTextAt(const Point& window, const std::string& line)
{
    Point raster;
    UnprojectFromWindow(window.x, window.y, window.z, raster);
    // The line is data, never a format.
    m_text->DrawText(nullptr, raster.x, raster.y, raster.z, m_labelTextColor, "%s", line.c_str());
}

void qvvOpenGLOutput::DrawPointLabel(const Point& point, const Point& direction, float pixels,
                                     const std::string& text)
{
    // Before the first pass no position can be computed.
    if (!m_matricesInitialized)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvAttribGuard attributes(kAllAttributes);
    BeginLabelState();

    Point anchorPoint = point + direction;
    Point windowPoint;
    Point windowAnchor;
    ProjectToWindow(point.x, point.y, point.z, windowPoint);
    ProjectToWindow(anchorPoint.x, anchorPoint.y, anchorPoint.z, windowAnchor);
    const Point towards = windowAnchor - windowPoint;
    const float length = towards.Length();
    // When point and anchor fall on the same window position there is no direction to follow, and
    // the label stays at the projected anchor.
    if (length > 0.0f)
    {
        windowAnchor = windowPoint + towards * (pixels / length);
        UnprojectFromWindow(windowAnchor.x, windowAnchor.y, windowAnchor.z, anchorPoint);
    }

    // Additive and always in front.
    gl.BlendFunc(GL_ONE, GL_ONE);
    gl.Enable(GL_BLEND);
    gl.DepthFunc(GL_ALWAYS);
    gl.DepthMask(GL_FALSE);

    const float alpha = m_labelTransparency;
    SetColor(m_labelTextColor, alpha);
    // A larger point in the text colour under a smaller one in the background colour leaves a rim
    // around the marker.
    EmitPoints(kOuterPointSize, point, nullptr);
    SetColor(m_labelBackgroundColor, alpha);
    EmitPoints(kInnerPointSize, point, nullptr);
    gl.PointSize(1.0f);

    const std::vector<std::string> lines = SplitLines(text);
    const int n = static_cast<int>(lines.size());
    // The longest line sets the box width, counted in characters because the cell width is fixed.
    size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    const int c = static_cast<int>(longest);

    DrawLabelBox(windowAnchor, n, c, true, m_labelBackgroundColor, alpha);
    DrawLabelBox(windowAnchor, n, c, false, m_labelTextColor, alpha);

    gl.Disable(GL_BLEND);
    Point lowerLeft;
    // The leader line ends at the lower left corner of the box, computed with the same margin as
    // in DrawLabelBox; the two must stay in step.
    UnprojectFromWindow(windowAnchor.x - kBoxMargin, windowAnchor.y - kBoxMargin, windowAnchor.z,
                        lowerLeft);
    gl.LineWidth(1.0f);
    SetColor(m_labelBackgroundColor, alpha);
    {
        qvvBeginEndGuard leader(GL_LINES);
        gl.Vertex3fv(&point.x);
        gl.Vertex3fv(&lowerLeft.x);
    }

    for (int i = 0; i < n; ++i)
    {
        // Window y grows upwards, so the first line gets the largest offset: of three lines, the
        // first sits 26 pixels above the anchor and the last on it.
        const Point at(windowAnchor.x, windowAnchor.y + kLineHeight * (n - 1 - i), windowAnchor.z);
        DrawTextAt(at, lines[i]);
    }
}

void qvvOpenGLOutput::DrawOneLineLabel(const Point& windowAnchor, const std::string& text,
                                       float alpha)
{
    const int c = static_cast<int>(text.size());
    // Moves the anchor left by half the text width, 16 pixels for 4 characters. The text is not
    // split here, so a ';' is drawn as it is.
    const Point boxAnchor(windowAnchor.x - kCharWidth * c / 2.0f, windowAnchor.y, windowAnchor.z);
    DrawLabelBox(boxAnchor, 1, c, false, m_labelTextColor, alpha);
    DrawLabelBox(boxAnchor, 1, c, true, m_labelBackgroundColor, alpha);
    // The box is drawn with the blending the caller set up; it ends here so that the text is
    // written unblended.
    platform::gl::Api().Disable(GL_BLEND);
    DrawTextAt(boxAnchor, text);
}

void qvvOpenGLOutput::DrawDistanceLabel(const Point& a, const Point& b, const Point& offset,
                                        float pixels, const std::string& text)
{
    if (!m_matricesInitialized)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvAttribGuard attributes(kAllAttributes);
    BeginLabelState();

    Point aOut;
    Point bOut;
    const Point windowAnchor = MovedMiddleInWindow(*this, a, b, offset, pixels, aOut, bOut);

    gl.BlendFunc(GL_ONE, GL_ONE);
    gl.Enable(GL_BLEND);
    gl.DepthFunc(GL_ALWAYS);

    SetColor(m_labelTextColor);
    EmitPoints(kOuterPointSize, a, &b);
    SetColor(m_labelBackgroundColor);
    EmitPoints(kInnerPointSize, a, &b);
    SetColor(m_labelTextColor);
    // The thick line in the text colour is followed by a thin one along the same path in the
    // background colour, matching the two-tone end points.
    EmitDimensionLines(kThickLineWidth, a, aOut, bOut, b);
    SetColor(m_labelBackgroundColor);
    EmitDimensionLines(1.0f, a, aOut, bOut, b);
    gl.PointSize(1.0f);
    gl.LineWidth(1.0f);

    DrawOneLineLabel(windowAnchor, text, m_labelTransparency);
}

void qvvOpenGLOutput::DrawBoxLabel(const Point& a, const Point& b, const Point& offset,
                                   float pixels, const std::string& text)
{
    if (!m_matricesInitialized)
        return;
    const platform::gl::GLApi& gl = platform::gl::Api();
    qvvAttribGuard attributes(kAllAttributes);
    BeginLabelState();

    Point aOut;
    Point bOut;
    // Just the window anchor is used here; the moved ends serve to compute it, as the box itself
    // is drawn between a and b.
    const Point windowAnchor = MovedMiddleInWindow(*this, a, b, offset, pixels, aOut, bOut);
    const float alpha = m_labelTransparency;

    // Thick edges over everything, then again where they are in front.
    gl.DepthFunc(GL_ALWAYS);
    SetColor(m_labelBackgroundColor);
    EmitPoints(kInnerPointSize, a, &b);
    SetColor(m_labelBackgroundColor, alpha);
    gl.LineWidth(kThickLineWidth);
    EmitBoxEdges(a, b);
    // This pass tests and writes depth with blending off, so edges in front of the picture are
    // drawn solid while hidden ones keep the look of the first pass.
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_BLEND);
    EmitBoxEdges(a, b);
    gl.LineWidth(1.0f);

    // A final thin pass blends over everything, so the edges remain visible where the workpiece
    // covers them.
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Enable(GL_BLEND);
    gl.DepthFunc(GL_ALWAYS);
    SetColor(m_labelBackgroundColor);
    EmitPoints(kInnerPointSize, a, &b);
    SetColor(m_labelBackgroundColor, alpha);
    gl.LineWidth(1.0f);
    EmitBoxEdges(a, b);
    gl.DepthFunc(GL_LESS);
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_BLEND);

    // A box without text ends here; the attribute guard restores the state on this exit too.
    if (text.empty())
        return;
    // The edge passes ended with blending off and a real depth test, so both are set again for the
    // label.
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Enable(GL_BLEND);
    gl.DepthFunc(GL_ALWAYS);
    DrawOneLineLabel(windowAnchor, text, alpha);
}

} // namespace Verifier
