/*
 * Turns a tip point and a unit axis into a rigid transform and its inverse, and maps points either
 * way once a pose has been set.
 */
#include "verifier/collision/profTippunkt.h"

#include "verifier/collision/profExceptions.h"
#include "verifier/collision/profTolerances.h"
#include "verifier/collision/profVector.h"

namespace prof
{

void AxisToZRotation(const double axis[3], double rotation[9])
{
    const double s = Length2(axis);
    if (s < kDegenerateLength)
    {
        const double flip = axis[2] < 0.0 ? -1.0 : 1.0;
        const double r[9] = {1.0, 0.0, 0.0, 0.0, flip, 0.0, 0.0, 0.0, flip};
        for (int k = 0; k < 9; ++k)
            rotation[k] = r[k];
        return;
    }
    const double x = axis[0];
    const double y = axis[1];
    const double z = axis[2];
    // The rows are orthonormal and the third is the axis itself, so the axis maps to (0, 0, 1):
    // for (0.6, 0, 0.8), s is 0.6 and the rows are (0, -1, 0), (0.8, 0, -0.6) and (0.6, 0, 0.8).
    const double r[9] = {y / s, -x / s, 0.0, x * z / s, y * z / s, -s, x, y, z};
    for (int k = 0; k < 9; ++k)
        rotation[k] = r[k];
}

void Tippunkt::SetPose(const double tip[3], const double axis[3])
{
    AxisToZRotation(axis, m_toLocal);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_toWorld[3 * i + j] = m_toLocal[3 * j + i];
    for (int i = 0; i < 3; ++i)
        m_tip[i] = tip[i];
    // Needs the new m_toLocal; the turned tip, negated below, is what sends the tip to the origin.
    MatVec(m_toLocal, tip, m_shift);
    for (int i = 0; i < 3; ++i)
        m_shift[i] = -m_shift[i];
    m_valid = true;
}

void Tippunkt::CheckValid() const
{
    if (!m_valid)
        throw Tippunktfehler();
}

void Tippunkt::ToLocal(const double world[3], double local[3]) const
{
    CheckValid();
    MatVec(m_toLocal, world, local);
    for (int i = 0; i < 3; ++i)
        local[i] += m_shift[i];
}

void Tippunkt::ToWorld(const double local[3], double world[3]) const
{
    CheckValid();
    MatVec(m_toWorld, local, world);
    for (int i = 0; i < 3; ++i)
        world[i] += m_tip[i];
}

} // namespace prof
