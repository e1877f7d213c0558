/*
 * Gives each tool part its own copy of a solid and keeps part and solid in the same units.
 * Construction from a solid, copying, assignment and SetSolid clone the solid they are given, and
 * a change of the part's units travels through Scale to the solid. Holders and arbors add
 * constructors that build a revolved solid from a point profile or a cylinder and hand it to the
 * base class.
 */
#include "foundation/tools/qvToolPartDefinition.h"

#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qvPolygonTolerances.h"

#include <cmath>

namespace cadcam
{

template <class T>
qvToolPartDefinition<T>::qvToolPartDefinition(Units units)
    : measures::qvMeasurable(units), m_solid(new qvRevolvedSolidDefinition<T>(units))
{
}

template <class T>
qvToolPartDefinition<T>::qvToolPartDefinition(const qvSolidDefinition<T>& solid)
    : measures::qvMeasurable(solid.GetUnits()), m_solid(CloneSolidDefinition(solid))
{
}

// Scale alters the held solid in place, so a shared solid would let a units change in one part
// reach the other. Cloning prevents that.
template <class T>
qvToolPartDefinition<T>::qvToolPartDefinition(const qvToolPartDefinition& other)
    : measures::qvMeasurable(other), m_solid(CloneSolidDefinition(*other.m_solid))
{
}

template <class T>
qvToolPartDefinition<T>& qvToolPartDefinition<T>::operator=(const qvToolPartDefinition& other)
{
    if (this != &other)
    {
        // Clone first so a failure leaves this part as it was.
        misc::qvAutoPointer<qvSolidDefinition<T>> copy = CloneSolidDefinition(*other.m_solid);
        measures::qvMeasurable::operator=(other);
        // The clone already has the other part's units, so it needs no conversion once those units
        // are taken over.
        m_solid = copy;
    }
    return *this;
}

template <class T> qvToolPartDefinition<T>::~qvToolPartDefinition() = default;

template <class T>
const misc::qvAutoPointer<qvSolidDefinition<T>>& qvToolPartDefinition<T>::GetSolidDefinition() const
{
    // Dereferencing makes an empty pointer throw here, before the caller receives it.
    static_cast<void>(*m_solid);
    return m_solid;
}

template <class T> void qvToolPartDefinition<T>::SetSolid(const qvSolidDefinition<T>& solid)
{
    // Copy before scaling: the solid may be this part's own.
    misc::qvAutoPointer<qvSolidDefinition<T>> copy = CloneSolidDefinition(solid);
    // This converts the solid still held. The copy is already in these units and replaces the old
    // solid afterwards.
    SetUnits(solid.GetUnits());
    m_solid = copy;
}

template <class T> T qvToolPartDefinition<T>::GetHeight() const
{
    return m_solid->GetHeight();
}

template <class T> qv2dBoundingBox<T> qvToolPartDefinition<T>::GetBoundingRectangle() const
{
    return m_solid->GetBoundingRectangle();
}

template <class T> void qvToolPartDefinition<T>::Scale(Units units, const double&)
{
    // The factor goes unused because the solid is told its target units and does its own
    // conversion.
    m_solid->SetUnits(units);
}

template <class T>
qvRevolvedSolidDefinition<T> CreateProfileSolid(const qvTPoint2d<T>* points, int count,
                                                measures::qvUnitsFactory::Units units)
{
    // Points are copied in the order given, so the array stays with the caller. A count of zero or
    // less reads nothing and leaves the profile empty.
    qv2dPolyLine<T> profile;
    for (int i = 0; i < count; ++i)
        profile.AppendPoint(misc::qvAutoPointer<qv2dPoint<T>>(new qv2dPoint<T>(points[i])));
    return qvRevolvedSolidDefinition<T>(profile, units);
}

template <class T> qv2dPolyLine<T> MakeCylinderProfile(const T& diameter, const T& height)
{
    qv2dPolyLine<T> profile;
    // The size of the height counts, not its sign: diameter 10 with height -25 gives (5, 0) and
    // (5, -25), while height 0 gives no points.
    if (std::fabs(height) > static_cast<T>(kToolPartMinHeight))
    {
        profile.AddPoint(qv2dPoint<T>(qvTPoint2d<T>(diameter / 2, 0)));
        profile.AddPoint(qv2dPoint<T>(qvTPoint2d<T>(diameter / 2, height)));
    }
    return profile;
}

template <class T>
qvRevolvedSolidDefinition<T> CreateCylinderSolid(const T& diameter, const T& height,
                                                 measures::qvUnitsFactory::Units units)
{
    // A height too small for a profile is no error here; the result is a solid with an empty
    // profile in the given units.
    return qvRevolvedSolidDefinition<T>(MakeCylinderProfile(diameter, height), units);
}

qvHolderDefinition<double> MakeCylinderHolder(const double& diameter, const double& height,
                                              measures::qvUnitsFactory::Units units)
{
    return qvHolderDefinition<double>(diameter, height, units);
}

qvArborDefinition<double> MakeCylinderArbor(const double& diameter, const double& height,
                                            measures::qvUnitsFactory::Units units)
{
    return qvArborDefinition<double>(diameter, height, units);
}

// The temporary solid lives until the base constructor has cloned it, and it also supplies the
// part's units.
template <class T>
qvHolderDefinition<T>::qvHolderDefinition(const qvTPoint2d<T>* points, int count, Units units)
    : qvToolPartDefinition<T>(CreateProfileSolid(points, count, units))
{
}

template <class T>
qvHolderDefinition<T>::qvHolderDefinition(const T& diameter, const T& height, Units units)
    : qvToolPartDefinition<T>(CreateCylinderSolid(diameter, height, units))
{
}

template <class T>
qvArborDefinition<T>::qvArborDefinition(const qvTPoint2d<T>* points, int count, Units units)
    : qvToolPartDefinition<T>(CreateProfileSolid(points, count, units))
{
}

template <class T>
qvArborDefinition<T>::qvArborDefinition(const T& diameter, const T& height, Units units)
    : qvToolPartDefinition<T>(CreateCylinderSolid(diameter, height, units))
{
}

// The members defined in this source file are compiled for double only, matching the extern
// declarations in the header. Another element type would need its own instantiations here.
template class qvToolPartDefinition<double>;
template class qvHolderDefinition<double>;
template class qvArborDefinition<double>;
template qvRevolvedSolidDefinition<double>
CreateProfileSolid<double>(const qvTPoint2d<double>*, int, measures::qvUnitsFactory::Units);
template qv2dPolyLine<double> MakeCylinderProfile<double>(const double&, const double&);
template qvRevolvedSolidDefinition<double>
CreateCylinderSolid<double>(const double&, const double&, measures::qvUnitsFactory::Units);

} // namespace cadcam
