#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "foundation/tools/qvTypedRevolvedTool.h"

namespace cadcam
{

// Which parts of a tool a profile is made of, from the tip upwards.
struct qvProfilePartFlags
{
    qvProfilePartFlags() = default;
    qvProfilePartFlags(bool cuttingPart, bool nonCuttingPart, bool arbor, bool holder)
        : withCuttingPart(cuttingPart), withNonCuttingPart(nonCuttingPart), withArbor(arbor),
          withHolder(holder)
    {
    }

    bool withCuttingPart = false;
    bool withNonCuttingPart = false;
    bool withArbor = false;
    bool withHolder = false;
};

// The half profile of a revolved tool, offset inwards by the profile
// tolerance, as one contour per tool part. x is the radius, y the height above
// the tip.
template <class T> class qvRevolvedToolApproximation
{
public:
    typedef misc::qvAutoPointer<qv2dPoint<T>> PointPointer;
    typedef misc::qvAutoPointer<qv2dGeometry<T>> GeometryPointer;

    qvRevolvedToolApproximation(T chordTolerance, T profileTolerance);

    // The selected parts one after the other; no lines are added between them.
    virtual qv2dContour<T> GetProfileContour(const qvProfilePartFlags& parts) const;
    virtual ~qvRevolvedToolApproximation();
    // Appends the side from start up to the flute length; returns its end.
    virtual PointPointer ExtendToFluteLength(qv2dContour<T>& contour, const PointPointer& start,
                                             const qvTypedRevolvedTool& tool) const;
    // The arbor's profile, moved up to the shoulder length.
    virtual qv2dContour<T> GetArborContour() const;
    // The holder's profile, moved up above the arbor.
    virtual qv2dContour<T> GetHolderContour() const;
    virtual qv2dContour<T> GetCuttingPartContour() const = 0;
    virtual qv2dContour<T> GetNonCuttingPartContour() const = 0;
    virtual const qvRevolvedTool& GetTool() const = 0;

    qv2dPolyLine<T> GetPolygonizedProfile(const qvProfilePartFlags& parts,
                                          const T& tolerance) const;
    // A copy of the part's revolved solid; other solid kinds throw.
    qvRevolvedSolidDefinition<T> GetRevolvedSolid(const qvToolPartDefinition<T>& part) const;

    T GetProfileTolerance() const { return m_profileTolerance; }

protected:
    // Empty when a and b coincide within the position tolerance.
    GeometryPointer MakeLine(const PointPointer& a, const PointPointer& b) const;
    void AppendGeometry(qv2dContour<T>& contour, const GeometryPointer& geometry) const;
    // The side from start up to the shoulder length, with the shoulder's own
    // diameter where the tool has one.
    qv2dContour<T> AppendSide(const PointPointer& start, const qvTool& tool) const;
    // Cuts the whole profile into the cutting and the non-cutting part.
    void SplitAtFluteLength(const qv2dContour<T>& profile, T fluteLength,
                            qv2dContour<T>& cuttingPart, qv2dContour<T>& nonCuttingPart) const;

    T m_chordTolerance;
    T m_profileTolerance;
};

extern template class qvRevolvedToolApproximation<double>;

} // namespace cadcam

// Errors of the tool approximation and of the tool meshes built on it.
class qvtoolapproximationException : public misc::qvException
{
public:
    qvtoolapproximationException(int code, const misc::qvException* previous);
    qvtoolapproximationException(const qvtoolapproximationException& other) = default;
    ~qvtoolapproximationException() override = default;
    QV_EXCEPTION_CLONE_DECL(qvtoolapproximationException)
};
