#pragma once

#include "verifier/intersection/qvvFieldScanner.h"
#include "verifier/intersection/qvvSIUnitCircleSegment.h"
#include "verifier/intersection/qvvScanSegments.h"
#include "verifier/intersection/qvvSolidPosition.h"
#include "verifier/intersection/qvvSweepDirections.h"
#include "verifier/intersection/qvvToolOutlines.h"

namespace Verifier
{
namespace SI
{

// A cone frustum element: its apex frame (origin at the apex, +z from the
// small rim towards the large rim), rims and slope.
class qvvConeDescription
{
public:
    qvvConeDescription(float firstRadius, float secondRadius, float height);

    // The element's lower end at the position, its upper end a height further
    // along the position's axis; the large end is where the larger radius is.
    void PlaceAt(const qvvSolidPosition& position);
    // The frame's origin becomes small-rim centre - d axis unit.
    void PlaceApex(float d);
    // The frame's rotation becomes that of the axis, origin 0.
    void FrameFromAxis();

    // Rim points at the unit-circle direction c = (cos phi, sin phi) of the
    // cone frame.
    qvvPoint3f SmallRimPoint(const qvvPoint2f& c) const;
    qvvPoint3f LargeRimPoint(const qvvPoint2f& c) const;

    const qvvAxisFrame& GetFrame() const { return m_frame; }
    bool IsFlipped() const { return m_flipped; }
    const qvvPoint3f& GetSmallCentre() const { return m_smallCentre; }
    const qvvPoint3f& GetLargeCentre() const { return m_largeCentre; }
    const qvvDirectionVector& GetAxis() const { return m_axis; }
    float GetSmallRadius() const { return m_r0; }
    float GetLargeRadius() const { return m_r1; }
    float GetHeight() const { return m_height; }
    float GetApexDistance() const { return m_apexDistance; }
    float GetSlope() const { return m_slope; }

private:
    qvvAxisFrame m_frame;
    bool m_flipped;
    qvvPoint3f m_smallCentre;
    qvvPoint3f m_largeCentre;
    qvvDirectionVector m_axis;
    float m_r0;
    float m_r1;
    float m_height;
    float m_apexDistance = 0.0f;
    float m_slope = 0.0f;
    float m_sideDx = 0.0f;
    float m_sideDy = 0.0f;
};

// The per-cell surface of the cone side: the hit of the vertical line with
// the cone x^2 + y^2 = k^2 z^2 of the apex frame.
class qvvConeSurface
{
public:
    explicit qvvConeSurface(const qvvConeDescription& cone);

    bool Evaluate(float x, float y, float& z);
    qvvPoint3f GetNormal() const { return m_normal; }

private:
    qvvConeDescription m_cone;
    qvvPoint3f m_up;
    float m_slopeSquared;
    float m_smallCentreZ;
    float m_a;
    bool m_linear;
    bool m_rootChoice;
    qvvPoint3f m_hit;
    qvvPoint3f m_normal;
};

// The rim directions whose side faces the move; false for a full or empty arc.
bool GetLeadingArc(const qvvConeDescription& cone, const qvvSweepDirections& directions,
                   qvvSIUnitCircleSegment& arc);
bool GetDownFacingArc(const qvvConeDescription& cone, qvvSIUnitCircleSegment& arc);

// The visible pieces of a cone side at a position, a move end or a joint.
// Three arcs meet in at most three pieces, and splitting them at +y and -y
// adds at most two; the slots are sized for three pieces of up to three
// halves (and one more arc of tolerance noise), so no piece is dropped.
class qvvConeSideOutline
{
public:
    static constexpr int kSlotCount = 12;

    explicit qvvConeSideOutline(const qvvFieldScanContainer* container);

    void SetStanding(const qvvConeDescription& cone);
    void SetMoveEnd(const qvvConeDescription& cone, const qvvSweepDirections& directions);
    void SetJoint(const qvvConeDescription& cone, const qvvSweepDirections& directions1,
                  const qvvSweepDirections& directions2);

    // The collection of slot i (0 .. kSlotCount - 1), rebuilt on request.
    FaceScanning::qvvSegmentCollection& GetCollection(int slot);
    bool IsInactive() const { return m_inactive; }

private:
    void Begin();
    void FillFromArc(const qvvConeDescription& cone, const qvvSIUnitCircleSegment& arc);
    void FillFull(const qvvConeDescription& cone, FaceScanning::qvvConeSideSegments& slot);
    void FillPiece(const qvvConeDescription& cone, const qvvSIHalfCircleSegment& piece,
                   FaceScanning::qvvConeSideSegments& slot);
    FaceScanning::qvvConeSideSegments* NextFreeSlot();

    bool m_inactive = true;
    std::vector<FaceScanning::qvvConeSideSegments> m_slots;
    std::vector<FaceScanning::qvvSegmentCollection> m_collections;
    int m_used = 0;
};

// What a cone frustum sweeps along one move: its two side planes and the
// swept rims.
class qvvConeSweepOutline
{
public:
    enum Part
    {
        SIDE_A = 0,
        SIDE_B,
        // The lower and the upper rim (the small rim is the lower one unless
        // the cone is flipped), each with the second bottom-cap piece of the
        // small rim when it is that rim, and the two swept large-rim arcs.
        LOWER_RIM,
        LOWER_RIM_EXTRA,
        UPPER_RIM,
        UPPER_RIM_EXTRA,
        LARGE_RIM_1,
        LARGE_RIM_2,
        PART_COUNT
    };

    explicit qvvConeSweepOutline(const qvvFieldScanContainer* container);

    void SetMove(const qvvConeDescription& cone, const qvvSweepDirections& directions);

    FaceScanning::qvvSegmentCollection& GetCollection(Part part);
    bool IsInactive() const { return m_inactive; }
    // Side planes: a point and the unit normal, out of the cone.
    const qvvSolidPosition& GetPlaneA() const { return m_planeA; }
    const qvvSolidPosition& GetPlaneB() const { return m_planeB; }
    const qvvPoint3f& GetLargeCentre() const { return m_largeCentre; }
    const qvvPoint3f& GetLowerCentre() const { return m_lowerCentre; }
    const qvvPoint3f& GetUpperCentre() const { return m_upperCentre; }

private:
    void EmptyAll();
    void SetSides(const qvvConeDescription& cone, const qvvPoint3f& p1, const qvvPoint3f& q1,
                  const qvvPoint3f& p2, const qvvPoint3f& q2, const qvvPoint3f& move);

    bool m_inactive = true;
    qvvQuadOutline m_sideA;
    qvvQuadOutline m_sideB;
    // S (small rim), its extra bottom-cap piece, L1, L2, L3 (large rim).
    qvvSweptDiscOutline m_small;
    qvvSweptDiscOutline m_smallExtra;
    qvvSweptDiscOutline m_large1;
    qvvSweptDiscOutline m_large2;
    qvvSweptDiscOutline m_large3;
    FaceScanning::qvvSegmentCollection m_collection;
    bool m_flipped = false;
    qvvSolidPosition m_planeA;
    qvvSolidPosition m_planeB;
    qvvPoint3f m_largeCentre;
    qvvPoint3f m_lowerCentre;
    qvvPoint3f m_upperCentre;
};

} // namespace SI

template <class NailSetter, class Container, class Bounding>
void qvvTFieldCoordinateScanner_RangeAndBounding<NailSetter, Container, Bounding>::ScanCone(
    SI::FaceScanning::qvvSegmentCollection& collection, const SI::qvvConeDescription& cone)
{
    SI::qvvConeSurface surface(cone);
    Scan(collection, surface);
}

} // namespace Verifier
