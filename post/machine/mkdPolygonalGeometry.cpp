/*
 * Implements the mesh-based geometries: scaling of the shared mesh and the hand-over to visitors.
 * Scale checks its input in a fixed order before it touches the mesh. The derived kinds add no
 * scaling of their own; they repeat both Accept methods so that a visitor receives them under
 * their own type.
 */
#include "post/machine/mkdPolygonalGeometry.h"

#include "foundation/misc/qvException.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/qvMachineConstants.h"

#include <cmath>

namespace veskan
{

mkdPolygonalGeometry::mkdPolygonalGeometry(const std::string& name, const mkdMeshPointer& mesh,
                                           const std::string& fileName,
                                           measures::qvUnitsFactory::Units units)
    : mkdGeometry(name, units), m_mesh(mesh), m_fileName(fileName)
{
}

// The copy holds the same mesh, so scaling through either object shows in both.
mkdPolygonalGeometry::mkdPolygonalGeometry(const mkdPolygonalGeometry& other) = default;

mkdPolygonalGeometry::~mkdPolygonalGeometry() = default;

void mkdPolygonalGeometry::Scale(measures::qvUnitsFactory::Units units, const double& factor)
{
    if (m_mesh.IsNull())
        misc::ThrowNullPointerAccess();
    // The checks work on the float value: a factor such as 1e-50 rounds to 0 and is refused like
    // zero itself.
    const float rounded = static_cast<float>(factor);
    // The negated comparison also refuses NaN, for which every ordered comparison is false.
    if (!(rounded > kMeshScaleFactorZero))
        throw misc::qvException(0, "Scale factor should be strictly greater than zero", nullptr);
    // A factor of 1.0000001 ends here. This comes before the point list is examined, so a mesh
    // without points is accepted when there is nothing to scale.
    if (std::fabs(rounded - 1.0f) <= kMeshScaleUnitTolerance)
        return;
    if (m_mesh->GetPointList().IsNull())
        misc::ThrowNullPointerAccess();
    // The mesh gets the unrounded double; the float served only for the checks.
    m_mesh->Scale(units, factor);
}

void mkdPolygonalGeometry::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdPolygonalGeometry::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

mkdInitialStock::mkdInitialStock(const std::string& name, const mkdMeshPointer& mesh,
                                 const std::string& fileName, measures::qvUnitsFactory::Units units)
    : mkdPolygonalGeometry(name, mesh, fileName, units)
{
}

// Without this override the inherited Accept would run, where the object has the static type
// mkdPolygonalGeometry.
void mkdInitialStock::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdInitialStock::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

mkdWorkPiece::mkdWorkPiece(const std::string& name, const mkdMeshPointer& mesh,
                           const std::string& fileName, measures::qvUnitsFactory::Units units)
    : mkdPolygonalGeometry(name, mesh, fileName, units)
{
}

void mkdWorkPiece::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdWorkPiece::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

mkdFixture::mkdFixture(const std::string& name, const mkdMeshPointer& mesh,
                       const std::string& fileName, measures::qvUnitsFactory::Units units)
    : mkdPolygonalGeometry(name, mesh, fileName, units)
{
}

void mkdFixture::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdFixture::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

// The associated head is kept by name only; nothing is looked up here.
mkdWireEDMHead::mkdWireEDMHead(const std::string& name, const mkdMeshPointer& mesh,
                               const std::string& fileName, const std::string& associatedHeadName,
                               measures::qvUnitsFactory::Units units)
    : mkdPolygonalGeometry(name, mesh, fileName, units), m_associatedHeadName(associatedHeadName)
{
}

void mkdWireEDMHead::Accept(mkdKOConstVisitor& visitor) const
{
    visitor.Visit(*this);
}

void mkdWireEDMHead::Accept(mkdKOVisitor& visitor)
{
    visitor.Visit(*this);
}

} // namespace veskan
