#pragma once

#include "outside/qvsimutil/qvActionKeyBinding.h"

// The 3d view's mouse actions in the order they are stored:
// apply(Member, "name") for the pair Get<Member>/Set<Member> and the action's
// name in the settings store and in key maps.
#define QV_VESKAN_MOUSE_ACTIONS(apply)                                                             \
    apply(PaneBinding, "mousePane") apply(RotateBinding, "mouseRotate") apply(RotateSphere,        \
                                                                              "mouseSphereRotate") \
        apply(ZoomBinding, "mouseZoom") apply(PositionZoomBinding, "mousePositionZoom")            \
            apply(PositionZoomInvertBinding,                                                       \
                  "mousePositionZoomInvert") apply(PositionZoomInBinding, "mousePositionZoomIn")   \
                apply(PositionZoomOutBinding, "mousePositionZoomOut") apply(RotateAroundCursor,    \
                                                                            "mouseRotateAround")   \
                    apply(PickStockPoint, "mousePickStockPoint") apply(ToolJump, "mouseToolJump")  \
                        apply(ToolRepositionOnPlaneOrthogonalOnItsOrientation,                     \
                              "mouseToolRepositionOnPlaneOrthogonalOnItsOrientation")              \
                            apply(ToolRepositionAlongItsAxis, "mouseToolRepositionAlongItsAxis")   \
                                apply(ToolTeleport, "mouseToolTeleport")

// The mouse buttons of the 3d view's actions; each binding is a button code
// (256 left, 512 right, 768 left and right, 1024 middle, 2048 wheel, 4096
// left double click) with the Shift, Ctrl and Alt bits.
class qvVeskanMouseBindings
{
public:
    static constexpr int kActionCount = 14;

    // Every binding empty.
    qvVeskanMouseBindings() = default;

    QV_VESKAN_MOUSE_ACTIONS(QV_ACTION_BINDING_ACCESSORS)

    // The view's own defaults: panning on the middle button, rotating on the
    // right one, position zoom on the wheel; no two actions share a button
    // with the same modifiers.
    void LoadHardcodedMap();

    bool operator==(const qvVeskanMouseBindings& other) const;
    bool operator!=(const qvVeskanMouseBindings& other) const { return !(*this == other); }

private:
    QV_VESKAN_MOUSE_ACTIONS(QV_ACTION_BINDING_MEMBER)
};
