#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvvQuaternion.h"

#include <cstdint>

// Cuts one linear or circular move into steps (from, to), so that a circular
// move can be cut as a chain of straight pieces or a linear one shown in even
// stages. Orientations are blended by Slerp in both kinds.
class qvvCutInterpolation
{
public:
    qvvCutInterpolation() = default;

    // A step length that is not positive gives one step; otherwise each step
    // is at most that long, and equal positions give no step.
    int32_t InitLinearCut(float stepLength, const MATH::Frame<float>& startFrame,
                          const MATH::Frame<float>& endFrame);

    // An arc counter-clockwise about the normal, from the start to the end
    // position around the axis through the centre (height and radius blend
    // linearly along it). With a chord tolerance the angle step keeps every
    // chord within it, else it is angleStep degrees; a step length other than
    // 0 also bounds the arc length of a step. Throws
    // "CirclePlaneNormal must not be zero in qvvCutInterpolation::InitCirculatCut!"
    // (nothing changed) and
    // "Can't simulate arcmove with endpoint on rotation-axis!" (the object is
    // then not prepared).
    int32_t InitCirculatCut(float stepLength, const MATH::Frame<float>& startFrame,
                            const MATH::Frame<float>& endFrame,
                            const cadcam::qvTPoint3d<float>& centre,
                            cadcam::qvTPoint3d<float> normal, float chordTolerance,
                            float angleStep);

    // The next step; false once all are returned. Throws
    // "Could not get interpolation-step without initialization!" when no cut
    // is prepared. The last step ends exactly on the end frame.
    bool GetNextStep(MATH::Frame<float>& from, MATH::Frame<float>& to);

private:
    bool m_initialised = false;
    bool m_circular = false;
    int32_t m_stepIndex = 0;
    int32_t m_stepCount = 0;
    MATH::Frame<float> m_startFrame;
    MATH::Frame<float> m_endFrame;
    cadcam::qvTPoint3d<float> m_centre;
    // Turns the local circle system (its +z along -normal) into the machine
    // frame.
    MATH::Quaternion<float> m_planeRotation;
    float m_startRadius = 0.0f;
    float m_endRadius = 0.0f;
    cadcam::qvTPoint3d<float> m_localStart;
    cadcam::qvTPoint3d<float> m_localEnd;
    float m_stepSine = 0.0f;
    float m_stepCosine = 1.0f;
    float m_directionX = 0.0f;
    float m_directionY = 0.0f;
    MATH::Frame<float> m_currentFrame;
};
