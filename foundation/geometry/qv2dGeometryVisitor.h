#pragma once

namespace cadcam
{

// The 2d element kinds, in one list that each visitor expands: X(kind) once
// per class template, the generic qv2dGeometry last.
#define QV_2D_GEOMETRY_TYPES(X)                                                                    \
    X(qv2dCurve)                                                                                   \
    X(qv2dPolyLine)                                                                                \
    X(qv2dClosedContour)                                                                           \
    X(qv2dContour)                                                                                 \
    X(qv2dSpline)                                                                                  \
    X(qv2dEllipse)                                                                                 \
    X(qv2dParabola)                                                                                \
    X(qv2dArc)                                                                                     \
    X(qv2dLine)                                                                                    \
    X(qv2dPoint)                                                                                   \
    X(qv2dGeometry)

// A visitor template's declaration of every case, const and not, for a
// visitor whose coordinate type is named T.
#define QV_2D_GEOMETRY_VISIT_OVERRIDE(Kind)                                                        \
    void Visit(const ::cadcam::Kind<T>& element) override;                                         \
    void Visit(::cadcam::Kind<T>& element) override;
#define QV_2D_GEOMETRY_VISIT_OVERRIDES QV_2D_GEOMETRY_TYPES(QV_2D_GEOMETRY_VISIT_OVERRIDE)

#define QV_2D_GEOMETRY_DECLARE_KIND(Kind) template <class T> class Kind;
QV_2D_GEOMETRY_TYPES(QV_2D_GEOMETRY_DECLARE_KIND)
#undef QV_2D_GEOMETRY_DECLARE_KIND

// Dispatch over the 2d element kinds. In each pair the const overload is what
// the const AcceptVisitor calls, the other what the non-const one calls.
template <class T> class qv2dGeometryVisitor
{
public:
#define QV_2D_GEOMETRY_PURE_VISIT(Kind)                                                            \
    virtual void Visit(const Kind<T>& element) = 0;                                                \
    virtual void Visit(Kind<T>& element) = 0;
    QV_2D_GEOMETRY_TYPES(QV_2D_GEOMETRY_PURE_VISIT)
#undef QV_2D_GEOMETRY_PURE_VISIT

protected:
    // Visitors live on their users' stacks and are never deleted through this.
    ~qv2dGeometryVisitor() = default;
};

} // namespace cadcam
