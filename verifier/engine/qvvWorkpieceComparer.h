#pragma once

#include "foundation/cadcam/qv3dIDistCalcMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/engine/qvvMeshQueries.h"

#include <cstdint>
#include <vector>

class qvVeskanVerifierProgressHandler;

namespace Verifier
{

class qvvToolMoveSimulationList;
class qvvWorkpiece;

// What every comparison of the stock with the target offers the engine. The
// deviations are stored in the stock's own surface elements.
class qvvWorkpieceComparer
{
public:
    typedef cadcam::qvTPoint3d<float> Point;
    typedef std::vector<qvVeskanVerifier::GougeReport> GougeList;

    // The simulation list is the engine's, borrowed.
    qvvWorkpieceComparer(const misc::qvAutoPointer<qvvWorkpiece>& stock,
                         qvvToolMoveSimulationList* simulationList);
    qvvWorkpieceComparer(const qvvWorkpieceComparer&) = delete;
    qvvWorkpieceComparer& operator=(const qvvWorkpieceComparer&) = delete;

    // Does nothing while the deviations are calculated and not invalidated.
    virtual void CalculateDeviations(qvVeskanVerifierProgressHandler* handler) = 0;
    // The signed distance of one stock point to the target, for picking.
    virtual float CalcDistance(const Point& point, const Point& normal, float moveIndex) = 0;
    // The next calculation starts from a full reset.
    virtual void Invalidate();
    virtual void GetGougeReport(float maxIgnoredGouge, GougeList& list,
                                qvVeskanVerifierProgressHandler* handler) = 0;
    virtual ~qvvWorkpieceComparer();

    bool IsCalculated() const { return m_calculated; }
    // After a cut: only the elements holding the unset marker are computed
    // again (the reset stays done).
    void ClearCalculated() { m_calculated = false; }

    // -1 when the index names no move of the simulation list; public for the
    // gouge clustering that both height-field comparers share.
    int32_t GetToolId(float moveIndex) const;

    // Builds the distance proxy and the volume tester; without a mesh only
    // the debug line.
    void SetTargetMesh(const misc::qvAutoPointer<MeshRayIntersector::Mesh>& mesh);

    // The unset marker of a deviation, and the one for "no deviation".
    static constexpr float kUnsetDeviation = -2147483648.0f;
    static constexpr float kNoDeviation = 2147483648.0f;

    // The floor of a move index as a record's unsigned move id; indices
    // below zero wrap as a 32-bit integer would.
    static uint32_t MoveIdOf(float moveIndex);
    // The deepest deviation that still counts as no gouge: a thousandth of
    // the stock precision above the maximum ignored gouge.
    static float GougeLimit(float precision, float maxIgnoredGouge)
    {
        return precision / 1000.0f + maxIgnoredGouge;
    }
    // The debug line and the failure every comparer reports a cancelled
    // calculation with.
    [[noreturn]] static void ThrowCancelled();

protected:
    // Flushes the stock's pending cuts and marks every deviation unset, once
    // until the next Invalidate.
    void ResetDeviations();
    // The unsigned distance to the target mesh with the nearest point and the
    // target normal there; 0 without a proxy.
    float BaseDistance(const Point& point, Point& nearest, Point& normal) const;
    bool IsValidMoveIndex(float moveIndex) const;
    static bool IsOutsideGrid(float column, float row, float countX, float countY)
    {
        return column < 0 || row < 0 || countX <= column || countY <= row;
    }
    // "Accessing QV_NULL pointer" when empty.
    distcalc::qv3dIDistCalcMesh<float>& GetDistanceProxy() const;
    PointInMeshVolumeTester& GetVolumeTester() const;
    qvvWorkpiece& GetStock() const;
    qvvToolMoveSimulationList& GetSimulationList() const;

    // Members in the order the comparer keeps them.
    misc::qvAutoPointer<distcalc::qv3dIDistCalcMesh<float>> m_distanceProxy;
    qvvToolMoveSimulationList* m_simulationList;
    misc::qvAutoPointer<PointInMeshVolumeTester> m_volumeTester;
    misc::qvAutoPointer<qvvWorkpiece> m_stock;
    bool m_calculated = false;
    bool m_resetDone = false;
    // The mesh the proxy was built over; kept as long as the proxy.
    misc::qvAutoPointer<MeshRayIntersector::Mesh> m_targetMesh;
};

// The comparer that fits the representation (1 height field, 2 extended
// field, 3 three views): "No Stock specified for comparer", "No Target
// specified for comparer", "SPECIFIED REPRESENTATION HAS NO COMPARER".
misc::qvAutoPointer<qvvWorkpieceComparer>
CreateWorkpieceComparer(int32_t representation, const misc::qvAutoPointer<qvvWorkpiece>& stock,
                        const misc::qvAutoPointer<qvvWorkpiece>& target,
                        qvvToolMoveSimulationList* simulationList);

} // namespace Verifier
