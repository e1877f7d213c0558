#pragma once

#include "platform/qvGLContext.h"
#include "verifier/render/qvv3DOutput.h"

#include <memory>
#include <vector>

namespace Verifier
{

class qvvText;

// The OpenGL output: draws into whatever context the host made current and
// creates none of its own. Outside a drawing pass (picking, projecting) it
// makes the context of the last workpiece pass current for the call.
class qvvOpenGLOutput : public qvv3DOutput
{
public:
    // Registers a user of the bitmap font (built when there is none) and
    // installs default section settings.
    qvvOpenGLOutput();
    ~qvvOpenGLOutput() override;

    uint32_t CreateVertexArrayList(const qvvTriangulationResult& mesh) override;
    uint32_t CreateMeshList(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                            float alpha) override;
    // Lit; a list with |alpha| above 1e-6 is blended over everything without
    // writing depth.
    void DrawDisplayList(uint32_t id, float alpha) override;
    // Deletes only what glIsList accepts. While the context of the last pass
    // is not current the deletion waits for the next pass in it.
    void DeleteDisplayList(uint32_t id) override;

    void DrawPointLabel(const Point& point, const Point& direction, float pixels,
                        const std::string& text) override;
    void DrawDistanceLabel(const Point& a, const Point& b, const Point& offset, float pixels,
                           const std::string& text) override;
    void DrawBoxLabel(const Point& a, const Point& b, const Point& offset, float pixels,
                      const std::string& text) override;

    // False until a pass captured the matrices, and where the depth buffer
    // holds the cleared value 1.0.
    bool GetSurfacePoint(int x, int y, Point& point) override;
    bool SelectVertex(int x, int y, misc::qvAutoPointer<qvvVertexDataMesh> mesh, Point& point,
                      qvvVertexData& vertexData) override;
    void Translate(float x, float y, float z) override;
    void Rotate(float x, float y, float z, float angle) override;
    void GetViewport(int viewport[4]) override;
    bool IsBlendingEnabled() override;

    // Model to window and back with the captured matrices and the current
    // viewport; window y counts from the bottom. False until a pass captured
    // the matrices.
    bool ProjectToWindow(float x, float y, float z, Point& window);
    bool UnprojectFromWindow(float wx, float wy, float wz, Point& model);
    // Moves q to the point `pixels` away from p on the screen, towards where
    // q was; q becomes p when both fall on the same window point.
    void OffsetOnScreen(const Point& p, float pixels, Point& q);

    // The start of every workpiece pass: deletes what waited for the current
    // context, then keeps its model-view and projection matrices and the
    // context itself.
    void CaptureMatrices();
    bool AreMatricesInitialized() const { return m_matricesInitialized; }

    // The bodies of the two kinds of list.
    void DrawVertexArrays(const qvvTriangulationResult& mesh);
    void DrawMeshTriangles(const qvvVertexDataMesh& mesh, float alpha);

private:
    // The label box of `lines` lines of at most `columns` characters at the
    // window anchor, filled or outlined.
    void DrawLabelBox(const Point& anchor, int lines, int columns, bool filled,
                      const qvvColor& colour, float alpha);
    // The window point unprojected, as a raster position for a text line.
    void DrawTextAt(const Point& window, const std::string& line);
    // One text line in its box, centred on the window anchor; ends blending.
    void DrawOneLineLabel(const Point& windowAnchor, const std::string& text, float alpha);

    std::unique_ptr<qvvText> m_text;
    bool m_matricesInitialized;
    double m_modelView[16];
    double m_projection[16];
    platform::gl::GLContextRef m_context;
    std::vector<Point> m_positions;
    std::vector<Point> m_normals;
    std::vector<qvvColor> m_colors;
};

} // namespace Verifier
