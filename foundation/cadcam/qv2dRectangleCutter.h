#pragma once

#include "foundation/cadcam/qv2dPolygonBasedCutter.h"

namespace intersect
{

// The open rectangle that a half width sweeps sideways from a segment, without
// end caps: pieces whose midpoints lie strictly inside are cut away. A negative
// half width describes the same rectangle as its absolute value.
template <class T> class qv2dRectangleCutter : public qv2dPolygonBasedCutter<T>
{
public:
    qv2dRectangleCutter(const cadcam::qv2dLine<T>& line, T halfWidth);
    ~qv2dRectangleCutter() override;

    // The centre line moved sideways by the half width, built on first use.
    const cadcam::qv2dLine<T>& GetLeftSide() const;
    const cadcam::qv2dLine<T>& GetRightSide() const;

    T GetHalfWidth() const { return m_halfWidth; }

    using qv2dPolygonBasedCutter<T>::IsOnBoundary;
    bool IsOnBoundary(const cadcam::qv2dLine<T>& line) const override;
    bool IsInside(const cadcam::qv2dPoint<T>& point) const override;
    void BuildContour() override;
    void CalculateBoundingBox() override;
    void BuildPolygon() override;

private:
    // The centre line moved by offset along its left unit normal.
    cadcam::qv2dLine<T>* MakeMovedCopy(bool reversed, T offset) const;

    T m_halfWidth;
    cadcam::qv2dLine<T> m_centreLine;
    mutable misc::qvAutoPointer<cadcam::qv2dLine<T>> m_rightSide;
    mutable misc::qvAutoPointer<cadcam::qv2dLine<T>> m_leftSide;
};

extern template class qv2dRectangleCutter<double>;

} // namespace intersect
