#pragma once

#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv3dPolyLine.h"
#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvRevolveProfileSrv.h"
#include "foundation/tools/qvToolMeshBase.h"
#include "foundation/tools/qvToolVisitor.h"

#include <list>

namespace cadcam
{

class qvRevolvedTool;

// Meshes a revolved tool as the solid of revolution of its profile about Z.
// The profile is taken from the tool's approximation in the constructor.
template <class T> class qvRevolvedToolMeshCreator : public qvToolVisitor, public qvToolMeshBase<T>
{
public:
    typedef misc::qvAutoPointer<qv3dPolyLine<T>> ProfilePtr;

    qvRevolvedToolMeshCreator(const qvTool& tool, const T& chordTolerance,
                              const T& profileTolerance, int partSelection);
    ~qvRevolvedToolMeshCreator() override = default;

    QV_TOOL_VISIT_OVERRIDES

    // Every call revolves the profile afresh.
    misc::qvAutoPointer<qvTMesh<T>> GetMesh(bool flipOrientation) override;

    const ProfilePtr& GetProfile() const { return m_profile; }

private:
    // The polygonized profile of the selected parts from the approximation of
    // the tool's own type.
    void TakeProfile(const qvTool& tool);

    ProfilePtr m_profile;
    T m_profileTolerance;
    T m_chordTolerance;
    qvRevolveProfileSrv<T> m_revolveService;
    std::list<ProfilePtr> m_profiles;
    int m_partSelection;
    bool m_withCuttingPart;
    bool m_withNonCuttingPart;
    bool m_withArbor;
    bool m_withHolder;
    measures::qvUnitsFactory::Units m_units;
};

// The 2d half profile (x radius, y height) laid into the XZ plane; an open
// profile gets points on the axis at its ends unless it ends there.
misc::qvAutoPointer<qv3dPolyLine<float>> ConvertProfileTo3d(const qv2dPolyLine<double>& profile);

// The outline that ConvertProfileTo3d closes along the axis must enclose
// every place once or not at all, always on the same side: a point left of
// the axis or a crossing would revolve into a mesh that is inside out in
// places. Folds out and back along one line enclose nothing and pass.
// Throws qvcadcamException 2243.
void CheckRevolvableProfile(const qv2dPolyLine<double>& profile);

extern template class qvRevolvedToolMeshCreator<float>;

} // namespace cadcam
