#pragma once

#include "foundation/geometry/qvTCSGetter3dIntf.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/tools/qvTPSection.h"
#include "foundation/tools/qvTPSectionFit.h"

#include <cstdint>

// Whether a section is a link, and its link type; contours and other
// sections clear the flag.
class qvTPSLinkVisitor : public cadcam::qvTPSVisitor
{
public:
    qvTPSLinkVisitor() : m_isLink(false), m_linkType(0) {}
    void Visit(const cadcam::qvTPLink& section) override;
    void Visit(const cadcam::qvTPContour& section) override;
    void Visit(const cadcam::qvTPSection& section) override;
    bool IsLink() const { return m_isLink; }
    int32_t GetLinkType() const { return m_linkType; }

private:
    bool m_isLink;
    int32_t m_linkType;
};

// The origin and the third axis of a helix's coordinate system, with the
// post errors of the kinds that cannot give one (5094, 5095, 5096).
template <class T> class qvTCSGetter3dIntfGetter : public geoDef::qvTCSGetter3dIntf<T>
{
public:
    void Visit(const geoDef::qvTijkCoordSystem3d<T>& system) override;
    // k = i x j.
    void Visit(const geoDef::qvTijCoordSystem3d<T>& system) override;
    void Visit(const geoDef::qvTiCoordSystem3d<T>& system) override;
    void Visit(const geoDef::qvTCoordSystem3d<T>& system) override;
    void Visit(const geoDef::qvTAbstractCoordSystem3d<T>& system) override;

    const cadcam::qvTPoint3d<T>& GetOrigin() const { return m_origin; }
    const cadcam::qvTPoint3d<T>& GetK() const { return m_k; }

private:
    cadcam::qvTPoint3d<T> m_origin;
    cadcam::qvTPoint3d<T> m_k;
};

extern template class qvTCSGetter3dIntfGetter<double>;

// Radius, planarity, centre and axis of a helix fit. A poly-line fit throws
// post error 5043, any other fit kind 5093.
class qvHelixFitInfoGetter : public cadcam::qvTPSFitVisitor
{
public:
    // A pitch this small makes the helix a planar arc.
    static constexpr double kPlanarPitch = 1e-12;

    void Visit(const cadcam::qvTPHelixFit& fit) override;
    void Visit(const cadcam::qvTPPolyLineFit& fit) override;
    void Visit(const cadcam::qvTPSectionFit& fit) override;

    double GetRadius() const { return m_radius; }
    bool IsPlanar() const { return m_planar; }
    const cadcam::qvTPoint3d<double>& GetCentre() const { return m_centre; }
    const cadcam::qvTPoint3d<double>& GetAxis() const { return m_axis; }

private:
    double m_radius = 0.0;
    bool m_planar = true;
    cadcam::qvTPoint3d<double> m_centre;
    cadcam::qvTPoint3d<double> m_axis;
};
