#pragma once

#include "foundation/geometry/qv3dPolyLine.h"
#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"

#include <list>

namespace cadcam
{

// Stitches a closed fan of meridians (copies of one profile rotated about an
// axis) into a triangle mesh.
namespace qvMeshFactory
{

typedef std::list<misc::qvAutoPointer<qv3dPolyLine<float>>> ProfileList;

enum CapFlags : int
{
    CAP_START = 1,
    CAP_END = 2,
};

// At least two profiles, all with the first profile's point count.
void ValidateProfiles(const ProfileList& profiles);

// Bands between neighbouring profiles (the last one joins the first) and fans
// around the axis at the start and the end of the profiles when the cap flags
// ask for them. axisA and axisB are the other two coordinates of the axis
// line in ascending axis order. Normals point out of the solid unless flipped.
misc::qvAutoPointer<qvContainerMesh<float>>
CreateMeshFromProfiles(measures::qvUnitsFactory::Units units, const ProfileList& profiles,
                       bool flipOrientation, int capFlags, int axis, float axisA, float axisB);

} // namespace qvMeshFactory

} // namespace cadcam
