/*
 * Holds what the comparisons of stock and target share, while the calculation itself is left to
 * the derived classes. SetTargetMesh builds a distance proxy and an inside/outside tester over one
 * mesh; the derived classes then ask them through BaseDistance and the checked accessors. Two
 * flags steer repeated work: one says the deviations are calculated, the other that the stock
 * already carries the unset marker. A move index is a float whose whole part names the move, and
 * it is checked against the borrowed simulation list before a tool is looked up.
 */
#include "verifier/engine/qvvWorkpieceComparer.h"

#include "foundation/cadcam/qvDistToolMeshPoint.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvOpenMPParams.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvTool.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

namespace Verifier
{

qvvWorkpieceComparer::qvvWorkpieceComparer(const misc::qvAutoPointer<qvvWorkpiece>& stock,
                                           qvvToolMoveSimulationList* simulationList)
    : m_distanceProxy(), m_simulationList(simulationList), m_volumeTester(), m_stock(stock)
{
}

qvvWorkpieceComparer::~qvvWorkpieceComparer()
{
    // Stock, tester, proxy; the mesh the proxy reads goes last.
    m_stock = misc::qvAutoPointer<qvvWorkpiece>();
    m_volumeTester = misc::qvAutoPointer<PointInMeshVolumeTester>();
    m_distanceProxy = misc::qvAutoPointer<distcalc::qv3dIDistCalcMesh<float>>();
    m_targetMesh = misc::qvAutoPointer<MeshRayIntersector::Mesh>();
}

void qvvWorkpieceComparer::Invalidate()
{
    m_calculated = false;
    m_resetDone = false;
}

void qvvWorkpieceComparer::SetTargetMesh(const misc::qvAutoPointer<MeshRayIntersector::Mesh>& mesh)
{
    // Without a mesh the former target, its helpers and the calculated flag all stay as they were.
    if (mesh.IsNull())
    {
        QVV_DEBUG_LOG("Target does not contain a mesh !!");
        return;
    }
    QVV_DEBUG_LOG("Creating Proxy ");
    // The proxy keeps one cache per OpenMP thread of the configured count.
    omp_set_num_threads(qvOpenMPParams::GetThreadCount());
    const misc::qvAutoPointer<distcalc::qv3dIDistCalcMesh<float>> proxy =
        distTool::CreateDistCalcMeshProxy(mesh.GetPointer());
    QVV_DEBUG_LOG("Creating Proxy - Done ! ");

    QVV_DEBUG_LOG("Creating PointInMeshVolumeTester ");
    // Both helpers are built into locals before a member changes, so a throw while building leaves
    // the former target in place.
    const misc::qvAutoPointer<PointInMeshVolumeTester> tester(new PointInMeshVolumeTester(mesh));
    m_targetMesh = mesh;
    m_distanceProxy = proxy;
    m_volumeTester = tester;
    m_calculated = false;
    QVV_DEBUG_LOG("Creating PointInMeshVolumeTester - Done ");
}

void qvvWorkpieceComparer::ResetDeviations()
{
    if (m_resetDone || m_stock.IsNull())
        return;
    m_stock->FlushAllIntersectionStructures();
    m_stock->SetAllNailValues(kUnsetDeviation);
    // Set last: if the flush or the marking throws, the next call does both again.
    m_resetDone = true;
}

float qvvWorkpieceComparer::BaseDistance(const Point& point, Point& nearest, Point& normal) const
{
    if (m_distanceProxy.IsNull())
    {
        // Without a proxy the point counts as its own nearest point, so the distance is 0.
        nearest = point;
        normal = Point();
        return 0.0f;
    }
    return m_distanceProxy->GetDistance(point, nearest, normal);
}

bool qvvWorkpieceComparer::IsValidMoveIndex(float moveIndex) const
{
    return m_simulationList != nullptr && m_simulationList->IsValidMovePosition(moveIndex);
}

int32_t qvvWorkpieceComparer::GetToolId(float moveIndex) const
{
    if (!IsValidMoveIndex(moveIndex))
        return -1;
    qvvToolMoveSimulationList& list = *m_simulationList;
    const qvvToolMove* move = list.GetMove(list.GetMoveIndex(moveIndex));
    if (move == nullptr)
        misc::ThrowNullPointerAccess();
    return list.GetTool(*move)->GetToolId();
}

distcalc::qv3dIDistCalcMesh<float>& qvvWorkpieceComparer::GetDistanceProxy() const
{
    return *m_distanceProxy;
}

PointInMeshVolumeTester& qvvWorkpieceComparer::GetVolumeTester() const
{
    return *m_volumeTester;
}

qvvWorkpiece& qvvWorkpieceComparer::GetStock() const
{
    return *m_stock;
}

qvvToolMoveSimulationList& qvvWorkpieceComparer::GetSimulationList() const
{
    if (m_simulationList == nullptr)
        misc::ThrowNullPointerAccess();
    return *m_simulationList;
}

uint32_t qvvWorkpieceComparer::MoveIdOf(float moveIndex)
{
    // Examples: 12.7 gives 12, and -0.5 is floored to -1 and wraps to 4294967295. The work is done
    // in double because a float cannot hold 4294967295 exactly.
    const double index = std::floor(static_cast<double>(moveIndex));
    // The negated test also catches NaN, which fails every comparison; converting it to an integer
    // would be undefined.
    if (!(index >= -2147483648.0))
        return 0;
    if (index < 0.0)
        return static_cast<uint32_t>(static_cast<int32_t>(index));
    // Capped for the same reason: 5e9 gives 4294967295.
    return static_cast<uint32_t>(std::min(index, 4294967295.0));
}

void qvvWorkpieceComparer::ThrowCancelled()
{
    QVV_DEBUG_LOG("qvvDistToolComparer::CalculateDeviationsOnSurface() - canceled.");
    throw misc::qvException(
        0, "qvvFieldWorkPieceComparerDistTool::CalculateDeviations() - canceled.", nullptr);
}

} // namespace Verifier
