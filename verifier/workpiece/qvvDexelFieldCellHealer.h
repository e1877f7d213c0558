#pragma once

#include "foundation/geometry/qvvVertexData.h"
#include "verifier/api/qvVeskanVerifier.h"

#include <array>
#include <cstdint>

namespace Verifier
{

class qvvListSurface;

// Makes the three views of a dexel-block workpiece agree again near a cut, so
// that the cube renderer finds consistent cells: a grid corner inside
// material for one view and outside for another, a nail with a segment its
// crossing nails do not show, a boundary with a poor normal.
//
// A view has grid axes (u, v) and nail axis w: XYZ (x, y, z), ZXY (z, x, y),
// YZX (y, z, x). The crossing nails at a grid point of a view are those of
// the next view in that cycle (along v) and of the one after it (along u).
// Cell boxes are given in node indices of x, y and z, half open.
//
// The healer keeps nothing but its statistics; it runs on one thread while
// nothing cuts.
class qvvDexelFieldCellHealer
{
public:
    // One view: the scaling of its first grid axis, the height its nail
    // heights are measured from, and its surface.
    struct ViewDescriptor
    {
        qvVeskanVerifier::FieldCoordinateScaling m_scaling;
        float m_baseHeight = 0.0f;
        qvvListSurface* m_surface = nullptr;
    };
    // In the order XYZ, ZXY, YZX.
    typedef std::array<ViewDescriptor, 3> Views;

    struct Options
    {
        // Shift allowed for a boundary made by a cut.
        float m_cutTolerance = 0.0f;
        // Shift allowed for other boundaries, and the slack of the searches.
        float m_pointTolerance = 0.0f;
        // Every nail of a box is healed, in one pass.
        bool m_safeMode = false;
    };

    struct Statistics
    {
        uint64_t m_cornerChecks = 0;
        uint64_t m_cornersHealed = 0;
        uint64_t m_cornersFailed = 0;
        uint64_t m_longChecks = 0;
        uint64_t m_longHeals = 0;
        uint64_t m_normalTries = 0;
        uint64_t m_normalAdjustments = 0;
    };

    // Process-wide counters of all healing calls since the last reset.
    static void ResetHealStatistics();
    static Statistics GetHealStatistics();
    // The 2d field healing counts its crossings here too: one check, and one
    // heal when healed.
    static void CountCrossing(bool healed);
    // One debug line with the counters when "ShowHealStats" is on.
    static void LogHealStatistics();

    // Nothing when "Heal" is off. Otherwise heals the nails of the box in
    // every view, then its corners.
    static void HealOn3Ortho(int x0, int x1, int y0, int y1, int z0, int z1, const Views& views,
                             float pointTolerance);
    // True when every corner next to a boundary in the box agrees on all
    // three views or could be made to; true at once when "Heal" is off.
    static bool HealCorners(int x0, int x1, int y0, int y1, int z0, int z1, const Views& views,
                            float pointTolerance);

    // pointTolerance must be above 0.
    static Options ComputeOptions(const Views& views, float pointTolerance);

    class Util
    {
    public:
        // A surface point in a plane through a nail: position across the nail,
        // height along it, and its data.
        struct PlanePoint
        {
            float m_u = 0.0f;
            float m_v = 0.0f;
            qvvVertexData m_data;
        };

        // The point at u = x on the line from p1 to p2. Within the tolerance
        // of x a point is taken as it is (both: the higher one when
        // preferLower is false, the lower one otherwise). False, with a debug
        // line, when x does not lie between the two.
        static bool InterpolateBetweenPoints(const PlanePoint& p1, const PlanePoint& p2, float x,
                                             bool preferLower, float tolerance, PlanePoint& result);
    };
};

} // namespace Verifier
