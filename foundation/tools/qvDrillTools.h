/*
 * Models hole-making tools as copyable value types that put their own angles, corner radii and
 * integer codes on top of qvTypedRevolvedTool. Holder, arbor, flute length and units come in
 * through the constructors only; the Set methods declared here take cutting values and, in some
 * classes, the shoulder length. Code that needs the concrete kind of tool gets it through
 * AcceptVisitor, which each concrete class overrides. Classes that store a corner radius also
 * override Scale, while those that add just angles, or nothing, do not. The two taps keep their
 * data and setter in a common base that outside code cannot construct.
 */
#pragma once

#include "foundation/tools/qvTypedRevolvedTool.h"

#include <cstdint>

namespace cadcam
{

class qvDrill : public qvTypedRevolvedTool
{
public:
    // m_tipAngle has no initializer in the class, so this constructor and the two below must each
    // give it a value. A field added later puts the same duty on all three.
    qvDrill();
    qvDrill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
            double fluteLength, const qvArborDefinition<double>& arbor, double tipAngle,
            const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    // Without a shoulder extender: the shoulder continues the cutting diameter
    // up to the flute length.
    qvDrill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
            double fluteLength, const qvArborDefinition<double>& arbor, double tipAngle,
            Units units);
    // Copies member by member, so a new field is carried along without a change here as long as
    // its type copies as a value.
    qvDrill(const qvDrill& other) = default;
    qvDrill& operator=(const qvDrill& other) = default;

    // Stores the values, then checks them; failures come as 2115.
    void Set(double diameter, double shoulderLength, double tipAngle);
    double GetTipAngle() const { return m_tipAngle; }
    // Overriding one AcceptVisitor hides the other overloads of that name for calls made through a
    // qvDrill. The using declaration after it brings those of qvRevolvedTool back, so the two
    // lines belong together; the same pair stands in each concrete class here.
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;

private:
    // Private to this class, so a Scale in a base class cannot reach it, and none is overridden
    // here. That fits an angle: 118 degrees is the same tip in inches and in millimetres.
    double m_tipAngle;
};

// Has the same signatures as qvDrill but is a separate type: neither converts to the other, so a
// function taking one does not accept the other by mistake.
class qvSpotDrill : public qvTypedRevolvedTool
{
public:
    qvSpotDrill();
    qvSpotDrill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                double fluteLength, const qvArborDefinition<double>& arbor, double tipAngle,
                const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvSpotDrill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
                double fluteLength, const qvArborDefinition<double>& arbor, double tipAngle,
                Units units);
    qvSpotDrill(const qvSpotDrill& other) = default;
    qvSpotDrill& operator=(const qvSpotDrill& other) = default;

    void Set(double diameter, double shoulderLength, double tipAngle);
    double GetTipAngle() const { return m_tipAngle; }
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;

private:
    double m_tipAngle;
};

// Carries two angles where qvDrill has one. Both are independent of the length unit, so there is
// no Scale override.
class qvCtrDrill : public qvTypedRevolvedTool
{
public:
    qvCtrDrill();
    // The two angles are neighbours of the same type, tip first and shoulder second. Exchanged
    // arguments still compile, so check the order at each call.
    qvCtrDrill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, double tipAngle,
               double shoulderAngle, const qvShoulderDefinitionExtender& shoulderDefinition,
               Units units);
    qvCtrDrill(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, double tipAngle,
               double shoulderAngle, Units units);
    qvCtrDrill(const qvCtrDrill& other) = default;
    qvCtrDrill& operator=(const qvCtrDrill& other) = default;

    // Same order as in the constructors: a tip of 118 and a shoulder of 60 are passed as
    // (diameter, shoulderLength, 118, 60).
    void Set(double diameter, double shoulderLength, double tipAngle, double shoulderAngle);
    double GetTipAngle() const { return m_tipAngle; }
    double GetShoulderAngle() const { return m_shoulderAngle; }
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;

private:
    double m_tipAngle;
    double m_shoulderAngle;
};

