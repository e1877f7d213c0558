#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/geometry/qvTPoint3d.h"

namespace Verifier
{

class qvvAxisFrame;

// A unit vector (or the zero vector) with the facts the sweepers branch on,
// computed once with fixed tolerances. The zero vector counts as vertical and
// horizontal and not upwards.
class qvvUnitVectorDirections
{
public:
    // The zero vector.
    qvvUnitVectorDirections();
    // A squared length near 0 stores the zero vector; one neither near 0 nor
    // near 1 throws "A qvvUnitVectorDirections got non normalized point!".
    explicit qvvUnitVectorDirections(const cadcam::qvTPoint3d<float>& v);
    qvvUnitVectorDirections(float x, float y, float z);

    float X() const { return m_x; }
    float Y() const { return m_y; }
    float Z() const { return m_z; }
    cadcam::qvTPoint3d<float> GetVector() const { return cadcam::qvTPoint3d<float>(m_x, m_y, m_z); }

    // (0, 1) when vertical, else (x, y) normalised.
    cadcam::qvTPoint2d<float> GetXYDirection() const;
    // The stored x-y direction, (0, 0) for a vertical vector.
    cadcam::qvTPoint2d<float> GetRawXYDirection() const
    {
        return cadcam::qvTPoint2d<float>(m_dx, m_dy);
    }

    bool IsYZero() const { return m_yZero; }
    bool IsXZero() const { return m_xZero; }
    bool IsVertical() const { return m_vertical; }
    bool IsHorizontal() const { return m_horizontal; }
    bool IsUpwards() const { return m_upwards; }
    // x, y and z all flagged zero.
    bool IsZero() const { return m_vertical && m_horizontal; }

    // Turns about z by r = (r0, r1): x' = x r1 + y r0, y' = y r1 - x r0. With
    // r = (-d.x, d.y) for a unit 2d direction d this turns d onto +y. A
    // vertical vector stays as it is.
    void RotateAboutZ(const cadcam::qvTPoint2d<float>& r);
    // z negated; the x-y direction stays.
    void MirrorZ();
    void Negate();
    // Replaces the vector by the frame's local form of it.
    void Transform(const qvvAxisFrame& frame);

private:
    void UpdateFlags();
    void ComputeXYDirection();

    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_dx = 0.0f;
    float m_dy = 0.0f;
    bool m_yZero = true;
    bool m_xZero = true;
    bool m_vertical = true;
    bool m_horizontal = true;
    bool m_upwards = false;
};

// A vector as its unit direction and length. Components whose unit component
// is flagged zero are exactly 0 (except right after the length constructor).
class qvvDirectionVector
{
public:
    qvvDirectionVector() = default;
    // A length near 0 is stored as 0; below -1e-6 it throws "Length of a
    // direction-vector can't be smaller then 0!".
    qvvDirectionVector(const qvvUnitVectorDirections& unit, float length);
    explicit qvvDirectionVector(const cadcam::qvTPoint3d<float>& v);

    const qvvUnitVectorDirections& GetUnit() const { return m_unit; }
    const cadcam::qvTPoint3d<float>& GetVector() const { return m_vector; }
    float GetLength() const { return m_length; }

    cadcam::qvTPoint3d<float> AddTo(const cadcam::qvTPoint3d<float>& point) const
    {
        return point + m_vector;
    }

    void RotateAboutZ(const cadcam::qvTPoint2d<float>& r);
    void MirrorZ();
    void Negate();
    void Transform(const qvvAxisFrame& frame);

private:
    void ZeroFlaggedComponents();

    qvvUnitVectorDirections m_unit;
    cadcam::qvTPoint3d<float> m_vector;
    float m_length = 0.0f;
};

// One sweep step: its translation and the tool orientation, with how the two
// relate.
class qvvSweepDirections
{
public:
    // Zero move and zero orientation: along and normal to the axis at once.
    qvvSweepDirections();
    // A zero orientation throws "Orientation is null in qvvSweepDirections!".
    qvvSweepDirections(const qvvDirectionVector& move, const qvvUnitVectorDirections& orientation);

