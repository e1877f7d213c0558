#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/engine/qvvColorSchemeIface.h"
#include "verifier/engine/qvvRedrawState.h"
#include "verifier/util/qvvColor.h"
#include "verifier/workpiece/qvvEngineColorSchemes.h"

#include <cstdint>
#include <memory>

namespace Verifier
{

class qvvTool;
class qvvWorkpiece;

// The engine's settings record: display switches, colours, tolerance
// overrides, the three colour-scheme sets (workpiece, second, target) and
// the host's handles on the workpiece set's seven scales. The engine gives
// the meaning of the plain settings; this record fixes their defaults.
class qvvEngineSettings
{
public:
    // Tolerance overrides hold this value while unset.
    static constexpr float kUnsetTolerance = 3e38f;

    // The workpiece set gets the default scales, base colour (227, 200, 127)
    // and mode 1; the second set keeps the built-in defaults; the target set
    // gets base colour (255, 127, 127). Every alpha byte is 127.
    qvvEngineSettings();
    ~qvvEngineSettings();
    qvvEngineSettings(const qvvEngineSettings&) = delete;
    qvvEngineSettings& operator=(const qvvEngineSettings&) = delete;

    // The handle on the scale of a draw mode (qvVeskanVerifier::
    // WorkpieceDrawModes): deviation, operation, segment length, height
    // change, orientation change and chunks for their modes, the tool scale
    // for WDM_SOLID, WDM_TOOL and any other value. Owned by the record.
    qvVeskanVerifierColorScheme* GetColorSchemeIface(int32_t drawMode) const;

    misc::qvAutoPointer<qvvEngineColorSchemes> GetWorkpieceColorSchemes() const;
    misc::qvAutoPointer<qvvEngineColorSchemes> GetSecondColorSchemes() const;
    misc::qvAutoPointer<qvvEngineColorSchemes> GetTargetColorSchemes() const;

    // The first override that is not unset, else factor x the largest of 1
    // and the workpiece's three extents (1 without a workpiece).
    static float ResolveTolerance(float first, float second, float factor,
                                  const misc::qvAutoPointer<qvvWorkpiece>& workpiece);
    // Overrides: the debug setting "CollisionTolerance" (or
    // "RapidCollisionTolerance"), then the stored one; factors 1e-4 and 1e-6.
    float GetCollisionTolerance(const misc::qvAutoPointer<qvvWorkpiece>& workpiece) const;
    float GetRapidTolerance(const misc::qvAutoPointer<qvvWorkpiece>& workpiece) const;
    // "RapidAccelerationTolerance", the stored override, else the collision
    // tolerance; never below 1e-6 x the extent.
    float GetRapidAccelerationTolerance(const misc::qvAutoPointer<qvvWorkpiece>& workpiece) const;

    qvvRedrawState& GetRedrawState() { return m_redrawState; }
    const qvvRedrawState& GetRedrawState() const { return m_redrawState; }

    // The engine's settings, in the record's order.
    bool m_engineSwitch;
    bool m_markCollidingElementsOnly;
    bool m_stockFlagA;
    bool m_stockFlagB;
    float m_precision;
    float m_precisionFactor;
    float m_collisionTolerance;
    float m_rapidTolerance;
    float m_rapidAccelerationTolerance;
    float m_targetTolerance;
    float m_initialStockTolerance;
    bool m_showTarget;
    bool m_showTool;
    bool m_showWorkpiece;
    bool m_engineFlag;
    // Target base colour, second colour, workpiece base colour, then the
    // colours of the engine's tool drawing (the third too).
    qvvColor m_colors[6];
    bool m_customToolDrawing;
    MATH::Frame<float> m_toolFrame;
    // The engine's tool; empty until the engine sets one.
    misc::qvAutoPointer<qvvTool> m_tool;
    int32_t m_engineValue;

private:
    misc::qvAutoPointer<qvvEngineColorSchemes> m_workpieceSchemes;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_secondSchemes;
    misc::qvAutoPointer<qvvEngineColorSchemes> m_targetSchemes;
    qvvRedrawState m_redrawState;
    // Deviation, tool, operation, segment length, height change,
    // orientation change, chunks.
    std::unique_ptr<qvvColorSchemeIface> m_interfaces[7];
};

} // namespace Verifier
