#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/mkdGeometry.h"

namespace veskan
{

typedef misc::qvAutoPointer<cadcam::qvTMesh<float>> mkdMeshPointer;

// A geometry drawn from a triangle mesh. The mesh is shared: every holder
// sees a scaling of it.
class mkdPolygonalGeometry : public mkdGeometry
{
public:
    mkdPolygonalGeometry(const std::string& name, const mkdMeshPointer& mesh,
                         const std::string& fileName, measures::qvUnitsFactory::Units units);
    mkdPolygonalGeometry(const mkdPolygonalGeometry& other);
    ~mkdPolygonalGeometry() override;

    // Scales the mesh's vertices in place. An empty mesh throws "Accessing
    // QV_NULL pointer", a factor not above zero "Scale factor should be
    // strictly greater than zero"; a factor within 1e-6 of 1 changes nothing.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;
    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;

    const mkdMeshPointer& GetMesh() const { return m_mesh; }
    void SetMesh(const mkdMeshPointer& mesh) { m_mesh = mesh; }
    // The geometry file the mesh came from.
    const std::string& GetFileName() const { return m_fileName; }

private:
    mkdMeshPointer m_mesh;
    std::string m_fileName;
};

class mkdInitialStock : public mkdPolygonalGeometry
{
public:
    mkdInitialStock(const std::string& name, const mkdMeshPointer& mesh,
                    const std::string& fileName, measures::qvUnitsFactory::Units units);

    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;
};

class mkdWorkPiece : public mkdPolygonalGeometry
{
public:
    mkdWorkPiece(const std::string& name, const mkdMeshPointer& mesh, const std::string& fileName,
                 measures::qvUnitsFactory::Units units);

    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;
};

class mkdFixture : public mkdPolygonalGeometry
{
public:
    mkdFixture(const std::string& name, const mkdMeshPointer& mesh, const std::string& fileName,
               measures::qvUnitsFactory::Units units);

    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;
};

// The head of a wire EDM machine, tied to the head of the given name.
class mkdWireEDMHead : public mkdPolygonalGeometry
{
public:
    mkdWireEDMHead(const std::string& name, const mkdMeshPointer& mesh, const std::string& fileName,
                   const std::string& associatedHeadName, measures::qvUnitsFactory::Units units);

    void Accept(mkdKOConstVisitor& visitor) const override;
    void Accept(mkdKOVisitor& visitor) override;

    const std::string& GetAssociatedHeadName() const { return m_associatedHeadName; }

private:
    std::string m_associatedHeadName;
};

} // namespace veskan
