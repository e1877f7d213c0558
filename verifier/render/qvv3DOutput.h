#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvvVertexData.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/render/qvvSectionSettings.h"
#include "verifier/util/qvvColor.h"
#include "verifier/util/qvvDisplayListOwner.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvTriangulationResult.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class qvVeskanVerifierProgressHandler;

namespace Verifier
{

class qvvWorkpiece;
class qvvUpdatedRenderable_RotationalFieldInstance;

// The drawing target of the engine: it compiles meshes into display lists,
// draws workpieces and annotations, and converts between window pixels and
// model coordinates. List id 0 means no list.
class qvv3DOutput : public qvvDisplayListOwner
{
public:
    typedef cadcam::qvTPoint3d<float> Point;

    qvv3DOutput();
    ~qvv3DOutput() override;
    qvv3DOutput(const qvv3DOutput&) = delete;
    qvv3DOutput& operator=(const qvv3DOutput&) = delete;

    // A new list holding the arrays, drawn once; 0 for an empty mesh.
    virtual uint32_t CreateVertexArrayList(const qvvTriangulationResult& mesh) = 0;
    // A new list holding the mesh coloured by the colour schemes, drawn once;
    // 0 for an empty pointer. An alpha other than 0 makes it transparent.
    virtual uint32_t CreateMeshList(const misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                    float alpha) = 0;
    virtual void DrawDisplayList(uint32_t id, float alpha) = 0;
    // Ids 0 and 0xFFFFFFFF are no list and are ignored.
    void DeleteDisplayList(uint32_t id) override = 0;

    // The workpiece with the section planes of the settings; an output that
    // cannot draw workpieces draws nothing and answers false.
    virtual bool DrawWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                               qvVeskanVerifierProgressHandler* progress)
    {
        (void)workpiece;
        (void)progress;
        return false;
    }
    // The same through the workpiece's turning field for the turning axis,
    // with 1 - rotationalValue as its corner threshold.
    virtual void DrawRotationalWorkpiece(const misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                                         qvvUpdatedRenderable_RotationalFieldInstance* field,
                                         int32_t turningAxis, float rotationalValue,
                                         qvVeskanVerifierProgressHandler* progress)
    {
        (void)workpiece;
        (void)field;
        (void)turningAxis;
        (void)rotationalValue;
        (void)progress;
    }

    // A marked point with a label of lines separated by ';', placed `pixels`
    // away from the point towards point + direction on the screen.
    virtual void DrawPointLabel(const Point& point, const Point& direction, float pixels,
                                const std::string& text) = 0;
    // A dimension between two points, its extension lines along the offset.
    virtual void DrawDistanceLabel(const Point& a, const Point& b, const Point& offset,
                                   float pixels, const std::string& text) = 0;
    // The axis-parallel box between two corners; an empty text draws no label.
    virtual void DrawBoxLabel(const Point& a, const Point& b, const Point& offset, float pixels,
                              const std::string& text) = 0;

    // The model point seen at window pixel (x, y), y counted from the top.
    virtual bool GetSurfacePoint(int x, int y, Point& point);
    // Window pixels (x, y), y counted from the top.
    typedef std::pair<int, int> Pixel;
    // Appends the model point seen at each pixel that shows one, as
    // GetSurfacePoint would give it; an output that can read its depth
    // buffer once for all of them does so.
    virtual void GetSurfacePoints(const std::vector<Pixel>& pixels, std::vector<Point>& points)
    {
        Point point;
        for (const Pixel& pixel : pixels)
            if (GetSurfacePoint(pixel.first, pixel.second, point))
                points.push_back(point);
    }
    // The mesh vertex nearest to the surface point under the pixel, of the
    // triangle in front there.
    virtual bool SelectVertex(int x, int y, misc::qvAutoPointer<qvvVertexDataMesh> mesh,
                              Point& point, qvvVertexData& vertexData);
    virtual void Translate(float x, float y, float z);
    // The angle in degrees comes last.
    virtual void Rotate(float x, float y, float z, float angle);
    // x, y, width, height.
    virtual void GetViewport(int viewport[4]);
    virtual bool IsBlendingEnabled();

    // Copies of the shared pointers.
    misc::qvAutoPointer<qvvEngineColorSchemes> GetColorSchemes() const { return m_colorSchemes; }
    misc::qvAutoPointer<SectionSettings> GetSectionSettings() const { return m_sectionSettings; }
    void SetColorSchemes(const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes)
    {
        m_colorSchemes = schemes;
    }
    void SetSectionSettings(const misc::qvAutoPointer<SectionSettings>& settings)
    {
        m_sectionSettings = settings;
    }

    // The engine copies its label colours and transparency here before it
    // draws annotations.
    void SetLabelTextColor(const qvvColor& colour) { m_labelTextColor = colour; }
    const qvvColor& GetLabelTextColor() const { return m_labelTextColor; }
    void SetLabelBackgroundColor(const qvvColor& colour) { m_labelBackgroundColor = colour; }
    const qvvColor& GetLabelBackgroundColor() const { return m_labelBackgroundColor; }
    void SetLabelTransparency(float alpha) { m_labelTransparency = alpha; }
    float GetLabelTransparency() const { return m_labelTransparency; }

protected:
    qvvColor m_spareColor;
    qvvColor m_labelTextColor;
    qvvColor m_labelBackgroundColor;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_colorSchemes;
    misc::qvAutoPointer<SectionSettings> m_sectionSettings;
    float m_labelTransparency;
};

} // namespace Verifier
