#pragma once

#include "foundation/geometry/qvTPoint3d.h"

// A camera orientation of the core's view: the direction the camera looks
// in and the direction that is up on the screen.
class qvVeskanView
{
public:
    // The isometric view.
    qvVeskanView() : m_direction(-1.0f, -1.0f, -1.0f), m_up(0.0f, 0.0f, 1.0f) {}
    qvVeskanView(const cadcam::qvTPoint3d<float>& direction, const cadcam::qvTPoint3d<float>& up)
        : m_direction(direction), m_up(up)
    {
    }

    // The standard views, made from this one: the camera keeps nothing but
    // its orientation here, so each is the same whatever it is made from.
    qvVeskanView CreateIso() const { return qvVeskanView(); }
    qvVeskanView CreateTop() const { return View(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f); }
    qvVeskanView CreateBottom() const { return View(0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f); }
    qvVeskanView CreateFront() const { return View(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f); }
    qvVeskanView CreateBack() const { return View(0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f); }
    qvVeskanView CreateRight() const { return View(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); }
    qvVeskanView CreateLeft() const { return View(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); }

    const cadcam::qvTPoint3d<float>& GetDirection() const { return m_direction; }
    const cadcam::qvTPoint3d<float>& GetUp() const { return m_up; }

    bool operator==(const qvVeskanView& other) const
    {
        return Same(m_direction, other.m_direction) && Same(m_up, other.m_up);
    }
    bool operator!=(const qvVeskanView& other) const { return !(*this == other); }

private:
    static qvVeskanView View(float dx, float dy, float dz, float ux, float uy, float uz)
    {
        return qvVeskanView(cadcam::qvTPoint3d<float>(dx, dy, dz),
                            cadcam::qvTPoint3d<float>(ux, uy, uz));
    }
    static bool Same(const cadcam::qvTPoint3d<float>& a, const cadcam::qvTPoint3d<float>& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }

    cadcam::qvTPoint3d<float> m_direction;
    cadcam::qvTPoint3d<float> m_up;
};
