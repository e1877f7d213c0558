#pragma once

#include "verifier/engine/qvvWorkpieceComparer.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace Verifier
{

class qvvExtFieldWorkpiece;
class qvvFieldWorkpiece;
class ProgressThrottle;
struct qvvSurfaceElement;

// A three-view stock against the target mesh: true distances through the
// distance proxy, signed by "UseGECalculationMode", gouges clustered in a
// voxel grid with 26 neighbours.
class qvvDistToolComparer : public qvvWorkpieceComparer
{
public:
    // "Accessing QV_NULL pointer" without stock or target.
    qvvDistToolComparer(const misc::qvAutoPointer<qvvWorkpiece>& stock,
                        const misc::qvAutoPointer<qvvWorkpiece>& target,
                        qvvToolMoveSimulationList* simulationList);
    ~qvvDistToolComparer() override;

    void CalculateDeviations(qvVeskanVerifierProgressHandler* handler) override;
    // The unset marker without a target mesh: no distance can be given.
    float CalcDistance(const Point& point, const Point& normal, float moveIndex) override;
    void Invalidate() override;
    void GetGougeReport(float maxIgnoredGouge, GougeList& list,
                        qvVeskanVerifierProgressHandler* handler) override;

    typedef std::array<int32_t, 3> Voxel;
    // x, then y, then z ascending.
    typedef std::map<int32_t, std::map<int32_t, std::map<int32_t, int32_t>>> VoxelSet;

    const VoxelSet& GetGougeVoxels() const { return m_gougeVoxels; }
    float GetThreshold() const { return m_threshold; }
    bool IsCollecting() const { return m_collect; }

private:
    // What one calculation shares between its views and threads.
    struct Calculation;

    // CalcDistance with the mode read once per calculation.
    float Distance(const Point& point, const Point& normal, float moveIndex, int32_t mode) const;
    void CalculateDeviationsOnSurface(int32_t view, Calculation& calculation);
    // The element of the voxel with the smallest deviation, or null.
    const qvvSurfaceElement* VoxelElement(const Voxel& voxel) const;
    bool IsReportableGouge(const qvvSurfaceElement* element, float maxIgnoredGouge) const;
    Point VoxelPosition(const Voxel& voxel) const;
    bool ContainsVoxel(const Voxel& voxel) const;
    void EraseVoxel(const Voxel& voxel);
    // The spacing along world axis 0, 1 or 2.
    float Spacing(int32_t axis) const;

    misc::qvAutoPointer<qvvExtFieldWorkpiece> m_extStock;
    misc::qvAutoPointer<qvvExtFieldWorkpiece> m_extTarget;
    VoxelSet m_gougeVoxels;
    float m_threshold = -3e38f;
    bool m_collect = true;
};

// A height-field stock against the target mesh: exact distances only near
// the target by recursive subdivision of 10 x 10 blocks, signed by a
// downward ray; the height-field gouge clustering.
class qvvFieldWorkPieceComparerDistTool : public qvvWorkpieceComparer
{
public:
    qvvFieldWorkPieceComparerDistTool(const misc::qvAutoPointer<qvvWorkpiece>& stock,
                                      const misc::qvAutoPointer<qvvWorkpiece>& target,
                                      qvvToolMoveSimulationList* simulationList);
    ~qvvFieldWorkPieceComparerDistTool() override;

    void CalculateDeviations(qvVeskanVerifierProgressHandler* handler) override;
    // The normal and the move index are not used.
    float CalcDistance(const Point& point, const Point& normal, float moveIndex) override;
    void GetGougeReport(float maxIgnoredGouge, GougeList& list,
                        qvVeskanVerifierProgressHandler* handler) override;

private:
    // The settings one calculation reads once.
    struct Settings;
    // The top-level block a subdivision writes into.
    struct Block;

    float Distance(const Point& point, float steepFactor) const;
    // The world surface point of nail (x, y).
    Point NailPoint(int32_t x, int32_t y) const;
    float CornerDeviation(int32_t x, int32_t y, const Settings& settings, const Block& block);
    void Subdivide(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Settings& settings,
                   const Block& block);

    misc::qvAutoPointer<qvvFieldWorkpiece> m_fieldStock;
    misc::qvAutoPointer<qvvFieldWorkpiece> m_fieldTarget;
};

} // namespace Verifier
