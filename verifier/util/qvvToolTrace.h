#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/util/qvvPosition.h"

namespace boost
{
namespace serialization
{
class access;
} // namespace serialization
} // namespace boost

namespace Verifier
{

class qvvToolTraceVisitor;
class qvvGeneralLinearToolTrace;
class qvvRevolvedLinearToolTrace;
class qvvHelixToolTrace;
class qvvThreadToolTrace;

// The path of the tool during one move: its frames at the start and the end,
// and for some kinds the frames in between. Kinds are told apart by Accept.
class qvvToolTrace
{
public:
    virtual MATH::Frame<float> GetStartFrame() const = 0;
    virtual MATH::Frame<float> GetEndFrame() const = 0;
    // t runs from 0 (start) to 1 (end).
    virtual MATH::Frame<float> GetInterpolatedFrame(float t) const = 0;
    virtual void Accept(qvvToolTraceVisitor& visitor) const = 0;
    // Moves own their traces through this base.
    virtual ~qvvToolTrace() = default;

    // End position minus start position.
    cadcam::qvTPoint3d<float> GetTranslation() const;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned version);
};

// One operation per trace kind; VisitUnknown is a visitor's answer for a trace
// of no known kind and is called by none of them.
class qvvToolTraceVisitor
{
public:
    virtual void Visit(const qvvHelixToolTrace& trace) = 0;
    virtual void Visit(const qvvThreadToolTrace& trace) = 0;
    virtual void Visit(const qvvRevolvedLinearToolTrace& trace) = 0;
    virtual void Visit(const qvvGeneralLinearToolTrace& trace) = 0;
    virtual void VisitUnknown(const qvvToolTrace& trace) = 0;

protected:
    ~qvvToolTraceVisitor() = default;
};

// The straight kinds: positions blend linearly, orientations by Slerp.
class qvvLinearToolTrace : public qvvToolTrace
{
public:
    MATH::Frame<float> GetInterpolatedFrame(float t) const override;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned version);
};

// A straight move between two frames.
class qvvGeneralLinearToolTrace : public qvvLinearToolTrace
{
public:
    qvvGeneralLinearToolTrace() = default;
    qvvGeneralLinearToolTrace(const MATH::Frame<float>& startFrame,
                              const MATH::Frame<float>& endFrame);

    MATH::Frame<float> GetStartFrame() const override;
    MATH::Frame<float> GetEndFrame() const override;
    void Accept(qvvToolTraceVisitor& visitor) const override;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned version);

    MATH::Frame<float> m_startFrame;
    MATH::Frame<float> m_endFrame;
};

// A straight move of a revolved tool, whose turn about its own axis does not
// matter: only tip points and tool axes are kept.
class qvvRevolvedLinearToolTrace : public qvvLinearToolTrace
{
public:
    qvvRevolvedLinearToolTrace();
    qvvRevolvedLinearToolTrace(const cadcam::qvTPoint3d<float>& startPoint,
                               const cadcam::qvTPoint3d<float>& startAxis,
                               const cadcam::qvTPoint3d<float>& endPoint,
                               const cadcam::qvTPoint3d<float>& endAxis);

    // The orientations are those of the axes with no turn about them.
    MATH::Frame<float> GetStartFrame() const override;
    MATH::Frame<float> GetEndFrame() const override;
    void Accept(qvvToolTraceVisitor& visitor) const override;
    virtual qvvPosition GetStartPosition() const;
    virtual qvvPosition GetEndPosition() const;

    // End point minus start point.
    cadcam::qvTPoint3d<float> GetTranslation() const;

    const cadcam::qvTPoint3d<float>& GetStartPoint() const { return m_startPoint; }
    const cadcam::qvTPoint3d<float>& GetStartAxis() const { return m_startAxis; }
    const cadcam::qvTPoint3d<float>& GetEndPoint() const { return m_endPoint; }
    const cadcam::qvTPoint3d<float>& GetEndAxis() const { return m_endAxis; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned version);

    cadcam::qvTPoint3d<float> m_startPoint;
    cadcam::qvTPoint3d<float> m_startAxis;
    cadcam::qvTPoint3d<float> m_endPoint;
    cadcam::qvTPoint3d<float> m_endAxis;
};

// A circular (or helical) move about the centre, counter-clockwise about the
// normal of the circle's plane. Cut through a conversion into straight pieces.
class qvvHelixToolTrace : public qvvToolTrace
{
public:
    qvvHelixToolTrace() = default;
    qvvHelixToolTrace(const MATH::Frame<float>& startFrame, const MATH::Frame<float>& endFrame,
                      const cadcam::qvTPoint3d<float>& centre,
                      const cadcam::qvTPoint3d<float>& normal);

    MATH::Frame<float> GetStartFrame() const override;
    MATH::Frame<float> GetEndFrame() const override;
    // Throws "qvvHelixToolTrace::GetInterpolatedFrame not implemented yet.".
    MATH::Frame<float> GetInterpolatedFrame(float t) const override;
    void Accept(qvvToolTraceVisitor& visitor) const override;

    const cadcam::qvTPoint3d<float>& GetCentre() const { return m_centre; }
    const cadcam::qvTPoint3d<float>& GetNormal() const { return m_normal; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned version);

    MATH::Frame<float> m_startFrame;
    MATH::Frame<float> m_endFrame;
    cadcam::qvTPoint3d<float> m_centre;
    cadcam::qvTPoint3d<float> m_normal;
};

// A thread move along the turning axis. The stored frames are those of the
// tool before the workpiece turns; the start and end frames are turned about
// the turning axis by the pitch's share of the offset and of the length. With
// the no-helix flag the thread is cut point by point, one point per pitch.
class qvvThreadToolTrace : public qvvToolTrace
{
public:
    qvvThreadToolTrace() = default;
    qvvThreadToolTrace(const MATH::Frame<float>& startFrame, const MATH::Frame<float>& endFrame,
                       float pitch, float offset, qvVeskanVerifier::TurningRotaryAxis turningAxis,
                       bool noHelix);

    // An unknown turning axis throws the turning transformation's text.
    MATH::Frame<float> GetStartFrame() const override;
    MATH::Frame<float> GetEndFrame() const override;
    // Throws "not implemented yet qvvThreadToolTrace::GetInterpolatedFrame".
    MATH::Frame<float> GetInterpolatedFrame(float t) const override;
    void Accept(qvvToolTraceVisitor& visitor) const override;

    const MATH::Frame<float>& GetStoredStartFrame() const { return m_startFrame; }
    const MATH::Frame<float>& GetStoredEndFrame() const { return m_endFrame; }
    float GetPitch() const { return m_pitch; }
    float GetOffset() const { return m_offset; }
    qvVeskanVerifier::TurningRotaryAxis GetTurningAxis() const { return m_turningAxis; }
    bool IsNoHelix() const { return m_noHelix; }

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned version);

    // The frame turned by `angle` radians about the turning axis, in the
    // direction of the pitch's sign; unchanged for pitch 0.
    MATH::Frame<float> RotateFrame(const MATH::Frame<float>& frame, double angle) const;
    double StoredLength() const;

    MATH::Frame<float> m_startFrame;
    MATH::Frame<float> m_endFrame;
    float m_pitch = 0.0f;
    float m_offset = 0.0f;
    qvVeskanVerifier::TurningRotaryAxis m_turningAxis = qvVeskanVerifier::TRA_X;
    bool m_noHelix = false;
};

} // namespace Verifier
