#pragma once

#include "foundation/geometry/qvTPoint2d.h"
#include "foundation/tools/qvSolidDefinition.h"

namespace cadcam
{

template <class T> class qvToolPartDefinitionVisitor;

// One piece of a tool: a solid and, through the derived kind, its role.
template <class T> class qvToolPartDefinition : public measures::qvMeasurable
{
public:
    typedef measures::qvUnitsFactory::Units Units;

    // An empty revolved solid of those units.
    explicit qvToolPartDefinition(Units units);
    // Units of the solid, a deep copy of it.
    explicit qvToolPartDefinition(const qvSolidDefinition<T>& solid);
    qvToolPartDefinition(const qvToolPartDefinition& other);
    qvToolPartDefinition& operator=(const qvToolPartDefinition& other);
    ~qvToolPartDefinition() override;

    virtual void AcceptVisitor(qvToolPartDefinitionVisitor<T>& visitor) const = 0;

    const misc::qvAutoPointer<qvSolidDefinition<T>>& GetSolidDefinition() const;
    // Takes the solid's units, scaling what the part holds, then keeps a deep
    // copy of the solid. On failure the part keeps its units and solid.
    void SetSolid(const qvSolidDefinition<T>& solid);
    T GetHeight() const;
    qv2dBoundingBox<T> GetBoundingRectangle() const;

protected:
    // Hands the units change on so the solid ends in the same units.
    void Scale(Units units, const double& factor) override;

private:
    misc::qvAutoPointer<qvSolidDefinition<T>> m_solid;
};

template <class T> class qvCuttingPartDefinition;
template <class T> class qvNonCuttingPartDefinition;
template <class T> class qvHolderDefinition;
template <class T> class qvArborDefinition;

// Dispatch over the part kinds.
template <class T> class qvToolPartDefinitionVisitor
{
public:
    virtual ~qvToolPartDefinitionVisitor() = default;
    virtual void Visit(const qvHolderDefinition<T>& part) = 0;
    virtual void Visit(const qvArborDefinition<T>& part) = 0;
    virtual void Visit(const qvNonCuttingPartDefinition<T>& part) = 0;
    virtual void Visit(const qvCuttingPartDefinition<T>& part) = 0;
    // No part kind calls this one.
    virtual void Visit(const qvToolPartDefinition<T>& part) = 0;
};

template <class T> class qvCuttingPartDefinition : public qvToolPartDefinition<T>
{
public:
    typedef typename qvToolPartDefinition<T>::Units Units;

    explicit qvCuttingPartDefinition(Units units) : qvToolPartDefinition<T>(units) {}
    explicit qvCuttingPartDefinition(const qvSolidDefinition<T>& solid)
        : qvToolPartDefinition<T>(solid)
    {
    }
    qvCuttingPartDefinition(const qvCuttingPartDefinition& other) = default;
    qvCuttingPartDefinition& operator=(const qvCuttingPartDefinition& other) = default;

    void AcceptVisitor(qvToolPartDefinitionVisitor<T>& visitor) const override
    {
        visitor.Visit(*this);
    }
};

template <class T> class qvNonCuttingPartDefinition : public qvToolPartDefinition<T>
{
public:
    typedef typename qvToolPartDefinition<T>::Units Units;

    explicit qvNonCuttingPartDefinition(Units units) : qvToolPartDefinition<T>(units) {}
    explicit qvNonCuttingPartDefinition(const qvSolidDefinition<T>& solid)
        : qvToolPartDefinition<T>(solid)
    {
    }
    qvNonCuttingPartDefinition(const qvNonCuttingPartDefinition& other) = default;
    qvNonCuttingPartDefinition& operator=(const qvNonCuttingPartDefinition& other) = default;

    void AcceptVisitor(qvToolPartDefinitionVisitor<T>& visitor) const override
    {
        visitor.Visit(*this);
    }
};

template <class T> class qvHolderDefinition : public qvToolPartDefinition<T>
{
public:
    typedef typename qvToolPartDefinition<T>::Units Units;

    explicit qvHolderDefinition(Units units) : qvToolPartDefinition<T>(units) {}
    explicit qvHolderDefinition(const qvSolidDefinition<T>& solid) : qvToolPartDefinition<T>(solid)
    {
    }
    // The profile through the points (x = radius, y = height), in order.
    qvHolderDefinition(const qvTPoint2d<T>* points, int count, Units units);
    // A cylinder side; a height within 1e-6 of zero gives an empty profile.
    qvHolderDefinition(const T& diameter, const T& height, Units units);
    qvHolderDefinition(const qvHolderDefinition& other) = default;
    qvHolderDefinition& operator=(const qvHolderDefinition& other) = default;

    void AcceptVisitor(qvToolPartDefinitionVisitor<T>& visitor) const override
    {
        visitor.Visit(*this);
    }
};

template <class T> class qvArborDefinition : public qvToolPartDefinition<T>
{
public:
    typedef typename qvToolPartDefinition<T>::Units Units;

    explicit qvArborDefinition(Units units) : qvToolPartDefinition<T>(units) {}
    explicit qvArborDefinition(const qvSolidDefinition<T>& solid) : qvToolPartDefinition<T>(solid)
    {
    }
    qvArborDefinition(const qvTPoint2d<T>* points, int count, Units units);
    qvArborDefinition(const T& diameter, const T& height, Units units);
    qvArborDefinition(const qvArborDefinition& other) = default;
    qvArborDefinition& operator=(const qvArborDefinition& other) = default;

    void AcceptVisitor(qvToolPartDefinitionVisitor<T>& visitor) const override
    {
        visitor.Visit(*this);
    }
};

// A cylinder's profile for a revolved solid: its side from (diameter / 2, 0)
// to (diameter / 2, height); no points when |height| is at most 1e-6.
template <class T> qv2dPolyLine<T> MakeCylinderProfile(const T& diameter, const T& height);
qvHolderDefinition<double> MakeCylinderHolder(const double& diameter, const double& height,
                                              measures::qvUnitsFactory::Units units);
qvArborDefinition<double> MakeCylinderArbor(const double& diameter, const double& height,
                                            measures::qvUnitsFactory::Units units);

// The revolved solids behind the holder and arbor builders.
template <class T>
qvRevolvedSolidDefinition<T> CreateProfileSolid(const qvTPoint2d<T>* points, int count,
                                                measures::qvUnitsFactory::Units units);
template <class T>
qvRevolvedSolidDefinition<T> CreateCylinderSolid(const T& diameter, const T& height,
                                                 measures::qvUnitsFactory::Units units);

extern template class qvToolPartDefinition<double>;
extern template class qvHolderDefinition<double>;
extern template class qvArborDefinition<double>;
extern template qvRevolvedSolidDefinition<double>
CreateProfileSolid<double>(const qvTPoint2d<double>*, int, measures::qvUnitsFactory::Units);
extern template qv2dPolyLine<double> MakeCylinderProfile<double>(const double&, const double&);
extern template qvRevolvedSolidDefinition<double>
CreateCylinderSolid<double>(const double&, const double&, measures::qvUnitsFactory::Units);

} // namespace cadcam
