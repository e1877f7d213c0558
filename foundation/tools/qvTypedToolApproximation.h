#pragma once

#include "foundation/tools/qvApproximationMath.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"
#include "foundation/tools/qvToolTolerances.h"

namespace cadcam
{

// What every approximation of a typed tool shares: its own copy of the tool
// and the two part contours, filled once by the constructor.
template <class T, class Tool>
class qvTypedToolApproximation : public qvRevolvedToolApproximation<T>
{
public:
    typedef typename qvRevolvedToolApproximation<T>::PointPointer PointPointer;

    qv2dContour<T> GetCuttingPartContour() const override { return m_cuttingPartContour; }
    qv2dContour<T> GetNonCuttingPartContour() const override { return m_nonCuttingPartContour; }
    const Tool& GetTool() const override { return m_tool; }

protected:
    qvTypedToolApproximation(const Tool& tool, const T& chordTolerance, const T& profileTolerance)
        : qvRevolvedToolApproximation<T>(chordTolerance, profileTolerance), m_tool(tool)
    {
    }

    T Radius() const { return static_cast<T>(m_tool.GetDiameter() / 2.0); }
    T Tolerance() const { return this->m_profileTolerance; }
    // Throws the type's text when the tolerance leaves no radius.
    T CheckedToolRadius(const char* failureText) const
    {
        const T radius = Radius() - Tolerance();
        if (radius <= kApproximationTolerance)
            throw misc::qvException(0, failureText, nullptr);
        return radius;
    }
    // The corner radius less the tolerance, never negative.
    T ReducedCorner(T cornerRadius) const
    {
        const T reduced = cornerRadius - Tolerance();
        return reduced < T(0) ? T(0) : reduced;
    }
    static PointPointer Point(T x, T y) { return MakeApproximationPoint(x, y); }
    void Line(qv2dContour<T>& profile, const PointPointer& a, const PointPointer& b) const
    {
        this->AppendGeometry(profile, this->MakeLine(a, b));
    }
    void Arc(qv2dContour<T>& profile, T cx, T cy, T radius, T start, T sweep) const
    {
        this->AppendGeometry(profile, MakeApproximationArc(cx, cy, radius, start, sweep));
    }
    // The side with the shoulder handling, appended as one element.
    void Side(qv2dContour<T>& profile, const PointPointer& start) const
    {
        typename qvRevolvedToolApproximation<T>::GeometryPointer side(
            new qv2dContour<T>(this->AppendSide(start, m_tool)));
        this->AppendGeometry(profile, side);
    }
    void Finish(const qv2dContour<T>& profile)
    {
        this->SplitAtFluteLength(profile, static_cast<T>(m_tool.GetFluteLength()),
                                 m_cuttingPartContour, m_nonCuttingPartContour);
    }

    Tool m_tool;
    qv2dContour<T> m_cuttingPartContour;
    qv2dContour<T> m_nonCuttingPartContour;
};

} // namespace cadcam

// One approximation class per tool type: constructor and profile builder.
#define QV_TYPED_APPROXIMATION(Name, Tool)                                                         \
    template <class T> class Name : public qvTypedToolApproximation<T, Tool>                       \
    {                                                                                              \
    public:                                                                                        \
        Name(const Tool& tool, const T& chordTolerance, const T& profileTolerance);                \
        ~Name() override = default;                                                                \
                                                                                                   \
    private:                                                                                       \
        void BuildProfile();                                                                       \
    };                                                                                             \
    extern template class Name<double>;