    const qvvDirectionVector& GetMove() const { return m_move; }
    const qvvUnitVectorDirections& GetOrientation() const { return m_orientation; }
    bool IsMoveAlongAxis() const { return m_moveAlongAxis; }
    bool IsMoveNormalToAxis() const { return m_moveNormalToAxis; }
    bool IsMoveUpwards() const { return m_moveUpwards; }
    // No component at all: |x|, |y| <= 1e-6 and |z| <= 1e-5.
    bool IsNullMove() const { return m_move.GetUnit().IsZero(); }
    // No x-y component.
    bool IsVerticalMove() const { return m_move.GetUnit().IsVertical(); }

    void ReverseMove();
    void FlipOrientation();
    // These keep the dot and cross products, so the flags stay.
    void RotateAboutZ(const cadcam::qvTPoint2d<float>& r);
    void MirrorZ();
    void Transform(const qvvAxisFrame& frame);

private:
    void UpdateFlags();

    qvvDirectionVector m_move;
    qvvUnitVectorDirections m_orientation;
    bool m_moveAlongAxis = true;
    bool m_moveNormalToAxis = true;
    bool m_moveUpwards = false;
};

// A rotation into the local system of a tool part whose axis becomes +z: a
// turn about z, then a tilt about x; the origin is the part's local zero.
class qvvAxisFrame
{
public:
    // The identity.
    qvvAxisFrame() = default;
    qvvAxisFrame(float sinZ, float cosZ, float sinX, float cosX,
                 const cadcam::qvTPoint3d<float>& origin = cadcam::qvTPoint3d<float>());

    // The frame whose ToLocal maps the unit axis n onto +z.
    static qvvAxisFrame FromDirection(const qvvUnitVectorDirections& n);
    static qvvAxisFrame Identity() { return qvvAxisFrame(); }
    static qvvAxisFrame WithOrigin(const qvvAxisFrame& frame,
                                   const cadcam::qvTPoint3d<float>& origin);

    // Vectors: the origin takes no part.
    cadcam::qvTPoint3d<float> ToLocal(const cadcam::qvTPoint3d<float>& v) const;
    cadcam::qvTPoint3d<float> ToWorld(const cadcam::qvTPoint3d<float>& v) const;
    // Points: relative to the origin.
    cadcam::qvTPoint3d<float> PointToLocal(const cadcam::qvTPoint3d<float>& p) const;
    cadcam::qvTPoint3d<float> PointToWorld(const cadcam::qvTPoint3d<float>& p) const;

    float SinZ() const { return m_sinZ; }
    float CosZ() const { return m_cosZ; }
    float SinX() const { return m_sinX; }
    float CosX() const { return m_cosX; }
    const cadcam::qvTPoint3d<float>& GetOrigin() const { return m_origin; }

private:
    float m_sinZ = 0.0f;
    float m_cosZ = 1.0f;
    float m_sinX = 0.0f;
    float m_cosX = 1.0f;
    cadcam::qvTPoint3d<float> m_origin;
};

// A straight 3d edge with its direction.
class qvvDirectedEdge3d
{
public:
    qvvDirectedEdge3d() = default;
    qvvDirectedEdge3d(const cadcam::qvTPoint3d<float>& start, const cadcam::qvTPoint3d<float>& end);

    // The piece from start + a unit to start + b unit; its direction is
    // negated when b < a.
    qvvDirectedEdge3d SubEdge(float a, float b) const;
    void MirrorZ();

    const cadcam::qvTPoint3d<float>& GetStart() const { return m_start; }
    const cadcam::qvTPoint3d<float>& GetEnd() const { return m_end; }
    const qvvDirectionVector& GetDirection() const { return m_direction; }

private:
    cadcam::qvTPoint3d<float> m_start;
    cadcam::qvTPoint3d<float> m_end;
    qvvDirectionVector m_direction;
};

} // namespace Verifier
