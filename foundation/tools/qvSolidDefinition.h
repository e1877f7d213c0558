#pragma once

#include "foundation/geometry/qv2dBoundingBox.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv3dPoint.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"

#include <vector>

namespace cadcam
{

template <class T> class qvSolidDefinitionVisitorGetter;
template <class T> class qvRevolvedSolidDefinition;

// The shape of one physical piece of a tool, in its own units.
template <class T> class qvSolidDefinition : public measures::qvMeasurable
{
public:
    typedef measures::qvUnitsFactory::Units Units;

    explicit qvSolidDefinition(Units units) : measures::qvMeasurable(units) {}
    qvSolidDefinition(const qvSolidDefinition& other) = default;
    qvSolidDefinition& operator=(const qvSolidDefinition& other) = default;
    ~qvSolidDefinition() override = default;

    virtual T GetHeight() const = 0;
    virtual qv2dBoundingBox<T> GetBoundingRectangle() const = 0;
    virtual misc::qvAutoPointer<qv2dGeometry<T>> GetProfileGeometry() const = 0;
    virtual void AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) const = 0;
    virtual void AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) = 0;
};

// A profile in the (x = radius, y = height) half plane revolved about y.
template <class T> class qvRevolvedSolidDefinition : public qvSolidDefinition<T>
{
public:
    typedef typename qvSolidDefinition<T>::Units Units;

    explicit qvRevolvedSolidDefinition(Units units);
    qvRevolvedSolidDefinition(const qv2dPolyLine<T>& profile, Units units);
    // Keeps the profile's arcs; every element is copied, none is shared.
    qvRevolvedSolidDefinition(const qv2dContour<T>& profile, Units units);
    qvRevolvedSolidDefinition(const qvRevolvedSolidDefinition& other);
    qvRevolvedSolidDefinition& operator=(const qvRevolvedSolidDefinition& other);
    ~qvRevolvedSolidDefinition() override;

    T GetHeight() const override;
    // x spans the height and y the diameter, as the tool code expects.
    qv2dBoundingBox<T> GetBoundingRectangle() const override;
    misc::qvAutoPointer<qv2dGeometry<T>> GetProfileGeometry() const override;
    void AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) const override;
    void AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) override;

    // The profile becomes one new line per segment of the polyline.
    virtual void SetProfile(const qv2dPolyLine<T>& profile);
    virtual qv2dPolyLine<T> GetPolyLine() const;
    // Keeps arcs as arcs; the contour is copied deeply.
    virtual void SetContour(const qv2dContour<T>& contour);
    virtual const qv2dContour<T>& GetContour() const;
    virtual T GetMaxRadius() const;

protected:
    void Scale(Units units, const double& factor) override;

private:
    misc::qvAutoPointer<qv2dContour<T>> m_contour;
};

// Closed polylines of an extruded solid and the level of its bottom face.
template <class T> struct qvExtrudedContourSet
{
    std::vector<qv2dPolyLine<T>> m_contours;
    T m_baseLevel = 0;
};

// Contours moved along a vector: the top face is the bottom face plus it.
template <class T> class qvExtrudedSolidDefinition : public qvSolidDefinition<T>
{
public:
    typedef typename qvSolidDefinition<T>::Units Units;

    explicit qvExtrudedSolidDefinition(Units units);
    // Copies of the contours (deep) and of the extrusion vector.
    qvExtrudedSolidDefinition(const qvExtrudedContourSet<T>& contourSet,
                              const qv3dPoint<T>& extrusion, Units units);
    qvExtrudedSolidDefinition(const qvExtrudedSolidDefinition& other);
    qvExtrudedSolidDefinition& operator=(const qvExtrudedSolidDefinition& other);
    ~qvExtrudedSolidDefinition() override;

    T GetHeight() const override;
    qv2dBoundingBox<T> GetBoundingRectangle() const override;
    misc::qvAutoPointer<qv2dGeometry<T>> GetProfileGeometry() const override;
    void AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) const override;
    void AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) override;

    const qvExtrudedContourSet<T>& GetContourSet() const { return m_contourSet; }
    void SetContourSet(const qvExtrudedContourSet<T>& contourSet);
    const qv3dPoint<T>& GetExtrusionVector() const { return m_extrusion; }
    void SetExtrusionVector(const qv3dPoint<T>& extrusion) { m_extrusion = extrusion; }

protected:
    void Scale(Units units, const double& factor) override;

private:
    qvExtrudedContourSet<T> m_contourSet;
    qv3dPoint<T> m_extrusion;
};

