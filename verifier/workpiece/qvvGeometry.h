#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "verifier/workpiece/qvvOffsetMesh.h"

#include <cstdint>
#include <map>
#include <string>

namespace Verifier
{

// The shape of a stock or a target as the engine hands it to the workpiece
// models: a value type whose copies share the mesh and the solid.
class qvvGeometryInterface
{
public:
    enum GeometryKind : int32_t
    {
        GEOMETRY_NONE = 0,
        GEOMETRY_MESH = 2,
        GEOMETRY_BOX = 3,
        GEOMETRY_CYLINDER = 4,
        // A shared solid: the offset mesh of a workpiece.
        GEOMETRY_SOLID = 5
    };

    typedef cadcam::qvTMesh<float> Mesh;
    typedef qvvOffsetMesh Solid;
    typedef cadcam::qv3dBoundingBox<float> Box;
    typedef cadcam::qvTPoint3d<float> Point;

    virtual ~qvvGeometryInterface();

    virtual void SetMesh(const misc::qvAutoPointer<Mesh>& mesh) = 0;
    virtual void SetCylinder(float length, float radius, const Point& centre,
                             const Point& axis) = 0;
    virtual void SetBox(const Point& corner, const Point& otherCorner) = 0;
    virtual void SetSolid(const misc::qvAutoPointer<Solid>& solid) = 0;
    virtual Box GetBoundingBox() const = 0;
    virtual void SetBoundingBox(const Box& box) = 0;
    virtual int32_t GetKind() const = 0;
    virtual void SetProperty(const std::string& key, const std::string& value) = 0;
    virtual std::string GetProperty(const std::string& key) const = 0;

protected:
    // Kind 0, no mesh or solid, the empty box and "measures" = "METRIC".
    qvvGeometryInterface();
    qvvGeometryInterface(const qvvGeometryInterface&) = default;
    qvvGeometryInterface& operator=(const qvvGeometryInterface&) = default;

    int32_t m_kind;
    misc::qvAutoPointer<Mesh> m_mesh;
    float m_length;
    float m_radius;
    // Cylinder base centre; for a solid the minimum of its box.
    Point m_position;
    // Cylinder axis as given, not normalised.
    Point m_axis;
    misc::qvAutoPointer<Solid> m_solid;
    Box m_box;
    std::map<std::string, std::string> m_properties;
};

class qvvGeometry : public qvvGeometryInterface
{
public:
    qvvGeometry() = default;
    qvvGeometry(const qvvGeometry&) = default;
    qvvGeometry& operator=(const qvvGeometry&) = default;
    ~qvvGeometry() override;

    // Kind 2; the box is the box of the mesh's points and "measures" follows
    // the mesh's units. An empty pointer leaves the geometry unchanged.
    void SetMesh(const misc::qvAutoPointer<Mesh>& mesh) override;
    // Kind 4. Only an axis along one coordinate axis is accepted: a component
    // counts by its integer part, and two non-zero parts throw without any
    // change. An axis of no non-zero part gives the point box (0, 0, 0).
    void SetCylinder(float length, float radius, const Point& centre, const Point& axis) override;
    // Kind 3; the corners may come in any order.
    void SetBox(const Point& corner, const Point& otherCorner) override;
    // Kind 5; the box is the solid's and the position its minimum. An empty
    // pointer throws "Accessing QV_NULL pointer" without any change.
    void SetSolid(const misc::qvAutoPointer<Solid>& solid) override;
    Box GetBoundingBox() const override { return m_box; }
    // Replaces the box as given; the kind stays.
    void SetBoundingBox(const Box& box) override { m_box = box; }
    int32_t GetKind() const override { return m_kind; }
    // A key holds one value: a new value replaces the old one.
    void SetProperty(const std::string& key, const std::string& value) override;
    // Empty when the key is absent.
    std::string GetProperty(const std::string& key) const override;

    // Shared copies; empty while never set.
    misc::qvAutoPointer<Mesh> GetMesh() const { return m_mesh; }
    misc::qvAutoPointer<Solid> GetSolid() const { return m_solid; }

    // The cylinder as given to SetCylinder (length is its height).
    float GetLength() const { return m_length; }
    float GetRadius() const { return m_radius; }
    const Point& GetPosition() const { return m_position; }
    const Point& GetAxis() const { return m_axis; }
};

} // namespace Verifier