class qvCSink : public qvTypedRevolvedTool
{
public:
    qvCSink();
    // The integer type stands between the radius and the tip angle. qvBoreBar places its angle
    // before the type, and because double and int32_t convert implicitly, a list written for one
    // class can compile for the other.
    qvCSink(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
            double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
            int32_t cornerRadiusType, double tipAngle,
            const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvCSink(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
            double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
            int32_t cornerRadiusType, double tipAngle, Units units);
    qvCSink(const qvCSink& other) = default;
    qvCSink& operator=(const qvCSink& other) = default;

    void Set(double diameter, double shoulderLength, double cornerRadius, int32_t cornerRadiusType,
             double tipAngle);
    double GetCornerRadius() const { return m_cornerRadius; }
    int32_t GetCornerRadiusType() const { return m_cornerRadiusType; }
    double GetTipAngle() const { return m_tipAngle; }
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;

protected:
    // m_cornerRadius is a length that no base class can reach, hence the override. With a factor
    // of 25.4 a radius of 0.5 inch corresponds to 12.7 millimetres, while the tip angle and the
    // integer type mean the same in both units. A further length added to this class needs its
    // place here too.
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    int32_t m_cornerRadiusType;
    double m_tipAngle;
};

// Left- and right-hand taps share everything but their visitor entry and
// construction error.
class qvTap : public qvTypedRevolvedTool
{
public:
    double GetCornerRadius() const { return m_cornerRadius; }
    int32_t GetCornerRadiusType() const { return m_cornerRadiusType; }
    double GetTipAngle() const { return m_tipAngle; }
    int32_t GetTapParameter() const { return m_tapParameter; }

protected:
    // Takes no corner radius, type, tip angle or tap parameter. A derived constructor receives
    // those itself and has to hand them on through SetTap, since the fields are private.
    qvTap(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
          double fluteLength, const qvArborDefinition<double>& arbor,
          const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvTap(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
          double fluteLength, const qvArborDefinition<double>& arbor, Units units);
    // Protected so that outside code cannot copy or assign through a qvTap reference, which would
    // move the shared fields from a tap of one hand into a tap of the other.
    qvTap(const qvTap& other) = default;
    qvTap& operator=(const qvTap& other) = default;

    // The one way for a derived class to write the four private fields, apart from copying. The
    // last argument is not tool data: it lets a single setter serve both hands, each with its own
    // error number.
    void SetTap(double diameter, double shoulderLength, double cornerRadius,
                int32_t cornerRadiusType, double tipAngle, int32_t tapParameter,
                int32_t constructionError);
    // Sits in the common base because the corner radius does, so neither hand needs an override of
    // its own.
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    int32_t m_cornerRadiusType;
    double m_tipAngle;
    int32_t m_tapParameter;
};

// Adds no data to qvTap. It does not convert to or from qvTapRH, so the hand of a tap is fixed by
// its type and cannot be changed by assignment.
class qvTapLH : public qvTap
{
public:
    qvTapLH();
    qvTapLH(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
            double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
            int32_t cornerRadiusType, double tipAngle, int32_t tapParameter,
            const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvTapLH(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
            double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
            int32_t cornerRadiusType, double tipAngle, int32_t tapParameter, Units units);
    qvTapLH(const qvTapLH& other) = default;
    qvTapLH& operator=(const qvTapLH& other) = default;

    // Takes the arguments of SetTap without the construction error, which is no choice for the
    // caller.
    void Set(double diameter, double shoulderLength, double cornerRadius, int32_t cornerRadiusType,
             double tipAngle, int32_t tapParameter);
    // Overridden per hand, not in qvTap: there, *this would have the static type qvTap and
    // overload resolution could not tell left from right.
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;
};

class qvTapRH : public qvTap
{
public:
    qvTapRH();
    qvTapRH(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
            double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
            int32_t cornerRadiusType, double tipAngle, int32_t tapParameter,
            const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvTapRH(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
            double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
            int32_t cornerRadiusType, double tipAngle, int32_t tapParameter, Units units);
    qvTapRH(const qvTapRH& other) = default;
    qvTapRH& operator=(const qvTapRH& other) = default;

    // The parameter list matches that of qvTapLH; keep the two in step, so that code handling both
    // hands can pass the same values.
    void Set(double diameter, double shoulderLength, double cornerRadius, int32_t cornerRadiusType,
             double tipAngle, int32_t tapParameter);
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;
};

// Adds no fields and no Set of its own; what sets it apart in this header is its type, which a
// visitor receives.
class qvReamer : public qvTypedRevolvedTool
{
public:
    qvReamer();
    qvReamer(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
             double fluteLength, const qvArborDefinition<double>& arbor,
             const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvReamer(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
             double fluteLength, const qvArborDefinition<double>& arbor, Units units);
    qvReamer(const qvReamer& other) = default;
    qvReamer& operator=(const qvReamer& other) = default;

    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;
};

// Declared like qvReamer, yet a distinct type, so code that treats the two differently can do so
// in a visitor without testing a stored code.
class qvCntrBore : public qvTypedRevolvedTool
{
public:
    qvCntrBore();
    qvCntrBore(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor,
               const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvCntrBore(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
               double fluteLength, const qvArborDefinition<double>& arbor, Units units);
    qvCntrBore(const qvCntrBore& other) = default;
    qvCntrBore& operator=(const qvCntrBore& other) = default;

    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;
};

// Its Set differs from the others: it takes neither diameter nor shoulder length, just the three
// values stored here.
class qvBoreBar : public qvTypedRevolvedTool
{
public:
    qvBoreBar();
    // The order is radius, angle, type. A call written in the qvCSink order, such as 0.5, 1, 60.0,
    // would compile and give a taper angle of 1 and a type of 60.
    qvBoreBar(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
              double taperAngle, int32_t cornerRadiusType,
              const qvShoulderDefinitionExtender& shoulderDefinition, Units units);
    qvBoreBar(double diameter, const qvHolderDefinition<double>& holder, double shoulderLength,
              double fluteLength, const qvArborDefinition<double>& arbor, double cornerRadius,
              double taperAngle, int32_t cornerRadiusType, Units units);
    qvBoreBar(const qvBoreBar& other) = default;
    qvBoreBar& operator=(const qvBoreBar& other) = default;

    // Stored tools may carry a negative corner radius; it is not checked.
    void Set(double cornerRadius, double taperAngle, int32_t cornerRadiusType);
    double GetCornerRadius() const { return m_cornerRadius; }
    double GetTaperAngle() const { return m_taperAngle; }
    int32_t GetCornerRadiusType() const { return m_cornerRadiusType; }
    void AcceptVisitor(qvToolVisitor& visitor) const override;
    using qvRevolvedTool::AcceptVisitor;

protected:
    // Needed for the corner radius, the one length among the three fields; the taper angle and the
    // type do not depend on the unit.
    void Scale(Units units, const double& factor) override;

private:
    double m_cornerRadius;
    double m_taperAngle;
    int32_t m_cornerRadiusType;
};

} // namespace cadcam
