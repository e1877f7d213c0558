#include "foundation/tools/qvRevolvedToolMeshCreator.h"

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvApproximationCreator.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMeshFactory.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolTolerances.h"
#include "foundation/tools/qvWireTool.h"

namespace cadcam
{

misc::qvAutoPointer<qv3dPolyLine<float>> ConvertProfileTo3d(const qv2dPolyLine<double>& profile)
{
    misc::qvAutoPointer<qv3dPolyLine<float>> result(new qv3dPolyLine<float>());
    const qv2dPolyLine<double>::PointList& points = profile.GetPoints();
    if (points.empty())
        return result;
    const qv2dPoint<double>& first = *points.front();
    const qv2dPoint<double>& last = *points.back();
    const bool closed = first.GetX() == last.GetX() && first.GetY() == last.GetY();
    if (!closed && first.GetX() > kMeshProfileAxisTolerance)
        result->AddPoint(qv3dPoint<float>(0, 0, static_cast<float>(first.GetY())));
    for (const misc::qvAutoPointer<qv2dPoint<double>>& p : points)
        result->AddPoint(
            qv3dPoint<float>(static_cast<float>(p->GetX()), 0, static_cast<float>(p->GetY())));
    if (!closed && last.GetX() > kMeshProfileAxisTolerance)
        result->AddPoint(qv3dPoint<float>(0, 0, static_cast<float>(last.GetY())));
    return result;
}

template <class T>
qvRevolvedToolMeshCreator<T>::qvRevolvedToolMeshCreator(const qvTool& tool, const T& chordTolerance,
                                                        const T& profileTolerance,
                                                        int partSelection)
    : m_profile(new qv3dPolyLine<T>()), m_profileTolerance(profileTolerance),
      m_chordTolerance(chordTolerance), m_revolveService(chordTolerance),
      m_partSelection(partSelection),
      m_withCuttingPart((partSelection & TOOL_MESH_CUTTING_PART) != 0),
      m_withNonCuttingPart((partSelection & TOOL_MESH_NON_CUTTING_PART) != 0),
      m_withArbor((partSelection & TOOL_MESH_ARBOR) != 0),
      m_withHolder((partSelection & TOOL_MESH_HOLDER) != 0), m_units(tool.GetUnits())
{
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(*this));
}

template <class T> void qvRevolvedToolMeshCreator<T>::TakeProfile(const qvTool& tool)
{
    qvRevolvedToolApproximationCreator<double> creator(static_cast<double>(m_chordTolerance),
                                                       static_cast<double>(m_profileTolerance));
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(creator));
    const misc::qvAutoPointer<qvRevolvedToolApproximation<double>> approximation =
        creator.GetApproximation();
    const qvProfilePartFlags parts(m_withCuttingPart, m_withNonCuttingPart, m_withArbor,
                                   m_withHolder);
    const qv2dPolyLine<double> profile =
        approximation->GetPolygonizedProfile(parts, static_cast<double>(m_chordTolerance));
    m_profile = ConvertProfileTo3d(profile);
}

template <class T> void qvRevolvedToolMeshCreator<T>::Visit(const qvWireTool&)
{
    throw misc::qvException(0, "Not implemented for qvWireTool!", nullptr);
}

template <class T> void qvRevolvedToolMeshCreator<T>::Visit(const qvLatheTool&)
{
    throw qvtoolapproximationException(2176, nullptr);
}

template <class T> void qvRevolvedToolMeshCreator<T>::Visit(const qvRevolvedTool&)
{
    throw misc::qvException(0, "Abstract class passed in ToolMeshCreator", nullptr);
}

#define QV_MESH_PROFILE_VISIT(Tool)                                                                \
    template <class T> void qvRevolvedToolMeshCreator<T>::Visit(const Tool& tool)                  \
    {                                                                                              \
        TakeProfile(tool);                                                                         \
    }

QV_MESH_PROFILE_VISIT(qvGenericRevolvedTool)
QV_MESH_PROFILE_VISIT(qvConvexTipMill)
QV_MESH_PROFILE_VISIT(qvBarrelMill)
QV_MESH_PROFILE_VISIT(qvTapRH)
QV_MESH_PROFILE_VISIT(qvTapLH)
QV_MESH_PROFILE_VISIT(qvTaperMill)
QV_MESH_PROFILE_VISIT(qvSpotDrill)
QV_MESH_PROFILE_VISIT(qvSpherMill)
QV_MESH_PROFILE_VISIT(qvSlotMill)
QV_MESH_PROFILE_VISIT(qvReamer)
QV_MESH_PROFILE_VISIT(qvRadMill)
QV_MESH_PROFILE_VISIT(qvLolMill)
QV_MESH_PROFILE_VISIT(qvFaceMill)
QV_MESH_PROFILE_VISIT(qvEndMill)
QV_MESH_PROFILE_VISIT(qvDrill)
QV_MESH_PROFILE_VISIT(qvDoveMill)
QV_MESH_PROFILE_VISIT(qvCtrDrill)
QV_MESH_PROFILE_VISIT(qvCSink)
QV_MESH_PROFILE_VISIT(qvCntrBore)
QV_MESH_PROFILE_VISIT(qvChamferMill)
QV_MESH_PROFILE_VISIT(qvBullMill)
QV_MESH_PROFILE_VISIT(qvBoreBar)

#undef QV_MESH_PROFILE_VISIT

template <class T>
misc::qvAutoPointer<qvTMesh<T>> qvRevolvedToolMeshCreator<T>::GetMesh(bool flipOrientation)
{
    // Each call starts from no meridians, so that a second call does not
    // stitch the first call's copies again.
    m_profiles.clear();
    if (m_profile->GetPoints().size() < 2)
        return misc::qvAutoPointer<qvTMesh<T>>(new qvTMesh<T>(m_units));
    m_revolveService.Revolve(m_profile, m_profiles, true, 2, true);
    const qv3dPoint<T>& first = *m_profile->GetPoints().front();
    const qv3dPoint<T>& last = *m_profile->GetPoints().back();
    const bool closed =
        first.GetX() == last.GetX() && first.GetY() == last.GetY() && first.GetZ() == last.GetZ();
    const int caps = closed ? 0 : (qvMeshFactory::CAP_START | qvMeshFactory::CAP_END);
    const misc::qvAutoPointer<qvContainerMesh<T>> mesh = qvMeshFactory::CreateMeshFromProfiles(
        m_units, m_profiles, flipOrientation, caps, 2, 0.0f, 0.0f);
    return misc::qvAutoPointer<qvTMesh<T>>(
        new qvTMesh<T>(mesh->GetPointList(), mesh->GetTriangleList(), m_units));
}

template class qvRevolvedToolMeshCreator<float>;

} // namespace cadcam
