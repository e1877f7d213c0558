#pragma once

#include "foundation/cadcam/qv2dCutter.h"

namespace intersect
{

// The part of the annulus between the radii max(R - r, 0) and R + r that lies
// within an arc's angular range, with straight radial ends: pieces whose
// midpoints lie strictly inside are cut away.
template <class T> class qv2dArcStripCutter : public qv2dCutter<T>
{
public:
    // An arc out of range throws the arc's range exception.
    qv2dArcStripCutter(const cadcam::qv2dArc<T>& arc, T halfWidth);
    ~qv2dArcStripCutter() override;

    T GetHalfWidth() const { return m_halfWidth; }
    const cadcam::qv2dArc<T>& GetInnerArc() const { return m_innerArc; }
    const cadcam::qv2dArc<T>& GetOuterArc() const { return m_outerArc; }

    bool IsOnBoundary(const cadcam::qv2dArc<T>& arc) const override;
    bool IsOnBoundary(const cadcam::qv2dLine<T>& line) const override;
    std::vector<T> GetIntersectionParameters(const cadcam::qv2dArc<T>& arc) const override;
    std::vector<T> GetIntersectionParameters(const cadcam::qv2dLine<T>& line) const override;
    bool IsInside(const cadcam::qv2dPoint<T>& point) const override;
    void BuildContour() override;
    void CalculateBoundingBox() override;

private:
    template <class Element> bool MatchesContourElement(const Element& element) const;
    // From the inner arc's start (or end) point to the outer arc's.
    cadcam::qv2dLine<T> StartLine() const;
    cadcam::qv2dLine<T> EndLine() const;

    T m_halfWidth;
    cadcam::qv2dArc<T> m_centreArc;
    cadcam::qv2dArc<T> m_innerArc;
    cadcam::qv2dArc<T> m_outerArc;
};

extern template class qv2dArcStripCutter<double>;

} // namespace intersect
