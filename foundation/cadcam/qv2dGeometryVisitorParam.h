/*
 * Lets a visitor handle a few kinds of geometry and treat the rest alike: the Visit overloads call
 * one stored callable, and a subclass replaces those it cares about. The callable gets no
 * argument, so it cannot tell which element was visited; it may return quietly or throw.
 */
#pragma once

#include "foundation/geometry/qv2dGeometryVisitor.h"

#include <boost/function.hpp>

namespace cadcam
{

// A visitor whose every visit runs one stored action; subclasses override the
// visits they handle. An empty action throws boost::bad_function_call.
template <class T> class qv2dGeometryVisitorParam : public qv2dGeometryVisitor<T>
{
public:
    explicit qv2dGeometryVisitorParam(boost::function<void()> fallback) : m_fallback(fallback) {}

    // Const and modifiable elements have separate overloads, so overriding one leaves the other on
    // the fallback. An override also hides the inherited overloads of the same name unless the
    // subclass brings them back with a using-declaration.
    void Visit(const qv2dCurve<T>&) override { m_fallback(); }
    void Visit(qv2dCurve<T>&) override { m_fallback(); }
    void Visit(const qv2dPolyLine<T>&) override { m_fallback(); }
    void Visit(qv2dPolyLine<T>&) override { m_fallback(); }
    void Visit(const qv2dClosedContour<T>&) override { m_fallback(); }
    void Visit(qv2dClosedContour<T>&) override { m_fallback(); }
    void Visit(const qv2dContour<T>&) override { m_fallback(); }
    void Visit(qv2dContour<T>&) override { m_fallback(); }
    void Visit(const qv2dSpline<T>&) override { m_fallback(); }
    void Visit(qv2dSpline<T>&) override { m_fallback(); }
    void Visit(const qv2dEllipse<T>&) override { m_fallback(); }
    void Visit(qv2dEllipse<T>&) override { m_fallback(); }
    void Visit(const qv2dParabola<T>&) override { m_fallback(); }
    void Visit(qv2dParabola<T>&) override { m_fallback(); }
    void Visit(const qv2dArc<T>&) override { m_fallback(); }
    void Visit(qv2dArc<T>&) override { m_fallback(); }
    void Visit(const qv2dLine<T>&) override { m_fallback(); }
    void Visit(qv2dLine<T>&) override { m_fallback(); }
    void Visit(const qv2dPoint<T>&) override { m_fallback(); }
    void Visit(qv2dPoint<T>&) override { m_fallback(); }
    void Visit(const qv2dGeometry<T>&) override { m_fallback(); }
    void Visit(qv2dGeometry<T>&) override { m_fallback(); }

protected:
    // Protected, so outside code cannot delete an object through a pointer to this class.
    ~qv2dGeometryVisitorParam() = default;

private:
    boost::function<void()> m_fallback;
};

} // namespace cadcam
