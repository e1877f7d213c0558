#include "outside/veskan/core/qvVeskanViewService.h"

qvVeskanViewService::qvVeskanViewService(HWND window) : m_window(window) {}

void qvVeskanViewService::RenderScene()
{
    Record("RenderScene");
    ++m_renderCount;
}

void qvVeskanViewService::SetSceneSize(int width, int height)
{
    Record("SetSceneSize");
    m_width = width;
    m_height = height;
}

void qvVeskanViewService::FitToScreen()
{
    Record("FitToScreen");
    m_zoom = 1.0f;
    m_pan = cadcam::qvTPoint2d<float>();
}

void qvVeskanViewService::SetZoom(float zoom)
{
    Record("SetZoom");
    m_zoom = zoom;
}

void qvVeskanViewService::SetPan(cadcam::qvTPoint2d<float> pan)
{
    Record("SetPan");
    m_pan = pan;
}

void qvVeskanViewService::SetCurrentView(const qvVeskanView& view)
{
    Record("SetCurrentView");
    m_view = view;
}

void qvVeskanViewService::SetManualMode(bool on)
{
    Record("SetManualMode");
    m_manualMode = on;
}

void qvVeskanViewService::SetVisibility(const char* call, Visibility& object, bool show,
                                        bool transparent)
{
    Record(call);
    object.shown = show;
    // Transparency is a way of showing.
    object.transparent = show && transparent;
}

void qvVeskanViewService::EnableMachineHousing(bool show, bool transparent)
{
    SetVisibility("EnableMachineHousing", m_housing, show, transparent);
}

void qvVeskanViewService::EnableStock(bool show, bool transparent)
{
    SetVisibility("EnableStock", m_stock, show, transparent);
}

void qvVeskanViewService::EnableInitialStock(bool show, bool transparent)
{
    SetVisibility("EnableInitialStock", m_initialStock, show, transparent);
}

void qvVeskanViewService::EnableWorkpiece(bool show, bool transparent)
{
    SetVisibility("EnableWorkpiece", m_workpiece, show, transparent);
}

void qvVeskanViewService::EnableTools(bool show, bool transparent)
{
    SetVisibility("EnableTools", m_tools, show, transparent);
}

void qvVeskanViewService::EnableFixture(bool show, bool transparent)
{
    SetVisibility("EnableFixture", m_fixture, show, transparent);
}

void qvVeskanViewService::EnableToolpath(bool show, bool transparent)
{
    SetVisibility("EnableToolpath", m_toolpath, show, transparent);
}

void qvVeskanViewService::EnableToolFocus(bool on)
{
    Record("EnableToolFocus");
    m_toolFocus = on;
    if (on)
        m_workAreaFocus = false;
}

void qvVeskanViewService::EnableWorkAreaFocus(bool on)
{
    Record("EnableWorkAreaFocus");
    m_workAreaFocus = on;
    if (on)
        m_toolFocus = false;
}

void qvVeskanViewService::EnableMachineFocus(bool on)
{
    Record("EnableMachineFocus");
    // The machine is followed when nothing else is; turning that off leaves
    // the camera where it is.
    if (on)
    {
        m_toolFocus = false;
        m_workAreaFocus = false;
    }
}

void qvVeskanViewService::SetBgGradientEnabled(bool on)
{
    Record("SetBgGradientEnabled");
    m_gradientEnabled = on;
}

void qvVeskanViewService::SetBGColor(const mmedia::qvColor& color)
{
    Record("SetBGColor");
    m_background = color;
}

void qvVeskanViewService::SetBgGradientColor(const mmedia::qvColorGradient& gradient)
{
    Record("SetBgGradientColor");
    m_gradient = gradient;
}

void qvVeskanViewService::SetAnimationLength(unsigned length)
{
    Record("SetAnimationLength");
    m_animationLength = length;
}

void qvVeskanViewService::ShowRuler(bool show)
{
    Record("ShowRuler");
    m_ruler = show;
}

void qvVeskanViewService::SetRulerPosition(int position)
{
    Record("SetRulerPosition");
    m_rulerPosition = position;
}

void qvVeskanViewService::ShowCenterPoint(bool show)
{
    Record("ShowCenterPoint");
    m_centerPoint = show;
}

void qvVeskanViewService::ShowMachineCenterPoint(bool show)
{
    Record("ShowMachineCenterPoint");
    m_machineCenterPoint = show;
}

void qvVeskanViewService::ShowCompass(bool show)
{
    Record("ShowCompass");
    m_compass = show;
}

void qvVeskanViewService::SetCoordinateSystemPosition(int position)
{
    Record("SetCoordinateSystemPosition");
    m_compassPosition = position;
}

void qvVeskanViewService::ShowMachineItemsInfo(bool show)
{
    Record("ShowMachineItemsInfo");
    m_machineItemsInfo = show;
}
