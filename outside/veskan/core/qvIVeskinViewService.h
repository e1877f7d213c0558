#pragma once

#include <cstdint>
#include <string>

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/misc/qvColor.h"
#include "outside/qvsimutil/qvColorGradient.h"
#include "outside/veskan/core/qvVeskanKeyboardBindings.h"
#include "outside/veskan/core/qvVeskanMouseBindings.h"
#include "outside/veskan/core/qvVeskanView.h"
#include "platform/qvWindowHandle.h"

// The core's 3d view: its window, camera, what it shows and what the camera
// follows, and the decorations drawn over the scene. Owned by the facade.
// Screen positions of the ruler and the coordinate cross: 0 bottom left,
// 1 bottom right, 2 bottom centre, 3 top left, 4 top right.
class qvIVeskinViewService
{
public:
    virtual ~qvIVeskinViewService() = default;

    // The graphics window the facade was created for.
    virtual HWND GetViewHWND() const = 0;
    virtual void RenderScene() = 0;
    virtual void SetSceneSize(int width, int height) = 0;
    virtual int GetSceneWidth() const = 0;
    virtual int GetSceneHeight() const = 0;

    // Camera.
    virtual void FitToScreen() = 0;
    virtual void SetZoom(float zoom) = 0;
    virtual float GetZoom() const = 0;
    virtual void SetPan(cadcam::qvTPoint2d<float> pan) = 0;
    virtual cadcam::qvTPoint2d<float> GetPan() const = 0;
    virtual void SetCurrentView(const qvVeskanView& view) = 0;
    virtual qvVeskanView GetCurrentView() const = 0;
    // One step of the zoom keys about the window's centre.
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;

    // The mouse and the keys in the view's window: each call carries out the
    // action that the bindings in use at that moment give it, and returns
    // whether the camera changed (the caller then redraws). Positions are in
    // the units of SetSceneSize from the window's top left; buttons are the
    // binding codes 256 left, 512 right, 1024 middle and 4096 left double
    // click (left and right held together make 768); modifiers are the
    // binding bits 1 Shift, 2 Ctrl, 4 Alt. A drag keeps the action its
    // button was pressed for until a button goes up.
    virtual bool OnMouseButtonDown(uint32_t button, uint16_t modifiers, int x, int y) = 0;
    virtual bool OnMouseButtonUp(uint32_t button, int x, int y) = 0;
    virtual bool OnMouseMove(int x, int y) = 0;
    // Notches turned, positive away from the user.
    virtual bool OnMouseWheel(int notches, uint16_t modifiers, int x, int y) = 0;
    // A virtual-key code; the position is the cursor's, for the actions at it.
    virtual bool OnKeyDown(uint32_t virtualKey, uint16_t modifiers, int x, int y) = 0;

    // Manual mode: the user moves the machine axes by hand.
    virtual void SetManualMode(bool on) = 0;
    virtual bool IsInManualMode() const = 0;

    // Objects shown, each optionally transparent; hidden objects are never
    // transparent.
    virtual void EnableMachineHousing(bool show, bool transparent) = 0;
    virtual bool IsMachineHousingEnabled() const = 0;
    virtual bool IsMachineHousingTransparent() const = 0;
    virtual void EnableStock(bool show, bool transparent) = 0;
    virtual bool IsStockEnabled() const = 0;
    virtual bool IsStockTransparent() const = 0;
    virtual void EnableInitialStock(bool show, bool transparent) = 0;
    virtual bool IsInitialStockEnabled() const = 0;
    virtual bool IsInitialStockTransparent() const = 0;
    virtual void EnableWorkpiece(bool show, bool transparent) = 0;
    virtual bool IsWorkpieceEnabled() const = 0;
    virtual bool IsWorkpieceTransparent() const = 0;
    virtual void EnableTools(bool show, bool transparent) = 0;
    virtual bool IsToolsEnabled() const = 0;
    virtual bool IsToolsTransparent() const = 0;
    virtual void EnableFixture(bool show, bool transparent) = 0;
    virtual bool IsFixtureEnabled() const = 0;
    virtual bool IsFixtureTransparent() const = 0;
    virtual void EnableToolpath(bool show, bool transparent) = 0;
    virtual bool IsToolpathEnabled() const = 0;
    virtual bool IsToolpathTransparent() const = 0;

    // What the camera follows: the tool, the work area, or (neither) the
    // whole machine. Turning one on turns the others off and frames it: the
    // tool where it stands, the workpiece and stock, or the whole scene.
    virtual void EnableToolFocus(bool on) = 0;
    virtual bool IsToolFocusEnabled() const = 0;
    virtual void EnableWorkAreaFocus(bool on) = 0;
    virtual bool IsWorkAreaFocusEnabled() const = 0;
    virtual void EnableMachineFocus(bool on) = 0;
    virtual bool IsMachineFocusEnabled() const = 0;

    // Background and decorations.
    virtual void SetBgGradientEnabled(bool on) = 0;
    virtual bool IsBgGradientEnabled() const = 0;
    virtual void SetBGColor(const mmedia::qvColor& color) = 0;
    virtual mmedia::qvColor GetBGColor() const = 0;
    virtual void SetBgGradientColor(const mmedia::qvColorGradient& gradient) = 0;
    virtual mmedia::qvColorGradient GetBgGradientColor() const = 0;
    // Length of the camera's animated moves.
    virtual void SetAnimationLength(unsigned length) = 0;
    virtual unsigned GetAnimationLength() const = 0;
    virtual void ShowRuler(bool show) = 0;
    virtual bool IsRulerShown() const = 0;
    virtual void SetRulerPosition(int position) = 0;
    virtual int GetRulerPosition() const = 0;
    virtual void ShowCenterPoint(bool show) = 0;
    virtual bool IsCenterPointShown() const = 0;
    virtual void ShowMachineCenterPoint(bool show) = 0;
    virtual bool IsMachineCenterPointShown() const = 0;
    virtual void ShowCompass(bool show) = 0;
    virtual bool IsCompassShown() const = 0;
    virtual void SetCoordinateSystemPosition(int position) = 0;
    virtual int GetCoordinateSystemPosition() const = 0;
    // Names and values of the machine items drawn beside them.
    virtual void ShowMachineItemsInfo(bool show) = 0;
    virtual bool IsMachineItemsInfoShown() const = 0;
    // Labels at the gouges of the last gouge report.
    virtual void ShowGouges(bool show) = 0;
    virtual bool IsShowGouges() const = 0;

    // Key and mouse bindings of the view's actions: the ones in use and the
    // defaults they are reset to. Key maps are the files of qvVeskanKeyMap;
    // a missing file gives false and changes nothing, a bad one throws
    // misc::qvException and changes nothing.
    virtual qvVeskanKeyboardBindings GetKeyboardBindings() const = 0;
    virtual void SetKeyboardBindings(const qvVeskanKeyboardBindings& bindings) = 0;
    virtual qvVeskanMouseBindings GetMouseBindings() const = 0;
    virtual void SetMouseBindings(const qvVeskanMouseBindings& bindings) = 0;
    virtual qvVeskanKeyboardBindings GetDefaultKeyboardBindings() const = 0;
    virtual qvVeskanMouseBindings GetDefaultMouseBindings() const = 0;
    // The file's bindings become the defaults; those in use stay.
    virtual bool SetGraphPluginDefaultKeyBindingsFromStdFile(const std::string& path) = 0;
    // The file's bindings are put in use; the defaults stay.
    virtual bool SetGraphPluginCurrentKeyBindingsFromStdFile(const std::string& path) = 0;
};
