#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/workpiece/qvvDexelField.h"
#include "verifier/workpiece/qvvRotationalRenderChanges.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvEngineColorSchemes;
class qvvExtFieldWorkpiece;
class qvvRotationalFieldRenderer;
struct qvvTurningSpindleState;
namespace qvvConvert3dToRotational
{
struct qvvCollectedPoint;
} // namespace qvvConvert3dToRotational

// The rotational field of an ext-field workpiece for one turning axis, kept
// up to date with the three ortho views on demand, and its renderer. Cuts
// mark it dirty; the next request rebuilds the field.
class qvvUpdatedRenderable_RotationalFieldInstance
{
public:
    typedef misc::qvAutoPointer<qvvListSurfaceView> Adapter;
    typedef std::vector<qvvConvert3dToRotational::qvvCollectedPoint> DebugPoints;

    explicit qvvUpdatedRenderable_RotationalFieldInstance(qvvExtFieldWorkpiece& workpiece);
    ~qvvUpdatedRenderable_RotationalFieldInstance();
    qvvUpdatedRenderable_RotationalFieldInstance(
        const qvvUpdatedRenderable_RotationalFieldInstance&) = delete;
    qvvUpdatedRenderable_RotationalFieldInstance&
    operator=(const qvvUpdatedRenderable_RotationalFieldInstance&) = delete;

    // The field for the axis, created when missing (another axis resets
    // first); not brought up to date.
    qvvDexelField2d& GetField(int32_t turningAxis);
    // Adapters of the three views for the axis and a fresh field; dirty.
    void CreateField(int32_t turningAxis);
    // Rebuilds the field from the views: the simple conversion when the part
    // is rotational and has a central nail line, else the full one. Stores the
    // rotational flag and the turning axis in the workpiece. An error leaves
    // the field dirty.
    void UpdateField(qvvDexelField2d& field, bool flushIntersections);
    // GetField, then UpdateField when dirty.
    qvvDexelField2d& GetUpdatedRotationalFieldInstance(int32_t turningAxis,
                                                       bool flushIntersections);
    // The field brought up to date and a renderer for the render parameter,
    // given the colour schemes (an empty pointer: a fresh default set).
    // The drawing members are defined with the renderer, which stands above.
    qvvRotationalFieldRenderer&
    GetRenderer(int32_t turningAxis, const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes,
                float renderParameter);

    // One drawing call: the debug view first (with "RotationalDebugView"),
    // the solid of revolution in the given set (an empty pointer: a fresh
    // default set for the call), then the conversion view (with
    // "RotationalConversionView"). GL context current.
    void Draw(int32_t turningAxis, const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes,
              float renderParameter);

    // Empties the field, the renderer and the six adapters.
    void Reset();
    void DropRenderer();
    // Marks every render block of the renderer for re-triangulation; false
    // (nothing done) without a renderer.
    bool MarkRendererDirty();
    // The renderer's changed region (signed radial coordinates); false
    // without a renderer.
    bool MarkRendererChangedRegion(float u0, float v0, float u1, float v1);
    // False without a renderer.
    bool IsRendererDirty() const;

    // Debug drawing of the last full conversion: its collected points and
    // the parallel view's nails, in the frame of the instance's axis.
    void DrawRotationalConversion(const qvvDexelField2d& field);

    bool IsDirty() const { return m_dirty; }
    // Cuts that are not turning cuts set it, so the next request rebuilds.
    void SetDirty(bool dirty) { m_dirty = dirty; }
    int32_t GetTurningAxis() const { return m_turningAxis; }
    bool HasField() const { return !m_field.IsNull(); }
    bool HasRenderer() const { return !m_renderer.IsNull(); }
    // Null until first drawn.
    qvvRotationalFieldRenderer* GetRendererIfAny() const;

    const Adapter& GetMainAdapter() const { return m_mainAdapter; }
    const Adapter& GetParallelAdapter() const { return m_parallelAdapter; }
    const Adapter& GetParallelSwapped() const { return m_parallelSwapped; }
    qvvExtFieldWorkpiece& GetWorkpiece() const { return m_workpiece; }

private:
    // The renderer for the parameter and the set, made when missing or when
    // the parameter moved; no drawing.
    qvvRotationalFieldRenderer&
    PrepareRenderer(qvvDexelField2d& field,
                    const misc::qvAutoPointer<qvvEngineColorSchemes>& schemes,
                    float renderParameter);

    Adapter m_mainAdapter;
    Adapter m_parallelAdapter;
    Adapter m_sideAdapter;
    Adapter m_mainSwapped;
    Adapter m_parallelSwapped;
    Adapter m_sideSwapped;
    misc::qvAutoPointer<qvvDexelField2d> m_field;
    // Always a qvvRotationalFieldRenderer: only PrepareRenderer sets it.
    misc::qvAutoPointer<qvvRotationalRenderChanges> m_renderer;
    bool m_dirty;
    int32_t m_turningAxis;
    DebugPoints m_debugPoints;
    qvvExtFieldWorkpiece& m_workpiece;
};

// Whether the turning view applies: spindle mode 1 always, mode 2 while the
// workpiece's turning-cut or rotational flag is set, no other mode.
bool UseRotationalField(const qvvTurningSpindleState& state, const qvvExtFieldWorkpiece& workpiece);

} // namespace Verifier
