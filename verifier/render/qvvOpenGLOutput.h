#pragma once

#include "platform/qvGLContext.h"
#include "verifier/render/WorkpieceDrawRequest.h"
#include "verifier/render/qvv3DOutput.h"
#include "verifier/workpiece/qvvOpenGLRenderSubVolume.h"

#include <memory>
#include <vector>

namespace Verifier
{

class qvvExtWorkpieceRenderer;
class qvvSimpleTriangulator;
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

    // The workpiece pass: lit, back faces culled, the section planes and
    // caps of the settings and the bottom cap the renderer asks for. All GL
    // state comes back on every exit, clip planes included; a pass that needs
    // more clip planes than the context offers throws "OpenGL Output - Draw -
    // No more free clip planes available!".
    bool DrawWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                       qvVeskanVerifierProgressHandler* progress) override;
    void DrawRotationalWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                                 qvvUpdatedRenderable_RotationalFieldInstance* field,
                                 int32_t turningAxis, float rotationalValue,
                                 qvVeskanVerifierProgressHandler* progress) override;

    // The pieces of the pass.
    void DrawSectionedWorkpiece(const WorkpieceDrawRequest& request);
    // The workpiece once, with whatever GL state the caller set.
    void DrawWorkpieceByKind(const WorkpieceDrawRequest& request);
    // One display list per render block, rebuilt only while the block is
    // marked changed; a block whose drawing throws stays marked, list-less.
    // The nail stride of the height field's or the extended field's
    // renderer for this picture; blocks built at another stride are marked
    // changed.
    void ChooseHeightFieldStride(qvvSimpleTriangulator& renderer,
                                 std::vector<qvvOpenGLRenderSubVolume>& subVolumes,
                                 qvvWorkpiece& workpiece, const float origin[3],
                                 const float step[3]);
    void ChooseExtFieldStride(qvvExtWorkpieceRenderer& renderer,
                              std::vector<qvvOpenGLRenderSubVolume>& subVolumes,
                              qvvWorkpiece& workpiece, const float origin[3], const float step[3]);
    // The largest stride up to the limit at which a run of nails of the
    // workpiece's grid spans at most a pixel of the current viewport.
    int ChoosePictureNailStride(qvvWorkpiece& workpiece, const float origin[3], const float step[3],
                                int limit) const;
    void DrawRenderSubVolumes(std::vector<qvvOpenGLRenderSubVolume>& subVolumes,
                              qvvWorkpiece& workpiece, const float origin[3], const float step[3],
                              qvVeskanVerifierProgressHandler* progress);
    // The cap quad of a section plane in the section colour, lit, covering
    // the workpiece box; nothing for a disabled plane.
    void DrawSectionCap(qvvWorkpiece& workpiece, const qvvSectionPlane& plane);
    // The first clip plane not enabled (GL_CLIP_PLANE0 + i).
    uint32_t AllocateClipPlane() const;
    // Whether the eye (the centre of an orthographic or perspective
    // projection, column-major matrices) lies strictly on the side of the
    // world plane a x + b y + c z + d > 0; false for any other projection.
    static bool IsEyeOnPlaneSide(const double modelView[16], const double projection[16],
                                 const double plane[4]);

    void DrawPointLabel(const Point& point, const Point& direction, float pixels,
                        const std::string& text) override;
    void DrawDistanceLabel(const Point& a, const Point& b, const Point& offset, float pixels,
                           const std::string& text) override;
    void DrawBoxLabel(const Point& a, const Point& b, const Point& offset, float pixels,
                      const std::string& text) override;

    // False until a pass captured the matrices, and where the depth buffer
    // holds the cleared value 1.0.
    bool GetSurfacePoint(int x, int y, Point& point) override;
    // One read of the depth buffer over the pixels' bounding rectangle.
    void GetSurfacePoints(const std::vector<Pixel>& pixels, std::vector<Point>& points) override;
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

// out = p projected along n onto the plane through q with normal n; -1 when
// p lies on the negative side, else the distance from p to out.
float ProjectPointOntoPlane(const cadcam::qvTPoint3d<float>& p, const cadcam::qvTPoint3d<float>& n,
                            const cadcam::qvTPoint3d<float>& q, cadcam::qvTPoint3d<float>& out);

} // namespace Verifier