// A triangle mesh, optionally with the profile it was made from.
template <class T> class qvMeshSolidDefinition : public qvSolidDefinition<T>
{
public:
    typedef typename qvSolidDefinition<T>::Units Units;

    explicit qvMeshSolidDefinition(Units units);
    // The mesh's units and a copy of it; no profile.
    explicit qvMeshSolidDefinition(const qvTMesh<T>& mesh);
    // The mesh is copied; the profile geometry is shared.
    qvMeshSolidDefinition(const qvMeshSolidDefinition& other);
    qvMeshSolidDefinition& operator=(const qvMeshSolidDefinition& other);
    ~qvMeshSolidDefinition() override;

    T GetHeight() const override;
    qv2dBoundingBox<T> GetBoundingRectangle() const override;
    misc::qvAutoPointer<qv2dGeometry<T>> GetProfileGeometry() const override;
    void AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) const override;
    void AcceptVisitor(qvSolidDefinitionVisitorGetter<T>& visitor) override;

    const qvTMesh<T>& GetMesh() const { return m_mesh; }
    void SetMesh(const qvTMesh<T>& mesh) { m_mesh = mesh; }

protected:
    void Scale(Units units, const double& factor) override;

private:
    qvTMesh<T> m_mesh;
    misc::qvAutoPointer<qv2dGeometry<T>> m_profile;
};

// Dispatch over the solid kinds. Both accept forms hand out a const object;
// a caller that needs to change the solid casts with CastToRevolvedSolid.
template <class T> class qvSolidDefinitionVisitorGetter
{
public:
    virtual ~qvSolidDefinitionVisitorGetter() = default;
    virtual void Visit(const qvMeshSolidDefinition<T>& solid) = 0;
    virtual void Visit(const qvExtrudedSolidDefinition<T>& solid) = 0;
    virtual void Visit(const qvRevolvedSolidDefinition<T>& solid) = 0;
    virtual void Visit(const qvSolidDefinition<T>& solid) = 0;
};

// Takes a copy of a revolved solid and refuses every other kind.
template <class T> class qvRevolvedSolidExtractor : public qvSolidDefinitionVisitorGetter<T>
{
public:
    qvRevolvedSolidExtractor();

    void Visit(const qvMeshSolidDefinition<T>& solid) override;
    void Visit(const qvExtrudedSolidDefinition<T>& solid) override;
    void Visit(const qvRevolvedSolidDefinition<T>& solid) override;
    void Visit(const qvSolidDefinition<T>& solid) override;

    const qvRevolvedSolidDefinition<T>& GetRevolvedSolid() const { return m_solid; }

private:
    qvRevolvedSolidDefinition<T> m_solid;
};

// Stores a new copy of the visited solid, of the same kind, in the target.
template <class T> class qvSolidDefinitionCloner : public qvSolidDefinitionVisitorGetter<T>
{
public:
    // The target is not owned and must outlive the cloner.
    explicit qvSolidDefinitionCloner(misc::qvAutoPointer<qvSolidDefinition<T>>& target)
        : m_target(&target)
    {
    }

    void Visit(const qvMeshSolidDefinition<T>& solid) override;
    void Visit(const qvExtrudedSolidDefinition<T>& solid) override;
    void Visit(const qvRevolvedSolidDefinition<T>& solid) override;
    void Visit(const qvSolidDefinition<T>& solid) override;

private:
    misc::qvAutoPointer<qvSolidDefinition<T>>* m_target;
};

// Passes revolved solids and throws for every other kind.
template <class T> class qvCasting2SolidDefinitionChecker : public qvSolidDefinitionVisitorGetter<T>
{
public:
    void Visit(const qvMeshSolidDefinition<T>& solid) override;
    void Visit(const qvExtrudedSolidDefinition<T>& solid) override;
    void Visit(const qvRevolvedSolidDefinition<T>& solid) override;
    void Visit(const qvSolidDefinition<T>& solid) override;
};

// A new solid of the same kind and contents.
template <class T>
misc::qvAutoPointer<qvSolidDefinition<T>> CloneSolidDefinition(const qvSolidDefinition<T>& solid);

// The same object as a revolved solid; other kinds throw.
template <class T> qvRevolvedSolidDefinition<T>& CastToRevolvedSolid(qvSolidDefinition<T>& solid);
template <class T>
const qvRevolvedSolidDefinition<T>& CastToRevolvedSolid(const qvSolidDefinition<T>& solid);

extern template class qvSolidDefinition<double>;
extern template class qvRevolvedSolidDefinition<double>;
extern template class qvExtrudedSolidDefinition<double>;
extern template class qvMeshSolidDefinition<double>;
extern template class qvRevolvedSolidExtractor<double>;
extern template class qvSolidDefinitionCloner<double>;
extern template class qvCasting2SolidDefinitionChecker<double>;
extern template misc::qvAutoPointer<qvSolidDefinition<double>>
CloneSolidDefinition<double>(const qvSolidDefinition<double>&);
extern template qvRevolvedSolidDefinition<double>&
CastToRevolvedSolid<double>(qvSolidDefinition<double>&);
extern template const qvRevolvedSolidDefinition<double>&
CastToRevolvedSolid<double>(const qvSolidDefinition<double>&);

} // namespace cadcam
