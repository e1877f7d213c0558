#pragma once

#include "outside/qvsimutil/qvActionKeyBinding.h"

// The 3d view's keyboard actions in the order they are stored:
// apply(Member, "name") for the pair Get<Member>/Set<Member> and the action's
// name in the settings store and in key maps.
#define QV_VESKAN_KEYBOARD_ACTIONS(apply)                                                          \
    apply(ZoomInBinding, "zoomIn") apply(ZoomOutBinding, "zoomOut") apply(                         \
        PositionZoomInBinding, "positionZoomIn") apply(PositionZoomOutBinding, "positionZoomOut")  \
        apply(FitToScreenBinding, "fitToScreen") apply(PaneUpBinding, "paneUp")                    \
            apply(PaneDownBinding, "paneDown") apply(PaneLeftBinding, "paneLeft") apply(           \
                PaneRightBinding, "paneRight") apply(CenterRotateLeftBinding, "centerRotateLeft")  \
                apply(CenterRotateRightBinding, "centerRotateRight") apply(CenterRotateUpBinding,  \
                                                                           "centerRotateUp")       \
                    apply(CenterRotateDownBinding,                                                 \
                          "centerRotateDown") apply(CenterRotateCWBinding, "centerRotateCW")       \
                        apply(CenterRotateCCWBinding, "centerRotateCCW") apply(                    \
                            ViewFrontBinding, "viewFront") apply(ViewBackBinding, "viewBack")      \
                            apply(ViewLeftBinding, "viewLeft") apply(                              \
                                ViewRightBinding, "viewRight") apply(ViewTopBinding, "viewTop")    \
                                apply(ViewBottomBinding, "viewBottom") apply(ViewIsoBinding,       \
                                                                             "viewIso")            \
                                    apply(CenterRotateLeft90Binding, "centerRotateLeft90") apply(  \
                                        CenterRotateRight90Binding, "centerRotateRight90")         \
                                        apply(CenterRotateUp90Binding, "centerRotateUp90")         \
                                            apply(CenterRotateDown90Binding, "centerRotateDown90")

// The keys of the 3d view's camera actions; each binding is a Windows
// virtual-key code with the hot-key modifier bits.
class qvVeskanKeyboardBindings
{
public:
    static constexpr int kActionCount = 26;

    // Every binding empty.
    qvVeskanKeyboardBindings() = default;

    QV_VESKAN_KEYBOARD_ACTIONS(QV_ACTION_BINDING_ACCESSORS)

    // The view's own defaults: zoom on the keypad's plus and minus, panning
    // on the arrows, rotating on Ctrl and the arrows, views on the keypad.
    void LoadHardcodedMap();

    bool operator==(const qvVeskanKeyboardBindings& other) const;
    bool operator!=(const qvVeskanKeyboardBindings& other) const { return !(*this == other); }

private:
    QV_VESKAN_KEYBOARD_ACTIONS(QV_ACTION_BINDING_MEMBER)
};
