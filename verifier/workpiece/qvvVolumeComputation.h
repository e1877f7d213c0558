#pragma once

#include "foundation/misc/qvException.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/workpiece/qvvSurfaceElement.h"
#include "verifier/workpiece/qvvWorkpieceHelpers.h"

#include <cstdint>
#include <vector>

namespace Verifier
{

class qvvListSurface;

// The material volume of a dexel field, kept per rectangular group of nodes
// so that after a cut only the groups under the changed region are summed
// again (trapezoidal rule over the node grid, or the share of each node's
// cell inside the material's bounds).
class qvvVolumeComputation
{
public:
    class InitializationException : public misc::qvException
    {
    public:
        InitializationException();
        explicit InitializationException(const misc::qvException& other);
        InitializationException(const InitializationException& other) = default;
        QV_EXCEPTION_CLONE_DECL(InitializationException)
    };

    class BBException : public misc::qvException
    {
    public:
        BBException();
        explicit BBException(const misc::qvException& other);
        BBException(const BBException& other) = default;
        QV_EXCEPTION_CLONE_DECL(BBException)
    };

    qvvVolumeComputation();
    virtual ~qvvVolumeComputation();

    // Height-field variant: one node per grid point, row by row (x + y * X
    // count), each node's height the material top above the base plane.
    // Returns 0, -1 for a group size below 1, -2 for node counts that are
    // negative or larger than the node vector.
    int Initialize(const qvVeskanVerifier::FieldCoordinateScaling& x,
                   const qvVeskanVerifier::FieldCoordinateScaling& y, const qvvNailVector& nodes,
                   int32_t groupSizeX, int32_t groupSizeY);
    // List-surface variant: the material of each cell's nail.
    int Initialize(const qvvListSurface& surface, int32_t groupSizeX, int32_t groupSizeY);
    // The same for a field whose outermost nodes lie beyond the material:
    // `material` bounds it across the nails (x and y in field coordinates).
    // A node counts for the part of its cell inside the bounds, and the
    // first and last node inside reach to them, as the nodes beyond hold
    // nothing; so a box is summed to its exact volume.
    int Initialize(const qvvListSurface& surface, int32_t groupSizeX, int32_t groupSizeY,
                   const qvvFloatBox& material);

    // Recomputes the groups under the changed region and empties it.
    void Update(const qvVeskanVerifier::FieldCoordinateScaling& x,
                const qvVeskanVerifier::FieldCoordinateScaling& y, const qvvNailVector& nodes);
    void Update(const qvvListSurface& surface);

    float GetVolume();

    // Widens the changed region (x and y only) by a box in field coordinates.
    void ExtendChangedRegion(const qvvFloatBox& box);

    bool IsInitialized() const { return m_initialized != 0; }
    int32_t GetGroupsX() const { return m_groupsX; }
    int32_t GetGroupsY() const { return m_groupsY; }

private:
    int Prepare(const qvVeskanVerifier::FieldCoordinateScaling& x,
                const qvVeskanVerifier::FieldCoordinateScaling& y, int32_t groupSizeX,
                int32_t groupSizeY, size_t available);
    int InitializeList(const qvvListSurface& surface, int32_t groupSizeX, int32_t groupSizeY,
                       const qvvFloatBox* material);
    void CheckUpdate(const qvVeskanVerifier::FieldCoordinateScaling& x,
                     const qvVeskanVerifier::FieldCoordinateScaling& y, size_t available);
    void ResetChangedRegion();
    void SelectGroup(int32_t gx, int32_t gy);
    double NodeWeight(int32_t x, int32_t y) const;
    float SumGroup(const qvvNailVector& nodes);
    float SumGroup(const qvvListSurface& surface);
    template <class TField> void ComputeRange(const TField& field);

    float m_stepX = 0.0f;
    float m_stepY = 0.0f;
    float m_changedMaxX;
    float m_changedMaxY;
    float m_changedMinX;
    float m_changedMinY;
    int32_t m_groupSizeX = 1;
    int32_t m_groupSizeY = 1;
    int32_t m_groupsX = 0;
    int32_t m_groupsY = 0;
    // Groups being recomputed: end x (exclusive), first x, end y, first y.
    int32_t m_updateRange[4] = {0, 0, 0, 0};
    // Nodes of the group being summed, in the same order.
    int32_t m_groupNodeRange[4] = {0, 0, 0, 0};
    uint8_t m_initialized = 0;
    std::vector<float> m_groupVolumes;
    float m_volume = 0.0f;
    int32_t m_nodeCountX = 0;
    int32_t m_nodeCountY = 0;
    int32_t m_visitCount = 0;
    // Node weights along each axis, in steps.
    std::vector<double> m_sharesX;
    std::vector<double> m_sharesY;
};

} // namespace Verifier
