/*
 * Turns a height-field workpiece into flat vertices, a mesh or STL facets through one terrain kept
 * between calls. An operation that is given a workpiece leaves it bound: the same object reuses
 * m_terrain, while another one has a new terrain built, which replaces the old one only when its
 * tessellation has succeeded. The output is then read from m_terrain, except that an export over a
 * new terrain tessellates and writes in a single pass. Refresh and SetThreadCount take no
 * workpiece and reach only a terrain that is already kept.
 */
#include "verifier/render/qvvROAMTriangulator.h"

#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/util/qvvBinarySTLWriter.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

namespace Verifier
{
namespace
{

constexpr int32_t kAllPatches = -1;
// Room for the flat vertices of a large field, so that the thousands of
// patches appending to the result never regrow it.
constexpr std::size_t kReservedFlatVertices = 6000000;

} // namespace

// With no workpiece bound, the first call that needs a terrain has to build one.
qvvROAMTriangulator::qvvROAMTriangulator() : m_workpiece(nullptr), m_useMarkers(1), m_threadCount(0)
{
}

qvvROAMTriangulator::~qvvROAMTriangulator() = default;

qvvFieldWorkpiece& qvvROAMTriangulator::AsField(qvvWorkpiece& workpiece)
{
    qvvFieldWorkpiece* field = dynamic_cast<qvvFieldWorkpiece*>(&workpiece);
    // The cast gives null for any other kind of workpiece; throwing here keeps callers from using
    // a null field.
    if (field == nullptr)
        misc::ThrowNullPointerAccess();
    return *field;
}

bool qvvROAMTriangulator::NeedsTerrain(const qvvFieldWorkpiece& field) const
{
    // Compares the object's address, not its contents: cuts in the bound field do not show here
    // and have to come in through UpdateAfterCut or Refresh.
    return &field != m_workpiece || m_terrain.IsNull();
}

misc::qvAutoPointer<Roam::qvvROAMTerrain>
qvvROAMTriangulator::MakeTerrain(qvvFieldWorkpiece& field) const
{
    misc::qvAutoPointer<Roam::qvvROAMTerrain> terrain(
        new Roam::qvvROAMTerrain(field, m_threadCount));
    // Has to precede the first full update, which the callers run, so that the first tessellation
    // already uses the setting.
    terrain->SetMarkersInError(m_useMarkers);
    return terrain;
}

void qvvROAMTriangulator::Remember(qvvFieldWorkpiece& field,
                                   const misc::qvAutoPointer<Roam::qvvROAMTerrain>& terrain)
{
    // Terrain and workpiece change together, because NeedsTerrain takes a matching address as
    // proof that m_terrain covers that field.
    m_terrain = terrain;
    m_workpiece = &field;
    // Read on every bind, also for a reused terrain, so that a mesh colour changed between two
    // calls still arrives.
    const misc::qvAutoPointer<qvvEngineColorSchemes> schemes = field.GetColorSchemes();
    m_terrain->SetStockColor(schemes->GetMeshColor());
}

void qvvROAMTriangulator::Bind(qvvWorkpiece& workpiece)
{
    // Comes first, so a workpiece of the wrong kind throws while the previous binding is still
    // whole.
    qvvFieldWorkpiece& field = AsField(workpiece);
    // Remembered only once tessellated: a failed build is tried again by
    // the next call instead of leaving a half-built terrain bound.
    misc::qvAutoPointer<Roam::qvvROAMTerrain> terrain = m_terrain;
    if (NeedsTerrain(field))
    {
        terrain = MakeTerrain(field);
        terrain->FullUpdate();
    }
    Remember(field, terrain);
}

misc::qvAutoPointer<qvvVertexDataMesh>&
qvvROAMTriangulator::BuildMesh(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                               qvvWorkpiece& workpiece)
{
    return BuildMeshOfPatch(mesh, workpiece, kAllPatches, kAllPatches, kAllPatches, kAllPatches);
}

misc::qvAutoPointer<qvvVertexDataMesh>&
qvvROAMTriangulator::BuildMeshOfPatch(misc::qvAutoPointer<qvvVertexDataMesh>& mesh,
                                      qvvWorkpiece& workpiece, int32_t x0, int32_t x1, int32_t y0,
                                      int32_t y1)
{
    (void)x1;
    (void)y1;
    Bind(workpiece);
    return m_terrain->BuildContainerMesh(mesh, x0, y0);
}

const qvvTriangulationResult* qvvROAMTriangulator::WriteSurface(qvvBinarySTLWriter* writer,
                                                                qvvWorkpiece& workpiece,
                                                                const float origin[3],
                                                                const float scale[3])
{
    return TriangulatePatch(writer, workpiece, origin, scale, kAllPatches, kAllPatches, kAllPatches,
                            kAllPatches);
}

const qvvTriangulationResult*
qvvROAMTriangulator::TriangulatePatch(qvvBinarySTLWriter* writer, qvvWorkpiece& workpiece,
                                      const float origin[3], const float scale[3], int32_t x0,
                                      int32_t x1, int32_t y0, int32_t y1)
{
    (void)x1;
    (void)y1;
    if (writer != nullptr)
    {
        // An export visits the blocks in turn; the surface is written once,
        // at the block of cell (0, 0), or by the call for every patch.
        const bool whole = x0 == kAllPatches;
        // For example, (x0, y0) = (0, 0) writes the surface, (64, 0) only binds, and x0 = -1
        // writes whatever y0 is.
        const bool firstBlock = x0 == 0 && y0 == 0;
        if (!whole && !firstBlock)
        {
            // m_result is not touched on any path with a writer; the caller gets back what the
            // last call without one left there.
            Bind(workpiece);
            return &m_result;
        }
        qvvFieldWorkpiece& field = AsField(workpiece);
        if (NeedsTerrain(field))
        {
            // A fresh terrain is tessellated and written in one go; one
            // whose writing failed is not kept half built.
            misc::qvAutoPointer<Roam::qvvROAMTerrain> terrain = MakeTerrain(field);
            // Set before the update, since facets already leave for the writer during it.
            writer->SetScaleAndOffset(scale, origin);
            terrain->FullUpdateAndWriteSTL(*writer);
            Remember(field, terrain);
            return &m_result;
        }
        Bind(workpiece);
        writer->SetScaleAndOffset(scale, origin);
        m_terrain->WriteSTL(*writer);
        return &m_result;
    }

    Bind(workpiece);
    // The result is shared by successive calls: without clearing, this patch would join the
    // vertices of the previous one, and a pointer returned earlier now shows the new content.
    ClearTriangulationResult(m_result);
    m_result.m_flatVertices.reserve(kReservedFlatVertices);
    m_terrain->Triangulate(m_result, x0, y0);
    // Runs once, after all patches are in: with scale 2 and origin 5, a coordinate 3 becomes 11.
    TransformTriangulationResult(m_result, scale, origin);
    return &m_result;
}

void qvvROAMTriangulator::SetThreadCount(int32_t threads)
{
    // Kept even without a terrain, because MakeTerrain passes it to the next one.
    m_threadCount = threads;
    if (!m_terrain.IsNull())
        m_terrain->SetThreadCount(threads);
}

void qvvROAMTriangulator::Refresh()
{
    if (!m_terrain.IsNull())
        m_terrain->FullUpdate();
}

void qvvROAMTriangulator::UpdateAfterCut(qvvWorkpiece& workpiece,
                                         const std::vector<qvvChangedCellRectangle>& changed,
                                         misc::qvAutoPointer<RenderBlocks> blocks)
{
    // A workpiece not bound before is tessellated in full here, ahead of the regional update.
    Bind(workpiece);
    m_terrain->UpdateRegions(changed, blocks.IsNull() ? nullptr : blocks.GetPointer());
}

} // namespace Verifier
