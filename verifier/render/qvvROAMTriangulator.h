#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/workpiece/qvvTriangulationResult.h"
#include "verifier/workpiece/qvvTriangulator.h"

#include <cstdint>

namespace Verifier
{

class qvvFieldWorkpiece;

namespace Roam
{
class qvvROAMTerrain;
} // namespace Roam

// The triangulator of the height-field workpiece: it keeps the adaptive
// ROAM tessellation of the one workpiece it is bound to, re-tessellates the
// patches under cut regions, and turns the tessellation into drawable
// vertices, a merged mesh or STL facets. Every operation first binds the
// workpiece it is given; a workpiece other than the bound one gets a new
// terrain, tessellated in full.
class qvvROAMTriangulator : public qvvTriangulator
{
public:
    qvvROAMTriangulator();
    ~qvvROAMTriangulator() override;
    qvvROAMTriangulator(const qvvROAMTriangulator&) = delete;
    qvvROAMTriangulator& operator=(const qvvROAMTriangulator&) = delete;

    misc::qvAutoPointer<qvvVertexDataMesh>& BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                                      qvvWorkpiece& workpiece) override;
    // The mesh of the patch holding cell (x0, y0), or of every patch for
    // x0 = -1; x1 and y1 are not used. The out pointer stays as it was when
    // the build throws.
    misc::qvAutoPointer<qvvVertexDataMesh>&
    BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh, qvvWorkpiece& workpiece,
                     int32_t x0, int32_t x1, int32_t y0, int32_t y1) override;
    const qvvTriangulationResult* WriteSurface(qvvBinarySTLWriter* writer, qvvWorkpiece& workpiece,
                                               const float origin[3],
                                               const float scale[3]) override;
    // Without a writer: the result holds the patch of cell (x0, y0), or
    // every patch for x0 = -1, as position * scale + origin. With a writer:
    // the whole surface goes to it once, from the call for the block at
    // cell (0, 0) or the call for every patch; other calls write nothing.
    const qvvTriangulationResult* TriangulatePatch(qvvBinarySTLWriter* writer,
                                                   qvvWorkpiece& workpiece, const float origin[3],
                                                   const float scale[3], int32_t x0, int32_t x1,
                                                   int32_t y0, int32_t y1) override;
    // Tessellates the whole bound field again.
    void Refresh() override;
    // Re-tessellates under each changed rectangle and flags the render
    // blocks whose patches changed.
    void UpdateAfterCut(qvvWorkpiece& workpiece,
                        const std::vector<qvvChangedCellRectangle>& changed,
                        misc::qvAutoPointer<RenderBlocks> blocks) override;

    // A workpiece that is not a height field throws "Accessing QV_NULL
    // pointer", as does one without a colour-scheme set.
    void Bind(qvvWorkpiece& workpiece);
    // The threads of the terrain's parallel passes, 0 (the default) for the
    // library's OpenMP count; also for terrains made later.
    void SetThreadCount(int32_t threads);

    const misc::qvAutoPointer<Roam::qvvROAMTerrain>& GetTerrain() const { return m_terrain; }
    const qvvFieldWorkpiece* GetBoundWorkpiece() const { return m_workpiece; }
    const qvvTriangulationResult& GetResult() const { return m_result; }

private:
    // The workpiece as a height field; throws as Bind.
    static qvvFieldWorkpiece& AsField(qvvWorkpiece& workpiece);
    bool NeedsTerrain(const qvvFieldWorkpiece& field) const;
    // A terrain over the field, not yet tessellated.
    misc::qvAutoPointer<Roam::qvvROAMTerrain> MakeTerrain(qvvFieldWorkpiece& field) const;
    void Remember(qvvFieldWorkpiece& field,
                  const misc::qvAutoPointer<Roam::qvvROAMTerrain>& terrain);

    qvvTriangulationResult m_result;
    qvvFieldWorkpiece* m_workpiece;
    misc::qvAutoPointer<Roam::qvvROAMTerrain> m_terrain;
    // Copied into every new terrain: the top surface's error includes the
    // nails' markers.
    uint8_t m_useMarkers;
    int32_t m_threadCount;
};

} // namespace Verifier
