#pragma once

#include "post/library/qv4axMachDef.h"

namespace post
{

// Turning the table of a 4-axis machine whose rotary axis is parallel to the
// spindle moves a point without changing the tool orientation: the creator
// uses it to bring a point onto one of the in-plane machine axes.
class qvTableRotation
{
public:
    // Usable only for a table along a coordinate axis, parallel to the
    // spindle, under an orthogonal axis frame.
    explicit qvTableRotation(const qv4axMachDef& definition);

    // 0 to 3: which in-plane half axis the point is put on.
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetUsable(bool usable) { m_usable = usable; }
    bool IsUsable() const { return m_usable; }
    // 0 rotary axis along z, 1 along y, 2 along x.
    int GetAxisIndex() const { return m_axisIndex; }
    // Shared with the definition when its axis frame is not the identity.
    const qvMachDef::MatrixPointer& GetAxesMatrix() const { return m_axesMatrix; }

    // Turns the point about the coordinate axis through the origin until its
    // in-plane coordinate of the mode equals value, and sets angle to the
    // right-handed turn about the rotary direction in degrees. A point on the
    // axis, a value farther from the axis than the point, or an unusable
    // record leave point and angle as they are.
    void Place(qvMachDef::Point& point, double value, double& angle) const;

private:
    int m_mode;
    bool m_usable;
    int m_axisIndex;
    qvMachDef::Point m_sign;
    qvMachDef::MatrixPointer m_axesMatrix;
};

} // namespace post
