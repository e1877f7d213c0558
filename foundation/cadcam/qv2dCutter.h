#pragma once

#include "foundation/cadcam/qv2dGeometryVisitorParam.h"
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dBoundingBox.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPoint.h"
#include "foundation/geometry/qvIntervalVector.h"
#include "foundation/misc/qvAutoPointer.h"

#include <vector>

namespace intersect
{

// A region of the plane that classifies the parameter range of visited lines
// and arcs: after a visit it holds the surviving intervals and a state
// (0 kept whole, 1 split, 2 removed, 3 part of the cutter's own boundary).
template <class T> class qv2dCutter : public cadcam::qv2dGeometryVisitorParam<T>
{
public:
    qv2dCutter();
    virtual ~qv2dCutter();

    using cadcam::qv2dGeometryVisitorParam<T>::Visit;
    void Visit(const cadcam::qv2dArc<T>& arc) override;
    void Visit(const cadcam::qv2dLine<T>& line) override;

    virtual bool IsOnBoundary(const cadcam::qv2dArc<T>& arc) const = 0;
    virtual bool IsOnBoundary(const cadcam::qv2dLine<T>& line) const = 0;
    virtual std::vector<T> GetIntersectionParameters(const cadcam::qv2dArc<T>& arc) const = 0;
    virtual std::vector<T> GetIntersectionParameters(const cadcam::qv2dLine<T>& line) const = 0;
    virtual bool IsInside(const cadcam::qv2dPoint<T>& point) const = 0;
    virtual void BuildContour() = 0;
    virtual void CalculateBoundingBox() = 0;

    const qvIntervalVector& GetKeptIntervals() const { return m_keptIntervals; }
    int GetState() const { return m_state; }
    const misc::qvAutoPointer<cadcam::qv2dContour<T>>& GetContour() const { return m_contour; }
    const cadcam::qv2dBoundingBox<T>& GetBox() const { return m_box; }
    bool IsBoxValid() const { return m_boxValid; }

protected:
    misc::qvAutoPointer<cadcam::qv2dContour<T>> m_contour;
    bool m_boxValid;
    cadcam::qv2dBoundingBox<T> m_box;
    qvIntervalVector m_keptIntervals;
    int m_state;

private:
    template <class Element> void Classify(const Element& element);
};

// Point at parameter t: s + t (e - s) on a line, the start point turned by
// sweep * t degrees about the centre on an arc.
cadcam::qv2dPoint<double> GetPointAtParameter(const cadcam::qv2dLine<double>& line, double t);
cadcam::qv2dPoint<double> GetPointAtParameter(const cadcam::qv2dArc<double>& arc, double t);
// The parameter of the point's angle on the arc, in [0, 360 / |sweep|).
double GetArcParameter(const cadcam::qv2dArc<double>& arc, const cadcam::qv2dPoint<double>& point);

// t values lie on the first element, u values on the second.
bool IntersectLineArc(const cadcam::qv2dLine<double>& line, const cadcam::qv2dArc<double>& arc,
                      double& t1, double& t2, double& u1, double& u2);
bool IntersectArcs(const cadcam::qv2dArc<double>& a, const cadcam::qv2dArc<double>& b, double& t1,
                   double& t2, double& u1, double& u2);
// Common points of the two full circles.
bool IntersectCircles(const cadcam::qv2dArc<double>& a, const cadcam::qv2dArc<double>& b,
                      cadcam::qv2dPoint<double>& p1, cadcam::qv2dPoint<double>& p2);

void AddParameterIfInRange(std::vector<double>& parameters, double t, double u);
void AddLineLineParameters(std::vector<double>& parameters, const cadcam::qv2dLine<double>& g,
                           const cadcam::qv2dLine<double>& b);
void AddLineArcParameters(std::vector<double>& parameters, const cadcam::qv2dLine<double>& g,
                          const cadcam::qv2dArc<double>& b);
void AddArcLineParameters(std::vector<double>& parameters, const cadcam::qv2dArc<double>& g,
                          const cadcam::qv2dLine<double>& b);
void AddArcArcParameters(std::vector<double>& parameters, const cadcam::qv2dArc<double>& g,
                         const cadcam::qv2dArc<double>& b);
// Adds 0 and 1, sorts and drops exact duplicates.
void FinishIntersectionParameters(std::vector<double>& parameters);

// [a, b], or empty when b < a.
qvIntervalVector MakeDoubleInterval(double a, double b);

extern template class qv2dCutter<double>;

} // namespace intersect
